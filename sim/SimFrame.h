#pragma once
// Frames as the controller sees them: lead byte, command code, payload, 8-bit sum.
// The simulator keeps its own table of request lengths, apart from the program's, so that a
// fault in one is not mirrored in the other.

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

uint8_t Checksum(const uint8_t* data, size_t count);
// Appends the checksum of everything before it.
Bytes Sealed(Bytes frame);
bool ChecksumOk(const Bytes& frame);

// Total length of the request that starts with lead and code; nullopt when unknown.
using RequestLengthFn = std::optional<size_t> (*)(uint8_t lead, uint8_t code);

// Cuts the incoming byte stream into whole requests. Unknown leads and codes are skipped a byte at
// a time; a frame whose checksum fails is dropped, as the controller ignores it.
class FrameAssembler {
public:
    explicit FrameAssembler(RequestLengthFn lengthOf) : lengthOf_(lengthOf) {}
    // Returns a complete, verified request when this byte finished one.
    std::optional<Bytes> Feed(uint8_t byte);
    void Reset() {
        buffer_.clear();
        expected_ = 0;
    }
    bool Pending() const { return !buffer_.empty(); }

private:
    RequestLengthFn lengthOf_;
    Bytes buffer_;
    size_t expected_ = 0;
};

}  // namespace sim
