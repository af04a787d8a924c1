// The texts the small windows compute: version texts and the build date, the about window's
// labels and clipboard lines, the port list's entries and the picture names of list items.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Version.h"
#include "widgets/FAbout.h"
#include "widgets/FPicture.h"
#include "widgets/SelectComPort.h"
#include "widgets/VersionInfo.h"

namespace {

// Compiler dates of the "Mmm dd yyyy" form become yyyy-mm-dd, so "Jan  3 2027" with its
// space-padded day gives "2027-01-03"; an unknown month, a day with a non-digit, a two-digit year
// or an empty text come back unchanged.
TEST(BuildDate, CompilerDatesBecomeIsoDatesAndOtherTextsStayAsTheyAre) {
    const struct {
        const char* Compiler;
        const char* Expected;
        // clang-format off
    } cases[] = {
        {"Dec 13 2026", "2026-12-13"},
        {"Jan  3 2027", "2027-01-03"},
        {"Sep 30 1999", "1999-09-30"},
        {"Foo 13 2026", "Foo 13 2026"},
        {"Dec 1x 2026", "Dec 1x 2026"},
        {"Dec 13 26", "Dec 13 26"},
        {"", ""},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(BuildDateText(c.Compiler), c.Expected) << c.Compiler;
    // The program's own build date is such a date.
    const std::string date = ProgramVersionInfo().InternalName();
    // The program's InternalName holds its build date, so only the ISO shape is checked: ten
    // characters with dashes at positions 4 and 7.
    ASSERT_EQ(date.size(), 10u) << date;
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[7], '-');
}

// Reading the program's path succeeds for its translation in either letter case and for an empty
// translation, and gives the texts of Version.h; any other translation makes Read fail.
TEST(VersionInfoRead, ProgramTranslationOrFirstEntryGivesTheBuildsTextsAnyOtherNone) {
    for (const char* translation : {"040904E4", "040904e4", ""}) {
        TVersionInfo info;
        info.LangId_CP = translation;
        EXPECT_TRUE(info.Read("/opt/zefro/zefrocfg")) << translation;
        EXPECT_EQ(info.ExeName, "/opt/zefro/zefrocfg");
        EXPECT_EQ(info.FileVersion(), "3.0.3.3");
        EXPECT_EQ(info.FileVersion(), zefro::FileVersion);
        EXPECT_EQ(info.ProductVersion(), zefro::ProductVersion);
        EXPECT_FALSE(info.ProductName().empty());
        EXPECT_FALSE(info.FileDescription().empty());
        EXPECT_EQ(info.InternalName(), ProgramVersionInfo().InternalName());
        // A key with no text gives an empty string, not a failure.
        EXPECT_EQ(info.Text("NoSuchKey"), "");
    }
    TVersionInfo other;
    other.ExeName = "kept";
    other.LangId_CP = "041504E2";
    // A failed Read keeps the ExeName set before it and leaves every text empty.
    EXPECT_FALSE(other.Read("/elsewhere"));
    EXPECT_EQ(other.ExeName, "kept");
    EXPECT_EQ(other.FileVersion(), "");
    EXPECT_EQ(other.InternalName(), "");
}

class AboutTextsTest : public ::testing::Test {
protected:
    // Reads the program's own version texts under its own translation before each test, so these
    // tests expect the texts the about window shows.
    void SetUp() override {
        version.LangId_CP = std::string(ProgramTranslation);
        version.Read();
    }
    TVersionInfo version;
};

TEST_F(AboutTextsTest, ControllerTextsOrUnknownForAllThree) {
    TAboutDevice device{true, "0010230E STAND [3-5] ", "Dec 13 2026 12:34:56", "00001030512"};
    // The third argument is the text shown for each controller text when no controller is present.
    TAboutTexts texts = MakeAboutTexts(version, device, "nieznana");
    // The product line joins the product name and the file description with one space.
    EXPECT_EQ(texts.ProductName, version.ProductName() + " " + version.FileDescription());
    EXPECT_EQ(texts.FileVersion, "3.0.3.3");
    EXPECT_EQ(texts.BuildDate, version.InternalName());
    // Controller texts are passed on as read, trailing space included.
    EXPECT_EQ(texts.DeviceVersion, "0010230E STAND [3-5] ");
    EXPECT_EQ(texts.CompilationTime, "Dec 13 2026 12:34:56");
    EXPECT_EQ(texts.Serial, "00001030512");

    device.Present = false;  // texts of an earlier controller are not shown
    // With Present false, all three controller texts become the given unknown text even though
    // device still holds values; the program's own texts do not change.
    texts = MakeAboutTexts(version, device, "unknown");
    EXPECT_EQ(texts.DeviceVersion, "unknown");
    EXPECT_EQ(texts.CompilationTime, "unknown");
    EXPECT_EQ(texts.Serial, "unknown");
    EXPECT_EQ(texts.FileVersion, "3.0.3.3");
}

TEST_F(AboutTextsTest, ClipboardHasFiveLinesWithTheCaptionsAsGiven) {
    TAboutTexts texts{"zefrocfg opis",        "3.0.3.3",    "2026-12-13", "0010230E STAND [3-5]",
                      "Dec 13 2026 12:34:56", "00001030512"};
    // Default captions are the Polish ones; device version and compilation time share line four,
    // joined by one space.
    EXPECT_EQ(AboutClipboardText(TAboutCaptions{}, texts),
              "zefrocfg opis\n"
              "Wersja programu: 3.0.3.3\n"
              "Z dnia: 2026-12-13\n"
              "Odczytana wersja urządzenia: 0010230E STAND [3-5] Dec 13 2026 12:34:56\n"
              "SN: 00001030512");
    // Other captions replace each caption in place, with one space before its value; the product
    // line stays first and the serial line last.
    const TAboutCaptions english{"Program version:", "Built:", "Device version:", "Serial:"};
    const std::string text = AboutClipboardText(english, texts);
    EXPECT_NE(text.find("\nProgram version: 3.0.3.3\nBuilt: 2026-12-13\nDevice version: "),
              std::string::npos);
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "Serial: 00001030512");
}

