#include "SimFrame.h"

namespace sim {

uint8_t Checksum(const uint8_t* data, size_t count) {
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i) sum += data[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

Bytes Sealed(Bytes frame) {
    frame.push_back(Checksum(frame.data(), frame.size()));
    return frame;
}

bool ChecksumOk(const Bytes& frame) {
    return frame.size() >= 2 && Checksum(frame.data(), frame.size() - 1) == frame.back();
}

std::optional<Bytes> FrameAssembler::Feed(uint8_t byte) {
    buffer_.push_back(byte);
    if (buffer_.size() == 1) {
        // A lead byte is any byte some request may start with; wait for the code.
        return std::nullopt;
    }
    if (buffer_.size() == 2) {
        const auto len = lengthOf_(buffer_[0], buffer_[1]);
        if (!len) {
            // Not a request: drop the first byte and try again from the second.
            const uint8_t next = buffer_[1];
            buffer_.clear();
            return Feed(next);
        }
        expected_ = *len;
    }
    if (buffer_.size() < expected_) return std::nullopt;
    Bytes frame;
    frame.swap(buffer_);
    expected_ = 0;
    if (!ChecksumOk(frame)) return std::nullopt;
    return frame;
}

}  // namespace sim
