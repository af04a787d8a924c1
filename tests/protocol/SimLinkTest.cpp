// The protocol manager over a real pseudo-terminal, against the simulator.

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Pty.h"
#include "SimProcess.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "session/Connection.h"

namespace {

// One connection case: the simulator's arguments, the firmware version Connect must read, whether
// Connect must succeed, and the InjSW count expected afterwards (0 for the incompatible case,
// where it is not checked).
struct SimCase {
    const char* Name;
    std::vector<std::string> Args;
    uint8_t Firmware;
    bool Compatible;
    uint8_t InjSW;
};

// Each test starts the simulator as a separate process, points the shared port at the
// pseudo-terminal that process reports, and checks the requests the simulator wrote to its log.
class ProtocolOverSimulator : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args) {
        // The process id in the log name keeps test processes that run side by side from sharing
        // one log file.
        logPath = ::testing::TempDir() + "zefrosim-proto-" + std::to_string(::getpid()) + ".log";
        // --no-pace and the log path are added to every case's arguments, so cases list only what
        // sets the controller apart.
        args.insert(args.end(), {"--no-pace", "--log", logPath});
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port);
        // The device path is read from the simulator only after Start has succeeded.
        port.SetDevicePath(sim.PortPath());
    }
    // Requests the simulator logged, as "C0 05 05 CA" texts.
    std::vector<std::string> LoggedRequests() const {
        // The log is read again on each call, so the counts include every request logged up to
        // this point; lines beginning "> " are the requests.
        std::ifstream in(logPath);
        std::vector<std::string> requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> ", 0) == 0) requests.push_back(line.substr(2));
        return requests;
    }
    size_t CountRequests(const std::string& prefix) const {
        size_t n = 0;
        // rfind(prefix, 0) == 0 is a prefix test, so "C0 05" counts "C0 05 05 CA" along with any
        // other request that starts with those bytes.
        for (const auto& r : LoggedRequests()) n += r.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    void TearDown() override {
        sim.Stop();
        ::unlink(logPath.c_str());
    }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    // Declared after port and data, so both exist before the manager is built from them.
    TDataManager manager{port, data};
    std::string logPath;
};

