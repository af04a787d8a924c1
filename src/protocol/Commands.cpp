#include "protocol/Commands.h"

#include <algorithm>
#include <array>

namespace protocol {

namespace {

using C = ECommand;
using A = EArgs;

// Indexed by ECommand; the order of the rows is the order of the enumeration.
constexpr std::array<TCommandSpec, static_cast<size_t>(C::Count)> kCommands{{
    {C::Version, 0x01, A::Repeat, 0, 4},
    {C::CompileInfo, 0x02, A::Repeat, 0, 22},
    {C::IdentByte, 0x53, A::Given, 1, 4},
    {C::LockState, 0x3F, A::Zero, 0, 4},
    {C::LockStateParam1, 0x3F, A::One, 0, 4},
    {C::Lock, 0x3D, A::Given, 4, 4},
    {C::Unlock, 0x3E, A::Given, 4, 4},

    {C::MainReadings, 0x05, A::Repeat, 0, 27},
    {C::SecondReadings, 0x06, A::Repeat, 0, 19},
    {C::Status, 0x21, A::Repeat, 0, 13},
    {C::Manifold, 0x22, A::Repeat, 0, 4},
    {C::CalRpm, 0x50, A::Repeat, 0, 5},
    {C::SwitchFuel, 0x20, A::Given, 1, 4},

    {C::ReadValue, 0x40, A::Given, 1, 5},
    {C::ReadByteParam, 0x07, A::Given, 1, 5},
    {C::WriteByteParam, 0x08, A::Given, 2, 4},
    {C::ReadWordParam, 0x51, A::Given, 1, 6},
    {C::WriteWordParam, 0x52, A::Given, 3, 4},
    {C::ReadMemWord, 0x31, A::Given, 2, 7},
    {C::WriteMemWord, 0x32, A::Given, 4, 5},
    {C::ReadMemByte, 0x33, A::Given, 2, 6},
    {C::WriteMemByte, 0x34, A::Given, 3, 5},

    {C::BaseBlock, 0x03, A::Repeat, 0, 8},
    {C::WriteBaseBlock, 0x04, A::Given, 5, 4},
    {C::ConfigBlock, 0xD8, A::Repeat, 0, 28},
    {C::WriteConfigBlock, 0xD9, A::Given, 25, 4},
    {C::LevelThresholds1, 0x35, A::Zero, 0, 7},
    {C::LevelThresholds2, 0x36, A::Zero, 0, 7},
    {C::WriteLevelThresholds1, 0x37, A::Given, 5, 4},
    {C::WriteLevelThresholds2, 0x38, A::Given, 5, 4},

    {C::ModelBlock, 0x10, A::Repeat, 0, 23},
    {C::ReadCalParam, 0x12, A::Given, 1, 6},
    {C::WriteCalParam, 0x16, A::Given, 3, 4},
    {C::IdlePoints, 0xC0, A::Zero, 0, 11},
    {C::WriteIdlePoints, 0xC1, A::Given, 8, 4},
    {C::TemplatePoints, 0x95, A::Given, 1, 43},
    {C::ModelPoints, 0xD4, A::Given, 1, 43},
    {C::WriteTemplatePoints, 0x96, A::Given, 41, 4},
    {C::WriteModelPoints, 0xD5, A::Given, 41, 4},
    {C::AutocalStep, 0x15, A::Given, 12, 4},

    {C::Corrections1, 0xD0, A::Zero, 0, 23},
    {C::Corrections2, 0x97, A::Zero, 0, 23},
    {C::Corrections3, 0xD2, A::Zero, 0, 23},
    {C::Corrections4, 0xDB, A::Zero, 0, 23},
    {C::WriteCorrections1, 0xD1, A::Given, 20, 4},
    {C::WriteCorrections2, 0x98, A::Given, 20, 4},
    {C::WriteCorrections3, 0xD3, A::Given, 20, 4},
    {C::WriteCorrections4, 0xDA, A::Given, 20, 4},

    {C::MapG3Row, 0xDC, A::Given, 1, 9},
    {C::MapG3SecondRow, 0xDD, A::Given, 1, 9},
    {C::WriteMapG3Word, 0xDF, A::Given, 3, 4},
    {C::PetrolMapPage, 0xD6, A::Given, 1, 35},
    {C::GasMapPage, 0xD7, A::Given, 1, 35},
    {C::ClearMapData, 0xDE, A::Given, 1, 4},

    {C::TroubleCodes, 0x13, A::Repeat, 0, 19},
    {C::ClearTroubleCodes, 0x14, A::Repeat, 0, 4},
    {C::GasValve, 0x18, A::Given, 1, 4},
    {C::SwitchEmulators, 0x39, A::Given, 1, 4},
    {C::EmulatorState, 0x3A, A::Zero, 0, 4},
    {C::InjectorAssignment, 0x3B, A::Given, 1, 6},
    {C::ResetLearnedValue, 0xA0, A::Repeat, 0, 4},

    {C::InjTestValues, 0x90, A::Zero, 0, 35},
    {C::InjTestTimes, 0x91, A::Zero, 0, 22},
    {C::InjTestControl, 0x92, A::Given, 1, 4},
    {C::GasInjTable, 0x93, A::Zero, 0, 11},
    {C::WriteGasInjTable, 0x94, A::Given, 8, 4},
}};

constexpr bool RowsInEnumOrder() {
    for (size_t i = 0; i < kCommands.size(); ++i)
        if (static_cast<size_t>(kCommands[i].Id) != i) return false;
    return true;
}
static_assert(RowsInEnumOrder(), "command rows must follow the order of ECommand");

}  // namespace

const TCommandSpec& CommandSpec(ECommand id) { return kCommands.at(static_cast<size_t>(id)); }

std::vector<uint8_t> BuildRequest(const TCommandSpec& spec, std::span<const uint8_t> args) {
    std::array<uint8_t, MaxRequestLength> params{};
    size_t count = 1;
    switch (spec.Args) {
        case EArgs::Repeat: params[0] = spec.Code; break;
        case EArgs::Zero: params[0] = 0x00; break;
        case EArgs::One: params[0] = 0x01; break;
        case EArgs::Given:
            count = spec.ArgCount;
            std::copy_n(args.begin(), std::min(args.size(), count), params.begin());
            break;
    }
    return RequestFrame(RequestLead, spec.Code, std::span<const uint8_t>(params.data(), count));
}

}  // namespace protocol
