// The map file (".dmf") of OxelFiles.h: written as text and stored scrambled; read plain or
// scrambled, with decimal points or commas, and refused whole at the first thing it cannot trust.

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

#include "legacy/calc/OxelFiles.h"
#include "settings/AtomicFile.h"

namespace oxel {

namespace {

// Scrambled files: each byte XOR this key XOR (its position in the 1024-byte block, from 1, modulo
// ScrambleModulus). The same two numbers as the newer program's map files.
constexpr uint8_t ScrambleKey = 0x5A;
constexpr unsigned ScrambleModulus = 251;
constexpr size_t ScrambleBlock = 1024;

constexpr std::string_view PetrolMarker = "PETROL";
constexpr std::string_view GasMarker = "LPG";
constexpr std::string_view Header = "Lp\tPoinX\tPoinY\tRPM>4000";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view LineEnd = "\r\n";
constexpr size_t MaxFileBytes = 1 << 20;

// What a point word holds, as the file's two decimals show it: pressures of raw bytes up to 255
// (2.60 bar), times up to 127 units of 32 ticks (21.73 ms), RPM>4000 values of four bits. The
// limits are two-decimal numbers, so a point read is written back within them.
constexpr double MaxPressure = 2.61;
constexpr double MaxTime = 21.74;
constexpr int MaxRpm4000 = 15;

std::string Number(double value, char decimalSeparator) {
    std::array<char, 32> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    std::string text = ec == std::errc() ? std::string(buffer.data(), end) : "0.00";
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}

void AppendMap(std::string& out, std::string_view marker, std::span<const TMapPoint> points,
               char decimalSeparator) {
    out.append(marker).append(LineEnd).append(Header).append(LineEnd);
    int number = 0;
    for (const TMapPoint& p : points) {
        if (p.Empty) continue;
        out += std::to_string(number++) + "\t" + Number(p.Pressure, decimalSeparator) + "\t" +
               Number(p.TimeMs, decimalSeparator) + "\t" + std::to_string(p.Rpm4000);
        out += LineEnd;
    }
}

// The lines of a text: "\n" or "\r\n" ends one; nothing after a final line end is a line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool AtEnd() const { return at_ >= text_.size(); }
    int Number() const { return number_; }  // of the line Next() gave last, from 1
    std::string_view Next() {
        const size_t end = text_.find('\n', at_);
        std::string_view line =
            text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
        ++number_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

private:
    std::string_view text_;
    size_t at_ = 0;
    int number_ = 0;
};

std::string_view WithoutBom(std::string_view text) {
    if (text.substr(0, Utf8Bom.size()) == Utf8Bom) text.remove_prefix(Utf8Bom.size());
    return text;
}

bool HasMarkerLine(std::string_view text) {
    LineReader lines(WithoutBom(text));
    while (!lines.AtEnd()) {
        const std::string_view line = lines.Next();
        if (line == PetrolMarker || line == GasMarker) return true;
    }
    return false;
}

// A field as a message may show it: printable ASCII as it is, other bytes as \xNN, long ones cut.
std::string Quoted(std::string_view field) {
    constexpr size_t MaxShown = 24;
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (size_t i = 0; i < field.size() && i < MaxShown; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out + (field.size() > MaxShown ? "...\"" : "\"");
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<int> WholeNumber(std::string_view field) {
    if (field.empty() || field.size() > 9) return std::nullopt;
    for (char c : field)
        if (!IsDigit(c)) return std::nullopt;
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// Digits, optionally a separator ("," or ".") and more digits; an optional minus first.
std::optional<double> DecimalNumber(std::string_view field) {
    constexpr size_t MaxLength = 32;
    if (field.empty() || field.size() > MaxLength) return std::nullopt;
    std::array<char, MaxLength> text{};
    size_t before = 0;
    size_t after = 0;
    bool separator = false;
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (IsDigit(c)) {
            ++(separator ? after : before);
            text[i] = c;
        } else if ((c == ',' || c == '.') && !separator && before > 0) {
            separator = true;
            text[i] = '.';
        } else if (c == '-' && i == 0) {
            text[i] = c;
        } else {
            return std::nullopt;
        }
    }
    if (before == 0 || (separator && after == 0)) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + field.size(), value);
    if (ec != std::errc() || end != text.data() + field.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

class MapFileParser {
public:
    explicit MapFileParser(std::string_view text) : lines_(WithoutBom(text)) {}

    bool Parse(std::vector<TMapPoint>& petrol, std::vector<TMapPoint>& gas) {
        std::string_view line = NextFilled();
        bool marker = false;
        if (line == PetrolMarker) {
            marker = true;
            if (!ReadBlock(petrol)) return false;
            line = NextFilled();
        }
        if (line == GasMarker) {
            marker = true;
            if (!ReadBlock(gas)) return false;
            line = NextFilled();
        }
        if (line.empty()) return true;
        return Fail(marker ? "end" : "PETROL", marker
                                                   ? "unexpected " + Quoted(line) + " after the points"
                                                   : "expected \"PETROL\" or \"LPG\", found " + Quoted(line));
    }

    const std::string& Error() const { return error_; }

private:
    bool Fail(std::string_view field, const std::string& what) {
        error_ = "line " + std::to_string(lines_.Number()) + ", " + std::string(field) + ": " + what;
        return false;
    }

    // The next line that is not empty ("" at the end).
    std::string_view NextFilled() {
        if (!pending_.empty()) return std::exchange(pending_, std::string_view());
        while (!lines_.AtEnd()) {
            const std::string_view line = lines_.Next();
            if (!line.empty()) return line;
        }
        return {};
    }

    // The column line, then points to an empty line, the gas map's marker or the end ("LPG" as the
    // last line holds no gas points).
    bool ReadBlock(std::vector<TMapPoint>& points) {
        if (lines_.AtEnd()) return true;
        const std::string_view header = lines_.Next();
        if (header.empty()) return true;
        if (header == GasMarker) {
            pending_ = header;
            return true;
        }
        if (header != Header)
            return Fail("header",
                        "expected \"Lp\", \"PoinX\", \"PoinY\", \"RPM>4000\" separated by TABs, found " +
                            Quoted(header));
        while (!lines_.AtEnd()) {
            const std::string_view line = lines_.Next();
            if (line.empty()) break;
            if (line == GasMarker) {
                pending_ = line;
                break;
            }
            if (!ReadPoint(line, points)) return false;
        }
        return true;
    }

    bool ReadPoint(std::string_view line, std::vector<TMapPoint>& points) {
        static constexpr const char* Names[] = {"number", "pressure", "time", "RPM>4000"};
        std::array<std::string_view, 4> fields;
        size_t count = 0;
        for (size_t at = 0;;) {
            const size_t tab = line.find('\t', at);
            if (count == fields.size()) return Fail("RPM>4000", "followed by more fields; a point has four");
            fields[count++] = Trimmed(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
            if (tab == std::string_view::npos) break;
            at = tab + 1;
        }
        if (count < fields.size())
            return Fail(Names[count], "missing (a point is four fields separated by TABs)");

        const std::optional<int> number = WholeNumber(fields[0]);
        if (!number) return Fail("number", Quoted(fields[0]) + " is not a point number");
        const int expected = static_cast<int>(points.size());
        if (expected == MapFullCount)
            return Fail("number", "more than " + std::to_string(MapFullCount) + " points");
        if (*number != expected)
            return Fail("number", "expected " + std::to_string(expected) + ", found " + Quoted(fields[0]));

        const std::optional<double> pressure = DecimalNumber(fields[1]);
        if (!pressure) return Fail("pressure", Quoted(fields[1]) + " is not a number");
        if (!(*pressure >= 0 && *pressure <= MaxPressure))
            return Fail("pressure",
                        Quoted(fields[1]) + " lies outside 0 to " + Number(MaxPressure, '.') + " bar");
        const std::optional<double> time = DecimalNumber(fields[2]);
        if (!time) return Fail("time", Quoted(fields[2]) + " is not a number");
        if (!(*time >= 0 && *time <= MaxTime))
            return Fail("time", Quoted(fields[2]) + " lies outside 0 to " + Number(MaxTime, '.') + " ms");
        const std::optional<int> rpm = WholeNumber(fields[3]);
        if (!rpm || *rpm > MaxRpm4000)
            return Fail("RPM>4000", Quoted(fields[3]) + " is not a whole number from 0 to 15");

        // "-0" is kept as 0.
        points.push_back({*pressure + 0.0, *time + 0.0, *rpm, false});
        return true;
    }

    LineReader lines_;
    std::string_view pending_;  // a marker line a block ended on
    std::string error_;
};

}  // namespace

std::string MapFileText(std::span<const TMapPoint> petrol, std::span<const TMapPoint> gas,
                        char decimalSeparator) {
    std::string out;
    AppendMap(out, PetrolMarker, petrol, decimalSeparator);
    out += LineEnd;
    AppendMap(out, GasMarker, gas, decimalSeparator);
    return out;
}

void ScrambleMapText(std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto position = static_cast<unsigned>(i % ScrambleBlock) + 1;
        const auto mask = static_cast<uint8_t>(ScrambleKey ^ (position % ScrambleModulus));
        bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ mask);
    }
}

bool SaveMapFile(const std::filesystem::path& path, std::span<const TMapPoint> petrol,
                 std::span<const TMapPoint> gas, char decimalSeparator, std::string* error) {
    std::string bytes = MapFileText(petrol, gas, decimalSeparator);
    ScrambleMapText(bytes);
    return settings::WriteFileAtomically(path, bytes, error);
}

TMapFileRead ParseMapFile(std::string_view bytes) {
    TMapFileRead result;
    if (bytes.size() > MaxFileBytes) {
        result.Error = "too large to be a map file";
        return result;
    }
    std::string descrambled;
    std::string_view text = bytes;
    if (!HasMarkerLine(text)) {
        descrambled.assign(bytes);
        ScrambleMapText(descrambled);
        text = descrambled;
        if (!HasMarkerLine(text)) {
            result.Error = "line 1, PETROL: not a map file (neither a line \"PETROL\" nor a line \"LPG\")";
            return result;
        }
    }
    MapFileParser parser(text);
    std::vector<TMapPoint> petrol;
    std::vector<TMapPoint> gas;
    if (!parser.Parse(petrol, gas)) {
        result.Error = parser.Error();
        return result;
    }
    result.Ok = true;
    result.Petrol = std::move(petrol);
    result.Gas = std::move(gas);
    return result;
}

TMapFileRead ReadMapFile(const std::filesystem::path& path) {
    TMapFileRead result;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::string bytes;
    if (ec || size > MaxFileBytes || !settings::ReadWholeFile(path, bytes)) {
        result.Error = ec || size <= MaxFileBytes ? "cannot read " + path.string()
                                                  : path.string() + " is too large to be a map file";
        return result;
    }
    result = ParseMapFile(bytes);
    if (!result.Ok) result.Error = path.string() + ": " + result.Error;
    return result;
}

}  // namespace oxel
