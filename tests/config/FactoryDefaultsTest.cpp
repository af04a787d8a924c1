// The factory settings of both families against zefrosim: the exact requests in order, the values
// that depend on the controller (its channels, its variant), what the controller holds afterwards,
// and a procedure that goes on past transfers the controller does not answer.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "comm/SharedPort.h"
#include "config/FactoryDefaults.h"
#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "session/Connection.h"

namespace {

using Requests = std::vector<std::string>;

Requests operator+(Requests a, const Requests& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Hex(std::initializer_list<int> bytes) {
    std::string s;
    char text[4];
    for (int b : bytes) {
        std::snprintf(text, sizeof text, s.empty() ? "%02X" : " %02X", b & 0xFF);
        s += text;
    }
    return s;
}

// A correction table's write: the command and its 20 signed percentages.
std::string Table(int command, std::initializer_list<int> values) {
    std::string s = Hex({command});
    for (int v : values) s += " " + Hex({v});
    return s;
}

// ---- The factory values as requests ("08 1E 68": byte parameter 30 = 104), without lead byte and
// checksum; a shorter string compares the beginning of the request.

// The memory cells both families write at their end, then the older family's own.
struct TCell {
    int Address;
    bool Word;
    int Value;
};
// clang-format off
const TCell kCells[] = {
    {36, true, 561}, {38, false, 37}, {39, false, 15}, {40, false, 0}, {41, false, 0}, {42, true, 19800},
    {44, false, 0}, {45, false, 255}, {46, true, 374}, {48, true, 935}, {50, false, 37}, {51, false, 22},
    {52, false, 0}, {53, false, 0}, {54, true, 21063}, {56, false, 0}, {57, false, 255}, {58, true, 374},
    {60, true, 935}, {62, false, 50}, {63, false, 20}, {64, false, 0}, {65, false, 0}, {66, true, 21064},
    {68, false, 0}, {69, false, 255}, {70, true, 374},
    {100, false, 200}, {101, false, 143}, {102, false, 92}, {103, false, 40},
    {104, false, 21}, {105, false, 47}, {106, false, 61}, {107, false, 72},
};
const TCell kOldCells[] = {{114, true, 512}, {116, true, 512}, {118, true, 1000}, {120, true, 0}, {122, false, 1}};
// clang-format on

Requests Cells(std::initializer_list<TCell> extra = {}) {
    Requests r;
    const auto add = [&](const TCell& c) {
        r.push_back(c.Word ? Hex({0x32, c.Address >> 8, c.Address, c.Value >> 8, c.Value})
                           : Hex({0x34, c.Address >> 8, c.Address, c.Value}));
    };
    for (const TCell& c : kCells) add(c);
    for (const TCell& c : extra) add(c);
    return r;
}

// Level sensor ZRV NIVO: the state LED, then set 1 (200, 143, 92, 40).
Requests LevelSensor(int panelLed) { return {Hex({0x08, 0x16, panelLed}), "37 C8 8F 5C 28 00"}; }

// ---- Older family, 4 channels, the injector list starting with MATRIX (5ohms)

// clang-format off
const Requests kOldPageWrite = {
    "15 01 76 26 08 0A 0A 52 59 00 FF 01 76",  // profile 11 of the injector's class 3
    "08 02 00", "04 64 DB 24 0F 07",             // 35 degrees, 400 rpm, four injectors, class 3 with ZRV NIVO
    "08 03 04", "08 04 39", "08 07 00", "08 10 00", "08 11 00", "08 17 96", "08 12 00", "08 15 00", "08 05 00",
    "08 14 00", "08 01 00", "52 07 00 00", "52 06 00 42", "08 0A 15", "08 0B 00", "08 0C 00", "52 09 01 F4",
    "52 08 00 00", "52 0A 01 F4", "08 08 00", "08 1B 00", "08 1C 02",
};
const Requests kOldReadBack = {
    "40 1C", "03 03", "07 02", "07 08", "51 07", "51 06", "07 0C", "51 08", "07 0B", "07 0A", "51 09",
    "51 0A", "07 03", "07 04", "07 07", "07 10", "07 11", "07 17", "07 12", "07 15", "07 05", "07 14",
    "07 1B", "07 13", "07 01", "07 1C", "07 1D", "07 1E", "35 00", "36 00", "07 16",
};
// Model1: slope 1.00, offset 1.0 ms, no bank correction, points 5 to 20 ms without enrichment.
const Requests kModel1 = {
    "16 01 04 00", "16 02 00 BB", "16 0B 04 00", "16 0C 00 00", "16 0D 00 00",
    "16 03 03 A7", "16 04 07 4E", "16 05 0A F5", "16 06 0E 9C",
    "16 07 10 00", "16 08 10 00", "16 09 10 00", "16 0A 10 00",
};
// clang-format on
const Requests kOldMapsAndCodes = {"34 00 C6 00", "34 00 C7 00", "14 14", "3F 01"};

// ---- Current family, 4 channels, variant 3: TARMIX IG1,IG2 (3ohms), class 3, profile 4

// clang-format off
const std::string kPressureFor100 = Table(0xD1, {102, 80, 60, 47, 33, 23, 15, 9, 0, -6, -10, -12, -16, -18, -22, -24, -26, -28, -31, -32});
const std::string kGasTempStandard = Table(0xD3, {-14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5});
const std::string kGasTempTable3 = Table(0xD3, {-14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 0, 2, 3, 4, 6, 8, 10, 12, 14, 15});
const std::string kRpmNone = Table(0xDA, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
const std::string kRpmStandard = Table(0xDA, {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 8, 10, 11, 12, 13, 14, 15, 16, 17});

// Steps 2 to 5: the record's values on their way, the block and the later parameters.
Requests Record30(const std::string& profile, const std::string& gasTemp, const std::string& block, bool revF) {
    Requests r = {profile, "08 1E 68", kPressureFor100, "08 2D 02", gasTemp, "08 20 01",
                  "08 25 41", "08 26 4D", "08 27 32", "52 10 02 EC", "08 28 01", "08 2A 9C", block,
                  "08 23 C3", "52 0B 01 90", "52 0C 1F 40", "08 1F 20", "08 1D 5A", "08 21 01", "16 4A 00 03",
                  "08 2C E2", "08 2B 32"};
    if (revF) r = r + Requests{"08 32 00", "52 13 02 EC", "52 12 09 C4", "08 31 00"};
    return r + Requests{"52 0E 00 00"};
}
// clang-format on

Requests StoredMapRead() {
    Requests r = {"31 00 C6"};
    for (int n = 0; n < 40; ++n) r.push_back(Hex({0xDC, n}));
    return r;
}

const Requests kModel2Read = {"95 00", "95 01", "07 2D", "07 2E", "07 1F", "51 0E", "07 1E", "D4 00", "D4 01",
                              "12 01", "12 02", "12 0B", "12 0C", "12 0D", "C0 00", "07 25", "C0 00"};

// The standard model of an injector whose recommended offset is 1.5 ms (281 ticks), written as the
// Model2 sheet writes it.
Requests Model2Write(const std::string& gasTemp) {
    return {"52 0E 00 00", "08 2D 02", "08 2E 01", "16 4A 00 03", gasTemp, "16 4A 00 03", kRpmNone, "07 1F",
            "08 1F 20", "08 1E 68", "52 08 00 00", kPressureFor100, "16 4A 00 03",
            // points at 0, 1.5, 4.5 ... ms on the line, the rest unused
            "96 00 00 00 01 19 01 19 02 31 03 4A 04 62", "96 01 FF FF FF FF", "16 01 04 00", "16 02 01 19",
            "16 0B 04 00", "16 0C 00 00", "16 0D 00 00", "D5 00 00 00 01 19 01 19 02 31 03 4A 04 62",
            "D5 01 FF FF FF FF", "C1 02 31 03 4A 04 62 05 7B", "08 25 41"};
}

class FactoryOverSimulator : public ::testing::Test {
protected:
    // Starts the simulator on the state (when given) and connects; with recordAs the record claims
    // that firmware instead.
    void Start(std::vector<std::string> args, const std::string& state = {}, uint8_t recordAs = 0) {
        const std::string base = ::testing::TempDir() + "zefrosim-factory-" + std::to_string(::getpid());
        logPath = base + ".log";
        dumpPath = base + ".dump";
        statePath = base + ".state";
        ::unlink(dumpPath.c_str());
        args.insert(args.end(), {"--no-pace", "--engine", "off", "--log", logPath, "--dump", dumpPath});
        if (!state.empty()) {
            std::ofstream(statePath) << state;
            args.insert(args.end(), {"--state", statePath});
        }
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        data = TZefroData{};
        manager.Link = TLinkState{};
        ASSERT_TRUE(session::Connect(manager, 1));
        if (recordAs != 0) data.FirmwareVersion = recordAs;
        mark = Logged().size();
    }
    void TearDown() override {
        sim.Stop();
        for (const auto& path : {logPath, dumpPath, statePath}) ::unlink(path.c_str());
    }

    // What the windows would hand over for the connected controller.
    config::TFactoryChoices Choices() const {
        config::TFactoryChoices c;
        c.CountListItems = protocol::CountItemsForHardware(data.InjHW);
        c.FirstInjectorCode = 0;  // MATRIX (5ohms)
        return c;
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
        const Requests got(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
        mark = all.size();
        return got;
    }
    // The requests since the last call, each compared on the length of the expected one.
    void ExpectSince(const Requests& expected) {
        const Requests got = Since();
        ASSERT_EQ(got.size(), expected.size()) << Joined(got);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].substr(0, expected[i].size()), expected[i])
                << "request " << i << ": " << Joined(got);
    }
    static std::string Joined(const Requests& r) {
        std::string s;
        for (const auto& x : r) s += "[" + x + "] ";
        return s;
    }
    // The simulator's settings at exit: "section/key" -> value text.
    std::map<std::string, std::string> Dump() {
        sim.Stop();
        std::map<std::string, std::string> values;
        std::ifstream in(dumpPath);
        std::string section;
        for (std::string line; std::getline(in, line);) {
            if (line.size() > 1 && line.front() == '[') {
                section = line.substr(1, line.size() - 2);
            } else if (const auto eq = line.find(" = "); eq != std::string::npos) {
                values[section + "/" + line.substr(0, eq)] = line.substr(eq + 3);
            }
        }
        return values;
    }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    TDevData dev{data, manager};
    std::string logPath, dumpPath, statePath;
    size_t mark = 0;
};

TEST_F(FactoryOverSimulator, OlderFamilySendsThePageWriteLevelSensorModelMapsCodesAndCells) {
    const struct {
        const char* Firmware;
        const char* Revision;
        Requests Extra;  // the page write's parameters of later revisions
    } cases[] = {
        {"14", "C", {}},
        {"15", "E", {"08 1D 00", "08 1E 00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Firmware) + c.Revision);
        Start({"--fw", c.Firmware, "--rev", c.Revision});
        const config::TFactoryResult result = config::WriteDefaultConfiguration145(dev, manager, Choices());
        EXPECT_TRUE(result.Ok()) << ::testing::PrintToString(result.Failed) << result.MissingKey;
        ExpectSince(kOldPageWrite + c.Extra + kOldReadBack + LevelSensor(0) + kModel1 + kOldMapsAndCodes +
                    Cells({kOldCells[0], kOldCells[1], kOldCells[2], kOldCells[3], kOldCells[4]}));
        EXPECT_EQ(data.InjSW, 4);
        EXPECT_EQ(data.NozzleSize, 21);
        sim.Stop();
    }
}

TEST_F(FactoryOverSimulator, CurrentFamilySendsItsStepsInOrderAndTheEnrichmentOnlyFromRevisionF) {
    const std::string profile4 = "15 03 4A 32 0D 0A 0A 52 52 00 FF 01 76";
    // Flags A class 3, four injectors, no lambda, micro-injections and tuning; 35 degrees, 400 rpm;
    // the injector, power 66 kW, sequential, nozzle 1,5 mm, both delays 500 ms, 0,5 s, 0,5 bar,
    // 1,6 ms, TX-30.
    const std::string block = "D9 03 0F 00 0A 64 DB 24 0B 00 00 00 42 00 00 01 00 0F 01 F4 01 F4 05 39 96 03";
    for (const char* rev : {"E", "F"}) {
        SCOPED_TRACE(rev);
        const bool revF = rev[0] == 'F';
        Start({"--fw", "30", "--rev", rev});
        const config::TFactoryResult result = config::WriteDefaultConfiguration30(dev, manager, Choices());
        EXPECT_TRUE(result.Ok()) << ::testing::PrintToString(result.Failed);
        ExpectSince(LevelSensor(0) + Record30(profile4, kGasTempStandard, block, revF) +
                    Requests{"DE 01", "DE 02", "DE 03", "DE 04"} + StoredMapRead() + Requests{"08 13 02"} +
                    kModel2Read + Model2Write(kGasTempStandard) + kModel2Read +
                    Requests{"16 4A 00 03", kPressureFor100, kGasTempStandard, kRpmStandard,
                             "94 00 00 00 00 00 00 00 00", "14 14", "3F 01"} +
                    Cells());
        EXPECT_EQ(data.InjSW, 4);
        EXPECT_EQ(data.InjMask, 15);
        EXPECT_EQ(data.MapRPMRange, 2);
        sim.Stop();
    }
}

TEST_F(FactoryOverSimulator, VariantAndChannelsChooseInjectorLedGasTableAndCount) {
    const struct {
        int IdentByte4;
        int Cylinders;
        uint8_t Injector;
        uint8_t PanelLed;
        std::string Profile;
        std::string GasTemp;
        uint8_t Count;
    } cases[] = {
        // VALTEK (3ohms): profile 7, the red state LED, gas-temperature table 3
        {19, 8, 2, 1, "15 03 11 32 0C 0A 0A 52 55 00 FF 01 76", kGasTempTable3, 8},
        // QUARZ JET: profile 10
        {4, 6, 5, 0, "15 02 8E 32 08 0A 0A 52 58 00 FF 01 76", kGasTempStandard, 6},
        // a variant of no row: MATRIX (5ohms), profile 11
        {7, 5, 0, 0, "15 01 76 26 08 0A 0A 52 59 00 FF 01 76", kGasTempStandard, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.IdentByte4);
        Start({"--fw", "30", "--cylinders", std::to_string(c.Cylinders)},
              "[ident]\n4 = " + std::to_string(c.IdentByte4) + "\n");
        const config::TFactoryResult result = config::WriteDefaultConfiguration30(dev, manager, Choices());
        EXPECT_TRUE(result.Ok()) << ::testing::PrintToString(result.Failed);
        const Requests got = Since();
        ASSERT_GT(got.size(), 6u);
        EXPECT_EQ(got[0], Hex({0x08, 0x16, c.PanelLed}));
        EXPECT_EQ(got[2], c.Profile);
        EXPECT_EQ(got[6], c.GasTemp);
        EXPECT_EQ(data.InjTypeName, c.Injector);
        EXPECT_EQ(data.PanelLED, c.PanelLed);
        EXPECT_EQ(data.InjSW, c.Count);
        EXPECT_EQ(data.InjMask, (1 << c.Count) - 1);
        sim.Stop();
    }
}

// Every setting away from the factory's, so that whatever the procedure misses shows.
const char* const kWornState = R"([config]
T = 58
RPM = 11220
InjMask = 15
Flags = 0xF1
FlagsCSpare = 0
CapTie = 1
[bytes]
3 = 20
4 = 94
10 = 33
12 = 3
17 = 0
19 = 6
21 = 0
22 = 1
28 = 1
29 = 60
30 = 151
31 = 0xDF
32 = 0
33 = 3
35 = 172
37 = 0x3C
38 = 28
39 = 90
40 = 4
42 = 88
43 = 80
44 = 160
45 = 4
46 = 4
49 = 236
50 = 3
[words]
6 = 140
7 = 2400
8 = 600
9 = 2500
10 = 5000
11 = 1800
12 = 3000
14 = 15
16 = 1870
18 = 3500
19 = 935
[cal]
1 = 1434
2 = 65500
11 = 1300
12 = 40
13 = 129
74 = 15
[model]
points = 0 300 500 900 1000 1700
template = 0 400 600 1000
idle = 500 700 900 1200
[corrections]
pressure = 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9
gastemp = 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9
rpm = 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9
[injectors]
table = 5 -5 5 -5 5 -5 5 -5
[memory]
36 = 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11
100 = 01 02 03 04 05 06 07 08
)";

TEST_F(FactoryOverSimulator, ControllerHoldsTheFactorySettingsWhateverItHeldBefore) {
    // The same controller from its factory state and from a worn one ends the same.
    Start({"--fw", "30", "--rev", "F"});
    EXPECT_TRUE(config::WriteDefaultConfiguration30(dev, manager, Choices()).Ok());
    const auto fromFactory = Dump();
    Start({"--fw", "30", "--rev", "F"}, kWornState);
    EXPECT_TRUE(config::WriteDefaultConfiguration30(dev, manager, Choices()).Ok());
    const auto fromWorn = Dump();
    ASSERT_FALSE(fromWorn.empty());
    for (const auto& [key, value] : fromFactory) EXPECT_EQ(fromWorn.at(key), value) << key;

    // And those are the factory values.
    const std::map<std::string, std::string> expected = {
        {"config/T", "100"},
        {"config/RPM", "56100"},
        {"config/InjMask", "15"},
        {"config/Flags", "3"},
        {"config/CapTie", "0"},
        {"bytes/19", "2"},
        {"bytes/22", "0"},
        {"bytes/30", "104"},
        {"bytes/31", "32"},
        {"bytes/37", "65"},
        {"bytes/45", "2"},
        {"bytes/46", "1"},
        {"words/14", "0"},
        {"cal/74", "3"},
        {"cal/2", "281"},
        {"corrections/rpm", "0 0 0 0 0 0 1 2 3 4 5 8 10 11 12 13 14 15 16 17"},
        {"corrections/gastemp", "242 244 246 247 248 251 252 254 255 0 1 1 1 2 2 2 3 3 4 5"},
        {"injectors/table", "0 0 0 0 0 0 0 0"},
        {"memory/100", "C8 8F 5C 28 15 2F 3D 48"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(fromWorn.at(key), value) << key;
}

TEST_F(FactoryOverSimulator, LockedControllerGetsOnlyTheLockStateAndTheCells) {
    Start({"--fw", "15", "--locked"});
    const config::TFactoryResult result = config::WriteDefaultConfiguration145(dev, manager, Choices());
    EXPECT_TRUE(result.Ran);
    ExpectSince(Requests{"3F 01"} +
                Cells({kOldCells[0], kOldCells[1], kOldCells[2], kOldCells[3], kOldCells[4]}));
}

TEST_F(FactoryOverSimulator, TransfersNotAnsweredAreNamedAndTheRestStillGoesOut) {
    // An older controller taken for a current one does not answer the configuration block: from
    // there on nothing is answered, yet every request goes out and each is named.
    Start({"--fw", "15"}, {}, Firmware30);
    const config::TFactoryResult result = config::WriteDefaultConfiguration30(dev, manager, Choices());
    EXPECT_TRUE(result.Ran);
    EXPECT_FALSE(result.Ok());
    ASSERT_FALSE(result.Failed.empty());
    EXPECT_EQ(result.Failed.front(), "D9 configuration block");
    EXPECT_EQ(result.Failed.back(), "34 00 6B memory");
    // Requests sent without waiting for an answer reach the simulator's log a little later.
    Requests got;
    for (int tries = 0; tries < 100 && (got.empty() || got.back() != "34 00 6B 48"); ++tries) {
        ::usleep(20000);
        got = Logged();
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "34 00 6B 48");
}

}  // namespace