TEST(PortEntriesTest, PathsWithProductNamesAndThePortInUseWhenNotListed) {
    const std::vector<platform::PortInfo> ports{
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "FT232R USB UART"},
        {"/dev/ttyS0", ""},
        {"/dev/ttyUSB0", "FT232R USB UART"},
    };
    const struct {
        const char* Current;
        size_t Count;
        int Selected;
        const char* Last;
        // clang-format off
    } cases[] = {
        {"/dev/ttyUSB0", 3, 2, "/dev/ttyUSB0 (FT232R USB UART)"},  // listed: selected, nothing added
        {"/dev/ttyS0", 3, 1, "/dev/ttyUSB0 (FT232R USB UART)"},
        {"/dev/pts/7", 4, 3, "/dev/pts/7"},            // a --port path: added last, selected
        {"", 3, 0, "/dev/ttyUSB0 (FT232R USB UART)"},  // nothing in use: the first
    };
    // clang-format on
    for (const auto& c : cases) {
        // Entries keep the machine's port order, as "path (product)" or the bare path when the
        // product is empty; a current path not among them is appended last.
        const std::vector<TPortEntry> entries = PortEntries(ports, c.Current);
        ASSERT_EQ(entries.size(), c.Count) << c.Current;
        // The index is that of the entry whose Path equals the current path; an empty current path
        // selects entry 0.
        EXPECT_EQ(PortEntryIndex(entries, c.Current), c.Selected) << c.Current;
        EXPECT_EQ(entries.back().Text, c.Last) << c.Current;
        EXPECT_EQ(entries[0].Path, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
        EXPECT_EQ(entries[1].Text, "/dev/ttyS0");
    }
    // No ports and no path give no entries, and any lookup in them gives -1.
    EXPECT_TRUE(PortEntries({}, "").empty());
    EXPECT_EQ(PortEntryIndex({}, "/dev/ttyS0"), -1);
    // A current path alone still makes one entry, which is then selected.
    const std::vector<TPortEntry> only = PortEntries({}, "/dev/pts/3");
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].Path, "/dev/pts/3");
    EXPECT_EQ(PortEntryIndex(only, "/dev/pts/3"), 0);
}

// A leading "_" is added and each space or slash becomes "_", so "/x/" gives "__x_"; other
// characters such as '-' stay.
TEST(PictureNames, SpacesAndSlashesBecomeUnderscoresAfterALeadingOne) {
    const struct {
        const char* Item;
        const char* Name;
        // clang-format off
    } cases[] = {
        {"A B/C", "_A_B_C"}, {"Rail Type 30", "_Rail_Type_30"},         {"/x/", "__x_"},
        {"", "_"},           {"Rail IG1-Horizon", "_Rail_IG1-Horizon"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(PictureFileName(c.Item), c.Name) << c.Item;
}

}  // namespace
