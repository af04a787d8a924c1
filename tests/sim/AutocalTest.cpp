// The idle autocalibration driven as the program drives it: a whole run of each family, and the
// failure points a run can be told to stop at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "Options.h"
#include "SimTestSupport.h"

namespace {

using sim::AutocalFailure;
using simtest::Ask;
using simtest::Make;

struct Status {
    int State, Phase, Step, TimeA, TimeB;
};

// Decodes the status reply the way the program does for the controller's family.
Status ReadStatus(sim::Controller& c) {
    const auto r = Ask(c, {0xC0, 0x21, 0x21});
    const bool current = c.State().Fam() == sim::Family::Current;
    return {r.at(2) & 0x0F, current ? r.at(9) : 0, r.at(10), r.at(3) << 8 | r.at(4),
            current ? r.at(7) << 8 | r.at(8) : r.at(5) << 8 | r.at(6)};
}

// The mean petrol time of cylinders 1-4 on the main readings, in ticks.
int MeanPetrol(sim::Controller& c) {
    const auto r = Ask(c, {0xC0, 0x05, 0x05});
    const int sum = ((r.at(10) & 0x1F) << 8 | r.at(11)) + ((r.at(12) & 0x7F) << 8 | r.at(13)) +
                    (r.at(14) << 8 | r.at(15)) + (r.at(16) << 8 | r.at(17));
    return sum / 4;
}

int ProcedureByte(sim::Controller& c) { return Ask(c, {0xC0, 0x53, 0x05}).at(2); }

sim::Controller ColdIdle(uint8_t firmware, int cylinders = 4, AutocalFailure fail = AutocalFailure::None) {
    return Make(firmware, 0, cylinders, {.Mode = sim::EngineMode::Idle, .AutocalFail = fail});
}

bool Ended(const sim::Controller& c, int state) {
    if (c.State().Fam() == sim::Family::Current) return state >= 9;
    return state == 7 || state == 8;
}

// What the program does: current firmware arms (3) and starts (6), confirms the load (7) when
// asked; older firmware starts with 3 and watches the progress. Polled every 250 ms until an end
// state or two minutes; returns the states in the order they were seen. `loadless` gets the
// status seen when the run waited for the load.
std::vector<int> DriveRun(sim::Controller& c, Status* loadless = nullptr) {
    const bool current = c.State().Fam() == sim::Family::Current;
    Ask(c, {0xC0, 0x20, 0x03});
    if (current) Ask(c, {0xC0, 0x20, 0x06});
    std::vector<int> states;
    for (int ms = 0; ms < 120'000; ms += 250) {
        c.Advance(250);
        const Status s = ReadStatus(c);
        if (states.empty() || states.back() != s.State) states.push_back(s.State);
        if (current && s.State == 2) {
            if (loadless) *loadless = s;
            Ask(c, {0xC0, 0x20, 0x07});
        }
        if (Ended(c, s.State)) break;
    }
    return states;
}

// The gas time the engine needs at a petrol time, both in ticks.
int GasNeedTicks(int petrolTicks) {
    return static_cast<int>(std::lround(sim::Engine::GasNeedMs(petrolTicks / 187.0) * 187));
}

TEST(Autocalibration, CurrentFirmwareMeasuresWithoutAndWithLoadAndStoresTheIdlePoints) {
    auto c = ColdIdle(0x30);
    Status loadless{};
    EXPECT_EQ(DriveRun(c, &loadless), (std::vector<int>{3, 4, 5, 6, 7, 8, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(loadless.Phase, 1);
    EXPECT_EQ(loadless.Step, 20) << "4 x 4 + 4 steps without load";
    const Status end = ReadStatus(c);
    EXPECT_EQ(end.Phase, 2);
    EXPECT_EQ(end.Step, 17) << "4 x 4 + 1 steps with load";

    // The reference times are the petrol time measured and the gas time the engine needs there;
    // they become the idle points, the one with load at a longer petrol time.
    const auto p = Ask(c, {0xC0, 0xC0, 0xC0});
    auto word = [&](int i) { return p.at(2 + 2 * i) << 8 | p.at(3 + 2 * i); };
    EXPECT_NEAR(end.TimeA, MeanPetrol(c), 0.05 * end.TimeA) << "the petrol time the controller reads";
    EXPECT_NEAR(loadless.TimeB, GasNeedTicks(loadless.TimeA), 1);
    EXPECT_EQ(word(0), loadless.TimeA);
    EXPECT_EQ(word(1), loadless.TimeB);
    EXPECT_EQ(word(2), end.TimeA);
    EXPECT_EQ(word(3), end.TimeB);
    EXPECT_GT(end.TimeA, loadless.TimeA) << "the electrical load";
    EXPECT_NEAR(end.TimeB, GasNeedTicks(end.TimeA), 1);

    EXPECT_EQ(ProcedureByte(c), 1) << "still armed when finished";
    EXPECT_LT(std::abs(c.Car().Rpm() - 800), 50) << "the engine idles during the run";
    Ask(c, {0xC0, 0x20, 0x00});
    EXPECT_EQ(ProcedureByte(c), 0);
    EXPECT_EQ(ReadStatus(c).State, 0);
}

TEST(Autocalibration, OlderFirmwareWaitsForTheReducerAndCountsTo19) {
    auto c = ColdIdle(0x15);
    EXPECT_EQ(DriveRun(c), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    const Status end = ReadStatus(c);
    EXPECT_EQ(end.Step, 19);
    EXPECT_NEAR(end.TimeB, GasNeedTicks(end.TimeA), 1);
}

TEST(Autocalibration, StopsAtTheChosenFailurePointAndStaysThereUntilEnded) {
    const struct {
        uint8_t Firmware;
        int Cylinders;
        AutocalFailure Fail;
        int EndState, EndStep;
        // clang-format off
    } cases[] = {
        {0x30, 4, AutocalFailure::None,       9,  17},
        {0x30, 6, AutocalFailure::None,       9,  25},
        {0x30, 4, AutocalFailure::Conditions, 10, 0},
        {0x30, 4, AutocalFailure::NoLoad,     10, 10},
        {0x30, 6, AutocalFailure::NoLoad,     10, 14},
        {0x30, 4, AutocalFailure::WaitLoad,   10, 20},
        {0x30, 4, AutocalFailure::Load,       10, 8},
        {0x30, 4, AutocalFailure::Nozzle,     11, 17},
        {0x14, 4, AutocalFailure::None,       7,  19},
        {0x14, 4, AutocalFailure::Conditions, 8,  0},
        {0x14, 4, AutocalFailure::NoLoad,     8,  9},
        {0x14, 4, AutocalFailure::WaitLoad,   8,  9},
        {0x14, 4, AutocalFailure::Load,       8,  15},
        {0x14, 4, AutocalFailure::Nozzle,     7,  19},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(k.Firmware) << std::dec << " " << k.Cylinders
                                        << " cylinders, failure " << int(k.Fail));
        auto c = ColdIdle(k.Firmware, k.Cylinders, k.Fail);
        const bool current = k.Firmware == 0x30;
        const auto idleBefore = c.State().IdlePoints;
        DriveRun(c);
        EXPECT_EQ(ReadStatus(c).State, k.EndState);
        EXPECT_EQ(ReadStatus(c).Step, k.EndStep);
        if (current) {
            EXPECT_EQ(c.State().IdlePoints != idleBefore, k.EndState != 10) << "idle points only at a finish";
            EXPECT_EQ(ProcedureByte(c), 1);
        }

        // Neither time nor the start commands move an ended run; work type 0 resets it.
        c.Advance(10'000);
        if (k.EndState == 8 || k.EndState == 10)
            for (uint8_t workType : {3, 6, 7}) Ask(c, {0xC0, 0x20, workType});
        c.Advance(2000);
        EXPECT_EQ(ReadStatus(c).State, k.EndState);
        EXPECT_EQ(ReadStatus(c).Step, k.EndStep);
        Ask(c, {0xC0, 0x20, 0x00});
        EXPECT_EQ(ReadStatus(c).State, 0);
        if (current) {
            EXPECT_EQ(ProcedureByte(c), 0);
        }
    }
}

TEST(Autocalibration, TheFailurePointComesFromTheCommandLineOrTheStateFile) {
    char path[] = "/tmp/zefrosim-autocalXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::ofstream(path) << "[engine]\nautocal_fail = Load\n";
    ::close(fd);
    auto setup = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--state", path});
        const auto parsed = sim::ParseOptions(args);
        EXPECT_TRUE(parsed.Options) << parsed.Message;
        sim::ControllerState s;
        sim::EngineOptions e;
        std::string error;
        EXPECT_TRUE(parsed.Options && sim::BuildSetup(*parsed.Options, s, e, error)) << error;
        return e.AutocalFail;
    };
    EXPECT_EQ(setup({}), AutocalFailure::Load);
    EXPECT_EQ(setup({"--autocal-fail", "nozzle"}), AutocalFailure::Nozzle) << "the command line wins";
    std::remove(path);

    const auto bad = sim::ParseOptions({"--autocal-fail", "bogus"});
    EXPECT_FALSE(bad.Options);
    EXPECT_EQ(bad.ExitStatus, 2);
    std::string error;
    const auto text = sim::ParseStateText("[engine]\nautocal_fail = bogus\n", error);
    sim::ControllerState s;
    sim::EngineOptions e;
    EXPECT_FALSE(text && sim::ApplyState(*text, s, e, error));
}

}  // namespace
