// The previous generation's set, the bootloader (probe, upgrade, interrupted upgrade) and the
// next generation's probe.

#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace {

using simtest::Ask;
using simtest::Frame;
using simtest::Make;

// A six-channel controller of firmware 0x13 answers with its own reply lengths: six bytes for the
// work type, and code 2 in the top two bits of base block byte 3.
TEST(PreviousGeneration, AnswersItsOwnCommandSet) {
    auto c = Make(0x13, 'B', 6);
    EXPECT_EQ(Ask(c, {0xC0, 0x01, 0x01}).at(2), 0x13);
    const auto fuel = Ask(c, {0xC0, 0x20, 0x05});
    EXPECT_EQ(fuel.size(), 6u) << "the work type has a six-byte reply here";
    EXPECT_EQ(Ask(c, {0xC0, 0x03, 0x03}).at(3) >> 6, 2) << "six channels";
    EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x01}).size(), 4u);
    // Each code, sent with itself as the argument, gets no reply on this generation, so the reply
    // comes back empty.
    for (uint8_t code : {0xD8, 0x3F, 0x40, 0x51, 0x12, 0xD6})
        EXPECT_TRUE(Ask(c, {0xC0, code, code}).empty()) << int(code);
}

// Firmware 0x35 and 0x40 answer only the probe led by 0xC1, with a 0xD1 frame that carries the
// firmware byte; the 0xC0 version request goes unanswered.
TEST(NextGeneration, AnswersOnlyItsProbe) {
    for (uint8_t fw : {0x35, 0x40}) {
        auto c = Make(fw);
        EXPECT_EQ(Ask(c, {0xC1, 0x01, 0x01}), Frame({0xD1, 0x01, fw}));
        EXPECT_TRUE(Ask(c, {0xC0, 0x01, 0x01}).empty());
    }
}

// Every test gets a fresh family 30 revision F controller in c; Block returns 38 bytes, the BC E6
// lead followed by the fill byte.
class Bootloader : public testing::Test {
protected:
    sim::Controller c = Make(0x30, 'F');
    sim::Bytes Block(uint8_t fill) {
        sim::Bytes b{0xBC, 0xE6};
        b.resize(38, fill);
        return b;
    }
    // Request 0xE2 from the application switches the controller to the bootloader; the ASSERT
    // stops a test there if the switch failed, since every later step needs the bootloader.
    void EnterFromTheApplication() {
        EXPECT_EQ(Ask(c, {0xC0, 0xE2, 0x01}).size(), 4u);
        ASSERT_TRUE(c.State().InBootloader);
    }
};

TEST_F(Bootloader, AnswersTheProbesAndNothingOfTheApplication) {
    EnterFromTheApplication();
    // The bootloader answers both probe leads, 0xBC and 0xBA, with replies led by 0xBD and 0xBB.
    EXPECT_EQ(Ask(c, {0xBC, 0xE1, 0xE1}), Frame({0xBD, 0xE1, 2, 1, 0}));
    EXPECT_EQ(Ask(c, {0xBA, 0xE1, 0xE1}), Frame({0xBB, 0xE1, 2, 1, 0}));
    EXPECT_TRUE(Ask(c, {0xC0, 0x01, 0x01}).empty());
    EXPECT_TRUE(Ask(c, {0xC0, 0x05, 0x05}).empty());
}

// Parameter 4 is set to 0x42 first, so reading 57 after the reset shows that the upgrade erased
// the settings.
TEST_F(Bootloader, AcceptsAnUpgradeAndRestartsTheApplicationWithFactorySettings) {
    Ask(c, {0xC0, 0x08, 0x04, 0x42});
    EnterFromTheApplication();
    EXPECT_EQ(Ask(c, {0xBC, 0xE2, 0x00}), Frame({0xBD, 0xE2, 0x00}));
    // The first block after the E2 request is taken as the header and is answered FF 00 rather
    // than with a block status.
    EXPECT_EQ(Ask(c, Block(0x11)), Frame({0xBD, 0xFF, 0x00})) << "the header block";
    EXPECT_EQ(Ask(c, {0xBC, 0xE3, 0x01}).size(), 4u);
    EXPECT_EQ(Ask(c, {0xBC, 0xE3, 0x00}).size(), 4u);
    EXPECT_EQ(Ask(c, {0xBC, 0xE8, 0x01}).at(2), 1) << "write defaults echoed";
    EXPECT_EQ(Ask(c, {0xBC, 0xE4, 0x00}).size(), 4u);
    EXPECT_EQ(Ask(c, {0xBC, 0xE2, 0x00}).size(), 4u);
    // Each data block is acknowledged with 0 in byte 2.
    for (uint8_t fill : {0x11, 0x22, 0x33}) EXPECT_EQ(Ask(c, Block(fill)).at(2), 0);
    EXPECT_TRUE(Ask(c, {0xBC, 0xEE, 0x00}).empty()) << "the reset is not answered";
    EXPECT_FALSE(c.State().InBootloader);
    EXPECT_EQ(Ask(c, {0xC0, 0x01, 0x01}).at(2), 0x30);
    EXPECT_EQ(Ask(c, {0xC0, 0x07, 0x04}).at(3), 57) << "the erased EEPROM brought the factory value back";
}

// The sequence stops after E3 00 with no data blocks, so the reset E E finds no application: the
// controller stays in the bootloader and still answers the probe with six bytes.
TEST_F(Bootloader, StaysAfterAnInterruptedUpgrade) {
    EnterFromTheApplication();
    Ask(c, {0xBC, 0xE2, 0x00});
    Ask(c, Block(0x11));
    Ask(c, {0xBC, 0xE3, 0x00});
    Ask(c, {0xBC, 0xEE, 0x00});
    EXPECT_TRUE(c.State().InBootloader) << "no application after the erase";
    EXPECT_EQ(Ask(c, {0xBC, 0xE1, 0xE1}).size(), 6u);
}

}  // namespace
