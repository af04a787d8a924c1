// The session's tick against the simulated controller, without threads: each event of a
// connection, a lost and found controller, a locked one, one in its bootloader and one of another
// generation is reported once. Also the link rules and the poll plan's table.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SimProcess.h"
#include "TempFolder.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/LinkRules.h"
#include "session/Session.h"

namespace {

using session::ELock;
using session::TTickResult;

// Each test gets a fresh simulator process that exposes its serial link at the path in link, and
// the port is pointed there only after the simulator has started. Tick runs one session step with
// the poll plan for the page it is given.
class SessionTick : public ::testing::Test {
protected:
    // StartProgram is replaced with a recorder, so a hand-off to another program stores the
    // program and its arguments instead of launching anything. It returns true so the session
    // treats the hand-off as done; the unnamed string parameters are ignored.
    SessionTick() {
        ConfigureSharedPort(port);
        detector.SetDetectedDevices({TDetectedDevice::ddZefro30, TDetectedDevice::ddBootloader40});
        tick.StartProgram = [this](const std::string& program, const std::vector<std::string>& args,
                                   const std::string&, std::string&) {
            started.push_back(program);
            startArgs = args;
            return true;
        };
    }
    // The port is closed before the simulator stops. The link file is removed because its name
    // depends only on the process id, so every test in this process reuses the same path.
    ~SessionTick() override {
        port.Close();
        sim.Stop();
        ::unlink(link.c_str());
    }

    // The caller's arguments go first, with the link path appended. ASSERT_TRUE inside this helper
    // returns only from the helper, so a failed start skips SetDevicePath and the test goes on to
    // fail at its own checks.
    void Start(std::vector<std::string> args) {
        args.insert(args.end(), {"--no-pace", "--link", link});
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        port.SetDevicePath(link);
    }
    // TbSMeasure is the readings page (see the PollPlan test), so a plain Tick also does that
    // page's reads.
    TTickResult Tick(const char* page = "TbSMeasure") { return tick.Tick(session::PlanFor(page, "", "")); }

