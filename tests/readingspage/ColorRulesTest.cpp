// Colour rules of the live-value displays and their bindings to controls.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "protocol/readings/ColorRules.h"
#include "protocol/readings/Conversions.h"
#include "settings/Editions.h"

using namespace readings;

namespace {

// The period word whose speed is rpm (speeds are multiples of ten).
uint16_t WordFor(int rpm) {
    // The counter is 32-bit so that `w <= 0xFFFF` can become false; a 16-bit counter would wrap to
    // zero and loop forever. Word 0 is skipped because it reads as a stopped engine. A larger word
    // gives a slower speed, so scanning upward returns the smallest word that rounds to rpm.
    for (uint32_t w = 1; w <= 0xFFFF; ++w)
        if (RpmFromWord(static_cast<uint16_t>(w)) == rpm) return static_cast<uint16_t>(w);
    // ADD_FAILURE marks the test failed but does not stop it, so the caller carries on with word
    // 0, which reads as no speed at all.
    ADD_FAILURE() << "no period word gives " << rpm << " rpm";
    return 0;
}

// A running engine on gas with nothing out of range.
TReadingsView Healthy() {
    // Each value sits on the passing side of a boundary that SlotsByRule crosses. TredRaw 80 is
    // below the plain limit of 88. TgasRaw 120 is below the gas limit of 196. PcolRaw 40 is below
    // the 63 that turns the manifold rule. SupplyRaw 140 is above the 132 that the supply rule
    // needs.
    TReadingsView v;
    v.RpmWord = WordFor(800);
    v.CalRpmWord = WordFor(800);
    v.PsysRaw = 150;
    v.PcolRaw = 40;
    v.TredRaw = 80;
    v.TgasRaw = 120;
    v.SupplyRaw = 140;
    // State 5 passes the system-pressure rule. The cases below show state 4 also passes while
    // state 3 gives slot 10.
    v.SwitchState = 5;
    // 500 ticks is about 2.7 ms at 187 ticks per millisecond. No active cylinder is under 19 ticks
    // or at 1122 ticks or more, so PetrolTimesSane stays at slot 7.
    v.PetrolTime = {500, 500, 500, 500, 0, 0, 0, 0};
    v.InjSW = 4;
    v.PressureSensorType = 2;
    // PsysRaw 57 is the lowest raw that keeps slot 7 with this LowPT, as the threshold cases show.
    v.LowPT = 57;
    v.T = 100;
    v.MapRPMRange = 2;
    // With firmware 0x30 the nominal reducer value is the low byte of ReadOnly33, here 100.
    // TredRaw 80 stays below it, and a raw above the nominal gives slot 10.
    v.FirmwareVersion = 0x30;
    v.ReadOnly33 = 100;
    return v;
}

// Change edits a copy of Healthy(), so each case differs from the baseline only in what it sets.
// Slot is the palette slot EvaluateColorRule must return.
struct RuleCase {
    const char* Name;
    EColorRule Rule;
    std::function<void(TReadingsView&)> Change;
    int Slot;
};

TEST(ColorBindings, RegisteredBindingsEvaluateTheirRuleOnTheCurrentReadings) {
    TPalette palette;
    TCustomParameters edition(palette);
    readings::TReadingsView view;
    int beeps = 0;
    // The view lambda captures by reference and returns a fresh copy on each colour query. Later
    // writes to view therefore take effect without registering again. The second lambda counts
    // beep requests.
    RegisterColorBindings(
        edition, [&] { return view; }, [&] { ++beeps; });

    // view starts default-constructed; only the fields set below differ from their defaults.
    view.RpmWord = 0;  // no crankshaft period: alarm fill
    EXPECT_EQ(edition.DisplayColor("DgDOdcRPM"), palette.Color(PalAlarmFill));
    view.RpmWord = 4488;  // 5000 rpm
    EXPECT_EQ(edition.DisplayColor("DgDOdcRPM"), palette.Color(PalDisplayFill));

    // The supply-voltage rule colours a label, not a display.
    EXPECT_NE(edition.LabelColor("LblOdcVbat"), 0xFB68FBu);
    // Asking DisplayColor for a label control yields the value the loop below treats as "no colour
    // bound". So the Vbat binding is reachable only through LabelColor.
    EXPECT_EQ(edition.DisplayColor("LblOdcVbat"), 0xFB68FBu);

    // Every bound control answers.
    for (const auto& binding : readings::ColorBindings()) {
        // Controls whose names start with "Lbl" are queried as labels and all others as displays,
        // matching how the Vbat binding answers above.
        const uint32_t color = binding.Control.starts_with("Lbl") ? edition.LabelColor(binding.Control)
                                                                  : edition.DisplayColor(binding.Control);
        EXPECT_NE(color, 0xFB68FBu) << binding.Control;
    }

    // The map speed window beeps while in range with the sounds box ticked.
    view.MapRPMRange = 2;
    view.RpmSounds = true;
    // Map range 2 gives the window 2250..2750, so 5000 rpm stays in the display fill and the beep
    // count stays at zero.
    view.RpmWord = 4488;  // 5000 rpm, outside 2250..2750
    EXPECT_EQ(edition.DisplayColor("DgDCalMapRPM"), palette.Color(PalDisplayFill));
    EXPECT_EQ(beeps, 0);
    // 2244000 / 8976 is 250, so this word is 2500 rpm, inside the window. The first query there
    // turns the display lime and calls the beep lambda once.
    view.RpmWord = 8976;  // 2500 rpm
    EXPECT_EQ(edition.DisplayColor("DgDCalMapRPM"), palette.Color(PalLime));
    EXPECT_EQ(beeps, 1);
}

}  // namespace

