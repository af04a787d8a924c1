// The command line and the state file decide the controller the simulator starts with.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "Options.h"
#include "StateFile.h"

namespace {

const char* const SampleState = R"(# a six-cylinder controller of revision D, locked
[controller]
firmware = 30
revision = D
cylinders = 6
locked = 1
lock_code = 987654
compile_date = Mar 01 2014
[config]
T = 88          ; 40 degrees
RPM = 22440
[bytes]
19 = 4
[words]
6 = 0x0064
[model]
idle = 561 617 1122 1178
[corrections]
rpm = 0 0 0 0 0 0 1 2 3 4 5 8 10 11 12 13 14 15 16 17
[trouble]
codes = 00 02 00 00 00 00 00 00  00 02 00 00 00 00 00 01
[memory]
148 = 01 02 6E 4C
[engine]
mode = idle
warm = 1
)";

std::string WriteTemp(const std::string& text) {
    char path[] = "/tmp/zefrosim-stateXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    std::ofstream(path) << text;
    ::close(fd);
    return path;
}

// With only a state path given, BuildSetup starts from the factory state of the firmware the file
// names and then overwrites just the fields the file lists, which the checks below confirm value
// by value.
TEST(StateFile, SetsWhatItNamesOnTheFactoryStateOfItsFirmware) {
    const std::string path = WriteTemp(SampleState);
    sim::SimOptions o;
    o.StatePath = path;
    sim::ControllerState s;
    sim::EngineOptions e;
    std::string error;
    // The temporary file is removed straight after BuildSetup, since every later check reads only
    // s and e.
    ASSERT_TRUE(sim::BuildSetup(o, s, e, error)) << error;
    std::remove(path.c_str());
    EXPECT_EQ(s.Firmware, 0x30);
    EXPECT_EQ(s.Revision, 'D');
    EXPECT_EQ(s.Cylinders, 6);
    // With six cylinders the expected injector mask is 0x3F, its six low bits set.
    EXPECT_EQ(s.InjMask, 0x3F);
    EXPECT_EQ(s.LockState, 0x0F);
    EXPECT_EQ(s.LockCode, 987654u);
    EXPECT_EQ(s.CompileDate, "Mar 01 2014");
    // The trailing "; 40 degrees" on the T line must be ignored, because 88 alone is expected
    // here.
    EXPECT_EQ(s.SwitchTemp, 88);
    EXPECT_EQ(s.SwitchRpm, 22440);
    EXPECT_EQ(s.ByteParams[19], 4);
    EXPECT_EQ(s.ByteParams[4], 57) << "untouched values keep the factory state";
    EXPECT_EQ(s.WordParams[6], 100);
    EXPECT_EQ(s.IdlePoints[3], 1178);
    EXPECT_EQ(s.Corrections[sim::CorrRpm][19], 17);
    // The codes line holds 16 values with a double space in the middle, and the last of them, 01,
    // lands at index 15.
    EXPECT_EQ(s.TroubleCodes[15], 1);
    // The [memory] line stores its bytes from address 148 upward, so 148 = 01 and 149 = 02, and
    // the word at 150 is read big-endian from 6E and 4C, giving 0x6E4C.
    EXPECT_EQ(s.MemWord(150), 0x6E4C);
    EXPECT_EQ(e.Mode, sim::EngineMode::Idle);
    EXPECT_TRUE(e.Warm);
}

// The example state file of the README stays a valid state.
TEST(StateFile, TheReadmeExampleLoads) {
    std::ifstream readme(SIM_README);
    ASSERT_TRUE(readme) << SIM_README;
    std::string text, line;
    bool inside = false;
    while (std::getline(readme, line)) {
        // rfind with position 0 is a prefix test for a fence line. Only a fence reading exactly
        // ```ini opens the collection, the next fence after it stops the loop, and so only the
        // first ini block is taken.
        if (line.rfind("```", 0) == 0) {
            if (inside) break;
            inside = line == "```ini";
            continue;
        }
        if (inside) text += line + "\n";
    }
    ASSERT_FALSE(text.empty());
    std::string error;
    const auto parsed = sim::ParseStateText(text, error);
    ASSERT_TRUE(parsed) << error;
    // The three optionals are dereferenced without a check, so the README example must name
    // firmware, revision and cylinders.
    sim::ControllerState s = sim::FactoryState(*parsed->Firmware, *parsed->Revision, *parsed->Cylinders);
    sim::EngineOptions e;
    EXPECT_TRUE(sim::ApplyState(*parsed, s, e, error)) << error;
}

