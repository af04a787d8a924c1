#pragma once
// The edition's colour palette: seventeen numbered slots that the colour rules and the pages ask
// for. Values are Windows colours (0x00BBGGRR), as the edition tables write them. Slots 0 to 4
// are fixed state colours; an edition may change slots 5 to 16.

#include <array>
#include <cstdint>

inline constexpr int PaletteSize = 17;
// The colour of a control that has no colour entry (and of a slot outside the palette).
inline constexpr uint32_t UnregisteredColor = 0xFB68FB;

// The role of each slot.
enum EPaletteSlot : int {
    PalRed = 0,              // fixed red (state colour)
    PalMaroon = 1,           // fixed maroon (state colour)
    PalLime = 2,             // fixed lime: in range, attention
    PalOlive = 3,            // fixed olive (state colour)
    PalBlack = 4,            // fixed black: normal text
    PalSideBars = 5,         // side bars of the readings page
    PalPanelBackground = 6,  // background of the main panels of every page
    PalDisplayFill = 7,      // display fill, normal state
    PalDigitBorder = 8,      // outline of the display digits
    PalDigits = 9,           // display digits
    PalAlarmFill = 10,       // display fill, alarm state
    PalLambdaLabels = 11,    // text of the lambda bar labels
    PalSwitchPanel = 12,     // the switch-panel replica
    PalLedGas = 13,          // switch-panel element without LED panel
    PalLedPetrol = 14,       // switch-panel state without LED panel
    PalLedGasPanel = 15,     // switch-panel element with LED panel
    PalLedPetrolPanel = 16,  // switch-panel state with LED panel
};

struct TRgb {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

// 0x00BBGGRR to its three channels and back.
TRgb RgbOf(uint32_t windowsColor);
uint32_t WindowsColorOf(TRgb rgb);

class TPalette {
public:
    TPalette();  // the values set at creation, before any edition

    // The Windows colour of a slot; UnregisteredColor outside 0 ... 16.
    uint32_t Color(int slot) const;
    TRgb Rgb(int slot) const { return RgbOf(Color(slot)); }

    // Sets an edition's colour; the fixed slots 0 to 4 and slots outside the palette are ignored.
    void SetColor(int slot, uint32_t windowsColor);
    // Back to the values set at creation.
    void Reset();

private:
    std::array<uint32_t, PaletteSize> colors_{};
};

// The palette of the edition in force.
TPalette& EditionPalette();
