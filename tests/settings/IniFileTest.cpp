// IniFile: the Windows INI behaviour the settings and configuration files rely on.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "SettingsTestSupport.h"
#include "settings/IniFile.h"

using settings::IniFile;
using settingstest::TempFolder;

namespace {

// Three sections with CRLF endings. Extra stands for a section the program does not use, which
// must survive writes.
constexpr const char* kSample =
    "[Settings]\r\n"
    "ComMultiPort=3\r\n"
    "Language=PL\r\n"
    "[Company]\r\n"
    "Name=Warsztat\r\n"
    "[Extra]\r\n"
    "Future=kept\r\n";

// Section and key lookups ignore case. Writing an existing key keeps its stored spelling and
// place, and a new key goes at the end of its section. Text() then separates the sections with two
// empty lines.
TEST(IniFile, NamesAreCaseInsensitiveAndAWrittenKeyKeepsItsPlace) {
    IniFile ini;
    ini.LoadText(kSample);
    EXPECT_EQ(ini.ReadInteger("settings", "COMMULTIPORT", 1), 3);
    EXPECT_EQ(ini.ReadString("SETTINGS", "language", "EN"), "PL");

    ini.WriteString("SETTINGS", "comMULTIport", "5");
    ini.WriteString("settings", "PortPath", "/dev/ttyUSB0");
    EXPECT_EQ(ini.Text(),
              "[Settings]\r\n"
              "ComMultiPort=5\r\n"
              "Language=PL\r\n"
              "PortPath=/dev/ttyUSB0\r\n"
              "\r\n\r\n"
              "[Company]\r\n"
              "Name=Warsztat\r\n"
              "\r\n\r\n"
              "[Extra]\r\n"
              "Future=kept\r\n");
}

// Erasing matches the section name regardless of case and keeps the order of the other sections.
TEST(IniFile, EraseSectionRemovesOnlyThatSectionAndMissingKeysGiveTheDefault) {
    IniFile ini;
    ini.LoadText(kSample);
    ini.EraseSection("company");
    EXPECT_FALSE(ini.SectionExists("Company"));
    EXPECT_EQ(ini.ReadString("Company", "Name", "none"), "none");
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Settings", "Extra"}));
    EXPECT_EQ(ini.ReadString("Extra", "Future", ""), "kept");
    EXPECT_EQ(ini.ReadInteger("Settings", "Missing", -9), -9);
}

// A matching pair of double or single quotes is removed and the spaces inside are kept. Mismatched
// quotes stay as they are.
TEST(IniFile, QuotedStringsLoseTheirQuotes) {
    IniFile ini;
    ini.LoadText("[Company]\nName=\"  Auto Gaz  \"\nPhone='12'\nEmail=\"a'\n");
    EXPECT_EQ(ini.ReadString("Company", "Name", ""), "  Auto Gaz  ");
    EXPECT_EQ(ini.ReadString("Company", "Phone", ""), "12");
    EXPECT_EQ(ini.ReadString("Company", "Email", ""), "\"a'");
}

// Integers accept decimal, $ hex and 0x hex, and anything else gives the default 7. "0" is the
// only value in the table read as false. Floats read no hex, and they accept a comma as the
// decimal separator, so 1,5 is 1.5.
TEST(IniFile, NumbersAreReadLikeTheWindowsRoutines) {
    struct Case {
        const char* Text;
        int Integer;   // default 7
        bool Bool;     // default true
        double Float;  // default 2.5
    };
    // clang-format off
    const Case cases[] = {
        {"12", 12, true, 12.0},  {"-3", -3, true, -3.0}, {"$1F", 31, true, 2.5}, {"0x10", 16, true, 2.5},
        {"0", 0, false, 0.0},    {"abc", 7, true, 2.5},  {"", 7, true, 2.5},     {"3x", 7, true, 2.5},
        {"1.25", 7, true, 1.25}, {"1,5", 7, true, 1.5},
    };
    // clang-format on
    for (const auto& c : cases) {
        IniFile ini;
        ini.LoadText(std::string("[S]\nK=") + c.Text + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "K", 7), c.Integer) << c.Text;
        EXPECT_EQ(ini.ReadBool("S", "K", true), c.Bool) << c.Text;
        EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "K", 2.5), c.Float) << c.Text;
    }
}

// The inner scope destroys the writer before reading back. Only one entry may remain in the
// folder, so no temporary file is left behind.
TEST(IniFile, SaveAndLoadRoundTripWithoutLeavingTemporaryFiles) {
    TempFolder folder;
    const auto path = folder / "zefrocfg.INI";
    {
        IniFile ini(path);
        ini.WriteInteger("Settings", "ComMultiPort", 4);
        ini.WriteBool("Settings", "Flag", true);
        ASSERT_TRUE(ini.Save());
    }
    const IniFile again(path);
    EXPECT_EQ(again.ReadInteger("Settings", "ComMultiPort", 1), 4);
    EXPECT_TRUE(again.ReadBool("Settings", "Flag", false));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// With SIGXFSZ ignored, exceeding the 64-byte file size limit makes the write fail instead of
// killing the process. The limit is restored right after Save so the checks below can read files.
TEST(IniFile, AFailedSaveLeavesTheOldFileIntact) {
    TempFolder folder;
    const std::string old = "[Settings]\r\nComMultiPort=3\r\n";
    const auto path = folder.Write("zefrocfg.INI", old);

    IniFile ini(path);
    ini.WriteString("Settings", "Long", std::string(4096, 'x'));
    // A file size limit makes the write fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    const bool saved_ok = ini.Save(&error);
    setrlimit(RLIMIT_FSIZE, &saved);

    // The save must report failure with a message, leave the old file byte for byte and leave no
    // second file.
    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(settingstest::ReadFile(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
