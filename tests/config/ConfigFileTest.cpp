// Configuration files: both layouts through save and load for each revision, decimal numbers
// whatever the process locale, keys of others surviving a save, the family check, the rules for
// keys a file lacks, the refusal of broken files naming what is wrong, and the difference list.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>
#include <vector>

#include "calibration/Corrections.h"
#include "config/ConfigFile.h"
#include "config/ConfigFileLayout.h"
#include "protocol/ConfigFields.h"
#include "settings/IniFile.h"

namespace {

using config::LoadConfigFile;
using config::TConfigFileLoad;

// An empty controller record of a family and revision: what a load puts its values over.
TZefroData Blank(uint8_t firmware, const char* revision) {
    // IdentByte4 and BuildSuffix are the pair that a save writes in brackets at the end of the Ver
    // line, as in "0000030E STAND [3-5]" checked below.
    TZefroData d;
    d.FirmwareVersion = firmware;
    d.RevisionLetter = revision;
    d.IdentByte4 = 3;
    d.BuildSuffix = 5;
    return d;
}

// A record in which every field a file carries holds a value of its own, far from the defaults.
TZefroData Filled(uint8_t firmware, const char* revision) {
    // Walks the field table and skips rows of other families (the Families bitmask) as well as
    // derived fields, which a file does not carry.
    TZefroData d = Blank(firmware, revision);
    const uint8_t family = protocol::FamilyOf(firmware);
    int i = 0;
    for (const auto& f : protocol::ConfigFields()) {
        if ((f.Families & family) == 0 || f.Source == protocol::ESource::Derived) continue;
        // The narrowest row of the field decides what it can hold.
        uint8_t bits = f.Bits;
        // One key can have several rows, such as RPMsource, which appears twice. Taking the
        // smallest width keeps the value within range for every row; for example, a 2-bit row
        // beside an 8-bit row limits it to 1..3.
        for (const auto& g : protocol::ConfigFields())
            if ((g.Families & family) != 0 && std::string_view(g.Key) == f.Key) bits = std::min(bits, g.Bits);
        // i counts only the fields that get a value, so neighbouring fields get different values.
        ++i;
        int32_t value = 0;
        // Signed bytes get -35 to exercise negatives. One-bit fields alternate 0 and 1. Narrower
        // fields get 1..2^bits-1, never 0; for example, bits=2 and i=5 gives 5 % 3 + 1 = 3. Bytes
        // land in 11..250, and wider fields get 1000 + 13i.
        if (std::holds_alternative<int8_t TZefroData::*>(f.Field))
            value = -35;
        else if (bits == 1)
            value = i % 2;
        else if (bits < 8)
            value = (i % ((1 << bits) - 1)) + 1;
        else if (bits == 8)
            value = 11 + (i * 37) % 240;
        else
            value = 1000 + i * 13;
        // The field is reached through its member pointer held in the table row's variant.
        protocol::SetFieldValue(d, f.Field, value);
    }
    // These values are not in the field table, so they are set by hand. InjMask is checked after
    // the round trip, and the rest by ExpectSameModel.
    d.InjHW = 8;
    d.InjSW = 6;
    d.InjMask = 63;
    d.TgasCorType = 4;
    d.RPMCorType = 3;
    d.Mult = 1.25;
    d.Offset = 0.3;
    d.CorrectionMult = 1.1;
    d.CorrectionOffset = -0.25;
    d.CorrectionMask = 0x81;
    d.CMActive = 0x0B;
    d.P1X = 2.5, d.P1Y = 3.1, d.P2X = 5.5, d.P2Y = 6.75;
    d.P1 = 4, d.P2 = 9, d.P3 = 14, d.P4 = 19;
    d.E1 = -5, d.E2 = 0, d.E3 = 7, d.E4 = 12;
    // The first 12 points lie on a line (X = 187n + 3, Y = 200n + 5). The rest hold 65535, the
    // value the load test also expects above the last point.
    for (int n = 0; n < ModelPointCount; ++n)
        d.ModelPoints[n] = n < 12 ? TModelPoint{187 * n + 3, 200 * n + 5} : TModelPoint{65535, 65535};
    for (int n = 0; n < CorrectionCount; ++n) {
        d.CPS[n] = static_cast<int8_t>(n * 5 - 50);
        d.CTG[n] = static_cast<int8_t>(20 - n * 3);
        d.CRPM[n] = static_cast<int8_t>(n + 1);
        d.CPCOL[n] = static_cast<int8_t>(-n - 1);
    }
    // InjCorr is indexed from 1 to MaxCylinders, so element 0 is left as it is.
    for (int n = 1; n <= MaxCylinders; ++n) d.InjCorr[n] = static_cast<uint8_t>(100 + n);
    // Row n, column c holds 1000(c+1) + n; for example, row 12, column 2 is 3012. Every cell is
    // therefore distinct.
    for (int n = 0; n < MapG3Rows; ++n)
        for (int c = 0; c < 3; ++c) d.MapG3[n][c] = static_cast<uint16_t>(1000 * (c + 1) + n);
    return d;
}

// Fixed extras keep the saved text the same from run to run.
config::TFileExtras Extras() { return {"10:11:12", "Dec 13 2026", "3.0.3.3", "13.12.2026 12:00:00"}; }

// The existing text is loaded first so that the save merges into it. When existing is empty, the
// result is a fresh file.
std::string FileText(const TZefroData& d, char separator = ',', const std::string& existing = {}) {
    settings::IniFile ini;
    ini.LoadText(existing);
    config::SaveConfigFile(ini, d, Extras(), separator);
    return ini.Text();
}

// "(missing)" is the marker the tests compare against when a key is absent.
std::string Value(const std::string& text, const char* section, const char* key) {
    settings::IniFile ini;
    ini.LoadText(text);
    return ini.ReadString(section, key, "(missing)");
}

// text with the line of key (in any section) replaced by line, or line added after the first line of
// section when key is empty.
std::string WithLine(std::string text, const std::string& key, const std::string& line) {
    // Searching for a newline plus "key=" matches only a line that starts with exactly that key.
    // For example, "T" does not match "Tred...". When no such line exists, the text comes back
    // unchanged.
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return text;
    // Replaces from the start of the line up to its '\r', keeping the CRLF ending that saved files
    // use.
    const size_t end = text.find('\r', at + 1);
    return text.replace(at + 1, end - at - 1, line);
}

// Erases the first line starting with "key=", through its '\n' inclusive. When there is no such
// line, the text is left unchanged.
std::string Without(std::string text, const std::string& key) {
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return text;
    return text.erase(at + 1, text.find('\n', at + 1) - at);
}

// Compares only what a file of this family and revision carries. The old family has just the P/E
// points. Family 30 adds UseOnIdleModel from C, the correction variants, InjCorr and MapG3 from D,
// and CPCOL from F. Letters compare as ASCII, so the lowercase "f" used below sorts above 'F' and
// passes every check.
void ExpectSameModel(const TZefroData& a, const TZefroData& b, bool family30, char revision) {
    EXPECT_EQ(a.Mult, b.Mult);
    EXPECT_EQ(a.Offset, b.Offset);
    EXPECT_EQ(a.CorrectionMult, b.CorrectionMult);
    EXPECT_EQ(a.CorrectionOffset, b.CorrectionOffset);
    EXPECT_EQ(a.CorrectionMask, b.CorrectionMask);
    if (!family30) {
        EXPECT_EQ(std::vector<int>({a.P1, a.P2, a.P3, a.P4, a.E1, a.E2, a.E3, a.E4}),
                  std::vector<int>({b.P1, b.P2, b.P3, b.P4, b.E1, b.E2, b.E3, b.E4}));
        return;
    }
    EXPECT_EQ(a.CMActive, b.CMActive);
    EXPECT_EQ(a.MapRPMRange, b.MapRPMRange);
    if (revision >= 'C') {
        EXPECT_EQ(a.UseOnIdleModel, b.UseOnIdleModel);
    }
    EXPECT_EQ(std::vector<double>({a.P1X, a.P1Y, a.P2X, a.P2Y}),
              std::vector<double>({b.P1X, b.P1Y, b.P2X, b.P2Y}));
    for (int n = 0; n < ModelPointCount; ++n) {
        EXPECT_EQ(a.ModelPoints[n].X, b.ModelPoints[n].X) << "point " << n;
        EXPECT_EQ(a.ModelPoints[n].Y, b.ModelPoints[n].Y) << "point " << n;
    }
    for (int n = 0; n < CorrectionCount; ++n) {
        EXPECT_EQ(a.CPS[n], b.CPS[n]);
        EXPECT_EQ(a.CTG[n], b.CTG[n]);
        EXPECT_EQ(a.CRPM[n], b.CRPM[n]);
        if (revision >= 'F') {
            EXPECT_EQ(a.CPCOL[n], b.CPCOL[n]);
        }
    }
    if (revision >= 'D') {
        EXPECT_EQ(a.TgasCorType, b.TgasCorType);
        EXPECT_EQ(a.RPMCorType, b.RPMCorType);
        for (int n = 1; n <= MaxCylinders; ++n) EXPECT_EQ(a.InjCorr[n], b.InjCorr[n]);
        // Only the first column of each MapG3 row is compared.
        for (int n = 0; n < MapG3Rows; ++n) EXPECT_EQ(a.MapG3[n][0], b.MapG3[n][0]);
    }
}

// ---- Round trip

struct TRoundTrip {
    uint8_t Firmware;
    const char* Revision;
    // Present and Absent together check that a revision writes its own keys and none of a later
    // revision's.
    std::vector<const char*> Present;  // keys the revision writes ("Section/Key")
    std::vector<const char*> Absent;   // keys of later revisions it does not
};

class ConfigFileRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(ConfigFileRoundTrip, RecordThroughFileAndBack) {
    const TRoundTrip& c = GetParam();
    const TZefroData original = Filled(c.Firmware, c.Revision);
    const std::string text = FileText(original);
    // Each entry is split at its first slash into section and key.
    for (const std::string key : c.Present) {
        const size_t slash = key.find('/');
        EXPECT_NE(Value(text, key.substr(0, slash).c_str(), key.substr(slash + 1).c_str()), "(missing)")
            << key;
    }
    for (const std::string key : c.Absent) {
        const size_t slash = key.find('/');
        EXPECT_EQ(Value(text, key.substr(0, slash).c_str(), key.substr(slash + 1).c_str()), "(missing)")
            << key;
    }

