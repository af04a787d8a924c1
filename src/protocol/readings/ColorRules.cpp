// Colour rules of the live-value displays and their bindings.

#include "protocol/readings/ColorRules.h"

#include <algorithm>

#include "protocol/readings/Conversions.h"
#include "settings/Editions.h"

namespace readings {
namespace {

// Maps a passing check to the normal display fill and a failing one to the alarm fill.
constexpr int OkOrAlarm(bool ok) { return ok ? SlotDisplayNormal : SlotDisplayAlarm; }

// clang-format off
constexpr TColorBinding Bindings[] = {
    {"DgDOdcRPM", EColorRule::SpeedPresent},
    {"DgDModRPM", EColorRule::SpeedPresent},
    {"DgDDgnAdvRPM", EColorRule::SpeedPresent},
    {"DgDConfRPM", EColorRule::SpeedPresent},
    {"DgDOdcPetrol", EColorRule::PetrolTimesSane},
    {"DgDModPetrol", EColorRule::PetrolTimesSane},
    {"DgDDgnAdvPetrol", EColorRule::PetrolTimesSane},
    {"DgDConfPetrol", EColorRule::PetrolTimesSane},
    {"DgDConfAutoPetrol", EColorRule::PetrolTimesSane},
    {"DgDOdcPsys", EColorRule::SystemPressure},
    {"DgDModPsys", EColorRule::SystemPressure},
    {"DgDDgnAdvPsys", EColorRule::SystemPressure},
    {"DgDConfPsys", EColorRule::SystemPressure},
    {"DgDConfAutoPsys", EColorRule::SystemPressure},
    {"DgDOdcPcol", EColorRule::ManifoldPressure},
    {"DgDModPcol", EColorRule::ManifoldPressure},
    {"DgDConfPcol", EColorRule::ManifoldPressure},
    {"DgDConfAutoPcol", EColorRule::ManifoldPressure},
    {"DgDOdcTred", EColorRule::ReducerTemperatureVsNominal},
    {"DgDDgnAdvTred", EColorRule::ReducerTemperatureVsNominal},
    {"DgDConfTred", EColorRule::ReducerTemperatureVsNominal},
    {"DgDModTred", EColorRule::ReducerTemperaturePlain},
    {"DgDConfAutoTred", EColorRule::ReducerTemperatureWizard},
    {"DgDOdcTgaz", EColorRule::GasTemperature},
    {"DgDModTgaz", EColorRule::GasTemperature},
    {"DgDDgnAdvTgas", EColorRule::GasTemperature},
    {"DgDConfTgas", EColorRule::GasTemperature},
    {"DgDCalRPM", EColorRule::CalibrationSpeedWindow},
    {"DgDCalMapRPM", EColorRule::MapSpeedWindow},
    {"DgDConfAutoRPM", EColorRule::Constant},
    {"LblOdcVbat", EColorRule::SupplyVoltage},
};
// clang-format on

template <int (*Rule)(const TReadingsView&)>
TRuleResult SlotOnly(const TReadingsView& v) {
    // Wraps a rule that returns only a slot into a TRuleResult that never beeps, so every entry of
    // Rules can share one function-pointer type.
    return {Rule(v), false};
}

// Pairs a rule with its evaluator; EvaluateColorRule searches Rules linearly for the first
// matching entry.
struct TRuleEntry {
    EColorRule Rule;
    TRuleResult (*Evaluate)(const TReadingsView&);
};

// clang-format off
constexpr TRuleEntry Rules[] = {
    {EColorRule::SpeedPresent, SlotOnly<SpeedPresentSlot>},
    {EColorRule::CalibrationSpeedWindow, SlotOnly<CalibrationSpeedWindowSlot>},
    {EColorRule::MapSpeedWindow, MapSpeedWindowSlot},
    {EColorRule::PetrolTimesSane, SlotOnly<PetrolTimesSaneSlot>},
    {EColorRule::ReducerTemperatureVsNominal, SlotOnly<ReducerTemperatureVsNominalSlot>},
    {EColorRule::ReducerTemperaturePlain, SlotOnly<ReducerTemperaturePlainSlot>},
    {EColorRule::ReducerTemperatureWizard, SlotOnly<ReducerTemperatureWizardSlot>},
    {EColorRule::GasTemperature, SlotOnly<GasTemperatureSlot>},
    {EColorRule::SystemPressure, SlotOnly<SystemPressureSlot>},
    {EColorRule::ManifoldPressure, SlotOnly<ManifoldPressureSlot>},
    {EColorRule::SupplyVoltage, SlotOnly<SupplyVoltageSlot>},
    {EColorRule::Constant, SlotOnly<ConstantSlot>},
    {EColorRule::StateLedGas, SlotOnly<StateLedGasSlot>},
    {EColorRule::StateLedPetrol, SlotOnly<StateLedPetrolSlot>},
};
// clang-format on

}  // namespace

// Both bounds are inclusive, so 2200 and 2800 rpm fall outside the window.
bool InCalibrationSpeedWindow(int rpm) { return rpm >= 2201 && rpm <= 2799; }

TSpeedWindow MapSpeedWindow(uint8_t mapRpmRange) {
    // Ranges 0 to 7 are used as given and anything larger falls back to 2. So range 3 gives 2750
    // to 3250, and range 9 gives 1250 + 1000 = 2250 to 2750.
    const int k = mapRpmRange <= 7 ? mapRpmRange : 2;
    return {1250 + 500 * k, 1750 + 500 * k};
}

// A zero period word means no speed is measured, which shows the alarm fill.
int SpeedPresentSlot(const TReadingsView& v) { return OkOrAlarm(v.RpmWord != 0); }

int CalibrationSpeedWindowSlot(const TReadingsView& v) {
    // The rpm comes from the calibration period word, not the live one, and is rounded by
    // RpmFromWord before the window test.
    return InCalibrationSpeedWindow(RpmFromWord(v.CalRpmWord)) ? SlotLime : SlotDisplayNormal;
}

TRuleResult MapSpeedWindowSlot(const TReadingsView& v) {
    const TSpeedWindow window = MapSpeedWindow(v.MapRPMRange);
    const int rpm = RpmFromWord(v.RpmWord);
    // A locked controller never shows the window colour. A speed on either bound counts as
    // outside, so with range 0 exactly 1250 or 1750 rpm stays normal.
    if (v.Locked || rpm <= window.Lower || rpm >= window.Upper) return {SlotDisplayNormal, false};
    // Inside the window the display turns lime. It beeps only when the RPM sound box is ticked and
    // TredRaw is below 88.
    return {SlotLime, v.RpmSounds && v.TredRaw < 88};
}

int PetrolTimesSaneSlot(const TReadingsView& v) {
    // The active injector count is capped at the table size of 8. A count of 0 checks nothing and
    // stays normal.
    const size_t active = std::min<size_t>(v.InjSW, v.PetrolTime.size());
    bool belowTenth = false;
    bool sixOrMore = false;
    for (size_t k = 0; k < active; ++k) {
        const double ms = TicksToMs(v.PetrolTime[k]);
        belowTenth = belowTenth || ms < 0.1;
        sixOrMore = sixOrMore || ms >= 6.0;
    }
    // Alarm only when the active injectors show both a time under 0.1 ms and one of at least 6 ms.
    // For example, 18 ticks (0.096 ms) together with 1122 ticks (6.0 ms) raises the alarm.
    return OkOrAlarm(!(belowTenth && sixOrMore));
}

int ReducerTemperatureVsNominalSlot(const TReadingsView& v) {
    const int nominal = NominalReducerTemperature(v.FirmwareVersion, v.T, v.TgasRaw, v.ReadOnly33);
    // Alarm only when TredRaw is strictly above the nominal value, so equal values stay normal.
    // Firmware without a profile gets nominal 0, so any nonzero TredRaw raises the alarm.
    return OkOrAlarm(!(nominal < v.TredRaw));
}

int ReducerTemperaturePlainSlot(const TReadingsView& v) { return OkOrAlarm(v.TredRaw < 89); }

int ReducerTemperatureWizardSlot(const TReadingsView& v) { return OkOrAlarm(v.TredRaw < 68); }

int GasTemperatureSlot(const TReadingsView& v) { return OkOrAlarm(v.TgasRaw < 196); }

int SystemPressureSlot(const TReadingsView& v) {
    // Alarm when the pressure byte is under the low-pressure threshold, or when the switch state
    // is below 4, meaning neither waiting for gas nor on gas.
    return OkOrAlarm(!(v.PsysRaw < v.LowPT || v.SwitchState < 4));
}

int ManifoldPressureSlot(const TReadingsView& v) {
    // Lime when the converted manifold pressure exceeds 1.05 bar. The sensor type selects the
    // characteristic.
    return ManifoldPressure(v.PcolRaw, v.PressureSensorType) <= 1.05 ? SlotDisplayNormal : SlotLime;
}

// Raw 131 is 131 x 5 / 256 / 0.215, about 11.9 V. Only values above it get normal black text, and
// 131 itself is shown as an alarm.
int SupplyVoltageSlot(const TReadingsView& v) { return v.SupplyRaw > 131 ? SlotBlack : SlotDisplayAlarm; }

int ConstantSlot(const TReadingsView&) { return SlotDisplayNormal; }

// With an LED panel the panel variant of the slot is chosen.
int StateLedGasSlot(const TReadingsView& v) { return v.PanelLED ? SlotLedGasPanel : SlotLedGas; }

int StateLedPetrolSlot(const TReadingsView& v) { return v.PanelLED ? SlotLedPetrolPanel : SlotLedPetrol; }

TRuleResult EvaluateColorRule(EColorRule rule, const TReadingsView& v) {
    for (const TRuleEntry& entry : Rules)
        if (entry.Rule == rule) return entry.Evaluate(v);
    return {SlotDisplayNormal, false};
}

std::span<const TColorBinding> ColorBindings() { return Bindings; }

std::optional<EColorRule> ColorRuleOf(std::string_view control) {
    // Control names are compared exactly, case included, and the first binding found wins.
    for (const TColorBinding& binding : Bindings)
        if (binding.Control == control) return binding.Rule;
    return std::nullopt;
}

TReadingsView ViewOfRecord(const TZefroData& d) {
    TReadingsView v;
    v.RpmWord = d.RpmWord;
    v.CalRpmWord = d.CalRpmWord;
    v.PsysRaw = d.PsysRaw;
    v.PcolRaw = d.PcolRaw;
    v.TredRaw = d.TredRaw;
    v.TgasRaw = d.TgasRaw;
    v.SupplyRaw = d.SupplyRaw;
    v.SwitchState = d.SwitchState;
    // The record's table is 1-based, so its slot 0 is skipped and v.PetrolTime[0] becomes cylinder
    // 1.
    std::copy(std::begin(d.PetrolTime) + 1, std::end(d.PetrolTime), v.PetrolTime.begin());
    v.InjSW = d.InjSW;
    v.PressureSensorType = d.PressureSensorType;
    v.LowPT = d.LowPT;
    v.T = d.T;
    v.MapRPMRange = d.MapRPMRange;
    v.PanelLED = d.PanelLED != 0;
    v.FirmwareVersion = d.FirmwareVersion;
    // Only LockStateLocked counts as locked; every other lock state leaves the speed-window rule
    // active.
    v.Locked = d.LockState == LockStateLocked;
    return v;
}

}  // namespace readings

void RegisterColorBindings(TCustomParameters& parameters, std::function<readings::TReadingsView()> view,
                           std::function<void()> beep) {
    for (const auto& binding : readings::ColorBindings()) {
        // Each state function captures its rule, view and beep by value and calls view() on every
        // evaluation, so colours follow the current readings. An empty beep function is skipped.
        TStateFunction state = [rule = binding.Rule, view, beep] {
            const readings::TRuleResult result = readings::EvaluateColorRule(rule, view());
            if (result.Beep && beep) beep();
            return result.Slot;
        };
        // Labels carry the "Lbl" prefix; every other bound control is a display.
        if (binding.Control.starts_with("Lbl"))
            parameters.RegisterLabelColor(std::string(binding.Control), std::move(state));
        else
            parameters.RegisterDisplayColor(std::string(binding.Control), std::move(state));
    }
}
