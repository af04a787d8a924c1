// The configuration reads and writes against zefrosim: the exact requests of each family and
// revision, as the simulator logged them, and what reads back after a write.

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "comm/SharedPort.h"
#include "config/ConfigWrite.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "session/Connection.h"

namespace {

using Requests = std::vector<std::string>;

// Requests as the simulator logs them, without start byte and checksum: "07 02", "D8 D8".
// clang-format off
const Requests kReadOld = {
    "40 1C", "03 03", "07 02", "07 08", "51 07", "51 06", "07 0C", "51 08", "07 0B", "07 0A", "51 09",
    "51 0A", "07 03", "07 04", "07 07", "07 10", "07 11", "07 17", "07 12", "07 15", "07 05", "07 14",
    "07 1B", "07 13", "07 01", "07 1C", "07 1D", "07 1E", "35 00", "36 00", "07 16",
};
// clang-format on
// clang-format off
const Requests kRead30 = {
    "07 22", "07 21", "40 1C", "D8 D8", "35 00", "36 00", "07 23", "51 0B", "51 0C", "07 1F", "07 1D",
    "51 0E", "07 20", "07 25", "12 4A", "07 2A", "07 28", "51 10", "07 26", "07 27", "07 13",
};
// clang-format on
const Requests kRead30FromD = {"07 2B", "07 2C", "93 00", "07 2D", "07 2E"};
// Revision D reads kRead30 followed by kRead30FromD; revision F adds these four after both.
const Requests kRead30FromF = {"51 12", "51 13", "07 31", "07 32"};

// The page's write (injector MATRIX (2ohms): its drive profile first), before the read-back.
// clang-format off
const Requests kWriteOld = {
    "15 01 E6 26 07 0A 0A 52 60 00 FF 01 76", "08 02 1C", "04", "08 03", "08 04", "08 07", "08 10", "08 11",
    "08 17", "08 12", "08 15", "08 05", "08 14", "08 01", "52 07", "52 06", "08 0A", "08 0B", "08 0C",
    "52 09", "52 08", "52 0A", "08 08", "08 1B", "08 1C",
};
// clang-format on
// The wizard's write, with the revision each request comes with (parameters a revision does not
// read are not written to it either).
// clang-format off
const std::pair<const char*, char> kWrite30[] = {
    {"15 01 E6 26 07 0A 0A 52 60 00 FF 01 76", 0}, {"16 4A 00 03", 0}, {"08 20", 0}, {"08 23", 0}, {"08 2B", 'D'},
    {"08 1F", 0}, {"08 25", 0}, {"08 2C", 'D'}, {"08 2A", 0}, {"08 26", 0}, {"08 27", 0}, {"D9", 0}, {"52 0B", 0},
    {"52 0C", 0}, {"08 1D", 0}, {"08 21", 0}, {"08 28", 0}, {"52 10", 0}, {"52 13", 'F'}, {"52 12", 'F'},
    {"08 31", 'F'}, {"08 32", 'F'},
};
// clang-format on

Requests Write30(char revision) {
    // Entries marked 0 pass for every revision, since any letter compares above 0; others need the
    // letter to be at least theirs. Of the 22 entries, B keeps 16, D adds the two 'D' ones for 18,
    // and F keeps all 22.
    Requests r;
    for (const auto& [request, since] : kWrite30)
        if (revision >= since) r.push_back(request);
    return r;
}

// The left list is taken by value, so the constant lists stay unchanged when concatenated.
Requests operator+(Requests a, const Requests& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ConfigOverSimulator : public ::testing::Test {
protected:
    void Start(const std::string& firmware, const std::string& revision) {
        // The same log path is reused by every case of a test, so Mark takes the line count after
        // connecting and ExpectSince sees only what follows the connection.
        logPath = ::testing::TempDir() + "zefrosim-config-" + std::to_string(::getpid()) + ".log";
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH,
                              {"--fw", firmware, "--rev", revision, "--no-pace", "--log", logPath}, error))
            << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        // Emptying data and clearing LinkOk makes Connect run a full connection against the new
        // simulator.
        data = TZefroData{};
        manager.Link.LinkOk = false;
        ASSERT_TRUE(session::Connect(manager, 1));
        Mark();
    }
    void TearDown() override {
        sim.Stop();
        ::unlink(logPath.c_str());
    }
    std::vector<std::string> Logged() const {
        std::ifstream in(logPath);
        std::vector<std::string> requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5, line.size() - 5 - 3));
        return requests;
    }
    void Mark() { mark = Logged().size(); }
    // The requests since the mark, each compared on the length of its expected prefix.
    void ExpectSince(const Requests& expected) {
        const auto all = Logged();
        // min keeps the start inside the log when it holds fewer lines than the mark.
        const Requests got(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
        // The count is checked first so a length mismatch prints the whole list; each request is
        // then compared on the length of its expected text, so "08 1D 01" matches a longer logged
        // request.
        ASSERT_EQ(got.size(), expected.size()) << Joined(got);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].substr(0, expected[i].size()), expected[i])
                << "request " << i << ": " << Joined(got);
        // Moving the mark lets consecutive calls check consecutive stretches of the log.
        Mark();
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
    TDevData dev{data, manager};
    std::string logPath;
    size_t mark = 0;
};

