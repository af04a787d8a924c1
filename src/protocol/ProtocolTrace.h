#pragma once
// The protocol trace: the last frames exchanged with the controller, kept for the installer to
// look at and send to support. The transaction layer adds every request and every reply read;
// the ring holds a fixed number of entries, allocated once, so adding costs a lock and a copy.
// A request of the lock or unlock command is stored without its code (LoggableRequestBytes):
// the code never enters the ring.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Frame.h"

namespace protocol {

enum class ETraceDirection : uint8_t { Sent, Received };

// How an entry ended: a request is Sent; a reply has the read's verdict, or NotRead when the
// link was down and the reply was not waited for.
enum class ETraceVerdict : uint8_t { Sent, Ok, BadSync, Short, Checksum, TimeOut, NotRead };

struct TTraceEntry {
    std::chrono::system_clock::time_point Time;
    ETraceDirection Direction = ETraceDirection::Sent;
    ETraceVerdict Verdict = ETraceVerdict::Sent;
    const char* Command = "";  // static text: the command's name
    bool Hidden = false;       // bytes after the shown ones were left out (the lock code)
    uint8_t Length = 0;        // bytes shown
    std::array<uint8_t, MaxRequestLength> Bytes{};
};

ETraceVerdict TraceVerdictOf(EReplyVerdict verdict);
// "ok", "bad sync", "short", "checksum", "time-out", "not read"; "" for a request.
const char* VerdictText(ETraceVerdict verdict);
// The entry's bytes as upper-case hexadecimal with single spaces, "****" for what was hidden.
std::string TraceHex(const TTraceEntry& entry);
// "2026-12-13 20:47:01.123" in local time.
std::string TraceTime(const TTraceEntry& entry);
// One line of the saved file: time, direction ("->" sent, "<-" received), command, verdict, bytes.
std::string TraceLine(const TTraceEntry& entry);

class TProtocolTrace {
public:
    static constexpr size_t DefaultCapacity = 10000;
    explicit TProtocolTrace(size_t capacity = DefaultCapacity);
    TProtocolTrace(const TProtocolTrace&) = delete;
    TProtocolTrace& operator=(const TProtocolTrace&) = delete;

    // A request as written: its loggable bytes only.
    void AddRequest(std::span<const uint8_t> frame, const char* command);
    // A reply as read: the bytes that arrived and the read's verdict.
    void AddReply(std::span<const uint8_t> bytes, const char* command, ETraceVerdict verdict);

    // The entries held, oldest first.
    std::vector<TTraceEntry> Entries() const;
    // Entries added since the trace began (they keep counting past the capacity): a window that
    // shows the trace takes only what is newer than its last look.
    uint64_t Added() const;
    // The entries added after the first `since` ones (as many as the ring still holds).
    std::vector<TTraceEntry> EntriesSince(uint64_t since) const;
    size_t Capacity() const { return ring_.size(); }
    void Clear();

private:
    void Add(const TTraceEntry& entry);

    mutable std::mutex mutex_;
    std::vector<TTraceEntry> ring_;
    uint64_t added_ = 0;
};

// The program's one trace, which its protocol manager fills.
TProtocolTrace& ProtocolTrace();

// The entries as the text file sent to support: a header line, then one TraceLine each.
std::string TraceText(const std::vector<TTraceEntry>& entries, const std::string& header);

}  // namespace protocol