TEST_F(ProtocolOverSimulator, ConnectsIdentifiesReadsConfigurationAndPolls) {
    // clang-format off
    const SimCase cases[] = {
        {"0x14", {"--fw", "14"}, 0x14, true, 4},
        {"0x15 rev D", {"--fw", "15", "--rev", "D"}, 0x15, true, 4},
        {"0x30 rev F, six cylinders", {"--fw", "30", "--rev", "F", "--cylinders", "6"}, 0x30, true, 6},
        {"previous generation", {"--fw", "13"}, 0x13, false, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The record and link flags are reset before each case, so a case cannot pass on state
        // left by the one before it.
        data = TZefroData{};
        manager.Link.LinkOk = false;
        manager.Link.LastCycleFailed = true;
        manager.Link.JustConnected = false;
        Start(c.Args);
        EXPECT_EQ(session::Connect(manager, 1), c.Compatible);
        // The previous generation's version (0x13) is still read and stored, even though Connect
        // rejects it.
        EXPECT_EQ(data.FirmwareVersion, c.Firmware);
        EXPECT_EQ(manager.Link.LinkOk, c.Compatible);
        EXPECT_EQ(manager.Link.JustConnected, c.Compatible);
        if (c.Compatible) {
            EXPECT_EQ(data.LockState, LockStateUnlocked);
            EXPECT_EQ(data.InjSW, c.InjSW);
            EXPECT_NE(data.InjHW, 0);
            EXPECT_TRUE(manager.Link.RevisionKnown);
            EXPECT_FALSE(manager.Link.RevisionNewer);
            // 0x30 gives "30", 0x15 gives "15", and any other compatible version here (0x14) gives
            // "14".
            EXPECT_EQ(manager.VersionCodeText(),
                      c.Firmware == 0x30 ? "30" : (c.Firmware == 0x15 ? "15" : "14"));
            // Readings follow on the next cycles; the status block decodes by family.
            const int statusKind = c.Firmware == 0x30 ? PollStatus30 : PollStatusOld;
            // Two main-readings cycles, then a status cycle of the firmware's family; int{} gives
            // the initializer list a single element type.
            for (int kind : {int{PollMainReadings}, int{PollMainReadings}, statusKind})
                EXPECT_TRUE(session::PollCycle(manager, kind));
            EXPECT_NE(data.SupplyRaw, 0);
            // The "C0 06 06 CC" request goes out only when more than four cylinders are
            // configured: the six-cylinder case sends it, the four-cylinder cases do not.
            EXPECT_EQ(CountRequests("C0 06 06 CC") > 0, c.InjSW > 4);
        } else {
            // Once the controller is rejected, polling fails and neither a main-readings request
            // (C0 05) nor a lock-state request (C0 3F) reaches the line.
            EXPECT_FALSE(session::PollCycle(manager, PollMainReadings));
            EXPECT_EQ(CountRequests("C0 05"), 0u);
            EXPECT_EQ(CountRequests("C0 3F"), 0u);
        }
        // Stopped at the end of each case, so the next Start launches a fresh simulator with that
        // case's arguments.
        sim.Stop();
    }
}

TEST_F(ProtocolOverSimulator, ConfigurationReadMatchesTheControllersFactorySettings) {
    // The simulator's factory settings, by configuration-file key.
    const struct {
        const char* Firmware;
        std::vector<std::pair<const char*, int32_t>> Values;
        // clang-format off
    } cases[] = {
        {"15", {{"T", 100}, {"RPM", 56100 & 0x3FFF}, {"InjType", 3}, {"ReserveType", 1}, {"FuelType", 0},
                {"LowPD", 4}, {"LowPT", 57}, {"NozzleSize", 21}, {"MicroInjectionTime", 150},
                {"PressureSensorType", 2}, {"MapRPMRange", 2}, {"Power", 66}, {"EmulatorSwitchDelay", 500},
                {"PostValveDelay", 500}}},
        {"30", {{"T", 100}, {"RPM", 56100 & 0x3FFF}, {"InjType", 3}, {"LowPD", 5}, {"NozzleSize", 15},
                {"InjSystemType", 1}, {"MicroInjection", 1}, {"TuningMode", 1}, {"PressureSensorType", 3},
                {"LoadP>val", 90}, {"RisingT", 1}, {"RPM<", 0}, {"GasTempSensorInFlow", 1}, {"ReserveType", 1},
                {"Tgas<val", 195}, {"UseOnIdleModel", 1}, {"PreinjectionProcessDuringCutOff", 1},
                {"Tred<&Load_Tredval", 77}, {"MinTredForGasInjHeating", 156}, {"Tgas<&Load_Lval", 50},
                {"MinPressDuringCuttOffForPreinjections", 226}, {"TgasCorType", 2}, {"RPM<val", 400},
                {"RPM>val", 8000}, {"MaxTimeMixedFuel", 748}, {"MaxRpmForEnrichmentDuringCutOff", 2500},
                {"InjTimeForEnrichmentDuringCutOff", 748}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Firmware);
        data = TZefroData{};
        manager.Link.LinkOk = false;
        Start({"--fw", c.Firmware});
        ASSERT_TRUE(session::Connect(manager, 1));
        // dev reads its values through the record that Connect has just filled.
        TDevData dev(data, manager);
        for (const auto& [key, value] : c.Values) EXPECT_EQ(dev.Get(key), value) << key;
        EXPECT_DOUBLE_EQ(data.Mult, 1.0);
        sim.Stop();
    }
}

TEST_F(ProtocolOverSimulator, WrittenConfigurationReadsBackOnTheNextConnection) {
    const struct {
        const char* Firmware;
        const char* Revision;
        std::vector<std::pair<const char*, int32_t>> Values;
        // clang-format off
    } cases[] = {
        {"15", "E", {{"T", 77}, {"RPM", 14024}, {"FuelType", 1}, {"EngineType", 1}, {"LowPT", 66},
                     {"NoSeqential", 1}, {"LambdaType", 3}, {"Power", 90}, {"IdleHotTb", 561},
                     {"PostValveDelay", 1000}, {"AlwaysStartOnGas", 1}, {"RPMWireNotConnect", 1}}},
        {"30", "F", {{"T", 58}, {"RPM", 12464}, {"RPMsource", 3}, {"LambdaType", 6}, {"ExternalEmulator", 1},
                     {"MasterMode", 1}, {"NozzleSize", 24}, {"EmulatorSwitchDelay", 1000}, {"RPM>", 1},
                     {"AdaptationMode", 1}, {"Tgas<val", 181}, {"FuelOverlap", 1}, {"UseOnIdleModel", 0},
                     {"RPM>val", 6500}, {"MazdaEnrichmentPercentage", -25}, {"MazdaIgnitionTypeCorrEnabled", 1}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Firmware);
        data = TZefroData{};
        manager.Link.LinkOk = false;
        Start({"--fw", c.Firmware, "--rev", c.Revision});
        ASSERT_TRUE(session::Connect(manager, 1));
        TDevData dev(data, manager);
        // Every key must be accepted by Set before the configuration is written.
        for (const auto& [key, value] : c.Values) ASSERT_TRUE(dev.Set(key, value)) << key;
        EXPECT_TRUE(dev.WriteConfiguration());

        // The record is cleared and the simulator is connected again, so the values read back must
        // come from the controller; dev still refers to this same data object.
        data = TZefroData{};
        manager.Link.LinkOk = false;
        ASSERT_TRUE(session::Connect(manager, 1));
        for (const auto& [key, value] : c.Values) EXPECT_EQ(dev.Get(key), value) << key;
        sim.Stop();
    }
}

TEST_F(ProtocolOverSimulator, RevisionsDecideTheBuildSuffixAndTheNewerFlag) {
    const struct {
        const char* Rev;
        bool SuffixRead;
        bool Newer;
    } cases[] = {{"C", false, false}, {"F", true, false}, {"H", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rev);
        data = TZefroData{};
        manager.Link.LinkOk = false;
        Start({"--fw", "30", "--rev", c.Rev});
        ASSERT_TRUE(session::Connect(manager, 1));
        // A BuildSuffix of 255 is taken as unread: revision C does not read it, while F and H do.
        EXPECT_EQ(data.BuildSuffix != 255, c.SuffixRead);
        EXPECT_EQ(manager.Link.RevisionNewer, c.Newer);
        // RevisionKnown is true exactly when RevisionNewer is false: C and F are known, H is
        // newer.
        EXPECT_EQ(manager.Link.RevisionKnown, !c.Newer);
        // The version text carries "-" when the suffix was read, and "[" otherwise.
        EXPECT_EQ(manager.VersionText().find(c.SuffixRead ? "-" : "[") != std::string::npos, true);
        sim.Stop();
    }
}

TEST_F(ProtocolOverSimulator, LockedControllerKeepsItsConfigurationUnread) {
    Start({"--fw", "30", "--locked"});
    ASSERT_TRUE(session::Connect(manager, 1));
    EXPECT_EQ(data.LockState, LockStateLocked);
    // No "C0 D8" request is logged for a locked controller, and InjHW keeps the 0 of a fresh
    // record.
    EXPECT_EQ(CountRequests("C0 D8"), 0u);
    EXPECT_EQ(data.InjHW, 0);
    EXPECT_TRUE(session::PollCycle(manager, PollMainReadings));
    EXPECT_TRUE(session::PollCycle(manager, PollMainReadings));
    EXPECT_NE(data.SupplyRaw, 0);  // readings stay live
}

TEST_F(ProtocolOverSimulator, FaultyLineEndsInACleanReconnection) {
    const char* faults[] = {"drop:3", "corrupt:3", "stray:3", "late:3"};
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        data = TZefroData{};
        manager.Link.LinkOk = false;
        manager.Link.LastCycleFailed = true;
        // FailedCycles starts at zero, so the invariant checks below begin from a consistent link
        // state.
        manager.Link.FailedCycles = 0;
        // The fixed seed makes each fault's pattern the same from run to run.
        Start({"--fw", "30", "--seed", "7", "--fault", fault});
        // The result is ignored because the fault may already hit the connection.
        session::Connect(manager, 1);
        int clean = 0;
        for (int i = 0; i < 40; ++i) {
            const bool ok = session::PollCycle(manager, PollMainReadings);
            // On every cycle, the result must match LastCycleFailed, and LastCycleFailed must hold
            // exactly when FailedCycles is nonzero.
            EXPECT_EQ(ok, !manager.Link.LastCycleFailed);
            EXPECT_EQ(manager.Link.LastCycleFailed, manager.Link.FailedCycles != 0);
            clean += ok ? 1 : 0;
            // The latch still sends the rest of a failed burst and the controller answers it; the
            // main window's next tick comes 1.5 s later, when those answers have long arrived and
            // the reopen discards them. Give a loaded machine that time too.
            if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // At least one clean cycle out of 40 shows the manager reconnected after the faults.
        EXPECT_GT(clean, 0);
        sim.Stop();
    }
}

TEST(ProtocolSilentLine, NobodyAnswersSoTheDeviceCountsAsAbsent) {
    testsupport::Pty pty;
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(pty.Path());
    TZefroData data;
    TDataManager manager(port, data);
    // The pseudo-terminal has no simulator behind it, so every request times out.
    EXPECT_FALSE(session::Connect(manager, 1));
    EXPECT_FALSE(session::PollCycle(manager, PollMainReadings));
    EXPECT_EQ(data.FirmwareVersion, 0);
    EXPECT_FALSE(manager.Link.LinkOk);
    EXPECT_FALSE(manager.Link.JustConnected);
    // Only the version request went out each time: nothing else is tried without a controller.
    const auto sent = pty.Received();
    // Two identical version requests, one from Connect and one from PollCycle; the checksum C2 is
    // the low byte of C0 + 01 + 01.
    EXPECT_EQ(sent, (std::vector<uint8_t>{0xC0, 0x01, 0x01, 0xC2, 0xC0, 0x01, 0x01, 0xC2}));
}

}  // namespace
