#pragma once
// The controller's settings as a state file (the format --state reads): what a write reached.
// Also the trouble codes and the freeze frame. Identification, lock, engine and the live values are
// left out; a dump loads back with --state.

#include <string>

#include "ControllerState.h"

namespace sim {

std::string DumpSettings(const ControllerState& state);

}  // namespace sim
