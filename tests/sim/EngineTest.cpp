// The engine behind the controller: petrol times for the engine's cylinders, gas times only with
// petrol times, petrol -> waiting -> gas after the warm-up, maps while driving, and the
// procedures the program starts.

#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace {

using simtest::Ask;
using simtest::Make;

struct Times {
    // Switch holds the fuel state: 3 for petrol, 4 for waiting and 5 for gas, in the order the
    // switching test below expects. The arrays start at zero and Read fills all eight channels.
    uint8_t Switch;
    std::array<int, 8> Petrol{}, Gas{};
};

// Decodes 0x05 and 0x06 the way the program does.
Times Read(sim::Controller& c) {
    const auto a = Ask(c, {0xC0, 0x05, 0x05});
    const auto b = Ask(c, {0xC0, 0x06, 0x06});
    // Byte 10 of the 0x05 reply is shared. Its top three bits are the switch state and its low
    // five bits are the high part of petrol time 1. For 0xA3 the state is 5 and petrol time 1 is 3
    // × 256 + byte 11.
    Times t{static_cast<uint8_t>(a[10] >> 5)};
    t.Petrol[0] = (a[10] & 0x1F) << 8 | a[11];
    // Byte 12's top bit is masked off, so petrol time 2 has 15 bits.
    t.Petrol[1] = (a[12] & 0x7F) << 8 | a[13];
    t.Petrol[2] = a[14] << 8 | a[15];
    t.Petrol[3] = a[16] << 8 | a[17];
    // 0x05 carries gas times 1 to 4 from byte 18. 0x06 carries petrol times 5 to 8 from byte 2 and
    // gas times 5 to 8 from byte 10, each as a big-endian pair.
    for (int k = 0; k < 4; ++k) {
        t.Gas[k] = a[18 + 2 * k] << 8 | a[19 + 2 * k];
        t.Petrol[4 + k] = b[2 + 2 * k] << 8 | b[3 + 2 * k];
        t.Gas[4 + k] = b[10 + 2 * k] << 8 | b[11 + 2 * k];
    }
    return t;
}

TEST(Engine, PetrolTimesForEachCylinderAndGasOnlyWithThem) {
    // Every cylinder count from 4 to 8 is tried, each over four minutes of driving in one-second
    // steps.
    for (int cylinders = 4; cylinders <= 8; ++cylinders) {
        SCOPED_TRACE(cylinders);
        auto c = Make(0x30, 'F', cylinders);
        bool sawGas = false, sawCutOff = false;
        for (int second = 0; second < 240; ++second) {
            c.Advance(1000);
            const Times t = Read(c);
            for (int k = 0; k < 8; ++k) {
                // A channel has a petrol time exactly when it is one of the engine's cylinders and
                // cylinder 1 has one, so during the cut-off every channel reads 0.
                EXPECT_EQ(t.Petrol[k] > 0, k < cylinders && t.Petrol[0] > 0) << "cylinder " << k + 1;
                if (t.Gas[k]) {
                    EXPECT_GT(t.Petrol[k], 0) << "gas time without a petrol time";
                }
                sawGas |= t.Gas[k] > 0;
            }
            sawCutOff |= t.Petrol[0] == 0;
        }
        EXPECT_TRUE(sawGas);
        EXPECT_TRUE(sawCutOff) << "the drive has an overrun with the injection cut off";
    }
}

