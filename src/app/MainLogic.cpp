/*
 * Pure decisions for the main window, with no widgets: a firmware version code becomes family
 * flags through its family profile, and those flags plus a revision letter decide each row of the
 * gating table, which the window walks in order to show, enable or tick controls by name. The same
 * flags pick the owner of the F3 shortcut. The tick interval, start switches and screen-size check
 * are small standalone rules, and Upper lets switches, language codes and revision letters compare
 * without regard to case.
 */
#include "app/MainLogic.h"

#include <algorithm>
#include <cctype>

namespace app {
namespace {

using P = EGateProperty;
using R = EGateRule;
using S = EGateSide;

// Controls that follow the firmware family and revision. Names that a window does not have (yet)
// are skipped by the code that applies the table.
// clang-format off
constexpr TGateEntry kGating[] = {
    {"TbSCalModel", P::Visible, R::Old, S::None},
    {"TbSCalModel2", P::Visible, R::F30, S::None},
    {"ChBAdvancedView", P::Visible, R::F30, S::None},
    {"TbSTests", P::Visible, R::Never, S::None},
    {"TbSCalAdaptation", P::Visible, R::Never, S::None},
    {"TbSCalCorrections", P::Visible, R::Any, S::None},
    {"PnlCalCorrPsys", P::Visible, R::Never, S::None},
    {"MnIWindowCalCorrections", P::VisibleEnabled, R::Any, S::None},
    {"ChBMapG3Visible", P::Visible, R::Never, S::UntickWhenOff},
    {"ChBKnfMasterMode", P::Visible, R::Mid, S::None},
    {"PnlKnfPressureSensprType", P::Enabled, R::Mid, S::None},
    {"CmBKnfPressureSensorType", P::Enabled, R::Mid, S::None},
    {"LblKnfN1", P::Enabled, R::Mid, S::None},
    {"PnlDgnAdvTempPCB", P::Visible, R::Any, S::None},
    {"PnlDgnAdvEmergencyStarts", P::Visible, R::Mid, S::None},
    {"TbSConfig", P::VisibleEnabled, R::Old, S::None},
    {"TbSCalAuto", P::VisibleEnabled, R::Old, S::None},
    {"MnIWindowConfig", P::VisibleEnabled, R::Old, S::None},
    {"MnIWindowSep3", P::VisibleEnabled, R::Old, S::None},
    {"MnIWindowCnfBasic", P::VisibleEnabled, R::Old, S::None},
    {"MnIWindowCnfAdv", P::VisibleEnabled, R::Old, S::None},
    {"TbSConfigurator", P::VisibleEnabled, R::F30, S::None},
    {"MnIConfigurator", P::VisibleEnabled, R::F30, S::None},
    {"ChBAdvancedView", P::Visible, R::F30, S::None},
    {"TbSRecords", P::Visible, R::Never, S::None},
    {"MnIWindowSep2", P::Visible, R::Never, S::None},
    {"MnIWindowRecords", P::VisibleEnabled, R::Never, S::None},
    {"ChBKnfRPMNotConnected", P::Visible, R::F15RevE, S::UntickWhenOff},
    {"ChBConfRPMNotConnected", P::Enabled, R::F30RevC, S::UntickWhenOff},
    {"ChBConfPreinjectionProcessDuringCutOff", P::Enabled, R::F30RevC, S::None},
    {"ChBModel2UseOnIdleModel", P::Enabled, R::F30RevC, S::TickWhenOff},
    {"ChBConfGasInjectorsHeating", P::Enabled, R::F30RevC, S::None},
    {"CmBConfMinTredForGasInjctorsHeatingProcess", P::Enabled, R::F30RevC, S::None},
    {"ChBConfFuelOverlap", P::Enabled, R::F30RevC, S::None},
    {"CmBConfFuelOverlapTime", P::Enabled, R::F30RevC, S::None},
    {"CmBConfFuelOverlapCycles", P::Enabled, R::F30RevC, S::None},
    {"ChBConfLowTredAndHighLoadReturnToPetrol", P::Enabled, R::F30RevC, S::None},
    {"CmBConfLowTredForTredLoadReturnToPetrol", P::Enabled, R::F30RevC, S::None},
    {"LblBConfLowTredForTredLoadReturnToPetrolUnit", P::Enabled, R::F30RevC, S::None},
    {"CmBConfHighLoadPetrolForTredReturnToPetrol", P::Enabled, R::F30RevC, S::None},
    {"LblConfHighLoadPetrolForTredReturnToPetrol", P::Enabled, R::F30RevC, S::None},
    {"LblConfLowTgasReturnToPetrolUnit", P::Enabled, R::F30RevD, S::None},
    {"LblConfHighLoadPetrolForTgasReturnToPetrol", P::Enabled, R::F30RevD, S::None},
    {"CmBConfHighLoadPetrolForTgasReturnToPetrol", P::Enabled, R::F30RevD, S::None},
    {"CmBConfPressurePreinjectionProcessDuringCutOff", P::Enabled, R::F30RevD, S::None},
    {"LblConfPressurePreinjectionProcessDuringCutOffUnit", P::Enabled, R::F30RevD, S::None},
    {"BtnDgnInjectorsTest", P::Enabled, R::F30RevD, S::None},
    {"LblModel2TgasCorrectionType", P::Enabled, R::F30RevD, S::None},
    {"CmBModel2TgasCorrectionType", P::Enabled, R::F30RevD, S::None},
    {"BtnCalMapClearAdaptationTemplateClear", P::Enabled, R::F30RevD, S::None},
    {"MnIChangeFuelPetrolSeq", P::Visible, R::F30RevD, S::None},
    {"LblModel2RPMCorrectionType", P::Enabled, R::F30, S::None},
    {"CmBModel2RPMCorrectionType", P::Enabled, R::F30, S::None},
    {"ChBConfEnrichmentDuringCutOffForLowRPM", P::Enabled, R::F30RevF, S::None},
    {"CmBConfInjTimeForEnrichmentDuringCutOff", P::Enabled, R::F30RevF, S::None},
    {"LblConfInjTimeForEnrichmentDuringCutOff", P::Enabled, R::F30RevF, S::None},
    {"CmBConfMaxRpmForEnrichmentDuringCutOff", P::Enabled, R::F30RevF, S::None},
    {"ChBConfMazdaIgnitionTypeCorr", P::Enabled, R::F30RevF, S::None},
    {"CmBConfMazdaEnrichmentPercentage", P::Enabled, R::F30RevF, S::None},
    {"LblConfMazdaCorrectionUnit", P::Enabled, R::F30RevF, S::None},
    {"BtnCalMapLoadFromFile", P::Enabled, R::F30RevF, S::None},
    {"LblDgnAdvActualInjSystemType", P::Enabled, R::F30RevF, S::None},
    {"LblDgnAdvOtherInjSystemType", P::Enabled, R::F30RevF, S::None},
    {"BtnDgnAdvOtherInjSystemTypeReset", P::Enabled, R::F30RevF, S::None},
    // The readings refresh decides this panel's visibility afterwards.
    {"PnlOdcGasInjCorr", P::Visible, R::Never, S::None},
};
// clang-format on

std::string Upper(std::string text) {
    // Each byte goes through unsigned char first, because a byte above 127 is negative as char and
    // std::toupper is only defined for values an unsigned char can hold or EOF.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// A version with no profile leaves every flag false and ConfigPage empty, so no gate rule holds.
// Mid and Any are derived after the row is copied: a row with Old and F15 set gives Mid and Any
// true, and a row with only F30 set also gives both true.
TFamilyFlags FamilyFlagsOf(uint8_t firmwareVersion) {
    TFamilyFlags f;
    if (const TFamilyProfile* profile = PagesProfileOf(firmwareVersion)) {
        const TGatingRow row = profile->GatingOf(firmwareVersion);
        f.Old = row.Old;
        f.F15 = row.F15;
        f.F30 = row.F30;
        f.ConfigPage = profile->ConfigPage;
    }
    f.Mid = f.F15 || f.F30;
    f.Any = f.Old || f.F30;
    return f;
}

// Plain string comparison of the upper-cased revision against a one-letter string. For example,
// "d" becomes "D", which is at least "C" but below "F", and a longer revision such as "F1" still
// counts as at least "F".
bool RevisionAtLeast(const std::string& revision, char letter) {
    return Upper(revision) >= std::string(1, letter);
}

// The revision rules need both the family flag and the letter: F30 with revision "D" passes
// F30RevC and F30RevD but not F30RevF. F15RevE looks at F15 alone, not at Mid.
bool GateRuleHolds(EGateRule rule, const TFamilyFlags& flags, const std::string& revision) {
    switch (rule) {
        case EGateRule::Never: return false;
        case EGateRule::Old: return flags.Old;
        case EGateRule::F30: return flags.F30;
        case EGateRule::Mid: return flags.Mid;
        case EGateRule::Any: return flags.Any;
        case EGateRule::F15RevE: return flags.F15 && RevisionAtLeast(revision, 'E');
        case EGateRule::F30RevC: return flags.F30 && RevisionAtLeast(revision, 'C');
        case EGateRule::F30RevD: return flags.F30 && RevisionAtLeast(revision, 'D');
        case EGateRule::F30RevF: return flags.F30 && RevisionAtLeast(revision, 'F');
    }
    // Reached only for a value outside the enumerators, which then never holds.
    return false;
}

std::span<const TGateEntry> GatingTable() { return kGating; }

// With no configuration page known, the shortcut stays where it is. The Page kind puts it on the
// configuration window item, and any other kind puts it on the configurator.
EF3Owner F3OwnerOf(const TFamilyFlags& flags) {
    if (!flags.ConfigPage) return EF3Owner::Unchanged;
    return *flags.ConfigPage == EConfigPageKind::Page ? EF3Owner::WindowConfig : EF3Owner::Configurator;
}

// No link gives 1500 ms, a link with the configuration page shown gives 500 ms, and any other link
// state gives 200 ms.
int TickIntervalMs(bool linkOk, bool configurationPageShown) {
    if (!linkOk) return 1500;
    return configurationPageShown ? 500 : 200;
}

// Each argument is upper-cased and matched whole, so "-offline" sets Offline but "-offline=1" is
// ignored. Repeats change nothing, and a switch once set is never cleared.
TStartSwitches ParseStartSwitches(const std::vector<std::string>& args) {
    TStartSwitches s;
    for (const std::string& arg : args) {
        const std::string a = Upper(arg);
        if (a == "-OFFLINE") s.Offline = true;
        if (a == "-LOWRESOLUTION") s.LowResolution = true;
        if (a == "-NOCONNECT") s.NoConnect = true;
    }
    return s;
}

// The comparisons are strict: exactly 800x600 is large enough, while 799x600 is not.
bool ScreenTooSmall(int width, int height) { return width < 800 || height < 600; }

// The code is matched without regard to case, so "pl" and "PL" both get the Polish text, and every
// other code gets English.
std::string LowResolutionFallback(const std::string& languageCode) {
    if (Upper(languageCode) == "PL") return "Zbyt mała rozdzielczość ekranu (Min: 800x600).";
    return "Screen resolution too low (Min: 800x600).";
}

}  // namespace app
