// Oxel's files: the configuration file and its model, the map file plain and scrambled, the
// oscilloscope recording.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "legacy/calc/OxelFiles.h"
#include "settings/AtomicFile.h"

namespace oxel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under gtest's temporary directory, named with the process id, made
// before the test and removed with all its contents after it.
class OxelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("oxel-files-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Reads a whole file, recording a test failure naming the path when it cannot be read.
    std::string Read(const fs::path& path) {
        std::string bytes;
        EXPECT_TRUE(settings::ReadWholeFile(path, bytes)) << path;
        return bytes;
    }

    fs::path dir;
};

// A record whose configuration and model fields all differ from the file's defaults.
TZefroData Configured() {
    // Every field is set away from the defaults checked in MissingKeysTakeTheirDefaults, so a
    // field that is not written or not read shows up.
    TZefroData d;
    d.Version = 0x13;
    d.CompileTime = "10:24:31";
    d.CompileDate = "Jun 02 2009";
    d.SwitchRpm = 9348;
    d.SwitchTemp = 88;
    d.InjCount = 6;
    d.Channels = 8;
    d.RpmSource = 2;
    d.InjType = 3;
    d.LevelSensor = 3;
    d.Cng = true;
    d.InjKind = 3;
    d.LambdaType = 4;
    d.LowPressThreshold = 57;
    d.LowPressDelay = 15;
    d.NonSequential = true;
    d.PreinjectionOff = true;
    d.PreinjectionLevel = 52;
    // 1.2001953125 is 1 + 205/1024, exact in binary and in decimal, so the text round trip can be
    // compared with EXPECT_EQ.
    d.Mult = 1.2001953125;
    d.Offset = -0.25;
    d.P = {4, 9, 13, 18};
    d.E = {-5, 0, 10, 25};
    return d;
}

// Compares only configuration and model fields; Version and the compile texts come from the
// "[Info]" section, which is not read back.
void ExpectSameConfiguration(const TZefroData& a, const TZefroData& b) {
    EXPECT_EQ(a.SwitchRpm, b.SwitchRpm);
    EXPECT_EQ(a.SwitchTemp, b.SwitchTemp);
    EXPECT_EQ(a.InjCount, b.InjCount);
    EXPECT_EQ(a.Channels, b.Channels);
    EXPECT_EQ(a.RpmSource, b.RpmSource);
    EXPECT_EQ(a.InjType, b.InjType);
    EXPECT_EQ(a.LevelSensor, b.LevelSensor);
    EXPECT_EQ(a.Cng, b.Cng);
    EXPECT_EQ(a.InjKind, b.InjKind);
    EXPECT_EQ(a.LambdaType, b.LambdaType);
    EXPECT_EQ(a.LowPressThreshold, b.LowPressThreshold);
    EXPECT_EQ(a.LowPressDelay, b.LowPressDelay);
    EXPECT_EQ(a.NonSequential, b.NonSequential);
    EXPECT_EQ(a.PreinjectionOff, b.PreinjectionOff);
    EXPECT_EQ(a.PreinjectionLevel, b.PreinjectionLevel);
    EXPECT_EQ(a.Mult, b.Mult);
    EXPECT_EQ(a.Offset, b.Offset);
    EXPECT_EQ(a.P, b.P);
    EXPECT_EQ(a.E, b.E);
}

// ---------------------------------------------------------------- configuration file

