/*
 * Builds request frames, sends them and reads fixed-length replies, all guarded by one 8-bit sum.
 * RequestFrame produces what WriteFrame sends. ReadFrame wraps ReadFrameVerdict, reducing its
 * verdict to a yes/no and zeroing a reply that failed its sum.
 */
#include "protocol/Frame.h"

#include <algorithm>

#include "comm/ComMultiPort.h"

namespace protocol {

uint8_t Checksum(std::span<const uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    // Only the low byte of the running total is kept, so 0xF0 + 0x20 = 0x110 gives 0x10.
    return static_cast<uint8_t>(sum & 0xFFu);
}

std::vector<uint8_t> RequestFrame(uint8_t lead, uint8_t code, std::span<const uint8_t> params) {
    std::vector<uint8_t> frame;
    // The lead, the code and the checksum are the three bytes beyond the parameters, so the pushes
    // never reallocate.
    frame.reserve(params.size() + 3);
    frame.push_back(lead);
    frame.push_back(code);
    frame.insert(frame.end(), params.begin(), params.end());
    // At this point the frame holds the lead, the code and the parameters, which is exactly the
    // span the sum covers.
    frame.push_back(Checksum(frame));
    return frame;
}

void WriteFrame(TComMultiPort& port, std::span<const uint8_t> frame) {
    uint32_t written = 0;
    port.Write(frame.data(), static_cast<uint32_t>(frame.size()), written);
}

bool ReadFrame(TComMultiPort& port, uint8_t sync, std::span<uint8_t> buffer) {
    size_t received = 0;
    const EReplyVerdict verdict = ReadFrameVerdict(port, sync, buffer, received);
    // Only a checksum failure is scrubbed here; a short or badly synced read keeps its partial
    // bytes.
    if (verdict == EReplyVerdict::Checksum) std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    return verdict == EReplyVerdict::Ok;
}

EReplyVerdict ReadFrameVerdict(TComMultiPort& port, uint8_t sync, std::span<uint8_t> buffer,
                               size_t& received) {
    received = 0;
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    // A reply needs at least a sync byte and a checksum, so a smaller buffer is refused before the
    // port is touched.
    if (buffer.size() < 2) return EReplyVerdict::Short;
    uint32_t got = 0;
    if (!port.Read(buffer.data(), 1, got) || got != 1) return EReplyVerdict::TimeOut;
    received = 1;
    if (buffer[0] != sync) return EReplyVerdict::BadSync;
    // With a 4-byte buffer, three more bytes are read after the sync byte, and the last of them is
    // the checksum.
    const auto rest = static_cast<uint32_t>(buffer.size() - 1);
    got = 0;
    const bool read = port.Read(buffer.data() + 1, rest, got);
    // The count includes the bytes of a partial read even when it fails.
    received += got;
    if (!read || got != rest) return EReplyVerdict::Short;
    return Checksum(buffer.first(buffer.size() - 1)) == buffer.back() ? EReplyVerdict::Ok
                                                                      : EReplyVerdict::Checksum;
}

}  // namespace protocol