TEST(Engine, SwitchesFromPetrolThroughWaitingToGasAfterTheWarmUp) {
    auto c = Make(0x30, 'F', 6, {.Mode = sim::EngineMode::Idle});
    std::vector<uint8_t> states;
    // 600 steps of 100 ms make a minute of idling. Only changes of state are recorded, so the list
    // shows the order of the states, not how long each lasted.
    for (int step = 0; step < 600; ++step) {
        const uint8_t s = Read(c).Switch;
        if (states.empty() || states.back() != s) states.push_back(s);
        c.Advance(100);
    }
    EXPECT_EQ(states, (std::vector<uint8_t>{3, 4, 5}));
    const Times t = Read(c);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(t.Gas[k] > 0, k < 6) << "gas on the six active channels";
    const uint8_t switchTemp = c.State().SwitchTemp;
    // A lower value in byte 3 means a warmer reducer, as the setting of 10 below stands for about
    // 120 degrees. Reaching the switch temperature therefore reads as less or equal.
    EXPECT_LE(Ask(c, {0xC0, 0x05, 0x05}).at(3), switchTemp)
        << "the reducer is warmer than the switch temperature";
}

TEST(Engine, StaysOnPetrolWhenTheSwitchTemperatureIsNotReached) {
    auto c = Make(0x30, 'F', 4, {.Mode = sim::EngineMode::Idle});
    Ask(c, {0xC0, 0x08, 0x04, 0x00});  // no low-pressure return, only the temperature counts
    c.State().SwitchTemp = 10;         // about 120 degrees: never reached
    // Two minutes, longer than the whole switch in the test above took.
    c.Advance(120'000);
    EXPECT_EQ(Read(c).Switch, 3);
}

// Petrol and gas ticks of each active cylinder, once a second over a drive on gas from a warm start:
// idle, then town and road up to full load, with an overrun (no gas without petrol, left out).
std::vector<std::pair<int, int>> OnGas(sim::Controller& c, int seconds = 80) {
    // Gas is forced at once, as in WorkTypesForceTheFuel, so every sampled second is expected in
    // state 5.
    Ask(c, {0xC0, 0x20, 0x04});
    std::vector<std::pair<int, int>> samples;
    for (int second = 0; second < seconds; ++second) {
        c.Advance(1000);
        const Times t = Read(c);
        EXPECT_EQ(t.Switch, 5);
        // Only the engine's cylinders with a gas time are sampled, so the overrun's zero times add
        // no samples.
        for (int k = 0; k < c.State().Cylinders; ++k)
            if (t.Gas[k]) samples.emplace_back(t.Petrol[k], t.Gas[k]);
    }
    return samples;
}

constexpr sim::EngineOptions WarmDrive{.Mode = sim::EngineMode::Drive, .Warm = true};

// The gas time is the model's at the petrol time: with the corrections off it can be checked
// against the model itself. Family 14/15 straight between the segment points, family 30 between
// its points and on the extension line beyond them.
TEST(Engine, GasTimesFollowTheModel) {
    struct Case {
        const char* Name;
        const char* State;
        double (*Gas)(double petrolTicks);
    };
    // clang-format off
    const Case cases[] = {
        {"Model1: straight from the offset to +50 % at P1 = 20 ms",
         "[controller]\nfirmware = 14\n[cal]\n1 = 1024\n2 = 0\n3 = 3740\n4 = 5610\n5 = 5797\n6 = 5984\n"
         "7 = 6144\n74 = 0\n",
         [](double tb) { return 1.5 * tb; }},
        {"Model1: flat beyond P4 = P3",
         "[controller]\nfirmware = 15\n[cal]\n1 = 1024\n2 = 187\n3 = 94\n4 = 140\n5 = 187\n6 = 187\n"
         "9 = 5120\n10 = 6144\n74 = 0\n",
         [](double) { return 1.5 * (187 + 187); }},
        {"Model2: between its points",
         "[controller]\nfirmware = 30\n[cal]\n74 = 0\n[model]\npoints = 0 187 748 1309 5610 1309\n",
         [](double tb) { return tb < 748 ? 187 + 1.5 * tb : 1309; }},
        {"Model2: the extension line beyond its points, a point past 30 ms unused",
         "[controller]\nfirmware = 30\n[cal]\n1 = 2048\n2 = 0\n74 = 0\n[model]\npoints = 0 0 187 187 6000 0\n",
         [](double tb) { return 2 * tb; }},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        // FromState builds the controller from the state text, whose [cal] and [model] sections
        // set the model under test.
        auto c = simtest::FromState(k.State, WarmDrive);
        const auto samples = OnGas(c);
        // More than 200 samples over the 80 seconds.
        ASSERT_GT(samples.size(), 200u);
        int shortest = 1 << 16, longest = 0;
        for (const auto& [petrol, gas] : samples) {
            // Each gas time must be within 2 ticks of the formula. In the "between its points"
            // case a petrol time of 748 gives 187 + 1.5 × 748 = 1309, the second point, and the
            // flat third point holds it at 1309 beyond that.
            EXPECT_NEAR(gas, k.Gas(petrol), 2) << "petrol " << petrol;
            shortest = std::min(shortest, petrol), longest = std::max(longest, petrol);
        }
        // In the first case 3740 ticks are 20 ms, so 187 ticks are a millisecond. The drive must
        // therefore reach below 3 ms at idle and above 10 ms at full load.
        EXPECT_LT(shortest, 3 * 187) << "idle";
        EXPECT_GT(longest, 10 * 187) << "full load";
    }
}

TEST(Engine, ARicherModelGivesLongerGasTimes) {
    struct Case {
        const char* Controller;
        const char* Richer;
    };
    // clang-format off
    const Case cases[] = {
        {"[controller]\nfirmware = 14\n", "[cal]\n1 = 1229\n"},                        // slope 1.2
        {"[controller]\nfirmware = 15\n", "[cal]\n7 = 4915\n8 = 4915\n9 = 4915\n10 = 4915\n"}, // +20 %
        {"[controller]\nfirmware = 30\n",                                                    // slope 1.2
         "[model]\npoints = 0 187 281 524 842 1197 1496 1982 2805 3553 4675 5797\n"},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Richer);
        // The richer controller is the same text with a [cal] or [model] section appended, and
        // both controllers run the same drive.
        auto factory = simtest::FromState(k.Controller, WarmDrive);
        auto richer = simtest::FromState(std::string(k.Controller) + k.Richer, WarmDrive);
        const auto lean = OnGas(factory);
        const auto rich = OnGas(richer);
        // Equal sample counts let the two lists be compared index by index, as the same moments.
        ASSERT_EQ(lean.size(), rich.size());
        ASSERT_FALSE(lean.empty());
        for (size_t i = 0; i < lean.size(); ++i) {
            // The same moment of the drive: the petrol controller trims its times down against
            // the richer gas, and still the gas times come out longer.
            EXPECT_LE(rich[i].first, lean[i].first);
            EXPECT_GT(rich[i].second, lean[i].second) << "petrol " << lean[i].first;
        }
    }
}