// In these cases slot 7 is the normal look for most rules and 10 the out-of-range look. Slot 2
// marks a speed inside a window or a manifold pressure from about 1.05 bar up. 4 is the supply
// rule's good look, and 13 to 16 are the LED slots, with PanelLED choosing 15 and 16. The
// calibration window excludes both 2200 and 2800. The map window excludes both of its bounds. A
// map range outside the list falls back to range 2's window, so 2500 rpm lands inside it. Petrol
// times give 10 only when an active cylinder is under 19 ticks and another is at 1122 ticks (6 ms)
// or more. For family 0x14, TgasRaw 170 lowers the nominal to 100 - 170 + 167 = 97, so TredRaw 98
// alarms.
TEST(ColorRules, SlotsByRule) {
    using R = EColorRule;
    // clang-format off
    const RuleCase cases[] = {
        {"engine stopped", R::SpeedPresent, [](auto& v) { v.RpmWord = 0; }, 10},
        {"any period", R::SpeedPresent, [](auto& v) { v.RpmWord = 0xFFFF; }, 7},

        {"calibration 2200", R::CalibrationSpeedWindow, [](auto& v) { v.CalRpmWord = WordFor(2200); }, 7},
        {"calibration 2210", R::CalibrationSpeedWindow, [](auto& v) { v.CalRpmWord = WordFor(2210); }, 2},
        {"calibration 2790", R::CalibrationSpeedWindow, [](auto& v) { v.CalRpmWord = WordFor(2790); }, 2},
        {"calibration 2800", R::CalibrationSpeedWindow, [](auto& v) { v.CalRpmWord = WordFor(2800); }, 7},
        {"calibration reads CalRpmWord", R::CalibrationSpeedWindow, [](auto& v) { v.RpmWord = WordFor(2500); }, 7},

        {"map on the lower bound", R::MapSpeedWindow, [](auto& v) { v.RpmWord = WordFor(2250); }, 7},
        {"map above the lower bound", R::MapSpeedWindow, [](auto& v) { v.RpmWord = WordFor(2260); }, 2},
        {"map below the upper bound", R::MapSpeedWindow, [](auto& v) { v.RpmWord = WordFor(2740); }, 2},
        {"map on the upper bound", R::MapSpeedWindow, [](auto& v) { v.RpmWord = WordFor(2750); }, 7},
        {"map locked controller", R::MapSpeedWindow,
         [](auto& v) { v.RpmWord = WordFor(2500); v.Locked = true; }, 7},
        {"map range 0", R::MapSpeedWindow, [](auto& v) { v.MapRPMRange = 0; v.RpmWord = WordFor(1500); }, 2},
        {"map range 7", R::MapSpeedWindow, [](auto& v) { v.MapRPMRange = 7; v.RpmWord = WordFor(5000); }, 2},
        {"map range out of list", R::MapSpeedWindow, [](auto& v) { v.MapRPMRange = 9; v.RpmWord = WordFor(2500); }, 2},

        {"one stuck, one at 6 ms", R::PetrolTimesSane, [](auto& v) { v.PetrolTime = {18, 1122, 500, 500}; }, 10},
        {"0.1 ms is not below", R::PetrolTimesSane, [](auto& v) { v.PetrolTime = {19, 1122, 500, 500}; }, 7},
        {"just under 6 ms", R::PetrolTimesSane, [](auto& v) { v.PetrolTime = {18, 1121, 500, 500}; }, 7},
        {"outlier on an inactive cylinder", R::PetrolTimesSane,
         [](auto& v) { v.InjSW = 1; v.PetrolTime = {18, 1122, 500, 500}; }, 7},
        {"all stuck", R::PetrolTimesSane, [](auto& v) { v.PetrolTime = {}; }, 7},

        {"family 30 at nominal", R::ReducerTemperatureVsNominal,
         [](auto& v) { v.ReadOnly33 = 0x0150; v.TredRaw = 0x50; }, 7},
        {"family 30 colder than nominal", R::ReducerTemperatureVsNominal,
         [](auto& v) { v.ReadOnly33 = 0x0150; v.TredRaw = 0x51; }, 10},
        {"family 14 warm gas lowers nominal", R::ReducerTemperatureVsNominal,
         [](auto& v) { v.FirmwareVersion = 0x14; v.T = 100; v.TgasRaw = 170; v.TredRaw = 98; }, 10},
        {"family 14 cold gas", R::ReducerTemperatureVsNominal,
         [](auto& v) { v.FirmwareVersion = 0x14; v.T = 100; v.TgasRaw = 120; v.TredRaw = 100; }, 7},
        {"unknown firmware", R::ReducerTemperatureVsNominal,
         [](auto& v) { v.FirmwareVersion = 0; v.TredRaw = 1; }, 10},

        {"plain 88", R::ReducerTemperaturePlain, [](auto& v) { v.TredRaw = 88; }, 7},
        {"plain 89", R::ReducerTemperaturePlain, [](auto& v) { v.TredRaw = 89; }, 10},
        {"wizard 67", R::ReducerTemperatureWizard, [](auto& v) { v.TredRaw = 67; }, 7},
        {"wizard 68", R::ReducerTemperatureWizard, [](auto& v) { v.TredRaw = 68; }, 10},
        {"gas 195", R::GasTemperature, [](auto& v) { v.TgasRaw = 195; }, 7},
        {"gas 196", R::GasTemperature, [](auto& v) { v.TgasRaw = 196; }, 10},

        {"pressure at threshold", R::SystemPressure, [](auto& v) { v.PsysRaw = 57; }, 7},
        {"pressure below threshold", R::SystemPressure, [](auto& v) { v.PsysRaw = 56; }, 10},
        {"waiting for gas", R::SystemPressure, [](auto& v) { v.SwitchState = 4; }, 7},
        {"on petrol", R::SystemPressure, [](auto& v) { v.SwitchState = 3; }, 10},

        {"manifold 1.04 bar", R::ManifoldPressure, [](auto& v) { v.PcolRaw = 62; }, 7},
        {"manifold 1.05+ bar", R::ManifoldPressure, [](auto& v) { v.PcolRaw = 63; }, 2},
        {"manifold type 1, 1.045 bar", R::ManifoldPressure,
         [](auto& v) { v.PressureSensorType = 1; v.PcolRaw = 109; }, 7},
        {"manifold type 1, 1.056 bar", R::ManifoldPressure,
         [](auto& v) { v.PressureSensorType = 1; v.PcolRaw = 110; }, 2},

        {"supply 131", R::SupplyVoltage, [](auto& v) { v.SupplyRaw = 131; }, 10},
        {"supply 132", R::SupplyVoltage, [](auto& v) { v.SupplyRaw = 132; }, 4},
        {"constant", R::Constant, [](auto& v) { v.RpmWord = 0; }, 7},
        {"gas LED", R::StateLedGas, [](auto&) {}, 13},
        {"gas LED panel", R::StateLedGas, [](auto& v) { v.PanelLED = true; }, 15},
        {"petrol LED", R::StateLedPetrol, [](auto&) {}, 14},
        {"petrol LED panel", R::StateLedPetrol, [](auto& v) { v.PanelLED = true; }, 16},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A fresh baseline per case keeps one case's Change from leaking into the next.
        TReadingsView v = Healthy();
        c.Change(v);
        EXPECT_EQ(EvaluateColorRule(c.Rule, v).Slot, c.Slot) << c.Name;
    }
}

