// What the readings page and the fuel lamp show, computed without a window.

#include <gtest/gtest.h>

#include <optional>

#include "app/readings/PageLogic.h"
#include "protocol/readings/Conversions.h"

using namespace readingspage;

namespace {

// A warm engine at about 1500 rpm on four cylinders, 4 ms petrol and 4.5 ms gas each.
TLoadInput FourCylinders() {
    // At 187 ticks per millisecond, 748 petrol ticks are 4 ms and 842 gas ticks are about 4.5 ms.
    // InjMask 0x0F marks the same four cylinders that InjSW counts as active.
    TLoadInput in;
    in.FirmwareVersion = 0x15;
    in.RpmWord = 7480;
    in.RPMsource = 1;
    in.InjSW = 4;
    in.InjMask = 0x0F;
    for (size_t k = 0; k < 4; ++k) {
        in.PetrolTime[k] = 748;
        in.GasTime[k] = 842;
    }
    return in;
}

}  // namespace

// For a word of 1000 with four injectors, sources 1 and 3 give half the word and source 2 a
// quarter. Other sources give the word unchanged. Halves round to even. A quotient of 0 falls back
// to the word, and a word of 0 gives 1, so a divisor is never zero.
TEST(LoadDivisor, FollowsTheSpeedSignalSourceAndNeverDividesByZero) {
    struct Case {
        uint8_t Source;
        uint16_t Word;
        uint8_t InjSW;
        uint32_t Divisor;
    };
    // clang-format off
    const Case cases[] = {
        {1, 1000, 4, 500},  {2, 1000, 4, 250},  {3, 1000, 4, 500},
        {0, 1000, 4, 1000}, {7, 1000, 4, 1000}, {1, 3, 4, 2},  // round(1.5) = 2
        {1, 5, 4, 2},                                          // round(2.5) = 2, half to even
        {2, 1000, 0, 1000}, {3, 1000, 0, 1000},                // no injectors: the word itself
        {1, 1, 4, 1},                                          // round(0.5) = 0: the word itself
        {0, 0, 4, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // SCOPED_TRACE attaches the case description to any failure inside this loop body.
        SCOPED_TRACE(testing::Message()
                     << "source " << int{c.Source} << " word " << c.Word << " injSW " << int{c.InjSW});
        EXPECT_EQ(LoadDivisor(c.Source, c.Word, c.InjSW), c.Divisor);
    }
}

// Even with every overload bit set in Value9, a zero period makes the loads invalid. Every
// cylinder text, active or not, then shows "--".
TEST(Loads, StoppedEngineShowsDashesAndLeavesThePies) {
    TLoadInput in = FourCylinders();
    in.RpmWord = 0;
    in.Value9 = 0xFF;
    const TLoads loads = ComputeLoads(in);
    EXPECT_FALSE(loads.Valid);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(loads.PetrolText[k], "--");
        EXPECT_EQ(loads.GasText[k], "--");
    }
}

// The pies divide the tick count by the whole word: 748 / 7480 is 10 % and 842 / 7480 rounds to 11
// %, each Rest making up 100. The per-cylinder texts divide by LoadDivisor(1, 7480, 4) = 3740: 748
// / 3740 is 20 %, and 842 / 3740, just over 22.5 %, shows as 23 %. Cylinder 5 is inactive and
// shows 0 %.
TEST(Loads, PiesAndLabelsOfARunningEngine) {
    const TLoads loads = ComputeLoads(FourCylinders());
    ASSERT_TRUE(loads.Valid);
    EXPECT_EQ(loads.Petrol.Load, 10);  // 748 / 7480
    EXPECT_EQ(loads.Petrol.Rest, 90);
    EXPECT_EQ(loads.Gas.Load, 11);  // 842 / 7480 = 11.3 %
    EXPECT_EQ(loads.Gas.Rest, 89);
    EXPECT_EQ(loads.PetrolText[0], "20%");  // divided by half the word
    EXPECT_EQ(loads.GasText[3], "23%");     // 842 / 3740 = 22.5 %
    EXPECT_EQ(loads.PetrolText[4], "0%");
}

// From firmware 0x30 the petrol pie takes Value31 as its load instead of the tick ratio, capped at
// 100 so that Rest never goes negative.
TEST(Loads, CurrentFirmwareTakesThePetrolLoadFromTheController) {
    TLoadInput in = FourCylinders();
    in.FirmwareVersion = 0x30;
    in.Value31 = 42;
    EXPECT_EQ(ComputeLoads(in).Petrol.Load, 42);
    EXPECT_EQ(ComputeLoads(in).Petrol.Rest, 58);
    in.Value31 = 130;  // beyond full: the pie stays a pie
    EXPECT_EQ(ComputeLoads(in).Petrol.Load, 100);
    EXPECT_EQ(ComputeLoads(in).Petrol.Rest, 0);
}