TEST(Engine, ReturnsToPetrolOnLowGasPressureWithATroubleCodeAndFreezeFrame) {
    auto c = Make(0x30, 'F', 4, {.Mode = sim::EngineMode::Idle, .Warm = true, .ReducerBar = 0.3});
    Ask(c, {0xC0, 0x20, 0x04});  // gas at once: the reducer holds only 0,3 bar, below 0,5 bar
    // Five seconds at the low pressure send the engine back to petrol.
    c.Advance(5000);
    EXPECT_EQ(Read(c).Switch, 3);
    // The 16 data bytes between the two header bytes and the checksum hold the active codes, then
    // the stored codes eight bytes on. Group 3 is the third byte of each half.
    const auto codes = Ask(c, {0xC0, 0x13, 0x13});
    EXPECT_EQ(codes[2 + 2], 0x10) << "gas pressure too low: group 3, bit 5, active";
    EXPECT_EQ(codes[10 + 2], 0x10) << "and stored";
    // Byte 4 of this reply names the group of the stored freeze frame, and reads 0xFF when there
    // is none, as after clearing.
    EXPECT_EQ(Ask(c, {0xC0, 0x33, 0x00, 0x94}).at(4), 2) << "freeze frame of group 3";
    const auto speed = Ask(c, {0xC0, 0x31, 0x00, 0x96});
    EXPECT_NE(speed[4] << 8 | speed[5], 0);
    // Clearing the codes empties the freeze frame too.
    Ask(c, {0xC0, 0x14, 0x14});
    const auto cleared = Ask(c, {0xC0, 0x13, 0x13});
    EXPECT_EQ(sim::Bytes(cleared.begin() + 2, cleared.end() - 1), sim::Bytes(16, 0));
    EXPECT_EQ(Ask(c, {0xC0, 0x33, 0x00, 0x94}).at(4), 0xFF) << "cleared with the codes";
}

