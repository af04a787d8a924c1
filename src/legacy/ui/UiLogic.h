#pragma once
// The decisions of Oxel's windows that need no window: the start-up rules (program name, splash,
// screen size, folders), the readings page's rules (effective switch-over temperature, lambda
// marker) and the status bar's fuel state panel. No Qt here.

#include <cstdint>
#include <string>
#include <vector>

#include "legacy/core/OxelData.h"
#include "settings/AppConfig.h"

namespace oxel::ui {

// ---- Start-up
// The program name: the program file's name without extension, cut before its first "-"
// ("Oxel-1.3.0.0" gives "Oxel").
std::string ProgramNameOf(const std::string& programFileName);
// The splash shows its notice line and picture, 355 pixels high, only for these names; else it is
// 100 pixels high with the name alone.
bool SplashShowsPicture(const std::string& programName);
int SplashHeight(const std::string& programName);
// The settings file "ZefroG3.INI" in the program's own settings folder, the data folder
// Documents + program name + " Data".
settings::TFolders DecideOxelFolders(const settings::TFolderInputs& inputs);
constexpr const char* SettingsFileName = "ZefroG3.INI";
// "/W" as the first parameter keeps the program on a screen smaller than 800 x 600.
bool ScreenCheckSkipped(const std::vector<std::string>& args);
bool ScreenTooSmall(int width, int height);
// The message of a too small screen (Polish for the language "PL").
std::string ResolutionMessage(const std::string& languageCode);

// ---- The about window's device texts
struct TDeviceTexts {
    std::string Version;      // "1.3 A [7]"
    std::string CompileTime;  // compile date + " " + compile time
};
// Without a known version code both are unknown.
TDeviceTexts DeviceTexts(const TZefroData& d, const std::string& unknown);

// ---- Readings
// The switch-over temperature code in effect: the configured code while the gas temperature byte
// is below 168, else lowered by (byte - 167), never below the code 40.
uint8_t EffectiveSwitchTempCode(uint8_t configured, uint8_t gasTemp);
// The lambda marker's divisor by lambda type (0: no marker).
int LambdaDivisor(uint8_t lambdaType);
// The marker's offset in pixels along a bar whose free width is freeWidth.
int LambdaMarkerOffset(uint8_t raw, uint8_t lambdaType, int freeWidth);

// ---- The fuel state
// The work type a click on the fuel state sends: on petrol a left click 1 and a right click 4,
// in any other state 2.
uint8_t FuelClickWorkType(uint8_t fuelState, bool rightButton);

struct TFuelLook {
    const char* Key;      // language key of the text; nullptr: nothing shown
    const char* BuiltIn;  // its Polish text
    uint32_t Rgb;         // the status panel's colour
};
TFuelLook FuelLook(uint8_t fuelState);

// The readings page's fuel panel: its colour for the state and the blink phase (waiting blinks).
uint32_t ReadingsFuelColor(uint8_t fuelState, bool blinkPhase);

}  // namespace oxel::ui
