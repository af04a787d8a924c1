/*
 * Overwrites secret buffers so the writes stay, and decides how much of a request frame a log may
 * show. LoggableRequestBytes is the one test for lock and unlock frames; both RequestLogText here
 * and the protocol trace rely on it.
 */
#include "protocol/Secrets.h"

#include <atomic>
#include <cstdio>

#include "protocol/Commands.h"

namespace protocol {

void SecureClear(void* data, size_t size) {
    auto* p = static_cast<volatile unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) p[i] = 0;
    // Keeps later code from being moved before the writes.
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void SecureClear(std::string& text) {
    // Within the capacity a resize never moves the characters elsewhere.
    text.resize(text.capacity());
    SecureClear(text.data(), text.size());
    text.clear();
}

size_t LoggableRequestBytes(std::span<const uint8_t> frame) {
    // A frame of only a lead and a code has no code bytes to hide and is shown whole, as is any
    // frame with another lead byte.
    const bool secret =
        frame.size() > 2 && frame[0] == RequestLead &&
        (frame[1] == CommandSpec(ECommand::Lock).Code || frame[1] == CommandSpec(ECommand::Unlock).Code);
    // Two bytes means the lead and the command code.
    return secret ? 2 : frame.size();
}

std::string RequestLogText(std::span<const uint8_t> frame) {
    const size_t shown = LoggableRequestBytes(frame);
    const bool secret = shown < frame.size();
    std::string text;
    for (size_t i = 0; i < shown; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(frame[i]));
        if (!text.empty()) text += ' ';
        text += byte;
    }
    if (secret) text += " ****";
    return text;
}

}  // namespace protocol
