#pragma once
// The controller's command set as data: one row per command with its code, the shape of its
// request and the length of its reply. A request is C0, the code, its argument bytes and the
// checksum; a reply is D0, one uninterpreted byte, data and the checksum (frames: Frame.h).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/Frame.h"

namespace protocol {

inline constexpr uint8_t RequestLead = 0xC0;
inline constexpr uint8_t ReplySync = 0xD0;
inline constexpr uint8_t BootRequestLead = 0xBC;
inline constexpr uint8_t BootReplySync = 0xBD;
inline constexpr size_t MaxRequestLength = 44;
inline constexpr size_t MaxReplyLength = 43;

enum class ECommand : uint8_t {
    // identification and link
    Version,
    CompileInfo,
    IdentByte,
    LockState,
    LockStateParam1,
    Lock,
    Unlock,
    // live readings and fuel
    MainReadings,
    SecondReadings,
    Status,
    Manifold,
    CalRpm,
    SwitchFuel,
    // generic access
    ReadValue,
    ReadByteParam,
    WriteByteParam,
    ReadWordParam,
    WriteWordParam,
    ReadMemWord,
    WriteMemWord,
    ReadMemByte,
    WriteMemByte,
    // configuration
    BaseBlock,
    WriteBaseBlock,
    ConfigBlock,
    WriteConfigBlock,
    LevelThresholds1,
    LevelThresholds2,
    WriteLevelThresholds1,
    WriteLevelThresholds2,
    // model and calibration
    ModelBlock,
    ReadCalParam,
    WriteCalParam,
    IdlePoints,
    WriteIdlePoints,
    TemplatePoints,
    ModelPoints,
    WriteTemplatePoints,
    WriteModelPoints,
    AutocalStep,
    // corrections
    Corrections1,
    Corrections2,
    Corrections3,
    Corrections4,
    WriteCorrections1,
    WriteCorrections2,
    WriteCorrections3,
    WriteCorrections4,
    // maps and adaptation
    MapG3Row,
    MapG3SecondRow,
    WriteMapG3Word,
    PetrolMapPage,
    GasMapPage,
    ClearMapData,
    // trouble codes and service
    TroubleCodes,
    ClearTroubleCodes,
    GasValve,
    SwitchEmulators,
    EmulatorState,
    InjectorAssignment,
    ResetLearnedValue,
    // gas injector test and injector table
    InjTestValues,
    InjTestTimes,
    InjTestControl,
    GasInjTable,
    WriteGasInjTable,
    Count
};

// What follows the command code in a request.
enum class EArgs : uint8_t {
    Repeat,  // the code once more (C0 05 05 CA)
    Zero,    // one 0x00 byte (C0 D0 00 90)
    One,     // one 0x01 byte (C0 3F 01 00)
    Given,   // ArgCount bytes from the caller
};

struct TCommandSpec {
    ECommand Id;
    uint8_t Code;
    EArgs Args;
    uint8_t ArgCount;     // bytes the caller gives (Given only)
    uint8_t ReplyLength;  // whole reply, sync byte and checksum included
    const char* Name;     // the command's name in frame traces
};

const TCommandSpec& CommandSpec(ECommand id);

// The whole request frame of a command. Missing argument bytes are sent as 0, extra ones dropped.
std::vector<uint8_t> BuildRequest(const TCommandSpec& spec, std::span<const uint8_t> args = {});

}  // namespace protocol