TEST(Engine, WorkTypesForceTheFuel) {
    auto c = Make(0x15, 'E', 4, {.Mode = sim::EngineMode::Idle, .Warm = true});
    // Twenty seconds of warm idling reach gas.
    c.Advance(20'000);
    EXPECT_EQ(Read(c).Switch, 5);
    // Forcing petrol takes hold within half a second and leaves no gas time; 20 04 then forces gas
    // back.
    Ask(c, {0xC0, 0x20, 0x05});
    c.Advance(500);
    const Times petrol = Read(c);
    EXPECT_EQ(petrol.Switch, 3);
    EXPECT_EQ(petrol.Gas[0], 0);
    Ask(c, {0xC0, 0x20, 0x04});
    c.Advance(500);
    EXPECT_EQ(Read(c).Switch, 5);
}

TEST(Engine, CollectsMapsInTheChosenSpeedRangeWhileDriving) {
    auto c = Make(0x30, 'F', 4);
    Ask(c, {0xC0, 0x20, 0x05});  // the petrol map is driven on petrol
    // Five minutes of the drive.
    c.Advance(300'000);
    EXPECT_GT(c.State().Memory[sim::mem::MapCounts], 0) << "petrol points";
    EXPECT_EQ(c.State().Memory[sim::mem::MapCounts + 1], 0) << "no gas points on petrol";
    const auto page = Ask(c, {0xC0, 0xD6, 0x00});
    // The page's first word packs the range index in its top three bits and an injection time in
    // its low seven.
    const int word = page[2] << 8 | page[3];
    EXPECT_EQ(word >> 13, c.State().ByteParams[19]) << "the range index of the map";
    EXPECT_NE(word & 0x7F, 0) << "an injection time";
    int valid = 0;
    // Each of the 17 bins answers with its valid flag in the top bit of byte 2, so the sum counts
    // the valid bins; 16 of 17 are enough.
    for (int bin = 0; bin < 17; ++bin) valid += Ask(c, {0xC0, 0xDC, static_cast<uint8_t>(bin)}).at(2) >> 7;
    EXPECT_GE(valid, 16) << "the stored petrol map is complete after a few laps";
    Ask(c, {0xC0, 0x20, 0x01});  // and the gas map on gas
    c.Advance(300'000);
    EXPECT_GT(c.State().Memory[sim::mem::MapCounts + 1], 0) << "gas points";
}

TEST(Engine, IdleAutocalibrationRunsThroughItsStatesAndSetsTheIdlePoints) {
    auto c = Make(0x30, 'F', 4, {.Mode = sim::EngineMode::Idle});
    const auto before = c.State().IdlePoints;
    // The low nibble of status byte 2 is the procedure's state, and byte 9 is its phase.
    auto status = [&] { return Ask(c, {0xC0, 0x21, 0x21}); };
    Ask(c, {0xC0, 0x20, 0x03});
    // Identification byte 5 names the running procedure: 1 here, 2 for the injector test below,
    // and 0 when none is running.
    EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x05}).at(2), 1) << "identification byte 5: running";
    Ask(c, {0xC0, 0x20, 0x06});
    EXPECT_EQ(status()[2] & 0x0F, 3) << "waiting for conditions: the reducer is cold";
    // A minute of idling ends the wait that the cold reducer caused.
    c.Advance(60'000);
    EXPECT_EQ(status()[2] & 0x0F, 2) << "first phase done, waiting for the load";
    Ask(c, {0xC0, 0x20, 0x07});
    c.Advance(2000);
    const auto running = status();
    EXPECT_GE(running[2] & 0x0F, 4);
    EXPECT_EQ(running[9], 2) << "phase with load";
    c.Advance(30'000);
    // Half a minute more brings the state to 9, with the idle points changed.
    EXPECT_EQ(status()[2] & 0x0F, 9);
    EXPECT_NE(c.State().IdlePoints, before);
    // After 20 00, byte 5 reads 0 again.
    Ask(c, {0xC0, 0x20, 0x00});
    EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x05}).at(2), 0);
}

