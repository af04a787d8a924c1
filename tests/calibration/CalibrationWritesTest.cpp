// The correction tables' read and write and the Model2 write against zefrosim: the exact requests
// per revision, what reads back afterwards, and what a transfer that is not answered does.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "calibration/Corrections.h"
#include "calibration/Model2Write.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"

namespace calibration {
namespace {

using Requests = std::vector<std::string>;

// A request as the simulator logs it (without lead byte and checksum), compared on the length of
// Frame, and the name a failure of it carries.
struct TExpected {
    // The simulator's log format for this request, compared only on its first Frame.size()
    // characters. So "D1 5A" accepts a full table write that begins with those bytes.
    const char* Frame;
    // The text expected in TTransferResult::Failed when this request fails. It is checked only by
    // FailedTransferStopsTheModel2WriteAndIsNamed, and left empty elsewhere.
    const char* Name;
};
using Expected = std::vector<TExpected>;

// a is taken by value, so the left list is copied and extended. Model2Write builds its request
// sequence from these concatenations.
Expected operator+(Expected a, const Expected& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CalibrationOverSimulator : public ::testing::Test {
protected:
    // Starts the simulator and connects, or only opens the port for a record of the revision (a
    // line with faults).
    void Start(std::vector<std::string> args, const char* openAsRevision = nullptr) {
        const std::string base = ::testing::TempDir() + "zefrosim-cor-" + std::to_string(::getpid());
        logPath = base + ".log";
        statePath = base + ".state";
        // The simulator starts from the state member's contents. Tests that need a particular
        // controller set it first, as the Model2 test does with kState.
        std::ofstream(statePath) << state;
        args.insert(args.end(), {"--no-pace", "--log", logPath, "--state", statePath});
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        // Start runs once per loop case in a single fixture, so data and the link state from the
        // previous case are cleared here.
        data = TZefroData{};
        manager.Link = TLinkState{};
        // Without a revision a real handshake is made. Otherwise the port is only opened and the
        // firmware, revision letter and LinkOk are set by hand. That lets the program act as that
        // revision even when the simulator drops everything or reports another revision.
        if (openAsRevision == nullptr) {
            ASSERT_TRUE(session::Connect(manager, 1));
        } else {
            port.Open();
            data.FirmwareVersion = Firmware30;
            data.RevisionLetter = openAsRevision;
            manager.Link.LinkOk = true;
        }
        // Requests logged by the connection itself are skipped, so the first Since returns only
        // what the test sends.
        mark = Logged().size();
    }
    // Called at the end of each loop case and again from TearDown.
    void Stop() {
        sim.Stop();
        ::unlink(logPath.c_str());
        ::unlink(statePath.c_str());
    }
    void TearDown() override { Stop(); }

    Requests Logged() const {
        std::ifstream in(logPath);
        Requests requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5, line.size() - 5 - 3));
        return requests;
    }
    // The requests since the last call. Requests sent on a link taken as lost go out without
    // waiting for their replies: up to a moment is given for the simulator to log at least count.
    Requests Since(size_t count = 0) {
        auto all = Logged();
        // This polls at most 100 times at 20 ms, about two seconds, until mark + count requests
        // are logged. With count 0 the log is read only once.
        for (int i = 0; i < 100 && all.size() < mark + count; ++i) {
            ::usleep(20000);
            all = Logged();
        }
        // min keeps the start inside the log if it holds fewer lines than mark.
        const Requests got(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
        mark = all.size();
        return got;
    }
    void ExpectSince(const Expected& expected) {
        // The expected count is passed on, so the wait covers requests whose replies were never
        // awaited.
        const auto got = Since(expected.size());
        // The count must match exactly. On failure the message lists every request actually
        // logged.
        ASSERT_EQ(got.size(), expected.size()) << Joined(got);
        for (size_t i = 0; i < got.size(); ++i) {
            const std::string frame = expected[i].Frame;
            EXPECT_EQ(got[i].substr(0, frame.size()), frame) << "request " << i << ": " << Joined(got);
        }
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
    std::string statePath;
    std::string state;
    // The number of requests already logged as of the last Start or Since.
    size_t mark = 0;
};

// ---------------------------------------------------------------- corrections

// clang-format off
constexpr TCorrectionTable kCps = {90, 70, 50, 30, 10, 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -128};
constexpr TCorrectionTable kCpcol = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 127};
// clang-format on

TEST_F(CalibrationOverSimulator, CorrectionsWriteAndReadEveryTableTheRevisionHas) {
    // The simulator keeps the manifold table from revision F; the program exchanges it from G.
    const struct {
        const char* Revision;
        Expected Write;
        Expected Read;
    } cases[] = {
        {"F",
         {{"16 4A 00 0D", ""}, {"D1 5A 46 32 1E 0A 00 FF FE", ""}, {"D3 FA FA FB", ""}, {"DA 00 00", ""}},
         {{"12 4A", ""}, {"D0 00", ""}, {"D2 00", ""}, {"DB 00", ""}}},
        {"G",
         {{"16 4A 00 0D", ""}, {"D1 5A", ""}, {"98 01 02 03", ""}, {"D3 FA", ""}, {"DA 00", ""}},
         {{"12 4A", ""}, {"D0 00", ""}, {"97 00", ""}, {"D2 00", ""}, {"DB 00", ""}}},
    };
    // Revision F is expected to leave out request 98 and the read of 97. Revision G adds both
    // between the CPS and CTG tables.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Revision);
        Start({"--fw", "30", "--rev", c.Revision});
        // The pressure, RPM and manifold bits together make 0x0D, which is written as "16 4A 00
        // 0D" and expected back from the read.
        data.CMActive = ActiveGasPressure | ActiveRpm | ActiveManifold;
        StoreTable(data.CPS, kCps);
        StoreTable(data.CPCOL, kCpcol);
        StoreTable(data.CTG, GasTempTable4);
        StoreTable(data.CRPM, RpmLarge);
        const TTransferResult written = WriteCorrections(manager);
        EXPECT_TRUE(written.Ok) << written.Failed;
        ExpectSince(c.Write);

        // Everything is cleared, so only the read can bring the values back.
        data.CMActive = 0;
        StoreTable(data.CPS, {});
        StoreTable(data.CPCOL, {});
        StoreTable(data.CTG, {});
        StoreTable(data.CRPM, {});
        const TTransferResult read = ReadCorrections(manager);
        EXPECT_TRUE(read.Ok) << read.Failed;
        ExpectSince(c.Read);
        EXPECT_EQ(data.CMActive, 0x0D);
        EXPECT_EQ(TableOf(data.CPS), kCps);
        // Below revision G the table is left as it was.
        EXPECT_EQ(TableOf(data.CPCOL), c.Revision[0] == 'G' ? kCpcol : TCorrectionTable{});
        EXPECT_EQ(TableOf(data.CTG), GasTempTable4);
        EXPECT_EQ(TableOf(data.CRPM), RpmLarge);
        Stop();
    }
}

TEST_F(CalibrationOverSimulator, CorrectionsWriteSendsEveryTableAfterAFailure) {
    // The simulator drops every request, and the program is opened as G without a handshake. All
    // five write requests, including G's 98, still go out.
    Start({"--fw", "30", "--rev", "F", "--fault", "drop:100"}, "G");
    const TTransferResult result = WriteCorrections(manager);
    EXPECT_FALSE(result.Ok);
    // Failed names every failed request, separated by commas, in the order they were sent.
    EXPECT_EQ(result.Failed, "16 4A CMActive, D1 CPS, 98 CPCOL, D3 CTG, DA CRPM");
    ExpectSince({{"16 4A", ""}, {"D1", ""}, {"98", ""}, {"D3", ""}, {"DA", ""}});

    // A read stops at its first failure.
    const TTransferResult read = ReadCorrections(manager);
    // Unlike the write, only the first read request is sent.
    EXPECT_EQ(read.Failed, "12 4A CMActive");
    ExpectSince({{"12 4A", ""}});
}

TEST_F(CalibrationOverSimulator, GasTempResetSetsTheVariantWhereThereIsOneAndSendsTheLocationsTable) {
    constexpr const char* kTable3 = "D3 F2 F4 F6 F7 F8 FB FC FE FF 00 00 02 03 04 06 08 0A 0C 0E 0F";
    constexpr const char* kStandard = "D3 F2 F4 F6 F7 F8 FB FC FE FF 00 01 01 01 02 02 02 03 03 04 05";
    constexpr const char* kTable4 = "D3 FA FA FB FB FC FC FD FD FE FF 00 01 01 02 02 02 03 03 04 05";
    const struct {
        const char* Revision;
        bool InFlow;
        uint8_t IdentByte4;
        bool SetVariant;
        Expected Sent;
        uint8_t TgasCorType;  // starts at 4
    } cases[] = {
        {"D", true, 19, true, {{"08 2D 02", ""}, {kTable3, ""}}, 2},
        {"D", false, 19, true, {{"08 2D 03", ""}, {kTable4, ""}}, 3},
        {"D", true, 0, false, {{kStandard, ""}}, 4},
        {"C", false, 0, true, {{kTable4, ""}}, 4},
    };
    // With the variant set, revision D in flow writes variant 2 and table 3, and out of flow
    // writes 3 and table 4. With IdentByte4 0 no variant is written, the standard table is sent
    // and 4 stays. Revision C writes only table 4 and keeps 4 despite SetVariant.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Revision) + (c.InFlow ? " in flow " : " ") + std::to_string(c.IdentByte4));
        // The simulator always runs as F. The program is opened as the case's revision, so only
        // the program's choice of requests is under test.
        Start({"--fw", "30", "--rev", "F"}, c.Revision);
        data.GasTempSensorInFlow = c.InFlow ? 1 : 0;
        data.IdentByte4 = c.IdentByte4;
        // VariantLarge is the starting value of 4 given in the TgasCorType column's comment.
        data.TgasCorType = VariantLarge;
        const TTransferResult result = ResetGasTempCorrections(manager, c.SetVariant);
        EXPECT_TRUE(result.Ok) << result.Failed;
        ExpectSince(c.Sent);
        EXPECT_EQ(data.TgasCorType, c.TgasCorType);
        Stop();
    }
}

