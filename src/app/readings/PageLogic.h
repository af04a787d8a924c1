#pragma once
// What the readings page and the fuel lamp show, computed from plain values: loads, the lambda
// marker, the switch-panel LEDs, the fuel lamp and its clicks, the corrections and the bar
// geometry. No Qt; the widgets only fill their controls from these results.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "settings/Palette.h"

namespace readingspage {

// ---- Loads

struct TLoadInput {
    uint8_t FirmwareVersion = 0;
    uint16_t RpmWord = 0;
    uint8_t RPMsource = 0;  // speed-signal source type
    uint8_t InjSW = 0;
    uint8_t InjMask = 0;
    std::array<uint32_t, 8> PetrolTime{};  // ticks; [0] is cylinder 1
    std::array<uint32_t, 8> GasTime{};
    uint16_t Value9 = 0;   // read-only value 9: petrol overload bits
    uint16_t Value10 = 0;  // read-only value 10: gas overload bits
    uint16_t Value31 = 0;  // read-only value 31: the petrol load, where the family's controller reports it
};

struct TPie {
    int Load = 0;  // 0 ... 100
    int Rest = 100;
};

struct TLoads {
    bool Valid = false;  // false with a stopped engine: the pies keep their values
    TPie Petrol;
    TPie Gas;
    uint8_t PetrolMask = 0;  // overloaded cylinders, bit k-1 for cylinder k
    uint8_t GasMask = 0;
    std::array<std::string, 8> PetrolText;  // "37%", "MAX" or "--"
    std::array<std::string, 8> GasText;
};

inline constexpr char NoLoadText[] = "--";
inline constexpr char MaxLoadText[] = "MAX";

// Divisor of the per-cylinder loads by the speed-signal source: 1 half the period word, 2 the word
// per injector, 3 twice that, any other the word itself. Never 0 (a zero divisor or an injector
// count of 0 falls back to the word, then to 1).
uint32_t LoadDivisor(uint8_t rpmSource, uint16_t rpmWord, uint8_t injSW);

// Both pies and all sixteen load labels.
TLoads ComputeLoads(const TLoadInput& in);

// ---- Times

// The record's gas times for the page: replaced by the model's computed times when configuration
// byte 24 reads 1. Negative computed times become 0.
std::array<uint32_t, 8> PageGasTimes(std::span<const uint32_t, 8> petrol, std::span<const uint32_t, 8> gas,
                                     bool computed, double modelMultiplier, double modelOffsetMs);

// ---- Switch-panel replica

struct TLevelLeds {
    std::array<int, 4> Level{};  // palette slots of P1 ... P4
    int Reserve = PalMaroon;     // palette slot of the reserve LED
};

// The level LEDs by sensor type: set1 = PW0 ... PW3 (types 1 and 2, values fall as the tank fills),
// set2 = 0900 ... 0903 (type 3, values rise). None for another type: the LEDs stay as they are.
std::optional<TLevelLeds> LevelLeds(uint8_t reserveType, uint8_t levelRaw, std::array<uint8_t, 4> set1,
                                    std::array<uint8_t, 4> set2);

// The state LED's next slot: petrol, gas, or blinking between them while waiting for gas (the
// slot shown now decides). None for another state: the LED stays as it is.
std::optional<int> NextStateLedSlot(uint8_t switchState, bool panelLed, std::optional<int> shownSlot);

// ---- Fuel lamp

struct TFuelLampLook {
    TRgb Color;
    const char* Key;      // language key of the text
    const char* BuiltIn;  // the built-in text
};
TFuelLampLook FuelLampOf(uint8_t switchState);

enum class EMouseButton { Left, Right };
// The work type a plain click sends: on petrol left 1 (gas) and right 4 (gas at once); in any
// other state left 2 (petrol) and right 5 (petrol at once).
uint8_t FuelClickCommand(uint8_t switchState, EMouseButton button);
// With Ctrl: the gas items of the menu are enabled on petrol, the petrol items otherwise.
bool FuelMenuGasItemsEnabled(uint8_t switchState);

// The four items of the fuel menu and what they send.
struct TFuelMenuItem {
    const char* Name;
    const char* Caption;
    uint8_t WorkType;
    bool Gas;
};
std::span<const TFuelMenuItem> FuelMenuItems();

// ---- Corrections

// A gas-injector correction byte as a signed percentage ("-10%" for 0xF6).
std::string CorrectionText(uint8_t value);
// The corrections panel from plain values: shown where the firmware's family has the gas injector
// corrections and the revision has reached them. With the record at hand, HasFeature says the same.
bool CorrectionsVisible(uint8_t firmwareVersion, bool revisionAtLeastD);

// ---- Geometry

inline constexpr double LeftColumnShare = 0.43;
inline constexpr double SpeedPanelShare = 0.18;
inline constexpr int MinDisplayHeight = 57;
inline constexpr int DisplayWidthMargin = 15;

int LeftColumnWidth(int pageWidth);
int SpeedPanelHeight(int pageHeight);
// Width of a column of injector bars in a panel: 0.55 of the panel plus 10 pixels.
int BarColumnWidth(int panelWidth);

struct TSize {
    int Width = 0;
    int Height = 0;
};
// A display in the width available beside the bars (less the margin), at its aspect ratio
// (width / height), never lower than the minimum; when maxHeight is smaller, the height is cut to
// it (not below the minimum) and the width follows the aspect ratio.
TSize DisplaySize(int availableWidth, int maxHeight, double aspect);

// Height of one injector bar: round((area - 5) / injSW - 2), at least 1; none for injSW 0 (the
// bars keep their sizes).
std::optional<int> BarHeight(int areaHeight, uint8_t injSW);
inline constexpr int BarGap = 2;

// Full scale of the bars: injection times in ticks (25 ms), engine speed in rpm, system pressure raw.
inline constexpr int InjectionBarMaxTicks = 25 * 187;
inline constexpr int SpeedBarMaxRpm = 8000;
inline constexpr int PressureBarMaxRaw = 255;
// Top of bar n (1-based), stacked from the first bar down; the markers use it too.
int BarTop(int firstTop, int barHeight, int n);

}  // namespace readingspage
