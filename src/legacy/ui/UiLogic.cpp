/*
 * Pure decision functions for the windows. They cover naming and sizing the splash, choosing the
 * folders and the settings file, the screen size check and its message, the about window's device
 * texts, and the readings and fuel rules that the pages use. Each function works only from its
 * arguments and the constants below, so it can be called without any window.
 */
#include "legacy/ui/UiLogic.h"

#include <algorithm>

namespace oxel::ui {

namespace {

constexpr int kSplashFullHeight = 355;
constexpr int kSplashNameHeight = 100;
constexpr int kMinScreenWidth = 800;
constexpr int kMinScreenHeight = 600;
// The gas temperature byte from which the switch-over temperature follows it, and the lowest code.
constexpr uint8_t kGasTempFollowFrom = 168;
constexpr int kLowestSwitchTempCode = 40;

}  // namespace

std::string ProgramNameOf(const std::string& programFileName) {
    std::string name = settings::ProgramName(programFileName);
    // Only the first dash counts; a name without a dash is returned unchanged.
    if (const auto dash = name.find('-'); dash != std::string::npos) name.resize(dash);
    return name;
}

bool SplashShowsPicture(const std::string& programName) {
    // An exact, case-sensitive match on the name after the cut.
    return programName == "Oxel" || programName == "Zefro";
}

int SplashHeight(const std::string& programName) {
    return SplashShowsPicture(programName) ? kSplashFullHeight : kSplashNameHeight;
}

settings::TFolders DecideOxelFolders(const settings::TFolderInputs& inputs) {
    // The folder rules get the cut program name in place of the file name. The fixed settings file
    // name is then appended to the settings folder they chose.
    settings::TFolderInputs in = inputs;
    const std::string name = ProgramNameOf(inputs.ProgramFileName);
    in.ProgramFileName = name;
    settings::TFolders folders = settings::DecideFolders(in, name);
    folders.SettingsFile = folders.SettingsFolder + SettingsFileName;
    return folders;
}

bool ScreenCheckSkipped(const std::vector<std::string>& args) {
    // Only an exact "/W" in first position counts.
    return !args.empty() && args.front() == "/W";
}

bool ScreenTooSmall(int width, int height) { return width < kMinScreenWidth || height < kMinScreenHeight; }

std::string ResolutionMessage(const std::string& languageCode) {
    return languageCode == "PL" ? "Za mała rozdzielczość ekranu (Min: 800x600)."
                                : "Resolution to low (Min: 800x600).";
}

TDeviceTexts DeviceTexts(const TZefroData& d, const std::string& unknown) {
    // A version of 0 gives the unknown text for both fields.
    if (d.Version == 0) return {unknown, unknown};
    return {VersionText(d.Version) + " " + d.Revision + " [" + std::to_string(d.IdentByte2) + "]",
            d.CompileDate + " " + d.CompileTime};
}

uint8_t EffectiveSwitchTempCode(uint8_t configured, uint8_t gasTemp) {
    if (gasTemp < kGasTempFollowFrom) return configured;
    // Example: configured 60 with a gas byte of 170 gives 60 - 3 = 57. Configured 42 with 200
    // gives 9, which is raised to 40. Working in int keeps the subtraction from wrapping before
    // the floor is applied.
    const int lowered = configured - (gasTemp - (kGasTempFollowFrom - 1));
    return static_cast<uint8_t>(std::max(lowered, kLowestSwitchTempCode));
}

int LambdaDivisor(uint8_t lambdaType) {
    switch (lambdaType) {
        case 1: return 51;
        case 2:
        case 3:
        case 4:
        case 5: return 255;
        case 6: return 85;
        default: return 0;
    }
}

int LambdaMarkerOffset(uint8_t raw, uint8_t lambdaType, int freeWidth) {
    const int d = LambdaDivisor(lambdaType);
    if (d == 0 || freeWidth <= 0) return 0;
    // Example: raw 128, type 2 (divisor 255) and free width 200 give 25600 / 255 = 100. Type 1
    // (divisor 51) with raw 100 gives 392, cut to 200 so the marker stays on the bar.
    return std::min(freeWidth, raw * freeWidth / d);
}

uint8_t FuelClickWorkType(uint8_t fuelState, bool rightButton) {
    // Any state other than petrol sends 2, whichever button was used.
    if (fuelState == FuelPetrol) return rightButton ? 4 : 1;
    return 2;
}

TFuelLook FuelLook(uint8_t fuelState) {
    switch (fuelState) {
        case FuelPetrol: return {"strBenzyna", "BENZYNA", 0xFF0000};
        case FuelWaiting: return {"strOczekiwanie", "OCZEKIWANIE", 0x808080};
        case FuelGas: return {"strGaz", "GAZ", 0x008000};
        default: return {nullptr, "", 0x000000};
    }
}

// These differ from FuelLook's status colours: petrol is maroon and gas red, waiting alternates
// between the two, and an unknown state falls back to maroon.
uint32_t ReadingsFuelColor(uint8_t fuelState, bool blinkPhase) {
    constexpr uint32_t kMaroon = 0x800000;
    constexpr uint32_t kRed = 0xFF0000;
    switch (fuelState) {
        case FuelPetrol: return kMaroon;
        case FuelWaiting: return blinkPhase ? kRed : kMaroon;
        case FuelGas: return kRed;
        default: return kMaroon;
    }
}

}  // namespace oxel::ui
