// The maps: point words, counts and the fit that proposes model settings.

#include <gtest/gtest.h>

#include <vector>

#include "legacy/calc/OxelMaps.h"

namespace oxel {
namespace {

// The cases' shifts show the word's layout: the pressure field sits in the top five bits, the time
// in the next seven and the RPM>4000 count in the low four. A time of 127 units reads 21.732620 ms
// and 50 units read 8.556150 ms, and the fuel flag changes only the pressure.
TEST(OxelMapPoints, WordsDecodeToPressureTimeAndRpm) {
    const struct {
        uint16_t Word;
        bool Petrol;
        double Pressure;
        double Time;
        int Rpm4000;
    } cases[] = {
        // pressure raw 20 + 25 = 45 (petrol), 46 (gas); 50 units of 32 ticks; RPM>4000 3.
        {10 << 11 | 50 << 4 | 3, true, 0.369860, 8.556150, 3},
        {10 << 11 | 50 << 4 | 3, false, 0.380488, 8.556150, 3},
        {1, true, 0.157300, 0.0, 1},
        {0xFFFF, true, 0.816236, 21.732620, 15},
        {0xFFFF, false, 0.826864, 21.732620, 15},
    };
    for (const auto& c : cases) {
        const TMapPoint p = DecodeMapPoint(c.Word, c.Petrol);
        EXPECT_FALSE(p.Empty) << c.Word;
        EXPECT_NEAR(p.Pressure, c.Pressure, 1e-6) << c.Word;
        EXPECT_NEAR(p.TimeMs, c.Time, 1e-6) << c.Word;
        EXPECT_EQ(p.Rpm4000, c.Rpm4000) << c.Word;
    }
    // A zero word is the empty marker and decodes to a default point for either fuel.
    EXPECT_EQ(DecodeMapPoint(0, true), TMapPoint{});
    EXPECT_TRUE(DecodeMapPoint(0, false).Empty);
}

// The high byte gives the first count and the low byte the second; a byte with bit 7 set reads as
// 127, so 0x0380 gives {3, 127}.
TEST(OxelMapPoints, CountsWithTheTopBitReadAsFull) {
    const struct {
        uint16_t Word;
        TMapCounts Counts;
    } cases[] = {
        {0x8005, {127, 5}}, {0x0380, {3, 127}}, {0x7F7F, {127, 127}}, {0xFFFF, {127, 127}}, {0, {0, 0}}};
    for (const auto& c : cases) EXPECT_EQ(MapCounts(c.Word), c.Counts) << c.Word;
}

// Empty is cleared so that the point takes part in the fit.
TMapPoint Point(double pressure, double time) { return {pressure, time, 0, false}; }

TEST(OxelMapFit, LeastSquaresLineThroughThePetrolMapAgainstTheModelledGasPoints) {
    const TMapPoint empty{};
    // Petrol points off a line: the fit gives time = 10 p + 4/3.
    const std::vector<TMapPoint> petrol{Point(0.2, 3), empty, Point(0.4, 6), Point(0.6, 7)};
    const std::vector<TMapPoint> gas{Point(0.3, 4), empty, Point(0.5, 6)};
    // Each filled gas point yields a pair: the petrol line's time at its pressure, and its own
    // time times 1.5 plus 0.5. For (0.3, 4) that is 10 * 0.3 + 4/3 and 6.5. Empty points on either
    // side drop out, which leaves two pairs.
    const auto fit = FitMaps(petrol, gas, 1.5, 0.5);
    ASSERT_TRUE(fit);
    ASSERT_EQ(fit->size(), 2u);
    EXPECT_NEAR((*fit)[0].first, 3 + 4.0 / 3, 1e-9);
    EXPECT_NEAR((*fit)[0].second, 6.5, 1e-9);
    EXPECT_NEAR((*fit)[1].first, 5 + 4.0 / 3, 1e-9);
    EXPECT_NEAR((*fit)[1].second, 9.5, 1e-9);
}

TEST(OxelMapFit, NothingWithoutPointsOrWithoutASpreadOfPressures) {
    const std::vector<TMapPoint> none;
    const std::vector<TMapPoint> onlyEmpty{TMapPoint{}, TMapPoint{}};
    const std::vector<TMapPoint> some{Point(0.2, 3), Point(0.4, 5)};
    // All at one pressure as the controller's words give it (rounding leaves a trace in the sums).
    const double p = DecodeMapPoint(17 << 11 | 40 << 4, true).Pressure;
    const std::vector<TMapPoint> onePressure{Point(p, 3), Point(p, 4), Point(p, 6.5)};
    const std::vector<TMapPoint> single{Point(0.3, 4)};
    const struct {
        const char* Name;
        const std::vector<TMapPoint>& Petrol;
        const std::vector<TMapPoint>& Gas;
    } cases[] = {
        {"no petrol points", none, some},
        {"only empty petrol points", onlyEmpty, some},
        {"no gas points", some, none},
        {"only empty gas points", some, onlyEmpty},
        {"one petrol pressure", onePressure, some},
        {"a single petrol point", single, some},
    };
    for (const auto& c : cases) EXPECT_FALSE(FitMaps(c.Petrol, c.Gas, 1.0, 0.0)) << c.Name;
    // One filled gas point is enough, while the petrol side needs points at two pressures.
    EXPECT_TRUE(FitMaps(some, single, 1.0, 0.0));
}

}  // namespace
}  // namespace oxel
