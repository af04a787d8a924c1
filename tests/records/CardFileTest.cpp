// The installation card without windows: the card file written and read back, what a file
// brings beyond the card (other sections and keys, surplus note lines), broken files (missing
// keys, overlong values, code-page text, binary bytes), the workshop data in the settings file,
// the date in the system's order, and the configuration page filled from the controller.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "protocol/ZefroData.h"
#include "records/CardConfig.h"
#include "records/CardFile.h"
#include "settings/AtomicFile.h"
#include "settings/IniFile.h"

namespace {

using namespace records;
namespace fs = std::filesystem;

// A folder of its own for a test's files, removed with them.
class TTempDir {
public:
    // mkdtemp fills in the trailing XXXXXX in place, which is why the pattern is passed through
    // data(). If the call fails, path_ stays empty and paths built from it are relative.
    TTempDir() {
        std::string pattern = (fs::temp_directory_path() / "zefro-card-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    // Passing an error_code makes remove_all report failure into ec instead of throwing from the
    // destructor.
    ~TTempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Copying is deleted, so only one object removes the folder.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// These are three date orders used across the tests: year first with dashes, day first with dots,
// and month first with slashes. The month-first pattern has a two-digit year, yet FormatCardDate
// still writes 03/04/2005 with it.
const TDateFormat kPolish = DateFormatFromPattern("yyyy-MM-dd");
const TDateFormat kGerman = DateFormatFromPattern("dd.MM.yyyy");
const TDateFormat kAmerican = DateFormatFromPattern("M/d/yy");

// A card whose every field holds a text of its own, as long as the field allows.
TCardData FullCard() {
    TCardData card;
    int n = 0;
    for (const TCardField& field : CardFields()) {
        // The two-byte ż and the running counter make every value different. A value written under
        // the wrong key therefore fails the comparison, and CutToLength then trims each text to
        // its field's length in characters.
        std::string text = "ż" + std::to_string(n++) + field.Key;
        CutToLength(text, field.Length);
        card.Values[field.Key] = text;
    }
    card.Date = {2026, 2, 28};
    // The notes include an empty line and leading and trailing spaces, which must come back
    // unchanged.
    card.Notes = {"Pierwsza linia: zawór = nowy", "", "  trzecia  "};
    return card;
}

// ReadText parses the text in memory, with no file, in the Polish order unless another is given.
TCardReadResult ReadText(const std::string& text, const TDateFormat& format = kPolish) {
    settings::IniFile ini;
    ini.LoadText(text);
    return ReadCard(ini, format);
}

TEST(CardFile, EveryFieldTheDateAndTheNotesComeBackFromTheSavedFile) {
    TTempDir folder;
    const fs::path path = folder.Path() / "karta.dkm";
    const TCardData card = FullCard();
    // The same card is written and read back in each date order. Each pass loads the file the
    // previous pass left and writes over it.
    for (const TDateFormat& format : {kPolish, kGerman, kAmerican}) {
        settings::IniFile out(path);
        WriteCard(out, card, format);
        ASSERT_TRUE(out.Save());
        const settings::IniFile in(path);
        const TCardReadResult read = ReadCard(in, format);
        EXPECT_EQ(read.Card.Values, card.Values);
        EXPECT_EQ(read.Card.Date, card.Date);
        EXPECT_EQ(read.Card.Notes, card.Notes);
        // No key is cut and the date is found, because every value already fits its field.
        EXPECT_TRUE(read.CutKeys.empty());
        EXPECT_FALSE(read.DateMissing);
    }
}

TEST(CardFile, ANewFileHasTheKeysInTheCardsOrder) {
    settings::IniFile ini;
    TCardData card = NewCard();
    card.Notes = {"a", "b"};
    WriteCard(ini, card, kGerman);
    // The keys follow the card's field order with the date key among them, then MemIle and one
    // MemStr key for each of the two note lines.
    const std::vector<std::string> expected = {"EdtAdres",        "EdtA",          "EdtB",
                                               "EdtCisnienieNom", "EdtC",          "EdtCylindry",
                                               "CmbData.Date",    "EdtD",          "EdtDysze",
                                               "EdtEmail",        "EdtFiltrFC",    "EdtFiltrFL",
                                               "EdtPoziom",       "EdtKodSilnika", "EdtKodVIN",
                                               "EdtModel",        "EdtMarka",      "EdtMoc",
                                               "EdtMULT",         "EdtNazwaFirmy", "EdtOFFSET",
                                               "EdtPojemnosc",    "EdtPrzebieg",   "EdtRPM",
                                               "EdtTemp",         "EdtBenzyna1",   "EdtBenzyna2",
                                               "EdtReduktor",     "EdtRok",        "EdtCzasWtrysku",
                                               "EdtTA",           "EdtTB",         "EdtTC",
                                               "EdtTD",           "EdtTelefon",    "EdtWtryskiwaczeIlosc",
                                               "EdtWtryskiwacze", "EdtImpulsy",    "MemIle",
                                               "MemStr0",         "MemStr1"};
    EXPECT_EQ(ini.Keys(CardSection), expected);
    EXPECT_EQ(ini.Sections(), std::vector<std::string>{CardSection});
    // NewCard supplies defaults: 4 cylinders, year 2000, and 1 January 1996, written in the German
    // order as 01.01.1996.
    EXPECT_EQ(ini.ReadString(CardSection, "EdtCylindry", "?"), "4");
    EXPECT_EQ(ini.ReadString(CardSection, "EdtRok", "?"), "2000");
    EXPECT_EQ(ini.ReadString(CardSection, DateKey, "?"), "01.01.1996");
}

TEST(CardFile, SavingOverAFileKeepsItsOtherSectionsKeysAndSurplusNoteLines) {
    TTempDir folder;
    const fs::path path = folder.Path() / "stara.dkm";
    // The existing file has sections the card does not own, an extra [Page] key and four note
    // lines. The card written over it has one note line.
    ASSERT_TRUE(settings::WriteFileAtomically(path,
                                              "[Warsztat]\r\nStanowisko=3\r\n"
                                              "[Page]\r\nEdtMarka=Fiat\r\nEdtNrRej=WE 12345\r\nMemIle=4\r\n"
                                              "MemStr0=a\r\nMemStr1=b\r\nMemStr2=c\r\nMemStr3=d\r\n"
                                              "[Inne]\r\nKlucz=wartość\r\n"));
    settings::IniFile ini(path);
    TCardData card = FullCard();
    card.Notes = {"jedna"};
    WriteCard(ini, card, kPolish);
    ASSERT_TRUE(ini.Save());

    const settings::IniFile saved(path);
    EXPECT_EQ(saved.ReadString("Warsztat", "Stanowisko", ""), "3");
    EXPECT_EQ(saved.ReadString("Inne", "Klucz", ""), "wartość");
    EXPECT_EQ(saved.ReadString(CardSection, "EdtNrRej", ""), "WE 12345");
    // Writing one note line does not delete MemStr1 to MemStr3, so MemStr3 still reads d. ReadCard
    // stops at the count, which gives just "jedna".
    EXPECT_EQ(saved.ReadString(CardSection, "MemStr3", ""), "d");
    const TCardReadResult read = ReadCard(saved, kPolish);
    EXPECT_EQ(read.Card.Values, card.Values);
    EXPECT_EQ(read.Card.Notes, std::vector<std::string>{"jedna"});
}

TEST(CardFile, MissingKeysGiveEmptyFieldsTheDefaultDateAndNoNotes) {
    // Only EdtMarka is set. Name in the Company section reaches no card field.
    const TCardReadResult read = ReadText("[Page]\r\nEdtMarka=Opel\r\n[Company]\r\nName=X\r\n");
    for (const TCardField& field : CardFields())
        EXPECT_EQ(read.Card.Value(field.Key), field.Key == std::string("EdtMarka") ? "Opel" : "")
            << field.Key;
    // A missing date reads as 1 January 1996, and DateMissing flags it.
    EXPECT_EQ(read.Card.Date, (TCardDate{1996, 1, 1}));
    EXPECT_TRUE(read.DateMissing);
    EXPECT_TRUE(read.Card.Notes.empty());
    EXPECT_TRUE(read.CutKeys.empty());
    // Note lines that are missing below "MemIle" read as empty lines; a negative count as none.
    EXPECT_EQ(ReadText("[Page]\r\nMemIle=3\r\nMemStr1=x\r\n").Card.Notes,
              (std::vector<std::string>{"", "x", ""}));
    EXPECT_TRUE(ReadText("[Page]\r\nMemIle=-5\r\nMemStr0=x\r\n").Card.Notes.empty());
    // A count that is not a number, like a negative one, gives no note lines.
    EXPECT_TRUE(ReadText("[Page]\r\nMemIle=dużo\r\nMemStr0=x\r\n").Card.Notes.empty());
}

TEST(CardFile, OverlongValuesAreCutToTheirFieldsAndNamed) {
    struct TCase {
        const char* Line;
        const char* Key;
        std::string Expected;
    };
    const std::string vin(30, 'V');
    const std::string note(400, 'n');
    // Each case overflows its field: the VIN is cut to 17 characters, the year to 4 and the
    // cylinders to 2. CutKeys names exactly the one key that was cut.
    const TCase cases[] = {
        {"EdtKodVIN=VVVVVVVVVVVVVVVVVVVVVVVVVVVVVV", "EdtKodVIN", std::string(17, 'V')},
        // Cut by characters, not bytes: no half of a Polish letter is left.
        {"EdtRok=źźźźźź", "EdtRok", "źźźź"},
        {"EdtCylindry=123", "EdtCylindry", "12"},
    };
    for (const TCase& c : cases) {
        const TCardReadResult read = ReadText(std::string("[Page]\r\n") + c.Line + "\r\n");
        EXPECT_EQ(read.Card.Value(c.Key), c.Expected) << c.Line;
        EXPECT_EQ(read.CutKeys, std::vector<std::string>{c.Key}) << c.Line;
    }
    // An overlong note line is cut to MaxNoteLineLength and named by its own MemStr key.
    const TCardReadResult notes = ReadText("[Page]\r\nMemIle=2\r\nMemStr0=ok\r\nMemStr1=" + note + "\r\n");
    EXPECT_EQ(notes.Card.Notes[1], std::string(MaxNoteLineLength, 'n'));
    EXPECT_EQ(notes.CutKeys, std::vector<std::string>{"MemStr1"});
    // A huge count is not followed. The read keeps MaxNoteLines lines and reports the other
    // 2000000000 - MaxNoteLines as dropped.
    const TCardReadResult many = ReadText("[Page]\r\nMemIle=2000000000\r\nMemStr0=first\r\n");
    EXPECT_EQ(many.Card.Notes.size(), static_cast<size_t>(MaxNoteLines));
    EXPECT_EQ(many.Card.Notes.front(), "first");
    EXPECT_EQ(many.DroppedNoteLines, 2000000000 - MaxNoteLines);
}

TEST(CardFile, ACardFromAWindowsCodePageReadsInPolish) {
    // "Łódź" and "Żółw" in CP1250.
    const TCardReadResult read = ReadText(
        "[Page]\r\nEdtAdres=\xA3\xF3"
        "d\x9F\r\nMemIle=1\r\nMemStr0=\xAF\xF3\xB3w\r\n");
    // Text that is not valid UTF-8 is taken as CP1250 and converted, so both a field and a note
    // line come back as UTF-8.
    EXPECT_EQ(read.Card.Value("EdtAdres"), "Łódź");
    EXPECT_EQ(read.Card.Notes, std::vector<std::string>{"Żółw"});
}

TEST(CardFile, BinaryFilesReadWithoutACrashAndGiveValidTextsWithinTheirLengths) {
    // A fixed seed makes the random inputs the same on every run.
    std::mt19937 rng(9101);
    std::vector<std::string> inputs = {std::string(4096, '\0'), "\xFF\xFE[\0P\0a\0g\0e\0]\0"};
    for (int i = 0; i < 200; ++i) {
        std::string bytes(static_cast<size_t>(rng() % 2000), '\0');
        for (char& c : bytes) c = static_cast<char>(rng() % 256);
        // Some of them shaped like a card: a section and keys with binary values.
        if (i % 2 == 0) bytes = "[Page]\r\nEdtMarka=" + bytes + "\r\nMemIle=3\r\nMemStr2=" + bytes + "\r\n";
        inputs.push_back(bytes);
    }
    for (const std::string& bytes : inputs) {
        const TCardReadResult read = ReadText(bytes);
        for (const TCardField& field : CardFields()) {
            std::string value = read.Card.Value(field.Key);
            // CutToLength returns true only when it had to cut, so false means the value already
            // fits. ValueText must also leave the value unchanged.
            EXPECT_FALSE(CutToLength(value, field.Length)) << field.Key;
            EXPECT_EQ(ValueText(value), value) << field.Key << ": no UTF-8";
        }
        // No input yields more than three note lines, the count the card-shaped inputs declare.
        EXPECT_LE(read.Card.Notes.size(), 3u);
    }
}

TEST(CardFile, WorkshopDataLivesInTheSettingsFileBesideTheSettings) {
    TTempDir folder;
    const fs::path path = folder.Path() / "zefrocfg.INI";
    ASSERT_TRUE(settings::WriteFileAtomically(path, "[Settings]\r\nComMultiPort=3\r\nLanguage=EN\r\n"));
    settings::IniFile ini(path);
    // Only the four workshop keys are written, under [Company] and with their own names. EdtMarka
    // is not workshop data and is left out.
    WriteWorkshop(ini, {{"EdtNazwaFirmy", "Auto-Gaz Kowalski"},
                        {"EdtAdres", "ul. Długa 5, Łódź"},
                        {"EdtTelefon", "+48 42 123 45 67"},
                        {"EdtEmail", "biuro@example.pl"},
                        {"EdtMarka", "not workshop data"}});
    ASSERT_TRUE(ini.Save());

    std::string text;
    ASSERT_TRUE(settings::ReadWholeFile(path, text));
    // The section is searched as one run of text, which also checks the key order and the CRLF
    // line endings.
    EXPECT_NE(text.find("[Company]\r\nName=Auto-Gaz Kowalski\r\nAdress=ul. Długa 5, Łódź\r\n"
                        "Phone=+48 42 123 45 67\r\nEmail=biuro@example.pl\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Marka"), std::string::npos);
    const settings::IniFile back(path);
    // The settings already in the file survive the save beside the new section.
    EXPECT_EQ(back.ReadString("Settings", "ComMultiPort", ""), "3");
    EXPECT_EQ(back.ReadString("Settings", "Language", ""), "EN");
    const TWorkshopReadResult read = ReadWorkshop(back);
    EXPECT_EQ(read.Values.at("EdtAdres"), "ul. Długa 5, Łódź");
    // ReadWorkshop returns exactly the four workshop keys, under their card names.
    EXPECT_EQ(read.Values.size(), 4u);

    // Missing keys give empty texts; an overlong name is cut and named.
    settings::IniFile partial;
    partial.LoadText("[Company]\r\nName=" + std::string(100, 'N') + "\r\n");
    const TWorkshopReadResult cut = ReadWorkshop(partial);
    // The name is cut to the length of the card's EdtNazwaFirmy field, so the workshop data and
    // the card share one limit.
    EXPECT_EQ(cut.Values.at("EdtNazwaFirmy").size(), FindCardField("EdtNazwaFirmy")->Length);
    EXPECT_EQ(cut.Values.at("EdtEmail"), "");
    EXPECT_EQ(cut.CutKeys, std::vector<std::string>{"EdtNazwaFirmy"});
}

TEST(CardFile, DatesFollowTheSystemsOrderAndReadOtherMachinesDates) {
    EXPECT_EQ(FormatCardDate({2005, 3, 4}, kPolish), "2005-03-04");
    EXPECT_EQ(FormatCardDate({2005, 3, 4}, kGerman), "04.03.2005");
    EXPECT_EQ(FormatCardDate({2005, 3, 4}, kAmerican), "03/04/2005");
    // A pattern with a month name still gives numbers, day first with dashes.
    EXPECT_EQ(FormatCardDate({2005, 3, 4}, DateFormatFromPattern("d MMM yyyy")), "04-03-2005");
    struct TCase {
        const char* Text;
        const TDateFormat& Format;
        std::optional<TCardDate> Expected;
    };
    // A four-digit year first is read as year-month-day in any order. Otherwise the order decides
    // whether 04.03 is 4 March or 3 April. Two-digit years 05 and 99 become 2005 and 1999, and
    // surrounding spaces are ignored. Impossible days, month 13, too few or too many parts, a
    // five-digit year and words give no date.
    const TCase cases[] = {
        {"2005-03-04", kGerman, TCardDate{2005, 3, 4}},  // a year first is read so in any order
        {"04.03.2005", kGerman, TCardDate{2005, 3, 4}},
        {"04.03.2005", kAmerican, TCardDate{2005, 4, 3}},
        {"4/3/05", kAmerican, TCardDate{2005, 4, 3}},
        {"4.3.99", kGerman, TCardDate{1999, 3, 4}},
        {" 29.02.2024 ", kGerman, TCardDate{2024, 2, 29}},
        {"29.02.2023", kGerman, std::nullopt},
        {"31.04.2005", kGerman, std::nullopt},
        {"2005-13-01", kPolish, std::nullopt},
        {"2005-03", kPolish, std::nullopt},
        {"2005-03-04-05", kPolish, std::nullopt},
        {"20050-03-04", kPolish, std::nullopt},
        {"", kPolish, std::nullopt},
        {"dzisiaj", kPolish, std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(ParseCardDate(c.Text, c.Format), c.Expected) << c.Text;
    // An unreadable date in the file falls back to 1 January 1996.
    EXPECT_EQ(ReadText("[Page]\r\nCmbData.Date=wczoraj\r\n").Card.Date, (TCardDate{1996, 1, 1}));
}

TEST(CardConfig, TheConfigurationPageShowsTheControllersSettingsAsItsListsDo) {
    TZefroData record;
    record.FirmwareVersion = 0x30;
    record.InjSW = 6;
    record.InjTypeName = 3;  // "AG (12ohms)"
    record.T = 88;           // 40 °C
    record.RPM = 22440;      // 1000 rpm
    record.RPMsource = 1;
    record.ReserveType = 2;
    record.LowPT = 57;  // 0,5 bar
    record.LowPD = 15;  // 1,5 s
    record.Power = 110;
    record.EngineCubicCapacity = 1998;
    record.IdleHotTb = 561;  // 3 ms
    record.Mult = 1.26;
    record.Offset = -0.35;
    record.P1 = 3, record.P2 = 6, record.P3 = 9, record.P4 = 12;
    record.E1 = -2, record.E2 = 0, record.E3 = 5, record.E4 = 10;
    // Each raw value appears as the text its field's list holds, and the cylinder count copies the
    // injector count. MULT 1.26 and OFFSET -0.35 show one decimal, as 1.3 and -0.3. The idle time
    // shows two decimals, and the petrol values use a comma.
    const std::map<std::string, std::string> expected = {
        {"EdtWtryskiwaczeIlosc", "6"},
        {"EdtCylindry", "6"},
        {"EdtWtryskiwacze", "AG (12ohms)"},
        {"EdtTemp", "40"},
        {"EdtRPM", "1000"},
        {"EdtImpulsy", "DIS - podwójna cewka"},
        {"EdtPoziom", "AEB 1050"},
        {"EdtBenzyna1", "0,5"},
        {"EdtBenzyna2", "1,5"},
        {"EdtMoc", "150"},
        {"EdtPojemnosc", "1998"},
        {"EdtCzasWtrysku", "3.00"},
        {"EdtMULT", "1.3"},
        {"EdtOFFSET", "-0.3"},
        {"EdtTA", "3"},
        {"EdtTB", "6"},
        {"EdtTC", "9"},
        {"EdtTD", "12"},
        {"EdtA", "-2"},
        {"EdtB", "0"},
        {"EdtC", "5"},
        {"EdtD", "10"},
    };
    EXPECT_EQ(CardFromController(record), expected);
    // Values outside their lists leave their fields alone.
    record.T = 99;
    record.LowPT = 1;
    record.InjSW = 0;
    const auto partial = CardFromController(record);
    // Each value outside its list drops its own key. InjSW 0 drops both the injector count and the
    // cylinders, which both showed 6 from InjSW 6.
    for (const char* key : {"EdtTemp", "EdtBenzyna1", "EdtWtryskiwaczeIlosc", "EdtCylindry"})
        EXPECT_FALSE(partial.count(key)) << key;
}

}  // namespace
