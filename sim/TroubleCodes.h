#pragma once
// The controller's trouble codes and its freeze frame. The 16 code bytes are 8 active and 8 stored,
// one byte per group 1..8; bit b of a byte is the code (group, b + 1). The freeze frame holds the
// code that froze it and the readings at that moment at memory 148..160, words high byte first;
// 0xFF at 148 means no frame.

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "ControllerState.h"

namespace sim {

struct TroubleCode {
    uint8_t Group;  // 1..8
    uint8_t Bit;    // 1..8
    uint8_t Mask() const { return static_cast<uint8_t>(1u << (Bit - 1)); }
};

// "G:B" with both 1..8.
std::optional<TroubleCode> ParseTroubleCode(std::string_view text);

void SetActiveCode(ControllerState& s, TroubleCode code, bool on);
void SetStoredCode(ControllerState& s, TroubleCode code);
// The clear command: no code, no freeze frame.
void ClearTroubleCodes(ControllerState& s);

// The readings a freeze frame keeps after the code, in memory order from 150.
struct FreezeItem {
    const char* Key;  // state file and dump key of [freeze]
    uint16_t Address;
    bool Word;
};
// clang-format off
constexpr FreezeItem FreezeItems[] = {
    {"period",   150, true},   // engine speed period word
    {"petrol",   152, true},   // petrol time of cylinder 1, ticks
    {"gas",      154, true},   // gas time of cylinder 1, ticks
    {"pressure", 156, false},  // system pressure raw
    {"manifold", 157, false},  // manifold pressure raw
    {"reducer",  158, false},  // reducer temperature raw
    {"gastemp",  159, false},  // gas temperature raw
    {"supply",   160, false},  // supply voltage raw
};
// clang-format on
constexpr size_t FreezeItemCount = std::size(FreezeItems);
constexpr uint16_t FreezeGroup = mem::FreezeFrame, FreezeMask = mem::FreezeFrame + 1;
constexpr uint8_t NoFreezeFrame = 0xFF;

bool HasFreezeFrame(const ControllerState& s);
uint16_t FreezeValue(const ControllerState& s, const FreezeItem& item);
void SetFreezeValue(ControllerState& s, const FreezeItem& item, uint16_t value);
// Freezes the frame for the code with the values in the order of FreezeItems.
void FreezeFrame(ControllerState& s, TroubleCode code, const std::array<uint16_t, FreezeItemCount>& values);

}  // namespace sim
