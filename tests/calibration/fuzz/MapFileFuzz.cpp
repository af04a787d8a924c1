// Fuzz target over the map-file reader. The input is a map file, read for a standard and for a
// turbo engine. Whatever the bytes: no crash; a rejected file names a line and leaves both maps
// empty; a file that loads holds only points in range, loads the same for a turbo engine, and
// written again with either separator (and scrambled) reads back to one and the same map, within
// the file's two decimals of the first load.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calibration/MapFile.h"

namespace {

using calibration::TMap;
using calibration::TMapFileLoad;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckInRange(const TMap& map, double axisTop) {
    Check(map.Count == static_cast<int>(map.Points.size()) && map.Count <= calibration::MapFullCount);
    for (const auto& point : map.Points) {
        Check(point.Pressure >= 0.0 && point.Pressure <= axisTop);
        Check(point.Time >= 0.0 && point.Time <= 127.0 * 32.0 / 187.0);
        Check(point.Range < calibration::MapRangeCount);
    }
}

void CheckClose(const TMap& first, const TMap& again) {
    Check(first.Count == again.Count && first.Points.size() == again.Points.size());
    for (size_t i = 0; i < first.Points.size(); ++i) {
        Check(std::fabs(first.Points[i].Pressure - again.Points[i].Pressure) <= 0.005 + 1e-9);
        Check(std::fabs(first.Points[i].Time - again.Points[i].Time) <= 0.005 + 1e-9);
        Check(first.Points[i].Range == again.Points[i].Range);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TMapFileLoad standard = calibration::ParseMapFile(bytes, false);
    const TMapFileLoad turbo = calibration::ParseMapFile(bytes, true);
    for (const TMapFileLoad* load : {&standard, &turbo}) {
        if (load->Ok) continue;
        Check(load->Error.rfind("line ", 0) == 0 && load->Petrol == TMap{} && load->Gas == TMap{});
    }
    if (standard.Ok) Check(turbo.Ok && turbo.Petrol == standard.Petrol && turbo.Gas == standard.Gas);
    if (!turbo.Ok) return 0;
    Check(turbo.Error.empty());
    CheckInRange(turbo.Petrol, calibration::PressureAxisMax(true));
    CheckInRange(turbo.Gas, calibration::PressureAxisMax(true));

    const std::string dot = calibration::MapFileText(turbo.Petrol, turbo.Gas, '.');
    const TMapFileLoad again = calibration::ParseMapFile(dot, true);
    Check(again.Ok);
    CheckClose(turbo.Petrol, again.Petrol);
    CheckClose(turbo.Gas, again.Gas);
    Check(calibration::MapFileText(again.Petrol, again.Gas, '.') == dot);

    std::string comma = calibration::MapFileText(turbo.Petrol, turbo.Gas, ',');
    for (const bool scrambled : {false, true}) {
        if (scrambled) calibration::ScrambleMapFile(comma);
        const TMapFileLoad other = calibration::ParseMapFile(comma, true);
        Check(other.Ok && other.Petrol == again.Petrol && other.Gas == again.Gas);
    }
    return 0;
}
