// The configuration field table's value lists and block layouts, and the injector catalogue.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "config/ConfigActions.h"
#include "config/ConfigWrite.h"
#include "config/InjectorTables.h"
#include "protocol/ConfigFields.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the mask of bits a field may hold: any field wider than 8 bits counts as a full 16-bit
// word, so a 3-bit field gives 0x7 while a 14-bit field gives 0xFFFF, not 0x3FFF.
uint32_t FieldWidthMask(const protocol::TConfigField& f) {
    const int bits = f.Bits > 8 ? 16 : f.Bits;
    return (1u << bits) - 1u;
}

// Checks each list attached to a configuration field in both directions. Its values must fit the
// field's storage, and writing a value through the field's member pointer must read back as that
// same row. Two rows storing equal values would map to one row, so this also keeps the stored
// values of a list distinct.
TEST(ValueLists, EveryItemFitsItsFieldAndReadsBackToItself) {
    int lists = 0;
    for (const auto& f : protocol::ConfigFields()) {
        if (f.List == nullptr) continue;
        ++lists;
        const auto& list = *f.List;
        // Offered may not exceed the row count; rows from Offered on are the ones only read back,
        // never offered.
        ASSERT_LE(list.Offered, list.Items.size()) << f.Key;
        for (size_t i = 0; i < list.Items.size(); ++i) {
            const int32_t v = list.Items[i].Value;
            // A signed byte takes -128..127; everything else its unsigned width.
            const bool signedByte = std::holds_alternative<int8_t TZefroData::*>(f.Field);
            if (signedByte)
                EXPECT_TRUE(v >= -128 && v <= 127) << f.Key << " " << v;
            else
                EXPECT_EQ(static_cast<uint32_t>(v) & ~FieldWidthMask(f), 0u) << f.Key << " " << v;
            // Storing the value and reading the list back selects the same item.
            TZefroData data;
            // A fresh default TZefroData for each item, so no earlier item's value can leak into
            // the read-back.
            protocol::SetFieldValue(data, f.Field, v);
            EXPECT_EQ(protocol::FindListRow(list, protocol::GetFieldValue(data, f.Field)),
                      static_cast<int>(i))
                << f.Key << " item " << list.Items[i].Text;
        }
    }
    // Guards against an empty or shrunken field table, which would let the loop above pass with no
    // checks at all.
    EXPECT_GT(lists, 30);
}

