// The trouble codes without a controller: the class table with its two flag-dependent runs, the
// code numbers and message keys, the lines of the listed groups, and the freeze frame's lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/TroubleCodes.h"

namespace {

namespace dg = diagnostics;

TEST(TroubleCodes, PrefixFollowsTheClassTableAndItsFlags) {
    struct Case {
        int Group;
        int Bit;
        bool Hemi;
        bool Tuning;
        const char* Prefix;
        const char* Key;
        // clang-format off
    } const cases[] = {
        {1, 1, true,  false, "E1011: (INFO) ",  "err00"},
        {1, 1, false, false, "E1011: (ERROR) ", "err00"},
        {1, 8, false, true,  "E1018: (ERROR) ", "err07"},
        {2, 8, true,  true,  "E1028: (ERROR) ", "err17"},
        {3, 5, true,  true,  "E1035: (ERROR) ", "err24"},
        {3, 6, false, false, "E1036: (ERROR) ", "err25"},
        {3, 7, false, false, "E1037: (INFO) ",  "err26"},
        {4, 3, true,  true,  "E1043: (ERROR) ", "err32"},
        {4, 4, false, true,  "E1044: (INFO) ",  "err33"},
        {4, 4, true,  false, "E1044: (ERROR) ", "err33"},
        {4, 5, false, false, "E1045: (INFO) ",  "err34"},
        {4, 8, false, false, "E1048: (INFO) ",  "err37"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Group) + "/" + std::to_string(c.Bit));
        EXPECT_EQ(dg::CodePrefix(c.Group, c.Bit, {c.Hemi, c.Tuning}), c.Prefix);
        EXPECT_EQ(dg::MessageKey(c.Group, c.Bit), c.Key);
    }
}

TEST(TroubleCodes, ListsGroupsOneToFourActiveAndStoredByGroupThenBit) {
    dg::TCodeBytes codes{};
    codes[0] = 0x81;   // active: group 1 bits 1 and 8
    codes[2] = 0x10;   // group 3 bit 5
    codes[4] = 0xFF;   // group 5: never listed
    codes[8] = 0x01;   // stored: group 1 bit 1
    codes[11] = 0x08;  // group 4 bit 4
    codes[15] = 0x80;  // group 8
    const auto text = [](const std::string& key) { return key == "err07" ? "!_" + key : "text of " + key; };
    const dg::TCodeLines lines = dg::ListTroubleCodes(codes, {true, false}, text);
    EXPECT_EQ(lines.Active, (std::vector<std::string>{"E1011: (INFO) text of err00", "E1018: (INFO) !_err07",
                                                      "E1035: (ERROR) text of err24"}));
    EXPECT_EQ(lines.Stored,
              (std::vector<std::string>{"E1011: (INFO) text of err00", "E1044: (ERROR) text of err33"}));
}

TEST(TroubleCodes, FreezeFrameLinesConvertEachCell) {
    dg::TFreezeFrame frame;
    frame.Group = 2;
    frame.Mask = 0x10;
    frame.Values = {4488, 374, 0, 0, 128, 0, 100, 100};
    frame.PressureSensorType = 1;
    EXPECT_EQ(
        dg::FreezeFrameLines(frame),
        (std::vector<std::string>{"Kod/Code= E1035", "Rpm=5000 rpm", "Tb=2.00 ms", "Tg=0.00 ms", "P=0 bar",
                                  "Pcol=1.25 bar", "Tred=0 C", "Tgas=35.5 C", "Usupply=9.08 V"}));
    // A mask with more than one bit, or none, names no bit.
    for (const uint8_t mask : {0x03, 0x00, 0xFF}) {
        frame.Mask = mask;
        EXPECT_EQ(dg::FreezeFrameLines(frame).front(), "Kod/Code= E1030") << int{mask};
    }
}

}  // namespace
