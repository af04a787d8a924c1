/*
 * Holds a table of 24 editions. Each entry bundles a colour scheme, the names of controls to hide
 * or show, a language mask and default language, injector and pressure sensor code lists, and an
 * upgrade reminder flag. ApplyEdition copies one entry into the shared TCustomParameters and sets
 * the settings' default language, which LoadSettings uses when the settings file names none.
 * Display and label colours are not stored: each control registers a function returning a palette
 * state, and the colour is looked up through the palette on every call.
 */
#include "settings/Editions.h"

#include <algorithm>

#include "settings/AppConfig.h"

namespace {

using Scheme = std::array<uint32_t, 12>;  // slots 5 to 16

// The creation colours: grey panels, yellow displays.
constexpr Scheme kClassic = {0x008080, 0xC8D0D4, 0x00FFFF, 0x000000, 0x000000, 0x0000FF,
                             0x008000, 0x000000, 0xFF2020, 0x800000, 0x0000FF, 0x000080};
// Blue panels, pale green displays.
constexpr Scheme kBlue = {0x804000, 0xF0D8C0, 0xC0FFC0, 0x202020, 0x000000, 0x0000FF,
                          0x006000, 0x400000, 0xFF8040, 0x800000, 0x0000FF, 0x000080};
// Dark panels, amber displays.
constexpr Scheme kDark = {0x404040, 0x909090, 0x00C0FF, 0x000000, 0x000000, 0x0000C0,
                          0x00A000, 0x202020, 0xFF2020, 0x800000, 0x0000FF, 0x000080};
// Green panels, white displays.
constexpr Scheme kGreen = {0x206020, 0xD0E8D0, 0xFFFFFF, 0x000000, 0x000000, 0x0000FF,
                           0x008000, 0x004000, 0xFF2020, 0x800000, 0x0000FF, 0x000080};

// One-entry control name lists that some editions use as their hidden or shown controls.
constexpr std::string_view kShowPanelG[] = {"LblPanelG"};
constexpr std::string_view kHideUpgrade[] = {"MnIUpgrade"};

// An empty list: the edition hides or shows nothing extra.
constexpr std::span<const std::string_view> None{};

// Code lists are copied in the order written, so kInjectorsZefro keeps its own order while the
// other lists are ascending.
constexpr uint8_t kInjectorsZefro[] = {2, 12, 11, 13, 0, 19, 28, 8, 9};
constexpr uint8_t kInjectorsWide[] = {0, 2, 8, 9, 11, 12, 13, 19, 28};
constexpr uint8_t kInjectorsShort[] = {2, 11, 12, 13};
constexpr uint8_t kSensorsAll[] = {1, 2, 3};
constexpr uint8_t kSensorsFirst[] = {1, 2};

// Language masks (bit table of the language manager).
constexpr uint16_t kEnglish = 1u << 1;
constexpr uint16_t kPolishEnglish = (1u << 0) | kEnglish;
constexpr uint16_t kEnglishTurkish = kEnglish | (1u << 7);
constexpr uint16_t kEurope = 0x33FF;  // all but the two distributor variants
// Sets bits 0 to 14, which includes every single bit the table's masks add.
constexpr uint16_t kAll = 0x7FFF;

// Builds an entry in field order, so each table line lists all ten fields.
constexpr TEdition E(std::string_view caption, std::string_view folder, const Scheme& colors,
                     std::span<const std::string_view> hidden, std::span<const std::string_view> shown,
                     uint16_t mask, std::string_view language, std::span<const uint8_t> injectors,
                     std::span<const uint8_t> sensors, bool reminder) {
    return {caption, folder, colors, hidden, shown, mask, language, injectors, sensors, reminder};
}

// clang-format off: one edition per line
const std::array<TEdition, 24> kEditions = {{
    E("Zefro Workshop", "Zefro Workshop", kClassic, None, None, kAll, "PL", kInjectorsWide, kSensorsAll,
      true),
    E("Zefro Export", "Zefro Export", kClassic, None, None, kEurope, "EN", kInjectorsWide, kSensorsAll, true),
    E("Zefro Service", "Zefro Service", kBlue, kHideUpgrade, None, kPolishEnglish, "PL", kInjectorsShort,
      kSensorsFirst, false),
    E("Zefro", "Zefro", kClassic, None, kShowPanelG, kEnglishTurkish, "TR", kInjectorsZefro, kSensorsAll,
      false),
    E("Nordgas", "Nordgas", kBlue, None, None, kPolishEnglish | (1u << 3), "LT", kInjectorsWide, kSensorsAll,
      true),
    E("Autogaz Plus", "Autogaz Plus", kClassic, None, None, kPolishEnglish, "PL", kInjectorsWide, kSensorsAll,
      true),
    E("Ostrava Gas", "Ostrava Gas", kGreen, None, None, kEnglish | (1u << 4), "CZ", kInjectorsWide,
      kSensorsAll, true),
    E("Rheingas", "Rheingas", kDark, None, None, kEnglish | (1u << 5), "DE", kInjectorsWide, kSensorsAll,
      true),
    E("Gasolio Verde", "Gasolio Verde", kGreen, None, None, kEnglish | (1u << 6), "IT", kInjectorsWide,
      kSensorsAll, true),
    E("Volga Gas", "Volga Gas", kDark, None, None, kEnglish | (1u << 2), "RU", kInjectorsWide, kSensorsAll,
      true),
    E("Adria Plin", "Adria Plin", kBlue, None, None, kEnglish | (1u << 8), "HR", kInjectorsWide, kSensorsAll,
      true),
    E("", "", kClassic, None, None, kEnglish, "EN", kInjectorsWide, kSensorsAll, false),
    E("Gaz de Loire", "Gaz de Loire", kBlue, None, None, kEnglish | (1u << 9), "FR", kInjectorsWide,
      kSensorsAll, true),
    E("Solvar", "Solvar", kDark, None, kShowPanelG, kEnglish | (1u << 10), "TR_Solvar", kInjectorsZefro,
      kSensorsAll, false),
    E("Polder Gas", "Polder Gas", kGreen, None, None, kEnglish | (1u << 11), "NL", kInjectorsWide,
      kSensorsAll, true),
    E("Iberogas", "Iberogas", kClassic, None, None, kEnglish | (1u << 12), "ES", kInjectorsWide, kSensorsAll,
      true),
    E("Lusogas", "Lusogas", kClassic, None, None, kEnglish | (1u << 13), "PT", kInjectorsWide, kSensorsAll,
      true),
    E("Brenta", "Brenta", kBlue, None, None, kEnglish | (1u << 14), "ES_Brenta", kInjectorsShort,
      kSensorsFirst, true),
    E("Anatolia Gaz", "Anatolia Gaz", kDark, None, kShowPanelG, kEnglishTurkish, "TR", kInjectorsZefro,
      kSensorsAll, true),
    E("Zefro Demo", "Zefro Demo", kClassic, kHideUpgrade, None, kAll, "EN", kInjectorsWide, kSensorsAll,
      false),
    E("", "", kClassic, None, None, kEnglish, "EN", kInjectorsWide, kSensorsAll, false),
    E("Zefro Training", "Zefro Training", kGreen, kHideUpgrade, None, kPolishEnglish, "PL", kInjectorsWide,
      kSensorsAll, false),
    E("", "", kClassic, None, None, kEnglish, "EN", kInjectorsWide, kSensorsAll, false),
    E("Zefro Fleet", "Zefro Fleet", kBlue, None, None, kEurope, "EN", kInjectorsWide, kSensorsAll, true),
}};
// clang-format on

constexpr int kBuildEdition = 3;
// The twelve scheme colours are written to consecutive palette slots from this one upward.
constexpr int kFirstEditionSlot = PalSideBars;

// Index 4 "Nordgas" gets the caption "Nordgas G3", as do indices 5 to 10 and 12 to 18; indices 0
// to 3, 11 and 19 to 23 do not.
bool CaptionHasG3(int index) { return (index >= 4 && index <= 10) || (index >= 12 && index <= 18); }

// A control registered again gets its new function in place, so each control has one entry and the
// latest registration wins.
void Register(std::vector<TColorInfo>& entries, std::string control, TStateFunction state) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const TColorInfo& e) { return e.Control == control; });
    if (it != entries.end())
        it->State = std::move(state);
    else
        entries.push_back({std::move(control), std::move(state)});
}