TEST_F(OxelFiles, ConfigurationFileRoundTripsInEitherSeparator) {
    const TZefroData saved = Configured();
    // The same path is saved once for each decimal separator; the second save replaces the
    // sections the first one wrote.
    for (const char separator : {'.', ','}) {
        const fs::path path = dir / "car.ddf";
        std::string error;
        ASSERT_TRUE(SaveConfigFile(path, saved, {"13.12.2026 21:40:00", "1.3.0.0", separator}, &error))
            << error;
        const std::string text = Read(path);
        // Each line must end in CRLF; Version 0x13 appears as "Ver=1.3", CNG as "FuelType=1",
        // non-sequential as "NoSeqential=1", pre-injection off as "TurboDisable=1" and the
        // pre-injection level as "TurboInjRatio".
        for (const std::string line :
             {"[Info]", "SaveDate=13.12.2026 21:40:00", "Ver=1.3", "CompTime=10:24:31",
              "CompDate=Jun 02 2009", "SoftVer=1.3.0.0", "RPM=9348", "T=88", "InjSW=6", "InjHW=8",
              "InjTypeName=3", "ReserveType=3", "FuelType=1", "InjType=3", "NoSeqential=1", "TurboDisable=1",
              "TurboInjRatio=52", "P4=18", "E1=-5"})
            EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line;
        // Only the model's decimals follow the separator; whole numbers such as "RPM=9348" read
        // the same in both.
        EXPECT_NE(text.find(separator == ',' ? "Mult=1,2001953125" : "Mult=1.2001953125"), std::string::npos);

        // The "Info" section is not read: the compile texts stay the record's own.
        TZefroData loaded;
        // A marker that must survive reading, showing the compile texts are not taken from the
        // file.
        loaded.CompileTime = "unread";
        const TFileRead read = ReadConfigFile(path, loaded);
        ASSERT_TRUE(read.Ok) << read.Error;
        ExpectSameConfiguration(loaded, saved);
        EXPECT_EQ(loaded.CompileTime, "unread");
    }
}

TEST_F(OxelFiles, SavingReplacesItsSectionsAndKeepsTheOthers) {
    const fs::path path = dir / "old.ddf";
    // The old file has an extra key in "[Info]" and a "[Card]" section: the save rewrites "[Info]"
    // wholly, dropping OldKey, and leaves "[Card]" as it was.
    ASSERT_TRUE(settings::WriteFileAtomically(path, "[Info]\r\nOldKey=1\r\n[Card]\r\nOwner=Kowalski\r\n"));
    ASSERT_TRUE(SaveConfigFile(path, Configured(), {"now", "1.3.0.0"}));
    const std::string text = Read(path);
    EXPECT_EQ(text.find("OldKey"), std::string::npos);
    EXPECT_NE(text.find("Owner=Kowalski"), std::string::npos);
    EXPECT_NE(text.find("SoftVer=1.3.0.0"), std::string::npos);
}

TEST_F(OxelFiles, MissingKeysTakeTheirDefaults) {
    // Starts from a configured record, so a field kept from it instead of reset to its default
    // shows up.
    TZefroData d = Configured();
    const TFileRead read = ReadConfigText("[Config]\r\nInjHW=6\r\n", d);
    ASSERT_TRUE(read.Ok) << read.Error;
    TZefroData expected;
    expected.SwitchTemp = 97;
    expected.SwitchRpm = 14024;
    expected.Channels = 6;
    expected.InjCount = 4;
    expected.LevelSensor = 1;
    expected.LowPressThreshold = 38;
    expected.LowPressDelay = 5;
    // Defaults: Mult and Offset are both 1.0 and P is {5, 10, 15, 20}; InjHW=6 sets Channels while
    // InjCount falls back to 4.
    expected.Mult = 1.0;
    expected.Offset = 1.0;
    expected.P = {5, 10, 15, 20};
    ExpectSameConfiguration(d, expected);
}

TEST_F(OxelFiles, ConfigurationFilesThatCannotBeTrustedAreRefusedAndChangeNothing) {
    const struct {
        std::string Text;
        const char* Error;
    } cases[] = {
        {std::string("[Config]\r\nT=97\r\n") + std::string(1, '\0') + "\x01\x02", "binary"},
        {"just some text\r\n", "not a configuration file"},
        {"[Card]\r\nOwner=x\r\n", "not a configuration file"},
        {"[Config]\r\nInjSW=four\r\n", "[Config] InjSW = \"four\": not a whole number"},
        {"[Config]\r\nInjSW=9\r\n", "[Config] InjSW = \"9\": outside 0 to 8"},
        {"[Config]\r\nRPM=70000\r\n", "[Config] RPM"},
        {"[Config]\r\nT=-1\r\n", "[Config] T"},
        {"[Model]\r\nMult=nan\r\n", "[Model] Mult"},
        {"[Model]\r\nMult=64\r\n", "[Model] Mult"},
        {"[Model]\r\nOffset=1e400\r\n", "[Model] Offset"},
        {"[Model]\r\nP3=351\r\n", "[Model] P3"},
        {"[Model]\r\nE2=1500\r\n", "[Model] E2"},
        {"[Model]\r\nE2=1,5\r\n", "[Model] E2"},
    };
    // Each refusal names the section, key and value, or the file-level reason, and leaves the
    // record exactly as Configured() made it.
    for (const auto& c : cases) {
        TZefroData d = Configured();
        const TFileRead read = ReadConfigText(c.Text, d);
        EXPECT_FALSE(read.Ok) << c.Text;
        EXPECT_NE(read.Error.find(c.Error), std::string::npos) << read.Error;
        ExpectSameConfiguration(d, Configured());
    }
    TZefroData d = Configured();
    // A missing file fails with "cannot read" rather than being read as an empty file.
    const TFileRead missing = ReadConfigFile(dir / "none.ddf", d);
    EXPECT_FALSE(missing.Ok);
    EXPECT_NE(missing.Error.find("cannot read"), std::string::npos);
}

