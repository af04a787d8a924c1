/*
 * Writes the two maps as map-file text and reads such text back into two maps, failing on the
 * first doubtful line. ParseMapFile first turns the bytes into plain text through
 * mapfile::PlainText. MapFileParser then walks the lines in a fixed order: the petrol marker and
 * header, the petrol points, the gas marker, its header and the gas points, and after that only
 * empty lines. Each point line goes through ReadPoint, which checks the index order, the pressure
 * axis of the engine kind, the time a point word can hold, and the range. On a failure the error
 * names the line and field, and no map is handed back.
 */
#include "calibration/MapFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "calibration/ModelTexts.h"
#include "formats/MapFileFormat.h"

namespace calibration {

namespace {

using mapfile::DecimalNumber;
using mapfile::GasMarker;
using mapfile::LineEnd;
using mapfile::PetrolMarker;
using mapfile::Quoted;
using mapfile::WholeNumber;

// The longest time a point word holds: 127 units of 32 ticks of 1/187 ms.
constexpr double MaxPointTime = 127.0 * 32.0 / 187.0;

// The marker line, the header and one line a point: index, pressure, time, range.
void AppendMap(std::string& out, std::string_view marker, const TMap& map, char decimalSeparator) {
    // Indices are written from 0 in point order, exactly as ReadPoint expects them when reading
    // back.
    mapfile::AppendSectionStart(out, marker);
    int index = 0;
    for (const TMapPoint& point : map.Points)
        mapfile::AppendPoint(out, index++, point.Pressure, point.Time, point.Range, decimalSeparator);
}

// Reads a map file's lines into the two maps; on the first thing it cannot trust it stops with the
// line and the field named in error.
class MapFileParser {
public:
    // axisTop is the upper pressure limit, 1.0 or 2.5 bar, taken from PressureAxisMax.
    MapFileParser(std::string_view text, double axisTop) : lines_(text), axisTop_(axisTop) {}