    // Adding the process id keeps the link of parallel test processes apart.
    const std::string link = ::testing::TempDir() + "zefro-session-" + std::to_string(::getpid());
    detectortest::TempFolder programs;
    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    // The detector looks in the programs folder; the bootloader test later adds another program
    // there for the hand-off.
    TDetector detector{programs / "zefrocfg-3.0.3.3", programs.Path()};
    // Declared after port, manager and detector because members are built in declaration order and
    // the session is constructed from them.
    session::TSession tick{port, manager, detector};
    std::vector<std::string> started;
    std::vector<std::string> startArgs;
};

// The first tick opens the link and reports the connection; the second tick only polls.
TEST_F(SessionTick, ConnectionLossAndReturnAreEachReportedOnce) {
    Start({"--fw", "30"});
    TTickResult r = Tick();
    EXPECT_TRUE(r.LinkOk);
    EXPECT_TRUE(r.JustConnected);
    EXPECT_FALSE(r.NotConnected);
    EXPECT_EQ(r.Lock, ELock::Editable);
    EXPECT_FALSE(r.RecordWiped);
    // The simulator's --fw 30 is expected back as firmware 0x30.
    EXPECT_EQ(data.FirmwareVersion, 0x30);

    // A second tick on the same link is no longer a new connection, and the poll fills the RPM
    // reading.
    r = Tick();
    EXPECT_FALSE(r.JustConnected);
    EXPECT_TRUE(r.PollOk);
    EXPECT_NE(data.RpmWord, 0);
    EXPECT_TRUE(r.Page.LoadsRead);  // the readings page's own reads came with the tick

    sim.Stop();
    // The first failing tick still knows the firmware; the next reconnection attempt clears it.
    for (int i = 0; i < 3 && !r.NotConnected; ++i) r = Tick();
    // Once the loss is reported, the lock falls back to NoInformation and the record is wiped. The
    // bootloader is not reported, because nothing answered at all.
    EXPECT_FALSE(r.LinkOk);
    EXPECT_TRUE(r.NotConnected);
    EXPECT_EQ(r.Lock, ELock::NoInformation);
    EXPECT_TRUE(r.RecordWiped);
    EXPECT_FALSE(r.BootloaderSeen);

    // A restarted simulator on the same link may need a few ticks to be found; JustConnected must
    // be set on that tick only.
    Start({"--fw", "30"});
    for (int i = 0; i < 3 && !r.LinkOk; ++i) r = Tick();
    EXPECT_TRUE(r.LinkOk);
    EXPECT_TRUE(r.JustConnected);
    EXPECT_FALSE(Tick().JustConnected);
}

// The trouble-code state file is written before Start so the simulator loads it through --state.
// Together with --rev H, the connection raises both notices.
TEST_F(SessionTick, NoticesOfTheControllerComeOnceEach) {
    const std::string state =
        ::testing::TempDir() + "zefro-session-state-" + std::to_string(::getpid()) + ".ini";
    FILE* f = std::fopen(state.c_str(), "w");
    std::fputs("[trouble]\ncodes = 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00\n", f);
    std::fclose(f);
    Start({"--fw", "30", "--rev", "H", "--state", state});
    // The connection of the first tick raises them; the ticks after report them once.
    int codes = 0, notices = 0;
    // Over four ticks each notice must be seen exactly once, whichever tick raises it.
    for (int i = 0; i < 4; ++i) {
        const TTickResult r = Tick();
        codes += r.TroubleCodesPending ? 1 : 0;
        notices += r.RevisionNotice ? 1 : 0;
    }
    EXPECT_EQ(codes, 1);
    EXPECT_EQ(notices, 1);
    ::unlink(state.c_str());
}

// A locked controller with firmware 14: the first tick connects and the second shows the lock.
TEST_F(SessionTick, LockedControllerKeepsItsReadingsAndWipesItsSettings) {
    Start({"--fw", "14", "--locked"});
    Tick();
    const TTickResult r = Tick();
    EXPECT_TRUE(r.LinkOk);
    EXPECT_EQ(r.Lock, ELock::Locked);
    // Settings such as T are cleared with the record. The readings survive because the tick reads
    // them again after the wipe.
    EXPECT_TRUE(r.RecordWiped);
    EXPECT_EQ(data.T, 0);
    EXPECT_NE(data.RpmWord, 0);  // read again after the wipe
}

// The bootloader is only seen, never linked. The simulator is stopped and the port closed before
// the second start so the next controller is found on a fresh open.
TEST_F(SessionTick, BootloaderAndOtherGenerationAreSeen) {
    Start({"--bootloader"});
    TTickResult r = Tick();
    EXPECT_FALSE(r.LinkOk);
    EXPECT_TRUE(r.BootloaderSeen);
    sim.Stop();
    port.Close();

    // Program places a program in the detector's folder and returns the path that StartProgram is
    // expected to receive.
    const std::string oxel = programs.Program("Oxel-1.3.0.0");
    Start({"--fw", "13"});
    // r is reset so the loop condition does not carry over the bootloader tick's result.
    r = {};
    // Firmware 13 should lead to a hand-off within five ticks. After that, exactly one start with
    // the Oxel path is expected, with /nologo as its first argument.
    for (int i = 0; i < 5 && !r.HandedOff; ++i) r = Tick();
    EXPECT_TRUE(r.HandedOff);
    EXPECT_EQ(started, std::vector<std::string>{oxel});
    EXPECT_EQ(startArgs.front(), "/nologo");
}

// Per the table, 0x0F is Locked with or without a link, and 0xF0 is Editable even when not
// connected. 0x55 is Editable only while connected and NoInformation otherwise, and 0x00 gives
// NoInformation.
TEST(LinkRules, LockClassByCodeAndConnection) {
    struct Case {
        uint8_t State;
        bool NotConnected;
        ELock Expected;
        // clang-format off
    } const cases[] = {
        {0xF0, true, ELock::Editable},  {0x0F, false, ELock::Locked},       {0x0F, true, ELock::Locked},
        {0x00, false, ELock::NoInformation}, {0x55, false, ELock::Editable}, {0x55, true, ELock::NoInformation},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(session::ClassifyLock(c.State, c.NotConnected), c.Expected)
            << int{c.State} << " " << c.NotConnected;
}

// A lost link with known firmware (0x30) or unknown firmware (0x00) gives only NotConnected. A
// failed version check with another controller answering gives only the mismatch.
TEST(LinkRules, StatusNoticesFollowVersionAndLink) {
    struct Case {
        uint8_t Firmware;
        bool VersionOk;
        bool LinkOk;
        bool Mismatch;
        bool NotConnected;
        // clang-format off
    } const cases[] = {
        {0x30, true, true, false, false},   // connected
        {0x30, true, false, false, true},   // lost
        {0x00, true, false, false, true},   // searching
        {0x40, false, false, true, false},  // another controller answers: only the mismatch
    };
    // clang-format on
    for (const Case& c : cases) {
        const session::TStatusNotices n = session::StatusNoticesOf(c.Firmware, c.VersionOk, c.LinkOk);
        EXPECT_EQ(n.VersionMismatch, c.Mismatch) << int{c.Firmware};
        EXPECT_EQ(n.NotConnected, c.NotConnected) << int{c.Firmware};
    }
}

// The lookup lambda wraps each key in angle brackets, so the expected text shows both looked-up
// labels, each followed by its version in square brackets.
TEST(LinkRules, VersionMismatchNamesBothVersions) {
    EXPECT_EQ(
        session::VersionMismatchText([](const std::string& key) { return "<" + key + ">"; }, "3.0.3.3", "31"),
        "<strInfoProgVer> [3.0.3.3] <strInfoVer> [31]");
}

// Among the configurator sub-pages only TbSConfEngine asks for an empty poll first. On the
// calibration page, TbSCalMap sets the calibration speed and TbSCalModel2 does not; the schema
// page reads nothing.
TEST(PollPlan, EachPageReadsWhatItShows) {
    using session::PlanFor;
    EXPECT_EQ(PlanFor("TbSMeasure", "", "").Reads, session::EPageReads::Readings);
    EXPECT_TRUE(PlanFor("TbSConfig", "", "").ConfigurationPage);
    EXPECT_TRUE(PlanFor("TbSConfigurator", "", "TbSConfEngine").EmptyPollFirst);
    EXPECT_FALSE(PlanFor("TbSConfigurator", "", "TbSConfVerify").EmptyPollFirst);
    EXPECT_FALSE(PlanFor("TbSConfigurator", "", "TbSConfAutoCal").EmptyPollFirst);
    EXPECT_TRUE(PlanFor("TbSCalibration", "TbSCalMap", "").CalibrationSpeed);
    EXPECT_FALSE(PlanFor("TbSCalibration", "TbSCalModel2", "").CalibrationSpeed);
    EXPECT_EQ(PlanFor("TbSSchema", "", "").Reads, session::EPageReads::None);
}

}  // namespace