// ---------------------------------------------------------------- Model2 write

TModel2Page Page() {
    // Several fields map straight to expected frames. WorkPress 113 is 0x71 in "08 1E 71",
    // CorrectionMask 0x03 appears in "16 0D 00 03", and CorrectionPercent 5 reads back as
    // CorrectionMult 1.05.
    TModel2Page p;
    p.Points = {{0, 1.0}, {1.5, 2.6}, {4.5, 5.9}, {8.0, 9.8}, {15.0, 17.5}};
    p.Shift = 1.0;
    p.P1 = {3.0, 4.2};
    p.P2 = {6.0, 7.5};
    p.CorrectionPercent = 5;
    p.CorrectionOffset = 0.2;
    p.CorrectionMask = 0x03;
    p.TgasCorIndex = 2;  // "Mała"
    p.RpmCorIndex = 3;   // "Duża"
    p.WorkPress = 113;   // 1,10 bar
    p.IdleTime = 2.5;
    p.WithIdlePoints = false;
    p.UseOnIdleModel = true;
    p.Adaptation = true;
    p.WizardPassedStep3 = true;
    p.CopyFlag = true;
    return p;
}

// The controller as it starts: markers with bit 2, the pressure and manifold corrections active,
// a switch byte with two options, the fuel overlap option.
constexpr const char* kState =
    "[words]\n14 = 4\n"
    "[cal]\n74 = 9\n"
    "[bytes]\n31 = 0x81\n37 = 0x10\n";