// Which value each item stands for, as the controller documents it. Texts are separated by "|";
// rows past Offered are ones reading back still matches but the page and the wizard do not offer.
TEST(ValueLists, EachTextStandsForItsDocumentedValue) {
    // One row per list name: Key is compared with each field's Key and passed to ValueListOf.
    // Texts and Values are parallel, and Offered is the count of rows the page shows.
    const struct {
        const char* Key;
        const char* Texts;
        std::vector<int32_t> Values;
        int Offered;
        // clang-format off
    } cases[] = {
        {"T", "20|25|30|35|40|45|50|55|60|65|70", {142, 127, 114, 100, 88, 77, 67, 58, 51, 44, 38}, 11},
        {"RPM",
         "400|600|800|1000|1200|1400|1600|1800|2000|2200|2400|2600|2800|3000",
         {56100, 37400, 28050, 22440, 18700, 16028, 14024, 12464, 11220, 10200, 9348, 8628, 8012, 7480},
         9},
        {"EmulatorSwitchDelay",
         "0|0,2|0,4|0,6|0,8|1|2|3|4|5",
         {0, 100, 200, 300, 400, 500, 1000, 1500, 2000, 2500},
         10},
        {"PostValveDelay",
         "0,1|0,2|0,3|0,4|0,5|0,6|0,7|0,8|0,9|1|2|4|6|8|10",
         {50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 1000, 2000, 3000, 4000, 5000},
         15},
        {"LowPT", "0,3|0,4|0,5|0,6|0,7|0,8|0,9", {38, 47, 57, 66, 76, 85, 94}, 7},
        {"LowPD",
         "0,1|0,2|0,3|0,4|0,5|0,6|0,7|0,8|0,9|1|1,5|2|2,5|3|3,5|4|4,5|5",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30, 35, 40, 45, 50},
         18},
        {"MicroInjectionTime",
         "0,2|0,3|0,4|0,5|0,6|0,7|0,8|0,9|1|1,1|1,2|1,3|1,4|1,5|1,6|1,7|1,8|1,9|2|2,1|2,2|2,3|2,4|2,5|2,6",
         {19,  28,  37,  47,  56,  65,  75,  84,  94,  103, 112, 122, 131,
          140, 150, 159, 168, 178, 187, 196, 206, 215, 224, 234, 243},
         25},
        {"NozzleSize",
         "1,5|1,6|1,7|1,8|1,9|2,0|2,1|2,2|2,3|2,4|2,5|2,6|2,7|2,8|2,9|3,0|3,1|3,2|3,3|3,4|3,5|"
         "3,6|3,7|3,8|3,9|4,0",
         {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
          28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
         21},
        {"RPM<val",
         "400|500|600|700|800|900|1000|1100|1200|1300|1400|1500|1600|1700|1800|1900|2000",
         {400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000},
         17},
        {"RPM>val",
         "3000|3500|4000|4500|5000|5500|6000|6500|7000|7500|8000",
         {3000, 3500, 4000, 4500, 5000, 5500, 6000, 6500, 7000, 7500, 8000},
         11},
        {"LoadP>val",
         "50%|55%|60%|65%|70%|75%|80%|85%|90%|95%",
         {50, 55, 60, 65, 70, 75, 80, 85, 90, 95},
         10},
        {"Tgas<val",
         "-10|-9|-8|-7|-6|-5|-4|-3|-2|-1|0|1|2|3|4|5|6|7|8|9|10",
         {217, 215, 213, 211, 209, 207, 205, 203, 200, 198, 195,
          193, 191, 188, 186, 183, 181, 178, 175, 172, 170},
         21},
        {"Tred<&Load_Tredval",
         "20|25|30|35|40|45|50|55|60|65|70|75|80",
         {142, 127, 114, 100, 88, 77, 67, 58, 51, 44, 38, 33, 28},
         13},
        {"Tred<&Load_Lval",
         "20|25|30|35|40|45|50|55|60|65|70|75|80|85|90|95",
         {20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95},
         16},
        {"Tgas<&Load_Lval",
         "20|25|30|35|40|45|50|55|60|65|70|75|80|85|90|95",
         {20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95},
         16},
        {"MinTredForGasInjHeating",
         "-5|0|5|10|15|20|25|30|35|40|45|50|55|60|65|70|75|80",
         {207, 196, 183, 169, 156, 142, 128, 114, 101, 88, 77, 67, 58, 50, 44, 37, 33, 28},
         10},
        {"MaxCyclesMixedFuel", "0|1|2|3|4|5", {0, 1, 2, 3, 4, 5}, 6},
        {"MaxTimeMixedFuel",
         "1|2|3|4|5|6|7|8|9|10",
         {187, 374, 561, 748, 935, 1122, 1309, 1496, 1683, 1870},
         10},
        {"InjTimeForEnrichmentDuringCutOff",
         "1|2|3|4|5|6|7|8|9|10",
         {187, 374, 561, 748, 935, 1122, 1309, 1496, 1683, 1870},
         10},
        {"MaxRpmForEnrichmentDuringCutOff",
         "1000|1100|1200|1300|1400|1500|2000|2200|2500|2700|3000|3200|3500",
         {1000, 1100, 1200, 1300, 1400, 1500, 2000, 2200, 2500, 2700, 3000, 3200, 3500},
         13},
        {"MazdaEnrichmentPercentage",
         "-100|-95|-90|-85|-80|-75|-70|-65|-60|-55|-50|-45|-40|-35|-30|-25|"
         "-20|-15|-10|-5|0|5|10|15|20|25|30|35|40|45|50",
         {-100, -95, -90, -85, -80, -75, -70, -65, -60, -55, -50, -45, -40, -35, -30, -25,
          -20,  -15, -10, -5,  0,   5,   10,  15,  20,  25,  30,  35,  40,  45,  50},
         31},
        {"MinPressDuringCuttOffForPreinjections",
         "1,6|1,7|1,8|1,9|2|2,1|2,2|2,3",
         {160, 170, 179, 188, 198, 207, 217, 226},
         8},
        {"WorkPress",
         "0,70|0,80|0,90|1,00|1,10|1,20|1,30|1,40|1,50|1,60|1,70|1,80|1,90|2,00",
         {76, 85, 94, 104, 113, 123, 132, 141, 151, 160, 170, 179, 188, 198},
         14},
        // Lists whose items name a choice; the lambda probe stores its position + 1 (0: none).
        {"InjSystemType", "INNY|SEKWENCYJNY|PÓŁSEKWENCYJNY|FULLGROUP", {0, 1, 2, 3}, 4},
        {"EngineType", "STANDARD|TURBO", {0, 1}, 2},
        {"ReserveType", "Rezerwa|ZRV NIVO|AEB 1050|0-90", {0, 1, 2, 3}, 4},
        {"RedType", "INNY|ZRV ORION|ZRV ORION TURBO|ZRV LYRA|ZRV LYRA TURBO", {0, 1, 2, 3, 4}, 5},
        {"RPMsource",
         "1 cewka na 1 cylinder|DIS - podwójna cewka|Obrotomierz|Obrotomierz 2",
         {0, 1, 2, 3},
         4},
        {"RPMSourceType", "Wtryskiwacze benzynowe|RPM", {0, 1}, 2},
        {"LambdaType", "0 - 1 V|0 - 5 V +|0 - 5 V -|5 - 0 V +|5 - 0 V -|0,8 - 1,6 V", {1, 2, 3, 4, 5, 6}, 6},
        {"FuelType", "LPG|CNG", {0, 1}, 2},
        {"InjSW", "3|4|5|6|8", {3, 4, 5, 6, 8}, 5},
        {"PressureSensorType", "TX-10|TX-20/30", {1, 2}, 2},
    };
    // clang-format on
    std::set<std::string> pinned;
    // Each key is recorded in pinned so the final loop can require that every field list appears
    // in this table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        pinned.insert(c.Key);
        std::vector<std::string> texts;
        // Splits on "|". On the last piece find returns npos, substr takes the whole rest and the
        // loop stops. "0|1" gives "0", then "1". An empty Texts string would give one empty text.
        for (std::string rest = c.Texts;;) {
            const auto bar = rest.find('|');
            texts.push_back(rest.substr(0, bar));
            if (bar == std::string::npos) break;
            rest.erase(0, bar + 1);
        }
        // The counts must agree before texts[i] is indexed alongside Values[i] below.
        ASSERT_EQ(texts.size(), c.Values.size());
        // A field kept in two places (a block and a parameter) offers the same list in both.
        for (const auto& f : protocol::ConfigFields()) {
            // Every matching field is checked, not just the first, because one key can name a
            // field in a block and again as a parameter.
            if (f.List == nullptr || c.Key != std::string(f.Key)) continue;
            const auto& list = *f.List;
            ASSERT_EQ(list.Items.size(), c.Values.size());
            EXPECT_EQ(list.Offered, c.Offered);
            for (size_t i = 0; i < c.Values.size(); ++i) {
                EXPECT_EQ(list.Items[i].Text, texts[i]) << "row " << i;
                EXPECT_EQ(list.Items[i].Value, c.Values[i]) << "item " << texts[i];
            }
        }
        // Requires the list to be reachable by name even when no field carries it, which the loop
        // above would pass silently.
        EXPECT_NE(protocol::ValueListOf(c.Key), nullptr);
    }
    // Every list attached to a field is pinned here.
    for (const auto& f : protocol::ConfigFields()) {
        if (f.List == nullptr) continue;
        EXPECT_EQ(pinned.count(f.Key), 1u) << f.Key;
    }
}