    const TZefroData base = Blank(c.Firmware, c.Revision);
    // The layout comes from the blank record, so the base's family and revision decide which keys
    // are read.
    const TConfigFileLoad load = LoadConfigFile(text, config::LayoutOf(base), base);
    ASSERT_TRUE(load.Ok) << load.Problem.Section << "/" << load.Problem.Key << "=" << load.Problem.Value
                         << ": " << load.Problem.What;
    const bool family30 = c.Firmware == Firmware30;
    // Only family 30 files carry model points and corrections, so the flags must be false for the
    // old family.
    EXPECT_EQ(load.HasModelPoints, family30);
    EXPECT_EQ(load.HasCorrections, family30);

    // Every configuration key in the file came back into its field.
    settings::IniFile ini;
    ini.LoadText(text);
    const uint8_t family = protocol::FamilyOf(c.Firmware);
    // Every key under [Config] must be one the field table knows for this family, and its loaded
    // value must equal the original.
    for (const auto& key : ini.Keys("Config")) {
        const auto* field = protocol::FindConfigField(key, family);
        ASSERT_NE(field, nullptr) << key;
        EXPECT_EQ(protocol::GetFieldValue(load.Record, field->Field),
                  protocol::GetFieldValue(original, field->Field))
            << key;
    }
    // InjMask is not in any table row, yet it comes back as 63.
    EXPECT_EQ(load.Record.InjMask, 63);
    ExpectSameModel(original, load.Record, family30, c.Revision[0]);
    // Nothing changed in the round trip, so the difference list must be empty.
    EXPECT_TRUE(config::FileDifferences(original, load.Record, config::LayoutOf(base), ',').empty());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ConfigFileRoundTrip,
    ::testing::Values(
        TRoundTrip{
            0x14, "A", {"Config/LambdaType", "Model/E4", "Info/Ver"}, {"Model/M2XP0", "Map/MapRPMRange"}},
        TRoundTrip{0x15, "E", {"Config/PressureSensorType", "Model/CorrectionMask"}, {"Config/WorkPress"}},
        TRoundTrip{0x30,
                   "C",
                   {"Config/Tred<&Load_Lval", "Model/UseOnIdleModel", "Model/M2YP19", "Model/CRPM20",
                    "Map/MapRPMRange"},
                   {"Config/Markers", "Model/TgasCorType", "Map/MapG3_0_0", "GasInjCorr/InjCorr1"}},
        TRoundTrip{0x30,
                   "D",
                   {"Config/Markers", "Model/RPMCorType", "Map/MapG3_39_2", "GasInjCorr/InjCorr8"},
                   {"Config/MazdaEnrichmentPercentage", "Model/CPCOL1"}},
        TRoundTrip{0x30, "f", {"Config/MazdaEnrichmentPercentage", "Model/CPCOL20"}, {}}),
    [](const auto& param) {
        // 0x14 gives "1" and "4", so the name is "Family14RevA". 0x30 with "f" gives
        // "Family30Revf".
        return "Family" + std::to_string(param.param.Firmware >> 4) +
               std::to_string(param.param.Firmware & 15) + "Rev" + param.param.Revision;
    });

// The layouts name only configuration fields the field table knows for their family: a key spelled
// differently would neither be saved nor loaded.
TEST(ConfigFileLayout, ConfigurationKeysAreFieldsOfTheirFamily) {
    for (const bool family30 : {false, true}) {
        const uint8_t family = family30 ? protocol::Family30 : protocol::FamilyOld;
        for (const auto& row : config::LayoutRows(family30)) {
            // Only rows that map to a configuration field are checked; model and map rows are
            // accessed differently.
            if (!std::holds_alternative<config::TConfigKey>(row.Access)) continue;
            EXPECT_NE(protocol::FindConfigField(row.Key, family), nullptr) << row.Key;
        }
    }
}

// ---- Written text

TEST(ConfigFileSave, DecimalsWithTheSeparatorAndOneVerLineAfterSavingTwice) {
    TZefroData d = Filled(Firmware30, "E");
    const std::string once = FileText(d, ',');
    EXPECT_EQ(Value(once, "Model", "Mult"), "1,25");
    EXPECT_EQ(Value(once, "Model", "CorrectionOffset"), "-0,25");
    EXPECT_EQ(Value(FileText(d, '.'), "Model", "Mult"), "1.25");
    // The CRLF before the key confirms the line endings that WithLine and Without rely on.
    EXPECT_NE(once.find("\r\nRPMsource="), std::string::npos);

    // Saving again into the first output must replace the Ver line, not add a second one.
    const std::string twice = FileText(d, ',', once);
    size_t count = 0;
    for (size_t at = twice.find("\nVer="); at != std::string::npos; at = twice.find("\nVer=", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Value(twice, "Info", "Ver"), "0000030E STAND [3-5]");
    // Written once although the table of the controller's writes has it twice.
    EXPECT_EQ(once.find("RPMsource=", once.find("RPMsource=") + 1), std::string::npos);
}

TEST(ConfigFileSave, KeysOfOthersSurviveSavingIntoAnExistingFile) {
    // The existing file mixes a section the program never writes ([Notes]), a foreign key in a
    // written section, an old [Config] key, and an injector correction beyond those a save writes.
    const std::string existing =
        "[Notes]\r\nCar=Skoda Octavia\r\n[Map]\r\nMapRPMRange=7\r\nCollectedBy=Jan\r\n"
        "[Config]\r\nPower=1\r\nOldKey=5\r\n[GasInjCorr]\r\nInjCorr9=4\r\n";
    const std::string text = FileText(Filled(Firmware30, "C"), ',', existing);
    EXPECT_EQ(Value(text, "Notes", "Car"), "Skoda Octavia");
    EXPECT_EQ(Value(text, "Map", "CollectedBy"), "Jan");
    // MapRPMRange is a key revision C writes, so the record's value replaces the 7.
    EXPECT_NE(Value(text, "Map", "MapRPMRange"), "7");
    // "Config" is written anew; "GasInjCorr" only from revision D.
    EXPECT_EQ(Value(text, "Config", "OldKey"), "(missing)");
    EXPECT_EQ(Value(text, "GasInjCorr", "InjCorr9"), "4");
    // A revision D save rewrites [GasInjCorr], so the extra key is dropped there.
    EXPECT_EQ(Value(FileText(Filled(Firmware30, "D"), ',', existing), "GasInjCorr", "InjCorr9"), "(missing)");
}

// ---- Decimal separators and the process locale

TConfigFileLoad Load(const std::string& text, uint8_t firmware, const char* revision,
                     bool modelOnly = false) {
    // Loads onto a blank record of the given family and revision; modelOnly passes straight
    // through.
    const TZefroData base = Blank(firmware, revision);
    return LoadConfigFile(text, config::LayoutOf(base), base, modelOnly);
}

// Old-installation fixtures with a family 15 Ver line, a trailing space after the brackets, and
// only a few keys. They are loaded as family 14, which works because 14 and 15 files are accepted
// as one family.
constexpr const char* kOldComma =
    "[Info]\r\nVer=0000015D STAND [2-0] \r\n[Config]\r\nPower=74\r\nIdleHotTb=150\r\n"
    "[Model]\r\nMult=1,35\r\nOffset=0,9\r\nCorrectionOffset=-0,1\r\n";
constexpr const char* kOldPoint =
    "[Info]\r\nVer=0000015D STAND [2-0] \r\n[Config]\r\nPower=74\r\nIdleHotTb=150\r\n"
    "[Model]\r\nMult=1.35\r\nOffset=0.9\r\nCorrectionOffset=-0.1\r\n";

// A locale with a decimal comma for the C library, built with localedef into the test home when
// none is installed. Empty when there is no way to get one.
std::string CommaLocale() {
    // On success, setlocale switches the C library's global locale as a side effect; a null return
    // means the name is not installed.
    for (const char* name : {"pl_PL.UTF-8", "pl_PL.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, name)) return name;
    // Otherwise one is compiled with localedef under $HOME/locales. Any failure, including a
    // missing HOME or a nonzero exit, gives an empty name.
    const char* home = std::getenv("HOME");
    if (!home) return {};
    const std::filesystem::path folder = std::filesystem::path(home) / "locales";
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "pl_PL.UTF-8").string();
    if (!std::filesystem::exists(target)) {
        const std::string command = "localedef -i pl_PL -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return {};
    }
    // LOCPATH points the C library at that folder; the final 1 overwrites any earlier value.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "pl_PL.UTF-8") ? "pl_PL.UTF-8" : "";
}

// Overriding the numpunct facet makes C++ streams under the global locale print and parse a
// decimal comma, independent of the C library locale.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(ConfigFileLocale, EitherSeparatorReadsAndWritesWhateverTheProcessLocale) {
    const TZefroData base = Blank(Firmware30, "F");
    std::string comma = FileText(Filled(Firmware30, "F"), ',');
    comma = WithLine(comma, "Mult", "Mult=1,5");
    comma = WithLine(comma, "P1Y", "P1Y=3,25");
    // The point file is the comma file with just these two lines rewritten, so only the separator
    // differs.
    std::string point = WithLine(comma, "Mult", "Mult=1.5");
    point = WithLine(point, "P1Y", "P1Y=3.25");

    // The same assertions run under each locale. An ASSERT failing inside the lambda ends only
    // that call of check.
    const auto check = [&](const char* where) {
        for (const std::string* text : {&comma, &point}) {
            const TConfigFileLoad load = LoadConfigFile(*text, config::LayoutOf(base), base);
            ASSERT_TRUE(load.Ok) << where << ": " << load.Problem.Key << " " << load.Problem.What;
            EXPECT_EQ(load.Record.Mult, 1.5) << where;
            EXPECT_EQ(load.Record.P1Y, 3.25) << where;
        }
        // A small file of an older installation: what it lacks takes the defaults.
        for (const char* fixture : {kOldComma, kOldPoint}) {
            const TConfigFileLoad old = Load(fixture, 0x14, "A");
            ASSERT_TRUE(old.Ok) << where << ": " << old.Problem.Key << " " << old.Problem.What;
            EXPECT_EQ(old.Record.Mult, 1.35) << where;
            EXPECT_EQ(old.Record.Offset, 0.9) << where;
            EXPECT_EQ(old.Record.CorrectionOffset, -0.1) << where;
            EXPECT_EQ(old.Record.Power, 74);
            // P2 and PressureSensorType are not in the fixture, so these are the defaults a load
            // fills in for absent keys.
            EXPECT_EQ(old.Record.P2, 10);
            EXPECT_EQ(old.Record.PressureSensorType, 2);
        }
        TZefroData d = Filled(Firmware30, "F");
        d.Mult = 1.25;
        EXPECT_EQ(Value(FileText(d, '.'), "Model", "Mult"), "1.25") << where;
        EXPECT_EQ(Value(FileText(d, ','), "Model", "Mult"), "1,25") << where;
    };
    check("C locale");

    const std::string name = CommaLocale();
    // The combined locale has no name, so std::locale::global changes only the C++ global locale
    // and leaves any C library locale set by CommaLocale in place. Streams are thus tested with
    // commas even when no C locale could be made.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    if (!name.empty()) {
        // snprintf goes through the C library, so "1,25" proves the LC_NUMERIC switch took effect.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.2f", 1.25);
        ASSERT_STREQ(probe, "1,25");  // the C library now writes and reads commas
    }
    check(name.empty() ? "comma numbers for streams" : "comma locale");
    // Both locales are restored before the possible skip, so later tests run in the C locale.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    if (name.empty()) GTEST_SKIP() << "no C library locale with a decimal comma could be made";
}

// ---- Loading

TEST(ConfigFileLoad, FamilyOfVerDecides) {
    // Family 14 and 15 files load into each other's controllers; only a family 30 file is refused
    // here.
    const std::string f15 = FileText(Filled(0x15, "D"));
    const std::string f30 = FileText(Filled(Firmware30, "D"));
    EXPECT_TRUE(Load(f15, 0x14, "A").Ok);
    EXPECT_TRUE(Load(FileText(Filled(0x14, "A")), 0x15, "E").Ok);

    // A refusal reports WrongFamily, the file's family, and a message naming both families.
    const TConfigFileLoad refused = Load(f30, 0x15, "D");
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.WrongFamily);
    EXPECT_EQ(refused.FileFamily, "30");
    EXPECT_NE(refused.Problem.What.find("30"), std::string::npos);
    EXPECT_NE(refused.Problem.What.find("14/15"), std::string::npos);
    EXPECT_EQ(refused.Record.Power, 0);  // nothing of the file taken

