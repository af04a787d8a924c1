#pragma once
// A controller state in a small INI-like text: sections in brackets, "key = value" lines,
// comments after '#' or ';'. Numbers are decimal or 0x-prefixed; the firmware code is written in
// hexadecimal as on the command line; byte lists of [memory] and [trouble] are hexadecimal like
// the frame log. The format is described in README.md.

#include <optional>
#include <string>
#include <vector>

#include "ControllerState.h"
#include "engine/Engine.h"

namespace sim {

struct StateEntry {
    std::string Section, Key, Value;
    int Line;
};

struct StateText {
    std::vector<StateEntry> Entries;
    // [controller] firmware, revision and cylinders decide the factory state the rest goes onto.
    std::optional<uint8_t> Firmware;
    std::optional<char> Revision;
    std::optional<int> Cylinders;
    // [controller] switch_firmware: the firmware SIGUSR1 switches to (as --switch-fw).
    std::optional<uint8_t> SwitchFirmware;
};

std::optional<StateText> ParseStateText(const std::string& text, std::string& error);
std::optional<StateText> LoadStateFile(const std::string& path, std::string& error);
// Applies every entry but the three above; false with a message naming the line on an error.
bool ApplyState(const StateText& text, ControllerState& state, EngineOptions& engine, std::string& error);

}  // namespace sim
