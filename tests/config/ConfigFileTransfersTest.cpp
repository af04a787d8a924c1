// The configuration file's exchanges against zefrosim: what is read for a file written into a
// second controller gives the first one's settings, in the order each family needs; a failing
// transfer ends the write; and the automatic backups' names, folder and pruning.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "comm/SharedPort.h"
#include "config/ConfigFileTransfers.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"

namespace config {
namespace {

namespace fs = std::filesystem;
using Requests = std::vector<std::string>;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One simulated controller with its own port, record and manager; its frame log and, at Stop, its
// settings as a state file.
class Controller {
public:
    explicit Controller(std::string name) {
        const std::string base =
            ::testing::TempDir() + "zefrosim-cfgfile-" + name + "-" + std::to_string(::getpid());
        logPath_ = base + ".log";
        dumpPath_ = base + ".dump";
        statePath_ = base + ".state";
    }
    ~Controller() {
        Stop();
        for (const auto& p : {logPath_, dumpPath_, statePath_}) ::unlink(p.c_str());
    }

    // Starts the simulator of the firmware and revision (with the state, when given) and connects.
    void Start(const std::string& firmware, const std::string& revision, const std::string& state = "",
               std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--fw", firmware, "--rev",  revision, "--no-pace", "--engine",
                                         "off",  "--log",  logPath_, "--dump", dumpPath_};
        if (!state.empty()) {
            std::ofstream(statePath_) << state;
            args.insert(args.end(), {"--state", statePath_});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        ASSERT_TRUE(sim_.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port_);
        port_.SetDevicePath(sim_.PortPath());
        ASSERT_TRUE(session::Connect(manager, 1));
        mark_ = Logged().size();
    }
    // Stops the simulator; its dump is then complete.
    std::string StopAndDump() {
        Stop();
        return ReadText(dumpPath_);
    }
    void Stop() {
        if (sim_.Running()) sim_.Stop();
    }

    // The requests since Start (or the last call), without start byte and checksum.
    Requests Since() {
        const Requests all = Logged();
        Requests got(all.begin() + static_cast<long>(std::min(mark_, all.size())), all.end());
        mark_ = all.size();
        return got;
    }

    TZefroData data;
    TDataManager manager{port_, data};

private:
    Requests Logged() const {
        std::ifstream in(logPath_);
        Requests requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5, line.size() - 5 - 3));
        return requests;
    }

    sim::SimProcess sim_;
    TComMultiPort port_;
    std::string logPath_, dumpPath_, statePath_;
    size_t mark_ = 0;
};

// Settings away from the factory's in every kind of transfer the file carries.
const char* const kOlderState = R"([config]
T = 88
RPM = 11220
[bytes]
3 = 4
23 = 20
[words]
9 = 700
[cal]
1 = 1229
3 = 1122
7 = 4506
11 = 1100
13 = 5
[memory]
100 = C0 90 50 20 10 30 50 70
)";

// Model points on the line 1.2 x + 1 ms; from revision D the template the same (a loaded model is
// copied into it) and the injector table.
const char* const kCurrentState = R"([config]
T = 88
RPM = 11220
[bytes]
19 = 3
22 = 1
35 = 190
40 = 3
[words]
11 = 600
16 = 900
[cal]
1 = 1229
[model]
points = 0 187 281 524 842 1197 1496 1982 2805 3553 4675 5797
idle = 561 860 1122 1533
[memory]
100 = C0 90 50 20 10 30 50 70
)";
const char* const kCurrentStateFromD = R"([model]
template = 0 187 281 524 842 1197 1496 1982 2805 3553 4675 5797
[injectors]
table = 0 0 -3 0 2 0 0 0
[storedmap]
petrol = )";

std::string CurrentState(char revision) {
    std::string state = kCurrentState;
    if (revision < 'D') return state;
    state += kCurrentStateFromD;
    for (int bin = 0; bin < 40; ++bin)
        state += " " + std::to_string(0x8000 | (374 + 40 * bin)) + " " + std::to_string(1250) + " 12";
    return state + "\n";
}