    // FileFamily is filled in from the Ver line even when the load is refused.
    EXPECT_EQ(Load(f15, Firmware30, "D").FileFamily, "15");
    // Without a Ver line the family is unknown, so the file is refused with an empty FileFamily.
    const TConfigFileLoad noVer = Load(Without(f30, "Ver"), Firmware30, "D");
    EXPECT_TRUE(noVer.WrongFamily);
    EXPECT_EQ(noVer.FileFamily, "");
}

TEST(ConfigFileLoad, KeysAFileLacks) {
    // A file of revision C into a revision D controller: no correction variants in it.
    TZefroData revC = Filled(Firmware30, "C");
    revC.CMActive = 0x07;
    revC.GasTempSensorInFlow = 1;
    const std::string fromC = FileText(revC);
    // The derived variants follow the file: CMActive 0x07 with the sensor in the flow gives 2 and
    // 2, and CMActive 0x03 with it out gives 3 and 1. Markers and the pre-injection pressure take
    // their defaults, since a revision C file has neither.
    TConfigFileLoad load = Load(fromC, Firmware30, "D");
    ASSERT_TRUE(load.Ok);
    EXPECT_EQ(load.Record.TgasCorType, 2);
    EXPECT_EQ(load.Record.RPMCorType, 2);  // no variant, but the RPM correction is active
    EXPECT_EQ(load.Record.Markers, 0);
    EXPECT_EQ(load.Record.MinPressDuringCuttOffForPreinjections, 226);
    revC.GasTempSensorInFlow = 0;
    revC.CMActive = 0x03;
    load = Load(FileText(revC), Firmware30, "D");
    EXPECT_EQ(load.Record.TgasCorType, 3);
    EXPECT_EQ(load.Record.RPMCorType, 1);

    // No model points: the standard model of the injector; no corrections: the standard tables.
    std::string bare = fromC;
    // File keys number corrections from 1, while the arrays index from 0.
    for (int n = 0; n < ModelPointCount; ++n) {
        bare = Without(bare, "M2XP" + std::to_string(n));
        bare = Without(bare, "M2YP" + std::to_string(n));
    }
    for (const char* table : {"CPS", "CTG", "CRPM"})
        for (int n = 1; n <= CorrectionCount; ++n) bare = Without(bare, table + std::to_string(n));
    bare = WithLine(bare, "WorkPress", "WorkPress=104");
    bare = WithLine(bare, "InjTypeName", "InjTypeName=7");  // recommended offset 0.7 ms
    // Loaded as revision F, so the missing CPCOL keys fall under the same rules.
    load = Load(bare, Firmware30, "F");
    ASSERT_TRUE(load.Ok);
    EXPECT_FALSE(load.HasModelPoints);
    EXPECT_FALSE(load.HasCorrections);
    EXPECT_EQ(load.Record.Mult, 1.0);
    EXPECT_EQ(load.Record.Offset, 0.7);
    EXPECT_EQ(load.Record.ModelPoints[1].X, 281);  // 1.5 ms
    EXPECT_EQ(load.Record.ModelPoints[1].Y, 411);  // 2.2 ms
    EXPECT_EQ(load.Record.ModelPoints[6].X, 65535);
    EXPECT_EQ(load.Record.CPS[8], 0);  // the working pressure's column
    EXPECT_EQ(load.Record.CPS[0], 102);
    EXPECT_EQ(load.Record.CTG[0], calibration::GasTempStandard[0]);  // sensor in the flow
    EXPECT_EQ(load.Record.CRPM[19], calibration::RpmStandard[19]);

    // Some points missing: on the file's line at 5 ms steps up to point 6, none above.
    load = Load(Without(Without(fromC, "M2XP2"), "M2YP9"), Firmware30, "C");
    ASSERT_TRUE(load.Ok);
    EXPECT_EQ(load.Record.ModelPoints[2].X, 1870);
    EXPECT_EQ(load.Record.ModelPoints[9].Y, 65535);
    EXPECT_EQ(load.Record.ModelPoints[3].X, revC.ModelPoints[3].X);
    // Below zero with a negative offset: 0, so that the record saves and loads again.
    load = Load(WithLine(Without(fromC, "M2YP0"), "Offset", "Offset=-2"), Firmware30, "C");
    ASSERT_TRUE(load.Ok);
    EXPECT_EQ(load.Record.ModelPoints[0].Y, 0);
    // The clamped record must survive another save and load.
    EXPECT_TRUE(Load(FileText(load.Record), Firmware30, "C").Ok);
}

