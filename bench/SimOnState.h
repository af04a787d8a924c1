#pragma once
// Starting the simulator for a benchmark: a family 30 revision F controller with its engine off,
// its settings from the given state text (written to a temporary file that is gone once the
// simulator has read it).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "SimProcess.h"

namespace bench {

// False, with the reason on standard error, when the state file or the simulator failed.
inline bool StartSimOnState(const char* argv0, const std::string& name, const std::string& state,
                            sim::SimProcess& simulator) {
    const auto statePath =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".ini");
    {
        std::ofstream out(statePath);
        out << state;
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", statePath.c_str());
            return false;
        }
    }
    std::string error;
    const bool started = simulator.Start(
        sim::DefaultSimulatorPath(argv0),
        {"--fw", "30", "--rev", "F", "--state", statePath.string(), "--engine", "off"}, error);
    std::filesystem::remove(statePath);
    if (!started) std::fprintf(stderr, "cannot start the simulator: %s\n", error.c_str());
    return started;
}

}  // namespace bench
