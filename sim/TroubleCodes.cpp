/*
 * Reads and writes trouble-code bits and the freeze frame stored in ControllerState. Active codes
 * use TroubleCodes[0..7] and stored codes use TroubleCodes[8..15], one byte per group. The frame
 * sits in Memory at the group, mask and FreezeItems addresses.
 */
#include "TroubleCodes.h"

namespace sim {

std::optional<TroubleCode> ParseTroubleCode(std::string_view text) {
    // Accepts only single digits, so "3:5" is group 3, bit 5, mask 0x10, while "10:1" or "3-5"
    // fail.
    if (text.size() != 3 || text[1] != ':') return std::nullopt;
    const int group = text[0] - '0', bit = text[2] - '0';
    if (group < 1 || group > 8 || bit < 1 || bit > 8) return std::nullopt;
    return TroubleCode{static_cast<uint8_t>(group), static_cast<uint8_t>(bit)};
}

void SetActiveCode(ControllerState& s, TroubleCode code, bool on) {
    uint8_t& byte = s.TroubleCodes[code.Group - 1u];
    byte = static_cast<uint8_t>(on ? byte | code.Mask() : byte & ~code.Mask());
}

// 7+Group maps groups 1..8 to indices 8..15.
void SetStoredCode(ControllerState& s, TroubleCode code) { s.TroubleCodes[7u + code.Group] |= code.Mask(); }

void ClearTroubleCodes(ControllerState& s) {
    s.TroubleCodes.fill(0);
    // Clearing the codes also removes the freeze frame.
    s.Memory[FreezeGroup] = NoFreezeFrame;
}

bool HasFreezeFrame(const ControllerState& s) { return s.Memory[FreezeGroup] != NoFreezeFrame; }

uint16_t FreezeValue(const ControllerState& s, const FreezeItem& item) {
    return item.Word ? s.MemWord(item.Address) : s.Memory[item.Address];
}

void SetFreezeValue(ControllerState& s, const FreezeItem& item, uint16_t value) {
    if (item.Word)
        s.SetMemWord(item.Address, value);
    else
        s.Memory[item.Address] = static_cast<uint8_t>(value);
}

void FreezeFrame(ControllerState& s, TroubleCode code, const std::array<uint16_t, FreezeItemCount>& values) {
    // The group is stored zero-based, so group 8 becomes 7 and never equals NoFreezeFrame.
    s.Memory[FreezeGroup] = static_cast<uint8_t>(code.Group - 1);
    s.Memory[FreezeMask] = code.Mask();
    for (size_t i = 0; i < FreezeItemCount; ++i) SetFreezeValue(s, FreezeItems[i], values[i]);
}

}  // namespace sim