TEST(ConfigFileLoad, ModelOnlyTakesTheModelAndNothingElse) {
    TZefroData d = Filled(Firmware30, "D");
    // Power is removed, yet the load succeeds, because a model-only load does not read [Config].
    const std::string text = Without(FileText(d), "Power");
    TZefroData base = Blank(Firmware30, "D");
    base.Power = 77;
    base.CPS[0] = 9;
    const TConfigFileLoad load = LoadConfigFile(text, config::LayoutOf(base), base, true);
    ASSERT_TRUE(load.Ok);
    EXPECT_TRUE(load.ModelOnly);
    EXPECT_EQ(load.Record.Mult, 1.25);
    EXPECT_EQ(load.Record.ModelPoints[5].Y, d.ModelPoints[5].Y);
    EXPECT_EQ(load.Record.P2Y, 6.75);
    // Power and CPS[0] keep the base's values, and MapG3 stays empty, so a model-only load takes
    // nothing outside the model.
    EXPECT_EQ(load.Record.Power, 77);
    EXPECT_EQ(load.Record.CPS[0], 9);
    EXPECT_EQ(load.Record.MapG3[0][0], 0);
}

// A broken file is refused as a whole, the first problem named by section, key and value.
struct TBadFile {
    const char* Name;
    std::string Text;
    const char* Section;
    const char* Key;
    const char* Value;
    // Value is empty when the problem is not a single value, such as a missing section.
    const char* What;  // part of the description
};

