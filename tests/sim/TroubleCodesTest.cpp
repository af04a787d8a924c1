// Trouble codes and the freeze frame: the car's faults set their codes while they last and leave
// them stored, the first code freezes the readings, the clear empties both (not while locked), and
// the command line, the state file and the dump carry them.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "Options.h"
#include "SimTestSupport.h"
#include "StateDump.h"

namespace {

using simtest::Ask;

// Sends the code request and keeps only a 19-byte reply, dropping its first two bytes and its last
// one. The 16 bytes left are eight active-code bytes and then eight stored-code bytes, one byte
// per group and one bit per code. Any other length gives an empty result, so a size check on it
// fails instead of indexing past the end.
sim::Bytes Codes(sim::Controller& c) {
    const auto reply = Ask(c, {0xC0, 0x13, 0x13});
    return reply.size() == 19 ? sim::Bytes(reply.begin() + 2, reply.end() - 1) : sim::Bytes{};
}

// The freeze frame as the memory reads give it: byte reads for bytes, word reads for words.
struct Frame {
    int Group, Mask, Period, Petrol, Gas, Pressure, Manifold, Reducer, GasTemp, Supply;
};
Frame ReadFrame(sim::Controller& c) {
    // Address 148 holds the group and 149 the mask. Addresses 150 to 155 hold three two-byte words
    // and 156 to 160 hold five single bytes. That is thirteen bytes in all, the same span the
    // state test below slices out of memory.
    auto byte = [&](uint8_t a) { return static_cast<int>(Ask(c, {0xC0, 0x33, 0x00, a}).at(4)); };
    auto word = [&](uint8_t a) {
        const auto r = Ask(c, {0xC0, 0x31, 0x00, a});
        // Words are read big-endian from reply bytes 4 and 5, so 0x6D followed by 0x92 reads as
        // 28050.
        return r.at(4) << 8 | r.at(5);
    };
    return {byte(148), byte(149), word(150), word(152), word(154),
            byte(156), byte(157), byte(158), byte(159), byte(160)};
}

// A fault text that fails to parse fails the test with the parser's message. It then falls back to
// a pressure fault so the case still runs to its end.
sim::TimedCarFault Fault(const char* text) {
    std::string error;
    const auto f = sim::ParseCarFault(text, error);
    EXPECT_TRUE(f) << error;
    return f.value_or(sim::TimedCarFault{sim::CarFault::Pressure});
}

TEST(TroubleCodes, EachFaultSetsItsCodeWhileItLastsAndLeavesItStoredWithTheFrameOfTheMoment) {
    const struct {
        const char* Fault;
        int Group, Bit;
        // clang-format off
    } cases[] = {
        {"pressure@3-30", 3, 5},
        {"gastemp@3-30",  3, 4},
        {"supply@3-30",   3, 7},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Fault);
        // Group and bit are 1-based in the table. Pressure's 3 and 5 give byte index 2 and mask 1
        // << 4 = 0x10.
        const size_t group = static_cast<size_t>(k.Group - 1);
        const uint8_t mask = static_cast<uint8_t>(1 << (k.Bit - 1));
        sim::EngineOptions engine{.Mode = sim::EngineMode::Idle, .Warm = true};
        engine.CarFaults = {Fault(k.Fault)};
        auto c = simtest::Make(0x30, 'F', 4, engine);
        // 2.5 s is before each fault's window, which the text gives in seconds, here from 3 to 30.
        c.Advance(2500);
        EXPECT_EQ(Codes(c), sim::Bytes(16, 0)) << "nothing before the fault";
        // 0xFF in the group byte marks an empty freeze frame.
        EXPECT_EQ(ReadFrame(c).Group, 0xFF);

        // 17.5 s more puts the clock at 20 s, inside the window.
        c.Advance(17'500);
        auto codes = Codes(c);
        ASSERT_EQ(codes.size(), 16u);
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(codes[i], i == group ? mask : 0) << "active byte " << i;
            EXPECT_EQ(codes[8 + i], i == group ? mask : 0) << "stored byte " << i;
        }
        const Frame f = ReadFrame(c);
        EXPECT_EQ(f.Group, k.Group - 1);
        EXPECT_EQ(f.Mask, mask);
        // The period is 22,440,000 divided by the engine speed, so 800 rpm gives 120 * 187000 /
        // 800 = 28050, with 1500 of slack.
        EXPECT_NEAR(f.Period, 120 * 187000 / 800, 1500) << "idle speed";
        EXPECT_GT(f.Petrol, 0);
        EXPECT_GT(f.Manifold, 0);
        EXPECT_GT(f.Reducer, 0);
        if (k.Group == 3 && k.Bit == 5) {
            EXPECT_LT(f.Pressure, c.State().ByteParams[4]) << "below the low-pressure threshold";
            EXPECT_GT(f.Gas, 0) << "frozen while still on gas";
            EXPECT_EQ(Ask(c, {0xC0, 0x05, 0x05}).at(10) >> 5, 3) << "back on petrol";
        } else {
            EXPECT_GT(f.Pressure, c.State().ByteParams[4]);
            EXPECT_GT(f.Gas, 0);
        }
        // Only the temperature fault freezes a reading of 255, and only the supply fault drives
        // the raw supply below 121.
        EXPECT_EQ(f.GasTemp == 255, k.Bit == 4);
        EXPECT_EQ(f.Supply < 121, k.Bit == 7) << "raw of 11 V";

        // At 35 s the window has ended.
        c.Advance(15'000);
        codes = Codes(c);
        EXPECT_EQ(codes[group], 0) << "no longer active once the fault is gone";
        EXPECT_EQ(codes[8 + group], mask) << "still stored";
        EXPECT_EQ(ReadFrame(c).Group, k.Group - 1);

        // Byte 2 of the clear's reply is 0 when it clears; the locked controller below answers
        // 0x0F instead.
        EXPECT_EQ(Ask(c, {0xC0, 0x14, 0x14}).at(2), 0);
        EXPECT_EQ(Codes(c), sim::Bytes(16, 0));
        EXPECT_EQ(ReadFrame(c).Group, 0xFF) << "the clear empties the freeze frame too";
    }
}

TEST(TroubleCodes, OnlyTheFirstCodeFreezesAndAClearWhileTheFaultLastsSetsItAgain) {
    sim::EngineOptions engine{.Mode = sim::EngineMode::Idle, .Warm = true};
    // The supply fault has no window, so it lasts from the start, while the temperature fault
    // starts at 5 s. Both bits sit in group 3: 0x40 for bit 7 and 0x08 for bit 4, together 0x48.
    engine.CarFaults = {Fault("supply"), Fault("gastemp@5")};
    auto c = simtest::Make(0x30, 'F', 4, engine);
    c.Advance(10'000);
    EXPECT_EQ(Codes(c)[2], 0x48) << "both active";
    Frame f = ReadFrame(c);
    EXPECT_EQ(f.Mask, 0x40) << "the supply's code came first and froze the frame";
    // The frame was frozen before 5 s, so its temperature is still a normal reading.
    EXPECT_NE(f.GasTemp, 255);

    Ask(c, {0xC0, 0x14, 0x14});
    EXPECT_EQ(Codes(c)[2], 0);
    // Both faults still last, so within 2 s they set their codes again in both halves, and a fresh
    // frame is frozen.
    c.Advance(2000);
    EXPECT_EQ(Codes(c)[2], 0x48) << "the faults are still there";
    EXPECT_EQ(Codes(c)[10], 0x48);
    f = ReadFrame(c);
    EXPECT_EQ(f.Group, 2);
    EXPECT_EQ(f.GasTemp, 255) << "a new frame with the readings after the clear";
}

TEST(TroubleCodes, ALockedControllerShowsItsCodesAndAcknowledgesTheClearWithoutClearing) {
    // The state file's group and bit are 1-based. Active 3:5 sets 0x10 in byte 2, stored 4:5 sets
    // 0x10 in byte 11 (8 + 3), and freeze group 3 is kept in memory as 2.
    auto c = simtest::FromState(
        "[controller]\nlocked = 1\n[trouble]\nactive = 3:5\nstored = 3:5 4:5\n"
        "[freeze]\ngroup = 3\nbit = 5\nrpm = 1000\npressure = 40\n");
    const auto before = Codes(c);
    EXPECT_EQ(before[2], 0x10);
    EXPECT_EQ(before[11], 0x10);
    EXPECT_EQ(Ask(c, {0xC0, 0x14, 0x14}).at(2), 0x0F);
    EXPECT_EQ(Codes(c), before);
    const Frame f = ReadFrame(c);
    EXPECT_EQ(f.Group, 2);
    // 22,440,000 / 1000 rpm = 22440.
    EXPECT_EQ(f.Period, 22440) << "1000 rpm";
    EXPECT_EQ(f.Pressure, 40);
}

std::string WriteTemp(const std::string& text) {
    // mkstemp replaces the XXXXXX with a unique name and creates the file. The text goes in
    // through a second stream opened on the path, and the descriptor is closed afterwards. The
    // caller removes the file.
    char path[] = "/tmp/zefrosim-codesXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    std::ofstream(path) << text;
    ::close(fd);
    return path;
}

TEST(TroubleCodes, TheCommandLineAndTheStateFileSetThemAndTheDumpLoadsBack) {
    const std::string path = WriteTemp(
        "[trouble]\ncodes = 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 80\nactive = 2:3\n"
        "[freeze]\ngroup = 4\nmask = 0x12\nperiod = 28050\npetrol = 561\ngas = 0x2EE\npressure = 120\n"
        "manifold = 60\nreducer = 80\ngastemp = 120\nsupply = 155\n"
        "[engine]\nfaults = pressure@20-40.5, supply\n");
    // Command-line codes add to the state file's codes. Active 1:8 sets 0x80 in byte 0, and stored
    // 8:1 turns byte 15's 0x80 into 0x81. The file's own active 2:3 gives 0x04 in byte 1. The car
    // fault given here joins the file's two faults as the third.
    const auto parsed = sim::ParseOptions(
        {"--state", path, "--active-code", "1:8", "--stored-code", "8:1", "--car-fault", "gastemp@1.5"});
    ASSERT_TRUE(parsed.Options) << parsed.Message;
    sim::ControllerState s;
    sim::EngineOptions e;
    std::string error;
    ASSERT_TRUE(sim::BuildSetup(*parsed.Options, s, e, error)) << error;
    // BuildSetup has already read the file, so the file can be removed before the checks.
    std::remove(path.c_str());
    EXPECT_EQ(s.TroubleCodes,
              (std::array<uint8_t, 16>{0x80, 0x04, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0x81}));
    const sim::Bytes frame(s.Memory.begin() + 148, s.Memory.begin() + 161);
    // Group 4 is stored as 3, and the three words are stored big-endian: 28050 is 6D 92, 561 is 02
    // 31 and 0x2EE is 02 EE.
    EXPECT_EQ(frame, (sim::Bytes{3, 0x12, 0x6D, 0x92, 0x02, 0x31, 0x02, 0xEE, 120, 60, 80, 120, 155}));
    ASSERT_EQ(e.CarFaults.size(), 3u);
    EXPECT_EQ(e.CarFaults[0].Fault, sim::CarFault::Pressure);
    EXPECT_EQ(e.CarFaults[0].FromMs, 20'000u);
    EXPECT_EQ(e.CarFaults[0].ToMs, 40'500u);
    EXPECT_TRUE(e.CarFaults[1].At(1'000'000'000)) << "supply: all the time";
    EXPECT_TRUE(e.CarFaults[1].At(0));
    EXPECT_EQ(e.CarFaults[2].FromMs, 1500u);

    // Mask 0x12 and gas 0x2EE come back as 18 and 750, because the dump writes decimal.
    const std::string dump = sim::DumpSettings(s);
    EXPECT_NE(dump.find("[trouble]\ncodes = 80 04 00 00 00 00 00 00 01 00 00 00 00 00 00 81\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("[freeze]\ngroup = 4\nmask = 18\nperiod = 28050\npetrol = 561\ngas = 750\n"
                        "pressure = 120\nmanifold = 60\nreducer = 80\ngastemp = 120\nsupply = 155\n"),
              std::string::npos)
        << dump;
    // Loading the dump and dumping it again must give exactly the same text.
    auto again = simtest::FromState(dump);
    EXPECT_EQ(sim::DumpSettings(again.State()), dump);
    EXPECT_EQ(sim::DumpSettings(simtest::Make(0x30).State()).find("[freeze]"), std::string::npos)
        << "no frame, no section";

    // Each of these is refused with exit status 2. Group 9 and bit 0 lie outside 1 to 8, "12" has
    // no colon, "boom" names no fault, 5-2 ends before it starts, and "x" is no time.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--active-code", "9:1"},
                                               {"--stored-code", "1:0"},
                                               {"--active-code", "12"},
                                               {"--car-fault", "boom"},
                                               {"--car-fault", "pressure@5-2"},
                                               {"--car-fault", "supply@x"}}) {
        const auto r = sim::ParseOptions(bad);
        EXPECT_FALSE(r.Options) << bad[1];
        EXPECT_EQ(r.ExitStatus, 2);
    }
    // These texts parse, but ApplyState refuses each one with an error naming the line. Mask 300
    // does not fit a byte, group 0 is below 1, 3-5 is not the colon form, and "leak" names no
    // fault.
    for (const char* text :
         {"[freeze]\nbit = 2\n", "[freeze]\ngroup = 1\nmask = 300\n", "[freeze]\ngroup = 0\n",
          "[trouble]\nstored = 3-5\n", "[engine]\nfaults = leak\n"}) {
        const auto t = sim::ParseStateText(text, error);
        ASSERT_TRUE(t);
        // A fresh factory state for each text, so nothing applied by the text before counts.
        s = sim::FactoryState(0x30, 'F', 4);
        EXPECT_FALSE(sim::ApplyState(*t, s, e, error)) << text;
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
}

}  // namespace
