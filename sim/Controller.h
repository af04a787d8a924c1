#pragma once
// The simulated controller: state and one handler per command, looked up in a table that gives
// each request's length and its reply's length.

#include <cstdint>
#include <optional>

#include "SimFrame.h"

namespace sim {

struct ControllerOptions {
    uint8_t Firmware = 0x30;  // version code answered to C0 01
    char Revision = 'F';      // hardware revision letter
};

class Controller {
public:
    explicit Controller(ControllerOptions options);

    // Length of the request that starts with lead and code, or nullopt when no command has it.
    static std::optional<size_t> RequestLength(uint8_t lead, uint8_t code);

    // The reply to a verified request, or nullopt when the controller stays silent.
    std::optional<Bytes> Handle(const Bytes& request);

    const ControllerOptions& Options() const { return options_; }

private:
    struct Command;
    static const Command* Find(uint8_t lead, uint8_t code);

    // Handlers return the reply's data bytes (from byte 2 up to the checksum).
    Bytes Version(const Bytes& request);
    Bytes MainReadings(const Bytes& request);

    ControllerOptions options_;
};

}  // namespace sim
