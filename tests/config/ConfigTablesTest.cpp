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

uint32_t FieldWidthMask(const protocol::TConfigField& f) {
    const int bits = f.Bits > 8 ? 16 : f.Bits;
    return (1u << bits) - 1u;
}

TEST(ValueLists, EveryItemFitsItsFieldAndReadsBackToItself) {
    int lists = 0;
    for (const auto& f : protocol::ConfigFields()) {
        if (f.List == nullptr) continue;
        ++lists;
        const auto& list = *f.List;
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
            protocol::SetFieldValue(data, f.Field, v);
            EXPECT_EQ(protocol::FindListRow(list, protocol::GetFieldValue(data, f.Field)), static_cast<int>(i))
                << f.Key << " item " << list.Items[i].Text;
        }
    }
    EXPECT_GT(lists, 30);
}

TEST(ValueLists, ReadingBackSelectsByValueWithinTheComparedBits) {
    const auto& rpm = *protocol::ValueListOf("RPM");
    const auto& nozzle = *protocol::ValueListOf("NozzleSize");
    const auto& heating = *protocol::ValueListOf("MinTredForGasInjHeating");
    const struct {
        const protocol::TValueList& List;
        int32_t Stored;
        int Row;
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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.List.Name) + " " + std::to_string(c.Stored));
        EXPECT_EQ(protocol::FindListRow(c.List, c.Stored), c.Row);
    }
    EXPECT_EQ(rpm.Offered, 9);
    EXPECT_EQ(nozzle.Offered, 21);
    EXPECT_EQ(heating.Offered, 10);
    EXPECT_EQ(protocol::ListValue(nozzle, -1, 36), 36);
}

TEST(ValueLists, CountListFollowsTheHardwareChannels) {
    const std::pair<uint8_t, int> cases[] = {{0, -1}, {4, 2}, {6, 4}, {8, 5}, {5, -1}};
    for (const auto& [hw, items] : cases) EXPECT_EQ(protocol::CountItemsForHardware(hw), items) << int{hw};
}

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
    EXPECT_EQ(Bytes(frame.begin() + 2, frame.begin() + 12), expected);
    EXPECT_EQ(frame[18], 36);
    EXPECT_EQ(frame[26], 3);

    TZefroData back;
    back.FirmwareVersion = 0x30;
    protocol::StoreBlock(back, protocol::ESource::ConfigBlock, frame);
    EXPECT_EQ(back.RPM, 56100 & 0x3FFF);
    EXPECT_EQ(protocol::FindListRow(*protocol::ValueListOf("RPM"), back.RPM), 0);
    EXPECT_EQ(back.NozzleSize, 36);
    EXPECT_EQ(back.LambdaType, 6);
    EXPECT_EQ(back.MasterMode, 1);
}

TEST(InjectorCatalogue, ClassesProfilesAndTheirBytes) {
    const struct {
        uint8_t Code;
        const char* Name;
        uint8_t Class;
        uint8_t Profile;
    } cases[] = {
        {0, "MATRIX (5ohms)", 3, 11}, {15, "NXGAS (1ohm)", 0, 0}, {20, "KOLTEC ", 0, 0},
        {21, "TARMIX SKYLON IG3(E3)", 3, 2}, {28, "MATRIX (2ohms)", 3, 12}, {6, "MWM-FOCUS", 1, 0},
        {17, "Vorin-mono (3ohms)", 2, 0}, {26, "-", 0, 0},
    };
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
    EXPECT_EQ(config::EncodeProfile(config::InjectorProfileTable()[11]),
              (std::array<uint8_t, 12>{0x01, 0xE6, 38, 7, 10, 10, 0x52, 0x60, 0, 255, 0x01, 0x76}));
    EXPECT_EQ(config::EncodeProfile(config::InjectorProfileTable()[15])[11], 187);
    EXPECT_EQ(config::PressureSensorName(4), "TX-30-ATM");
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
    } cases[] = {
        {66, 4, 1, false, 66 * 15.0 / 11.0 * 0.031 / 4 + 1.31},
        {66, 4, 2, false, 66 * 15.0 / 11.0 * 0.031 / 4 + 1.21},
        {66, 4, 3, true, 66 * 15.0 / 11.0 * 0.031 / 4 + 1.21},
        {150, 8, 0, false, 150 * 15.0 / 11.0 * 0.031 / 8 + 1.31},
        {0, 3, 1, false, 1.31},
    };
    for (const auto& c : cases) {
        const auto mm = config::SuggestNozzle(c.Kw, c.Count, c.InjSystem, c.Cng);
        ASSERT_TRUE(mm.has_value());
        EXPECT_NEAR(*mm, c.Mm, 1e-9);
    }
    for (int count : {0, 2, 7, 9}) EXPECT_FALSE(config::SuggestNozzle(66, count, 1, false).has_value()) << count;
    EXPECT_NEAR(config::HorsePower(66), 90.0, 1e-9);
}

TEST(ConfigCalculations, NumberFieldsTakeTheirTextOrZero) {
    const struct {
        const char* Text;
        int32_t Word;
        int32_t Ticks;
    } cases[] = {
        {"1598", 1598, 65535}, {" 998", 998, 65535}, {"abc", 0, 0}, {"", 0, 0}, {"-5", 0, 0},
        {"70000", 65535, 65535}, {"2,50", 0, 468}, {"3.00", 0, 561}, {"0,00", 0, 0}, {"1,2x", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(config::TextToWord(c.Text), c.Word);
        EXPECT_EQ(config::TextToTicks(c.Text), c.Ticks);
    }
}

TEST(ConfigCalculations, OnlyTheListsWithoutDefaultsAreRequired) {
    for (const char* key : {"T", "RPM", "MicroInjectionTime", "InjTypeName"}) EXPECT_TRUE(config::RequiredForOldWrite(key));
    for (const char* key : {"LowPD", "NozzleSize", "InjSW", "PressureSensorType"})
        EXPECT_FALSE(config::RequiredForOldWrite(key));
}

}  // namespace
