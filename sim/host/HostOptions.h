#pragma once
// Settings of the pseudo-terminal host.

#include <cstdint>
#include <string>

namespace sim {

struct HostOptions {
    bool Pace = true;      // bytes take their wire time at 9600 baud, 10 bits a byte
    std::string LinkPath;  // optional symlink to the slave, for a fixed name
};

// How long a vanished port stays away before a new one appears at the link.
constexpr uint32_t VanishPauseMs = 1500;

}  // namespace sim
