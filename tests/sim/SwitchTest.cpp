// The generation switch: another controller takes the place of the first on the same line and
// car, each keeping its own settings; the switch firmware comes from the command line or the state
// file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "Options.h"
#include "SimTestSupport.h"

namespace {

using simtest::Ask;
using simtest::Make;

// The first controller gets the default revision of its firmware and 4 cylinders. SetOther stores
// a factory state of the other firmware with the same cylinder count, which SwitchController swaps
// in.
sim::Controller WithOther(uint8_t first, uint8_t other, sim::EngineOptions engine = {}) {
    auto c = Make(first, 0, 4, engine);
    c.SetOther(sim::FactoryState(other, sim::DefaultRevision(other), 4));
    return c;
}

// Parameter 9 is written as 52 on the 0x13 controller and as 7 after switching to 0x30. Reading 52
// after switching back shows that each controller keeps its own parameters. Until SwitchSilenceMs
// has passed, requests go unanswered.
TEST(GenerationSwitch, AnswersAsTheOtherFirmwareAndBackEachKeepingItsSettings) {
    auto c = WithOther(0x13, 0x30);
    Ask(c, {0xC0, 0x08, 0x09, 52});  // previous generation: pre-injection level "Małe"
    ASSERT_TRUE(c.SwitchController());
    EXPECT_TRUE(Ask(c, {0xC0, 0x01, 0x01}).empty()) << "silent while the line is moved";
    c.Advance(sim::SwitchSilenceMs);
    EXPECT_EQ(Ask(c, {0xC0, 0x01, 0x01}).at(2), 0x30);
    EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x00}).at(2), 'F');
    // A 28-byte configuration block comes from the 0x30 side, while the 0x11 block request gets no
    // reply there.
    EXPECT_EQ(Ask(c, {0xC0, 0xD8, 0xD8}).size(), 28u) << "the current generation's set";
    EXPECT_TRUE(Ask(c, {0xC0, 0x11, 0x11}).empty()) << "not the previous generation's";
    Ask(c, {0xC0, 0x08, 0x09, 7});
    ASSERT_TRUE(c.SwitchController());
    c.Advance(sim::SwitchSilenceMs);
    EXPECT_EQ(Ask(c, {0xC0, 0x01, 0x01}).at(2), 0x13);
    EXPECT_EQ(Ask(c, {0xC0, 0x07, 0x09}).at(3), 52) << "its own settings back";
    EXPECT_EQ(Ask(c, {0xC0, 0x20, 0x00}).size(), 6u);

    // A controller without a stored other state refuses to switch and keeps answering as before.
    auto single = Make(0x30);
    EXPECT_FALSE(single.SwitchController());
    EXPECT_EQ(Ask(single, {0xC0, 0x01, 0x01}).at(2), 0x30);
}

// The engine idles warm, and the base block write sets a switch speed, after which status byte 2
// shows 5 in its high nibble. Request 0x20 03 and two more seconds then pass before the switch, so
// the checks that follow show the new controller takes none of that over while the shared car
// keeps running near 800 rpm.
TEST(GenerationSwitch, TheNewControllerStartsOnPetrolWithNoProcedureRunning) {
    auto c = WithOther(0x13, 0x30, {.Mode = sim::EngineMode::Idle, .Warm = true});
    Ask(c, {0xC0, 0x04, 97, 0x6D, 0x92, 0x0F, 0x04});  // switch at 800 rpm: gas at idle
    c.Advance(20'000);
    ASSERT_EQ(Ask(c, {0xC0, 0x21, 0x21}).at(2) >> 4, 5);
    Ask(c, {0xC0, 0x20, 0x03});
    c.Advance(2'000);
    ASSERT_TRUE(c.SwitchController());
    c.Advance(sim::SwitchSilenceMs);
    const auto status = Ask(c, {0xC0, 0x21, 0x21});
    EXPECT_NE(status.at(2) >> 4, 5) << "from petrol again: not on gas yet";
    EXPECT_EQ(status.at(2) & 0x0F, 0) << "no autocalibration";
    EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x05}).at(2), 0) << "no procedure";
    EXPECT_NEAR(c.Car().Rpm(), 800, 50) << "the same engine runs on";
}

// BuildSetup fills other only when a switch firmware is given, and --switch-fw wins over
// switch_firmware in the state file, so 15 is chosen over 14. The other state takes its firmware's
// default revision and the main controller's cylinder count.
TEST(GenerationSwitch, TheOtherFirmwareComesFromTheCommandLineOrTheStateFile) {
    const std::string file = testing::TempDir() + "zefrosim-switch-" + std::to_string(::getpid()) + ".state";
    const char* path = file.c_str();
    std::ofstream(path) << "[controller]\nfirmware = 13\nswitch_firmware = 14\ncylinders = 6\n";
    const struct {
        std::vector<std::string> Args;
        std::optional<uint8_t> Other;
    } cases[] = {
        {{"--fw", "13", "--switch-fw", "30"}, 0x30},
        {{"--fw", "13"}, std::nullopt},
        {{"--state", path}, 0x14},
        {{"--state", path, "--switch-fw", "15"}, 0x15},
    };
    for (const auto& k : cases) {
        const auto parsed = sim::ParseOptions(k.Args);
        ASSERT_TRUE(parsed.Options) << parsed.Message;
        sim::ControllerState s;
        sim::EngineOptions e;
        std::optional<sim::ControllerState> other;
        std::string error;
        ASSERT_TRUE(sim::BuildSetup(*parsed.Options, s, e, error, &other)) << error;
        EXPECT_EQ(s.Firmware, 0x13);
        ASSERT_EQ(other.has_value(), k.Other.has_value());
        if (!other) continue;
        EXPECT_EQ(other->Firmware, *k.Other);
        EXPECT_EQ(other->Revision, sim::DefaultRevision(*k.Other));
        EXPECT_EQ(other->Cylinders, s.Cylinders) << "the same engine";
    }
    std::remove(path);
    // Each of these switch firmware values is rejected by the parser.
    for (const char* bad : {"x", "0", "100"})
        EXPECT_FALSE(sim::ParseOptions({"--switch-fw", bad}).Options) << bad;
}

}  // namespace