// The lines of a that b lacks, for a failure message.
std::string Missing(const std::string& a, const std::string& b) {
    std::istringstream in(a);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (b.find(line + "\n") == std::string::npos) out += line + "\n";
    return out;
}

size_t IndexOf(const Requests& log, const std::string& head) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind(head, 0) == 0) return i;
    return log.size();
}

struct TRoundTrip {
    const char* Firmware;
    const char* Revision;
    bool Current;
    // Requests that open each stage of the write, in the order they must come; the stages a
    // revision lacks are absent.
    Requests Stages;
    Requests Absent;
};

// clang-format off
const TRoundTrip kRoundTrips[] = {
    // Model (parameters 1, 2 ...), the block, the thresholds.
    {"14", "C", false, {"16 01", "04", "37", "38"}, {"D5", "94"}},
    {"15", "E", false, {"16 01", "04", "37", "38"}, {"D5", "94"}},
    // Thresholds, LED, markers, range, the block, the corrections, injectors, stored map, model.
    {"30", "C", true, {"37", "38", "08 16", "52 0E", "08 13", "D9", "D1", "16 01", "D5"}, {"94", "DF", "96"}},
    {"30", "D", true, {"37", "38", "08 16", "52 0E", "08 13", "D9", "D1", "94", "96", "16 01", "D5"}, {"DF"}},
    {"30", "F", true, {"37", "38", "08 16", "52 0E", "08 13", "D9", "D1", "94", "DF", "96", "16 01", "D5"}, {}},
};
// clang-format on

class FileRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(FileRoundTrip, WritingWhatWasReadGivesTheSameControllerInTheFamilysOrder) {
    const TRoundTrip& c = GetParam();
    const std::string state = c.Current ? CurrentState(c.Revision[0]) : kOlderState;
    Controller source("source"), target("target");
    ASSERT_NO_FATAL_FAILURE(source.Start(c.Firmware, c.Revision, state));
    ASSERT_NO_FATAL_FAILURE(target.Start(c.Firmware, c.Revision));

    const TReadResult read = ReadForFile(source.manager);
    ASSERT_TRUE(read.Ok) << read.Failed;
    EXPECT_EQ(source.data.PW0, 0xC0);

    TConfigFileLoad load;
    load.Ok = true;
    load.Record = source.data;
    load.HasStoredMap = c.Current && c.Revision[0] >= 'D';
    const TFileWriteResult written = WriteLoadedFile(target.manager, load, {});
    ASSERT_TRUE(written.Ok) << written.Failed;

    const Requests log = target.Since();
    size_t previous = 0;
    for (const std::string& stage : c.Stages) {
        const size_t at = IndexOf(log, stage);
        ASSERT_LT(at, log.size()) << stage << " never sent";
        EXPECT_GE(at, previous) << stage << " out of order";
        previous = at;
    }
    for (const std::string& request : c.Absent) EXPECT_EQ(IndexOf(log, request), log.size()) << request;

    if (c.Revision == std::string("F")) {
        for (uint8_t n = 0; n < 40; ++n) ASSERT_TRUE(target.manager.ReadMapG3Row(1, n));
        for (int n = 0; n < 40; ++n)
            EXPECT_EQ(target.data.MapG3[n][0], source.data.MapG3[n][0]) << "bin " << n;
    }