TEST_F(ConfigOverSimulator, ReadsRequestExactlyTheirFamilysParametersInOrder) {
    const struct {
        const char* Firmware;
        const char* Revision;
        Requests Expected;
        // clang-format off
    } cases[] = {
        {"14", "C", kReadOld},
        {"15", "D", kReadOld},
        {"15", "E", kReadOld},
        {"30", "B", kRead30},
        {"30", "D", kRead30 + kRead30FromD},
        {"30", "F", kRead30 + kRead30FromD + kRead30FromF},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each case is labelled by firmware and revision, such as "30D", and starts and stops its
        // own simulator; TearDown then stops the last one once more.
        SCOPED_TRACE(std::string(c.Firmware) + c.Revision);
        Start(c.Firmware, c.Revision);
        EXPECT_TRUE(dev.ReadConfiguration());
        ExpectSince(c.Expected);
        sim.Stop();
    }
}

TEST_F(ConfigOverSimulator, OptionByteBeforeRevisionCIsTakenAsModelAtIdleOnly) {
    for (const char* rev : {"B", "C"}) {
        SCOPED_TRACE(rev);
        Start("30", rev);
        // The same option byte goes to both revisions; B reports it as model at idle only
        // (UseOnIdleModel 1, the other two 0), C as FuelOverlap and TredltAndLoad set.
        ASSERT_TRUE(manager.WriteByteParam(37, 0b00010100));
        ASSERT_TRUE(dev.ReadConfiguration());
        EXPECT_EQ(data.UseOnIdleModel, rev[0] == 'B' ? 1 : 0);
        EXPECT_EQ(data.FuelOverlap, rev[0] == 'B' ? 0 : 1);
        EXPECT_EQ(data.TredltAndLoad, rev[0] == 'B' ? 0 : 1);
        sim.Stop();
    }
}

// The page's choices for a family 14/15 controller, every field away from the factory values.
config::TConfigChoices PageChoices() {
    config::TConfigChoices c;
    // clang-format off
    c.Values = {
        {"T", 58}, {"RPM", 56100}, {"MicroInjectionTime", 131}, {"InjTypeName", 28}, {"InjSW", 4},
        {"ReserveType", 2}, {"FuelType", 1}, {"RPMsource", 3}, {"EngineType", 1}, {"LowPD", 15}, {"LowPT", 85},
        {"NoSeqential", 1}, {"SemiGasControl", 1}, {"MicroInjection", 1}, {"HemiEngine", 1}, {"TuningMode", 1},
        {"PetrolInjPlusControl", 1}, {"ExternalEmulator", 1}, {"LambdaType", 4}, {"EngineCubicCapacity", 1998},
        {"Power", 110}, {"NozzleSize", 27}, {"RedType", 3}, {"InjSystemType", 2}, {"EmulatorSwitchDelay", 1500},
        {"IdleHotTb", 468}, {"PostValveDelay", 3000}, {"RPMSourceType", 1}, {"MasterMode", 1},
        {"PressureSensorType", 1}, {"AlwaysStartOnGas", 1}, {"RPMWireNotConnect", 1},
    };
    // clang-format on
    return c;
}

TEST_F(ConfigOverSimulator, PageWriteSendsItsSequenceAndReadsBackWhatItWrote) {
    const struct {
        const char* Firmware;
        const char* Revision;
        Requests Extra;
        // clang-format off
    } cases[] = {
        {"14", "C", {}},
        {"15", "D", {"08 1D 01"}},
        {"15", "E", {"08 1D 01", "08 1E 01"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Firmware) + c.Revision);
        Start(c.Firmware, c.Revision);
        const auto choices = PageChoices();
        // The log must show the page write, then each revision's extra requests, then the complete
        // old read done as read-back.
        const auto result = config::WriteOldConfiguration(dev, manager, choices);
        EXPECT_EQ(result.Outcome, config::EWriteOutcome::Written);
        EXPECT_TRUE(result.ReadBackOk);
        ExpectSince(kWriteOld + c.Extra + kReadOld);
        // Keys whose field the revision lacks are skipped: AlwaysStartOnGas before D,
        // RPMWireNotConnect before E, and on firmware 14 both plus PressureSensorType. RPM 56100
        // reads back as 56100 & 0x3FFF = 6948.
        for (const auto& [key, value] : choices.Values) {
            const bool revisionField =
                std::string(key) == "AlwaysStartOnGas" || std::string(key) == "RPMWireNotConnect";
            if (revisionField && std::string(c.Revision) < (key == "AlwaysStartOnGas" ? "D" : "E")) continue;
            if (std::string(c.Firmware) == "14" && (revisionField || key == "PressureSensorType")) continue;
            // The switch RPM reads back in 14 bits.
            EXPECT_EQ(dev.Get(key), key == "RPM" ? (value & 0x3FFF) : value) << key;
        }
        // These fields are checked apart from the choices, which hold neither InjType nor InjMask
        // as keys.
        EXPECT_EQ(data.InjType, 3);
        EXPECT_EQ(data.InjMask, 0x0F);
        sim.Stop();
    }
}

