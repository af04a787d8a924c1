// What the advanced diagnostics sheet drives and reads: channels switched by hand between petrol
// and gas (a channel on petrol reports no gas time), the gas valve output with the system pressure
// behind it, the emergency-start count and its reset, the internal temperatures, and the
// injection systems with the reset of the detected one.

#include <gtest/gtest.h>

#include <array>

#include "SimTestSupport.h"

namespace {

using simtest::Ask;

constexpr sim::EngineOptions kWarmIdle{.Mode = sim::EngineMode::Idle, .Warm = true};

struct Main {
    int Switch = 0;
    int Psys = 0;
    std::array<int, 4> Petrol{};
    std::array<int, 4> Gas{};
};

Main ReadMain(sim::Controller& c) {
    const sim::Bytes b = Ask(c, {0xC0, 0x05, 0x05});
    Main m;
    m.Psys = b.at(2);
    m.Switch = b.at(10) >> 5;
    m.Petrol = {(b[10] & 0x1F) << 8 | b[11], (b[12] & 0x7F) << 8 | b[13], b[14] << 8 | b[15],
                b[16] << 8 | b[17]};
    for (size_t k = 0; k < 4; ++k) m.Gas[k] = b[18 + 2 * k] << 8 | b[19 + 2 * k];
    return m;
}

int Value(sim::Controller& c, uint8_t index) {
    const sim::Bytes b = Ask(c, {0xC0, 0x40, index});
    return b.at(2) << 8 | b.at(3);
}
int MemByte(sim::Controller& c, uint8_t address) { return Ask(c, {0xC0, 0x33, 0x00, address}).at(4); }
int Emulator(sim::Controller& c) { return Ask(c, {0xC0, 0x3A, 0x00}).at(2); }

sim::Controller OnGas() {
    auto c = simtest::Make(0x30, 'F', 4, kWarmIdle);
    for (int i = 0; i < 60 && ReadMain(c).Switch != 5; ++i) c.Advance(500);
    EXPECT_EQ(ReadMain(c).Switch, 5) << "a warm engine at idle switches to gas";
    return c;
}

TEST(AdvancedSheet, ChannelsSwitchedByHandReportTheirGasTimesOnlyOnGasUntilTheNextWorkType) {
    auto c = OnGas();
    ASSERT_EQ(Emulator(c), 0x0F);

    // clang-format off
    const struct { uint8_t Mask; std::array<bool, 4> OnGas; } cases[] = {
        {0x0E, {false, true, true, true}},    // channel 1 to petrol
        {0x04, {false, false, true, false}},  // only channel 3 on gas
        {0x00, {false, false, false, false}}, // all on petrol
        {0xFF, {true, true, true, true}},     // all on gas, the absent channels too
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.Mask));
        EXPECT_EQ(Ask(c, {0xC0, 0x39, k.Mask}).at(2), 0) << "acknowledged";
        c.Advance(200);
        EXPECT_EQ(Emulator(c), k.Mask);
        const Main m = ReadMain(c);
        EXPECT_EQ(m.Switch, 5) << "the controller stays on gas";
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_GT(m.Petrol[i], 0) << "cylinder " << i + 1;
            EXPECT_EQ(m.Gas[i] > 0, k.OnGas[i]) << "cylinder " << i + 1;
        }
    }

    Ask(c, {0xC0, 0x39, 0x00});
    Ask(c, {0xC0, 0x20, 0x01});  // a work type gives the channels back to the controller
    c.Advance(200);
    EXPECT_EQ(Emulator(c), 0x0F);
    EXPECT_GT(ReadMain(c).Gas[0], 0);
}

TEST(AdvancedSheet, TheValveOutputReadsBackAsValue11AndTheSystemPressureFollowsIt) {
    auto c = OnGas();
    EXPECT_EQ(Value(c, 11), 1);
    const int open = ReadMain(c).Psys;

    Ask(c, {0xC0, 0x18, 0x02});
    EXPECT_EQ(Value(c, 11), 0);
    c.Advance(4000);
    EXPECT_LT(ReadMain(c).Psys, open / 2) << "closed: the pressure falls";

    Ask(c, {0xC0, 0x18, 0x01});
    EXPECT_EQ(Value(c, 11), 1);
    c.Advance(2000);
    EXPECT_GT(ReadMain(c).Psys, open * 3 / 4) << "open again: the reducer gives its pressure";
}

TEST(AdvancedSheet, EmergencyStartsResetByAMemoryWriteOfAnUnlockedControllerOnly) {
    auto locked = simtest::FromState("[controller]\nlocked = 1\n[memory]\n1 = 07\n");
    EXPECT_EQ(MemByte(locked, 1), 7) << "readable while locked";
    EXPECT_EQ(Ask(locked, {0xC0, 0x34, 0x00, 0x01, 0x00}).at(2), 0x0F);
    EXPECT_EQ(MemByte(locked, 1), 7);

    auto c = simtest::Make(0x30);
    EXPECT_EQ(MemByte(c, 1), 3) << "the factory count";
    Ask(c, {0xC0, 0x34, 0x00, 0x01, 0x00});
    EXPECT_EQ(MemByte(c, 1), 0);
}

TEST(AdvancedSheet, TheMaximumInternalTemperatureFollowsTheHottestBoardReading) {
    // 0xFF at 180: as cold as the scale goes. The raw scale falls as the board warms.
    auto c = simtest::FromState("[memory]\n180 = FF\n[engine]\nmode = idle\n", kWarmIdle);
    c.Advance(1000);
    const int actual = Value(c, 27);
    EXPECT_LT(actual, 0xFF);
    EXPECT_EQ(actual >> 8, 0);
    EXPECT_EQ(MemByte(c, 180), actual);
    c.Advance(120'000);
    EXPECT_LT(Value(c, 27), actual) << "the running engine warms the board";
    EXPECT_EQ(MemByte(c, 180), Value(c, 27));
}

TEST(AdvancedSheet, InjectionSystemsAsValue38AndTheResetOfTheDetectedOne) {
    auto c = simtest::FromState("[engine]\ninjection = 1\nother_injection = 2\n");
    EXPECT_EQ(Value(c, 38), 0x0102);
    EXPECT_EQ(Ask(c, {0xC0, 0xA0, 0xA0}).size(), 4u);
    EXPECT_EQ(Value(c, 38), 0x0100);

    std::string error;
    const auto parsed = sim::ParseStateText("[engine]\nother_injection = 4\n", error);
    ASSERT_TRUE(parsed) << error;
    auto state = sim::FactoryState(0x30, 'F', 4);
    sim::EngineOptions engine;
    EXPECT_FALSE(sim::ApplyState(*parsed, state, engine, error)) << "codes 0 to 3 only";
}

}  // namespace
