/*
 * Holds the simulator's four command tables as constant arrays, one per CommandSet, and the
 * lookups over them. Commands picks a table, and FindCommand scans it for the first row with a
 * given lead and code. RequestLength searches every set, so a frame's length is known whatever
 * mode the controller is in. ReplySync and GateOpen give the reply's first byte and decide whether
 * the controller's firmware answers a row. Controller::Handle uses all of these in turn for each
 * request.
 */
#include "CommandTable.h"

namespace sim {
namespace {

using namespace handlers;
// Short aliases keep each table row on one line. L, R and W say how a locked controller treats the
// command, and Any lets every firmware answer it.
constexpr auto L = Access::Live;
constexpr auto R = Access::Read;
constexpr auto W = Access::Write;
constexpr auto Any = Gate::Any;

// clang-format off
constexpr Command Current[] = {
    // Identification and link
    {0xC0, 0x01, 4, 4, L, Any, Version},
    {0xC0, 0x02, 4, 22, L, Any, CompileInfo},
    {0xC0, 0x53, 4, 4, L, Any, IdentByte},
    {0xC0, 0x3F, 4, 4, L, Any, LockState},
    {0xC0, 0x3D, 7, 4, L, Any, Lock},
    {0xC0, 0x3E, 7, 4, L, Any, Unlock},
    {0xC0, 0xE2, 4, 4, L, Any, GotoBootloader},
    // Live readings and fuel
    {0xC0, 0x05, 4, 27, L, Any, MainReadings},
    {0xC0, 0x06, 4, 19, L, Any, CylindersFiveToEight},
    {0xC0, 0x21, 4, 13, L, Any, Status},
    {0xC0, 0x22, 4, 4, L, Any, Manifold},
    {0xC0, 0x50, 4, 5, L, Any, SpeedWord},
    {0xC0, 0x20, 4, 4, L, Any, SwitchFuel},
    {0xC0, 0x40, 4, 5, L, Any, ReadOnlyValue},
    // Generic access
    {0xC0, 0x07, 4, 5, R, Any, ReadByteParam},
    {0xC0, 0x08, 5, 4, W, Any, WriteByteParam},
    {0xC0, 0x51, 4, 6, R, Any, ReadWordParam},
    {0xC0, 0x52, 6, 4, W, Any, WriteWordParam},
    {0xC0, 0x31, 5, 7, L, Any, ReadMemoryWord},
    {0xC0, 0x32, 7, 5, W, Any, WriteMemoryWord},
    {0xC0, 0x33, 5, 6, L, Any, ReadMemoryByte},
    {0xC0, 0x34, 6, 5, W, Any, WriteMemoryByte},
    // Configuration
    {0xC0, 0x03, 4, 8, R, Gate::Old, ReadBaseBlock},
    {0xC0, 0x04, 8, 4, W, Gate::Old, WriteBaseBlock},
    {0xC0, 0xD8, 4, 28, R, Gate::Current, ReadConfigBlock},
    {0xC0, 0xD9, 28, 4, W, Gate::Current, WriteConfigBlock},
    {0xC0, 0x35, 4, 7, R, Any, ReadThresholds},
    {0xC0, 0x36, 4, 7, R, Any, ReadThresholds},
    {0xC0, 0x37, 8, 4, W, Any, WriteThresholds},
    {0xC0, 0x38, 8, 4, W, Any, WriteThresholds},
    // Model and calibration
    {0xC0, 0x10, 4, 23, R, Any, ModelBlock},
    {0xC0, 0x12, 4, 6, R, Any, ReadCalParam},
    {0xC0, 0x16, 6, 4, W, Any, WriteCalParam},
    {0xC0, 0xC0, 4, 11, R, Gate::Current, ReadIdlePoints},
    {0xC0, 0xC1, 11, 4, W, Gate::Current, WriteIdlePoints},
    {0xC0, 0xD4, 4, 43, R, Gate::Current, ReadModelLine},
    {0xC0, 0xD5, 44, 4, W, Gate::Current, WriteModelLine},
    {0xC0, 0x95, 4, 43, R, Gate::CurrentD, ReadModelLine},
    {0xC0, 0x96, 44, 4, W, Gate::CurrentD, WriteModelLine},
    {0xC0, 0x15, 15, 4, W, Any, InjectorProfile},
    // Corrections
    {0xC0, 0xD0, 4, 23, R, Any, ReadCorrections},
    {0xC0, 0xD1, 23, 4, W, Any, WriteCorrections},
    {0xC0, 0x97, 4, 23, R, Gate::CurrentF, ReadCorrections},
    {0xC0, 0x98, 23, 4, W, Gate::CurrentF, WriteCorrections},
    {0xC0, 0xD2, 4, 23, R, Any, ReadCorrections},
    {0xC0, 0xD3, 23, 4, W, Any, WriteCorrections},
    {0xC0, 0xDB, 4, 23, R, Any, ReadCorrections},
    {0xC0, 0xDA, 23, 4, W, Any, WriteCorrections},
    // Maps
    {0xC0, 0xDC, 4, 9, R, Gate::CurrentD, ReadStoredBin},
    {0xC0, 0xDD, 4, 9, R, Gate::CurrentD, ReadStoredBin},
    {0xC0, 0xDF, 6, 4, W, Gate::CurrentD, WriteStoredBin},
    {0xC0, 0xD6, 4, 35, R, Gate::Current, ReadMapPage},
    {0xC0, 0xD7, 4, 35, R, Gate::Current, ReadMapPage},
    {0xC0, 0xDE, 4, 4, W, Gate::Current, ClearMaps},
    // Trouble codes and service
    {0xC0, 0x13, 4, 19, L, Any, TroubleCodes},
    {0xC0, 0x14, 4, 4, W, Any, ClearTroubleCodes},
    {0xC0, 0x18, 4, 4, W, Any, ValveOutput},
    {0xC0, 0x39, 4, 4, W, Any, SwitchEmulators},
    {0xC0, 0x3A, 4, 4, L, Any, EmulatorState},
    {0xC0, 0x3B, 4, 6, R, Any, InjectorAssignment},
    {0xC0, 0xA0, 4, 4, L, Any, ResetLearnedInjection},
    // Gas injector test and table
    {0xC0, 0x90, 4, 35, L, Gate::CurrentD, InjectorTestTimes},
    {0xC0, 0x91, 4, 22, L, Gate::CurrentD, InjectorTestCycles},
    {0xC0, 0x92, 4, 4, W, Gate::CurrentD, StartInjectorTest},
    {0xC0, 0x93, 4, 11, R, Gate::CurrentD, ReadGasInjectorTable},
    {0xC0, 0x94, 11, 4, W, Gate::CurrentD, WriteGasInjectorTable},
};
// clang-format on

// clang-format off
constexpr Command Previous[] = {
    {0xC0, 0x01, 4, 4, L, Any, Version},
    {0xC0, 0x02, 4, 22, L, Any, CompileInfo},
    {0xC0, 0x03, 4, 8, R, Any, LegacyReadBaseBlock},
    {0xC0, 0x04, 8, 4, W, Any, WriteBaseBlock},
    {0xC0, 0x05, 4, 27, L, Any, MainReadings},
    {0xC0, 0x06, 4, 19, L, Any, CylindersFiveToEight},
    {0xC0, 0x07, 4, 5, R, Any, ReadByteParam},
    {0xC0, 0x08, 5, 4, W, Any, WriteByteParam},
    {0xC0, 0x10, 4, 23, R, Any, ModelBlock},
    {0xC0, 0x11, 23, 4, W, Any, LegacyWriteModel},
    {0xC0, 0x13, 4, 19, L, Any, TroubleCodes},
    {0xC0, 0x14, 4, 4, W, Any, ClearTroubleCodes},
    {0xC0, 0x15, 15, 4, W, Any, LegacyInjectorProfile},
    {0xC0, 0x18, 4, 4, W, Any, LegacyDiagnosticMode},
    {0xC0, 0x20, 4, 6, L, Any, LegacySwitchFuel},
    {0xC0, 0x21, 4, 13, L, Any, Status},
    {0xC0, 0x22, 4, 4, L, Any, Manifold},
    {0xC0, 0x31, 5, 7, L, Any, ReadMemoryWord},
    {0xC0, 0x32, 7, 5, W, Any, WriteMemoryWord},
    {0xC0, 0x33, 5, 6, L, Any, ReadMemoryByte},
    {0xC0, 0x34, 6, 5, W, Any, WriteMemoryByte},
    {0xC0, 0x50, 4, 5, L, Any, SpeedWord},
    {0xC0, 0x53, 4, 4, L, Any, IdentByte},
};
// clang-format on

constexpr Command Next[] = {
    {0xC1, 0x01, 4, 4, L, Any, NextGenerationVersion},
};

// clang-format off
constexpr Command Bootloader[] = {
    {0xBC, 0xE1, 4, 6, L, Any, BootVersion},
    {0xBC, 0xE2, 4, 4, L, Any, BootInitProgramming},
    {0xBC, 0xE3, 4, 4, L, Any, BootFlashErase},
    {0xBC, 0xE4, 4, 4, L, Any, BootEepromErase},
    {0xBC, 0xE6, 39, 4, L, Any, BootProgramBlock},
    {0xBC, 0xE8, 4, 4, L, Any, BootSetWriteDefaults},
    {0xBC, 0xEE, 4, 4, L, Any, BootReset},
    {0xBA, 0xE1, 4, 6, L, Any, OldBootVersion},
};
// clang-format on

}  // namespace

// Each table converts to a span of its whole length. The switch covers every enumerator, so the
// empty span is returned only for a value outside the enumeration, and FindCommand then finds
// nothing.
std::span<const Command> Commands(CommandSet set) {
    switch (set) {
        case CommandSet::Current: return Current;
        case CommandSet::Previous: return Previous;
        case CommandSet::Next: return Next;
        case CommandSet::Bootloader: return Bootloader;
    }
    return {};
}

// A linear scan that returns the first matching row, or nullptr when none matches. It does not
// check length, checksum or gate; Controller::Handle does that afterwards.
const Command* FindCommand(CommandSet set, uint8_t lead, uint8_t code) {
    for (const auto& c : Commands(set))
        if (c.Lead == lead && c.Code == code) return &c;
    return nullptr;
}

// The search runs in the order Current, Previous, Next, Bootloader. Every code that sits in both
// Current and Previous has the same request length in both rows, so the order decides nothing
// there. For example, a C0 11 frame gets 23 from Previous even while the Current table is active.
// The assembler therefore takes all 23 bytes, and Handle then stays silent because Current has no
// such row.
std::optional<size_t> RequestLength(uint8_t lead, uint8_t code) {
    for (auto set : {CommandSet::Current, CommandSet::Previous, CommandSet::Next, CommandSet::Bootloader})
        if (const Command* c = FindCommand(set, lead, code)) return c->RequestLength;
    return std::nullopt;
}

// Controller::Handle places this byte at the start of every reply, before the handler's body.
uint8_t ReplySync(uint8_t lead) {
    // The application answers C0 with D0 and C1 with D1; the loaders BA with BB and BC with BD.
    return static_cast<uint8_t>(lead >= 0xC0 ? lead + 0x10 : lead + 1);
}

// Only rows in the Current table use Old, Current, CurrentD or CurrentF; the other tables use Any
// alone. For example, a Current-family controller at revision F passes both CurrentD and CurrentF,
// while one at revision C fails both. At revision C, C0 D4 is answered but C0 95 is not.
// RevisionAtLeast upper-cases the letter first, so 'f' counts as 'F'.
bool GateOpen(Gate gate, const ControllerState& s) {
    switch (gate) {
        case Gate::Any: return true;
        case Gate::Old: return s.Fam() == Family::Old;
        case Gate::Current: return s.Fam() == Family::Current;
        case Gate::CurrentD: return s.Fam() == Family::Current && s.RevisionAtLeast('D');
        case Gate::CurrentF: return s.Fam() == Family::Current && s.RevisionAtLeast('F');
    }
    // Reached only for a value outside the enumeration; such a gate stays closed.
    return false;
}

}  // namespace sim
