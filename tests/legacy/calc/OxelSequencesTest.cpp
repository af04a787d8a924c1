// The configuration, factory, threshold and map sequences against zefrosim (--fw 13) on a
// pseudo-terminal: the requests in the simulator's frame log, in order, and what reads back.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "LoggedFrame.h"
#include "SimProcess.h"
#include "comm/SharedPort.h"
#include "legacy/calc/OxelConfig.h"
#include "legacy/calc/OxelMaps.h"
#include "legacy/calc/OxelModel.h"
#include "legacy/core/OxelManager.h"

namespace oxel {
namespace {

using Requests = std::vector<std::string>;
using testsupport::LoggedRequest;

class OxelOverSimulator : public ::testing::Test {
protected:
    // Starts the simulator with the state and, unless told not to, connects as the poll cycle does
    // (version, model, configuration, identity).
    void Start(const std::string& state, std::vector<std::string> args = {}, bool connect = true) {
        // The process id keeps apart the log and state paths of test processes that run at the
        // same time.
        const std::string base = ::testing::TempDir() + "zefrosim-oxel-calc-" + std::to_string(::getpid());
        logPath = base + ".log";
        statePath = base + ".state";
        // The temporary stream writes and closes the state file before the simulator reads it; an
        // empty state still gives an empty file.
        std::ofstream(statePath) << state;
        // The fixed arguments follow the caller's and point the simulator at the log and state
        // files.
        args.insert(args.end(),
                    {"--fw", "13", "--no-pace", "--engine", "off", "--log", logPath, "--state", statePath});
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        // The port is aimed at the simulator's pseudo-terminal before it opens; the poll cycle
        // fills the record that later sequences and assertions read.
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        port.Open();
        if (connect) {
            ASSERT_TRUE(manager.PollCycle(PollReadings));
        }
        // The mark skips every request logged so far, so the first Since() returns only what the
        // test itself sends.
        mark = Logged().size();
    }
    void TearDown() override {
        sim.Stop();
        ::unlink(logPath.c_str());
        ::unlink(statePath.c_str());
    }

