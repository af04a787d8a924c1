/*
 * Handlers share one signature, so a dispatch table can hold them as plain function pointers with
 * no captures. Device bundles the controller state and the engine by reference, so every handler
 * changes the one shared state in place. Body builds a reply behind an echoed first byte with
 * big-endian fields and converts straight to Reply. WordAt reads the same byte order back out of a
 * request, and Ack is the two-byte reply to a write.
 */
#pragma once
// The command handlers, one group per file. A handler gets the verified request and returns the
// reply from byte 1 up to the checksum (the table pads it to the reply length), or nullopt to stay
// silent.

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "ControllerState.h"
#include "SimFrame.h"
#include "engine/Engine.h"

namespace sim {

// Holds references only: a Device must not outlive the state and engine it was built over, and
// copying one copies the references, not the state.
struct Device {
    ControllerState& State;
    Engine& Car;
};

using Reply = std::optional<Bytes>;
using Handler = Reply (*)(Device&, const Bytes& request);

// Builds a reply body: byte 1 first, then values most significant byte first.
class Body {
public:
    // The first byte is the one the reply echoes; Ack passes request byte 1 here.
    explicit Body(uint8_t byte1) : bytes_{byte1} {}
    Body& U8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    // High byte first: 0x1234 appends 0x12 then 0x34.
    Body& U16(uint16_t v) { return U8(static_cast<uint8_t>(v >> 8)).U8(static_cast<uint8_t>(v)); }
    // Built from two U16 calls, so 0x12345678 appends 12 34 56 78.
    Body& U32(uint32_t v) { return U16(static_cast<uint16_t>(v >> 16)).U16(static_cast<uint16_t>(v)); }
    template <typename Range>
    Body& All(const Range& r) {
        // Each element is cast to uint8_t, so wider values keep only their low byte, and a
        // string's characters go out as raw bytes.
        for (auto v : r) U8(static_cast<uint8_t>(v));
        return *this;
    }
    // Copies the bytes into an engaged optional, so returning a Body always gives a reply; a
    // handler stays silent only by returning std::nullopt itself.
    operator Reply() const { return bytes_; }  // NOLINT: handlers return a Body directly

private:
    Bytes bytes_;
};

// Big-endian: r[i] is the high byte, so 0x01 followed by 0x2C reads as 300. Both i and i+1 must
// lie inside r, because operator[] does no bounds check.
inline uint16_t WordAt(const Bytes& r, size_t i) { return static_cast<uint16_t>(r[i] << 8 | r[i + 1]); }
// The short acknowledgement of a write.
inline Reply Ack(const Bytes& r) { return Body(r[1]).U8(0); }

namespace handlers {
// Identification.cpp
Reply Version(Device&, const Bytes&);
Reply CompileInfo(Device&, const Bytes&);
Reply IdentByte(Device&, const Bytes&);
Reply GotoBootloader(Device&, const Bytes&);
Reply NextGenerationVersion(Device&, const Bytes&);
// Lock.cpp
Reply LockState(Device&, const Bytes&);
Reply Lock(Device&, const Bytes&);
Reply Unlock(Device&, const Bytes&);
// Readings.cpp
Reply MainReadings(Device&, const Bytes&);
Reply CylindersFiveToEight(Device&, const Bytes&);
Reply Status(Device&, const Bytes&);
Reply Manifold(Device&, const Bytes&);
Reply SpeedWord(Device&, const Bytes&);
Reply SwitchFuel(Device&, const Bytes&);
Reply ReadOnlyValue(Device&, const Bytes&);
// Configuration.cpp
Reply ReadByteParam(Device&, const Bytes&);
Reply WriteByteParam(Device&, const Bytes&);
Reply ReadWordParam(Device&, const Bytes&);
Reply WriteWordParam(Device&, const Bytes&);
Reply ReadBaseBlock(Device&, const Bytes&);
Reply WriteBaseBlock(Device&, const Bytes&);
Reply ReadConfigBlock(Device&, const Bytes&);
Reply WriteConfigBlock(Device&, const Bytes&);
Reply ReadThresholds(Device&, const Bytes&);
Reply WriteThresholds(Device&, const Bytes&);
Reply ReadMemoryWord(Device&, const Bytes&);
Reply WriteMemoryWord(Device&, const Bytes&);
Reply ReadMemoryByte(Device&, const Bytes&);
Reply WriteMemoryByte(Device&, const Bytes&);
// Calibration.cpp
Reply ModelBlock(Device&, const Bytes&);
Reply ReadCalParam(Device&, const Bytes&);
Reply WriteCalParam(Device&, const Bytes&);
Reply ReadIdlePoints(Device&, const Bytes&);
Reply WriteIdlePoints(Device&, const Bytes&);
Reply ReadModelLine(Device&, const Bytes&);
Reply WriteModelLine(Device&, const Bytes&);
Reply InjectorProfile(Device&, const Bytes&);
Reply ReadCorrections(Device&, const Bytes&);
Reply WriteCorrections(Device&, const Bytes&);
// Maps.cpp
Reply ReadStoredBin(Device&, const Bytes&);
Reply WriteStoredBin(Device&, const Bytes&);
Reply ReadMapPage(Device&, const Bytes&);
Reply ClearMaps(Device&, const Bytes&);
// Diagnostics.cpp
Reply TroubleCodes(Device&, const Bytes&);
Reply ClearTroubleCodes(Device&, const Bytes&);
Reply ValveOutput(Device&, const Bytes&);
Reply SwitchEmulators(Device&, const Bytes&);
Reply EmulatorState(Device&, const Bytes&);
Reply InjectorAssignment(Device&, const Bytes&);
Reply ResetLearnedInjection(Device&, const Bytes&);
Reply InjectorTestTimes(Device&, const Bytes&);
Reply InjectorTestCycles(Device&, const Bytes&);
Reply StartInjectorTest(Device&, const Bytes&);
Reply ReadGasInjectorTable(Device&, const Bytes&);
Reply WriteGasInjectorTable(Device&, const Bytes&);
// Legacy.cpp: the previous generation's own layouts
Reply LegacyReadBaseBlock(Device&, const Bytes&);
Reply LegacyWriteModel(Device&, const Bytes&);
Reply LegacySwitchFuel(Device&, const Bytes&);
Reply LegacyDiagnosticMode(Device&, const Bytes&);
Reply LegacyInjectorProfile(Device&, const Bytes&);
// Bootloader.cpp
Reply BootVersion(Device&, const Bytes&);
Reply BootInitProgramming(Device&, const Bytes&);
Reply BootFlashErase(Device&, const Bytes&);
Reply BootEepromErase(Device&, const Bytes&);
Reply BootProgramBlock(Device&, const Bytes&);
Reply BootSetWriteDefaults(Device&, const Bytes&);
Reply BootReset(Device&, const Bytes&);
Reply OldBootVersion(Device&, const Bytes&);
}  // namespace handlers

}  // namespace sim