// Value9 carries petrol overload bits and Value10 gas bits, one per cylinder. Bit 0x10 is cylinder
// 5, outside InjMask 0x0F, so it is dropped from PetrolMask and leaves cylinder 5 at 0 %. A single
// active overload shows "MAX" for that cylinder and forces its pie to 100.
TEST(Loads, OverloadBitsOfActiveInjectorsShowMaxAndFillThePie) {
    TLoadInput in = FourCylinders();
    in.Value9 = 0x04 | 0x10;  // cylinder 3, and cylinder 5 which is not active
    in.Value10 = 0x01;
    const TLoads loads = ComputeLoads(in);
    EXPECT_EQ(loads.PetrolMask, 0x04);
    EXPECT_EQ(loads.PetrolText[2], "MAX");
    EXPECT_EQ(loads.PetrolText[1], "20%");
    EXPECT_EQ(loads.PetrolText[4], "0%");
    EXPECT_EQ(loads.Petrol.Load, 100);
    EXPECT_EQ(loads.Petrol.Rest, 0);
    EXPECT_EQ(loads.GasText[0], "MAX");
    EXPECT_EQ(loads.Gas.Load, 100);
}

// With the flag off the reported gas ticks come back unchanged. With it on, each petrol time is
// scaled and the offset is added in ticks: 1870 × 1.2 + 1.0 × 187 = 2431. A petrol time of 0 still
// gets the offset, 187, and a negative result is clipped to 0.
TEST(PageTimes, ComputedGasTimesReplaceTheReportedOnes) {
    const std::array<uint32_t, 8> petrol{1870, 0, 935, 0, 0, 0, 0, 0};
    const std::array<uint32_t, 8> gas{1000, 500, 900, 0, 0, 0, 0, 0};
    EXPECT_EQ(PageGasTimes(petrol, gas, false, 1.2, 1.0), gas);
    const auto computed = PageGasTimes(petrol, gas, true, 1.2, 1.0);
    EXPECT_EQ(computed[0], 2431u);  // 1870 x 1.2 + 187
    EXPECT_EQ(computed[1], 187u);
    EXPECT_EQ(PageGasTimes(petrol, gas, true, 1.0, -2.0)[1], 0u);  // never negative
}

// Selection 0 averages the first InjSW cylinders, so the 9999 in cylinder 5 is ignored: 374, 748,
// 1122 and 1496 ticks are 2, 4, 6 and 8 ms. Selection 2 picks the second cylinder, 748 ticks = 4
// ms. No active injectors give 0.
TEST(PageTimes, SelectionPicksTheMeanOrOneCylinder) {
    const std::array<uint32_t, 8> ticks{374, 748, 1122, 1496, 9999, 0, 0, 0};
    EXPECT_DOUBLE_EQ(readings::SelectedTimeMs(ticks, 4, 0), 5.0);  // (2 + 4 + 6 + 8) / 4
    EXPECT_DOUBLE_EQ(readings::SelectedTimeMs(ticks, 4, 2), 4.0);
    EXPECT_DOUBLE_EQ(readings::SelectedTimeMs(ticks, 0, 0), 0.0);
}

// Travel is bar width minus marker width. Type 1 scales raw 0..51 onto it (25 → 25 / 51 × 190 =
// 93). Type 2 scales 0..255 (51 → 38), and types 4 and 5 run the other way (204 → 190 × 51 / 255 =
// 38). Type 6 spans 41..82. Type 0 reaches the right end by raw 3, and an unknown type stays at 0.
// Values off the scale clamp to an end, and a bar narrower than the marker gives 0 rather than a
// negative left.
TEST(LambdaMarker, PositionByLambdaTypeStaysOnTheBar) {
    struct Case {
        uint8_t Type;
        uint8_t Raw;
        int Left;
    };
    // A bar of 200 pixels and a marker of 10: 190 pixels of travel.
    // clang-format off
    const Case cases[] = {
        {1, 0, 0},   {1, 51, 190}, {1, 25, 93}, {1, 200, 190}, {2, 51, 38}, {3, 255, 190}, {4, 255, 0},
        {5, 0, 190}, {4, 204, 38}, {6, 41, 0},  {6, 82, 190},  {6, 20, 0},  // below the scale: the left end
        {0, 0, 0},   {0, 3, 190},  {9, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.Type} << " raw " << int{c.Raw});
        EXPECT_EQ(readings::LambdaMarkerLeft(c.Type, c.Raw, 200, 10), c.Left);
    }
    EXPECT_EQ(readings::LambdaMarkerLeft(1, 51, 5, 10), 0);  // a bar narrower than the marker
}

