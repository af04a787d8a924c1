/*
 * Puts the user's configuration choices into the controller's record by the rules of each family,
 * then runs the family's configuration transfer. For the 0x14/0x15 page, each edited key has a
 * rule for when nothing is chosen: refuse the write, take a default, or keep the record's value. A
 * missing required key stops the write before the record changes; the injector mask and class are
 * then derived. For 0x30 the wizard's values are all set as given, followed by the mask, class,
 * gas-temperature reset, correction activity and interrupt flag. The text converters turn field
 * text into numbers, giving 0 for anything that is not a number.
 */
#include "config/ConfigWrite.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "config/InjectorTables.h"
#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "protocol/FamilyProfile.h"
#include "protocol/ModelParams.h"

namespace config {

namespace {

// What the 0x14/0x15 write does with each field the page edits when nothing is chosen.
enum class ENone : uint8_t { Refuse, Default, Keep };

// One page key with its no-choice rule; Default is read only when None is ENone::Default.
struct TOldRule {
    const char* Key;
    ENone None;
    int32_t Default = 0;
};

// In the order of the page; the defaults are those of the controller's write sequence.
// clang-format off
const TOldRule kOldRules[] = {
    {"T", ENone::Refuse},
    {"RPM", ENone::Refuse},
    {"MicroInjectionTime", ENone::Refuse},
    {"InjTypeName", ENone::Refuse},
    // Never InjMask 0: that would switch every gas injector off.
    {"InjSW", ENone::Refuse},
    {"ReserveType", ENone::Default, 0},
    {"FuelType", ENone::Default, 0},
    {"RPMsource", ENone::Default, 0},
    {"EngineType", ENone::Default, 0},
    {"LowPD", ENone::Default, 2},    // 0,2 s
    {"LowPT", ENone::Default, 76},   // 0,7 bar
    {"NoSeqential", ENone::Default, 0},
    {"SemiGasControl", ENone::Default, 0},
    {"MicroInjection", ENone::Default, 0},
    {"HemiEngine", ENone::Default, 0},
    {"TuningMode", ENone::Default, 0},
    {"PetrolInjPlusControl", ENone::Default, 0},
    {"ExternalEmulator", ENone::Default, 0},
    {"LambdaType", ENone::Default, 0},
    {"EngineCubicCapacity", ENone::Default, 0},
    {"Power", ENone::Default, 0},
    // A nozzle the page cannot show (3.6 mm and more) stays as the controller has it.
    {"NozzleSize", ENone::Keep},
    {"RedType", ENone::Default, 0},
    {"InjSystemType", ENone::Default, 0},
    {"EmulatorSwitchDelay", ENone::Default, 500},
    {"IdleHotTb", ENone::Default, 0},
    {"PostValveDelay", ENone::Default, 50},
    {"RPMSourceType", ENone::Default, 0},
    {"MasterMode", ENone::Default, 0},
    {"PressureSensorType", ENone::Default, 2},  // TX-20/30
    {"AlwaysStartOnGas", ENone::Default, 0},
    {"RPMWireNotConnect", ENone::Default, 0},
};
// clang-format on

uint8_t MaskOfCount(int32_t count) {
    // One bit per injector from bit 0: 4 gives 0x0F and 8 gives 0xFF; counts outside 1..8 give 0.
    return count >= 1 && count <= 8 ? static_cast<uint8_t>((1u << count) - 1u) : uint8_t{0};
}

bool Unlocked(const TDataManager& manager, const TZefroData& data) {
    return manager.Link.LinkOk && data.LockState == LockStateUnlocked;
}

EWriteOutcome OutcomeOf(bool ok) { return ok ? EWriteOutcome::Written : EWriteOutcome::Failed; }

// The connected family edits its configuration on this kind of page.
bool EditedOn(const TZefroData& data, EConfigPageKind kind) {
    // An unknown firmware has no profile, so neither write runs for it.
    const TFamilyProfile* profile = ProfileOf(data.FirmwareVersion);
    return profile != nullptr && profile->ConfigPage == kind;
}

}  // namespace

// Follows kOldRules, so the keys come in the page's order.
std::vector<std::string_view> OldWriteRuleKeys() {
    std::vector<std::string_view> keys;
    for (const TOldRule& rule : kOldRules) keys.emplace_back(rule.Key);
    return keys;
}

std::span<const std::string_view> OldDerivedKeys() {
    static constexpr std::string_view kDerived[] = {"InjMask", "InjType"};
    return kDerived;
}

// Only Refuse rules count; keys with a default, kept keys and unknown keys give false.
bool RequiredForOldWrite(std::string_view key) {
    return std::any_of(std::begin(kOldRules), std::end(kOldRules),
                       [&](const TOldRule& r) { return r.None == ENone::Refuse && key == r.Key; });
}

TWriteResult WriteOldConfiguration(TDevData& dev, TDataManager& manager, const TConfigChoices& choices) {
    TZefroData& data = manager.Data();
    TWriteResult result;
    // The default outcome is NotSent, so returning the result unchanged reports that nothing was
    // exchanged.
    if (!Unlocked(manager, data) || !EditedOn(data, EConfigPageKind::Page)) return result;
    // Every required key is checked before any Set, so a missing choice leaves the record
    // untouched.
    for (const TOldRule& rule : kOldRules) {
        if (rule.None == ENone::Refuse && !choices.Values.contains(rule.Key)) {
            result.Outcome = EWriteOutcome::MissingChoice;
            result.MissingKey = rule.Key;
            return result;
        }
    }

    // Copied before any Set, so it holds the record as it was before this write.
    const TZefroData before = data;
    for (const TOldRule& rule : kOldRules) {
        const auto it = choices.Values.find(rule.Key);
        // A chosen value wins; otherwise Default rules write their default and Keep rules leave
        // the record's field as it is.
        if (it != choices.Values.end())
            dev.Set(rule.Key, it->second);
        else if (rule.None == ENone::Default)
            dev.Set(rule.Key, rule.Default);
    }
    // The derived keys (OldDerivedKeys).
    data.InjMask = MaskOfCount(data.InjSW);
    // Computed after the Sets, so it uses the chosen InjTypeName; only the class's low two bits
    // are kept.
    data.InjType = static_cast<uint8_t>(InjectorClass(manager, data.InjTypeName) & 3);
    result.Outcome = OutcomeOf(dev.WriteConfiguration(&before, &result.ReadBackOk, &result.FailedStep));
    return result;
}

TWriteResult WriteConfiguration30(TDevData& dev, TDataManager& manager, const TConfigChoices& choices) {
    TZefroData& data = manager.Data();
    TWriteResult result;
    if (!Unlocked(manager, data) || !EditedOn(data, EConfigPageKind::Wizard)) return result;

    // Saved before the Sets, so a change of sensor location can be detected below.
    const uint8_t previousInFlow = data.GasTempSensorInFlow;
    for (const auto& [key, value] : choices.Values) dev.Set(key, value);
    // The mask is recomputed only when a count was chosen; otherwise InjMask keeps its value.
    if (const auto count = choices.Values.find("InjSW"); count != choices.Values.end())
        data.InjMask = MaskOfCount(count->second);
    const auto injector = choices.Values.find("InjTypeName");
    // Without an injector choice, InjType becomes 0.
    data.InjType = injector == choices.Values.end()
                       ? uint8_t{0}
                       : static_cast<uint8_t>(InjectorClass(manager, data.InjTypeName) & 3);

    // The gas-temperature corrections follow the sensor's location.
    constexpr uint8_t kCorrectionInFlow = 2, kCorrectionOutOfFlow = 3;
    const bool inFlow = data.GasTempSensorInFlow != 0;
    // Changed when the correction type does not fit the location (in flow needs 2, out of flow 3)
    // or the location moved; e.g. previously 0, now 1 with TgasCorType 3 gives true.
    const bool changed = (inFlow && data.TgasCorType != kCorrectionInFlow) ||
                         (!inFlow && data.TgasCorType != kCorrectionOutOfFlow) ||
                         data.GasTempSensorInFlow != previousInFlow;
    if (choices.GasTempCorrectionReset) choices.GasTempCorrectionReset(inFlow, changed);

    // Gas pressure and temperature corrections always on; engine speed with a variant.
    constexpr uint8_t kBaseCorrections = 3, kRpmCorrection = 4;
    // Variant 0 gives 3; any positive variant gives 7.
    data.CMActive =
        static_cast<uint8_t>(kBaseCorrections | (choices.RpmCorrectionVariant > 0 ? kRpmCorrection : 0));
    // When the box is shown, CapTieEnabled keeps whatever the choices set.
    if (!choices.CapTieShown) data.CapTieEnabled = 1;

    // Unlike the older write, no earlier record is passed and no read-back is asked for.
    result.Outcome = OutcomeOf(dev.WriteConfiguration(nullptr, nullptr, &result.FailedStep));
    return result;
}

double TextToDouble(std::string_view text) {
    std::string s(text);
    // Accepts a comma decimal, so "1,5" parses as 1.5; only spaces are trimmed, not tabs.
    std::replace(s.begin(), s.end(), ',', '.');
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    if (first == std::string::npos) return 0.0;
    s = s.substr(first, last - first + 1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Trailing text, an out-of-range value or a non-finite result all give 0.0.
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return 0.0;
    return value;
}

int32_t TextToWord(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return 0;
    // Parsed as 64-bit so large values clamp rather than fail: "-3" gives 0 and "70000" gives
    // 65535; text beyond 64 bits fails and gives 0.
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 0xFFFF));
}

int32_t TextToTicks(std::string_view text) {
    // With 187 ticks per ms, "1,5" gives 280.5, rounded to 281.
    const double ticks = std::round(TextToDouble(text) * protocol::TicksPerMs);
    return static_cast<int32_t>(std::clamp(ticks, 0.0, 65535.0));
}

}  // namespace config