// The function runs on every call, so the colour follows the control's current state. An
// unregistered control, or one with an empty function, gets UnregisteredColor.
uint32_t ColorOf(const std::vector<TColorInfo>& entries, std::string_view control, const TPalette& palette) {
    for (const auto& entry : entries)
        if (entry.Control == control && entry.State) return palette.Color(entry.State());
    return UnregisteredColor;
}

// Copies into owned strings, so the lists hold no views.
std::vector<std::string> Names(std::span<const std::string_view> controls) {
    return {controls.begin(), controls.end()};
}

}  // namespace

std::span<const TEdition> EditionTable() { return kEditions; }

// Index 3, the "Zefro" entry, whose default language is "TR".
int BuildEdition() { return kBuildEdition; }

TCustomParameters::TCustomParameters(TPalette& palette, TAppConfig* settings)
    : Colors(palette), settings_(settings) {}

// An out-of-range index changes nothing and leaves whatever was applied before.
void TCustomParameters::ApplyEdition(int index) {
    if (index < 0 || index >= static_cast<int>(kEditions.size())) return;
    const TEdition& edition = kEditions[static_cast<size_t>(index)];
    for (size_t i = 0; i < edition.Colors.size(); ++i)
        Colors.SetColor(kFirstEditionSlot + static_cast<int>(i), edition.Colors[i]);
    SetHiddenControls(edition.HiddenControls);
    SetShownControls(edition.ShownControls);
    LanguageMask = edition.LanguageMask;
    // Without settings, the default language stays as it was, while the mask and code lists are
    // still replaced.
    if (settings_) settings_->DefaultLanguage = std::string(edition.DefaultLanguage);
    SetInjectorCodes(edition.InjectorCodes);
    SetPressureSensorCodes(edition.PressureSensorCodes);
    UpgradeReminderChecked = edition.UpgradeReminderChecked;
}

