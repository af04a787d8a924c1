// The advanced sheet's values without a controller: the channel rows by injector count, the
// switches and their mask, the injection-system items of value 38 and the texts of the counts and
// temperatures.

#include <gtest/gtest.h>

#include "diagnostics/AdvancedDiagnostics.h"

namespace {

using namespace diagnostics;

TEST(AdvancedSheet, ChannelRowsFromFourOnFollowTheInjectorCount) {
    // clang-format off
    const struct { uint8_t InjSW; int LastShown; } cases[] = {
        {0, 3}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {8, 8},
    };
    // clang-format on
    for (const auto& k : cases)
        for (int n = 1; n <= AdvancedChannels; ++n)
            EXPECT_EQ(ChannelRowShown(n, k.InjSW), n <= k.LastShown)
                << "channel " << n << " with " << int(k.InjSW) << " injectors";
}

TEST(AdvancedSheet, TheMaskIsTheSumOfTheSwitchesOnAndReadsBackToThem) {
    TChannelSwitches on{};
    on[2] = true;  // channel 3 alone
    EXPECT_EQ(ChannelMask(on), 0x04);
    on[0] = on[1] = true;
    EXPECT_EQ(ChannelMask(on), 0x07);
    on[7] = true;  // a hidden channel counts too
    EXPECT_EQ(ChannelMask(on), 0x87);
    EXPECT_EQ(ChannelsOf(0x87), on);
    EXPECT_EQ(ChannelMask(ChannelsOf(AllChannelsGas)), 0xFF);
    EXPECT_EQ(ValveArgument(true), 1);
    EXPECT_EQ(ValveArgument(false), 2);
}

TEST(AdvancedSheet, InjectionSystemItemsFromTheTwoBytesOfValue38) {
    // clang-format off
    const struct { uint16_t Value; std::optional<int> Actual, Other; } cases[] = {
        {0x0102, 1, 2},
        {0x0300, 3, 0},
        {0x0401, std::nullopt, 1},  // outside 0..3: no selection
        {0x00FF, 0, std::nullopt},
    };
    // clang-format on
    for (const auto& k : cases) {
        const TInjSystemItems items = InjSystemItemsOf(k.Value);
        EXPECT_EQ(items.Actual, k.Actual) << std::hex << k.Value;
        EXPECT_EQ(items.Other, k.Other) << std::hex << k.Value;
    }
}

TEST(AdvancedSheet, TemperaturesFromTheirRawBytesAndTheCountInDecimal) {
    TAdvancedValues v;
    v.EmergencyStarts = 50;
    v.MaxTemperature = 0;          // no reading: "0", not the table's first row
    v.ActualTemperature = 0x1280;  // the low byte only
    EXPECT_EQ(EmergencyStartsText(v), "50");
    EXPECT_EQ(MaxTemperatureText(v), "0");
    EXPECT_EQ(ActualTemperatureText(v), "24.9");  // raw 128: entry 127
    v.MaxTemperature = 60;
    EXPECT_EQ(MaxTemperatureText(v), "54.3");  // entry 195
}

}  // namespace
