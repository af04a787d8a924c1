#pragma once
// The serial ports this machine offers.

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct PortInfo {
    std::string Path;         // what the serial device opens
    std::string ProductName;  // the USB product behind the port, when the system knows it
};

// Linux: every tty with a device behind it and every /dev/serial/by-id link;
// Windows: HKLM\HARDWARE\DEVICEMAP\SERIALCOMM. Sorted by path, no duplicates.
std::vector<PortInfo> ListSerialPorts();

// The value of "--port PATH" (or "--port=PATH") on a command line, if given.
std::optional<std::string> PortArgument(const std::vector<std::string>& args);

}  // namespace platform