TEST_F(OxelFiles, ModelAloneFromTheModelSectionWithMissingKeysZero) {
    // The model starts with values that differ from both expected results, so each field that is
    // set or reset is checked.
    TModel model{1.1, 0.2, {1, 2, 3, 4}, {1, 1, 1, 1}};
    // Only "[Model]" is read; "1,5" takes the comma as the decimal separator, and each missing
    // key, Offset included, becomes 0 instead of keeping its value.
    TFileRead read = ReadModelText("[Config]\r\nT=50\r\n[Model]\r\nMult=1,5\r\nP2=12\r\nE4=-3\r\n", model);
    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(model, (TModel{1.5, 0.0, {0, 12, 0, 0}, {0, 0, 0, -3}}));

    // Without a "[Model]" section the read fails and the model keeps the previous result.
    read = ReadModelText("[Config]\r\nT=50\r\n", model);
    EXPECT_FALSE(read.Ok);
    EXPECT_EQ(model, (TModel{1.5, 0.0, {0, 12, 0, 0}, {0, 0, 0, -3}}));
}

// ---------------------------------------------------------------- map file

TMapPoint Point(double pressure, double time, int rpm) { return {pressure, time, rpm, false}; }

// Full maps of distinct points: the scrambled file spans three 1024-byte blocks.
std::vector<TMapPoint> FullMap(double shift) {
    // Points step 0.005 in pressure, the two-decimal rounding step of the text, with times from 0
    // to 19.75 and RPM codes 0 to 15, so each point is distinct and in range.
    std::vector<TMapPoint> points;
    for (int i = 0; i < MapFullCount; ++i)
        points.push_back(Point(0.15 + i * 0.005 + shift, 0.25 * (i % 80), i % 16));
    return points;
}

void ExpectSamePoints(const std::vector<TMapPoint>& got, const std::vector<TMapPoint>& expected) {
    // Points come back rounded to two decimals, hence the 0.005 tolerance plus a little for binary
    // rounding; no point read back is empty.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].Pressure, expected[i].Pressure, 0.005 + 1e-9) << i;
        EXPECT_NEAR(got[i].TimeMs, expected[i].TimeMs, 0.005 + 1e-9) << i;
        EXPECT_EQ(got[i].Rpm4000, expected[i].Rpm4000) << i;
        EXPECT_FALSE(got[i].Empty);
    }
}

TEST_F(OxelFiles, MapFileTextLeavesEmptyPointsOut) {
    // The empty middle point is left out and the numbering closes up, so the last point is written
    // as number 1; 0.3699 prints as "0,37" and 8.5562 as "8,56".
    const std::vector<TMapPoint> petrol{Point(0.3699, 8.5562, 3), TMapPoint{}, Point(0.5, 12, 0)};
    const std::vector<TMapPoint> gas{Point(0.38, 6, 15)};
    EXPECT_EQ(MapFileText(petrol, gas, ','),
              "PETROL\r\nLp\tPoinX\tPoinY\tRPM>4000\r\n0\t0,37\t8,56\t3\r\n1\t0,50\t12,00\t0\r\n\r\n"
              "LPG\r\nLp\tPoinX\tPoinY\tRPM>4000\r\n0\t0,38\t6,00\t15\r\n");
}