    Requests Logged() const { return testsupport::LoggedRequests(logPath); }
    // The requests since the last call.
    Requests Since() {
        const Requests all = Logged();
        // Clamping with min keeps the start iterator inside the log if it holds fewer entries than
        // the mark.
        const Requests got(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
        mark = all.size();
        return got;
    }

    static std::string Joined(const Requests& r) {
        std::string s;
        for (const auto& x : r) s += "[" + x + "] ";
        return s;
    }
    void ExpectRequests(const Requests& got, const Requests& expected) {
        ASSERT_EQ(got.size(), expected.size()) << Joined(got);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "request " << i;
    }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    // The manager is declared after port and data, so both already exist when it is built with
    // references to them.
    TDataManager manager{port, data};
    std::string logPath;
    std::string statePath;
    size_t mark = 0;
};

// 0x03 and its parameter reads.
Requests ConfigurationRead() {
    // This is the read-back that each configuration write ends with: the 0x03 request, then
    // parameter reads for 2, 1, 3, 4, 7, 8 and 9 in that order.
    Requests r{LoggedRequest({0xC0, 0x03, 0x03})};
    for (int i : {2, 1, 3, 4, 7, 8, 9}) r.push_back(LoggedRequest({0xC0, 0x07, i}));
    return r;
}

Requests operator+(Requests a, const Requests& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void ExpectSameConfiguration(const TZefroData& a, const TZefroData& b) {
    EXPECT_EQ(a.SwitchTemp, b.SwitchTemp);
    EXPECT_EQ(a.SwitchRpm, b.SwitchRpm);
    EXPECT_EQ(a.Channels, b.Channels);
    EXPECT_EQ(a.InjCount, b.InjCount);
    EXPECT_EQ(a.RpmSource, b.RpmSource);
    EXPECT_EQ(a.Cng, b.Cng);
    EXPECT_EQ(a.LevelSensor, b.LevelSensor);
    EXPECT_EQ(a.InjKind, b.InjKind);
    EXPECT_EQ(a.LambdaType, b.LambdaType);
    EXPECT_EQ(a.Param1High, b.Param1High);
    EXPECT_EQ(a.InjType, b.InjType);
    EXPECT_EQ(a.LowPressDelay, b.LowPressDelay);
    EXPECT_EQ(a.LowPressThreshold, b.LowPressThreshold);
    EXPECT_EQ(a.NonSequential, b.NonSequential);
    EXPECT_EQ(a.PreinjectionOff, b.PreinjectionOff);
    EXPECT_EQ(a.PreinjectionLevel, b.PreinjectionLevel);
}

TEST_F(OxelOverSimulator, ConfigurationWriteSendsItsFramesInOrderAndReadsBack) {
    Start("", {"--cylinders", "8"});
    TConfigChoices c;
    c.Rpm = 8;            // "2000": 11220
    c.Temperature = 4;    // "50": 73
    c.InjectorCount = 3;  // "6"
    c.RpmSource = 2;
    c.LevelSensor = 3;
    c.InjectorType = InjectorTypeAg;
    c.Cng = true;
    c.Lambda = 1;             // "0 - 5 V +"
    c.LowPressDelay = 10;     // "1,5": 15
    c.LowPressThreshold = 3;  // "0,5": 57
    c.PreinjectionLevel = 2;  // "Małe": 52
    c.NonSequential = true;
    c.PreinjectionOff = true;
    // An empty string means every step was answered; the silent-controller test shows that a
    // failure returns the name of its step instead.
    EXPECT_EQ(WriteConfiguration(manager, c), "");
    // Here a 0x15 frame of twelve bytes leads, and the plain-read test expects none. The 0x04
    // frame carries the temperature 73, then RPM 11220 as 0x2B 0xD4 with the high byte first, then
    // two more bytes.
    ExpectRequests(
        Since(),
        Requests{LoggedRequest({0xC0, 0x15, 0x24, 0x86, 0, 0, 0, 0, 0x52, 0x49, 0, 0xFF, 0x01, 0x76}),
                 LoggedRequest({0xC0, 0x08, 2, 3}), LoggedRequest({0xC0, 0x04, 73, 0x2B, 0xD4, 0x3F, 0x5F}),
                 LoggedRequest({0xC0, 0x08, 1, 2}), LoggedRequest({0xC0, 0x08, 3, 15}),
                 LoggedRequest({0xC0, 0x08, 4, 57}), LoggedRequest({0xC0, 0x08, 7, 1}),
                 LoggedRequest({0xC0, 0x08, 8, 1}), LoggedRequest({0xC0, 0x08, 9, 52})} +
            ConfigurationRead());
    // The controller holds the choices: the page shows them again.
    EXPECT_EQ(ChoicesFromRecord(data), c);
    // Injector count choice 3 reads back as six injectors.
    EXPECT_EQ(data.InjCount, 6);
}

TEST_F(OxelOverSimulator, WriteAfterAPlainReadSendsBackEveryValueUnchanged) {
    // RPM with its two top bits set, a temperature code of no item, parameter 1 with a high nibble.
    Start(
        "[config]\nT = 88\nRPM = 56100\nInjMask = 31\nFlags = 0x5A\n"
        "[bytes]\n1 = 0x35\n2 = 4\n3 = 25\n4 = 47\n5 = 9\n7 = 1\n8 = 0\n9 = 64\n",
        {"--cylinders", "6"});
    const TZefroData before = data;
    // Choices rebuilt from the record must reproduce every byte the controller held, including
    // bits that no choice covers.
    EXPECT_EQ(WriteConfiguration(manager, ChoicesFromRecord(data)), "");
    // The 0x04 frame echoes T = 88, RPM 56100 as 0xDB 0x24, InjMask 31 as 0x1F and Flags 0x5A.
    // Parameter 1 keeps 0x35 with its high nibble.
    ExpectRequests(Since(), Requests{LoggedRequest({0xC0, 0x08, 2, 4}),
                                     LoggedRequest({0xC0, 0x04, 88, 0xDB, 0x24, 0x1F, 0x5A}),
                                     LoggedRequest({0xC0, 0x08, 1, 0x35}), LoggedRequest({0xC0, 0x08, 3, 25}),
                                     LoggedRequest({0xC0, 0x08, 4, 47}), LoggedRequest({0xC0, 0x08, 7, 1}),
                                     LoggedRequest({0xC0, 0x08, 8, 0}), LoggedRequest({0xC0, 0x08, 9, 64})} +
                                ConfigurationRead());
    ExpectSameConfiguration(data, before);
}

TEST_F(OxelOverSimulator, FactoryDefaultsWriteConfigurationModelMemoryAndClearTheCodes) {
    Start(
        "[config]\nT = 50\nFlags = 0x53\n[bytes]\n2 = 3\n9 = 38\n[memory]\n106 = 01 02 03 04\n198 = 05 07\n"
        "[trouble]\nactive = 1:1\n",
        {"--cylinders", "6"});
    // A slope that is not the factory's, so the model check at the end shows that the write
    // replaced it.
    data.Mult = 1.7;
    EXPECT_EQ(WriteFactoryDefaults(manager, data.Channels), "");
    const Requests got = Since();
    const Requests configuration =
        Requests{LoggedRequest({0xC0, 0x08, 2, 0}),  LoggedRequest({0xC0, 0x04, 97, 0x36, 0xC8, 0x3F, 0x04}),
                 LoggedRequest({0xC0, 0x08, 1, 0}),  LoggedRequest({0xC0, 0x08, 3, 5}),
                 LoggedRequest({0xC0, 0x08, 4, 38}), LoggedRequest({0xC0, 0x08, 7, 0}),
                 LoggedRequest({0xC0, 0x08, 8, 0}),  LoggedRequest({0xC0, 0x08, 9, 77})} +
        ConfigurationRead();
    const std::string model =
        LoggedRequest({0xC0, 0x11, 0x04, 0x00, 0x00, 0xBB, 0x03, 0xA7, 0x07, 0x4E, 0x0A,
                       0xF5, 0x0E, 0x9C, 0x10, 0x00, 0x10, 0x00, 0x10, 0x00, 0x10, 0x00});
    const size_t memoryWrites = FactoryMemoryWrites().size();
    // The expected requests are the configuration writes with their read-back, one 0x11 model
    // frame, the factory memory writes and one final 0x14 request.
    ASSERT_EQ(got.size(), configuration.size() + 1 + memoryWrites + 1) << Joined(got);
    ExpectRequests(Requests(got.begin(), got.begin() + static_cast<long>(configuration.size())),
                   configuration);
    EXPECT_EQ(got[configuration.size()], model);
    EXPECT_EQ(got[configuration.size() + 1], LoggedRequest({0xC0, 0x32, 0x00, 36, 0x02, 0x31}));  // w 561
    // Just before the last request the word at 198 is zeroed, which clears both map count bytes,
    // so the maps below read empty.
    EXPECT_EQ(got[got.size() - 2], LoggedRequest({0xC0, 0x32, 0x00, 198, 0, 0}));
    EXPECT_EQ(got.back(), LoggedRequest({0xC0, 0x14, 0x14}));
    EXPECT_EQ(ChoicesFromRecord(data), FactoryChoices(6));
    EXPECT_EQ(ModelOf(data), FactoryModel());

    // What the controller holds now: the row at 72 is the set 0x15 sends, the thresholds and the
    // maps are the factory's, no trouble code is left.
    const std::vector<uint8_t> row72{0x24, 0x86, 0, 0, 0, 0, 0x52, 0x49, 0, 0xFF, 0x01, 0x76};
    // Row bytes pair up high byte first: the word at 72 must read 0x2486, the word at 74 0x0000,
    // and so on up to 82.
    for (size_t i = 0; i < row72.size(); i += 2) {
        uint16_t word = 0;
        ASSERT_TRUE(manager.ReadMemoryWord(static_cast<uint16_t>(72 + i), word));
        EXPECT_EQ(word, row72[i] << 8 | row72[i + 1]) << 72 + i;
    }
    // The steps are preset to 9 so that a read leaving them untouched would not pass as zeros.
    TThresholdSteps steps{9, 9, 9, 9};
    EXPECT_TRUE(ReadThresholds(manager, 1, steps));
    EXPECT_EQ(steps, (TThresholdSteps{0, 0, 0, 0}));
    EXPECT_TRUE(ReadThresholds(manager, 3, steps));
    EXPECT_EQ(steps, (TThresholdSteps{0, 0, 0, 0}));
    const TMaps maps = ReadMaps(manager);
    EXPECT_TRUE(maps.Ok);
    EXPECT_TRUE(maps.Petrol.empty() && maps.Gas.empty());
    // The state started with an active trouble code, and none may be left.
    ASSERT_TRUE(manager.ReadTroubleCodes());
    EXPECT_EQ(data.TroubleCodes, (std::array<uint8_t, 16>{}));
}

TEST_F(OxelOverSimulator, ThresholdsWrittenAsTwoWordsThenReadBack) {
    Start("");
    // Each write sends two 0x32 word writes, at 106 and 108 for argument 1 and at 110 and 112 for
    // argument 3, followed by a 0x18 request.
    EXPECT_EQ(WriteThresholds(manager, 1, {1, 2, 3, 4}), "");
    EXPECT_EQ(WriteThresholds(manager, 3, {1, 2, -3, 0}), "");
    ExpectRequests(
        Since(), {LoggedRequest({0xC0, 0x32, 0, 106, 195, 133}), LoggedRequest({0xC0, 0x32, 0, 108, 77, 20}),
                  LoggedRequest({0xC0, 0x18, 0}), LoggedRequest({0xC0, 0x32, 0, 110, 22, 49}),
                  LoggedRequest({0xC0, 0x32, 0, 112, 58, 72}), LoggedRequest({0xC0, 0x18, 0})});
    TThresholdSteps steps{};
    // Read with argument 2, the steps written with argument 1 come back from the same words, 106
    // and 108.
    EXPECT_TRUE(ReadThresholds(manager, 2, steps));
    EXPECT_EQ(steps, (TThresholdSteps{1, 2, 3, 4}));
    EXPECT_TRUE(ReadThresholds(manager, 3, steps));
    EXPECT_EQ(steps, (TThresholdSteps{1, 2, -3, 0}));
    ExpectRequests(Since(), {LoggedRequest({0xC0, 0x31, 0, 106}), LoggedRequest({0xC0, 0x31, 0, 108}),
                             LoggedRequest({0xC0, 0x31, 0, 110}), LoggedRequest({0xC0, 0x31, 0, 112})});
}

TEST_F(OxelOverSimulator, MapsReadPointByPointAndClearByTheirCountBytes) {
    // Petrol count with its top bit set (127 points, three of them filled), five gas points.
    const std::vector<uint16_t> petrol{10 << 11 | 50 << 4 | 3, 0, 20 << 11 | 90 << 4};
    const std::vector<uint16_t> gas{1, 2, 3, 4, 0x8001};
    // Renders each word as two hex bytes, high byte first, which is the layout the state file's
    // memory lines use, as in 198 = 80 05.
    auto hex = [](const std::vector<uint16_t>& words) {
        std::string s;
        char text[8];
        for (uint16_t w : words) {
            std::snprintf(text, sizeof text, "%02X %02X ", w >> 8, w & 0xFF);
            s += text;
        }
        return s;
    };
    // The count word at 198 holds 0x80 for petrol, whose top bit set means 127 points are read,
    // and 5 for gas at 199.
    Start("[memory]\n198 = 80 05\n200 = " + hex(petrol) + "\n456 = " + hex(gas) + "\n");
    TMaps maps = ReadMaps(manager);
    EXPECT_TRUE(maps.Ok);
    const Requests got = Since();
    // The expected reads are one count read, 127 petrol reads from 200 in steps of 2, then five
    // gas reads from 456.
    ASSERT_EQ(got.size(), 1u + 127 + 5);
    EXPECT_EQ(got[0], LoggedRequest({0xC0, 0x31, 0, 198}));
    EXPECT_EQ(got[1], LoggedRequest({0xC0, 0x31, 0, 200}));
    EXPECT_EQ(got[127], LoggedRequest({0xC0, 0x31, 1, 196}));  // 200 + 2 * 126
    EXPECT_EQ(got[128], LoggedRequest({0xC0, 0x31, 1, 200}));  // 456
    ASSERT_EQ(maps.Petrol.size(), 127u);
    for (size_t i = 0; i < petrol.size(); ++i)
        EXPECT_EQ(maps.Petrol[i], DecodeMapPoint(petrol[i], true)) << i;
    EXPECT_TRUE(
        std::all_of(maps.Petrol.begin() + 3, maps.Petrol.end(), [](const TMapPoint& p) { return p.Empty; }));
    ASSERT_EQ(maps.Gas.size(), 5u);
    // Only bit 7 of a count byte means full; the gas word 0x8001 decodes as an ordinary point.
    for (size_t i = 0; i < gas.size(); ++i) EXPECT_EQ(maps.Gas[i], DecodeMapPoint(gas[i], false)) << i;

    // Clearing writes a zero byte with 0x34 to the petrol count at 198; the gas count at 199 and
    // its points stay.
    EXPECT_TRUE(ClearMap(manager, true));
    EXPECT_EQ(Since(), Requests{LoggedRequest({0xC0, 0x34, 0, 198, 0})});
    maps = ReadMaps(manager);
    EXPECT_TRUE(maps.Petrol.empty());
    EXPECT_EQ(maps.Gas.size(), 5u);
    EXPECT_TRUE(ClearMap(manager, false));
    // back() is used because the log since the last mark also holds the reads of the ReadMaps call
    // above.
    EXPECT_EQ(Since().back(), LoggedRequest({0xC0, 0x34, 0, 199, 0}));
    EXPECT_TRUE(ReadMaps(manager).Gas.empty());
}

TEST_F(OxelOverSimulator, ASilentControllerStopsEachSequenceAtItsFirstStep) {
    // No connection poll is run, since it would fail against a silent controller; the version and
    // injector count are set by hand.
    Start("", {"--fault", "drop:100"}, false);
    data.Version = CompatibleVersion;
    data.InjCount = 4;
    // The first step is the parameter 2 write, so its name is returned and no other request goes
    // out.
    EXPECT_EQ(WriteConfiguration(manager, FactoryChoices(4)), "injector type");
    EXPECT_EQ(Since(), Requests{LoggedRequest({0xC0, 0x08, 2, 0})});
    // Factory defaults begin with the same injector type write and stop there too.
    EXPECT_EQ(WriteFactoryDefaults(manager, 4), "injector type");
    EXPECT_EQ(Since().size(), 1u);
    // The thresholds stop at the first word write, at 106, for argument 1.
    EXPECT_EQ(WriteThresholds(manager, 1, {}), "threshold word 106");
    EXPECT_EQ(Since().size(), 1u);
    EXPECT_FALSE(ClearMap(manager, false));
    // A failed read gives Ok false and leaves both maps empty rather than holding partial points.
    const TMaps maps = ReadMaps(manager);
    EXPECT_FALSE(maps.Ok);
    EXPECT_TRUE(maps.Petrol.empty() && maps.Gas.empty());
}

}  // namespace
}  // namespace oxel