    const std::string expected = source.StopAndDump();
    const std::string got = target.StopAndDump();
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(got == expected) << "the source's lines the target lacks:\n"
                                 << Missing(expected, got) << "and the target's the source lacks:\n"
                                 << Missing(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Families, FileRoundTrip, ::testing::ValuesIn(kRoundTrips), [](const auto& p) {
    return std::string("Fw") + p.param.Firmware + p.param.Revision;
});

TEST(FileWrite, AFailingTransferEndsTheWriteAndIsNamed) {
    // A revision C controller taken for a D one: the injector table goes unanswered.
    Controller target("failing");
    ASSERT_NO_FATAL_FAILURE(target.Start("30", "C"));
    target.data.RevisionLetter = "D";
    TConfigFileLoad load;
    load.Ok = true;
    load.Record = target.data;
    const TFileWriteResult written = WriteLoadedFile(target.manager, load, {});
    EXPECT_FALSE(written.Ok);
    EXPECT_EQ(written.Failed.rfind("94", 0), 0u) << written.Failed;
    // The corrections before it went out, the model after it did not.
    const Requests log = target.Since();
    EXPECT_LT(IndexOf(log, "D1"), log.size());
    for (const char* request : {"16 01", "D5", "C1"}) EXPECT_EQ(IndexOf(log, request), log.size()) << request;
}

TEST(FileWrite, ACountAboveTheControllersChannelsIsLoweredToThem) {
    Controller source("six"), target("four");
    ASSERT_NO_FATAL_FAILURE(source.Start("30", "F", "", {"--cylinders", "6"}));
    ASSERT_NO_FATAL_FAILURE(target.Start("30", "F", "", {"--cylinders", "4"}));
    ASSERT_TRUE(ReadForFile(source.manager).Ok);
    ASSERT_EQ(source.data.InjSW, 6);
    TConfigFileLoad load;
    load.Ok = true;
    load.Record = source.data;
    ASSERT_TRUE(WriteLoadedFile(target.manager, load, {}).Ok);
    EXPECT_NE(target.StopAndDump().find("InjMask = 15\n"), std::string::npos);
}

TEST(FileRead, AFailingReadIsNamed) {
    // A revision C controller taken for a D one: the template points go unanswered.
    Controller source("failing-read");
    ASSERT_NO_FATAL_FAILURE(source.Start("30", "C"));
    source.data.RevisionLetter = "D";
    const TReadResult read = ReadForFile(source.manager);
    EXPECT_FALSE(read.Ok);
    EXPECT_EQ(read.Failed.rfind("95", 0), 0u) << read.Failed;
    // Nothing after the model: neither the LED nor the corrections were read.
    const Requests log = source.Since();
    for (const char* request : {"07 16", "D0"}) EXPECT_EQ(IndexOf(log, request), log.size()) << request;
}

// The stored map of a file against a controller whose map holds valid bins: replaced only when the
// user chose so, never from a file that has none.
struct TStoredMapCase {
    bool FileHasMap;
    bool Replace;
    bool Written;
};
class StoredMapChoice : public ::testing::TestWithParam<TStoredMapCase> {};

TEST_P(StoredMapChoice, TheControllersMapIsLeftUnlessReplaced) {
    const TStoredMapCase c = GetParam();
    Controller target("stored");
    ASSERT_NO_FATAL_FAILURE(target.Start("30", "F", CurrentState('F')));
    TConfigFileLoad load;
    load.Ok = true;
    load.Record = target.data;
    load.HasStoredMap = c.FileHasMap;
    for (int n = 0; n < 40; ++n) load.Record.MapG3[n][0] = static_cast<uint16_t>(0x8000 | (1000 + n));
    const TFileWriteResult written = WriteLoadedFile(target.manager, load, {.ReplaceStoredMap = c.Replace});
    ASSERT_TRUE(written.Ok) << written.Failed;

    const Requests log = target.Since();
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& r) { return r.rfind("DF", 0) == 0; }),
        c.Written ? 40 : 0);
    EXPECT_EQ(IndexOf(log, "DE") < log.size(), c.Written);
    for (uint8_t n = 0; n < 40; ++n) ASSERT_TRUE(target.manager.ReadMapG3Row(1, n));
    EXPECT_EQ(target.data.MapG3[7][0], c.Written ? 0x8000 | 1007 : 0x8000 | (374 + 40 * 7));
}

INSTANTIATE_TEST_SUITE_P(Choices, StoredMapChoice,
                         ::testing::Values(TStoredMapCase{true, true, true},
                                           TStoredMapCase{true, false, false},
                                           TStoredMapCase{false, true, false}));

