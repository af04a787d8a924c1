// The working pressure: the choice of the list item for a pressure, and the determination of both
// revision branches against zefrosim (its exact requests, what the controller keeps, a locked
// controller refused).

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "comm/SharedPort.h"
#include "config/WorkingPressure.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"

namespace {

using config::EWorkPressureOutcome;
using config::EWorkPressureRule;
using Requests = std::vector<std::string>;

std::string TextOf(int row) {
    return row < 0 ? "none" : config::WorkPressureItems()[static_cast<size_t>(row)].Text;
}

TEST(WorkPressureChoice, RoundsLooksUpAndStepsDown) {
    const struct {
        double Bar;
        uint16_t Kw;
        EWorkPressureRule Rule;
        const char* Chosen;
        bool TooLow;
    } cases[] = {
        {1.23, 100, EWorkPressureRule::Measured, "1,10", false},     // 1.2 found, one lower
        {1.23, 160, EWorkPressureRule::Measured, "1,00", false},     // two lower above 150 kW
        {1.23, 150, EWorkPressureRule::Measured, "1,10", false},     // 150 kW itself: one lower
        {1.25, 100, EWorkPressureRule::Measured, "1,20", false},     // 1.25 rounds up to 1.3
        {0.5, 100, EWorkPressureRule::Measured, "0,70", true},       // below the list
        {0.74, 100, EWorkPressureRule::Measured, "0,70", false},     // the first found: stays first
        {0.8, 200, EWorkPressureRule::Measured, "0,70", false},      // two lower, clamped to the first
        {2.6, 100, EWorkPressureRule::Measured, "2,00", false},      // above the list: the last
        {2.0, 100, EWorkPressureRule::Measured, "1,90", false},      // the last found: one lower
        {1.23, 160, EWorkPressureRule::LiveReading, "1,10", false},  // the power does not count
        {0.7, 100, EWorkPressureRule::LiveReading, "0,70", false},
        {0.5, 100, EWorkPressureRule::LiveReading, "none", false},  // outside: nothing chosen
        {2.6, 100, EWorkPressureRule::LiveReading, "none", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Bar) + " bar, " + std::to_string(c.Kw) + " kW");
        const config::TWorkPressureChoice choice = config::ChooseWorkPressure(c.Bar, c.Kw, c.Rule);
        EXPECT_EQ(TextOf(choice.Row), c.Chosen);
        EXPECT_EQ(choice.TooLow, c.TooLow);
    }
    EXPECT_EQ(config::WorkPressureRow(113), 4);
    EXPECT_EQ(config::WorkPressureRow(114), -1);
}

class WorkPressureOverSimulator : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args) {
        logPath = ::testing::TempDir() + "zefrosim-workpress-" + std::to_string(::getpid()) + ".log";
        args.insert(args.end(), {"--no-pace", "--engine", "idle", "--warm", "--log", logPath});
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        data = TZefroData{};
        manager.Link = TLinkState{};
        ASSERT_TRUE(session::Connect(manager, 1));
        mark = Logged().size();
    }
    void TearDown() override {
        sim.Stop();
        ::unlink(logPath.c_str());
    }
    Requests Logged() const {
        std::ifstream in(logPath);
        Requests requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5, line.size() - 5 - 3));
        return requests;
    }
    Requests Since() {
        const Requests all = Logged();
        Requests got(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
        mark = all.size();
        return got;
    }
    static std::string Joined(const Requests& r) {
        std::string s;
        for (const auto& x : r) s += "[" + x + "] ";
        return s;
    }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::string logPath;
    size_t mark = 0;
};