// The calibration window is open at both ends. Each map window is 500 rpm wide around 1500 + 500 ×
// range (range 0 centres on 1500, range 7 on 5000). Ranges 8 and 255 fall back to range 2's
// 2250..2750.
TEST(ColorRules, SpeedWindowBounds) {
    EXPECT_FALSE(InCalibrationSpeedWindow(2200));
    EXPECT_TRUE(InCalibrationSpeedWindow(2201));
    EXPECT_TRUE(InCalibrationSpeedWindow(2799));
    EXPECT_FALSE(InCalibrationSpeedWindow(2800));
    const struct {
        uint8_t Range;
        int Lower, Upper;
    } windows[] = {{0, 1250, 1750}, {2, 2250, 2750}, {7, 4750, 5250}, {8, 2250, 2750}, {255, 2250, 2750}};
    for (const auto& w : windows) {
        EXPECT_EQ(MapSpeedWindow(w.Range).Lower, w.Lower) << int(w.Range);
        EXPECT_EQ(MapSpeedWindow(w.Range).Upper, w.Upper) << int(w.Range);
    }
}

// A beep needs all four conditions at once: speed strictly inside the window, the sounds box
// ticked, TredRaw below 88 and an unlocked controller. The second check makes EvaluateColorRule
// agree with MapSpeedWindowSlot.
TEST(ColorRules, MapWindowBeepsOnlyInWindowWithSoundsAndCoolReducer) {
    const struct {
        int Rpm;
        bool Sounds;
        uint8_t TredRaw;
        bool Locked;
        bool Beep;
        // clang-format off
    } cases[] = {
        {2500, true, 87, false, true},
        {2500, true, 88, false, false},   // reducer warm
        {2500, false, 50, false, false},  // box not ticked
        {2750, true, 50, false, false},   // outside the window
        {2500, true, 50, true, false},    // locked: no slot 2, no beep
    };
    // clang-format on
    for (const auto& c : cases) {
        TReadingsView v = Healthy();
        v.RpmWord = WordFor(c.Rpm);
        v.RpmSounds = c.Sounds;
        v.TredRaw = c.TredRaw;
        v.Locked = c.Locked;
        const TRuleResult r = MapSpeedWindowSlot(v);
        EXPECT_EQ(r.Beep, c.Beep) << c.Rpm << " sounds " << c.Sounds << " Tred " << int(c.TredRaw);
        EXPECT_EQ(EvaluateColorRule(EColorRule::MapSpeedWindow, v).Beep, c.Beep);
    }
}

