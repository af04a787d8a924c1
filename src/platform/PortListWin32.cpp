#include "PortList.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

namespace platform {

std::vector<PortInfo> ListSerialPorts() {
    std::vector<PortInfo> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[256];
        // One byte is held back so the terminator written below always fits.
        DWORD nameLen = sizeof name, dataLen = sizeof data - 1, type = 0;
        // Enumeration ends at the first failure, which includes running out of values.
        if (RegEnumValueA(key, i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
        // Values that are not strings are skipped.
        if (type != REG_SZ) continue;
        data[dataLen] = 0;
        ports.push_back({"\\\\.\\" + std::string(reinterpret_cast<char*>(data)), {}});
    }
    RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.Path < b.Path; });
    return ports;
}

}  // namespace platform