TEST_F(WorkPressureOverSimulator, BeforeRevisionDTakesTheLiveGasPressureOneItemLower) {
    Start({"--fw", "30", "--rev", "C"});
    data.WorkPress = 0;
    bool asked = false;
    const config::TWorkPressureResult result = config::DetermineWorkPressure(manager, false, [&] {
        // The controller is on gas when the installer is asked.
        EXPECT_EQ(Since(), Requests{"20 02"});
        asked = true;
        return true;
    });
    EXPECT_TRUE(asked);
    ASSERT_TRUE(result.Ok());
    // The reducer holds 1.2 bar at idle: "1,10" is taken.
    EXPECT_EQ(TextOf(result.Row), "1,10");
    EXPECT_EQ(data.WorkPress, 113);
    // Gas now, 1.5 s, the main readings and the sensor's read-only values 13 and 15, the item
    // written, petrol again.
    EXPECT_EQ(Since(), (Requests{"20 04", "05 05", "40 0D", "40 0F", "08 1E 71", "20 05"}));
    EXPECT_EQ(manager.ReadByteParam(30), 113);
}

TEST_F(WorkPressureOverSimulator, FromRevisionDTheControllerMeasuresAndTheEnginePowerCounts) {
    const struct {
        uint16_t Kw;
        const char* Chosen;
        const char* Write;
    } cases[] = {{100, "1,10", "08 1E 71"}, {160, "1,00", "08 1E 68"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kw);
        Start({"--fw", "30", "--rev", "D"});
        data.Power = c.Kw;
        ASSERT_TRUE(config::BeginWorkPressure(manager, false));
        EXPECT_EQ(Since(), Requests{"20 02"});
        const config::TWorkPressureResult result = config::MeasureWorkPressure(manager);
        ASSERT_TRUE(result.Ok());
        EXPECT_EQ(TextOf(result.Row), c.Chosen);

        Requests got = Since();
        ASSERT_GE(got.size(), 6u) << Joined(got);
        EXPECT_EQ((Requests{got[0], got[1]}), (Requests{"20 05", "20 09"})) << Joined(got);
        // Value 35 polled until the measurement ends (about 1.2 s), then value 34.
        size_t i = 2;
        while (i < got.size() && got[i] == "40 23") ++i;
        EXPECT_GE(i, 5u) << Joined(got);
        ASSERT_LT(i, got.size());
        EXPECT_EQ(got[i], "40 22") << Joined(got);
        EXPECT_EQ(got[got.size() - 2], c.Write) << Joined(got);
        EXPECT_EQ(got.back(), "20 05") << Joined(got);
        sim.Stop();
    }
}

TEST_F(WorkPressureOverSimulator, RefusedWhenLockedOrDuringAutocalibrationAndSendsNothing) {
    Start({"--fw", "30", "--rev", "D", "--locked"});
    bool asked = false;
    const auto result = config::DetermineWorkPressure(manager, false, [&] { return asked = true; });
    EXPECT_EQ(result.Outcome, EWorkPressureOutcome::Refused);
    EXPECT_FALSE(asked);
    EXPECT_EQ(Since(), Requests{});
    sim.Stop();

    Start({"--fw", "30", "--rev", "D"});
    manager.Link.WorkType = 6;  // the autocalibration's start step
    EXPECT_FALSE(config::BeginWorkPressure(manager, true));
    // The flag alone, with another work type remembered, does not count as running.
    manager.Link.WorkType = 0;
    EXPECT_TRUE(config::BeginWorkPressure(manager, true));
    EXPECT_EQ(Since(), Requests{"20 02"});
}

TEST_F(WorkPressureOverSimulator, DeclinedOrSilentControllerLeavesTheWorkingPressure) {
    Start({"--fw", "30", "--rev", "D"});
    data.WorkPress = 123;
    const auto result = config::DetermineWorkPressure(manager, false, [] { return false; });
    EXPECT_EQ(result.Outcome, EWorkPressureOutcome::Declined);
    EXPECT_EQ(Since(), Requests{"20 02"});
    EXPECT_EQ(data.WorkPress, 123);

    // The controller gone halfway: nothing is taken.
    sim.Stop();
    const auto silent = config::MeasureWorkPressure(manager);
    EXPECT_EQ(silent.Outcome, EWorkPressureOutcome::NoReply);
    EXPECT_EQ(silent.Row, -1);
    EXPECT_EQ(data.WorkPress, 123);
}

}  // namespace
