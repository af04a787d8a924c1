/*
 * Lists Linux serial ports: each tty under /sys/class/tty with a device behind it, plus each
 * /dev/serial/by-id link. A link takes the product name of the tty it resolves to. The result is
 * sorted by path and duplicates are dropped, and the same ec collects errors from every step.
 */
#include "PortList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform {
namespace fs = std::filesystem;
namespace {

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The USB "product" attribute of the device behind a tty, found by walking up from it.
std::string ProductOf(const fs::path& ttyClassEntry) {
    std::error_code ec;
    fs::path dev = fs::canonical(ttyClassEntry / "device", ec);
    // The search climbs at most four folders above the device and stops at the first one with a
    // product file; a failed resolution gives an empty name.
    for (int depth = 0; !ec && depth < 4 && !dev.empty(); ++depth, dev = dev.parent_path()) {
        if (fs::exists(dev / "product", ec)) return FirstLine(dev / "product");
    }
    return {};
}

}  // namespace

std::vector<PortInfo> ListSerialPorts() {
    std::vector<PortInfo> ports;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/tty", ec)) {
        if (!fs::exists(entry.path() / "device", ec)) continue;
        // Legacy 8250 slots without hardware still list a device; their "type" is 0.
        const auto type = entry.path() / "type";
        if (fs::exists(type, ec) && FirstLine(type) == "0") continue;
        ports.push_back({"/dev/" + entry.path().filename().string(), ProductOf(entry.path())});
    }
    // The by-id links come after the tty scan, so the ports they resolve to are already listed
    // with their products.
    for (const auto& entry : fs::directory_iterator("/dev/serial/by-id", ec)) {
        const auto target = fs::canonical(entry.path(), ec);
        std::string product;
        for (const auto& p : ports)
            if (!ec && p.Path == target.string()) product = p.ProductName;
        ports.push_back({entry.path().string(), product});
    }
    std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.Path < b.Path; });
    // After sorting, equal paths are adjacent, so unique keeps one entry per path.
    ports.erase(std::unique(ports.begin(), ports.end(),
                            [](const auto& a, const auto& b) { return a.Path == b.Path; }),
                ports.end());
    return ports;
}

}  // namespace platform
