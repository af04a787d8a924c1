// The raw values as Oxel shows them: conversions with their anchors, texts with their zero rules,
// averages over the injector count, what a reconnection to another version clears, and the
// incompatible-version text.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "legacy/core/OxelData.h"
#include "legacy/core/OxelManager.h"
#include "settings/LangText.h"

namespace {

using oxel::TZefroData;

// Each raw byte is compared with its expected text, and the raw value is streamed with any failure
// so the failing case is named; raw 0 is checked separately because its text does not follow the
// table.
TEST(OxelConversions, TemperatureFollowsTheSharedTableFromTheTop) {
    const struct {
        uint8_t Raw;
        const char* Text;
    } cases[] = {{1, "204.4"}, {100, "35.5"}, {128, "24.9"}, {200, "-1.7"}, {255, "-65.6"}};
    for (const auto& c : cases) EXPECT_EQ(oxel::TemperatureText(c.Raw), c.Text) << int(c.Raw);
    // Raw 0 still converts to the table's top, about 272.8, so the rule that shows it as 0 belongs
    // to the text function alone.
    EXPECT_NEAR(oxel::Temperature(0), 272.8, 0.05);
    EXPECT_EQ(oxel::TemperatureText(0), "0") << "a raw 0 shows as 0, not as the table's top";
}

// The texts pin their rounding: pressure 100 gives 0.9544, shown as 0.95, and battery 150 gives
// about 13.63, shown as 13.6; a zero pressure shows as a bare 0 while a zero battery keeps its
// decimal.
TEST(OxelConversions, QuantitiesAndTheirTexts) {
    EXPECT_EQ(oxel::PressureText(0), "0");
    EXPECT_EQ(oxel::PressureText(100), "0.95");  // (100 * 1.0628 - 10.84) / 100
    EXPECT_DOUBLE_EQ(oxel::PressureBar(0), 0.0);
    EXPECT_EQ(oxel::BatteryText(0), "0.0");
    EXPECT_EQ(oxel::BatteryText(150), "13.6");  // 150 * 5 / 256 / 0.215
    EXPECT_DOUBLE_EQ(oxel::SensorVolts(128), 2.5);
    EXPECT_EQ(oxel::InjectionText(0), "0.00");
    // 935 shows as 5.00, which is 187 counts per millisecond, the same scale the averages test
    // relies on.
    EXPECT_EQ(oxel::InjectionText(935), "5.00");
    EXPECT_EQ(oxel::Rpm(0), 0);
    // Both speed cases fit one constant divided by the code: 11220 × 2000 = 7480 × 3000 =
    // 22,440,000; code 0 is expected to give 0.
    EXPECT_EQ(oxel::Rpm(11220), 2000);
    EXPECT_EQ(oxel::Rpm(7480), 3000);
    // The two nibbles become the two digits, so 0x13 reads 1.3 and 0 reads 0.0.
    EXPECT_EQ(oxel::VersionText(0x13), "1.3");
    EXPECT_EQ(oxel::VersionText(0), "0.0");
}

TEST(OxelConversions, LambdaVoltageByType) {
    const struct {
        uint8_t Type;
        double Volts;  // of raw 50
    } cases[] = {{0, 0.0}, {1, 1.0}, {2, 1.0}, {3, 1.0}, {4, 4.1}, {5, 4.1}, {6, 1.0}, {7, 0.0}};
    for (const auto& c : cases) EXPECT_NEAR(oxel::LambdaVolts(50, c.Type), c.Volts, 1e-9) << int(c.Type);
}

TEST(OxelConversions, AveragesTakeTheFirstInjectorCountTimes) {
    TZefroData d;
    // Only the first three entries count: 187, 374 and 561 average to 374 counts, which is 2.0 ms;
    // the 9999 entries beyond the injector count would change the result if they were read.
    d.PetrolTime = {187, 374, 561, 9999, 9999, 9999, 9999, 9999};
    d.GasTime = {374, 374, 374, 0, 0, 0, 0, 0};
    d.InjCount = 3;
    EXPECT_DOUBLE_EQ(oxel::AveragePetrolMs(d), 2.0);
    EXPECT_DOUBLE_EQ(oxel::AverageGasMs(d), 2.0);
    // With no injectors the average is expected to be 0.
    d.InjCount = 0;
    EXPECT_DOUBLE_EQ(oxel::AveragePetrolMs(d), 0.0);
}

// Each field set before the clear is either model data or a count, which must survive, or a
// reading or identity, which must return to zero or empty.
TEST(OxelRecord, ClearingForAnotherVersionKeepsVersionModelAndCounts) {
    TZefroData d;
    d.Version = 0x14;
    d.Mult = 1.5;
    d.Offset = -0.5;
    d.P = {5, 10, 15, 20};
    d.E = {1, 2, 3, 4};
    d.Channels = 6;
    d.InjCount = 5;
    d.CompileDate = "Dec 13 2026";
    d.Revision = "B";
    d.SwitchRpm = 14024;
    d.LambdaType = 2;
    d.RpmCode = 1234;
    d.PetrolTime[7] = 5;
    d.TroubleCodes[15] = 1;
    d.CalStatus = 8;
    d.ClearForeign();

    // The version code survives so the incompatible-version notice can still name the controller's
    // version.
    EXPECT_EQ(d.Version, 0x14);
    EXPECT_EQ(d.Mult, 1.5);
    EXPECT_EQ(d.Offset, -0.5);
    EXPECT_EQ(d.P, (std::array<int, 4>{5, 10, 15, 20}));
    EXPECT_EQ(d.E, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(d.Channels, 6);
    EXPECT_EQ(d.InjCount, 5);
    EXPECT_TRUE(d.CompileDate.empty());
    EXPECT_TRUE(d.Revision.empty());
    EXPECT_EQ(d.SwitchRpm, 0);
    EXPECT_EQ(d.LambdaType, 0);
    EXPECT_EQ(d.RpmCode, 0);
    EXPECT_EQ(d.PetrolTime[7], 0);
    EXPECT_EQ(d.TroubleCodes[15], 0);
    EXPECT_EQ(d.CalStatus, 0);
}

TEST(OxelVersionMismatch, TextJoinsTheLanguageTextsAndBothVersions) {
    // An empty provider leaves the built-in Polish texts; 0x14 becomes [1.4], and the program's
    // version string is inserted as given.
    lang::SetProvider({});
    EXPECT_EQ(oxel::TDataManager::VersionMismatchText(0x14, "1.3.0.0"),
              "Program w wersji [1.3.0.0] nie obsługuje sterownika w wersji [1.4]");
    const std::map<std::string, std::string> english = {
        {"strInfoProgVer", "Program version"}, {"strInfoVer", "does not support controller version"}};
    // Keys that are not in the map return nullopt, so this provider answers only the two texts the
    // message uses.
    lang::SetProvider([&](const std::string& key) -> std::optional<std::string> {
        const auto it = english.find(key);
        return it == english.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    // Code 0 gives [0.0], so a zero version still formats.
    EXPECT_EQ(oxel::TDataManager::VersionMismatchText(0, "1.3.0.0"),
              "Program version [1.3.0.0] does not support controller version [0.0]");
    // The provider is reset so that later tests see the built-in texts again.
    lang::SetProvider({});
}

}  // namespace