// FindListRow returns the row index or -1. For RPM both 56100 and 56100 & 0x3FFF (0xDB24 masked to
// 0x1B24, 6948) give row 0, so only the low 14 bits are compared.
TEST(ValueLists, ReadingBackSelectsByValueWithinTheComparedBits) {
    const auto& rpm = *protocol::ValueListOf("RPM");
    const auto& nozzle = *protocol::ValueListOf("NozzleSize");
    const auto& heating = *protocol::ValueListOf("MinTredForGasInjHeating");
    const struct {
        const protocol::TValueList& List;
        int32_t Stored;
        int Row;
        // clang-format off
    } cases[] = {
        {rpm, 56100 & 0x3FFF, 0},  // 400 rpm as read back: the top two bits are gone
        {rpm, 56100, 0},
        {rpm, 11220, 8},
        {rpm, 10200 & 0x3FFF, 9},  // the table goes on beyond what the page offers
        {rpm, 12345, -1},
        {nozzle, 35, 20},
        {nozzle, 36, 21},  // 3.6 mm: a row, but not one the page offers
        {heating, 28, 17},
        {*protocol::ValueListOf("MazdaEnrichmentPercentage"), -25, 15},
        {*protocol::ValueListOf("T"), 99, -1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.List.Name) + " " + std::to_string(c.Stored));
        EXPECT_EQ(protocol::FindListRow(c.List, c.Stored), c.Row);
    }
    // The offered counts agree with the table in EachTextStandsForItsDocumentedValue: NozzleSize
    // row 21 (36) and heating row 17 both lie past Offered.
    EXPECT_EQ(rpm.Offered, 9);
    EXPECT_EQ(nozzle.Offered, 21);
    EXPECT_EQ(heating.Offered, 10);
    // With row -1, the third argument, 36, is returned unchanged.
    EXPECT_EQ(protocol::ListValue(nozzle, -1, 36), 36);
}

