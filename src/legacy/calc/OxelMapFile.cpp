// The map file (".dmf") of OxelFiles.h: written as text and stored scrambled; read plain or
// scrambled, with decimal points or commas, and refused whole at the first thing it cannot trust.

#include <optional>
#include <system_error>
#include <utility>

#include "formats/MapFileFormat.h"
#include "legacy/calc/OxelFiles.h"
#include "settings/AtomicFile.h"

namespace oxel {

namespace {

using mapfile::DecimalNumber;
using mapfile::GasMarker;
using mapfile::LineEnd;
using mapfile::Number;
using mapfile::PetrolMarker;
using mapfile::Quoted;
using mapfile::WholeNumber;

// Refuses anything over 1 MiB (1,048,576 bytes). ReadMapFile checks the size on disk before
// reading, and ParseMapFile checks again for bytes handed to it directly, before any descrambling.
constexpr size_t MaxFileBytes = 1 << 20;

// What a point word holds, as the file's two decimals show it: pressures of raw bytes up to 255
// (2.60 bar), times up to 127 units of 32 ticks (21.73 ms), RPM>4000 values of four bits. The
// limits are two-decimal numbers, so a point read is written back within them.
constexpr double MaxPressure = 2.61;
constexpr double MaxTime = 21.74;
constexpr int MaxRpm4000 = 15;

void AppendMap(std::string& out, std::string_view marker, std::span<const TMapPoint> points,
               char decimalSeparator) {
    mapfile::AppendSectionStart(out, marker);
    // Numbers count only the points written, not positions in the span. Points full, empty, full
    // are written as 0 and 1, which is the gapless sequence from 0 that ReadPoint demands.
    int number = 0;
    for (const TMapPoint& p : points)
        if (!p.Empty) mapfile::AppendPoint(out, number++, p.Pressure, p.TimeMs, p.Rpm4000, decimalSeparator);
}

// Parses the plain text once. Parse drives NextFilled and ReadBlock, and ReadBlock calls ReadPoint
// per line. The first failure stores its message in error_ and stops everything, and pending_ lets
// a block hand a marker line it consumed back to Parse.
class MapFileParser {
public:
    explicit MapFileParser(std::string_view text) : lines_(text) {}

    // The order is an optional petrol block, then an optional gas block, then nothing but empty
    // lines. Text of empty lines only parses with both maps empty, and a second "PETROL" after the
    // gas block is refused as unexpected.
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
        // NextFilled skips empty lines, so "" here means the text has ended.
        if (line.empty()) return true;
        // The field is "end" once a marker was read and "PETROL" when the first filled line was
        // neither marker.
        return Fail(marker ? "end" : "PETROL", marker
                                                   ? "unexpected " + Quoted(line) + " after the points"
                                                   : "expected \"PETROL\" or \"LPG\", found " + Quoted(line));
    }

    const std::string& Error() const { return error_; }

private:
    bool Fail(std::string_view field, const std::string& what) {
        // Always returns false so callers can return it directly; the message carries the reader's
        // line number at the moment of failure.
        error_ = "line " + std::to_string(lines_.Number()) + ", " + std::string(field) + ": " + what;
        return false;
    }

    // The next line that is not empty ("" at the end).
    std::string_view NextFilled() {
        // A pending marker is handed out first and only once, since exchange clears it.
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
        // A marker on the last line, or followed by an empty line, gives that map no points.
        if (lines_.AtEnd()) return true;
        const std::string_view header = lines_.Next();
        if (header.empty()) return true;
        // The petrol marker followed at once by "LPG" means an empty petrol map; the LPG line is
        // kept so that Parse's next NextFilled returns it.
        if (header == GasMarker) {
            pending_ = header;
            return true;
        }
        if (header != mapfile::Header) return Fail("header", mapfile::HeaderError(header));
        while (!lines_.AtEnd()) {
            const std::string_view line = lines_.Next();
            // An empty line ends the block, and what follows is left to Parse.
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
        mapfile::TPointFields fields;
        const size_t count = mapfile::SplitPoint(line, fields);
        // SplitPoint can report more fields than TPointFields holds, for example five for a line
        // with one extra TAB.
        if (count > fields.size()) return Fail("RPM>4000", "followed by more fields; a point has four");
        if (count < fields.size())
            return Fail(Names[count], "missing (a point is four fields separated by TABs)");

        const std::optional<int> number = WholeNumber(fields[0]);
        if (!number) return Fail("number", Quoted(fields[0]) + " is not a point number");
        const int expected = static_cast<int>(points.size());
        // The size check comes before the number check, so a 128th point is refused as "more than
        // 127 points" whatever its number.
        if (expected == MapFullCount)
            return Fail("number", "more than " + std::to_string(MapFullCount) + " points");
        if (*number != expected)
            return Fail("number", "expected " + std::to_string(expected) + ", found " + Quoted(fields[0]));

        const std::optional<double> pressure = DecimalNumber(fields[1]);
        if (!pressure) return Fail("pressure", Quoted(fields[1]) + " is not a number");
        // The negated range test also refuses NaN.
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

    mapfile::LineReader lines_;
    std::string_view pending_;  // a marker line a block ended on
    std::string error_;
};

}  // namespace

std::string MapFileText(std::span<const TMapPoint> petrol, std::span<const TMapPoint> gas,
                        char decimalSeparator) {
    std::string out;
    AppendMap(out, PetrolMarker, petrol, decimalSeparator);
    // This extra line end makes the empty line between the two sections; the text ends right after
    // the gas points.
    out += LineEnd;
    AppendMap(out, GasMarker, gas, decimalSeparator);
    return out;
}

void ScrambleMapText(std::string& bytes) { mapfile::Scramble(bytes); }

bool SaveMapFile(const std::filesystem::path& path, std::span<const TMapPoint> petrol,
                 std::span<const TMapPoint> gas, char decimalSeparator, std::string* error) {
    // The text is built in plain form and then scrambled in place. Only the scrambled bytes reach
    // the atomic write, which fills error on failure.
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
    // descrambled outlives the parser, so the returned view may refer to it or to bytes.
    const std::optional<std::string_view> text = mapfile::PlainText(bytes, descrambled);
    if (!text) {
        result.Error = mapfile::NotAMapFile;
        return result;
    }
    MapFileParser parser(*text);
    std::vector<TMapPoint> petrol;
    std::vector<TMapPoint> gas;
    // The maps are moved into the result only after a full parse, so a refused file never returns
    // partial points.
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
    // file_size reports failure through ec. The size is checked before ReadWholeFile, so an
    // oversized file is never read.
    if (ec || size > MaxFileBytes || !settings::ReadWholeFile(path, bytes)) {
        // "Too large" is chosen only when the size was known and above the cap. A size error, or a
        // read failure within the cap, gives "cannot read".
        result.Error = ec || size <= MaxFileBytes ? "cannot read " + path.string()
                                                  : path.string() + " is too large to be a map file";
        return result;
    }
    result = ParseMapFile(bytes);
    if (!result.Ok) result.Error = path.string() + ": " + result.Error;
    return result;
}

}  // namespace oxel
