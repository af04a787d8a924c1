#pragma once
// A request as the simulator's frame log writes it: "> C0 92 0F A1", the bytes, then their 8-bit
// sum; and the requests of a frame log.

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

inline std::string LoggedRequest(std::initializer_list<int> bytes) {
    std::string out = ">";
    int sum = 0;
    char hex[4];
    for (int b : bytes) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        out += hex;
        sum += b;
    }
    std::snprintf(hex, sizeof hex, " %02X", sum & 0xFF);
    return out + hex;
}

// The requests of the frame log at path ("> C0 04 ..." lines), in order.
inline std::vector<std::string> LoggedRequests(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("> ", 0) == 0) out.push_back(line);
    return out;
}

}  // namespace testsupport