TEST(Engine, OlderFirmwareAutocalibrationCountsTo19) {
    auto c = Make(0x15, 'E', 4, {.Mode = sim::EngineMode::Idle, .Warm = true});
    Ask(c, {0xC0, 0x20, 0x03});
    c.Advance(30'000);
    const auto s = Ask(c, {0xC0, 0x21, 0x21});
    // Starting warm, the older firmware's count in byte 10 reaches 19 and its state reaches 7
    // within half a minute, without the 20 06 and 20 07 steps.
    EXPECT_EQ(s[10], 19);
    EXPECT_EQ(s[2] & 0x0F, 7);
}

TEST(Engine, InjectorTestReportsEachSelectedInjector) {
    auto c = Make(0x30, 'F', 4, {.Mode = sim::EngineMode::Idle, .Warm = true});
    // 05 has bits 0 and 2 set, matching injectors 1 and 3, the two that get results below; a
    // started test answers 0.
    EXPECT_EQ(Ask(c, {0xC0, 0x92, 0x05}).at(2), 0) << "started";
    EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x05}).at(2), 2);
    c.Advance(2000);
    const auto progress = Ask(c, {0xC0, 0x40, 0x24});
    // After two of the four seconds the progress word reads 50.
    EXPECT_EQ(progress[2] << 8 | progress[3], 50);
    c.Advance(2000);
    EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x05}).at(2), 0) << "finished";
    const auto b = Ask(c, {0xC0, 0x91, 0x00});
    auto cycles = [&](int k) { return b[2 + 2 * k] << 8 | b[3 + 2 * k]; };
    EXPECT_LT(cycles(0), 350);
    // 350 is what an injector without a result reports; the tested injectors come out below it.
    EXPECT_EQ(cycles(1), 350) << "not selected: no result";
    EXPECT_LT(cycles(2), 350);
    EXPECT_EQ(b[18], 1) << "results ready";
}

TEST(Engine, InjectorAssignmentFollowsTheCarsInjectionSystem) {
    const struct {
        uint8_t System;
        int Cylinders;
        uint16_t Word1, Word2;
    } cases[] = {
        {1, 4, 0x4321, 0x0000},
        {1, 8, 0x4321, 0x8765},
        {2, 4, 0x2121, 0x0000},
        {3, 6, 0x1111, 0x0011},
    };
    for (const auto& k : cases) {
        // Each word is read as four nibbles, one channel per injector, low nibble first. System 1
        // counts 1 to 4, then 5 to 8 in the second word. System 2 alternates 1 and 2. System 3
        // gives 1 to all six injectors and 0 to the unused nibbles.
        auto c = Make(0x30, 'F', k.Cylinders, {.InjectionSystem = k.System});
        const auto w1 = Ask(c, {0xC0, 0x3B, 0x01});
        const auto w2 = Ask(c, {0xC0, 0x3B, 0x02});
        // Bytes 3 and 4 hold the word, big-endian.
        EXPECT_EQ(w1[3] << 8 | w1[4], k.Word1);
        EXPECT_EQ(w2[3] << 8 | w2[4], k.Word2);
    }
}

}  // namespace
