#include "protocol/Frame.h"

#include <algorithm>

#include "comm/ComMultiPort.h"

namespace protocol {

uint8_t Checksum(std::span<const uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    return static_cast<uint8_t>(sum & 0xFFu);
}

std::vector<uint8_t> RequestFrame(uint8_t lead, uint8_t code, std::span<const uint8_t> params) {
    std::vector<uint8_t> frame;
    frame.reserve(params.size() + 3);
    frame.push_back(lead);
    frame.push_back(code);
    frame.insert(frame.end(), params.begin(), params.end());
    frame.push_back(Checksum(frame));
    return frame;
}

void WriteFrame(TComMultiPort& port, std::span<const uint8_t> frame) {
    uint32_t written = 0;
    port.Write(frame.data(), static_cast<uint32_t>(frame.size()), written);
}

bool ReadFrame(TComMultiPort& port, uint8_t sync, std::span<uint8_t> buffer) {
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    if (buffer.size() < 2) return false;
    uint32_t got = 0;
    if (!port.Read(buffer.data(), 1, got) || got != 1 || buffer[0] != sync) return false;
    const auto rest = static_cast<uint32_t>(buffer.size() - 1);
    got = 0;
    if (!port.Read(buffer.data() + 1, rest, got) || got != rest) return false;
    if (Checksum(buffer.first(buffer.size() - 1)) != buffer.back()) {
        std::fill(buffer.begin(), buffer.end(), uint8_t{0});
        return false;
    }
    return true;
}

}  // namespace protocol
