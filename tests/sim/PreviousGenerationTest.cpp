// The previous generation (firmware 13) as its own program sees it: every command's reply length
// and fields on a factory controller, the injector parameter set in memory, the maps collected
// into memory and decoded back, their clear, and the autocalibration's status sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "SimTestSupport.h"

namespace {

using simtest::Ask;
using simtest::Frame;
using simtest::Make;

// A request, the reply length, and reply bytes expected at their positions.
struct Layout {
    // Traced with SCOPED_TRACE, so a failure names the command.
    const char* What;
    sim::Bytes Request;  // without the checksum
    // The whole reply length, header and checksum included; it is checked with ASSERT before
    // Fields index the reply.
    size_t Length;
    // Pairs of a reply index and its expected byte; an empty list checks only the length, header
    // and checksum.
    std::vector<std::pair<size_t, uint8_t>> Fields;
};

// Each case gets a fresh controller with the engine off, so the writes in one case (base block,
// parameters, memory) cannot change the reply of another.
TEST(PreviousGeneration, EveryCommandAnswersWithItsLengthAndFields) {
    // A factory controller with six cylinders: 40 degrees (code 97), 1600 rpm (14024 = 0x36C8),
    // six channels (10), mask 0x3F, level sensor ZRV NIVO.
    // clang-format off
    const Layout cases[] = {
        {"version", {0xC0, 0x01, 0x01}, 4, {{2, 0x13}}},
        {"compile texts", {0xC0, 0x02, 0x02}, 22, {{2, '1'}, {4, ':'}, {10, 'J'}, {20, '9'}}},
        {"base block", {0xC0, 0x03, 0x03}, 8, {{2, 97}, {3, 0x80 | 0x36}, {4, 0xC8}, {5, 0x04}, {6, 0x3F}}},
        {"base block write", {0xC0, 0x04, 97, 0x36, 0xC8, 0x3F, 0x04}, 4, {{2, 0}}},
        {"readings", {0xC0, 0x05, 0x05}, 27, {{10, 3 << 5}}},
        {"cylinders 5-8", {0xC0, 0x06, 0x06}, 19, {}},
        {"lambda type", {0xC0, 0x07, 0x01}, 5, {{2, 1}, {3, 0}}},
        {"injector type", {0xC0, 0x07, 0x02}, 5, {{2, 2}, {3, 0}}},
        {"low-pressure delay", {0xC0, 0x07, 0x03}, 5, {{2, 3}, {3, 5}}},
        {"low-pressure threshold", {0xC0, 0x07, 0x04}, 5, {{2, 4}, {3, 38}}},
        {"non-sequential", {0xC0, 0x07, 0x07}, 5, {{3, 0}}},
        {"pre-injection off", {0xC0, 0x07, 0x08}, 5, {{3, 0}}},
        {"pre-injection level", {0xC0, 0x07, 0x09}, 5, {{2, 9}, {3, 77}}},
        {"parameter write", {0xC0, 0x08, 0x09, 52}, 4, {{2, 0}}},
        // Slope 1.0 (1024), offset 1 ms (187), P1 5 ms (935), P4 20 ms (3740), E1 0 % (4096).
        {"model", {0xC0, 0x10, 0x10}, 23, {{2, 0x04}, {3, 0x00}, {4, 0x00}, {5, 0xBB}, {6, 0x03}, {7, 0xA7},
                                           {12, 0x0E}, {13, 0x9C}, {14, 0x10}, {15, 0x00}, {21, 0x00}}},
        {"model write", {0xC0, 0x11, 4, 0, 0, 187, 3, 167, 7, 78, 10, 245, 14, 156, 16, 0, 16, 0, 16, 0, 16, 0}, 4,
         {{2, 0}}},
        {"trouble codes", {0xC0, 0x13, 0x13}, 19, {{2, 0}, {17, 0}}},
        {"trouble code clear", {0xC0, 0x14, 0x14}, 4, {{2, 0}}},
        {"injector set", {0xC0, 0x15, 0x24, 0x86, 0, 0, 0, 0, 0x52, 0x49, 0, 0xFF, 0x01, 0x76}, 4, {{2, 0}}},
        {"recording starts", {0xC0, 0x18, 0x01}, 4, {{2, 0}}},
        {"recording stops", {0xC0, 0x18, 0x02}, 4, {{2, 0}}},
        {"thresholds written", {0xC0, 0x18, 0x00}, 4, {{2, 0}}},
        {"unknown diagnostic mode", {0xC0, 0x18, 0x07}, 4, {{2, 1}}},
        {"work type", {0xC0, 0x20, 0x02}, 6, {{2, 2}, {3, 3}}},
        {"status", {0xC0, 0x21, 0x21}, 13, {{2, 0x30}, {10, 0}}},
        {"manifold", {0xC0, 0x22, 0x22}, 4, {}},
        {"level thresholds 1, 2", {0xC0, 0x31, 0x00, 106}, 7, {{2, 0}, {3, 106}, {4, 200}, {5, 143}}},
        {"level thresholds 3, 4", {0xC0, 0x31, 0x00, 108}, 7, {{4, 92}, {5, 40}}},
        {"level thresholds 0-90", {0xC0, 0x31, 0x00, 110}, 7, {{4, 21}, {5, 47}}},
        {"level thresholds 0-90 high", {0xC0, 0x31, 0x00, 112}, 7, {{4, 61}, {5, 72}}},
        {"memory word 114", {0xC0, 0x31, 0x00, 114}, 7, {{4, 0x02}, {5, 0x00}}},
        {"memory word 118", {0xC0, 0x31, 0x00, 118}, 7, {{4, 0x03}, {5, 0xE8}}},
        {"injector row 72", {0xC0, 0x31, 0x00, 72}, 7, {{4, 0x24}, {5, 0x86}}},
        {"injector row 36", {0xC0, 0x31, 0x00, 42}, 7, {{4, 0x4D}, {5, 0x58}}},
        {"map counts", {0xC0, 0x31, 0x00, 198}, 7, {{4, 0}, {5, 0}}},
        {"memory word write", {0xC0, 0x32, 0x00, 106, 200, 143}, 5, {{2, 0}}},
        {"memory byte", {0xC0, 0x33, 0x00, 122}, 6, {{2, 0}, {3, 122}, {4, 1}}},
        {"memory byte write", {0xC0, 0x34, 0x00, 198, 0}, 5, {{2, 0}}},
        {"speed word", {0xC0, 0x50, 0x50}, 5, {}},
        {"revision", {0xC0, 0x53, 0x00}, 4, {{2, 'B'}}},
        {"second identity byte", {0xC0, 0x53, 0x01}, 4, {{2, 0}}},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        auto c = Make(0x13, 'B', 6, {.Mode = sim::EngineMode::Off});
        const auto reply = Ask(c, k.Request);
        ASSERT_EQ(reply.size(), k.Length);
        // Every reply leads with 0xD0 and echoes the command byte of the request.
        EXPECT_EQ(reply[0], 0xD0);
        EXPECT_EQ(reply[1], k.Request[1]);
        EXPECT_TRUE(sim::ChecksumOk(reply));
        for (const auto& [at, value] : k.Fields) EXPECT_EQ(reply.at(at), value) << "byte " << at;
    }
}

// Command 0x15 stores its twelve bytes at memory 72 to 83; each one is read back with the memory
// byte read 0x33, whose value sits in reply byte 4, so i = 5 reads address 77 and expects 4.
TEST(PreviousGeneration, TheInjectorSetIsTheMemoryRowAt72) {
    auto c = Make(0x13);
    const sim::Bytes set{0x11, 0x22, 1, 2, 3, 4, 0x33, 0x44, 5, 6, 0x55, 0x66};
    sim::Bytes request{0xC0, 0x15};
    request.insert(request.end(), set.begin(), set.end());
    ASSERT_EQ(Ask(c, request).size(), 4u);
    for (uint8_t i = 0; i < set.size(); ++i)
        EXPECT_EQ(Ask(c, {0xC0, 0x33, 0x00, static_cast<uint8_t>(72 + i)}).at(4), set[i]) << int(i);
}

// The switch to gas follows the configured temperature and speed codes of this generation; the
// readings, decoded by the program's rules, carry the fuel state beside the petrol times.
TEST(PreviousGeneration, SwitchesToGasByItsTemperatureAndSpeedCodes) {
    // Each case writes Temperature and Rpm as the first three bytes of base block write 0x04 and
    // expects Fuel in the top three bits of readings byte 10.
    const struct {
        const char* What;
        uint8_t Temperature;
        // A period code that falls as speed rises, using the formula checked below: 120 / (14024 /
        // 187 / 1000) gives about 1600 rpm, and 28050 gives 800.
        uint16_t Rpm;
        int Fuel;
    } cases[] = {
        {"factory: 40 degrees, 1600 rpm above the idle", 97, 14024, 3},
        {"800 rpm", 97, 28050, 5},
        {"a temperature the reducer never reaches", 0, 28050, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        auto c = Make(0x13, 'B', 4, {.Mode = sim::EngineMode::Idle, .Warm = true});
        Ask(c, {0xC0, 0x04, k.Temperature, static_cast<uint8_t>(k.Rpm >> 8), static_cast<uint8_t>(k.Rpm),
                0x0F, 0x04});
        // Twenty seconds give the warm idling engine time to reach the switch conditions.
        c.Advance(20'000);
        const auto r = Ask(c, {0xC0, 0x05, 0x05});
        EXPECT_EQ(r.at(10) >> 5, k.Fuel);
        EXPECT_EQ(r.at(12) >> 7, k.Fuel == 5 ? 1 : 0) << "the gas flag";
        EXPECT_EQ(Ask(c, {0xC0, 0x21, 0x21}).at(2) >> 4, k.Fuel) << "the status block agrees";
        // Petrol time 1 is 13 bits, the low five bits of byte 10 with byte 11; byte 12 keeps its
        // top bit for the gas flag, so petrol time 2 uses only its low seven bits; each is in
        // 1/187 ms units.
        const double petrol1 = ((r.at(10) & 0x1F) << 8 | r.at(11)) / 187.0;
        const double petrol2 = ((r.at(12) & 0x7F) << 8 | r.at(13)) / 187.0;
        const double gas1 = (r.at(18) << 8 | r.at(19)) / 187.0;
        EXPECT_GT(petrol1, 1.5);
        EXPECT_LT(petrol1, 4.0);
        EXPECT_NEAR(petrol2, petrol1, 0.3);
        // Gas time, bytes 18 and 19, reads zero when the car is not on gas.
        if (k.Fuel == 5)
            EXPECT_GT(gas1, petrol1) << "the factory model adds 1 ms";
        else
            EXPECT_EQ(gas1, 0);
        const int period = r.at(8) << 8 | r.at(9);
        // The speed word is a period in 1/187 ms units: 28050 / 187 = 150 ms, and 120 / 0.15 s =
        // 800 rpm.
        EXPECT_NEAR(120.0 / (period / 187.0 / 1000), 800, 60);
        // Manifold byte to bar: 34 gives (34 × 1.0628 − 10.84) / 100 = 0.253 bar.
        const double bar = (Ask(c, {0xC0, 0x22, 0x22}).at(2) * 1.0628 - 10.84) / 100;
        EXPECT_NEAR(bar, 0.25, 0.03) << "idle manifold pressure";
    }
}

// The program's decoding of a map point word.
struct MapPoint {
    double Bar, Ms;
    int Rpm4000;
};
MapPoint Decode(uint16_t w, bool gas) {
    const int raw = (w / 2048) * 2 + (gas ? 26 : 25);
    return {(raw * 1.0628 - 10.84) / 100, ((w / 16) % 128) * 32 / 187.0, w % 16};
}

// Counts come from memory word 198, byte 4 for petrol and byte 5 for gas; a count with the high
// bit set counts as 127, and no count goes above 127. Points are words from 200 (petrol) or 456
// (gas), so gas point 3 is at 462, sent as 01 CE; 200 plus 128 words ends at 456.
std::vector<MapPoint> ReadMap(sim::Controller& c, bool gas) {
    const auto counts = Ask(c, {0xC0, 0x31, 0x00, 198});
    const int n = std::min(counts.at(gas ? 5 : 4) & 0x80 ? 127 : counts.at(gas ? 5 : 4), 127);
    std::vector<MapPoint> points;
    for (int k = 0; k < n; ++k) {
        const int address = (gas ? 456 : 200) + 2 * k;
        const auto r =
            Ask(c, {0xC0, 0x31, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)});
        const uint16_t w = static_cast<uint16_t>(r.at(4) << 8 | r.at(5));
        EXPECT_NE(w, 0) << "a counted point is not empty";
        points.push_back(Decode(w, gas));
    }
    return points;
}

class PreviousGenerationMaps : public testing::Test {
protected:
    // A fresh four-channel controller of firmware 0x13 for each test; DriveBoth forces petrol with
    // work type 2, then returns to work type 1.
    sim::Controller c = Make(0x13, 'B', 4);
    // A minute on petrol forced, then a minute on gas.
    void DriveBoth() {
        Ask(c, {0xC0, 0x20, 0x02});
        c.Advance(70'000);
        Ask(c, {0xC0, 0x20, 0x01});
        c.Advance(60'000);
    }
};

TEST_F(PreviousGenerationMaps, DrivingFillsBothMapsWithPlausiblePoints) {
    DriveBoth();
    for (bool gas : {false, true}) {
        SCOPED_TRACE(gas ? "gas map" : "petrol map");
        const auto points = ReadMap(c, gas);
        ASSERT_GE(points.size(), 20u);
        double low = 9, high = 0;
        bool fast = false;
        for (const auto& p : points) {
            EXPECT_GE(p.Bar, 0.15);
            EXPECT_LE(p.Bar, 0.85);
            EXPECT_GT(p.Ms, 1.5);
            EXPECT_LT(p.Ms, 21.8);
            low = std::min(low, p.Bar), high = std::max(high, p.Bar);
            fast = fast || p.Rpm4000 > 0;
        }
        EXPECT_GT(high - low, 0.3) << "spread over the pressure axis";
        EXPECT_TRUE(fast) << "some points above 4000 rpm";
        // Petrol time rises with the load: the least-squares slope is positive.
        double sx = 0, sy = 0, sxy = 0, sxx = 0;
        for (const auto& p : points) sx += p.Bar, sy += p.Ms, sxy += p.Bar * p.Ms, sxx += p.Bar * p.Bar;
        const double n = static_cast<double>(points.size());
        // The least-squares slope of the petrol time over the pressure must be over 5 ms per bar.
        EXPECT_GT((n * sxy - sx * sy) / (n * sxx - sx * sx), 5) << "ms per bar";
    }
}

// Writing zero to byte 198 clears only the petrol count; the gas count at 199 stays and can still
// grow while the car is on gas. Zeroing 199 restarts the gas map, and after one second it holds at
// most two points.
TEST_F(PreviousGenerationMaps, ACountWrittenToZeroClearsOnlyThatMap) {
    DriveBoth();
    const size_t gasPoints = ReadMap(c, true).size();
    ASSERT_GT(gasPoints, 0u);
    ASSERT_EQ(Ask(c, {0xC0, 0x34, 0x00, 198, 0}).size(), 5u);
    EXPECT_TRUE(ReadMap(c, false).empty());
    EXPECT_GE(ReadMap(c, true).size(), gasPoints) << "the gas map stays";
    Ask(c, {0xC0, 0x34, 0x00, 199, 0});
    c.Advance(1'000);
    EXPECT_LE(ReadMap(c, true).size(), 2u) << "collected again from the first point";
    EXPECT_TRUE(ReadMap(c, false).empty()) << "on gas nothing goes into the petrol map";
}

struct Status {
    int Calibration, Fuel, Progress;
};
// Status byte 2 holds the calibration state in its low nibble and the fuel in its high nibble;
// byte 10 is the progress, and 19 is a full bar.
Status ReadStatus(sim::Controller& c) {
    const auto r = Ask(c, {0xC0, 0x21, 0x21});
    return {r.at(2) & 0x0F, r.at(2) >> 4, r.at(10)};
}

// Work type 3 starts the autocalibration on an engine that is not warm, so the first state is 1;
// the loop polls every 250 ms for up to 120 s, records only the changes of state, and stops at 8.
// Work type 0 after the finish leaves the state at 0.
TEST(PreviousGeneration, AutocalibrationWaitsForTheReducerAndFinishesWithItsModel) {
    auto c = Make(0x13, 'B', 4, {.Mode = sim::EngineMode::Idle});
    Ask(c, {0xC0, 0x20, 0x03});
    std::vector<int> states;
    int progress = 0;
    for (int ms = 0; ms < 120'000; ms += 250) {
        c.Advance(250);
        const Status s = ReadStatus(c);
        if (states.empty() || states.back() != s.Calibration) states.push_back(s.Calibration);
        EXPECT_GE(s.Progress, progress) << "the progress only rises";
        progress = s.Progress;
        if (s.Calibration == 8) break;
    }
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), 1) << "the reducer is cold at first";
    EXPECT_EQ(states.back(), 8);
    EXPECT_EQ(progress, 19) << "the bar full at the end";
    const auto model = Ask(c, {0xC0, 0x10, 0x10});
    EXPECT_NE(model.at(2) << 8 | model.at(3), 1024) << "the measured slope is written";
    Ask(c, {0xC0, 0x20, 0x00});
    EXPECT_EQ(ReadStatus(c).Calibration, 0) << "a finished run is not interrupted";
}

// On a warm engine the run is partway after three seconds; work type 0 then sets state 9 and
// leaves the slope at 1024.
TEST(PreviousGeneration, WorkTypeZeroInterruptsARunningAutocalibration) {
    auto c = Make(0x13, 'B', 4, {.Mode = sim::EngineMode::Idle, .Warm = true});
    Ask(c, {0xC0, 0x20, 0x03});
    c.Advance(3'000);
    const Status running = ReadStatus(c);
    EXPECT_GT(running.Progress, 0);
    EXPECT_LT(running.Progress, 19);
    Ask(c, {0xC0, 0x20, 0x00});
    EXPECT_EQ(ReadStatus(c).Calibration, 9);
    const auto model = Ask(c, {0xC0, 0x10, 0x10});
    EXPECT_EQ(model.at(2) << 8 | model.at(3), 1024) << "the model stays";
}

}  // namespace