class ConfigFileBad : public ::testing::TestWithParam<TBadFile> {};

TEST_P(ConfigFileBad, RefusedNamingTheProblem) {
    const TBadFile& c = GetParam();
    // Every bad file is loaded into a family 30 revision F controller and must fail as a broken
    // file, not as the wrong family.
    const TConfigFileLoad load = Load(c.Text, Firmware30, "F");
    EXPECT_FALSE(load.Ok);
    EXPECT_FALSE(load.WrongFamily);
    EXPECT_EQ(load.Problem.Section, c.Section);
    EXPECT_EQ(load.Problem.Key, c.Key);
    EXPECT_EQ(load.Problem.Value, c.Value);
    EXPECT_NE(load.Problem.What.find(c.What), std::string::npos) << load.Problem.What;
}

// A freshly saved revision F file that loads cleanly; each case breaks exactly one thing in it.
std::string Good() { return FileText(Filled(Firmware30, "F")); }

// Prepends the FF FE byte-order mark and puts a zero byte after each character, giving
// little-endian UTF-16 for ASCII text.
std::string Utf16(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) wide += std::string{c, '\0'};
    return wide;
}

// Erases from the section header up to the next '['. For the last section, find gives npos and the
// erase runs to the end of the text.
std::string MissingSection(const std::string& section) {
    std::string text = Good();
    const size_t at = text.find("[" + section + "]");
    return text.erase(at, text.find('[', at + 1) - at);
}

