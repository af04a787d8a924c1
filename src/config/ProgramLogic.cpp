/*
 * Builds the configuration wizard's four plain-text summaries (engine, installation, switching,
 * advanced) from the record. RecordView answers the wizard's questions about its controls from the
 * record. A list control maps through kLists to a record field, and its text comes from the
 * injector table, the pressure-sensor names or the field's value list. A box maps through kBoxes
 * to a field and the value that ticks it. TProgramLogic walks one table of TSummaryLine per
 * summary, asks the view whether each line shows and what its value text is, lays the line out by
 * its shape with translated keys, and ends each line with CR LF.
 */
#include "config/ProgramLogic.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "config/ConfigActions.h"
#include "config/InjectorTables.h"
#include "protocol/ConfigFields.h"
#include "protocol/readings/Conversions.h"
#include "settings/LangText.h"

namespace config {

namespace {

// ---- The wizard's controls and the record fields they show.

enum class EListKind : uint8_t { ValueList, Injector, PressureSensor };

// Binds a wizard list control to a record key; Kind chooses where the displayed text comes from.
struct TListBinding {
    const char* Control;
    const char* Key;
    EListKind Kind = EListKind::ValueList;
};

// clang-format off
const TListBinding kLists[] = {
    {"CmBConfInjSystemType", "InjSystemType"},
    {"CmBConfEngineType", "EngineType"},
    {"CmBConfNozzles", "NozzleSize"},
    {"CmBConfInjType", "InjTypeName", EListKind::Injector},
    {"CmBConfPressSensType", "PressureSensorType", EListKind::PressureSensor},
    {"CmBConfLevSensType", "ReserveType"},
    {"CmBConfRPMSourceType", "RPMSourceType"},
    {"CmBConfRPMSource", "RPMsource"},
    {"CmBConfRedType", "RedType"},
    {"CmBConfWorkPressure", "WorkPress"},
    {"CmBConfLambdaType", "LambdaType"},
    {"CmBConfNomRPM", "RPM"},
    {"CmBConfEmulatorSwitchDelay", "EmulatorSwitchDelay"},
    {"CmBConfMinTredForGasInjctorsHeatingProcess", "MinTredForGasInjHeating"},
    {"CmBConfFuelOverlapTime", "MaxTimeMixedFuel"},
    {"CmBConfFuelOverlapCycles", "MaxCyclesMixedFuel"},
    {"CmBConfLowPressThreshold", "LowPT"},
    {"CmBConfLowPressDelay", "LowPD"},
    {"CmBConfLowRPMReturnToPetrol", "RPM<val"},
    {"CmBConfHighRPMReturnToPetrol", "RPM>val"},
    {"CmBConfHighLoadReturnToPetrol", "LoadP>val"},
    {"CmBConfLowTgasReturnToPetrol", "Tgas<val"},
    {"CmBConfHighLoadPetrolForTgasReturnToPetrol", "Tgas<&Load_Lval"},
    {"CmBConfLowTredForTredLoadReturnToPetrol", "Tred<&Load_Tredval"},
    {"CmBConfHighLoadPetrolForTredReturnToPetrol", "Tred<&Load_Lval"},
    {"CmBConfMicroInjTime", "MicroInjectionTime"},
    {"CmBConfPostValveDelay", "PostValveDelay"},
    {"CmBConfPressurePreinjectionProcessDuringCutOff", "MinPressDuringCuttOffForPreinjections"},
};
// clang-format on

constexpr int32_t kAnyNonZero = -1;

// Binds a box or radio button to a record key; it is ticked by On, or by any nonzero value when On
// is kAnyNonZero.
struct TBoxBinding {
    const char* Control;
    const char* Key;
    int32_t On = kAnyNonZero;  // the field value that ticks the box
};

// clang-format off
const TBoxBinding kBoxes[] = {
    {"RdBConfFuelLPG", "FuelType", 0},
    {"RdBConfFuelCNG", "FuelType", 1},
    {"ChBConfPressSensInFlow", "GasTempSensorInFlow"},
    {"ChBConfRPMNotConnected", "RPMWireNotConnect"},
    {"ChBConfGasInjectorsHeating", "GasInjHeating"},
    {"ChBConfFuelOverlap", "FuelOverlap"},
    {"ChBConfLowRPMReturnToPetrol", "RPM<"},
    {"ChBConfHighRPMReturnToPetrol", "RPM>"},
    {"ChBConfHighLoadReturnToPetrol", "LoadP>"},
    {"ChBConfTuningMode", "TuningMode"},
    {"ChBConfLowTgasReturnToPetrol", "Tgas<"},
    {"ChBConfLowTredAndHighLoadReturnToPetrol", "Tred<&Load"},
    {"ChBConfNonSequential", "NoSeqential"},
    {"ChBConfMicroInjection", "MicroInjection"},
    {"ChBConfHemiEngine", "HemiEngine"},
    {"ChBConfPetrolInjPlusControl", "PetrolInjPlusControl"},
    {"ChBConfExternalEmulator", "ExternalEmulator"},
    {"ChBConfSemiSeqGasControl", "SemiGasControl"},
    {"ChBConfMasterMode", "MasterMode"},
    {"ChBConfPreinjectionProcessDuringCutOff", "PreinjectionProcessDuringCutOff"},
    {"ChBConfAlwaysStartOnGas", "AlWorkOnGas"},
};
// clang-format on

// Boxes the wizard's layout keeps hidden.
constexpr std::string_view kHiddenBoxes[] = {"ChBConfAlwaysStartOnGas"};

// Looks the key up among the Family30 configuration fields; a key with no field reads as 0.
int32_t FieldValue(const TZefroData& data, std::string_view key) {
    const protocol::TConfigField* field = protocol::FindConfigField(key, protocol::Family30);
    return field ? protocol::GetFieldValue(data, field->Field) : 0;
}

// Takes the first binding for the control; an unknown control gives empty text. Each kind also
// gives empty text when it finds nothing: an injector code not in the table, a pressure code
// outside 1..4, a missing value list, or a value with no row in its list.
std::string RecordListText(const TZefroData& data, std::string_view control) {
    for (const TListBinding& b : kLists) {
        if (control != b.Control) continue;
        const int32_t value = FieldValue(data, b.Key);
        switch (b.Kind) {
            case EListKind::Injector: {
                const TInjectorName* row = FindInjector(static_cast<uint8_t>(value));
                return row ? row->Name : "";
            }
            case EListKind::PressureSensor:
                return std::string(PressureSensorName(static_cast<uint8_t>(value)));
            case EListKind::ValueList: {
                const protocol::TValueList* list = protocol::ValueListOf(b.Key);
                // A negative row means the value has no entry, and the list's Items is then not
                // indexed.
                const int row = list ? protocol::FindListRow(*list, value) : -1;
                return row < 0 ? "" : list->Items[static_cast<std::size_t>(row)].Text;
            }
        }
    }
    return "";
}

// FuelType 0 ticks the LPG radio and 1 ticks CNG, so any other value ticks neither. A control
// missing from kBoxes is reported unticked.
bool RecordChecked(const TZefroData& data, std::string_view control) {
    for (const TBoxBinding& b : kBoxes)
        if (control == b.Control) {
            const int32_t value = FieldValue(data, b.Key);
            return b.On == kAnyNonZero ? value != 0 : value == b.On;
        }
    return false;
}

// ---- Number texts: one decimal with a point, whatever the locale.

std::string OneDecimal(double value) {
    char buffer[32];
    // std::to_chars with fixed format and one digit ignores the locale, so 12.34 always gives
    // "12.3" with a point.
    const auto result =
        std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

// A null key gives an empty string, which lets lines without a unit append nothing. Otherwise
// lang::Text gets the key together with "!_" plus the key.
std::string L(const char* key) { return key ? lang::Text(key, std::string("!_") + key) : std::string(); }

// Every summary line, the title included, ends with CR LF.
constexpr const char* kCrLf = "\r\n";

}  // namespace

// The lambdas hold the record by reference, so the returned view must not be used after that
// record is gone. Visible reports every box as shown except those listed in kHiddenBoxes.
TWizardView RecordView(const TZefroData& data) {
    TWizardView view;
    view.ListText = [&data](std::string_view list) { return RecordListText(data, list); };
    view.Checked = [&data](std::string_view box) { return RecordChecked(data, box); };
    view.Visible = [](std::string_view box) {
        return std::find(std::begin(kHiddenBoxes), std::end(kHiddenBoxes), box) == std::end(kHiddenBoxes);
    };
    return view;
}

// ---- The summaries as tables of lines.

// When a line is part of the text.
enum class EWhen : uint8_t {
    Always,
    Checked,         // Box is checked
    Unchecked,       // Box is clear
    VisibleChecked,  // Box is visible and checked
    LambdaFitted,    // the record's LambdaType is 1 or more
};

// How a line is laid out (V: the value with its unit).
enum class EShape : uint8_t {
    Label,          // Key
    Colon,          // Key: V
    Space,          // Key V
    Power,          // Key: kW-value kW-unit (hp-value hp-unit)
    Overlap,        // Key V, V2
    Threshold,      // Key V Key2 V2
    ThresholdLoad,  // Key V Key2 V2%
};

// Where a line's value comes from.
enum class EValue : uint8_t {
    None,
    List,        // the text of List
    Fuel,        // the fuel radio buttons
    InjCount,    // InjSW
    CubicCap,    // EngineCubicCapacity
    IdleMs,      // IdleHotTb in ms
    SwitchTemp,  // T through the temperature table
};

// When and Box decide whether the line appears, Shape lays it out, and Source with List gives its
// value, to which Unit is appended. Key2, List2 and Unit2 are read only by the shapes that print a
// second part (Overlap, Threshold, ThresholdLoad); Power uses Unit2 for its second unit.
struct TSummaryLine {
    EWhen When;
    const char* Box;
    EShape Shape;
    const char* Key;
    EValue Source;
    const char* List;
    const char* Unit;
    const char* Key2 = nullptr;
    const char* List2 = nullptr;
    const char* Unit2 = nullptr;
};

namespace {

using W = EWhen;
using Sh = EShape;
using V = EValue;

// clang-format off
const TSummaryLine kEngineLines[] = {
    {W::Always, nullptr, Sh::Colon, "strConfFuel", V::Fuel, nullptr, nullptr},
    {W::Always, nullptr, Sh::Colon, "strConfInjCount", V::InjCount, nullptr, nullptr},
    {W::Always, nullptr, Sh::Colon, "strConfCubicCap", V::CubicCap, nullptr, "strUnitCC"},
    {W::Always, nullptr, Sh::Colon, "strConfInjSysType", V::List, "CmBConfInjSystemType", nullptr},
    {W::Always, nullptr, Sh::Colon, "strConfEngineType", V::List, "CmBConfEngineType", nullptr},
    {W::Always, nullptr, Sh::Power, "strConfEnginePower", V::None, nullptr, "strUnitKW", nullptr, nullptr, "strUnitHP"},
    {W::Always, nullptr, Sh::Colon, "strConfNozzles", V::List, "CmBConfNozzles", "strUnitMM"},
};

// The two lines on ChBConfRPMNotConnected are alternatives: a ticked box prints the label, a clear
// box prints the RPM source type.
const TSummaryLine kInstallationLines[] = {
    {W::Always, nullptr, Sh::Colon, "strConfGasInj", V::List, "CmBConfInjType", nullptr},
    {W::Always, nullptr, Sh::Colon, "strConfPressSensType", V::List, "CmBConfPressSensType", nullptr},
    {W::Checked, "ChBConfPressSensInFlow", Sh::Label, "strConfSensInFlow", V::None, nullptr, nullptr},
    {W::Always, nullptr, Sh::Colon, "strConfReducerType", V::List, "CmBConfRedType", nullptr},
    {W::Always, nullptr, Sh::Colon, "strConfGasSensType", V::List, "CmBConfLevSensType", nullptr},
    {W::Checked, "ChBConfRPMNotConnected", Sh::Label, "strConfRPMNotConnected", V::None, nullptr, nullptr},
    {W::Unchecked, "ChBConfRPMNotConnected", Sh::Colon, "strConfRPMSourceType", V::List, "CmBConfRPMSourceType", nullptr},
    {W::Always, nullptr, Sh::Colon, "strConfRPMSource", V::List, "CmBConfRPMSource", nullptr},
    {W::Always, nullptr, Sh::Colon, "strConfWorkPressure", V::List, "CmBConfWorkPressure", "strUnitBar"},
    {W::Always, nullptr, Sh::Colon, "strConfIdleHotTb", V::IdleMs, nullptr, "strUnitMSec"},
    {W::LambdaFitted, nullptr, Sh::Colon, "strConfLambdaType", V::List, "CmBConfLambdaType", nullptr},
};

// The Always Label lines carry no value and act as headings within this summary.
const TSummaryLine kSwitchingLines[] = {
    {W::Always, nullptr, Sh::Label, "strConfSwToGas", V::None, nullptr, nullptr},
    {W::Always, nullptr, Sh::Colon, "strConfGasSwitchTemp", V::SwitchTemp, nullptr, "strUnitTemp"},
    {W::Always, nullptr, Sh::Colon, "strConfGasSwitchRPM", V::List, "CmBConfNomRPM", "strUnitRPM"},
    {W::Always, nullptr, Sh::Colon, "strConfGasSwitchEmul", V::List, "CmBConfEmulatorSwitchDelay", "strUnitSecShort"},
    {W::Checked, "ChBConfGasInjectorsHeating", Sh::Space, "strConfGasInjectorsHeating", V::List,
     "CmBConfMinTredForGasInjctorsHeatingProcess", "strUnitTemp"},
    {W::Checked, "ChBConfFuelOverlap", Sh::Overlap, "strConfFuelOverlap", V::List, "CmBConfFuelOverlapTime",
     "strUnitMSec", nullptr, "CmBConfFuelOverlapCycles", "strUnitCycles"},
    {W::Always, nullptr, Sh::Label, "strConfSwToPetrol", V::None, nullptr, nullptr},
    {W::Always, nullptr, Sh::Threshold, "strConfSwPLowPressure", V::List, "CmBConfLowPressThreshold", "strUnitBar",
     "strConfSwPLowTime", "CmBConfLowPressDelay", "strUnitSecShort"},
    {W::Always, nullptr, Sh::Label, "strConfPetrolGasAuto", V::None, nullptr, nullptr},
    {W::Checked, "ChBConfLowRPMReturnToPetrol", Sh::Space, "strConfLowRPMRetPetrol", V::List,
     "CmBConfLowRPMReturnToPetrol", "strUnitRPM"},
    {W::Checked, "ChBConfHighRPMReturnToPetrol", Sh::Space, "strConfHighRPMRetPetrol", V::List,
     "CmBConfHighRPMReturnToPetrol", "strUnitRPM"},
    // The load items carry their own "%".
    {W::Checked, "ChBConfHighLoadReturnToPetrol", Sh::Space, "strConfHighLoadRetPetrol", V::List,
     "CmBConfHighLoadReturnToPetrol", nullptr},
    {W::Checked, "ChBConfTuningMode", Sh::Label, "strConfTuningMode", V::None, nullptr, nullptr},
    {W::Checked, "ChBConfLowTgasReturnToPetrol", Sh::ThresholdLoad, "strConfLowTgasHighLoadRetPetrol", V::List,
     "CmBConfLowTgasReturnToPetrol", "strUnitTemp", "strConfAndLoadRetPetrol",
     "CmBConfHighLoadPetrolForTgasReturnToPetrol", nullptr},
    {W::Checked, "ChBConfLowTredAndHighLoadReturnToPetrol", Sh::ThresholdLoad, "strConfLowTredHighLoadRetPetrol",
     V::List, "CmBConfLowTredForTredLoadReturnToPetrol", "strUnitTemp", "strConfAndLoadRetPetrol",
     "CmBConfHighLoadPetrolForTredReturnToPetrol", nullptr},
};

// With RecordView's Visible, ChBConfAlwaysStartOnGas is hidden, so its VisibleChecked line never
// appears; the post-valve delay shows only while ChBConfExternalEmulator is clear.
const TSummaryLine kAdvancedLines[] = {
    {W::Checked, "ChBConfNonSequential", Sh::Label, "strConfNonSequential", V::None, nullptr, nullptr},
    {W::Checked, "ChBConfMicroInjection", Sh::Space, "strConfMicroInjection", V::List, "CmBConfMicroInjTime",
     "strUnitMSec"},
    {W::Checked, "ChBConfHemiEngine", Sh::Label, "strConfHemiEngine", V::None, nullptr, nullptr},
    {W::Checked, "ChBConfPetrolInjPlusControl", Sh::Label, "strConfPetrolInjPlus", V::None, nullptr, nullptr},
    {W::Checked, "ChBConfExternalEmulator", Sh::Label, "strConfExternalEmulator", V::None, nullptr, nullptr},
    {W::Unchecked, "ChBConfExternalEmulator", Sh::Colon, "strConfPostValveDelay", V::List, "CmBConfPostValveDelay",
     "strUnitSecShort"},
    {W::Checked, "ChBConfSemiSeqGasControl", Sh::Label, "strConfSemiSeqGas", V::None, nullptr, nullptr},
    {W::Checked, "ChBConfMasterMode", Sh::Label, "strConfMasterMode", V::None, nullptr, nullptr},
    {W::Checked, "ChBConfPreinjectionProcessDuringCutOff", Sh::Space, "strConfPreinjectionProcessDuringCutOff",
     V::List, "CmBConfPressurePreinjectionProcessDuringCutOff", "strUnitBar"},
    {W::VisibleChecked, "ChBConfAlwaysStartOnGas", Sh::Label, "strConfAlwaysStartOnGas", V::None, nullptr, nullptr},
};
// clang-format on

}  // namespace

TProgramLogic::TProgramLogic(const TZefroData& data, TWizardView view)
    : data_(data), view_(std::move(view)) {}

// Unchecked is the exact negation of Checked, which makes the paired lines exclusive. Any When
// value outside the enum hides the line.
bool TProgramLogic::Shown(const TSummaryLine& line) const {
    switch (line.When) {
        case EWhen::Always: return true;
        case EWhen::Checked: return view_.Checked(line.Box);
        case EWhen::Unchecked: return !view_.Checked(line.Box);
        case EWhen::VisibleChecked: return view_.Visible(line.Box) && view_.Checked(line.Box);
        case EWhen::LambdaFitted: return data_.LambdaType >= 1;
    }
    return false;
}

// For Fuel, LPG is tested first and wins if both radios report ticked; with neither ticked the
// value is empty. IdleMs and SwitchTemp convert the record's raw fields and print them with one
// decimal through OneDecimal.
std::string TProgramLogic::Value(const TSummaryLine& line) const {
    switch (line.Source) {
        case EValue::None: return "";
        case EValue::List: return view_.ListText(line.List);
        case EValue::Fuel:
            if (view_.Checked("RdBConfFuelLPG")) return L("strConfFuelLPG");
            if (view_.Checked("RdBConfFuelCNG")) return L("strConfFuelCNG");
            return "";
        case EValue::InjCount: return std::to_string(data_.InjSW);
        case EValue::CubicCap: return std::to_string(data_.EngineCubicCapacity);
        case EValue::IdleMs: return OneDecimal(readings::TicksToMs(data_.IdleHotTb));
        case EValue::SwitchTemp: return OneDecimal(readings::Temperature(data_.T));
    }
    return "";
}

// The value is built from the value text plus the translated unit, with no blank added between
// them. For example, EngineCubicCapacity 1598 gives the translated key, ": ", "1598" and then the
// text of strUnitCC. value2 is built only for lines that have a List2.
std::string TProgramLogic::Compose(const char* title, std::span<const TSummaryLine> lines) const {
    std::string text = L(title) + kCrLf;
    for (const TSummaryLine* line = lines.data(); line != lines.data() + lines.size(); ++line) {
        if (!Shown(*line)) continue;
        // This is built for Label lines too, which then ignore it; for Power the value is rebuilt
        // from data_.Power instead.
        const std::string value = Value(*line) + L(line->Unit);
        const std::string value2 = line->List2 ? view_.ListText(line->List2) + L(line->Unit2) : std::string();
        switch (line->Shape) {
            case EShape::Label: text += L(line->Key); break;
            case EShape::Colon: text += L(line->Key) + ": " + value; break;
            case EShape::Space: text += L(line->Key) + " " + value; break;
            case EShape::Power:
                // The kW figure is the record's Power as an integer, and the horsepower figure is
                // HorsePower of it with one decimal, each followed directly by its translated
                // unit.
                text += L(line->Key) + ": " + std::to_string(data_.Power) + L(line->Unit) + " (" +
                        OneDecimal(HorsePower(data_.Power)) + L(line->Unit2) + ")";
                break;
            case EShape::Overlap: text += L(line->Key) + " " + value + ", " + value2; break;
            case EShape::Threshold:
                text += L(line->Key) + " " + value + " " + L(line->Key2) + " " + value2;
                break;
            case EShape::ThresholdLoad:
                // The load items of List2 carry no unit, so the "%" is appended here after value2.
                text += L(line->Key) + " " + value + " " + L(line->Key2) + " " + value2 + "%";
                break;
        }
        // Hidden lines are skipped before this point, so they leave no empty line behind.
        text += kCrLf;
    }
    return text;
}

// Each summary is its title key plus its own table of lines; all four share Compose.
std::string TProgramLogic::EngineSummary() const { return Compose("strConfEngine", kEngineLines); }
std::string TProgramLogic::InstallationSummary() const {
    return Compose("strConfInstallation", kInstallationLines);
}
std::string TProgramLogic::SwitchingSummary() const { return Compose("strConfSwitching", kSwitchingLines); }
std::string TProgramLogic::AdvancedSummary() const { return Compose("strConfAdvanced", kAdvancedLines); }

}  // namespace config
