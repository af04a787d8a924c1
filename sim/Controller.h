#pragma once
// The simulated controller: its state, the engine behind it and the command tables. Requests are
// looked up in the table of the current mode (application of its generation, or bootloader),
// checked against the firmware gate and the lock, and answered by their handler.

#include <cstdint>
#include <optional>

#include "CommandTable.h"
#include "ControllerState.h"
#include "SimFrame.h"
#include "engine/Engine.h"

namespace sim {

// The line is moved from one controller to the other: nothing answers for this long, so a program
// polling all the time sees its link fail and identifies the controller again.
constexpr uint32_t SwitchSilenceMs = 1000;

class Controller {
public:
    explicit Controller(ControllerState state, EngineOptions engine = {});

    // Length of the request that starts with lead and code, or nullopt when no command has it.
    static std::optional<size_t> RequestLength(uint8_t lead, uint8_t code);

    // The reply to a request, or nullopt when the controller stays silent (unknown command,
    // firmware without it, wrong length or checksum, a command answered by restarting).
    std::optional<Bytes> Handle(const Bytes& request);
    // Lets the engine run for the elapsed time.
    void Advance(uint32_t ms);

    // A second controller, of another firmware, that can take this one's place on the same line
    // and the same car; SwitchController swaps the two (false when there is no other). The one
    // swapped out keeps its settings, maps and codes until it comes back; procedures end. For
    // SwitchSilenceMs of engine time after a switch no request is answered.
    void SetOther(ControllerState other) { other_ = std::move(other); }
    bool SwitchController();
    const std::optional<ControllerState>& Other() const { return other_; }

    CommandSet ActiveSet() const;
    ControllerState& State() { return state_; }
    const ControllerState& State() const { return state_; }
    Engine& Car() { return engine_; }
    const Engine& Car() const { return engine_; }

private:
    ControllerState state_;
    Engine engine_;
    std::optional<ControllerState> other_;
    uint32_t silentMs_ = 0;
};

}  // namespace sim
