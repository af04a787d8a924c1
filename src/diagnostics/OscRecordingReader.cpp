#include "diagnostics/OscRecordingReader.h"

#include <array>
#include <charconv>
#include <cmath>

namespace diagnostics {
namespace {

using Sample = OscSample;

// The row's columns after the sample number, in file order. Voltage comes before Lambda here,
// unlike the sample's own field order.
struct TColumn {
    std::string_view Name;
    double Sample::*Value;  // null: SysState, an integer
};
// clang-format off
constexpr std::array<TColumn, 11> kColumns = {{
    {"Time",     &Sample::Time},
    {"Tb",       &Sample::Tb},
    {"Tg",       &Sample::Tg},
    {"Psys",     &Sample::Psys},
    {"Pcol",     &Sample::Pcol},
    {"TempG",    &Sample::TempG},
    {"TempR",    &Sample::TempR},
    {"RPM",      &Sample::RPM},
    {"Voltage",  &Sample::Voltage},
    {"LambdaV",  &Sample::Lambda},
    {"SysState", nullptr},
}};
constexpr std::array<std::string_view, 12> kHeader = {
    "I", "Time", "Tb", "Tg", "Psys", "Pcol", "TempG", "TempR", "RPM", "Voltage", "LambdaV", "SysState",
};
// clang-format on
static_assert(kHeader.size() == kColumns.size() + 1);

constexpr int kGasState = 5;
// Longer lines are never rows of ours; they are skipped without being looked into.
constexpr std::size_t kMaxRowLength = 512;
// A number field longer than this, or a value beyond this size, is not one the oscilloscope wrote
// (a whole day in seconds, the readings' ranges are far below).
constexpr std::size_t kMaxFieldLength = 24;
constexpr double kMaxMagnitude = 1e9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An integer: an optional minus and digits, within int32.
bool ParseInt(std::string_view text, int32_t& out) {
    if (text.empty() || text.size() > kMaxFieldLength) return false;
    const std::size_t digits = text.front() == '-' ? 1 : 0;
    if (digits == text.size()) return false;
    for (std::size_t i = digits; i < text.size(); ++i)
        if (!IsDigit(text[i])) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

// A decimal: an optional minus, digits, and optionally one separator ('.' or ',') with digits
// after it, at most 1e9 either way. No exponent, no signs elsewhere, no spaces.
bool ParseDecimal(std::string_view text, double& out) {
    if (text.empty() || text.size() > kMaxFieldLength) return false;
    std::array<char, kMaxFieldLength> buffer{};
    const std::size_t sign = text.front() == '-' ? 1 : 0;
    bool separator = false;
    bool digitBefore = false;
    bool digitAfter = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i < sign) {
            // the minus
        } else if (IsDigit(c)) {
            (separator ? digitAfter : digitBefore) = true;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            c = '.';
        } else {
            return false;
        }
        buffer[i] = c;
    }
    if (!digitBefore || (separator && !digitAfter)) return false;
    const auto [end, error] =
        std::from_chars(buffer.data(), buffer.data() + text.size(), out, std::chars_format::fixed);
    return error == std::errc{} && end == buffer.data() + text.size() && std::fabs(out) <= kMaxMagnitude;
}

// The fields of a row split at tabs; false when there are not exactly as many as the header.
bool SplitRow(std::string_view row, std::array<std::string_view, kHeader.size()>& fields) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = row.find('\t', start);
        if (count == fields.size()) return false;
        fields[count++] = row.substr(start, tab == std::string_view::npos ? tab : tab - start);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return count == fields.size();
}

// One row: its sample number and sample, or false.
bool ParseRow(std::string_view row, int32_t& number, Sample& sample) {
    if (row.size() > kMaxRowLength) return false;
    std::array<std::string_view, kHeader.size()> fields;
    if (!SplitRow(row, fields)) return false;
    if (!ParseInt(fields[0], number) || number < 1 || number > OscRecordingColumns) return false;
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const std::string_view field = fields[i + 1];
        if (kColumns[i].Value == nullptr) {
            if (!ParseInt(field, sample.SysState)) return false;
        } else if (!ParseDecimal(field, sample.*kColumns[i].Value)) {
            return false;
        }
    }
    sample.GasFlag = sample.SysState == kGasState ? -1 : 0;
    return true;
}

// The next line from at (without its LF and one CR before it); at moves past the LF.
std::string_view NextLine(std::string_view bytes, std::size_t& at) {
    const std::size_t newline = bytes.find('\n', at);
    const std::size_t end = newline == std::string_view::npos ? bytes.size() : newline;
    std::string_view line = bytes.substr(at, end - at);
    at = newline == std::string_view::npos ? bytes.size() : newline + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// A file whose first line is not the header is called binary when its beginning holds control
// characters. A recording with its header is never: a tail of zeros left by a crash is rows skipped.
constexpr std::size_t kBinaryProbe = 1024;

bool HasControlCharacters(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F) return true;
    }
    return false;
}

bool IsHeader(std::string_view line) {
    std::array<std::string_view, kHeader.size()> fields;
    if (!SplitRow(line, fields)) return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] != kHeader[i]) return false;
    return true;
}

TOscRecordingLoad Refused(EOscRecordingRefusal reason) {
    TOscRecordingLoad load;
    load.Refusal = reason;
    return load;
}

}  // namespace

std::span<const std::string_view> OscRecordingHeader() { return kHeader; }

TOscRecordingLoad ReadOscRecording(std::string_view bytes) {
    if (bytes.size() > OscRecordingMaxBytes) return Refused(EOscRecordingRefusal::TooLarge);
    // A byte-order mark from an editor that saved the file again is no part of the header.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());

    std::size_t at = 0;
    int lineNumber = 0;
    std::string_view header;
    while (at < bytes.size() && IsBlank(header)) {
        header = NextLine(bytes, at);
        ++lineNumber;
    }
    if (IsBlank(header)) return Refused(EOscRecordingRefusal::Empty);
    if (!IsHeader(header)) {
        return Refused(HasControlCharacters(bytes.substr(0, kBinaryProbe))
                           ? EOscRecordingRefusal::Binary
                           : EOscRecordingRefusal::WrongHeader);
    }

    TOscRecordingLoad load;
    std::size_t samples = 0;
    while (at < bytes.size()) {
        const std::string_view line = NextLine(bytes, at);
        ++lineNumber;
        if (IsBlank(line)) continue;
        int32_t number = 0;
        Sample sample;
        if (!ParseRow(line, number, sample)) {
            if (load.SkippedRows++ == 0) load.FirstSkippedLine = lineNumber;
            continue;
        }
        // Each sweep is written from sample 1 on: a number that does not go forward starts the next.
        const auto column = static_cast<std::size_t>(number - 1);
        if (load.Sweeps.empty() || column < load.Sweeps.back().size()) load.Sweeps.emplace_back();
        std::vector<Sample>& sweep = load.Sweeps.back();
        samples += column + 1 - sweep.size();
        if (samples > OscRecordingMaxSamples) return Refused(EOscRecordingRefusal::TooManySamples);
        sweep.resize(column);
        sweep.push_back(sample);
    }
    if (load.Sweeps.empty()) {
        TOscRecordingLoad none = Refused(EOscRecordingRefusal::NoSamples);
        none.SkippedRows = load.SkippedRows;
        none.FirstSkippedLine = load.FirstSkippedLine;
        return none;
    }
    return load;
}

}  // namespace diagnostics
