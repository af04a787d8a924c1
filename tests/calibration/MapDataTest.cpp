// Map points and counts, and how the stored map and the driven points cover the pressure axis.

#include <gtest/gtest.h>

#include <initializer_list>

#include "calibration/MapData.h"

namespace calibration {
namespace {

// Sensor kinds passed as the int argument of the conversions. The tables show they differ: reading
// 50 is 0.84187 bar for 0 and 0.42090 bar for 1.
constexpr int kOtherSensor = 0;
constexpr int kSensor1 = 1;

// Packs a point word with the range from bit 13, the pressure code in bits 7 to 12 and the time in
// the low seven bits, e.g. Word(3, 20, 50) = 24576 + 2560 + 50 = 27186. Nothing is masked, so a
// range above 7, a code above 63 or a time above 127 spills into the next field.
uint16_t Word(int range, int code, int time) { return static_cast<uint16_t>(range << 13 | code << 7 | time); }

TEST(MapPoints, ReadingsAndPressuresBothWaysForBothSensorKinds) {
    // clang-format off
    const struct {
        int Sensor;
        int Reading;
        double Bar;
    } cases[] = {
        {kOtherSensor, 10,  0.19621},
        {kOtherSensor, 50,  0.84187},
        {kOtherSensor, 72,  1.19698},
        {kOtherSensor, 136, 2.23004},
        {kSensor1,     50,  0.42090},
        {kSensor1,     100, 0.95020},
        {kSensor1,     136, 1.33130},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sensor " << c.Sensor << " reading " << c.Reading);
        EXPECT_NEAR(PressureOfReading(c.Reading, c.Sensor), c.Bar, 1e-5);
        EXPECT_EQ(ReadingOfPressure(c.Bar, c.Sensor), c.Reading);
    }
    // Below the sensor's zero the pressure is 0, never negative; 0 bar is reading 10 again.
    EXPECT_EQ(PressureOfReading(8, kSensor1), 0.0);
    EXPECT_EQ(ReadingOfPressure(0.0, kSensor1), 10);
}

// In these cases the code steps two readings from reading 10 (code 0 is 10, 20 is 50, 45 is 100,
// 63 is 136). Each time unit is about 0.17112 ms, so 50 units give 8.55615 ms.
TEST(MapPoints, WordsDecodeAndEncodeBackForBothSensorKinds) {
    // clang-format off
    const struct {
        int Sensor;
        uint16_t Word;
        double Bar;
        double Ms;
        uint8_t Range;
    } cases[] = {
        {kOtherSensor, Word(0, 0, 1),    0.19621, 0.17112,  0},
        {kOtherSensor, Word(3, 20, 50),  0.84187, 8.55615,  3},
        {kOtherSensor, Word(7, 63, 127), 2.23004, 21.73262, 7},
        {kSensor1,     Word(5, 45, 1),   0.95020, 0.17112,  5},
        {kSensor1,     Word(1, 0, 12),   0.0,     2.05348,  1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sensor " << c.Sensor << " word " << c.Word);
        const auto point = DecodePointWord(c.Word, c.Sensor);
        ASSERT_TRUE(point.has_value());
        EXPECT_NEAR(point->Pressure, c.Bar, 1e-5);
        EXPECT_NEAR(point->Time, c.Ms, 1e-5);
        EXPECT_EQ(point->Range, c.Range);
        EXPECT_TRUE(PointEncodes(*point, c.Sensor));
        EXPECT_EQ(EncodePointWord(*point, c.Sensor), c.Word);
    }
    // The all-zero word decodes to no point, not to code 0 at time 0.
    EXPECT_FALSE(DecodePointWord(0, kOtherSensor).has_value());
}

TEST(MapPoints, EncodingRoundsThePressureCodeTowardZeroAndRefusesWhatDoesNotFit) {
    // Reading 53 is code 21 (not 22); reading 9 is code 0 (toward zero, not -1); reading 8 fits no code.
    EXPECT_EQ(EncodePointWord({0.8843, 0.0, 0}, kOtherSensor), Word(0, 21, 0));
    // 0.8843 bar is reading 53, and (53 - 10) / 2 = 21.5 becomes code 21. Time rounds to the
    // nearest unit instead: 1.0 ms / 0.17112 = 5.84 is stored as 6.
    EXPECT_TRUE(PointEncodes({0.1801, 1.0, 0}, kOtherSensor));
    EXPECT_EQ(EncodePointWord({0.1801, 1.0, 0}, kOtherSensor), Word(0, 0, 6));

    // clang-format off
    const struct {
        const char* What;
        TMapPoint Point;
        bool Encodes;
    } cases[] = {
        {"reading 8",           {0.164, 1.0, 0},   false},
        {"above code 63",       {2.26, 1.0, 0},    false},
        {"time of 127 units",   {0.5, 21.7, 0},    true},
        {"time of 129 units",   {0.5, 22.0, 0},    false},
        {"negative time",       {0.5, -0.2, 0},    false},
        {"range 7",             {0.5, 1.0, 7},     true},
        {"range 8",             {0.5, 1.0, 8},     false},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(PointEncodes(c.Point, kOtherSensor), c.Encodes) << c.What;
}

// Bytes up to 0x7F are the count itself. Any byte with bit 7 set reads as 127 whatever its low
// bits.
TEST(MapPoints, CountByteWithTheTopBitSetIsAFullMap) {
    const struct {
        uint8_t Byte;
        int Count;
    } cases[] = {{0x00, 0}, {0x14, 20}, {0x7F, 127}, {0x80, 127}, {0x85, 127}, {0xFF, 127}};
    for (const auto& c : cases) EXPECT_EQ(CountOf(c.Byte), c.Count) << int{c.Byte};
}

TEST(MapPoints, PointsOffThePressureAxisAreDroppedAndLowerTheCount) {
    const uint16_t at05 = Word(2, 10, 30);  // reading 30: 0.52 bar
    const uint16_t at12 = Word(2, 31, 40);  // reading 72: 1.20 bar
    const uint16_t at08 = Word(1, 19, 50);  // reading 48: 0.81 bar
    // On the standard axis 1.20 bar is off the axis, so at12 is dropped and the count of 4 becomes
    // 3. Turbo keeps all three decoded points in word order.
    const std::vector<uint16_t> words = {at05, 0, at12, at08};

    // An empty word is skipped without lowering the count.
    const TMap standard = MapFromWords(words, 4, kOtherSensor, false);
    ASSERT_EQ(standard.Points.size(), 2u);
    EXPECT_EQ(standard.Count, 3);
    EXPECT_EQ(standard.Points[0], *DecodePointWord(at05, kOtherSensor));
    EXPECT_EQ(standard.Points[1], *DecodePointWord(at08, kOtherSensor));

    const TMap turbo = MapFromWords(words, 4, kOtherSensor, true);
    EXPECT_EQ(turbo.Points.size(), 3u);
    EXPECT_EQ(turbo.Count, 4);
}

// Every bin first gets a word with bit 15 clear, so only the listed bins carry the valid bit; only
// the first entry of each bin's row is written. The low twelve bits of 0x80BB are 187 ticks, which
// BinMs reads as 1 ms.
TStoredMap WithValidBins(std::initializer_list<int> bins) {
    TStoredMap map;
    for (int n = 0; n < StoredMapBins; ++n) map.First[static_cast<size_t>(n)][0] = 0x7ABC;  // top bit clear
    for (int n : bins) map.First[static_cast<size_t>(n)][0] = 0x80BB;
    return map;
}

// from is included and to is not, so WithValidRange(1, 17) marks bins 1 to 16.
TStoredMap WithValidRange(int from, int to) {
    TStoredMap map = WithValidBins({});
    for (int n = from; n < to; ++n) map.First[static_cast<size_t>(n)][0] = 0x80BB;
    return map;
}

// In every case Missing equals BinsConsidered - 1 - ValidBins, so one empty bin still counts as
// complete: 16 of 17 is complete, while 15 of 17 misses one. Without turbo only bins 0 to 16 are
// looked at, so bins 17 to 39 add nothing.
TEST(StoredMap, CoverageOverSeventeenOrFortyBins) {
    // clang-format off
    const struct {
        const char* What;
        TStoredMap Map;
        bool Turbo;
        TStoredCoverage Expected;  // Complete, ThreeZones, ValidBins, BinsConsidered, Missing
    } cases[] = {
        {"16 of 17",                WithValidRange(1, 17),          false, {true,  true,  16, 17, 0}},
        {"15 of 17",                WithValidRange(0, 15),          false, {false, true,  15, 17, 1}},
        {"bins past 17 not counted", WithValidRange(10, 40),        false, {false, false, 7,  17, 9}},
        {"zone edges 4, 9, 10",     WithValidBins({4, 9, 10}),      false, {false, true,  3,  17, 13}},
        {"no middle",               WithValidBins({4, 10, 16}),     false, {false, false, 3,  17, 13}},
        {"no low",                  WithValidBins({5, 9, 10}),      false, {false, false, 3,  17, 13}},
        {"turbo 39 of 40",          WithValidRange(1, 40),          true,  {true,  true,  39, 40, 0}},
        {"turbo zone edges",        WithValidBins({12, 13, 26}),    true,  {false, true,  3,  40, 36}},
        {"turbo no high",           WithValidBins({0, 13, 25}),     true,  {false, false, 3,  40, 36}},
        {"empty",                   WithValidBins({}),              false, {false, false, 0,  17, 16}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The zone cases pin the edges. Without turbo, bin 4 is low, 9 middle and 10 high, while 5
        // is not low. With turbo, 12 is low, 13 middle and 26 high, while 25 is not high.
        EXPECT_EQ(EvaluateCoverage(c.Map, c.Turbo), c.Expected);
    }
    // The time of a bin ignores the bits above its twelve.
    EXPECT_DOUBLE_EQ(BinMs(0xF0BB), 1.0);
}

TEST(DriveCoverage, BinsOfTheRangeWithBothFuelsAndWhatIsStillNeeded) {
    constexpr uint8_t kRange = 2;
    // Points fall in bins 0.05 bar wide from 0.2 bar, truncated: 0.52 is bin 6, 0.61 bin 8 and
    // 0.95 bin 15. Only points of range 2 count, so the 0.35 bar petrol point and the range-3 gas
    // point are left out.
    TMap petrol{
        {{0.2, 3.0, kRange}, {0.52, 4.0, kRange}, {0.9, 8.0, kRange}, {0.95, 9.0, kRange}, {0.35, 5.0, 1}},
        5};
    TMap gas{{{0.21, 3.5, kRange}, {0.9, 8.5, kRange}, {0.61, 6.0, kRange}, {0.5, 4.0, 3}}, 4};

    TDriveCoverage c = EvaluateDriveCoverage(petrol, gas, kRange, false);
    ASSERT_EQ(c.Petrol.size(), 17u);
    ASSERT_EQ(c.Gas.size(), 17u);
    EXPECT_TRUE(c.Petrol[0] && c.Petrol[6] && c.Petrol[14] && c.Petrol[15]);
    EXPECT_FALSE(c.Petrol[3]);  // the point of another range
    EXPECT_TRUE(c.Gas[0] && c.Gas[14] && c.Gas[8]);
    EXPECT_FALSE(c.Gas[6]);
    EXPECT_EQ(c.Covered, 2);  // bins 0 and 14
    EXPECT_EQ(c.PetrolNeeded, 0);
    EXPECT_EQ(c.GasNeeded, 1);
    EXPECT_EQ(c.BinsNeeded, 1);  // nothing covered in the middle zone

    gas.Points.push_back({0.5, 4.5, kRange});  // bin 6, in the middle
    c = EvaluateDriveCoverage(petrol, gas, kRange, false);
    EXPECT_EQ(c.Covered, 3);
    EXPECT_EQ(c.GasNeeded, 0);
    EXPECT_EQ(c.BinsNeeded, 0);

    // Another range has nothing: everything is still needed.
    c = EvaluateDriveCoverage(petrol, gas, 5, true);
    EXPECT_EQ(c.Petrol.size(), 40u);
    EXPECT_EQ(c.Covered, 0);
    // Range 5 holds no point, so turbo gives 40 empty bins, four points needed per fuel, and a
    // covered bin still needed in each of the three zones.
    EXPECT_EQ(c.PetrolNeeded, 4);
    EXPECT_EQ(c.GasNeeded, 4);
    EXPECT_EQ(c.BinsNeeded, 3);
}

}  // namespace
}  // namespace calibration
