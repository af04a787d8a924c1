// The edition this build applies, the edition names and the state-colour registry.

#include <gtest/gtest.h>

#include "settings/AppConfig.h"
#include "settings/Editions.h"
#include "settings/LangManager.h"

namespace {

// The constructor alone sets mask 2 and default language EN, and writes the language into the
// config it is given. ApplyEdition changes them to 130 and TR.
TEST(Editions, TheBuildsEditionSetsItsColumns) {
    TPalette palette;
    TAppConfig config;
    TCustomParameters edition(palette, &config);
    EXPECT_EQ(edition.LanguageMask, 2);
    EXPECT_EQ(config.DefaultLanguage, "EN");

    edition.ApplyEdition(BuildEdition());
    // This build's edition is 3, which is named Zefro both as a caption and as a folder.
    EXPECT_EQ(BuildEdition(), 3);
    EXPECT_EQ(TCustomParameters::EditionName(3, false), "Zefro");
    EXPECT_EQ(TCustomParameters::EditionName(3, true), "Zefro");
    EXPECT_EQ(edition.LanguageMask, 130);
    EXPECT_EQ(config.DefaultLanguage, "TR");
    EXPECT_TRUE(edition.HiddenControls.empty());
    EXPECT_EQ(edition.ShownControls, std::vector<std::string>{"LblPanelG"});
    EXPECT_EQ(edition.InjectorCodes, (std::vector<uint8_t>{2, 12, 11, 13, 0, 19, 28, 8, 9}));
    EXPECT_EQ(edition.PressureSensorCodes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(edition.UpgradeReminderChecked);
    // The edition must leave every palette slot as a fresh palette has it.
    for (int slot = 0; slot < PaletteSize; ++slot)
        EXPECT_EQ(edition.Color(slot), TPalette().Color(slot)) << slot;
}

// Mask 130 must yield exactly EN and TR, in that order.
TEST(Editions, MaskOneHundredThirtyOffersExactlyEnglishAndTurkish) {
    std::vector<std::string_view> codes;
    for (const TLanguage* language : LanguagesOfMask(130)) codes.push_back(language->Code);
    EXPECT_EQ(codes, (std::vector<std::string_view>{"EN", "TR"}));
}

// Of the 24 table entries, indices 4 to 10 and 12 to 18 add " G3" to the caption only. Unnamed
// entries and out-of-range indices such as 24 and -1 give Unknown in both forms.
TEST(Editions, NamesCarryTheGenerationSuffixAndUnnamedOnesAreUnknown) {
    ASSERT_EQ(EditionTable().size(), 24u);
    for (int index = 0; index < 24; ++index) {
        const std::string caption = TCustomParameters::EditionName(index, false);
        const std::string folder = TCustomParameters::EditionName(index, true);
        if (folder == "Unknown") {
            EXPECT_EQ(caption, "Unknown") << index;
            continue;
        }
        const bool g3 = (index >= 4 && index <= 10) || (index >= 12 && index <= 18);
        EXPECT_EQ(caption, g3 ? folder + " G3" : folder) << index;
    }
    EXPECT_EQ(TCustomParameters::EditionName(24, false), "Unknown");
    EXPECT_EQ(TCustomParameters::EditionName(-1, true), "Unknown");
}

// Controls with no entry get the unregistered colour 0xFB68FB for both display and label.
TEST(Editions, AControlWithoutAColourEntryGetsTheUnregisteredColour) {
    TPalette palette;
    TCustomParameters edition(palette);
    EXPECT_EQ(edition.DisplayColor("DgDOdcRPM"), 0xFB68FBu);
    EXPECT_EQ(edition.LabelColor("LblOdcVbat"), 0xFB68FBu);

    int slot = PalDisplayFill;
    // The registered callable is run at each lookup, so changing slot afterwards changes the
    // colour returned.
    edition.RegisterDisplayColor("DgDOdcRPM", [&] { return slot; });
    EXPECT_EQ(edition.DisplayColor("DgDOdcRPM"), palette.Color(PalDisplayFill));
    slot = PalAlarmFill;
    EXPECT_EQ(edition.DisplayColor("DgDOdcRPM"), palette.Color(PalAlarmFill));
    EXPECT_EQ(edition.LabelColor("DgDOdcRPM"), 0xFB68FBu);  // registered as a display only
}

}  // namespace
