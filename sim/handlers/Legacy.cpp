// The previous generation's own layouts; its other commands share the current handlers.

#include <algorithm>

#include "handlers/Handlers.h"

namespace sim::handlers {
namespace {

// The injector parameter set of 0x15 is also the memory row at 72 (same layout, 12 bytes).
constexpr uint16_t InjectorRow = 72;
// Diagnostic modes: 0 after the level thresholds were written, 1 recording, 2 recording stopped.
constexpr uint8_t LastDiagnosticMode = 2;

}  // namespace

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

// Work type with a six-byte reply: the work type taken and the fuel state.
Reply LegacySwitchFuel(Device& d, const Bytes& r) {
    d.Car.SetWorkType(d.State, r[2]);
    return Body(r[1]).U8(r[2]).U8(d.Car.Fuel());
}

// Diagnostic mode: the known modes are acknowledged with 0, any other with 1; nothing is kept.
Reply LegacyDiagnosticMode(Device&, const Bytes& r) {
    return Body(r[1]).U8(r[2] <= LastDiagnosticMode ? 0 : 1);
}

// The injector parameter set, kept where the memory commands read it.
Reply LegacyInjectorProfile(Device& d, const Bytes& r) {
    auto& s = d.State;
    std::copy(r.begin() + 2, r.begin() + 14, s.InjectorProfile.begin());
    std::copy(r.begin() + 2, r.begin() + 14, s.Memory.begin() + InjectorRow);
    return Ack(r);
}

}  // namespace sim::handlers