// A file that switches adaptation on keeps it switchable: the stored map counts as complete with it,
// whatever the controller's map; a file with adaptation off leaves the map's state as it was.
TEST(FileWrite, AdaptationOnFromAFileCountsTheStoredMapAsComplete) {
    for (const uint8_t on : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(int(on));
        Controller target("adapt");
        ASSERT_NO_FATAL_FAILURE(target.Start("30", "F", CurrentState('F')));
        TConfigFileLoad load;
        load.Ok = true;
        load.Record = target.data;
        load.Record.AdaptationMode = on;
        target.data.StoredMapComplete = false;
        const TFileWriteResult written = WriteLoadedFile(target.manager, load, {});
        ASSERT_TRUE(written.Ok) << written.Failed;
        EXPECT_EQ(target.data.AdaptationMode, on);
        EXPECT_EQ(target.data.StoredMapComplete, on == 1);
    }
}

TEST(FileWrite, NothingReachesALockedController) {
    Controller target("locked");
    ASSERT_NO_FATAL_FAILURE(target.Start("30", "F", "", {"--locked"}));
    TConfigFileLoad load;
    load.Ok = true;
    load.Record = target.data;
    const TFileWriteResult written = WriteLoadedFile(target.manager, load, {});
    EXPECT_FALSE(written.Ok);
    EXPECT_FALSE(written.Failed.empty());
    const TReadResult read = ReadForFile(target.manager);
    EXPECT_FALSE(read.Ok);
    EXPECT_TRUE(target.Since().empty());
}

// ---------------------------------------------------------------- backups

class Backups : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::path(::testing::TempDir()) / ("cfgfile-backups-" + std::to_string(::getpid())) / "Backups";
        fs::remove_all(folder.parent_path());
    }
    void TearDown() override { fs::remove_all(folder.parent_path()); }

    static std::string Stamp(int i) {
        char text[32];
        std::snprintf(text, sizeof text, "2026-12-%02d_10-00-%02d", 1 + i / 60, i % 60);
        return text;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

TEST_F(Backups, FolderBesideTheDataFolderAndNamesSafeForAFile) {
    EXPECT_EQ(BackupFolder("/home/u/Documents/Zefro Data/"), fs::path("/home/u/Documents/Backups"));
    EXPECT_EQ(BackupFolder("/home/u/Documents/Zefro Data"), fs::path("/home/u/Documents/Backups"));
    EXPECT_EQ(BackupFileName("123450112", "2026-12-13_12-05-09"), "123450112_2026-12-13_12-05-09.ddf");
    EXPECT_EQ(BackupFileName("12/34 :5", "2026-12-13_12-05-09"), "12_34__5_2026-12-13_12-05-09.ddf");
    EXPECT_EQ(BackupFileName("..", "2026-12-13_12-05-09").find('/'), std::string::npos);
    EXPECT_NE(BackupFileName("..", "2026-12-13_12-05-09").rfind("..", 0), 0u);
}

TEST_F(Backups, KeepsTheNewestTwentyOfEachControllerAndNothingElseIsTouched) {
    std::string error;
    // Another controller whose safe serial begins with this one's, and a file of the user's.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(SaveBackup(folder, "1234 5", Stamp(i), "other", error)) << error;
    std::ofstream(folder / "1234_notes.ddf") << "mine";

    fs::path written;
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(SaveBackup(folder, "1234", Stamp(i), "text " + std::to_string(i), error, &written))
            << error;
        EXPECT_EQ(written, folder / BackupFileName("1234", Stamp(i)));
    }
    EXPECT_EQ(ReadText(written.string()), "text 24");

    std::vector<std::string> expected;
    for (int i = 5; i < 25; ++i) expected.push_back(BackupFileName("1234", Stamp(i)));
    for (int i = 0; i < 3; ++i) expected.push_back(BackupFileName("1234 5", Stamp(i)));
    expected.push_back("1234_notes.ddf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

TEST_F(Backups, AFolderThatCannotBeMadeFailsWithAReason) {
    fs::create_directories(folder.parent_path());
    std::ofstream(folder) << "a file where the folder should be";
    std::string error;
    EXPECT_FALSE(SaveBackup(folder, "1234", Stamp(0), "text", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace config
