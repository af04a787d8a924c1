#pragma once
// A request as the simulator's frame log writes it: "> C0 92 0F A1", the bytes, then their 8-bit
// sum.

#include <cstdio>
#include <initializer_list>
#include <string>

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

}  // namespace testsupport