// Twenty digits are reported as out of range, not as not a number. An empty file names [Info] as
// its missing section. A line without "=" is reported with the whole line as its key, and an
// unclosed header with the header text as its key. UTF-16 is recognised with or without the mark.
// The binary case passes a length of 10 to the string constructor, because its embedded zero bytes
// would otherwise end it early.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileBad,
    ::testing::Values(
        TBadFile{"MissingModel", MissingSection("Model"), "Model", "", "", "missing section"},
        TBadFile{"MissingConfig", MissingSection("Config"), "Config", "", "", "missing section"},
        TBadFile{"Empty", "", "Info", "", "", "missing section"},
        TBadFile{"WordNotANumber", WithLine(Good(), "Power", "Power=abc"), "Config", "Power", "abc",
                 "not a number"},
        TBadFile{"WordTooBig", WithLine(Good(), "Power", "Power=70000"), "Config", "Power", "70000",
                 "out of range 0..65535"},
        TBadFile{"Huge", WithLine(Good(), "PW0", "PW0=99999999999999999999"), "Config", "PW0",
                 "99999999999999999999", "out of range 0..255"},
        TBadFile{"NegativeByte", WithLine(Good(), "0902", "0902=-1"), "Config", "0902", "-1",
                 "out of range 0..255"},
        TBadFile{"TwoBitField", WithLine(Good(), "RPMsource", "RPMsource=4"), "Config", "RPMsource", "4",
                 "out of range 0..3"},
        TBadFile{"HugeFlag", WithLine(Good(), "PanelLED", "PanelLED=4294967296"), "Config", "PanelLED",
                 "4294967296", "out of range"},
        TBadFile{"SignedByte",
                 WithLine(Good(), "MazdaEnrichmentPercentage", "MazdaEnrichmentPercentage=-129"), "Config",
                 "MazdaEnrichmentPercentage", "-129", "out of range -128..127"},
        TBadFile{"Fraction", WithLine(Good(), "T", "T=97,5"), "Config", "T", "97,5", "not a whole number"},
        TBadFile{"Correction", WithLine(Good(), "CTG7", "CTG7=128"), "Model", "CTG7", "128",
                 "out of range -128..127"},
        TBadFile{"Slope", WithLine(Good(), "Mult", "Mult=0"), "Model", "Mult", "0", "out of range 0.1..10"},
        TBadFile{"Offset", WithLine(Good(), "Offset", "Offset=-12,5"), "Model", "Offset", "-12,5",
                 "out of range -10..10"},
        TBadFile{"DecimalText", WithLine(Good(), "P2X", "P2X=6,0ms"), "Model", "P2X", "6,0ms",
                 "not a number"},
        TBadFile{"Infinite", WithLine(Good(), "P1X", "P1X=inf"), "Model", "P1X", "inf", "not a number"},
        TBadFile{"ModelPoint", WithLine(Good(), "M2YP3", "M2YP3=65536"), "Model", "M2YP3", "65536",
                 "out of range"},
        TBadFile{"StoredMap", WithLine(Good(), "MapG3_12_0", "MapG3_12_0=-3"), "Map", "MapG3_12_0", "-3",
                 "out of range"},
        TBadFile{"InjectorCorrection", WithLine(Good(), "InjCorr4", "InjCorr4=x"), "GasInjCorr", "InjCorr4",
                 "x", "not a number"},
        TBadFile{"LineWithoutEquals", WithLine(Good(), "LowPD", "LowPD 4"), "Config", "LowPD 4", "",
                 "without \"=\""},
        TBadFile{"UnclosedSection", "[Info\r\nVer=0000230F STAND [3-5]\r\n", "", "[Info", "",
                 "without \"]\""},
        TBadFile{"Utf16", Utf16(Good()), "", "", "", "UTF-16"},
        TBadFile{"Utf16WithoutMark", Utf16(Good()).substr(2), "", "", "", "UTF-16"},
        TBadFile{"Binary",
                 std::string("\x7F"
                             "ELF\x02\x01\x01\0\0\0",
                             10),
                 "", "", "", "binary"}),
    [](const auto& param) { return std::string(param.param.Name); });

