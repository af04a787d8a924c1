/*
 * Keeps a fixed-size, mutex-guarded ring of sent and received frames and renders entries as text.
 * AddRequest and AddReply stamp an entry and clip its bytes; requests are clipped further to
 * LoggableRequestBytes. Add then stores the entry at slot added_ modulo capacity. Because added_
 * only grows, a reader can ask EntriesSince for entries newer than a count it saw earlier.
 * TraceText joins one TraceLine per entry, and each line is built from TraceTime, the direction,
 * the command, the verdict and TraceHex.
 */
#include "protocol/ProtocolTrace.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "protocol/Secrets.h"

namespace protocol {
namespace {

struct TVerdictRow {
    EReplyVerdict Read;
    ETraceVerdict Trace;
};

// clang-format off
constexpr TVerdictRow kVerdicts[] = {
    {EReplyVerdict::Ok,       ETraceVerdict::Ok},
    {EReplyVerdict::BadSync,  ETraceVerdict::BadSync},
    {EReplyVerdict::Short,    ETraceVerdict::Short},
    {EReplyVerdict::Checksum, ETraceVerdict::Checksum},
    {EReplyVerdict::TimeOut,  ETraceVerdict::TimeOut},
};

// Indexed by ETraceVerdict. The words stay English in every language: support reads them.
constexpr const char* kVerdictTexts[] = {"", "ok", "bad sync", "short", "checksum", "time-out", "not read"};
// clang-format on

}  // namespace

ETraceVerdict TraceVerdictOf(EReplyVerdict verdict) {
    for (const TVerdictRow& row : kVerdicts)
        if (row.Read == verdict) return row.Trace;
    // Any read verdict that is not in the table is shown as a time-out.
    return ETraceVerdict::TimeOut;
}

const char* VerdictText(ETraceVerdict verdict) {
    const auto index = static_cast<size_t>(verdict);
    // Index 0 (Sent) maps to the empty text, and an out-of-range value also gets "" instead of a
    // read past the array.
    return index < std::size(kVerdictTexts) ? kVerdictTexts[index] : "";
}

std::string TraceHex(const TTraceEntry& entry) {
    std::string text;
    // Three characters per byte (two digits and a space), plus room for the " ****" marker.
    text.reserve(entry.Length * 3u + 5u);
    for (size_t i = 0; i < entry.Length; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(entry.Bytes[i]));
        if (!text.empty()) text += ' ';
        text += byte;
    }
    if (entry.Hidden) text += text.empty() ? "****" : " ****";
    return text;
}

std::string TraceTime(const TTraceEntry& entry) {
    using namespace std::chrono;
    const auto sinceEpoch = entry.Time.time_since_epoch();
    // Whole seconds feed the calendar conversion, and the milliseconds come from the same
    // duration.
    const time_t seconds = static_cast<time_t>(duration_cast<std::chrono::seconds>(sinceEpoch).count());
    const auto millis = duration_cast<milliseconds>(sinceEpoch).count() % 1000;
    tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[80];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::string TraceLine(const TTraceEntry& entry) {
    std::string line = TraceTime(entry);
    line += entry.Direction == ETraceDirection::Sent ? "  ->  " : "  <-  ";
    line += entry.Command;
    // Only replies carry a bracketed verdict; requests go straight to their bytes.
    if (entry.Direction == ETraceDirection::Received) {
        line += " [";
        line += VerdictText(entry.Verdict);
        line += ']';
    }
    line += "  ";
    line += TraceHex(entry);
    return line;
}

std::string TraceText(const std::vector<TTraceEntry>& entries, const std::string& header) {
    std::string text = header + '\n';
    for (const TTraceEntry& entry : entries) text += TraceLine(entry) + '\n';
    return text;
}

// The capacity is at least 1, so the modulo in Add and EntriesSince never divides by zero.
TProtocolTrace::TProtocolTrace(size_t capacity) : ring_(std::max<size_t>(capacity, 1)) {}

void TProtocolTrace::AddRequest(std::span<const uint8_t> frame, const char* command) {
    TTraceEntry entry;
    entry.Time = std::chrono::system_clock::now();
    entry.Direction = ETraceDirection::Sent;
    entry.Verdict = ETraceVerdict::Sent;
    entry.Command = command;
    // Hidden is set whenever fewer bytes are kept than the frame has, whether the lock code was
    // withheld or the frame is longer than the Bytes array.
    const size_t shown = std::min(LoggableRequestBytes(frame), entry.Bytes.size());
    entry.Hidden = shown < frame.size();
    entry.Length = static_cast<uint8_t>(shown);
    std::copy_n(frame.begin(), shown, entry.Bytes.begin());
    Add(entry);
}

void TProtocolTrace::AddReply(std::span<const uint8_t> bytes, const char* command, ETraceVerdict verdict) {
    TTraceEntry entry;
    entry.Time = std::chrono::system_clock::now();
    entry.Direction = ETraceDirection::Received;
    entry.Verdict = verdict;
    entry.Command = command;
    // Reply bytes beyond the array are dropped without setting Hidden.
    const size_t shown = std::min(bytes.size(), entry.Bytes.size());
    entry.Length = static_cast<uint8_t>(shown);
    std::copy_n(bytes.begin(), shown, entry.Bytes.begin());
    Add(entry);
}

void TProtocolTrace::Add(const TTraceEntry& entry) {
    const std::lock_guard lock(mutex_);
    // Slots wrap: with capacity 10000, the entry added when added_ is 10000 overwrites slot 0.
    ring_[added_ % ring_.size()] = entry;
    ++added_;
}

std::vector<TTraceEntry> TProtocolTrace::Entries() const { return EntriesSince(0); }

uint64_t TProtocolTrace::Added() const {
    const std::lock_guard lock(mutex_);
    return added_;
}

std::vector<TTraceEntry> TProtocolTrace::EntriesSince(uint64_t since) const {
    const std::lock_guard lock(mutex_);
    // Index of the oldest entry still in the ring: with capacity 10000 and added_ at 10500,
    // entries 500 to 10499 remain.
    const uint64_t oldest = added_ > ring_.size() ? added_ - ring_.size() : 0;
    std::vector<TTraceEntry> entries;
    // The reservation size is zero when since is at or past added_, matching the empty loop below.
    entries.reserve(static_cast<size_t>(added_ - std::min(added_, std::max(since, oldest))));
    for (uint64_t i = std::max(since, oldest); i < added_; ++i) entries.push_back(ring_[i % ring_.size()]);
    return entries;
}

void TProtocolTrace::Clear() {
    const std::lock_guard lock(mutex_);
    // Slots are not erased; with the count back at zero they are unreachable and get overwritten
    // from slot 0. A reader holding a larger earlier count gets nothing until added_ passes it
    // again.
    added_ = 0;
}

TProtocolTrace& ProtocolTrace() {
    // Constructed on first call with the default capacity; initialisation of a function-local
    // static is thread-safe in C++11 and later.
    static TProtocolTrace trace;
    return trace;
}

}  // namespace protocol
