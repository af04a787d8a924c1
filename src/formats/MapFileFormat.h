#pragma once
// The map file (".dmf") as both programs have it: the sections "PETROL" and "LPG", each a column
// line and one TAB-separated line per point (number from 0, pressure, time, a small whole number),
// CR LF line ends, numbers with two decimals and either separator; a file may be stored scrambled.
// What a point may hold, how many points a map takes and how the sections may stand is each
// program's own; this is the layout and the pieces both read and write it with. No Qt.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mapfile {

inline constexpr std::string_view PetrolMarker = "PETROL";
inline constexpr std::string_view GasMarker = "LPG";
inline constexpr std::string_view Header = "Lp\tPoinX\tPoinY\tRPM>4000";
inline constexpr std::string_view LineEnd = "\r\n";

// ---- Scrambling

// Scrambles or descrambles in place (exclusive or undoes itself): blocks of 1024 bytes, each byte
// XOR a fixed key XOR (its position in the block from 1, modulo a fixed number).
void Scramble(std::string& bytes);

// The text of a file's bytes, without a leading UTF-8 byte order mark: the bytes as they stand when
// a line is "PETROL" or "LPG", otherwise descrambled into storage. Nothing when neither form has
// such a line.
std::optional<std::string_view> PlainText(std::string_view bytes, std::string& storage);
// The message for bytes that are a map file in neither form.
inline constexpr std::string_view NotAMapFile =
    "line 1, PETROL: not a map file (neither a line \"PETROL\" nor a line \"LPG\")";

// ---- Writing

// value with two decimals and decimalSeparator ('.' or ','); a value that rounds to zero without
// its sign.
std::string Number(double value, char decimalSeparator);
// A section's marker line and the column line.
void AppendSectionStart(std::string& out, std::string_view marker);
// One point's line: number, pressure, time, the last column.
void AppendPoint(std::string& out, int number, double pressure, double time, int last, char decimalSeparator);

// ---- Reading

// The lines of a text one by one: "\n" or "\r\n" ends a line; the empty piece after a final line
// end is no line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return at_ >= text_.size(); }
    // The number (from 1) of the line Next() gave last, and of the line it gives next.
    int Number() const { return number_; }
    int NextNumber() const { return number_ + 1; }
    std::string_view Next();

private:
    std::string_view text_;
    size_t at_ = 0;
    int number_ = 0;
};

// A field as a message may show it, in double quotes: printable ASCII as it stands, other bytes as
// \xNN, long fields cut with "...".
std::string Quoted(std::string_view field);

// What is wrong with a line that should be the column line.
std::string HeaderError(std::string_view line);

// The fields a point line has.
inline constexpr size_t PointFieldCount = 4;
using TPointFields = std::array<std::string_view, PointFieldCount>;
// Splits a point line at its TABs into fields trimmed of spaces. Returns how many fields it found,
// counting no further than PointFieldCount + 1 (more fields than a point has).
size_t SplitPoint(std::string_view line, TPointFields& fields);

// A whole number of digits only (at most nine).
std::optional<int> WholeNumber(std::string_view field);
// A decimal number: an optional minus, digits, and optionally a separator ("," or ".") followed by
// digits. The separator is never taken from the locale.
std::optional<double> DecimalNumber(std::string_view field);

}  // namespace mapfile
