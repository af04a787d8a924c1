#pragma once
// What of a request must not outlive its send or reach a log: the lock and unlock commands carry
// the controller's code. SecureClear overwrites a buffer in a way the compiler may not drop;
// RequestLogText renders a request for a frame log with that code hidden.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace protocol {

// Overwrites size bytes at data with zeros. The writes are volatile, so the compiler keeps them
// even when the buffer is released right after.
void SecureClear(void* data, size_t size);
// The whole storage of text (up to its capacity) overwritten, then text emptied; its capacity
// is kept, so nothing is released unwritten.
void SecureClear(std::string& text);

// How many leading bytes of a request frame a log may show: all of them, except for the lock and
// unlock requests, whose lead and code alone are shown (the code bytes would give the controller's
// code away, and the checksum their sum).
size_t LoggableRequestBytes(std::span<const uint8_t> frame);

// A request frame as a log line: upper-case hexadecimal bytes with single spaces ("C0 05 05 CA").
// The lock and unlock requests show their lead and code and "****" for the rest: the code bytes,
// and the checksum, which would give away their sum.
std::string RequestLogText(std::span<const uint8_t> frame);

}  // namespace protocol
