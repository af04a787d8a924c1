// The previous generation's own layouts; its other commands share the current handlers.

#include "handlers/Handlers.h"

namespace sim::handlers {

// Base block: byte 3 carries the channel count in bits 7-6 above the speed's high six bits.
Reply LegacyReadBaseBlock(Device& d, const Bytes& r) {
    const auto& s = d.State;
    const uint8_t channels = static_cast<uint8_t>(s.Channels / 2 - 1);  // 4 -> 1, 6 -> 2, 8 -> 3
    return Body(r[1])
        .U8(s.SwitchTemp)
        .U8(static_cast<uint8_t>(channels << 6 | (s.SwitchRpm >> 8 & 0x3F)))
        .U8(static_cast<uint8_t>(s.SwitchRpm))
        .U8(s.BaseFlags)
        .U8(s.InjMask);
}

// The model in one write: the ten words of the model block.
Reply LegacyWriteModel(Device& d, const Bytes& r) {
    for (size_t i = 0; i < 10; ++i) d.State.CalParams[1 + i] = WordAt(r, 2 + 2 * i);
    return Ack(r);
}

// Work type with a six-byte reply.
Reply LegacySwitchFuel(Device& d, const Bytes& r) {
    d.Car.SetWorkType(d.State, r[2]);
    return Body(r[1]).U8(r[2]).U8(d.Car.Fuel());
}

// Diagnostic mode (recording start and stop): acknowledged, nothing to keep.
Reply LegacyDiagnosticMode(Device&, const Bytes& r) { return Ack(r); }

}  // namespace sim::handlers