// The model points of Page(), line 0; line 1 holds no point.
constexpr const char* kPointsLine0 =
    "00 00 00 BB 01 19 01 E6 03 4A 04 4F 05 D8 07 29 0A F5 0C C9 "
    "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF";

// clang-format off
// Markers: bit 3 (no idle points) and bit 0 (wizard step 3) added to bit 2.
const Expected kMarkers = {{"52 0E 00 0D", "52 0E Markers"}};
const Expected kSwitchOnly = {
    {"12 4A",       "12 4A CMActive"},
    {"16 4A 00 0D", "16 4A CMActive"},  // the RPM correction switched on
};
const Expected kVariants = {
    {"08 2D 03",    "08 2D TgasCorType"},
    {"08 2E 04",    "08 2E RPMCorType"},
    {"16 4A 00 03", "16 4A CMActive"},  // gas temperature on, manifold off
    {"D3 FA FA FB FB FC FC FD FD FE FF 00 01 01 02 02 02 03 03 04 05", "D3 CTG"},
    {"16 4A 00 07", "16 4A CMActive"},  // engine speed on
    {"DA 00 00 00 00 00 00 01 03 04 05 06 09 0B 0C 0D 0F 12 14 17 19", "DA CRPM"},
    {"07 1F",       "07 1F AdaptationMode"},
    {"08 1F C1",    "08 1F AdaptationMode"},
};
const Expected kPressure = {
    {"08 1E 71",    "08 1E WorkPress"},
    {"52 08 01 D4", "52 08 IdleHotTb"},  // 2,5 ms
    {"D1 66 66 50 3C 2F 21 17 0F 09 00 FA F6 F4 F0 EE EA E8 E6 E4 E1", "D1 CPS"},
};
const Expected kTemplate = {
    {"96 00 00 00 00 BB", "96 00 template points 0-9"},
    {"96 01 FF FF",       "96 01 template points 10-19"},
};
const Expected kModel = {
    {"16 01 04 63", "16 01 Mult"},  // (36,8 - 5 x 1,0) / 29
    {"16 02 00 BB", "16 02 Offset"},
    {"16 0B 04 33", "16 0B CorrectionMult"},
    {"16 0C 00 25", "16 0C CorrectionOffset"},
    {"16 0D 00 03", "16 0D CorrectionMask"},
    {"D5 00 ",      "D5 00 model points 0-9"},
    {"D5 01 FF FF", "D5 01 model points 10-19"},
    {"C1 02 31 03 11 04 62 05 7B", "C1 P1X P1Y P2X P2Y"},
    {"08 25 11",    "08 25 UseOnIdleModel"},  // the fuel overlap kept
};
// clang-format on