    bool Parse(TMap& petrol, TMap& gas) {
        // "PETROL" and its header.
        const std::string_view first = lines_.Next();
        // The marker must be the very first line; nothing may come before it.
        if (first != PetrolMarker) return Fail(1, "PETROL", "expected \"PETROL\", found " + Quoted(first));
        if (!ReadHeader()) return false;

        // The petrol points run to an empty line (or straight into "LPG").
        std::string_view line;
        bool gasMarker = false;
        while (true) {
            // Reaching the end before the gas marker fails the whole file, even when petrol points
            // were read.
            if (lines_.AtEnd())
                return Fail(lines_.NextNumber(), "LPG", "missing: the file ends after the petrol points");
            const int number = lines_.NextNumber();
            line = lines_.Next();
            // An empty line closes the petrol points; the next loop then skips any further empty
            // lines until it finds the gas marker.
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
            // After the petrol points, any non-empty line other than the gas marker fails.
            if (line != GasMarker) return Fail(number, "LPG", "expected \"LPG\", found " + Quoted(line));
            gasMarker = true;
        }

        // "LPG" with nothing after it holds no gas points.
        if (OnlyEmptyLinesLeft()) return true;
        if (!ReadHeader()) return false;
        while (!lines_.AtEnd()) {
            const int number = lines_.NextNumber();
            line = lines_.Next();
            // Gas points stop at the first empty line; the loop below then accepts only empty
            // lines to the end.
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
        mapfile::LineReader rest = lines_;
        while (!rest.AtEnd())
            if (!rest.Next().empty()) return false;
        return true;
    }

    bool ReadHeader() {
        if (lines_.AtEnd()) return Fail(lines_.NextNumber(), "header", "missing: the file ends");
        const int number = lines_.NextNumber();
        const std::string_view line = lines_.Next();
        if (line != mapfile::Header) return Fail(number, "header", mapfile::HeaderError(line));
        return true;
    }

    bool ReadPoint(int number, std::string_view line, TMap& map) {
        static constexpr const char* FieldNames[] = {"index", "pressure", "time", "range"};
        mapfile::TPointFields fields;
        const size_t count = mapfile::SplitPoint(line, fields);
        // More than four fields is blamed on the last field, "range".
        if (count > fields.size()) return Fail(number, "range", "followed by more fields; a point has four");
        // The missing field is named by how many were found: with two fields it is "time", with
        // none "index".
        if (count < fields.size())
            return Fail(number, FieldNames[count], "missing (a point is four fields separated by TABs)");

        const std::optional<int> index = WholeNumber(fields[0]);
        if (!index) return Fail(number, "index", Quoted(fields[0]) + " is not a point index");
        // The index must equal the number of points read so far, so points come as 0, 1, 2 and so
        // on. Once 127 points are read the next point line fails, which keeps a map at
        // MapFullCount at most.
        const int expected = static_cast<int>(map.Points.size());
        if (expected == MapFullCount)
            return Fail(number, "index", "more than " + std::to_string(MapFullCount) + " points");
        if (*index != expected)
            return Fail(number, "index",
                        "expected " + std::to_string(expected) + ", found " + Quoted(fields[0]));

        const std::optional<double> pressure = DecimalNumber(fields[1]);
        if (!pressure) return Fail(number, "pressure", Quoted(fields[1]) + " is not a number");
        // The test is written negated so that NaN, which fails every comparison, is rejected too.
        if (!(*pressure >= 0.0 && *pressure <= axisTop_))
            return Fail(
                number, "pressure",
                Quoted(fields[1]) + " lies outside the pressure axis, 0 to " + Fixed(axisTop_, 1) + " bar");

        const std::optional<double> time = DecimalNumber(fields[2]);
        if (!time) return Fail(number, "time", Quoted(fields[2]) + " is not a number");
        // MaxPointTime is about 21.73 ms, so a time of 22.0 fails while 21.5 passes.
        if (!(*time >= 0.0 && *time <= MaxPointTime))
            return Fail(number, "time",
                        Quoted(fields[2]) + " lies outside 0 to " + Fixed(MaxPointTime, 2) + " ms");

        const std::optional<int> range = WholeNumber(fields[3]);
        // A range of 8 or more fails here, with the same message as a range that does not convert.
        if (!range || *range >= MapRangeCount)
            return Fail(number, "range",
                        Quoted(fields[3]) + " is not a range from 0 to " + std::to_string(MapRangeCount - 1));

        map.Points.push_back({*pressure, *time, static_cast<uint8_t>(*range)});
        // The count follows the points, so a loaded map has no dropped points to account for.
        map.Count = static_cast<int>(map.Points.size());
        return true;
    }

    mapfile::LineReader lines_;
    double axisTop_;
    std::string error_;
};

}  // namespace

std::string MapFileText(const TMap& petrol, const TMap& gas, char decimalSeparator) {
    std::string out;
    AppendMap(out, PetrolMarker, petrol, decimalSeparator);
    // This line end makes the empty line that closes the petrol points for the parser.
    out += LineEnd;
    AppendMap(out, GasMarker, gas, decimalSeparator);
    return out;
}

TMapFileLoad ParseMapFile(std::string_view bytes, bool turbo) {
    TMapFileLoad result;
    // descrambled stays in this scope for the whole parse, since the view PlainText returns may
    // refer to it.
    std::string descrambled;
    const std::optional<std::string_view> text = mapfile::PlainText(bytes, descrambled);
    if (!text) {
        result.Error = mapfile::NotAMapFile;
        return result;
    }
    // The axis limit depends on turbo, so a file holding pressures over 1.0 bar loads for a turbo
    // engine but fails for a standard one.
    MapFileParser parser(*text, PressureAxisMax(turbo));
    TMap petrol;
    TMap gas;
    if (!parser.Parse(petrol, gas)) {
        result.Error = parser.Error();
        return result;
    }
    result.Ok = true;
    // The maps are moved into the result only after a successful parse.
    result.Petrol = std::move(petrol);
    result.Gas = std::move(gas);
    return result;
}

// Both directions call the same mapfile::Scramble.
void DescrambleMapFile(std::string& bytes) { mapfile::Scramble(bytes); }

void ScrambleMapFile(std::string& bytes) { mapfile::Scramble(bytes); }

}  // namespace calibration
