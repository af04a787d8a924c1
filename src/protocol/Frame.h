#pragma once
// Frames on the controller's line, written once for everything that talks on it: the protocol
// manager, its bootloader probe and the device detector. A request is a lead byte, a code, its
// parameter bytes and the 8-bit wrap-around sum of all of them; a reply has a fixed length and is
// a sync byte, data and the same sum over everything before it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TComMultiPort;

namespace protocol {

// 8-bit wrap-around sum of the bytes.
uint8_t Checksum(std::span<const uint8_t> bytes);

// The whole request frame: lead, code, the parameters, the checksum.
std::vector<uint8_t> RequestFrame(uint8_t lead, uint8_t code, std::span<const uint8_t> params = {});

// Sends a frame with one write. Its result is not looked at: a failed write shows as a missing reply.
void WriteFrame(TComMultiPort& port, std::span<const uint8_t> frame);

// How a reply read ended.
enum class EReplyVerdict : uint8_t {
    Ok,
    BadSync,   // the first byte was not the sync byte
    Short,     // the sync byte came, the rest of the reply did not all come
    Checksum,  // the reply came whole, its checksum did not match
    TimeOut,   // nothing came
};

// Reads one reply of exactly buffer.size() bytes (at least two): one single-byte read that must
// return the sync byte (stray bytes before it are not hunted through), the rest in one read, then
// the checksum. The buffer starts zeroed; a reply that fails its checksum is zeroed again, any
// other failure leaves what was read.
bool ReadFrame(TComMultiPort& port, uint8_t sync, std::span<uint8_t> buffer);
// The same read, telling how it ended; received: how many bytes arrived. Unlike ReadFrame it
// leaves a reply that failed its checksum in the buffer (the caller zeroes it).
EReplyVerdict ReadFrameVerdict(TComMultiPort& port, uint8_t sync, std::span<uint8_t> buffer,
                               size_t& received);

}  // namespace protocol