// The whole write: the activity it leaves has the pressure bit set and the manifold bit gone.
Expected Model2Write(bool fromD) {
    // From revision D the write adds the variants and the template and leaves activity 0x07.
    // Revision C sends only the switch pair and leaves 0x05.
    if (fromD)
        return kMarkers + kVariants + kPressure + Expected{{"16 4A 00 07", "16 4A CMActive"}} + kTemplate +
               kModel;
    return kMarkers + kSwitchOnly + kPressure + Expected{{"16 4A 00 05", "16 4A CMActive"}} + kModel;
}

TEST_F(CalibrationOverSimulator, Model2WriteSendsTheRevisionsOrderAndReadsBackWhatItWrote) {
    state = kState;
    const struct {
        const char* Revision;
        bool FromD;
    } cases[] = {{"C", false}, {"D", true}, {"F", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Revision);
        Start({"--fw", "30", "--rev", c.Revision});
        const TModel2WriteResult result = WriteModel2(manager, Page());
        EXPECT_TRUE(result.Transfer.Ok) << result.Transfer.Failed;
        // Only writes that send the template (revision D and later) consume the copy flag.
        EXPECT_EQ(result.CopyConsumed, c.FromD);
        const Expected expected = Model2Write(c.FromD);
        ExpectSince(expected);
        // ExpectSince checked the D5 00 request only on its prefix, so the full points line is
        // taken from the whole log.
        const auto sent = Logged();
        const auto line0 =
            std::find_if(sent.begin(), sent.end(), [](auto& r) { return r.rfind("D5 00", 0) == 0; });
        ASSERT_NE(line0, sent.end());
        EXPECT_EQ(line0->substr(6), kPointsLine0);

        const TZefroData written = data;
        data = TZefroData{};
        // Firmware and revision survive the reset because no new connection is made to set them
        // again.
        data.FirmwareVersion = written.FirmwareVersion;
        data.RevisionLetter = written.RevisionLetter;
        const TTransferResult read = ReadModel2(manager);
        EXPECT_TRUE(read.Ok) << read.Failed;
        for (int i = 0; i < ModelPointCount; ++i) {
            EXPECT_EQ(data.ModelPoints[i].X, written.ModelPoints[i].X) << i;
            EXPECT_EQ(data.ModelPoints[i].Y, written.ModelPoints[i].Y) << i;
            // The template read from revision D equals the model written. Revision C never sent a
            // template, so it reads back as zero.
            EXPECT_EQ(data.TemplatePoints[i].X, c.FromD ? written.ModelPoints[i].X : 0) << i;
        }
        // Index 4 is Page()'s fifth point {15.0, 17.5}. Index 5 is the first unused slot, read
        // back from the FF FF filler.
        EXPECT_EQ(data.ModelPoints[4].Y, 3273);
        EXPECT_EQ(data.ModelPoints[5].X, 65535);
        // 31.8 is 36.8, the sum of the five point Y values, minus 5 times Shift 1.0.
        EXPECT_NEAR(data.Mult, 31.8 / 29, 1.0 / 1024);
        EXPECT_DOUBLE_EQ(data.Offset, 1.0);
        EXPECT_NEAR(data.CorrectionMult, 1.05, 1.0 / 1024);
        EXPECT_NEAR(data.P2Y, 7.5, 1.0 / 187);
        EXPECT_EQ(data.WorkPress, 113);
        EXPECT_EQ(data.UseOnIdleModel, 1);
        if (c.FromD) {
            EXPECT_EQ(data.Markers, 0x0D);
            EXPECT_EQ(data.TgasCorType, VariantSmall);
            EXPECT_EQ(data.RPMCorType, VariantLarge);
            EXPECT_EQ(data.AdaptationMode, 1);
        }
        Stop();
    }
}

