#pragma once
// Oscilloscope recordings (".dat") read back: the header line, then one TAB-separated row per
// sample (sample number, Time, Tb, Tg, Psys, Pcol, TempG, TempR, RPM, Voltage, LambdaV, SysState),
// every sweep written from sample 1 on. Rows are read with either decimal separator (the file has
// the writer's locale) and with CR LF or LF line ends. A row that does not parse is skipped and
// counted; a file that is not a recording (empty, binary, another header, too large, more samples
// than the limit) is refused with the reason. No Qt: the replay on the oscilloscope sheet shows what this
// gives.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "diagnostics/Oscilloscope.h"

namespace diagnostics {

// The oscilloscope's buffer: sample numbers run from 1 to this.
inline constexpr int OscRecordingColumns = OscBufferSize;
// Files above this size are refused before they are read (a day of recording is about 35 MB).
inline constexpr std::size_t OscRecordingMaxBytes = 48u * 1024u * 1024u;
// At most this many samples are kept (about 28 hours of sweeps at five samples a second).
inline constexpr std::size_t OscRecordingMaxSamples = 500'000;

enum class EOscRecordingRefusal {
    None,
    Empty,           // no bytes, or only blank lines
    TooLarge,        // more than OscRecordingMaxBytes
    Binary,          // not the header, and control characters in the first kilobyte
    WrongHeader,     // the first line is not the recording's header
    NoSamples,       // the header, but not one row that parses
    TooManySamples,  // more than OscRecordingMaxSamples
};

struct TOscRecordingLoad {
    EOscRecordingRefusal Refusal = EOscRecordingRefusal::None;
    // The sweeps in file order; sample i of a sweep is the row numbered i + 1. A number missing
    // within a sweep (its row was skipped) leaves a zero sample at its column.
    std::vector<std::vector<OscSample>> Sweeps;
    int SkippedRows = 0;       // rows (not blank lines) that did not parse
    int FirstSkippedLine = 0;  // the first of them, counting lines from 1; 0 when none
    bool Ok() const { return Refusal == EOscRecordingRefusal::None; }
};

// The column names of the header line, in order.
std::span<const std::string_view> OscRecordingHeader();

// Reads the bytes of a recording. A refused file has no sweeps.
TOscRecordingLoad ReadOscRecording(std::string_view bytes);

}  // namespace diagnostics
