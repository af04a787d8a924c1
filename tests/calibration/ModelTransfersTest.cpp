// The model's transfer sequences against zefrosim: the exact requests of the Model1 write and of
// the reads, what reads back after a write, and a write that stops at the transfer that failed.

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "calibration/ModelTransfers.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "protocol/ModelParams.h"
#include "session/Connection.h"

namespace calibration {
namespace {

using Requests = std::vector<std::string>;

// The Model1 write of Model1Record(), as the simulator logs the requests (without lead byte and
// checksum).
// clang-format off
const Requests kModel1Write = {
    "16 01 04 66", "16 02 00 BB", "16 0B 04 7B", "16 0C FF A2", "16 0D 00 A5", "16 03 02 EC", "16 04 06 93",
    "16 05 0A 3A", "16 06 0D E1", "16 07 0F 33", "16 08 11 9A", "16 09 10 00", "16 0A 14 00",
};
// There is one name per request of kModel1Write, in the same order, so the count of requests sent
// picks the name a failed write must report.
const Requests kModel1WriteNames = {
    "16 01 Mult", "16 02 Offset", "16 0B CorrectionMult", "16 0C CorrectionOffset", "16 0D CorrectionMask",
    "16 03 P1", "16 04 P2", "16 05 P3", "16 06 P4", "16 07 E1", "16 08 E2", "16 09 E3", "16 0A E4",
};
// clang-format on
const Requests kModel1Read = {"10 10", "12 0B", "12 0C", "12 0D"};

// A Model2 read sends these requests first from revision D on; earlier revisions send only
// kModel2.
const Requests kModel2FromD = {"95 00", "95 01", "07 2D", "07 2E", "07 1F", "51 0E"};
const Requests kModel2 = {"07 1E", "D4 00", "D4 01", "12 01", "12 02",
                          "12 0B", "12 0C", "12 0D", "C0 00", "07 25"};

// The left list is taken by value and extended, so neither operand changes.
Requests operator+(Requests a, const Requests& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sets the thirteen fields named in kModel1WriteNames, including negative values for
// CorrectionOffset and E1.
void SetModel1(TZefroData& d) {
    d.Mult = 1.10;
    d.Offset = 1.0;
    d.CorrectionMult = 1.12;
    d.CorrectionOffset = -0.5;
    d.CorrectionMask = 0xA5;
    d.P1 = 4;
    d.P2 = 9;
    d.P3 = 14;
    d.P4 = 19;
    d.E1 = -5;
    d.E2 = 10;
    d.E3 = 0;
    d.E4 = 25;
}

class ModelOverSimulator : public ::testing::Test {
protected:
    // Starts the simulator and connects, or only opens the port (a line with faults).
    void Start(std::vector<std::string> args, bool connect = true) {
        // The process id keeps apart the log and state files of test programs run side by side.
        const std::string base = ::testing::TempDir() + "zefrosim-model-" + std::to_string(::getpid());
        logPath = base + ".log";
        args.insert(args.end(), {"--no-pace", "--log", logPath});
        // A state file is written only when the test filled state before Start; each Start in a
        // loop rewrites the same file.
        if (!state.empty()) {
            statePath = base + ".state";
            std::ofstream(statePath) << state;
            args.insert(args.end(), {"--state", statePath});
        }
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        // The record and link state are reset on every Start, because a loop in one test runs
        // several simulators on this fixture.
        data = TZefroData{};
        manager.Link = TLinkState{};
        // Without connecting, the port is only opened, so a faulty line is not used for a
        // connection that could fail. The mark taken after either branch keeps earlier requests
        // out of Since.
        if (connect) {
            ASSERT_TRUE(session::Connect(manager, 1));
        } else {
            port.Open();
        }
        Mark();
    }
    void Stop() {
        sim.Stop();
        ::unlink(logPath.c_str());
        if (!statePath.empty()) ::unlink(statePath.c_str());
    }
    void TearDown() override { Stop(); }

    Requests Logged() const {
        std::ifstream in(logPath);
        Requests requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5, line.size() - 5 - 3));
        return requests;
    }
    void Mark() { mark = Logged().size(); }
    // The requests since the mark; the mark moves to the end.
    Requests Since() {
        const auto all = Logged();
        // min keeps the start in range should the log hold fewer lines than the mark.
        const Requests got(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
        mark = all.size();
        return got;
    }
    // The requests since the mark, each compared on the length of its expected text.
    void ExpectSince(const Requests& expected) {
        const auto got = Since();
        // The counts must match before any request is compared; a mismatch stops here and prints
        // every request received.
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

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::string logPath;
    std::string statePath;
    std::string state;
    size_t mark = 0;
};

TEST_F(ModelOverSimulator, Model1WriteSendsItsOrderAndReadsBackWhatItWrote) {
    Start({"--fw", "15", "--rev", "E"});
    SetModel1(data);
    const TZefroData written = data;
    const auto result = WriteModel1(manager);
    EXPECT_TRUE(result.Ok) << result.Failed;
    ExpectSince(kModel1Write);

    // The read starts from a cleared record that keeps only the firmware version of the
    // connection.
    data = TZefroData{};
    data.FirmwareVersion = written.FirmwareVersion;
    EXPECT_TRUE(ReadModel1(manager).Ok);
    ExpectSince(kModel1Read);
    // Parameters 1 to 13 are compared in their encoded form, so rounding in the encoding does not
    // count. The tolerances below are one unit of the scales the Model2 read shows: 1/1024 for
    // Mult and 1/187 for offsets.
    for (uint8_t n = 1; n <= 13; ++n)
        EXPECT_EQ(protocol::EncodeCalParam(data, n), protocol::EncodeCalParam(written, n)) << int{n};
    EXPECT_EQ(data.P3, 14);
    EXPECT_EQ(data.E1, -5);
    EXPECT_NEAR(data.Mult, 1.10, 1.0 / 1024);
    EXPECT_NEAR(data.CorrectionOffset, -0.5, 1.0 / 187);
}

TEST_F(ModelOverSimulator, Model2ReadTakesTheRevisionsTransfersIntoTheRecord) {
    // The points hold X, Y pairs, so ModelPoints[1] is (281, 505), ModelPoints[4] is (5611, 6000),
    // and a slot past the five given reads X = 65535; the template's second pair is (281, 470).
    // cal 1 = 1126 becomes Mult 1126/1024, cal 2 = 206 becomes Offset 206/187, and the fourth idle
    // value, 1178, becomes P2Y 1178/187.
    state =
        "[model]\n"
        "points = 0 206 281 505 841 1150 4675 5000 5611 6000\n"
        "template = 0 187 281 470\n"
        "idle = 561 617 1122 1178\n"
        "[cal]\n"
        "1 = 1126\n"
        "2 = 206\n"
        "11 = 1147\n"
        "13 = 5\n"
        "[bytes]\n"
        "37 = 0\n"
        "45 = 3\n"
        "[words]\n"
        "14 = 8\n";
    const struct {
        const char* Revision;
        Requests Expected;
        uint8_t UseOnIdleModel;  // the option byte holds 0; before revision C it is not kept
        bool Template;
    } cases[] = {
        {"B", kModel2, 1, false},
        {"C", kModel2, 0, false},
        {"D", kModel2FromD + kModel2, 0, true},
        {"F", kModel2FromD + kModel2, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Revision);
        Start({"--fw", "30", "--rev", c.Revision});
        // Each field starts from a value the read must replace. 7 is neither expected result, and
        // the cleared template point and zero markers show whether revisions before D left them
        // unread.
        data.UseOnIdleModel = 7;
        data.TemplatePoints[1] = {};
        data.Markers = 0;
        const auto result = ReadModel2(manager);
        EXPECT_TRUE(result.Ok) << result.Failed;
        ExpectSince(c.Expected);

        EXPECT_EQ(data.ModelPoints[1].X, 281);
        EXPECT_EQ(data.ModelPoints[3].Y, 5000);
        EXPECT_EQ(data.ModelPoints[4].X, 5611);
        EXPECT_EQ(data.ModelPoints[5].X, 65535);
        EXPECT_EQ(data.TemplatePoints[1].Y, c.Template ? 470 : 0);
        EXPECT_EQ(data.Markers, c.Template ? 8 : 0);
        if (c.Template) {
            EXPECT_EQ(data.TgasCorType, 3);
        }
        EXPECT_DOUBLE_EQ(data.Mult, 1126 / 1024.0);
        EXPECT_DOUBLE_EQ(data.Offset, 206 / 187.0);
        EXPECT_DOUBLE_EQ(data.CorrectionMult, 1147 / 1024.0);
        EXPECT_EQ(data.CorrectionMask, 5);
        EXPECT_DOUBLE_EQ(data.P2Y, 1178 / 187.0);
        EXPECT_EQ(data.UseOnIdleModel, c.UseOnIdleModel);
        // Each case stops its simulator, so the next Start begins with a new simulator and new
        // files.
        Stop();
    }
}

TEST_F(ModelOverSimulator, FailedTransferStopsTheWriteAndIsNamed) {
    // Every reply dropped, or some: the write ends at the first lost reply and sends nothing after.
    const struct {
        const char* Fault;
        bool Midway;
    } cases[] = {{"drop:100", false}, {"drop:25", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fault);
        // The port is only opened, as a connection over this line could fail, so the firmware
        // version and an up link are set by hand instead.
        Start({"--fw", "15", "--rev", "E", "--fault", c.Fault, "--seed", "3"}, false);
        // The write starts on a link taken as up.
        data.FirmwareVersion = 0x15;
        manager.Link.LinkOk = true;
        SetModel1(data);
        const auto result = WriteModel1(manager);
        const auto sent = Since();
        EXPECT_FALSE(result.Ok);
        ASSERT_FALSE(sent.empty());
        ASSERT_LE(sent.size(), kModel1Write.size());
        // The last request sent is the write's request at the same position, and the failure is
        // named after it; with one request sent, that name is "16 01 Mult".
        EXPECT_EQ(sent.back(), kModel1Write[sent.size() - 1]);
        EXPECT_EQ(result.Failed, kModel1WriteNames[sent.size() - 1]);
        // With every reply dropped, the write stops after its first request; dropping some with
        // seed 3 lets at least one reply through first.
        EXPECT_EQ(sent.size() > 1, c.Midway) << Joined(sent);
        Stop();
    }
}

}  // namespace
}  // namespace calibration
