// The JPEG decoder: a good picture decodes, a damaged one gives an error and no crash.

#include <gtest/gtest.h>

#include <cstdlib>

#include "JpegTestSupport.h"
#include "settings/JpegDecoder.h"

namespace {

// A 40 by 24 picture of one colour. Pixels are stored row-major with three bytes per pixel, so the
// centre pixel at row 12, column 20 starts at (12*40+20)*3 = 1500. The tolerance of 4 allows for
// lossy coding.
TEST(JpegDecoder, DecodesAPictureIntoRgbRows) {
    const std::string jpeg = settingstest::MakeJpeg(40, 24, 200, 30, 60);
    settings::TRgbPicture picture;
    std::string error;
    ASSERT_TRUE(settings::DecodeJpeg(jpeg, picture, error)) << error;
    EXPECT_EQ(picture.Width, 40);
    EXPECT_EQ(picture.Height, 24);
    ASSERT_EQ(picture.Pixels.size(), 40u * 24u * 3u);
    const size_t centre = (12u * 40u + 20u) * 3u;
    EXPECT_NEAR(picture.Pixels[centre], 200, 4);
    EXPECT_NEAR(picture.Pixels[centre + 1], 30, 4);
    EXPECT_NEAR(picture.Pixels[centre + 2], 60, 4);
}

TEST(JpegDecoder, DamagedDataGivesAnErrorAndLeavesThePictureAlone) {
    const std::string good = settingstest::MakeJpeg(64, 64, 10, 200, 10);
    // Scramble the entropy-coded data of a busy picture, after the start-of-scan marker.
    std::string corrupt = settingstest::MakeJpeg(64, 64, 0, 0, 0, true);
    const size_t scan = corrupt.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    // Every third byte is overwritten, from 20 bytes past the marker up to but not including the
    // last two bytes.
    for (size_t i = scan + 20; i < corrupt.size() - 2; i += 3) corrupt[i] = static_cast<char>(i * 89);
    std::string garbage(500, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 37) & 0xFF);
    // Only the first two bytes of a good file are kept, followed by 200 filler bytes.
    std::string badHeader = good.substr(0, 2) + std::string(200, '\x55');

    // clang-format off
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"headers only", good.substr(0, 300)},
        {"corrupt scan", corrupt},
        {"not a JPEG", garbage},
        {"bad header", badHeader},
        {"empty", ""},
    };
    // clang-format on
    for (const auto& [what, bytes] : cases) {
        settings::TRgbPicture picture;
        // Width is preset to 7 so the test can check that a failed decode writes nothing into the
        // picture.
        picture.Width = 7;
        std::string error;
        EXPECT_FALSE(settings::DecodeJpeg(bytes, picture, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
        EXPECT_EQ(picture.Width, 7) << what;
    }
}

}  // namespace