TEST_F(CalibrationOverSimulator, FailedTransferStopsTheModel2WriteAndIsNamed) {
    const Expected expected = Model2Write(true);
    const struct {
        const char* Fault;
        bool Midway;
    } cases[] = {{"drop:100", false}, {"drop:10", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fault);
        Start({"--fw", "30", "--rev", "D", "--fault", c.Fault, "--seed", "5"}, "D");
        const TModel2WriteResult result = WriteModel2(manager, Page());
        // The write has already returned, so the log is read once with no wait.
        const auto sent = Since();
        EXPECT_FALSE(result.Transfer.Ok);
        EXPECT_FALSE(result.CopyConsumed);
        ASSERT_FALSE(sent.empty());
        ASSERT_LT(sent.size(), expected.size());
        // The write stops at its first unanswered request. So the last logged request is the
        // failed one, and the expected entry at the same index gives its name.
        const TExpected& last = expected[sent.size() - 1];
        // Only the first byte of the frame is compared.
        EXPECT_EQ(sent.back().substr(0, 2), std::string(last.Frame).substr(0, 2));
        EXPECT_EQ(result.Transfer.Failed, last.Name);
        EXPECT_EQ(sent.size() > 1, c.Midway) << Joined(sent);
        Stop();
    }
}

}  // namespace
}  // namespace calibration
