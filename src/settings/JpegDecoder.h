#pragma once
// A small JPEG decoder over libjpeg: the whole picture as 8-bit RGB rows. A truncated or corrupt
// file gives an error text, never a crash.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

struct TRgbPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // Height rows of Width x 3 bytes (R, G, B)
};

// Pictures larger than this many pixels are refused (a broken header must not exhaust memory).
inline constexpr uint64_t MaxJpegPixels = 64ull * 1024 * 1024;

// Decodes bytes into picture; false with error describing the fault. Data that libjpeg reports as
// damaged (premature end, corrupt entropy data) counts as a failure.
bool DecodeJpeg(std::string_view bytes, TRgbPicture& picture, std::string& error);

}  // namespace settings