TEST(ValueLists, CountListFollowsTheHardwareChannels) {
    const std::pair<uint8_t, int> cases[] = {{0, -1}, {4, 2}, {6, 4}, {8, 5}, {5, -1}};
    // Only hw 4, 6 and 8 give a count. 0 and 5 give -1, and int{hw} prints the byte as a number,
    // not a character.
    for (const auto& [hw, items] : cases) EXPECT_EQ(protocol::CountItemsForHardware(hw), items) << int{hw};
}

// The reply's flag byte 0b10110101 decodes to five separate fields, each 1, and ComposeBlock
// rebuilds exactly that byte at index 5 with InjMask at 6. RPM arrives as 0xDB24 and is stored
// with its top two bits dropped.
TEST(BlockLayouts, BaseBlockReplyAndWriteOrderTheirBytesDifferently) {
    TZefroData data;
    data.FirmwareVersion = 0x15;
    // Reply: D0 03, T, RPM high (top bits set), RPM low, flags, InjMask, checksum.
    const Bytes reply{0xD0, 0x03, 67, 0xDB, 0x24, 0b10110101, 0x0F, 0x00};
    protocol::StoreBlock(data, protocol::ESource::BaseBlock, reply);
    EXPECT_EQ(data.T, 67);
    EXPECT_EQ(data.RPM, 56100 & 0x3FFF);
    EXPECT_EQ(data.InjType, 1);
    EXPECT_EQ(data.ReserveType, 1);
    EXPECT_EQ(data.FuelType, 1);
    EXPECT_EQ(data.RPMsource, 1);
    EXPECT_EQ(data.EngineType, 1);
    EXPECT_EQ(data.InjMask, 0x0F);

    std::array<uint8_t, 8> composed{};
    protocol::ComposeBlock(data, protocol::ESource::BaseBlock, composed);
    EXPECT_EQ(composed[5], 0b10110101);
    EXPECT_EQ(composed[6], 0x0F);
}

