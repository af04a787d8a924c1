#pragma once
// The previous generation's command table: every command's code, the number of argument bytes its
// request carries, the length of its reply and what the reply decodes into. One routine
// (TDataManager::Command) builds the request, runs the transaction and decodes by this table.

#include <cstdint>
#include <span>

#include "legacy/core/OxelData.h"

namespace oxel {

// Decodes a reply (sync byte first, checksum last; zeros after a failure) into the record; args are
// the request's argument bytes (the parameter index of 0x07, the ident index of 0x53).
using TDecode = void (*)(TZefroData& data, std::span<const uint8_t> args, std::span<const uint8_t> reply);

struct TCommand {
    uint8_t Code;
    // Argument bytes after the code. A command without arguments repeats its code in their place.
    uint8_t ArgCount;
    uint8_t ReplyLength;  // with the sync byte and the checksum
    TDecode Decode;       // null: the reply only confirms
};

// The longest reply of the table.
constexpr int MaxReplyLength = 23;

// Every command of the generation, by code.
std::span<const TCommand> Commands();
// The command's row, or null for a code the generation does not have.
const TCommand* FindCommand(uint8_t code);

// The parameter indexes read after the configuration (0x03), in their order.
constexpr uint8_t ConfigParamOrder[] = {2, 1, 3, 4, 7, 8, 9};

// The fixed argument bytes of the injector parameter set (0x15).
constexpr uint8_t InjectorProfileArgs[] = {0x24, 0x86, 0x00, 0x00, 0x00, 0x00,
                                           0x52, 0x49, 0x00, 0xFF, 0x01, 0x76};

// The model as the 20 data bytes of 0x11 (words, high byte first).
void EncodeModel(const TZefroData& data, std::span<uint8_t, 20> out);

}  // namespace oxel
