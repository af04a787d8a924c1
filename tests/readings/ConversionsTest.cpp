// Raw live readings into engineering units.

#include <gtest/gtest.h>

#include <array>

#include "protocol/readings/Conversions.h"

using namespace readings;

TEST(EngineSpeed, RoundsToTensWithTiesToEven) {
    const struct {
        uint16_t Word;
        int Rpm;
        // clang-format off
    } cases[] = {
        {0, 0},          // no period: engine stopped
        {4488, 5000},    // 2244000 / 4488 = 500 exactly
        {22440, 1000},
        {65535, 340},    // 34.24
        {52800, 420},    // 42.5: tie goes down to the even 42
        {27200, 820},    // 82.5 -> 82
        {59840, 380},    // 37.5: tie goes up to the even 38
        {35904, 620},    // 62.5 -> 62
        {10200, 2200},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(RpmFromWord(c.Word), c.Rpm) << "word " << c.Word;
}

TEST(Temperature, TableAnchorsAndColdAtHighRaw) {
    EXPECT_DOUBLE_EQ(Temperature(0), 272.81);
    EXPECT_DOUBLE_EQ(Temperature(255), -65.56);
    EXPECT_DOUBLE_EQ(Temperature(128), 24.92);  // entry 127
    EXPECT_DOUBLE_EQ(Temperature(127), 25.38);  // entry 128
    EXPECT_DOUBLE_EQ(Temperature(155), 15.42);  // entry 100
    EXPECT_DOUBLE_EQ(Temperature(14), 104.81);  // entry 241
    EXPECT_DOUBLE_EQ(Temperature(100), 35.46);  // the switch-over default: raw 100 is 35 degrees
    // A thermistor curve: every step up in raw is colder or equal, so no entry is out of place.
    for (int raw = 1; raw < 256; ++raw)
        EXPECT_LE(Temperature(static_cast<uint8_t>(raw)), Temperature(static_cast<uint8_t>(raw - 1))) << raw;
}

TEST(Pressure, ManifoldBySensorTypeNeverNegative) {
    EXPECT_DOUBLE_EQ(ManifoldPressure(0, 1), 0.0);  // (0 - 0.04) is negative
    EXPECT_NEAR(ManifoldPressure(255, 1), (255 / 256.0 - 0.04) / 0.00369 / 100, 1e-12);
    EXPECT_NEAR(ManifoldPressure(0, 2), 0.00842 / 0.00242 / 100, 1e-12);
    EXPECT_NEAR(ManifoldPressure(100, 3), (100 / 256.0 + 0.00842) / 0.00242 / 100, 1e-12);
}

TEST(Pressure, SystemPressureBranches) {
    const double typeOne100 = (100 / 256.0 - 0.04) / 0.00369 / 100;
    const struct {
        uint8_t Raw, Type;
        uint16_t V13, V15;
        double Bar;
        // clang-format off
    } cases[] = {
        {0, 1, 0, 0, 0.0},                 // negative intermediate clipped
        {100, 1, 10, 900, typeOne100},     // type 1 ignores the read-only values
        {100, 2, 899, 900, 0.0},           // value 13 below value 15
        {255, 3, 0, 1, 0.0},
        {100, 2, 900, 900, typeOne100},    // below 250: the type-1 characteristic
        {249, 2, 600, 88, (249 / 256.0 - 0.04) / 0.00369 / 100},
        {250, 2, 600, 88, (512 / 256.0 + 0.00842) / 0.00242 / 100},  // from 250: the difference
        {255, 4, 88, 88, 0.00842 / 0.00242 / 100},
        {5, 2, 0, 0, 0.0},                 // (5/256 - 0.04) < 0
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_NEAR(SystemPressure(c.Raw, c.Type, c.V13, c.V15), c.Bar, 1e-12)
            << "raw " << int(c.Raw) << " type " << int(c.Type) << " v13 " << c.V13 << " v15 " << c.V15;
}

TEST(NominalReducerTemperature, ByFirmwareFamily) {
    const struct {
        uint8_t Firmware, T, TgasRaw;
        uint16_t V33;
        int Nominal;
        // clang-format off
    } cases[] = {
        {0x14, 100, 167, 0, 100},       // gas cold enough: T itself
        {0x15, 100, 168, 0, 99},        // warm gas lowers it: 100 - 168 + 167
        {0x14, 100, 200, 0, 67},
        {0x15, 50, 250, 0, 40},         // never below 40
        {0x14, 30, 0, 0, 40},
        {0x30, 100, 0, 0x1234, 0x34},   // low byte of read-only value 33
        {0x30, 100, 255, 0x00FF, 255},
        {0x13, 100, 0, 0x1234, 0},      // other firmware
        {0x00, 100, 0, 0, 0},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(NominalReducerTemperature(c.Firmware, c.T, c.TgasRaw, c.V33), c.Nominal)
            << "firmware " << int(c.Firmware) << " T " << int(c.T) << " Tgas " << int(c.TgasRaw);
}

TEST(Voltages, SupplySensorAndLambdaByType) {
    EXPECT_NEAR(SupplyVoltage(132), 132 * 5 / 256.0 / 0.215, 1e-12);
    EXPECT_NEAR(SensorVoltage(128), 2.5, 1e-12);
    EXPECT_DOUBLE_EQ(LambdaVoltage(50, 0), 0.0);
    for (uint8_t type = 1; type <= 6; ++type) EXPECT_NEAR(LambdaVoltage(50, type), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(LambdaVoltage(50, 7), 0.0);
}

TEST(Averages, MeanOfActiveInjectorsOnly) {
    const std::array<uint32_t, 8> ticks = {187, 374, 561, 748, 9999, 9999, 9999, 9999};
    EXPECT_DOUBLE_EQ(AverageMs(ticks, 0), 0.0);
    EXPECT_DOUBLE_EQ(AverageMs(ticks, 2), 1.5);
    EXPECT_DOUBLE_EQ(AverageMs(ticks, 4), 2.5);
    // A garbled injector count does not read past the eight cylinders.
    EXPECT_DOUBLE_EQ(AverageMs(ticks, 200), AverageMs(ticks, 8));
}

TEST(ComputedGasTime, ModelAppliedInTicksTiesToEven) {
    EXPECT_EQ(ComputedGasTime(1000, 1.25, 1.5), 1530);  // 1250 + 280.5 = 1530.5
    EXPECT_EQ(ComputedGasTime(1000, 1.25, 0.5), 1344);  // 1250 + 93.5 = 1343.5
    EXPECT_EQ(ComputedGasTime(0, 1.3, 0.0), 0);
    EXPECT_EQ(ComputedGasTime(2000, 1.0, 1.0), 2187);
}
