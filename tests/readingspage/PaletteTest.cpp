// The edition palette the page colours itself from.

#include <gtest/gtest.h>

#include "settings/Palette.h"

// Each expected triple reads as red, green, blue, while a packed Windows value keeps red in its
// low byte, so 0x00FFFF becomes {255, 255, 0}.
TEST(Palette, CreationColoursAreWindowsValuesInBlueGreenRedOrder) {
    const TPalette palette;
    EXPECT_EQ(palette.Rgb(PalRed), (TRgb{255, 0, 0}));
    EXPECT_EQ(palette.Rgb(PalDisplayFill), (TRgb{255, 255, 0}));        // 0x00FFFF: yellow
    EXPECT_EQ(palette.Rgb(PalPanelBackground), (TRgb{212, 208, 200}));  // 0xC8D0D4
    EXPECT_EQ(palette.Rgb(PalLedGas), (TRgb{32, 32, 255}));             // 0xFF2020: blue
    EXPECT_EQ(palette.Rgb(PalLedPetrolPanel), (TRgb{128, 0, 0}));       // 0x000080: maroon
    EXPECT_EQ(WindowsColorOf(RgbOf(0x123456)), 0x123456u);
}

TEST(Palette, SlotsOutsideThePaletteAreUnregisteredAndFixedSlotsStay) {
    TPalette palette;
    EXPECT_EQ(palette.Color(-1), UnregisteredColor);
    EXPECT_EQ(palette.Color(PaletteSize), UnregisteredColor);

    // Red and black are fixed slots. Writing to them, or to index PaletteSize, changes nothing, so
    // red still reads 0x0000FF with red in the low byte.
    palette.SetColor(PalRed, 0x00FF00);
    palette.SetColor(PalBlack, 0xFFFFFF);
    palette.SetColor(PaletteSize, 0x00FF00);
    EXPECT_EQ(palette.Color(PalRed), 0x0000FFu);
    EXPECT_EQ(palette.Color(PalBlack), 0x000000u);

    // A slot that is not fixed keeps the written value until Reset returns it to its creation
    // colour.
    palette.SetColor(PalDisplayFill, 0x00FF00);
    EXPECT_EQ(palette.Color(PalDisplayFill), 0x00FF00u);
    palette.Reset();
    EXPECT_EQ(palette.Color(PalDisplayFill), 0x00FFFFu);
}
