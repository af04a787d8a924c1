#pragma once
// Colour rules of the live-value displays: each rule looks at the readings and configuration and
// returns a slot of the edition's colour palette. The binding table says which display (by control
// name) uses which rule.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/ZefroData.h"

class TCustomParameters;

namespace readings {

// Palette slots the rules return.
inline constexpr int SlotLime = 2;           // in range, attention
inline constexpr int SlotBlack = 4;          // normal text
inline constexpr int SlotDisplayNormal = 7;  // display fill, normal state
inline constexpr int SlotDisplayAlarm = 10;  // display fill, alarm state
inline constexpr int SlotLedGas = 13;        // switch-panel element, no LED panel
inline constexpr int SlotLedPetrol = 14;     // switch-panel state, no LED panel
inline constexpr int SlotLedGasPanel = 15;   // the same with an LED panel
inline constexpr int SlotLedPetrolPanel = 16;

// What the rules read: raw readings, configuration values and controller state, copied from the
// device record (and, for family 0x30, read-only value 33) by the caller.
struct TReadingsView {
    uint16_t RpmWord = 0;
    uint16_t CalRpmWord = 0;
    uint8_t PsysRaw = 0;
    uint8_t PcolRaw = 0;
    uint8_t TredRaw = 0;
    uint8_t TgasRaw = 0;
    uint8_t SupplyRaw = 0;
    uint8_t SwitchState = 0;               // 3 petrol, 4 waiting for gas, 5 gas
    std::array<uint32_t, 8> PetrolTime{};  // ticks; [0] is cylinder 1

    uint8_t InjSW = 0;  // active injectors
    uint8_t PressureSensorType = 0;
    uint8_t LowPT = 0;  // low-pressure threshold, raw scale
    uint8_t T = 0;      // switch-over reducer temperature, raw scale
    uint8_t MapRPMRange = 0;
    bool PanelLED = false;

    uint8_t FirmwareVersion = 0;
    bool Locked = false;
    uint16_t ReadOnly33 = 0;  // family 0x30: low byte is the nominal reducer temperature
    bool RpmSounds = false;   // the "Dźwięki dla RPM" box is ticked
};

// The view of the record: its readings and configuration values (ReadOnly33 and RpmSounds stay
// the caller's).
TReadingsView ViewOfRecord(const TZefroData& d);

enum class EColorRule {
    SpeedPresent,
    CalibrationSpeedWindow,
    MapSpeedWindow,
    PetrolTimesSane,
    ReducerTemperatureVsNominal,
    ReducerTemperaturePlain,
    ReducerTemperatureWizard,
    GasTemperature,
    SystemPressure,
    ManifoldPressure,
    SupplyVoltage,
    Constant,
    StateLedGas,
    StateLedPetrol,
};

struct TRuleResult {
    int Slot = SlotDisplayNormal;
    bool Beep = false;  // the caller sounds a system beep
};

// Speed windows on the speed in rpm.
bool InCalibrationSpeedWindow(int rpm);  // 2201 to 2799
struct TSpeedWindow {
    int Lower = 0;
    int Upper = 0;  // both bounds excluded
};
// MapRPMRange k = 0..7: 1250 + 500k to 1750 + 500k; any other value: the window of k = 2.
TSpeedWindow MapSpeedWindow(uint8_t mapRpmRange);

int SpeedPresentSlot(const TReadingsView& v);
int CalibrationSpeedWindowSlot(const TReadingsView& v);
TRuleResult MapSpeedWindowSlot(const TReadingsView& v);
int PetrolTimesSaneSlot(const TReadingsView& v);
int ReducerTemperatureVsNominalSlot(const TReadingsView& v);
int ReducerTemperaturePlainSlot(const TReadingsView& v);
int ReducerTemperatureWizardSlot(const TReadingsView& v);
int GasTemperatureSlot(const TReadingsView& v);
int SystemPressureSlot(const TReadingsView& v);
int ManifoldPressureSlot(const TReadingsView& v);
int SupplyVoltageSlot(const TReadingsView& v);
int ConstantSlot(const TReadingsView& v);
int StateLedGasSlot(const TReadingsView& v);
int StateLedPetrolSlot(const TReadingsView& v);

// Any rule by its name.
TRuleResult EvaluateColorRule(EColorRule rule, const TReadingsView& v);

// Which display or label uses which rule.
struct TColorBinding {
    std::string_view Control;
    EColorRule Rule;
};
std::span<const TColorBinding> ColorBindings();
// The rule bound to a control, none for a control without a binding.
std::optional<EColorRule> ColorRuleOf(std::string_view control);

}  // namespace readings

// Registers one colour entry per binding of the colour-rule table in the edition's state-colour
// registry; each state function evaluates its rule on view() and calls beep when the rule asks for
// a beep.
void RegisterColorBindings(TCustomParameters& parameters, std::function<readings::TReadingsView()> view,
                           std::function<void()> beep);