// The composed configuration frame carries RPM as the full word 0xDB24 (56100) in bytes 7 and 8,
// and the capacity 1998 as 0x07 0xCE, high byte first, in bytes 10 and 11. Storing the same frame
// keeps only 14 bits of RPM (6948), which still selects row 0 of the RPM list.
TEST(BlockLayouts, ConfigBlockSendsTheWholeRpmWordAndReadsFourteenBits) {
    TZefroData data;
    data.FirmwareVersion = 0x30;
    data.RPM = 56100;  // 400 rpm, 0xDB24
    data.InjType = 3;
    data.RPMsource = 2;
    data.LambdaType = 6;
    data.ExternalEmulator = 1;
    data.TuningMode = 1;
    data.MasterMode = 1;
    data.T = 142;
    data.InjTypeName = 28;
    data.EngineCubicCapacity = 1998;
    data.NozzleSize = 36;
    data.PressureSensorType = 3;
    std::array<uint8_t, 28> frame{};
    protocol::ComposeBlock(data, protocol::ESource::ConfigBlock, frame);
    const Bytes expected{0b01000011, 0, 0b01000110, 0b10001000, 142, 0xDB, 0x24, 28, 0x07, 0xCE};
    // Compares bytes 2 through 11: the flag bytes, T, the RPM word, InjTypeName and the capacity.
    EXPECT_EQ(Bytes(frame.begin() + 2, frame.begin() + 12), expected);
    EXPECT_EQ(frame[18], 36);
    EXPECT_EQ(frame[26], 3);

    TZefroData back;
    back.FirmwareVersion = 0x30;
    protocol::StoreBlock(back, protocol::ESource::ConfigBlock, frame);
    EXPECT_EQ(back.RPM, 56100 & 0x3FFF);
    EXPECT_EQ(protocol::FindListRow(*protocol::ValueListOf("RPM"), back.RPM), 0);
    // NozzleSize 36 and the other single-byte fields come back whole; only RPM loses bits.
    EXPECT_EQ(back.NozzleSize, 36);
    EXPECT_EQ(back.LambdaType, 6);
    EXPECT_EQ(back.MasterMode, 1);
}

