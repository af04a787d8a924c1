/*
 * Finds the value of --port, in either the separate or the joined form; the first match wins.
 */
#include "PortList.h"

namespace platform {

std::optional<std::string> PortArgument(const std::vector<std::string>& args) {
    static const std::string Flag = "--port";
    for (size_t i = 0; i < args.size(); ++i) {
        // A trailing "--port" with nothing after it is passed over.
        if (args[i] == Flag && i + 1 < args.size()) return args[i + 1];
        if (args[i].rfind(Flag + "=", 0) == 0) return args[i].substr(Flag.size() + 1);
    }
    return std::nullopt;
}

}  // namespace platform