// Type 1 lights one LED for each entry of set1 the raw is at or below (200 → 1, 143 → 2, 40 → 4).
// Type 3 lights one for each entry of set2 the raw is strictly above (22 → 1, 73 → 4). Types 0 and
// 2 are checked only at the values listed. Reserve is red only when no level LED is lit, and type
// 4 gives no panel at all.
TEST(SwitchPanel, LevelLedsBySensorTypeAndThresholds) {
    const std::array<uint8_t, 4> set1{200, 143, 92, 40};
    const std::array<uint8_t, 4> set2{21, 47, 61, 72};
    struct Case {
        uint8_t Type;
        uint8_t Raw;
        int Lit;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 0},  {0, 5, 1},  {1, 255, 0}, {1, 201, 0}, {1, 200, 1}, {1, 144, 1}, {1, 143, 2}, {1, 93, 2},
        {1, 92, 3}, {1, 41, 3}, {1, 40, 4},  {1, 0, 4},   {2, 150, 1}, {3, 0, 0},   {3, 21, 0},  {3, 22, 1},
        {3, 47, 1}, {3, 48, 2}, {3, 61, 2},  {3, 62, 3},  {3, 72, 3},  {3, 73, 4},  {3, 255, 4},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.Type} << " raw " << int{c.Raw});
        const auto leds = LevelLeds(c.Type, c.Raw, set1, set2);
        ASSERT_TRUE(leds.has_value());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(leds->Level[static_cast<size_t>(i)], i < c.Lit ? PalLime : PalOlive) << "P" << i + 1;
        EXPECT_EQ(leds->Reserve, c.Lit == 0 ? PalRed : PalMaroon);
    }
    EXPECT_FALSE(LevelLeds(4, 100, set1, set2).has_value());
}

// The LED for state 3 is petrol and for state 5 is gas whatever was shown before; the panel flag
// picks the panel variant. States 0 and 6 give nothing.
TEST(SwitchPanel, StateLedFollowsTheFuelStateAndBlinksWhileWaiting) {
    EXPECT_EQ(NextStateLedSlot(3, false, std::nullopt), PalLedPetrol);
    EXPECT_EQ(NextStateLedSlot(3, true, PalLedGasPanel), PalLedPetrolPanel);
    EXPECT_EQ(NextStateLedSlot(5, false, PalLedPetrol), PalLedGas);
    EXPECT_EQ(NextStateLedSlot(5, true, std::nullopt), PalLedGasPanel);
    EXPECT_FALSE(NextStateLedSlot(0, false, PalLedGas).has_value());
    EXPECT_FALSE(NextStateLedSlot(6, false, std::nullopt).has_value());

    // In state 4 the LED starts on gas when nothing is shown and then swaps on each refresh, so
    // the previous result must be fed back in.
    for (const bool panel : {false, true}) {
        std::optional<int> shown;
        std::vector<int> seen;
        for (int refresh = 0; refresh < 4; ++refresh) {
            shown = NextStateLedSlot(4, panel, shown);
            seen.push_back(*shown);
        }
        const int gas = panel ? PalLedGasPanel : PalLedGas;
        const int petrol = panel ? PalLedPetrolPanel : PalLedPetrol;
        EXPECT_EQ(seen, (std::vector<int>{gas, petrol, gas, petrol}));
    }
}

// State 4 is grey "waiting" and 5 is green gas. Every other tested state, including 0 and 7, falls
// back to the red petrol look.
TEST(FuelLamp, LookByFuelState) {
    struct Case {
        uint8_t State;
        TRgb Color;
        std::string Key;
    };
    // clang-format off
    const Case cases[] = {
        {3, {255, 0, 0}, "strBenzyna"}, {4, {128, 128, 128}, "strOczekiwanie"}, {5, {0, 255, 0}, "strGaz"},
        {0, {255, 0, 0}, "strBenzyna"}, {7, {255, 0, 0}, "strBenzyna"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.State});
        const TFuelLampLook look = FuelLampOf(c.State);
        EXPECT_EQ(look.Color, c.Color);
        EXPECT_EQ(look.Key, c.Key);
    }
}

