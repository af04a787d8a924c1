// Map files between the two programs: a file Oxel saves (scrambled, with either separator) loads in
// zefrocfg with the same points, and a file zefrocfg writes loads in Oxel, plain or scrambled. The
// points lie within what both take (pressures on the standard axis, ranges 0 to 7).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/MapFile.h"
#include "legacy/calc/OxelFiles.h"

namespace {

// Each point is held once and turned into both programs' map types, so each direction of the
// exchange is checked against the same numbers.
struct TPoint {
    double Pressure;
    double Time;
    int Range;
};

// The ranges 0, 3 and 7 cover both ends of the 0 to 7 span. The gas points are not in pressure
// order (0.42 before 0.05), and ExpectPoints compares by index, so the written order must survive
// the round trip.
const std::vector<TPoint> PetrolPoints = {{0.0, 0.0, 0}, {0.35, 2.5, 3}, {1.0, 21.73, 7}};
const std::vector<TPoint> GasPoints = {{0.42, 3.07, 3}, {0.05, 1.1, 0}};

std::vector<oxel::TMapPoint> OxelMap(const std::vector<TPoint>& points) {
    std::vector<oxel::TMapPoint> map;
    // Range goes into the member read back below as Rpm4000; the fourth member is false for every
    // point.
    for (const TPoint& p : points) map.push_back({p.Pressure, p.Time, p.Range, false});
    return map;
}

calibration::TMap ZefroMap(const std::vector<TPoint>& points) {
    calibration::TMap map;
    // The range narrows to uint8_t, which the test values 0 to 7 fit. Count is set to the number
    // of points, and the zefrocfg ExpectPoints checks that a parsed map keeps the two equal.
    for (const TPoint& p : points) map.Points.push_back({p.Pressure, p.Time, static_cast<uint8_t>(p.Range)});
    map.Count = static_cast<int>(map.Points.size());
    return map;
}

void ExpectPoints(const std::vector<oxel::TMapPoint>& map, const std::vector<TPoint>& points) {
    // ASSERT_EQ ends this helper on a size mismatch, so the loop never indexes past the shorter
    // vector.
    ASSERT_EQ(map.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so a value such as 21.73
        // must come back from its text exactly, whichever separator wrote it.
        EXPECT_DOUBLE_EQ(map[i].Pressure, points[i].Pressure) << i;
        EXPECT_DOUBLE_EQ(map[i].TimeMs, points[i].Time) << i;
        EXPECT_EQ(map[i].Rpm4000, points[i].Range) << i;
    }
}

void ExpectPoints(const calibration::TMap& map, const std::vector<TPoint>& points) {
    ASSERT_EQ(map.Points.size(), points.size());
    EXPECT_EQ(map.Count, static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(map.Points[i].Pressure, points[i].Pressure) << i;
        EXPECT_DOUBLE_EQ(map.Points[i].Time, points[i].Time) << i;
        EXPECT_EQ(map.Points[i].Range, points[i].Range) << i;
    }
}

struct TForm {
    char Separator;
    bool Scrambled;
};
// All four pairs of decimal separator and scrambling; both tests write and read every one.
const TForm Forms[] = {{'.', false}, {',', false}, {'.', true}, {',', true}};

TEST(MapFileExchange, ZefroLoadsWhatOxelWrites) {
    for (const TForm& form : Forms) {
        // Any failure inside the loop carries the form it happened in, e.g. "separator ,,
        // scrambled".
        SCOPED_TRACE(std::string("separator ") + form.Separator +
                     (form.Scrambled ? ", scrambled" : ", plain"));
        std::string bytes = oxel::MapFileText(OxelMap(PetrolPoints), OxelMap(GasPoints), form.Separator);
        // Scrambling works in place on the finished text, after the points are written.
        if (form.Scrambled) oxel::ScrambleMapText(bytes);
        const calibration::TMapFileLoad load = calibration::ParseMapFile(bytes, false);
        ASSERT_TRUE(load.Ok) << load.Error;
        ExpectPoints(load.Petrol, PetrolPoints);
        ExpectPoints(load.Gas, GasPoints);
    }
}

TEST(MapFileExchange, OxelLoadsWhatZefroWrites) {
    for (const TForm& form : Forms) {
        SCOPED_TRACE(std::string("separator ") + form.Separator +
                     (form.Scrambled ? ", scrambled" : ", plain"));
        std::string bytes =
            calibration::MapFileText(ZefroMap(PetrolPoints), ZefroMap(GasPoints), form.Separator);
        // Here zefrocfg scrambles its own text, and Oxel must undo it.
        if (form.Scrambled) calibration::ScrambleMapFile(bytes);
        const oxel::TMapFileRead read = oxel::ParseMapFile(bytes);
        ASSERT_TRUE(read.Ok) << read.Error;
        ExpectPoints(read.Petrol, PetrolPoints);
        ExpectPoints(read.Gas, GasPoints);
    }
}

}  // namespace