// Lookup is by exact control name. Lower case finds nothing, and a control without a binding gives
// an empty optional rather than a default rule.
TEST(ColorBindings, ControlsFindTheirRules) {
    const struct {
        const char* Control;
        EColorRule Rule;
        // clang-format off
    } cases[] = {
        {"DgDOdcRPM", EColorRule::SpeedPresent},
        {"DgDConfRPM", EColorRule::SpeedPresent},
        {"DgDConfAutoPetrol", EColorRule::PetrolTimesSane},
        {"DgDDgnAdvPsys", EColorRule::SystemPressure},
        {"DgDConfAutoPcol", EColorRule::ManifoldPressure},
        {"DgDOdcTred", EColorRule::ReducerTemperatureVsNominal},
        {"DgDModTred", EColorRule::ReducerTemperaturePlain},
        {"DgDConfAutoTred", EColorRule::ReducerTemperatureWizard},
        {"DgDOdcTgaz", EColorRule::GasTemperature},
        {"DgDDgnAdvTgas", EColorRule::GasTemperature},
        {"DgDCalRPM", EColorRule::CalibrationSpeedWindow},
        {"DgDCalMapRPM", EColorRule::MapSpeedWindow},
        {"DgDConfAutoRPM", EColorRule::Constant},
        {"LblOdcVbat", EColorRule::SupplyVoltage},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto rule = ColorRuleOf(c.Control);
        ASSERT_TRUE(rule.has_value()) << c.Control;
        EXPECT_EQ(*rule, c.Rule) << c.Control;
    }
    EXPECT_FALSE(ColorRuleOf("DgDOdcLambda").has_value());
    EXPECT_FALSE(ColorRuleOf("dgdodcrpm").has_value());

    // insert reports false for a repeat, so each control may appear in only one binding.
    std::set<std::string> seen;
    for (const auto& b : ColorBindings())
        EXPECT_TRUE(seen.insert(std::string(b.Control)).second) << b.Control;
}
