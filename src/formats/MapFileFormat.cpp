/*
 * Writes and reads the map file's text in small pieces: numbers with two decimals, section starts
 * and point lines for writing, and a line reader, field splitting and strict number parsing for
 * reading. PlainText decides whether the bytes are the plain or the scrambled form by looking for
 * a marker line in each. Scramble both hides and recovers the text, since it XORs each byte with a
 * mask fixed by the byte's position.
 */
#include "formats/MapFileFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace mapfile {

namespace {

// The scrambling's two numbers and its block.
constexpr uint8_t ScrambleKey = 0x5A;
constexpr unsigned ScrambleModulus = 251;
constexpr size_t ScrambleBlock = 1024;

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

std::string_view WithoutBom(std::string_view text) {
    if (text.substr(0, Utf8Bom.size()) == Utf8Bom) text.remove_prefix(Utf8Bom.size());
    return text;
}

// A marker must be the whole line: a line with spaces around "PETROL" does not count, but a CR
// before the line end is dropped by LineReader.
bool HasMarkerLine(std::string_view text) {
    LineReader lines(text);
    while (!lines.AtEnd()) {
        const std::string_view line = lines.Next();
        if (line == PetrolMarker || line == GasMarker) return true;
    }
    return false;
}

// Only spaces are trimmed, not TABs; a field of spaces alone becomes empty.
std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Byte 0 takes the mask ScrambleKey ^ 1, byte 250 takes ScrambleKey itself (251 % 251 = 0), byte
// 251 ScrambleKey ^ 1 again, and byte 1024 starts a new block with ScrambleKey ^ 1.
void Scramble(std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto position = static_cast<unsigned>(i % ScrambleBlock) + 1;
        const auto mask = static_cast<uint8_t>(ScrambleKey ^ (position % ScrambleModulus));
        bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ mask);
    }
}

// The plain form is tried first. The BOM is looked for again after descrambling because a
// scrambled file holds it scrambled. A returned view may point into storage, so storage must
// outlive it.
std::optional<std::string_view> PlainText(std::string_view bytes, std::string& storage) {
    const std::string_view plain = WithoutBom(bytes);
    if (HasMarkerLine(plain)) return plain;
    storage.assign(bytes);
    Scramble(storage);
    const std::string_view descrambled = WithoutBom(storage);
    if (HasMarkerLine(descrambled)) return descrambled;
    return std::nullopt;
}

std::string Number(double value, char decimalSeparator) {
    // Room for the longest finite double in fixed notation.
    std::array<char, 400> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    std::string text = ec == std::errc() ? std::string(buffer.data(), end) : "0.00";
    // A negative value that rounds to zero loses its sign: -0.004 gives "-0.00", then "0.00".
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}

void AppendSectionStart(std::string& out, std::string_view marker) {
    out.append(marker).append(LineEnd).append(Header).append(LineEnd);
}

// AppendPoint(out, 3, 1.5, 2.25, 1, ',') appends "3\t1,50\t2,25\t1\r\n".
void AppendPoint(std::string& out, int number, double pressure, double time, int last,
                 char decimalSeparator) {
    out += std::to_string(number);
    out += '\t';
    out += Number(pressure, decimalSeparator);
    out += '\t';
    out += Number(time, decimalSeparator);
    out += '\t';
    out += std::to_string(last);
    out += LineEnd;
}

std::string_view LineReader::Next() {
    const size_t end = text_.find('\n', at_);
    std::string_view line =
        text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
    // With no further "\n" the rest of the text is the line and at_ moves to the end; after a
    // final "\n" at_ equals the size, so AtEnd() is true and no empty line follows.
    at_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++number_;
    // Only one CR is removed, so "\r\n" and "\n" both end a line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Only the first 24 bytes are shown; a TAB in "a\tb" appears as "a\x09b", and a quote or backslash
// as its hex code too, so the quotes around the field stay unambiguous.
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
    if (field.size() > MaxShown) out += "...";
    out += '"';
    return out;
}

std::string HeaderError(std::string_view line) {
    return "expected \"Lp\", \"PoinX\", \"PoinY\", \"RPM>4000\" separated by TABs, found " + Quoted(line);
}

// "0\t1.00\t2.00\t0" gives 4; a fifth TAB-separated field makes it return 5 without storing it; an
// empty line gives 1 with an empty first field. Entries beyond the count found keep what they held
// before.
size_t SplitPoint(std::string_view line, TPointFields& fields) {
    size_t count = 0;
    for (size_t at = 0;;) {
        if (count == fields.size()) return count + 1;
        const size_t tab = line.find('\t', at);
        fields[count++] = Trimmed(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
        if (tab == std::string_view::npos) return count;
        at = tab + 1;
    }
}

std::optional<int> WholeNumber(std::string_view field) {
    // Nine digits at most keep the value below 1,000,000,000, inside an int, and the digit check
    // leaves from_chars nothing to reject, so its result is not checked.
    if (field.empty() || field.size() > 9) return std::nullopt;
    for (char c : field)
        if (!IsDigit(c)) return std::nullopt;
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// The field is copied with a comma turned into a point, because from_chars takes only a point.
// "-1,25" gives -1.25; "-", ",5", "5," and "1.2.3" are all rejected by the digit and separator
// rules before parsing.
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
    // A value too large for a double fails here through from_chars' error, and anything not taken
    // up to the field's end is rejected.
    if (ec != std::errc() || end != text.data() + field.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace mapfile
