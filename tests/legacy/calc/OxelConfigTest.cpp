// The configuration page's encoding: what the choices write, what a record reads back as, the
// injector counts offered, the factory choices and the level sensor thresholds.

#include <gtest/gtest.h>

#include <vector>

#include "legacy/calc/OxelConfig.h"

namespace oxel {
namespace {

// The record as the controller reports back what the values wrote: 14 bits of the RPM code, the
// flags split into their fields, parameter 1 into its nibbles.
TZefroData RecordAsRead(const TConfigWriteValues& v) {
    // Builds the record the controller would report after these values were written, splitting the
    // packed bytes: the flags byte holds the RPM source in bits 5-6, CNG in bit 4, the level
    // sensor in bits 2-3 and the injector kind in bits 0-1, and parameter 1 holds the lambda type
    // in its low nibble.
    TZefroData d;
    d.SwitchTemp = v.Temperature;
    // Only 14 bits of the RPM code come back, so 14024 | 0xC000 reads as 14024.
    d.SwitchRpm = v.Rpm & 0x3FFF;
    d.InjCount = v.InjectorCount;
    d.RpmSource = v.Flags >> 5 & 3;
    d.Cng = (v.Flags & 0x10) != 0;
    d.LevelSensor = v.Flags >> 2 & 3;
    d.InjKind = v.Flags & 3;
    d.InjType = v.InjectorType;
    d.LambdaType = v.Param1 & 0x0F;
    d.Param1High = v.Param1 >> 4;
    d.LowPressDelay = v.LowPressDelay;
    d.LowPressThreshold = v.LowPressThreshold;
    d.NonSequential = v.NonSequential != 0;
    d.PreinjectionOff = v.PreinjectionOff != 0;
    d.PreinjectionLevel = v.PreinjectionLevel;
    return d;
}

// Every list on its first item (0); TConfigChoices{} is used further on as the state where no list
// has a choice.
TConfigChoices Full() {
    TConfigChoices c;
    c.Rpm = c.Temperature = c.InjectorCount = c.RpmSource = c.LevelSensor = c.InjectorType = 0;
    c.Lambda = c.LowPressDelay = c.LowPressThreshold = c.PreinjectionLevel = 0;
    return c;
}

TEST(OxelConfigEncoding, EveryItemOfEveryListReadsBackAsWritten) {
    // One list at a time through all its items, the others on their first item.
    struct TList {
        const char* Name;
        // A pointer to the member of TConfigChoices this list fills, so one loop can step through
        // any list.
        int TConfigChoices::*Field;
        size_t Size;
    };
    const TList lists[] = {
        {"RPM", &TConfigChoices::Rpm, RpmItems().size()},
        {"temperature", &TConfigChoices::Temperature, TemperatureItems().size()},
        {"injector count", &TConfigChoices::InjectorCount, InjectorCountItems().size()},
        {"RPM source", &TConfigChoices::RpmSource, RpmSourceItems().size()},
        {"level sensor", &TConfigChoices::LevelSensor, LevelSensorItems().size()},
        {"injector type", &TConfigChoices::InjectorType, InjectorTypeItems().size()},
        {"lambda", &TConfigChoices::Lambda, LambdaTypeItems().size()},
        {"delay", &TConfigChoices::LowPressDelay, LowPressDelayItems().size()},
        {"threshold", &TConfigChoices::LowPressThreshold, LowPressThresholdItems().size()},
        {"pre-injection", &TConfigChoices::PreinjectionLevel, PreinjectionLevelItems().size()},
    };
    for (const TList& list : lists) {
        for (int i = 0; i < static_cast<int>(list.Size); ++i) {
            TConfigChoices c = Full();
            // Only this list moves off item 0; the three flags vary with i so each takes both
            // values across a list, with NonSequential and PreinjectionOff never set together.
            c.*list.Field = i;
            c.Cng = i % 2 == 1;
            c.NonSequential = i % 3 == 1;
            c.PreinjectionOff = i % 3 == 2;
            // The round trip runs choices to write values to record to choices; TZefroData{} as
            // the current record supplies whatever the choices leave open.
            EXPECT_EQ(ChoicesFromRecord(RecordAsRead(WriteValuesOf(c, TZefroData{}))), c)
                << list.Name << " item " << i;
        }
    }
    // No lambda probe reads back as none.
    TConfigChoices none = Full();
    // -1 on the lambda list means no probe; it must come back as -1, not as item 0.
    none.Lambda = -1;
    EXPECT_EQ(ChoicesFromRecord(RecordAsRead(WriteValuesOf(none, TZefroData{}))), none);
}

TEST(OxelConfigEncoding, ChoicesWriteTheControllersBytes) {
    TZefroData record;
    record.Param1High = 0x0A;
    TConfigChoices c = Full();
    c.Rpm = 6;            // "1600"
    c.Temperature = 2;    // "40"
    c.InjectorCount = 4;  // "8"
    c.RpmSource = 2;
    c.LevelSensor = 3;
    c.InjectorType = InjectorTypeAg;
    c.Cng = true;
    c.Lambda = 5;  // "0,8 - 1,6 V"
    c.LowPressDelay = 10;
    c.LowPressThreshold = 4;
    c.PreinjectionLevel = 3;
    c.NonSequential = true;
    // Worked bytes: RPM item 6 writes 14024 and temperature item 2 writes 97; the flags are source
    // 2 << 5 = 64, CNG 0x10 = 16, level sensor 3 << 2 = 12 and kind 3 for "AG", 95 in all.
    const TConfigWriteValues v = WriteValuesOf(c, record);
    EXPECT_EQ(v.Temperature, 97);
    EXPECT_EQ(v.Rpm, 14024);
    EXPECT_EQ(v.Mask, 0xFF);  // 8 injectors
    EXPECT_EQ(v.Flags, 2 << 5 | 0x10 | 3 << 2 | 3);
    EXPECT_EQ(v.InjectorType, 3);
    EXPECT_TRUE(v.InjectorProfile);
    EXPECT_EQ(v.Param1, 0xA6);  // the high nibble as read, lambda type 6
    EXPECT_EQ(v.LowPressDelay, 15);
    EXPECT_EQ(v.LowPressThreshold, 66);
    EXPECT_EQ(v.PreinjectionLevel, 38);
    EXPECT_EQ(v.NonSequential, 1);
    EXPECT_EQ(v.PreinjectionOff, 0);

    // Kind codes of the other types; only "AG" sends the parameter set.
    const struct {
        int Type;
        int Kind;
    } kinds[] = {{0, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 0}, {6, 0}};
    // Every type other than "AG" maps to its own kind code (types 2 and 4 share kind 2; types 0, 5
    // and 6 give kind 0), and none sends the injector profile.
    for (const auto& k : kinds) {
        c.InjectorType = k.Type;
        EXPECT_EQ(WriteValuesOf(c, record).Flags & 3, k.Kind) << k.Type;
        EXPECT_FALSE(WriteValuesOf(c, record).InjectorProfile) << k.Type;
    }
    // Item 0 of the count list is three injectors, one mask bit each: 0x07.
    c.InjectorCount = 0;
    EXPECT_EQ(WriteValuesOf(c, record).Mask, 0x07);
}

TEST(OxelConfigEncoding, ListsWithoutAChoiceWriteTheirStatedCodeOrTheRecordsValue) {
    TZefroData record;
    record.SwitchTemp = 88;  // no item of the list
    record.SwitchRpm = 5000;
    record.InjCount = 5;
    record.RpmSource = 1;
    record.LevelSensor = 2;
    record.InjType = 9;
    record.InjKind = 1;
    record.Param1High = 3;
    record.LambdaType = 4;
    // With no choice on any list, RPM, temperature, count, source, level sensor and injector type
    // come from the record: count 5 gives mask 0x1F, and the flags 1 << 5 | 2 << 2 | 1 = 41 carry
    // source 1, sensor 2 and kind 1.
    const TConfigWriteValues v = WriteValuesOf(TConfigChoices{}, record);
    EXPECT_EQ(v.Temperature, 88);
    EXPECT_EQ(v.Rpm, 5000);
    EXPECT_EQ(v.InjectorCount, 5);
    EXPECT_EQ(v.Mask, 0x1F);
    EXPECT_EQ(v.Flags, 1 << 5 | 2 << 2 | 1);
    EXPECT_EQ(v.InjectorType, 9);
    EXPECT_FALSE(v.InjectorProfile);
    // The high nibble 3 is the record's; its lambda type 4 is not kept.
    EXPECT_EQ(v.Param1, 0x30);  // no lambda probe: type 0
    // With no choice made, the delay, threshold and pre-injection level come out as 2, 66 and 77.
    EXPECT_EQ(v.LowPressDelay, 2);
    EXPECT_EQ(v.LowPressThreshold, 66);
    EXPECT_EQ(v.PreinjectionLevel, 77);
}

TEST(OxelConfigEncoding, ReadBackMatchesRpmByItsLow14BitsAndTheRestExactly) {
    TZefroData d;
    // RPM items are matched on the low 14 bits: 56100 & 0x3FFF = 6948 reads as item 0 just like
    // 56100, and 14024 with the top two bits set still reads as item 6; 14025 and 0 match no item
    // and give -1.
    const struct {
        uint16_t Rpm;
        int Item;
    } rpms[] = {{56100, 0}, {56100 & 0x3FFF, 0}, {7480, 13}, {14024 | 0xC000, 6}, {14025, -1}, {0, -1}};
    for (const auto& r : rpms) {
        d.SwitchRpm = r.Rpm;
        EXPECT_EQ(ChoicesFromRecord(d).Rpm, r.Item) << r.Rpm;
    }
    d.SwitchTemp = 96;  // next to "40" (97): no item
    d.InjCount = 7;
    d.LambdaType = 0;
    d.LowPressDelay = 11;
    d.LowPressThreshold = 37;
    d.PreinjectionLevel = 0;
    d.InjType = 7;
    // Each field with no matching item reads back as -1; lambda type 0 counts as no probe and so
    // also gives -1.
    const TConfigChoices c = ChoicesFromRecord(d);
    EXPECT_EQ(c.Temperature, -1);
    EXPECT_EQ(c.InjectorCount, -1);
    EXPECT_EQ(c.Lambda, -1);
    EXPECT_EQ(c.LowPressDelay, -1);
    EXPECT_EQ(c.LowPressThreshold, -1);
    EXPECT_EQ(c.PreinjectionLevel, -1);
    EXPECT_EQ(c.InjectorType, -1);
}

TEST(OxelConfigEncoding, InjectorCountsUpToTheChannels) {
    const struct {
        uint8_t Channels;
        std::vector<int> Counts;
    } cases[] = {{0, {}}, {4, {3, 4}}, {6, {3, 4, 5, 6}}, {8, {3, 4, 5, 6, 8}}};
    // The counts offered run from 3 up to the channel count with 7 left out: 8 channels offer 3,
    // 4, 5, 6 and 8, and 0 channels offer none.
    for (const auto& c : cases) {
        EXPECT_EQ(InjectorCountsOffered(c.Channels), c.Counts) << int{c.Channels};
        // The factory count is the largest offered.
        const int item = FactoryChoices(c.Channels).InjectorCount;
        // With no channels the list is empty and the factory item is -1.
        EXPECT_EQ(item, static_cast<int>(c.Counts.size()) - 1);
    }
}

TEST(OxelConfigEncoding, FactoryChoicesWriteTheFactoryCodes) {
    // For 6 channels the largest offered count, 6, is written as the count itself, not as its item
    // index 3.
    const TConfigWriteValues v = WriteValuesOf(FactoryChoices(6), TZefroData{});
    EXPECT_EQ(v.Temperature, 97);
    EXPECT_EQ(v.Rpm, 14024);
    EXPECT_EQ(v.InjectorCount, 6);
    EXPECT_EQ(v.Flags, 1 << 2);  // first source, LPG, "ZRV NIVO", MATRIX
    EXPECT_EQ(v.InjectorType, 0);
    EXPECT_EQ(v.Param1, 0);
    EXPECT_EQ(v.LowPressDelay, 5);
    EXPECT_EQ(v.LowPressThreshold, 38);
    EXPECT_EQ(v.NonSequential + v.PreinjectionOff, 0);
    EXPECT_EQ(v.PreinjectionLevel, 77);
}

// Types 1 and 2 step by 5 downward from 200, 143, 92 and 40, type 3 by 1 upward from 21, 47, 61
// and 72: type 2 steps {1, 2, 3, 4} give 200-5 = 195, 143-10 = 133, 92-15 = 77 and 40-20 = 20.
TEST(OxelLevelSensor, SlidersThresholdBytesAndWords) {
    const struct {
        int Type;
        TThresholdSteps Steps;
        std::array<uint8_t, 4> Bytes;
        std::array<uint16_t, 2> Addresses;
    } cases[] = {
        {1, {0, 0, 0, 0}, {200, 143, 92, 40}, {106, 108}},
        {2, {1, 2, 3, 4}, {195, 133, 77, 20}, {106, 108}},
        {1, {-11, 28, 18, 8}, {255, 3, 2, 0}, {106, 108}},
        {3, {0, 0, 0, 0}, {21, 47, 61, 72}, {110, 112}},
        {3, {1, 2, -3, 183}, {22, 49, 58, 255}, {110, 112}},
    };
    // Each case converts both ways; type 1 steps {-11, 28, 18, 8} land exactly on 255, 3, 2 and 0,
    // the ends of the byte range.
    for (const auto& c : cases) {
        EXPECT_EQ(ThresholdBytes(c.Type, c.Steps), c.Bytes) << c.Type;
        EXPECT_EQ(ThresholdSteps(c.Type, c.Bytes), c.Steps) << c.Type;
        EXPECT_EQ(ThresholdAddresses(c.Type), c.Addresses) << c.Type;
        const auto words = ThresholdWords(c.Bytes);
        // Two thresholds per word with the first byte high: 200 and 143 make 200 << 8 | 143 =
        // 51343.
        EXPECT_EQ(words[0], c.Bytes[0] << 8 | c.Bytes[1]);
        EXPECT_EQ(ThresholdBytesOfWords(words), c.Bytes);
    }
    EXPECT_EQ(FactoryThresholds(2), (std::array<uint8_t, 4>{200, 143, 92, 40}));
    EXPECT_EQ(FactoryThresholds(3), (std::array<uint8_t, 4>{21, 47, 61, 72}));

    // Beyond the byte range a slider gives the nearest byte; a byte between steps the nearer step.
    EXPECT_EQ(ThresholdBytes(1, {41, -23, 0, 0})[0], 0);
    EXPECT_EQ(ThresholdBytes(1, {41, -23, 0, 0})[1], 255);
    // 198 is 2 from 200 and 3 from 195, so it reads as step 0; 197 is 3 from 200 and 2 from 195,
    // so step 1.
    EXPECT_EQ(ThresholdSteps(1, {198, 141, 92, 40})[0], 0);
    EXPECT_EQ(ThresholdSteps(1, {198, 141, 92, 40})[1], 0);
    EXPECT_EQ(ThresholdSteps(1, {197, 140, 92, 40})[0], 1);

    // Slider ranges keep every byte within 0..255.
    EXPECT_EQ(ThresholdStepRange(1, 0).Min, -11);
    EXPECT_EQ(ThresholdStepRange(1, 0).Max, 40);
    EXPECT_EQ(ThresholdStepRange(3, 3).Min, -72);
    EXPECT_EQ(ThresholdStepRange(3, 3).Max, 183);
    // Sensor type 0 has no thresholds.
    EXPECT_FALSE(HasThresholds(0));
    EXPECT_TRUE(HasThresholds(3));
}

}  // namespace
}  // namespace oxel