TEST_F(ConfigOverSimulator, WizardWriteSendsItsSequenceAndReadsBackWhatItWrote) {
    config::TConfigChoices c;
    // clang-format off
    c.Values = {
        {"T", 44}, {"RPM", 16028}, {"MicroInjectionTime", 75}, {"InjSW", 6}, {"InjTypeName", 28}, {"FuelType", 1},
        {"LowPD", 20}, {"LowPT", 47}, {"NoSeqential", 1}, {"SemiGasControl", 1}, {"HemiEngine", 1},
        {"PetrolInjPlusControl", 1}, {"ExternalEmulator", 1}, {"LambdaType", 6}, {"EngineCubicCapacity", 2998},
        {"Power", 190}, {"NozzleSize", 38}, {"RedType", 4}, {"InjSystemType", 1}, {"EmulatorSwitchDelay", 2500},
        {"GasTempSensorInFlow", 0}, {"PostValveDelay", 150}, {"RPMSourceType", 1}, {"MasterMode", 1},
        {"PressureSensorType", 4}, {"RPM<", 1}, {"RPM>", 1}, {"LoadP>", 1}, {"RisingT", 1}, {"AdaptationMode", 1},
        {"AlWorkOnGas", 1}, {"Tgas<", 1}, {"TuningMode", 1}, {"ReserveType", 3}, {"RPM<val", 1300},
        {"RPM>val", 5500}, {"LoadP>val", 85}, {"Tgas<val", 203}, {"Tgas<&Load_Lval", 65}, {"Tred<&Load", 1},
        {"RPMWireNotConnect", 1}, {"FuelOverlap", 1}, {"GasInjHeating", 1}, {"PreinjectionProcessDuringCutOff", 1},
        {"MinPressDuringCuttOffForPreinjections", 207}, {"MinTredForGasInjHeating", 128},
        {"Tred<&Load_Tredval", 44}, {"Tred<&Load_Lval", 35}, {"MaxCyclesMixedFuel", 4}, {"MaxTimeMixedFuel", 1309},
        {"InjTimeForEnrichmentDuringCutOff", 561}, {"MaxRpmForEnrichmentDuringCutOff", 3200},
        {"MazdaEnrichmentPercentage", -45}, {"PreinjectionsDuringCutOffForLowRPMEnabled", 1},
        {"MazdaIgnitionTypeCorrEnabled", 1},
    };
    // clang-format on
    c.CapTieShown = true;
    // CapTieEnabled is only added here, together with CapTieShown, outside the initializer list.
    c.Values["CapTieEnabled"] = 1;
    for (const char* rev : {"B", "D", "F"}) {
        SCOPED_TRACE(rev);
        Start("30", rev);
        EXPECT_EQ(config::WriteConfiguration30(dev, manager, c).Outcome, config::EWriteOutcome::Written);
        // Only the write sequence is expected, with no read after it; the values are checked after
        // a separate fresh connection with emptied data.
        ExpectSince(Write30(rev[0]));

        data = TZefroData{};
        manager.Link.LinkOk = false;
        ASSERT_TRUE(session::Connect(manager, 1));
        for (const auto& [key, value] : c.Values) {
            // What an older revision does not read stays unread.
            const bool fromD = key == "Tgas<&Load_Lval" || key == "MinPressDuringCuttOffForPreinjections";
            const bool fromF =
                key == "InjTimeForEnrichmentDuringCutOff" || key == "MaxRpmForEnrichmentDuringCutOff" ||
                key == "MazdaEnrichmentPercentage" || key == "PreinjectionsDuringCutOffForLowRPMEnabled" ||
                key == "MazdaIgnitionTypeCorrEnabled";
            // Revision letters compare as strings, so "B" < "D" skips the D fields on B, and only
            // F reads the F fields.
            if ((fromD && std::string(rev) < "D") || (fromF && std::string(rev) < "F")) continue;
            // Below revision C the option byte reads as "model at idle only".
            const bool optionByte = key == "Tred<&Load" || key == "RPMWireNotConnect" ||
                                    key == "FuelOverlap" || key == "GasInjHeating" ||
                                    key == "PreinjectionProcessDuringCutOff";
            // Of the revisions tested, only B is below C, so only B skips the option byte keys.
            if (optionByte && std::string(rev) < "C") continue;
            // RPM 16028 is below 16384, so masking to 14 bits leaves it unchanged.
            EXPECT_EQ(dev.Get(key), key == "RPM" ? (value & 0x3FFF) : value) << key;
        }
        EXPECT_EQ(data.InjType, 3);
        EXPECT_EQ(data.InjSW, 6);
        EXPECT_EQ(data.CMActive & 0xFF, 3);
        sim.Stop();
    }
}

}  // namespace
