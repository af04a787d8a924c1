#include "calibration/MapFile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "calibration/ModelTexts.h"

namespace calibration {

namespace {

// Old scrambled files: each byte XOR this constant XOR (its position in the 1024-byte block,
// from 1, modulo ScrambleModulus).
constexpr uint8_t ScrambleKey = 0x5A;
constexpr unsigned ScrambleModulus = 251;
constexpr size_t ScrambleBlock = 1024;

constexpr std::string_view PetrolMarker = "PETROL";
constexpr std::string_view GasMarker = "LPG";
constexpr std::string_view Header = "Lp\tPoinX\tPoinY\tRPM>4000";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view LineEnd = "\r\n";

// The longest time a point word holds: 127 units of 32 ticks of 1/187 ms.
constexpr double MaxPointTime = 127.0 * 32.0 / 187.0;

// The lines of a text one by one: "\n" or "\r\n" ends a line; the empty piece after a final line
// end is no line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return at_ >= text_.size(); }
    // The number (from 1) of the line Next() gives next.
    int NextNumber() const { return number_ + 1; }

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

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A field as it may appear in a message: printable ASCII as it stands, other bytes as \xNN, long
// fields cut.
std::string Quoted(std::string_view field) {
    constexpr size_t MaxShown = 24;
    std::string out = "\"";
    for (size_t i = 0; i < field.size() && i < MaxShown; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            static constexpr char Hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    if (field.size() > MaxShown) out += "...";
    out += '"';
    return out;
}

// A whole number of digits only.
std::optional<int> WholeNumber(std::string_view field) {
    if (field.empty() || field.size() > 9) return std::nullopt;
    for (char c : field)
        if (!IsDigit(c)) return std::nullopt;
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// A decimal number: an optional minus, digits, and optionally a separator ("," or ".") followed by
// digits. The separator is never taken from the locale.
std::optional<double> DecimalNumber(std::string_view field) {
    constexpr size_t MaxLength = 32;
    if (field.empty() || field.size() > MaxLength) return std::nullopt;
    std::array<char, MaxLength> text{};
    size_t digitsBefore = 0;
    size_t digitsAfter = 0;
    bool separator = false;
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (IsDigit(c)) {
            ++(separator ? digitsAfter : digitsBefore);
            text[i] = c;
        } else if ((c == ',' || c == '.') && !separator && digitsBefore > 0) {
            separator = true;
            text[i] = '.';
        } else if (c == '-' && i == 0) {
            text[i] = c;
        } else {
            return std::nullopt;
        }
    }
    if (digitsBefore == 0 || (separator && digitsAfter == 0)) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + field.size(), value);
    if (ec != std::errc{} || end != text.data() + field.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string Number(double value, char decimalSeparator) {
    std::string text = Fixed(value, 2);
    if (decimalSeparator == ',')
        for (char& c : text)
            if (c == '.') c = ',';
    return text;
}

// The marker line, the header and one line a point: index, pressure, time, range.
void AppendMap(std::string& out, std::string_view marker, const TMap& map, char decimalSeparator) {
    out += marker;
    out += LineEnd;
    out += Header;
    out += LineEnd;
    int index = 0;
    for (const TMapPoint& point : map.Points) {
        out += std::to_string(index++);
        out += '\t';
        out += Number(point.Pressure, decimalSeparator);
        out += '\t';
        out += Number(point.Time, decimalSeparator);
        out += '\t';
        out += std::to_string(point.Range);
        out += LineEnd;
    }
}

// Reads a map file's lines into the two maps; on the first thing it cannot trust it stops with the
// line and the field named in error.
class MapFileParser {
public:
    MapFileParser(std::string_view text, double axisTop) : lines_(WithoutBom(text)), axisTop_(axisTop) {}

    bool Parse(TMap& petrol, TMap& gas) {
        // "PETROL" and its header.
        const std::string_view first = lines_.Next();
        if (first != PetrolMarker) return Fail(1, "PETROL", "expected \"PETROL\", found " + Quoted(first));
        if (!ReadHeader()) return false;

        // The petrol points run to an empty line (or straight into "LPG").
        std::string_view line;
        bool gasMarker = false;
        while (true) {
            if (lines_.AtEnd())
                return Fail(lines_.NextNumber(), "LPG", "missing: the file ends after the petrol points");
            const int number = lines_.NextNumber();
            line = lines_.Next();
            if (line.empty()) break;
            if (line == GasMarker) {
                gasMarker = true;
                break;
            }
            if (!ReadPoint(number, line, petrol)) return false;
        }
        while (!gasMarker) {
            if (lines_.AtEnd())
                return Fail(lines_.NextNumber(), "LPG", "missing: the file ends after the petrol points");
            const int number = lines_.NextNumber();
            line = lines_.Next();
            if (line.empty()) continue;
            if (line != GasMarker) return Fail(number, "LPG", "expected \"LPG\", found " + Quoted(line));
            gasMarker = true;
        }

        // "LPG" with nothing after it holds no gas points.
        if (OnlyEmptyLinesLeft()) return true;
        if (!ReadHeader()) return false;
        while (!lines_.AtEnd()) {
            const int number = lines_.NextNumber();
            line = lines_.Next();
            if (line.empty()) break;
            if (!ReadPoint(number, line, gas)) return false;
        }
        while (!lines_.AtEnd()) {
            const int number = lines_.NextNumber();
            line = lines_.Next();
            if (!line.empty())
                return Fail(number, "end", "unexpected " + Quoted(line) + " after the gas points");
        }
        return true;
    }

    const std::string& Error() const { return error_; }

private:
    bool Fail(int line, std::string_view field, const std::string& what) {
        error_ = "line " + std::to_string(line) + ", " + std::string(field) + ": " + what;
        return false;
    }

    bool OnlyEmptyLinesLeft() const {
        LineReader rest = lines_;
        while (!rest.AtEnd())
            if (!rest.Next().empty()) return false;
        return true;
    }

    bool ReadHeader() {
        if (lines_.AtEnd()) return Fail(lines_.NextNumber(), "header", "missing: the file ends");
        const int number = lines_.NextNumber();
        const std::string_view line = lines_.Next();
        if (line != Header)
            return Fail(number, "header",
                        "expected \"Lp\", \"PoinX\", \"PoinY\", \"RPM>4000\" separated by TABs, found " +
                            Quoted(line));
        return true;
    }

    bool ReadPoint(int number, std::string_view line, TMap& map) {
        static constexpr const char* FieldNames[] = {"index", "pressure", "time", "range"};
        std::array<std::string_view, 4> fields;
        size_t count = 0;
        size_t at = 0;
        while (true) {
            const size_t tab = line.find('\t', at);
            if (count == fields.size())
                return Fail(number, "range", "followed by more fields; a point has four");
            fields[count++] = Trimmed(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
            if (tab == std::string_view::npos) break;
            at = tab + 1;
        }
        if (count < fields.size())
            return Fail(number, FieldNames[count], "missing (a point is four fields separated by TABs)");

        const std::optional<int> index = WholeNumber(fields[0]);
        if (!index) return Fail(number, "index", Quoted(fields[0]) + " is not a point index");
        const int expected = static_cast<int>(map.Points.size());
        if (expected == MapFullCount)
            return Fail(number, "index", "more than " + std::to_string(MapFullCount) + " points");
        if (*index != expected)
            return Fail(number, "index",
                        "expected " + std::to_string(expected) + ", found " + Quoted(fields[0]));

        const std::optional<double> pressure = DecimalNumber(fields[1]);
        if (!pressure) return Fail(number, "pressure", Quoted(fields[1]) + " is not a number");
        if (!(*pressure >= 0.0 && *pressure <= axisTop_))
            return Fail(
                number, "pressure",
                Quoted(fields[1]) + " lies outside the pressure axis, 0 to " + Fixed(axisTop_, 1) + " bar");

        const std::optional<double> time = DecimalNumber(fields[2]);
        if (!time) return Fail(number, "time", Quoted(fields[2]) + " is not a number");
        if (!(*time >= 0.0 && *time <= MaxPointTime))
            return Fail(number, "time",
                        Quoted(fields[2]) + " lies outside 0 to " + Fixed(MaxPointTime, 2) + " ms");

        const std::optional<int> range = WholeNumber(fields[3]);
        if (!range || *range >= MapRangeCount)
            return Fail(number, "range",
                        Quoted(fields[3]) + " is not a range from 0 to " + std::to_string(MapRangeCount - 1));

        map.Points.push_back({*pressure, *time, static_cast<uint8_t>(*range)});
        map.Count = static_cast<int>(map.Points.size());
        return true;
    }

    LineReader lines_;
    double axisTop_;
    std::string error_;
};

}  // namespace

std::string MapFileText(const TMap& petrol, const TMap& gas, char decimalSeparator) {
    std::string out;
    AppendMap(out, PetrolMarker, petrol, decimalSeparator);
    out += LineEnd;
    AppendMap(out, GasMarker, gas, decimalSeparator);
    return out;
}

TMapFileLoad ParseMapFile(std::string_view bytes, bool turbo) {
    TMapFileLoad result;
    std::string descrambled;
    std::string_view text = bytes;
    if (!HasMarkerLine(bytes)) {
        descrambled.assign(bytes);
        DescrambleMapFile(descrambled);
        text = descrambled;
        if (!HasMarkerLine(text)) {
            result.Error = "line 1, PETROL: not a map file (neither a line \"PETROL\" nor a line \"LPG\")";
            return result;
        }
    }
    MapFileParser parser(text, PressureAxisMax(turbo));
    TMap petrol;
    TMap gas;
    if (!parser.Parse(petrol, gas)) {
        result.Error = parser.Error();
        return result;
    }
    result.Ok = true;
    result.Petrol = std::move(petrol);
    result.Gas = std::move(gas);
    return result;
}

void DescrambleMapFile(std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto position = static_cast<unsigned>(i % ScrambleBlock) + 1;
        const auto mask = static_cast<uint8_t>(ScrambleKey ^ (position % ScrambleModulus));
        bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ mask);
    }
}

void ScrambleMapFile(std::string& bytes) {
    // Exclusive or undoes itself.
    DescrambleMapFile(bytes);
}

}  // namespace calibration
