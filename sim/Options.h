#pragma once
// The command line of zefrosim, parsed into the settings of the controller, the engine and the
// host; and the controller built from them (with the state file, when one is given).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ControllerState.h"
#include "TroubleCodes.h"
#include "engine/Engine.h"
#include "host/Faults.h"
#include "host/HostOptions.h"

namespace sim {

struct SimOptions {
    std::optional<uint8_t> Firmware;
    std::optional<uint8_t> SwitchFirmware;  // the firmware SIGUSR1 switches to and back from
    std::optional<char> Revision;
    std::optional<int> Cylinders;
    bool Locked = false;
    std::optional<uint32_t> LockCode;
    bool Bootloader = false;
    std::optional<EngineMode> Engine;
    bool Warm = false;
    std::optional<AutocalFailure> AutocalFail;
    std::vector<TimedCarFault> CarFaults;  // added to the state file's
    std::optional<std::vector<double>> InjectorEfficiency;
    std::optional<uint32_t> InjectorTestLoadMs;
    std::vector<TroubleCode> ActiveCodes, StoredCodes;
    std::string StatePath;
    uint64_t Seed = 1;
    std::vector<FaultSpec> Faults;
    std::string LogPath;
    std::string DumpPath;                 // the settings at exit, as a state file
    std::string ImagePath;                // the bootloader's programmed image at exit
    std::optional<size_t> CutAfterBlock;  // the line is cut once after this many programmed blocks
    HostOptions Host;
};

struct ParsedOptions {
    std::optional<SimOptions> Options;  // set when the simulator should run
    int ExitStatus = 0;                 // otherwise: exit with this status ...
    std::string Message;                // ... after printing this (help to stdout, errors to stderr)
};

ParsedOptions ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

// The controller's starting state and engine settings: factory state of the firmware, revision
// and cylinders (command line before state file before defaults), then the state file, then the
// remaining command-line settings.
// The other controller is set when a switch firmware is given (command line before state file):
// a factory controller of that firmware (its default revision) for the same engine.
bool BuildSetup(const SimOptions& options, ControllerState& state, EngineOptions& engine, std::string& error,
                std::optional<ControllerState>* other = nullptr);

}  // namespace sim