TEST_F(OxelFiles, MapFilesRoundTripPlainAndScrambled) {
    const std::vector<TMapPoint> petrol = FullMap(0);
    const std::vector<TMapPoint> gas = FullMap(0.01);
    const fs::path path = dir / "maps.dmf";
    std::string error;
    ASSERT_TRUE(SaveMapFile(path, petrol, gas, ',', &error)) << error;
    const std::string stored = Read(path);
    // More than 2048 bytes means the stored file reaches a third 1024-byte block.
    EXPECT_GT(stored.size(), 2048u);
    EXPECT_EQ(stored.find("PETROL"), std::string::npos);  // stored scrambled

    const TMapFileRead scrambled = ReadMapFile(path);
    ASSERT_TRUE(scrambled.Ok) << scrambled.Error;
    ExpectSamePoints(scrambled.Petrol, petrol);
    ExpectSamePoints(scrambled.Gas, gas);

    // The plain text written with "." must parse to the same points as the scrambled file written
    // with ",", so neither the separator nor the scrambling changes the values.
    const TMapFileRead plain = ParseMapFile(MapFileText(petrol, gas, '.'));
    ASSERT_TRUE(plain.Ok) << plain.Error;
    EXPECT_EQ(plain.Petrol, scrambled.Petrol);
    EXPECT_EQ(plain.Gas, scrambled.Gas);
}

TEST_F(OxelFiles, MapFilesInTheirLooserForms) {
    const std::string header = "Lp\tPoinX\tPoinY\tRPM>4000";
    const struct {
        const char* Name;
        std::string Text;
        size_t Petrol;
        size_t Gas;
    } cases[] = {
        {"LF line ends, commas",
         "PETROL\n" + header + "\n0\t0,20\t3,5\t1\n1\t0,3\t4\t0\n\nLPG\n" + header + "\n0\t0.25\t3\t0\n", 2,
         1},
        {"LPG as the last line", "PETROL\r\n" + header + "\r\n0\t0.20\t3.00\t0\r\n\r\nLPG", 1, 0},
        {"no empty line before LPG",
         "PETROL\r\n" + header + "\r\n0\t0.20\t3.00\t0\r\nLPG\r\n" + header + "\r\n", 1, 0},
        {"gas map only", "LPG\r\n" + header + "\r\n0\t0.20\t3.00\t0\r\n", 0, 1},
        {"byte-order mark, trailing empty lines",
         "\xEF\xBB\xBFPETROL\r\n" + header + "\r\n\r\nLPG\r\n\r\n\r\n", 0, 0},
    };
    for (const auto& c : cases) {
        const TMapFileRead read = ParseMapFile(c.Text);
        ASSERT_TRUE(read.Ok) << c.Name << ": " << read.Error;
        EXPECT_EQ(read.Petrol.size(), c.Petrol) << c.Name;
        EXPECT_EQ(read.Gas.size(), c.Gas) << c.Name;
    }
    const TMapFileRead commas = ParseMapFile(cases[0].Text);
    // "0,20" and "3,5" read as 0.2 and 3.5: commas are taken as decimal separators.
    EXPECT_DOUBLE_EQ(commas.Petrol[0].Pressure, 0.2);
    EXPECT_DOUBLE_EQ(commas.Petrol[0].TimeMs, 3.5);
}