TEST(StateFile, NamesTheLineItCannotUse) {
    const struct {
        const char* Text;
        const char* Line;
        // clang-format off
    } cases[] = {
        {"[bytes]\n1 = 2\nnonsense\n", "line 3"},
        {"[controller]\nfirmware = zz\n", "line 2"},
        {"[model]\n\nidle = 1 2 3\n", "line 3"},
        {"[whatever]\nx = 1\n", "line 2"},
    };
    // clang-format on
    for (const auto& k : cases) {
        std::string error;
        sim::ControllerState s;
        sim::EngineOptions e;
        const auto text = sim::ParseStateText(k.Text, error);
        // ApplyState runs only when parsing succeeded, so a failure at either stage counts, and
        // error comes from whichever stage failed.
        const bool ok = text && sim::ApplyState(*text, s, e, error);
        EXPECT_FALSE(ok) << k.Text;
        EXPECT_NE(error.find(k.Line), std::string::npos) << error;
    }
}

// The argument list carries no program name. The firmware "15" is expected as 0x15, so firmware
// numbers are read as hexadecimal.
TEST(Options, ParsesTheCommandLine) {
    const auto p = sim::ParseOptions(
        {"--fw",    "15",        "--rev",   "e",      "--cylinders", "8",    "--locked", "--lock-code",
         "4321",    "--no-pace", "--link",  "/tmp/x", "--log",       "-",    "--seed",   "9",
         "--fault", "drop:20",   "--fault", "late",   "--engine",    "idle", "--warm"});
    ASSERT_TRUE(p.Options) << p.Message;
    const auto& o = *p.Options;
    EXPECT_EQ(o.Firmware, 0x15);
    EXPECT_EQ(o.Cylinders, 8);
    EXPECT_FALSE(o.Host.Pace);
    EXPECT_EQ(o.Host.LinkPath, "/tmp/x");
    EXPECT_EQ(o.LogPath, "-");
    EXPECT_EQ(o.Seed, 9u);
    ASSERT_EQ(o.Faults.size(), 2u);
    EXPECT_EQ(o.Faults[1].Kind, sim::FaultKind::Late);
    sim::ControllerState s;
    sim::EngineOptions e;
    std::string error;
    ASSERT_TRUE(sim::BuildSetup(o, s, e, error));
    // The revision is not folded to upper case.
    EXPECT_EQ(s.Revision, 'e') << "kept as given";
    // Channels follows from --cylinders 8.
    EXPECT_EQ(s.Channels, 8);
    EXPECT_EQ(s.LockCode, 4321u);
    EXPECT_EQ(s.LockState, 0x0F);

    // Each malformed or unknown argument list must yield no options and exit status 2. This
    // includes a missing value, a non-number, cylinder counts just outside 4 to 8, an unknown
    // fault and an unknown flag.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--fw"},
                                                                                     {"--fw", "xyz"},
                                                                                     {"--cylinders", "3"},
                                                                                     {"--cylinders", "9"},
                                                                                     {"--fault", "boom"},
                                                                                     {"--what"}}) {
        const auto r = sim::ParseOptions(bad);
        EXPECT_FALSE(r.Options);
        EXPECT_EQ(r.ExitStatus, 2);
    }
    // --help is no error: status 0, and its text lists --fault.
    const auto help = sim::ParseOptions({"--help"});
    EXPECT_EQ(help.ExitStatus, 0);
    EXPECT_NE(help.Message.find("--fault"), std::string::npos);
}

// The file names firmware 14 and revision C, and only the firmware is also set on the command
// line. The firmware then comes from the command line, while the file still supplies the revision.
TEST(Options, TheCommandLineWinsOverTheStateFile) {
    const std::string path = WriteTemp("[controller]\nfirmware = 14\nrevision = C\n");
    sim::SimOptions o;
    o.StatePath = path;
    o.Firmware = 0x15;
    sim::ControllerState s;
    sim::EngineOptions e;
    std::string error;
    ASSERT_TRUE(sim::BuildSetup(o, s, e, error)) << error;
    std::remove(path.c_str());
    EXPECT_EQ(s.Firmware, 0x15);
    EXPECT_EQ(s.Revision, 'C');
}

}  // namespace
