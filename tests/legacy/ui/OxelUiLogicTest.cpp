// The rules of Oxel's windows that need no window.

#include <gtest/gtest.h>

#include "legacy/ui/UiLogic.h"

namespace {

using namespace oxel::ui;

// The cases show that the name is the file name up to the first '-' or '.'; "Zefro-old-2.exe"
// gives "Zefro". The 355-pixel splash goes only to "Oxel" and "Zefro". The match is
// case-sensitive, so "oxel" gets 100. A screen is too small when either side is below 800x600, so
// 1024x599 counts. "/W" skips the check only as the first argument.
TEST(OxelStart, ProgramNameSplashAndScreenRules) {
    struct Case {
        const char* File;
        const char* Name;
        int SplashHeight;
    };
    const Case cases[] = {
        {"Oxel-1.3.0.0", "Oxel", 355},   {"Oxel.exe", "Oxel", 355},     {"Zefro-old-2.exe", "Zefro", 355},
        {"Gasline-1.3", "Gasline", 100}, {"oxel-1.3.0.0", "oxel", 100}, {"Oxel", "Oxel", 355},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(ProgramNameOf(c.File), c.Name);
        EXPECT_EQ(SplashHeight(ProgramNameOf(c.File)), c.SplashHeight);
    }
    EXPECT_TRUE(ScreenTooSmall(640, 480));
    EXPECT_TRUE(ScreenTooSmall(1024, 599));
    EXPECT_FALSE(ScreenTooSmall(800, 600));
    EXPECT_TRUE(ScreenCheckSkipped({"/W"}));
    EXPECT_FALSE(ScreenCheckSkipped({"/nologo", "/W"}));
    EXPECT_FALSE(ScreenCheckSkipped({}));
    EXPECT_EQ(ResolutionMessage("PL"), "Za mała rozdzielczość ekranu (Min: 800x600).");
    EXPECT_EQ(ResolutionMessage("EN"), "Resolution to low (Min: 800x600).");
}

// With a home folder, settings go to .config/<program name>/ZefroG3.INI and data to "<name> Data/"
// under Documents. With both home and Documents empty, both fall back to the program folder, and
// data goes under "Data/".
TEST(OxelStart, SettingsFileAndDataFolder) {
    settings::TFolderInputs in;
    in.ProgramFolder = "/opt/zefro";
    in.ProgramFileName = "Oxel-1.3.0.0";
    in.Home = "/home/u";
    in.Documents = "/home/u/Dokumenty";
    const settings::TFolders f = DecideOxelFolders(in);
    EXPECT_EQ(f.SettingsFile, "/home/u/.config/Oxel/ZefroG3.INI");
    EXPECT_EQ(f.DataFolder, "/home/u/Dokumenty/Oxel Data/");
    in.Home.clear();
    in.Documents.clear();
    const settings::TFolders bare = DecideOxelFolders(in);
    EXPECT_EQ(bare.SettingsFile, "/opt/zefro/ZefroG3.INI");
    EXPECT_EQ(bare.DataFolder, "/opt/zefro/Data/");
}

// Up to a gas temperature of 167 the configured code stands. Each step above 167 lowers it by one:
// 97 at 200 gives 97−33=64. The result never goes below 40, so 97 at 255 and 50 at 190 both give
// 40.
TEST(OxelReadings, EffectiveSwitchTemperature) {
    struct Case {
        uint8_t Configured, GasTemp, Effective;
    };
    const Case cases[] = {
        {97, 0, 97}, {97, 167, 97}, {97, 168, 96}, {97, 200, 64}, {97, 255, 40}, {50, 190, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EffectiveSwitchTempCode(c.Configured, c.GasTemp), c.Effective)
            << int(c.Configured) << "/" << int(c.GasTemp);
}

// The offset is clamped to the free width. Type 1 gives 10 pixels per raw unit (25 gives 250, 51
// reaches 510). Type 5 doubles the raw value (51 gives 102) and type 6 multiplies it by six (17
// gives 102). Types 0 and 7 give no offset.
TEST(OxelReadings, LambdaMarkerByType) {
    struct Case {
        uint8_t Type;
        uint8_t Raw;
        int Offset;  // on a free width of 510 pixels
    };
    const Case cases[] = {
        {0, 100, 0},  {1, 51, 510}, {1, 25, 250}, {1, 200, 510}, {2, 255, 510},
        {5, 51, 102}, {6, 85, 510}, {6, 17, 102}, {7, 100, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LambdaMarkerOffset(c.Raw, c.Type, 510), c.Offset) << int(c.Type);
}

// Only petrol distinguishes the button: left gives work type 1 and right gives 4. Every other
// state gives 2. State 0 has no look, so its key is null.
TEST(OxelFuel, ClickWorkTypeAndPanelLook) {
    EXPECT_EQ(FuelClickWorkType(oxel::FuelPetrol, false), 1);
    EXPECT_EQ(FuelClickWorkType(oxel::FuelPetrol, true), 4);
    for (uint8_t state : {0, 4, 5})
        for (bool right : {false, true}) EXPECT_EQ(FuelClickWorkType(state, right), 2);
    EXPECT_STREQ(FuelLook(oxel::FuelPetrol).Key, "strBenzyna");
    EXPECT_EQ(FuelLook(oxel::FuelPetrol).Rgb, 0xFF0000u);
    EXPECT_STREQ(FuelLook(oxel::FuelWaiting).Key, "strOczekiwanie");
    EXPECT_STREQ(FuelLook(oxel::FuelGas).Key, "strGaz");
    EXPECT_EQ(FuelLook(oxel::FuelGas).Rgb, 0x008000u);
    EXPECT_EQ(FuelLook(0).Key, nullptr);
    // The readings page: maroon on petrol, red on gas, both while waiting as it blinks.
    EXPECT_EQ(ReadingsFuelColor(oxel::FuelPetrol, true), 0x800000u);
    EXPECT_EQ(ReadingsFuelColor(oxel::FuelGas, false), 0xFF0000u);
    EXPECT_NE(ReadingsFuelColor(oxel::FuelWaiting, true), ReadingsFuelColor(oxel::FuelWaiting, false));
}

// A default record gives the fallback text for both fields. Version 0x13 is shown as "1.3",
// followed by the revision and IdentByte2 in brackets. The compile date and time are joined with a
// space.
TEST(OxelAbout, DeviceTexts) {
    oxel::TZefroData d;
    const TDeviceTexts none = DeviceTexts(d, "nieznana");
    EXPECT_EQ(none.Version, "nieznana");
    EXPECT_EQ(none.CompileTime, "nieznana");
    d.Version = 0x13;
    d.Revision = "B";
    d.IdentByte2 = 7;
    d.CompileDate = "Mar 12 2009";
    d.CompileTime = "10:11:12";
    const TDeviceTexts known = DeviceTexts(d, "nieznana");
    EXPECT_EQ(known.Version, "1.3 B [7]");
    EXPECT_EQ(known.CompileTime, "Mar 12 2009 10:11:12");
}

}  // namespace
