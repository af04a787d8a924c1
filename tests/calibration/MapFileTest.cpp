// Map files: the text written with either decimal separator and read back whatever the locale,
// old scrambled files, and files that must load nothing, with the line and field they name.

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "calibration/MapFile.h"
#include "settings/AtomicFile.h"

namespace calibration {
namespace {

const std::string Header = "Lp\tPoinX\tPoinY\tRPM>4000";

// Each line gets the terminator, including the last, so Lines({"a", "b"}) gives "a\r\nb\r\n". The
// CRLF default is what MapFileText is expected to write.
std::string Lines(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string text;
    for (const auto& line : lines) text += line + end;
    return text;
}

// Count is set to the number of points because parsed maps are compared whole with EXPECT_EQ, so
// Count and Points must agree.
TMap MapOf(std::vector<TMapPoint> points) {
    TMap map;
    map.Points = std::move(points);
    map.Count = static_cast<int>(map.Points.size());
    return map;
}

// Both ends of every range: no pressure, the standard axis' top, the longest time a point word
// holds (21.73 ms), the last speed range.
const TMap Petrol = MapOf({{0.0, 0.0, 0}, {0.35, 2.5, 3}, {1.0, 21.73, 7}});
// The points are not ordered by pressure (0.42, then 0.05), and TextOfBothMaps expects the written
// lines in this same order.
const TMap Gas = MapOf({{0.42, 3.07, 3}, {0.05, 1.1, 0}});

// A C++ and (where one is installed) a C locale that write numbers with a decimal comma.
struct DecimalComma : std::numpunct<char> {
    // Any stream that uses a locale built with this facet writes and reads numbers as "0,35"
    // instead of "0.35".
    char do_decimal_point() const override { return ','; }
};

// While it lives, both the C++ global locale and, where setlocale accepts one of the names, the C
// numeric locale use a decimal comma. If no name is accepted, only the C++ locale changes.
class CommaLocale {
public:
    // std::locale::global returns the locale it replaces, which previous_ keeps for the
    // destructor. The C locales are tried in order, and the first one accepted ends the loop.
    CommaLocale() : previous_(std::locale::global(std::locale(std::locale::classic(), new DecimalComma))) {
        for (const char* name : {"de_DE.UTF-8", "pl_PL.UTF-8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name)) break;
    }
    // LC_NUMERIC goes back to "C" whatever it was before the constructor ran. The C++ locale goes
    // back to the saved one.
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        std::locale::global(previous_);
    }

private:
    std::locale previous_;
};

// Each point line holds its index from 0, then pressure and time with two decimals and the chosen
// separator, then the range. So 2.5 is written as "2,50". A blank line separates the two maps.
TEST(MapFile, TextOfBothMaps) {
    EXPECT_EQ(MapFileText(Petrol, Gas, ','),
              Lines({"PETROL", Header, "0\t0,00\t0,00\t0", "1\t0,35\t2,50\t3", "2\t1,00\t21,73\t7", "", "LPG",
                     Header, "0\t0,42\t3,07\t3", "1\t0,05\t1,10\t0"}));
    // Empty maps still give both titles and headers, with the blank line between them and no point
    // lines.
    EXPECT_EQ(MapFileText({}, {}, '.'), Lines({"PETROL", Header, "", "LPG", Header}));
}

TEST(MapFile, EitherSeparatorReadsTheSameUnderEitherLocale) {
    const std::string comma = MapFileText(Petrol, Gas, ',');
    const std::string dot = MapFileText(Petrol, Gas, '.');
    // The optional is reset on each pass, so the comma locale is destroyed before the next pass,
    // and the C pass runs first.
    for (const bool commaLocale : {false, true}) {
        SCOPED_TRACE(commaLocale ? "comma locale" : "C locale");
        std::optional<CommaLocale> locale;
        if (commaLocale) locale.emplace();
        // Under the comma locale the dot text must stay byte-identical, so the separator comes
        // from the argument and not from the locale.
        EXPECT_EQ(MapFileText(Petrol, Gas, '.'), dot);
        for (const std::string* text : {&comma, &dot}) {
            // Turbo is false here, because every pressure in Petrol and Gas is at most 1.0.
            const TMapFileLoad load = ParseMapFile(*text, false);
            ASSERT_TRUE(load.Ok) << load.Error;
            EXPECT_EQ(load.Error, "");
            EXPECT_EQ(load.Petrol, Petrol);
            EXPECT_EQ(load.Gas, Gas);
        }
    }
}

TEST(MapFile, FullMapsThroughASavedFile) {
    TMap petrol;
    TMap gas;
    for (int i = 0; i < MapFullCount; ++i) {
        // Gas times start at 21.73, the longest accepted time, and fall by 0.17 per point. Gas
        // ranges count down from 7, the highest range accepted.
        petrol.Points.push_back({i * 0.01, i * 0.17, static_cast<uint8_t>(i % MapRangeCount)});
        gas.Points.push_back({2.5 - i * 0.01, 21.73 - i * 0.17, static_cast<uint8_t>(7 - i % MapRangeCount)});
    }
    petrol.Count = gas.Count = MapFullCount;
    // The file is removed as soon as its bytes are read, before any parse assertion can stop the
    // test.
    const auto path = std::filesystem::temp_directory_path() / "zefro-mapfile-test.dmf";
    ASSERT_TRUE(settings::WriteFileAtomically(path, MapFileText(petrol, gas, ',')));
    std::string bytes;
    ASSERT_TRUE(settings::ReadWholeFile(path, bytes));
    std::filesystem::remove(path);
    // Turbo is true because the gas pressures start at 2.5, above the standard axis of 1.0.
    const TMapFileLoad load = ParseMapFile(bytes, true);
    ASSERT_TRUE(load.Ok) << load.Error;
    // Two decimals in the file.
    ASSERT_EQ(load.Petrol.Count, MapFullCount);
    ASSERT_EQ(load.Gas.Points.size(), size_t{MapFullCount});
    for (int i = 0; i < MapFullCount; ++i) {
        // The tolerance of 0.005 is half of the last written decimal. For example, i * 0.17 is
        // written rounded to two places.
        EXPECT_NEAR(load.Petrol.Points[i].Pressure, petrol.Points[i].Pressure, 0.005);
        EXPECT_NEAR(load.Gas.Points[i].Time, gas.Points[i].Time, 0.005);
        EXPECT_EQ(load.Gas.Points[i].Range, gas.Points[i].Range);
    }
}

TEST(MapFile, OldScrambledFileLoads) {
    // Zeros show the mask: the key XOR the position in the 1024-byte block (from 1) modulo 251.
    std::string mask(1030, '\0');
    // XOR with zero leaves the mask unchanged, so the scrambled zeros are the mask itself.
    ScrambleMapFile(mask);
    // Index 0 is position 1, giving the key XOR 1. Index 250 is position 251, and 251 % 251 = 0,
    // giving the key alone. Index 1023 is position 1024, and 1024 % 251 = 20. Index 1024 starts
    // the next block at position 1 again.
    EXPECT_EQ(static_cast<uint8_t>(mask[0]), 0x5A ^ 1);
    EXPECT_EQ(static_cast<uint8_t>(mask[250]), 0x5A ^ 0);
    EXPECT_EQ(static_cast<uint8_t>(mask[1023]), 0x5A ^ (1024 % 251));
    EXPECT_EQ(static_cast<uint8_t>(mask[1024]), 0x5A ^ 1);

    // Long enough to run into a second block.
    TMap petrol;
    // Times i / 5.0 need at most one decimal, so the parsed values equal the originals exactly and
    // EXPECT_EQ can compare them.
    for (int i = 0; i < 100; ++i) petrol.Points.push_back({0.5, i / 5.0, 2});
    petrol.Count = 100;
    std::string bytes = MapFileText(petrol, Gas, ',');
    ASSERT_GT(bytes.size(), 1024u);
    ScrambleMapFile(bytes);
    // After scrambling, the title text is gone, so the load below can only succeed by undoing the
    // scramble.
    ASSERT_EQ(bytes.find("PETROL"), std::string::npos);
    const TMapFileLoad load = ParseMapFile(bytes, false);
    ASSERT_TRUE(load.Ok) << load.Error;
    EXPECT_EQ(load.Petrol, petrol);
    EXPECT_EQ(load.Gas, Gas);
}

TEST(MapFile, AcceptedForms) {
    const std::string point = "0\t0,35\t2,50\t3";
    // "one" is what parsing the line in point should give. It is reused as the expected petrol and
    // gas map.
    const TMap one = MapOf({{0.35, 2.5, 3}});
    // clang-format off
    const struct { const char* Name; std::string Text; bool Turbo; TMap Petrol; TMap Gas; } cases[] = {
        {"LPG the last line",        Lines({"PETROL", Header, point, "", "LPG"}),                   false, one, {}},
        {"LPG without a line end",   Lines({"PETROL", Header, point, ""}) + "LPG",                  false, one, {}},
        {"LPG without its header",   Lines({"PETROL", Header, "", "LPG", "", ""}),                  false, {},  {}},
        {"LF line ends",             Lines({"PETROL", Header, point, "", "LPG", Header, point}, "\n"), false, one, one},
        {"byte-order mark",          "\xEF\xBB\xBF" + Lines({"PETROL", Header, point, "", "LPG"}),  false, one, {}},
        {"LPG straight after",       Lines({"PETROL", Header, point, "LPG", Header, point}),         false, one, one},
        {"spaces, short decimals",   Lines({"PETROL", Header, " 0 \t0.35 \t 2,5\t3 ", "", "LPG"}),  false, one, {}},
        {"turbo pressure",           Lines({"PETROL", Header, "0\t2,50\t0\t0", "", "LPG"}),          true,  MapOf({{2.5, 0.0, 0}}), {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Across the cases, the following all parse: CRLF or LF line ends, a leading byte-order
        // mark, a missing final line end, LPG with no header (empty gas map), LPG without a blank
        // line before it, spaces around fields, both separators on one line and one-decimal
        // values. Only the "turbo pressure" case needs Turbo for its 2.50.
        const TMapFileLoad load = ParseMapFile(c.Text, c.Turbo);
        ASSERT_TRUE(load.Ok) << load.Error;
        EXPECT_EQ(load.Petrol, c.Petrol);
        EXPECT_EQ(load.Gas, c.Gas);
    }
}

TEST(MapFile, BadFilesLoadNothingAndNameLineAndField) {
    const std::string p0 = "0\t0,35\t2,50\t3";
    const std::string p1 = "1\t0,40\t2,60\t3";
    std::vector<std::string> full = {"PETROL", Header};
    for (int i = 0; i <= MapFullCount; ++i) full.push_back(std::to_string(i) + "\t0,50\t1,00\t1");
    // clang-format off
    const struct { const char* Name; std::string Text; bool Turbo; const char* Error; } cases[] = {
        {"empty",                 "",                                                         false, "line 1, PETROL: "},
        {"binary garbage",        std::string("\x00\x9F\xFF\n\x01PET", 9),                    false, "line 1, PETROL: "},
        {"LPG before PETROL",     Lines({"LPG", Header, "PETROL", Header}),                   false, "line 1, PETROL: "},
        {"cut after PETROL",      Lines({"PETROL"}),                                          false, "line 2, header: "},
        {"header in spaces",      Lines({"PETROL", "Lp PoinX PoinY RPM>4000", p0}),           false, "line 2, header: "},
        {"cut inside a point",    Lines({"PETROL", Header, p0}) + "1\t0,4",                   false, "line 4, time: "},
        {"cut after petrol",      Lines({"PETROL", Header, p0, p1}),                          false, "line 5, LPG: "},
        {"something else",        Lines({"PETROL", Header, p0, "", "GAS", Header}),           false, "line 5, LPG: "},
        {"semicolons",            Lines({"PETROL", Header, "0;0,35;2,50;3", "", "LPG"}),      false, "line 3, pressure: "},
        {"thousands and decimal", Lines({"PETROL", Header, "0\t1,000.5\t2,50\t3", "", "LPG"}), false, "line 3, pressure: "},
        {"no digits",             Lines({"PETROL", Header, "0\t,5\t2,50\t3", "", "LPG"}),     false, "line 3, pressure: "},
        {"not a number",          Lines({"PETROL", Header, "0\tnan\t2,50\t3", "", "LPG"}),    false, "line 3, pressure: "},
        {"exponent",              Lines({"PETROL", Header, "0\t0,35\t1e1\t3", "", "LPG"}),    false, "line 3, time: "},
        {"above the axis",        Lines({"PETROL", Header, "0\t1,01\t2,50\t3", "", "LPG"}),   false, "line 3, pressure: "},
        {"above the turbo axis",  Lines({"PETROL", Header, "0\t2,51\t2,50\t3", "", "LPG"}),   true,  "line 3, pressure: "},
        {"negative pressure",     Lines({"PETROL", Header, "0\t-0,10\t2,50\t3", "", "LPG"}),  false, "line 3, pressure: "},
        {"time too long",         Lines({"PETROL", Header, "0\t0,35\t21,74\t3", "", "LPG"}),  false, "line 3, time: "},
        {"range 8",               Lines({"PETROL", Header, "0\t0,35\t2,50\t8", "", "LPG"}),   false, "line 3, range: "},
        {"range missing",         Lines({"PETROL", Header, "0\t0,35\t2,50", "", "LPG"}),      false, "line 3, range: "},
        {"a fifth field",         Lines({"PETROL", Header, p0 + "\t1", "", "LPG"}),           false, "line 3, range: "},
        {"index not from 0",      Lines({"PETROL", Header, p1, "", "LPG"}),                   false, "line 3, index: "},
        {"index repeated",        Lines({"PETROL", Header, p0, p0, "", "LPG"}),               false, "line 4, index: "},
        {"index skipped",         Lines({"PETROL", Header, p0, "2\t0,40\t2,60\t3", "", "LPG"}), false, "line 4, index: "},
        {"128 points",            Lines(full) + Lines({"", "LPG"}),                           false, "line 130, index: "},
        // A good petrol map is not taken when the gas map is bad.
        {"bad gas point",         Lines({"PETROL", Header, p0, "", "LPG", Header, p0, "1\t0,40\t2,60\t9"}),
                                                                                              false, "line 8, range: "},
        {"text after the gas map", Lines({"PETROL", Header, p0, "", "LPG", Header, p0, "", "x"}), false, "line 9, end: "},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The binary garbage text is built with an explicit length of 9, so its embedded NUL byte
        // reaches the parser.
        const TMapFileLoad load = ParseMapFile(c.Text, c.Turbo);
        EXPECT_FALSE(load.Ok);
        // rfind(prefix, 0) == 0 checks only that Error begins with "line N, field: ". The text
        // after the field name is not checked.
        EXPECT_EQ(load.Error.rfind(c.Error, 0), 0u) << load.Error;
        // A failed load leaves both maps empty, even where the petrol map parsed fully before the
        // gas error ("bad gas point").
        EXPECT_EQ(load.Petrol, TMap{});
        EXPECT_EQ(load.Gas, TMap{});
    }
}

}  // namespace
}  // namespace calibration
