// Fuzz target over Oxel's map-file reader. Whatever the bytes: no crash; a refused file names a
// line and gives no points; a file that reads holds at most 127 points a map, each in the ranges a
// point word holds; written again (either separator, plain or scrambled) it reads back within the
// file's two decimals, and from then on to the same points.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/calc/OxelFiles.h"

namespace {

using oxel::TMapPoint;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckInRange(const std::vector<TMapPoint>& points) {
    Check(points.size() <= static_cast<size_t>(oxel::MapFullCount));
    for (const TMapPoint& p : points) {
        Check(!p.Empty);
        Check(p.Pressure >= 0 && p.Pressure <= 2.61);
        Check(p.TimeMs >= 0 && p.TimeMs <= 21.74);
        Check(p.Rpm4000 >= 0 && p.Rpm4000 <= 15);
    }
}

void CheckClose(const std::vector<TMapPoint>& first, const std::vector<TMapPoint>& again) {
    Check(first.size() == again.size());
    for (size_t i = 0; i < first.size(); ++i) {
        Check(std::fabs(first[i].Pressure - again[i].Pressure) <= 0.005 + 1e-9);
        Check(std::fabs(first[i].TimeMs - again[i].TimeMs) <= 0.005 + 1e-9);
        Check(first[i].Rpm4000 == again[i].Rpm4000);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const oxel::TMapFileRead read = oxel::ParseMapFile(bytes);
    if (!read.Ok) {
        Check(read.Error.rfind("line ", 0) == 0 && read.Petrol.empty() && read.Gas.empty());
        return 0;
    }
    Check(read.Error.empty());
    CheckInRange(read.Petrol);
    CheckInRange(read.Gas);

    const std::string dot = oxel::MapFileText(read.Petrol, read.Gas, '.');
    const oxel::TMapFileRead again = oxel::ParseMapFile(dot);
    Check(again.Ok);
    CheckClose(read.Petrol, again.Petrol);
    CheckClose(read.Gas, again.Gas);
    Check(oxel::MapFileText(again.Petrol, again.Gas, '.') == dot);

    std::string comma = oxel::MapFileText(read.Petrol, read.Gas, ',');
    for (const bool scrambled : {false, true}) {
        if (scrambled) oxel::ScrambleMapText(comma);
        const oxel::TMapFileRead other = oxel::ParseMapFile(comma);
        Check(other.Ok && other.Petrol == again.Petrol && other.Gas == again.Gas);
    }
    return 0;
}
