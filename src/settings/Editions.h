#pragma once
// TCustomParameters: the edition in force (program name, colour scheme, languages offered,
// injector and pressure-sensor lists, controls hidden or shown) and the registry of state colours
// of the displays and labels whose colour depends on the readings.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Palette.h"

class TAppConfig;

// One row of the edition table. An empty name is an edition without a name ("Unknown").
struct TEdition {
    std::string_view CaptionName;
    std::string_view FolderName;
    std::array<uint32_t, 12> Colors;  // palette slots 5 to 16
    std::span<const std::string_view> HiddenControls;
    std::span<const std::string_view> ShownControls;
    uint16_t LanguageMask;
    std::string_view DefaultLanguage;
    std::span<const uint8_t> InjectorCodes;
    std::span<const uint8_t> PressureSensorCodes;
    bool UpgradeReminderChecked;
};

// The edition table, index 0 to 23.
std::span<const TEdition> EditionTable();
// The edition this build applies.
int BuildEdition();

// A state function returns a palette slot.
using TStateFunction = std::function<int()>;

struct TColorInfo {
    std::string Control;
    TStateFunction State;
};

class TCustomParameters {
public:
    // The values set at creation: the palette's creation colours, empty lists, English only.
    explicit TCustomParameters(TPalette& palette = EditionPalette(), TAppConfig* settings = nullptr);

    TPalette& Colors;
    std::vector<std::string> HiddenControls;
    std::vector<std::string> ShownControls;
    uint16_t LanguageMask = 2;
    std::vector<uint8_t> InjectorCodes;
    std::vector<uint8_t> PressureSensorCodes;
    bool UpgradeReminderChecked = false;

    // Every column of the table for that edition; the default language goes to the settings.
    // An index outside the table changes nothing.
    void ApplyEdition(int index);
    // The caption variant of indices 4 to 10 and 12 to 18 ends in " G3"; no name: "Unknown".
    static std::string EditionName(int index, bool folderVariant);
    uint32_t Color(int slot) const { return Colors.Color(slot); }

    void SetHiddenControls(std::span<const std::string_view> controls);
    void SetShownControls(std::span<const std::string_view> controls);
    void SetInjectorCodes(std::span<const uint8_t> codes);
    void SetPressureSensorCodes(std::span<const uint8_t> codes);

    // A control registered again takes the new state function.
    void RegisterDisplayColor(std::string display, TStateFunction state);
    void RegisterLabelColor(std::string label, TStateFunction state);
    // Colors[state()] of a registered control, 0xFB68FB for any other.
    uint32_t DisplayColor(std::string_view display) const;
    uint32_t LabelColor(std::string_view label) const;

private:
    TAppConfig* settings_;
    std::vector<TColorInfo> displayColors_;
    std::vector<TColorInfo> labelColors_;
};

// The program's one edition parameters object.
TCustomParameters& CustomParameters();