// CPS2 in [Model] and Power in [Config] are both bad, and Power is the one named, so [Config] is
// checked first. The added [Notes] section is not part of the layout and never causes a refusal.
TEST(ConfigFileLoad, FirstProblemInLayoutOrderAndUnknownKeysIgnored) {
    std::string text = WithLine(Good(), "CPS2", "CPS2=300");
    text = WithLine(text, "Power", "Power=-4");
    text += "[Notes]\r\nWhatever=not checked\r\n";
    const TConfigFileLoad load = Load(text, Firmware30, "F");
    EXPECT_EQ(load.Problem.Key, "Power");
    EXPECT_TRUE(Load(Good() + "[Notes]\r\nWhatever=not checked\r\n", Firmware30, "F").Ok);
}

// ---- Difference list

TEST(ConfigFileDifferences, TheKeysAFileChanges) {
    // Three keys are changed in the file: one configuration value, one decimal and one correction.
    const TZefroData controller = Filled(Firmware30, "F");
    std::string text = FileText(controller, ',');
    text = WithLine(text, "Power", "Power=120");
    text = WithLine(text, "Mult", "Mult=1,3");
    text = WithLine(text, "CTG5", "CTG5=-9");
    const TConfigFileLoad load = Load(text, Firmware30, "F");
    ASSERT_TRUE(load.Ok);
    const auto differences =
        config::FileDifferences(controller, load.Record, config::LayoutOf(controller), ',');
    // Entries come in layout order, [Config] before [Model], and values are written with the given
    // separator, so the controller's 1.25 shows as "1,25".
    ASSERT_EQ(differences.size(), 3u);
    EXPECT_EQ(differences[0].Section, "Config");
    EXPECT_EQ(differences[0].Key, "Power");
    EXPECT_EQ(differences[0].ControllerValue, std::to_string(controller.Power));
    EXPECT_EQ(differences[0].FileValue, "120");
    EXPECT_EQ(differences[1].Key, "Mult");
    EXPECT_EQ(differences[1].ControllerValue, "1,25");
    EXPECT_EQ(differences[1].FileValue, "1,3");
    EXPECT_EQ(differences[2].Section, "Model");
    EXPECT_EQ(differences[2].Key, "CTG5");
    EXPECT_EQ(differences[2].FileValue, "-9");
}

}  // namespace