// Unnamed indices 11, 20 and 22, and any index outside the table, give "Unknown". The folder
// variant never gets " G3", so index 4 gives "Nordgas" for the folder and "Nordgas G3" for the
// caption.
std::string TCustomParameters::EditionName(int index, bool folderVariant) {
    if (index < 0 || index >= static_cast<int>(kEditions.size())) return "Unknown";
    const TEdition& edition = kEditions[static_cast<size_t>(index)];
    const std::string_view name = folderVariant ? edition.FolderName : edition.CaptionName;
    if (name.empty()) return "Unknown";
    return std::string(name) + (!folderVariant && CaptionHasG3(index) ? " G3" : "");
}

void TCustomParameters::SetHiddenControls(std::span<const std::string_view> controls) {
    HiddenControls = Names(controls);
}

void TCustomParameters::SetShownControls(std::span<const std::string_view> controls) {
    ShownControls = Names(controls);
}

// Replaces the whole list; an empty span leaves it empty.
void TCustomParameters::SetInjectorCodes(std::span<const uint8_t> codes) {
    InjectorCodes.assign(codes.begin(), codes.end());
}

void TCustomParameters::SetPressureSensorCodes(std::span<const uint8_t> codes) {
    PressureSensorCodes.assign(codes.begin(), codes.end());
}

void TCustomParameters::RegisterDisplayColor(std::string display, TStateFunction state) {
    Register(displayColors_, std::move(display), std::move(state));
}

void TCustomParameters::RegisterLabelColor(std::string label, TStateFunction state) {
    Register(labelColors_, std::move(label), std::move(state));
}

uint32_t TCustomParameters::DisplayColor(std::string_view display) const {
    return ColorOf(displayColors_, display, Colors);
}

uint32_t TCustomParameters::LabelColor(std::string_view label) const {
    return ColorOf(labelColors_, label, Colors);
}

// Built on the first call with the edition palette and the one settings object, so ApplyEdition
// reaches AppConfig().DefaultLanguage.
TCustomParameters& CustomParameters() {
    static TCustomParameters parameters(EditionPalette(), &AppConfig());
    return parameters;
}
