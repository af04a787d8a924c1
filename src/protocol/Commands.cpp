/*
 * Holds the controller's command table and builds request frames from it. Each ECommand value
 * indexes one constexpr row giving the wire code, the argument shape, the number of caller bytes,
 * the whole reply length and a trace name. A compile-time check ties row i to enumerator i, so
 * CommandSpec is a plain array lookup. BuildRequest turns a row and the caller's bytes into the
 * parameter bytes and passes them, with the request lead byte, to RequestFrame for framing.
 */
#include "protocol/Commands.h"

#include <algorithm>
#include <array>

namespace protocol {

namespace {

using C = ECommand;
using A = EArgs;

// Indexed by ECommand; the order of the rows is the order of the enumeration.
constexpr std::array<TCommandSpec, static_cast<size_t>(C::Count)> kCommands{{
    {C::Version, 0x01, A::Repeat, 0, 4, "Version"},
    {C::CompileInfo, 0x02, A::Repeat, 0, 22, "CompileInfo"},
    {C::IdentByte, 0x53, A::Given, 1, 4, "IdentByte"},
    {C::LockState, 0x3F, A::Zero, 0, 4, "LockState"},
    {C::LockStateParam1, 0x3F, A::One, 0, 4, "LockStateParam1"},
    {C::Lock, 0x3D, A::Given, 4, 4, "Lock"},
    {C::Unlock, 0x3E, A::Given, 4, 4, "Unlock"},

    {C::MainReadings, 0x05, A::Repeat, 0, 27, "MainReadings"},
    {C::SecondReadings, 0x06, A::Repeat, 0, 19, "SecondReadings"},
    {C::Status, 0x21, A::Repeat, 0, 13, "Status"},
    {C::Manifold, 0x22, A::Repeat, 0, 4, "Manifold"},
    {C::CalRpm, 0x50, A::Repeat, 0, 5, "CalRpm"},
    {C::SwitchFuel, 0x20, A::Given, 1, 4, "SwitchFuel"},

    {C::ReadValue, 0x40, A::Given, 1, 5, "ReadValue"},
    {C::ReadByteParam, 0x07, A::Given, 1, 5, "ReadByteParam"},
    {C::WriteByteParam, 0x08, A::Given, 2, 4, "WriteByteParam"},
    {C::ReadWordParam, 0x51, A::Given, 1, 6, "ReadWordParam"},
    {C::WriteWordParam, 0x52, A::Given, 3, 4, "WriteWordParam"},
    {C::ReadMemWord, 0x31, A::Given, 2, 7, "ReadMemWord"},
    {C::WriteMemWord, 0x32, A::Given, 4, 5, "WriteMemWord"},
    {C::ReadMemByte, 0x33, A::Given, 2, 6, "ReadMemByte"},
    {C::WriteMemByte, 0x34, A::Given, 3, 5, "WriteMemByte"},

    {C::BaseBlock, 0x03, A::Repeat, 0, 8, "BaseBlock"},
    {C::WriteBaseBlock, 0x04, A::Given, 5, 4, "WriteBaseBlock"},
    {C::ConfigBlock, 0xD8, A::Repeat, 0, 28, "ConfigBlock"},
    {C::WriteConfigBlock, 0xD9, A::Given, 25, 4, "WriteConfigBlock"},
    {C::LevelThresholds1, 0x35, A::Zero, 0, 7, "LevelThresholds1"},
    {C::LevelThresholds2, 0x36, A::Zero, 0, 7, "LevelThresholds2"},
    {C::WriteLevelThresholds1, 0x37, A::Given, 5, 4, "WriteLevelThresholds1"},
    {C::WriteLevelThresholds2, 0x38, A::Given, 5, 4, "WriteLevelThresholds2"},

    {C::ModelBlock, 0x10, A::Repeat, 0, 23, "ModelBlock"},
    {C::ReadCalParam, 0x12, A::Given, 1, 6, "ReadCalParam"},
    {C::WriteCalParam, 0x16, A::Given, 3, 4, "WriteCalParam"},
    {C::IdlePoints, 0xC0, A::Zero, 0, 11, "IdlePoints"},
    {C::WriteIdlePoints, 0xC1, A::Given, 8, 4, "WriteIdlePoints"},
    {C::TemplatePoints, 0x95, A::Given, 1, 43, "TemplatePoints"},
    {C::ModelPoints, 0xD4, A::Given, 1, 43, "ModelPoints"},
    {C::WriteTemplatePoints, 0x96, A::Given, 41, 4, "WriteTemplatePoints"},
    {C::WriteModelPoints, 0xD5, A::Given, 41, 4, "WriteModelPoints"},
    {C::AutocalStep, 0x15, A::Given, 12, 4, "AutocalStep"},

    {C::Corrections1, 0xD0, A::Zero, 0, 23, "Corrections1"},
    {C::Corrections2, 0x97, A::Zero, 0, 23, "Corrections2"},
    {C::Corrections3, 0xD2, A::Zero, 0, 23, "Corrections3"},
    {C::Corrections4, 0xDB, A::Zero, 0, 23, "Corrections4"},
    {C::WriteCorrections1, 0xD1, A::Given, 20, 4, "WriteCorrections1"},
    {C::WriteCorrections2, 0x98, A::Given, 20, 4, "WriteCorrections2"},
    {C::WriteCorrections3, 0xD3, A::Given, 20, 4, "WriteCorrections3"},
    {C::WriteCorrections4, 0xDA, A::Given, 20, 4, "WriteCorrections4"},

    {C::MapG3Row, 0xDC, A::Given, 1, 9, "MapG3Row"},
    {C::MapG3SecondRow, 0xDD, A::Given, 1, 9, "MapG3SecondRow"},
    {C::WriteMapG3Word, 0xDF, A::Given, 3, 4, "WriteMapG3Word"},
    {C::PetrolMapPage, 0xD6, A::Given, 1, 35, "PetrolMapPage"},
    {C::GasMapPage, 0xD7, A::Given, 1, 35, "GasMapPage"},
    {C::ClearMapData, 0xDE, A::Given, 1, 4, "ClearMapData"},

    {C::TroubleCodes, 0x13, A::Repeat, 0, 19, "TroubleCodes"},
    {C::ClearTroubleCodes, 0x14, A::Repeat, 0, 4, "ClearTroubleCodes"},
    {C::GasValve, 0x18, A::Given, 1, 4, "GasValve"},
    {C::SwitchEmulators, 0x39, A::Given, 1, 4, "SwitchEmulators"},
    {C::EmulatorState, 0x3A, A::Zero, 0, 4, "EmulatorState"},
    {C::InjectorAssignment, 0x3B, A::Given, 1, 6, "InjectorAssignment"},
    {C::ResetLearnedValue, 0xA0, A::Repeat, 0, 4, "ResetLearnedValue"},

    {C::InjTestValues, 0x90, A::Zero, 0, 35, "InjTestValues"},
    {C::InjTestTimes, 0x91, A::Zero, 0, 22, "InjTestTimes"},
    {C::InjTestControl, 0x92, A::Given, 1, 4, "InjTestControl"},
    {C::GasInjTable, 0x93, A::Zero, 0, 11, "GasInjTable"},
    {C::WriteGasInjTable, 0x94, A::Given, 8, 4, "WriteGasInjTable"},
}};

// Scans every row and fails when an Id differs from its index. A row added or moved in the table
// without the same change in ECommand breaks the build instead of making CommandSpec return
// another command's row.
constexpr bool RowsInEnumOrder() {
    for (size_t i = 0; i < kCommands.size(); ++i)
        if (static_cast<size_t>(kCommands[i].Id) != i) return false;
    return true;
}
static_assert(RowsInEnumOrder(), "command rows must follow the order of ECommand");

}  // namespace

// at() throws std::out_of_range for ECommand::Count or any cast value past the table, rather than
// reading beyond it.
const TCommandSpec& CommandSpec(ECommand id) { return kCommands.at(static_cast<size_t>(id)); }

// Repeat, Zero and One always give exactly one parameter byte; Given gives ArgCount bytes. For
// example, Version (Repeat, code 0x01) frames the parameters {01}, and ReadByteParam with args {7}
// frames {07}.
std::vector<uint8_t> BuildRequest(const TCommandSpec& spec, std::span<const uint8_t> args) {
    // Zero-filled, so any Given byte the caller leaves out goes out as 0. Its 44 bytes exceed the
    // largest ArgCount in the table, which is 41.
    std::array<uint8_t, MaxRequestLength> params{};
    size_t count = 1;
    switch (spec.Args) {
        case EArgs::Repeat: params[0] = spec.Code; break;
        case EArgs::Zero: params[0] = 0x00; break;
        case EArgs::One: params[0] = 0x01; break;
        case EArgs::Given:
            count = spec.ArgCount;
            // Copies at most ArgCount bytes. WriteByteParam (ArgCount 2) with args {1,2,3} sends
            // 01 02; with args {5} it sends 05 00.
            std::copy_n(args.begin(), std::min(args.size(), count), params.begin());
            break;
    }
    // The span is cut to count, so only the bytes the command's shape calls for are framed, never
    // the whole buffer.
    return RequestFrame(RequestLead, spec.Code, std::span<const uint8_t>(params.data(), count));
}

}  // namespace protocol
