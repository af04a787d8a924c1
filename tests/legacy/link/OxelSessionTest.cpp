// Oxel's session tick against the simulated controller, without threads: the connection reported
// once, the reads by page, the status poll of a running autocalibration, the hand-off of a
// controller of the current generation to its program, and the connection search over ports.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Pty.h"
#include "SimProcess.h"
#include "TempFolder.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "legacy/link/OxelLink.h"

namespace {

using oxel::TPollPlan;
using oxel::TTickResult;

class OxelTick : public ::testing::Test {
protected:
    OxelTick() {
        ConfigureSharedPort(port);
        session.StartProgram = [this](const std::string& program, const std::vector<std::string>& args,
                                      const std::string&, std::string& error) {
            started.push_back(program);
            startArgs = args;
            if (!startError.empty()) error = startError;
            return startError.empty();
        };
    }
    ~OxelTick() override {
        port.Close();
        sim.Stop();
        ::unlink(link.c_str());
    }
    void Start(const char* firmware) {
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, {"--fw", firmware, "--no-pace", "--link", link}, error))
            << error;
        port.SetDevicePath(link);
    }

    const std::string link = ::testing::TempDir() + "oxel-tick-" + std::to_string(::getpid());
    detectortest::TempFolder programs;
    sim::SimProcess sim;
    TComMultiPort port;
    oxel::TZefroData data;
    oxel::TDataManager manager{port, data};
    TDetector detector{programs / "Oxel-1.3.0.0", programs.Path()};
    oxel::TSession session{port, manager, detector};
    std::vector<std::string> started;
    std::vector<std::string> startArgs;
    std::string startError;
};

TEST_F(OxelTick, ConnectionIsReportedOnceAndEachPageReadsItsOwn) {
    Start("13");
    programs.Program("zefrocfg-3.0.3.3");  // a sibling exists, but the controller is ours
    TTickResult r = session.Tick({});
    EXPECT_FALSE(r.HandedOff);
    EXPECT_TRUE(r.LinkOk);
    EXPECT_TRUE(r.JustConnected);
    EXPECT_EQ(data.Version, 0x13);

    r = session.Tick({});
    EXPECT_FALSE(r.JustConnected);
    EXPECT_TRUE(r.PollOk);
    EXPECT_NE(data.RpmCode, 0);
    EXPECT_NE(data.Collector, 0) << "the manifold pressure while the link is up";
    EXPECT_EQ(data.CalibrationRpm, 0) << "the calibration speed only for its pages";

    // The autocalibration page reads the calibration speed instead of the readings.
    data.RpmCode = 0;
    r = session.Tick({.AutocalibrationPage = true});
    EXPECT_FALSE(r.PollOk);
    EXPECT_EQ(data.RpmCode, 0);
    EXPECT_NE(data.CalibrationRpm, 0);

    // The map page reads both.
    data.CalibrationRpm = 0;
    r = session.Tick({.MapPage = true});
    EXPECT_TRUE(r.PollOk);
    EXPECT_NE(data.RpmCode, 0);
    EXPECT_NE(data.CalibrationRpm, 0);
    EXPECT_FALSE(r.StatusPollOk);
    EXPECT_FALSE(r.Autocalibrating);
}

TEST_F(OxelTick, ARunningAutocalibrationIsPolledForItsStatus) {
    Start("13");
    session.Tick({});
    ASSERT_TRUE(manager.SetWorkType(oxel::WorkAutocalibration));
    const TTickResult r = session.Tick({.AutocalibrationPage = true});
    EXPECT_TRUE(r.Autocalibrating);
    EXPECT_TRUE(r.StatusPollOk);
    EXPECT_FALSE(r.PollOk);
}

TEST_F(OxelTick, AControllerOfTheCurrentGenerationGoesToItsProgramWithThePort) {
    const std::string zefrocfg = programs.Program("zefrocfg-3.0.3.3");
    // The detector probes one kind of device per tick while the link is down: a few ticks find it.
    const struct {
        const char* Name;
        std::string Error;  // of the start
    } cases[] = {{"the start fails: this program stays", "no such program"}, {"started", ""}};
    Start("30");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        started.clear();
        startError = c.Error;
        TTickResult r;
        for (int i = 0; i < 6 && started.empty(); ++i) r = session.Tick({});
        EXPECT_EQ(r.HandedOff, c.Error.empty());
        EXPECT_EQ(r.HandOffError, c.Error);
        EXPECT_EQ(started, std::vector<std::string>{zefrocfg});
        EXPECT_EQ(startArgs, (std::vector<std::string>{"/nologo", "--port", link}));
        EXPECT_FALSE(r.LinkOk);
    }
}

TEST_F(OxelTick, TheConnectionSearchStopsAtTheFirstPortThatAnswers) {
    testsupport::Pty silent;
    Start("13");
    std::vector<int> waits;
    const auto wait = [&](int ms) { waits.push_back(ms); };
    EXPECT_TRUE(
        oxel::ConnectionSearch(session, {"/nonexistent/ttyOXEL", silent.Path(), link, "/dev/null"}, wait));
    EXPECT_EQ(data.Version, 0x13);
    EXPECT_EQ(port.PortPath(), link);
    EXPECT_EQ(waits, (std::vector<int>{1000, 1000})) << "each port that opened waited before asking";

    // A version already known: nothing is searched.
    waits.clear();
    port.SetDevicePath(silent.Path());
    EXPECT_FALSE(oxel::ConnectionSearch(session, {link}, wait));
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(port.PortPath(), silent.Path());
}

}  // namespace