// FindInjector looks a row up by its code and returns nullptr for an unknown one, such as 29.
// Names are compared exactly, so the trailing space in "KOLTEC " matters.
TEST(InjectorCatalogue, ClassesProfilesAndTheirBytes) {
    const struct {
        uint8_t Code;
        const char* Name;
        uint8_t Class;
        uint8_t Profile;
        // clang-format off
    } cases[] = {
        {0, "MATRIX (5ohms)", 3, 11}, {15, "NXGAS (1ohm)", 0, 0}, {20, "KOLTEC ", 0, 0},
        {21, "TARMIX SKYLON IG3(E3)", 3, 2}, {28, "MATRIX (2ohms)", 3, 12}, {6, "MWM-FOCUS", 1, 0},
        {17, "Vorin-mono (3ohms)", 2, 0}, {26, "-", 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto* row = config::FindInjector(c.Code);
        ASSERT_NE(row, nullptr) << int{c.Code};
        EXPECT_STREQ(row->Name, c.Name);
        EXPECT_EQ(row->Class, c.Class) << c.Name;
        EXPECT_EQ(row->Profile, c.Profile) << c.Name;
    }
    EXPECT_EQ(config::FindInjector(29), nullptr);
    // Every class-3 model names a profile, the others none.
    for (const auto& row : config::InjectorNameTable())
        EXPECT_EQ(row.Profile != 0, row.Class == 3) << row.Name;

    ASSERT_EQ(config::InjectorProfileTable().size(), 16u);
    // The 16 profiles each encode to 12 bytes. Entry 11 is pinned whole and entry 15 only by its
    // last byte.
    EXPECT_EQ(config::EncodeProfile(config::InjectorProfileTable()[11]),
              (std::array<uint8_t, 12>{0x01, 0xE6, 38, 7, 10, 10, 0x52, 0x60, 0, 255, 0x01, 0x76}));
    EXPECT_EQ(config::EncodeProfile(config::InjectorProfileTable()[15])[11], 187);
    EXPECT_EQ(config::PressureSensorName(4), "TX-30-ATM");
    // Codes 0 and 5 are outside the sensor names and give an empty string.
    EXPECT_TRUE(config::PressureSensorName(0).empty());
    EXPECT_TRUE(config::PressureSensorName(5).empty());
}

TEST(ConfigCalculations, SuggestedNozzle) {
    const struct {
        double Kw;
        int Count;
        int InjSystem;
        bool Cng;
        double Mm;
        // clang-format off
    } cases[] = {
        {66, 4, 1, false, 66 * 15.0 / 11.0 * 0.031 / 4 + 1.31},
        {66, 4, 2, false, 66 * 15.0 / 11.0 * 0.031 / 4 + 1.21},
        {66, 4, 3, true, 66 * 15.0 / 11.0 * 0.031 / 4 + 1.21},
        {150, 8, 0, false, 150 * 15.0 / 11.0 * 0.031 / 8 + 1.31},
        {0, 3, 1, false, 1.31},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto mm = config::SuggestNozzle(c.Kw, c.Count, c.InjSystem, c.Cng);
        ASSERT_TRUE(mm.has_value());
        EXPECT_NEAR(*mm, c.Mm, 1e-9);
    }
    // Injector counts 3, 4 and 8 give a suggestion, while 0, 2, 7 and 9 give none.
    for (int count : {0, 2, 7, 9})
        EXPECT_FALSE(config::SuggestNozzle(66, count, 1, false).has_value()) << count;
    // HorsePower uses the same 15/11 factor: 66 kW gives 90.
    EXPECT_NEAR(config::HorsePower(66), 90.0, 1e-9);
}

// TextToWord takes a whole number: a leading space is accepted, while a sign, letters or empty
// text give 0, and 70000 is clamped to 65535. TextToTicks accepts a comma or a point. At 187 ticks
// per unit, 3.00 gives 561 and 2,50 gives 467.5, which comes out as 468. A whole number such as
// 1598 ends at 65535, and trailing text as in "1,2x" gives 0.
TEST(ConfigCalculations, NumberFieldsTakeTheirTextOrZero) {
    const struct {
        const char* Text;
        int32_t Word;
        int32_t Ticks;
        // clang-format off
    } cases[] = {
        {"1598", 1598, 65535}, {" 998", 998, 65535}, {"abc", 0, 0}, {"", 0, 0}, {"-5", 0, 0},
        {"70000", 65535, 65535}, {"2,50", 0, 468}, {"3.00", 0, 561}, {"0,00", 0, 0}, {"1,2x", 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(config::TextToWord(c.Text), c.Word);
        EXPECT_EQ(config::TextToTicks(c.Text), c.Ticks);
    }
}

// Lists such as LowPD, NozzleSize and PressureSensorType may be left empty for the older write,
// while the keys in the loop below may not.
TEST(ConfigCalculations, OnlyTheListsWithoutDefaultsAreRequired) {
    // The injector count has no safe default: mask 0 switches every gas injector off.
    for (const char* key : {"T", "RPM", "MicroInjectionTime", "InjTypeName", "InjSW"})
        EXPECT_TRUE(config::RequiredForOldWrite(key));
    for (const char* key : {"LowPD", "NozzleSize", "PressureSensorType"})
        EXPECT_FALSE(config::RequiredForOldWrite(key));
}

}  // namespace