// In state 3 a left click sends 1 and a right click 4. In states 4, 5 and 0 left sends 2 and right
// sends 5.
TEST(FuelLamp, ClicksAndMenuByFuelState) {
    struct Case {
        uint8_t State;
        EMouseButton Button;
        uint8_t Sent;
    };
    // clang-format off
    const Case cases[] = {
        {3, EMouseButton::Left, 1},  {3, EMouseButton::Right, 4}, {5, EMouseButton::Left, 2},
        {5, EMouseButton::Right, 5}, {4, EMouseButton::Left, 2},  {0, EMouseButton::Right, 5},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(FuelClickCommand(c.State, c.Button), c.Sent) << "state " << int{c.State};

    // Of the three states checked, the gas menu items are enabled only in state 3.
    EXPECT_TRUE(FuelMenuGasItemsEnabled(3));
    EXPECT_FALSE(FuelMenuGasItemsEnabled(4));
    EXPECT_FALSE(FuelMenuGasItemsEnabled(5));

    const auto items = FuelMenuItems();
    ASSERT_EQ(items.size(), 4u);
    const std::pair<std::string, int> expected[] = {{"MnIChangeFuelPetrol", 2},
                                                    {"MnIChangeFuelGas", 1},
                                                    {"MnIChangeFuelPetrolSeq", 10},
                                                    {"MnIChangeFuelGasDirect", 4}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Name, expected[i].first);
        EXPECT_EQ(items[i].WorkType, expected[i].second);
        // Exactly the items with work types 1 and 4 are flagged as gas.
        EXPECT_EQ(items[i].Gas, expected[i].second == 1 || expected[i].second == 4);
    }
}

// The byte is read as a two's-complement signed value, so 0xF6 is -10, 0x80 is -128 and 0xFF is
// -1. Corrections show only with firmware 0x30 and the flag set.
TEST(Corrections, SignedPercentagesAndVisibility) {
    const std::pair<uint8_t, std::string> cases[] = {{0xF6, "-10%"}, {0x00, "0%"},    {0x0A, "10%"},
                                                     {0x7F, "127%"}, {0x80, "-128%"}, {0xFF, "-1%"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(CorrectionText(value), text);
    EXPECT_TRUE(CorrectionsVisible(0x30, true));
    EXPECT_FALSE(CorrectionsVisible(0x30, false));
    EXPECT_FALSE(CorrectionsVisible(0x15, true));
}

// The three proportions are 43 %, 18 % and 60 % of the given size.
TEST(Geometry, ProportionsDisplaysAndBars) {
    EXPECT_EQ(LeftColumnWidth(1000), 430);
    EXPECT_EQ(SpeedPanelHeight(1000), 180);
    EXPECT_EQ(BarColumnWidth(200), 120);

    struct DisplayCase {
        int Available;
        int MaxHeight;
        int Width;
        int Height;
    };
    // clang-format off
    const DisplayCase displays[] = {
        {655, 1000, 640, 200},  // aspect kept
        {655, 100, 320, 100},   // cut to the height there is
        {175, 1000, 160, 57},   // never lower than 57
        {655, 40, 182, 57},     // not even when there is no room
    };
    // clang-format on
    for (const auto& d : displays) {
        // In these cases the width is 15 less than what is available, and the height is width /
        // 3.2 (640 → 200). A height limit shrinks the width to limit × 3.2 (100 → 320). The height
        // never goes below 57, and then the width follows it (57 × 3.2 = 182.4 → 182), even past
        // the limit.
        const TSize s = DisplaySize(d.Available, d.MaxHeight, 3.2);
        EXPECT_EQ(s.Width, d.Width) << d.Available << " " << d.MaxHeight;
        EXPECT_EQ(s.Height, d.Height) << d.Available << " " << d.MaxHeight;
    }

    EXPECT_EQ(BarHeight(405, 4), 98);
    EXPECT_EQ(BarHeight(405, 8), 48);
    // Bars are at least one pixel high, and zero bars give no height at all rather than a division
    // by zero.
    EXPECT_EQ(BarHeight(5, 8), 1);
    EXPECT_FALSE(BarHeight(405, 0).has_value());
    // Eight bars fill the area they were sized for.
    EXPECT_LE(BarTop(0, 48, 8) + 48, 405);
    EXPECT_EQ(BarTop(10, 48, 3), 110);
}