TEST_F(OxelFiles, MapFilesThatCannotBeTrustedAreRefusedWithTheLineNamed) {
    const std::string start = "PETROL\r\nLp\tPoinX\tPoinY\tRPM>4000\r\n";
    std::string tooMany = start;
    for (int i = 0; i <= MapFullCount; ++i) tooMany += std::to_string(i) + "\t0.30\t4.00\t0\r\n";
    const struct {
        std::string Text;
        const char* Error;
    } cases[] = {
        {"", "line 1, PETROL: not a map file"},
        {std::string(3000, '\x7F'), "not a map file"},
        {"hello\r\nPETROL\r\n", "line 1, PETROL: expected"},
        {"PETROL\r\nLp PoinX PoinY\r\n", "line 2, header"},
        {start + "0\t0.30\t4.00\r\n", "line 3, RPM>4000: missing"},
        {start + "0\t0.30\t4.00\t1\t9\r\n", "line 3, RPM>4000: followed by more fields"},
        {start + "1\t0.30\t4.00\t0\r\n", "line 3, number: expected 0"},
        {start + "0\t0.30\t4.00\t0\r\n0\t0.30\t4.00\t0\r\n", "line 4, number: expected 1"},
        {start + "0\tabc\t4.00\t0\r\n", "line 3, pressure"},
        {start + "0\t2.70\t4.00\t0\r\n", "line 3, pressure: \"2.70\" lies outside"},
        {start + "0\t-0.10\t4.00\t0\r\n", "line 3, pressure"},
        {start + "0\t0.30\t21.80\t0\r\n", "line 3, time"},
        {start + "0\t0.30\t4.00\t16\r\n", "line 3, RPM>4000"},
        {start + "0\t0.30\t4..0\t0\r\n", "line 3, time"},
        {tooMany, "line 130, number: more than 127 points"},
        {start + "\r\nLPG\r\n" + "Lp\tPoinX\tPoinY\tRPM>4000\r\n\r\nmore\r\n",
         "line 7, end: unexpected \"more\""},
    };
    // A refused map yields no points at all, not even those read before the bad line.
    for (const auto& c : cases) {
        const TMapFileRead read = ParseMapFile(c.Text);
        EXPECT_FALSE(read.Ok) << c.Text.substr(0, 80);
        EXPECT_NE(read.Error.find(c.Error), std::string::npos) << read.Error;
        EXPECT_TRUE(read.Petrol.empty() && read.Gas.empty());
    }
    // A scrambled file is named by its lines after descrambling.
    std::string scrambled = start + "0\t0.30\tx\t0\r\n";
    ScrambleMapText(scrambled);
    EXPECT_NE(ParseMapFile(scrambled).Error.find("line 3, time"), std::string::npos);
}

// ---------------------------------------------------------------- oscilloscope recording

TEST_F(OxelFiles, RecordingHeaderOnlyWhenTheFileIsNewOrEmpty) {
    const TScopeSample s{0.4, 5.126, 6.5, 1.0628, 0.35, 24.9, -1.7, 812.6, 13.95, 0.451, 5};
    // The first number is the index passed in; fields print with two decimals except the eighth,
    // rounded to the whole 813, and the last, printed as an integer.
    EXPECT_EQ(ScopeSampleLine(7, s),
              "7\t0.40\t5.13\t6.50\t1.06\t0.35\t24.90\t-1.70\t813\t13.95\t0.45\t5\r\n");

    const fs::path path = dir / "data_20261213_214000.dat";
    const std::vector<TScopeSample> two{s, s};
    // The index given belongs to the first sample; the second call continues at 3, so lines run 1
    // to 4 and the header, written by the first call, is not repeated.
    ASSERT_TRUE(AppendScopeSamples(path, two, 1));
    ASSERT_TRUE(AppendScopeSamples(path, two, 3));
    const std::string text = Read(path);
    EXPECT_EQ(text.rfind(ScopeHeaderLine(), 0), 0u);
    // Searching from position 1 passes over the header at the start, so only a second header would
    // be found.
    EXPECT_EQ(text.find("I\tTime", 1), std::string::npos);
    EXPECT_EQ(text, ScopeHeaderLine() + ScopeSampleLine(1, s) + ScopeSampleLine(2, s) +
                        ScopeSampleLine(3, s) + ScopeSampleLine(4, s));

    const fs::path empty = dir / "empty.dat";
    // An existing but empty file also gets the header.
    ASSERT_TRUE(settings::WriteFileAtomically(empty, ""));
    ASSERT_TRUE(AppendScopeSamples(empty, two, 1));
    EXPECT_EQ(Read(empty).rfind(ScopeHeaderLine(), 0), 0u);

    std::string error;
    // The missing folder is not created: the append fails and the error names the path.
    EXPECT_FALSE(AppendScopeSamples(dir / "no-such-folder" / "x.dat", two, 1, &error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos);
}

}  // namespace
}  // namespace oxel
