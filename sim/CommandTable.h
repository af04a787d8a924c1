#pragma once
// The controller's command tables as data: lead byte, command code, request and reply lengths
// (lead or sync byte and checksum included), how the lock treats the command, which firmware
// answers it, and its handler. The simulator's own tables, kept apart from the program's.

#include <cstdint>
#include <optional>
#include <span>

#include "handlers/Handlers.h"

namespace sim {

// How a locked controller treats a command: live commands are answered as usual, settings
// reads answer with zero data, settings writes are acknowledged but not carried out.
enum class Access : uint8_t { Live, Read, Write };

// Which firmware of the set answers the command.
enum class Gate : uint8_t { Any, Old, Current, CurrentD, CurrentF };

struct Command {
    uint8_t Lead;
    uint8_t Code;
    uint8_t RequestLength;
    uint8_t ReplyLength;
    Access Kind;
    Gate Needs;
    Handler Run;
};

// The sets a controller answers with, by generation and mode.
enum class CommandSet : uint8_t { Current, Previous, Next, Bootloader };

std::span<const Command> Commands(CommandSet set);
const Command* FindCommand(CommandSet set, uint8_t lead, uint8_t code);
// Length of any request of any set that starts with lead and code; the frame assembler cuts
// with it whatever the mode, so that a frame of another mode is skipped whole.
std::optional<size_t> RequestLength(uint8_t lead, uint8_t code);
// The reply's first byte for a request's lead byte: C0 -> D0, C1 -> D1, BA -> BB, BC -> BD.
uint8_t ReplySync(uint8_t lead);
bool GateOpen(Gate gate, const ControllerState& state);

}  // namespace sim
