#include "settings/Palette.h"

#include <cstddef>

namespace {

// Values set at creation, slot 0 to 16.
// clang-format off
constexpr std::array<uint32_t, PaletteSize> CreationColors = {
    0x0000FF,  // red
    0x000080,  // maroon
    0x00FF00,  // lime
    0x008080,  // olive
    0x000000,  // black
    0x008080,  // side bars
    0xC8D0D4,  // panel background
    0x00FFFF,  // display fill
    0x000000,  // digit border
    0x000000,  // digits
    0x0000FF,  // alarm fill
    0x008000,  // lambda bar labels
    0x000000,  // switch panel
    0xFF2020,  // element without LED panel
    0x800000,  // state without LED panel
    0x0000FF,  // element with LED panel
    0x000080,  // state with LED panel
};
// clang-format on

constexpr int FirstEditableSlot = PalSideBars;

}  // namespace

TRgb RgbOf(uint32_t windowsColor) {
    return {static_cast<uint8_t>(windowsColor & 0xFF), static_cast<uint8_t>((windowsColor >> 8) & 0xFF),
            static_cast<uint8_t>((windowsColor >> 16) & 0xFF)};
}

uint32_t WindowsColorOf(TRgb rgb) {
    return uint32_t{rgb.R} | (uint32_t{rgb.G} << 8) | (uint32_t{rgb.B} << 16);
}

TPalette::TPalette() { Reset(); }

uint32_t TPalette::Color(int slot) const {
    if (slot < 0 || slot >= PaletteSize) return UnregisteredColor;
    return colors_[static_cast<size_t>(slot)];
}

void TPalette::SetColor(int slot, uint32_t windowsColor) {
    if (slot < FirstEditableSlot || slot >= PaletteSize) return;
    colors_[static_cast<size_t>(slot)] = windowsColor;
}

void TPalette::Reset() { colors_ = CreationColors; }

TPalette& EditionPalette() {
    static TPalette palette;
    return palette;
}
