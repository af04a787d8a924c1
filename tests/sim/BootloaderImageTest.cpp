// The bootloader's image: blocks go into erased flash only, a described image starts its
// application only when whole and brings its identity, the line cut loses one block once.

#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace {

using simtest::Ask;
using simtest::Make;

// A program request: BC E6 and the 36 bytes.
sim::Bytes Block(const sim::Bytes& data) {
    // Every request is 38 bytes: the BC E6 lead and code, then 36 data bytes. Data shorter than 36
    // leaves the rest at the 0x5A fill, and anything past 36 is dropped, so Block({1}) is BC E6 01
    // followed by 35 fill bytes.
    sim::Bytes b(38, 0x5A);
    b[0] = 0xBC;
    b[1] = 0xE6;
    for (size_t i = 0; i < data.size() && i < 36; ++i) b[2 + i] = data[i];
    return b;
}

// A header describing an image of n blocks of firmware 15, letter E.
sim::Bytes Header(uint8_t n, uint8_t firmware = 0x15) {
    // Six bytes plus the 19-character text make 25 bytes, so the header fits inside one block's
    // 36.
    sim::Bytes h{'Z', 'F', 0, n, firmware, 'E'};
    for (char ch : std::string("09:08:07Jan 02 2015")) h.push_back(static_cast<uint8_t>(ch));
    return h;
}

class BootImage : public testing::Test {
protected:
    sim::Controller c = Make(0x30, 'F');
    void Erase() {
        Ask(c, {0xC0, 0xE2, 0x01});
        Ask(c, {0xBC, 0xE2, 0x00});
        // Without the two BC E3 requests, as in RefusesAForeignHeaderAndBlocksIntoFlashNotErased,
        // the blocks that follow are answered 2, not erased.
        Ask(c, {0xBC, 0xE3, 0x01});
        Ask(c, {0xBC, 0xE3, 0x00});
        Ask(c, {0xBC, 0xE2, 0x00});
    }
    bool Restarts() {
        Ask(c, {0xBC, 0xEE, 0x00});
        // The restart request gets no reply; only the state shows whether the controller left the
        // bootloader.
        return !c.State().InBootloader;
    }
};

TEST_F(BootImage, ADescribedImageStartsOnlyWhenWholeAndBringsItsIdentity) {
    Erase();
    EXPECT_EQ(Ask(c, Block(Header(3))).at(1), 0xFF) << "the first block after the init is the header";
    EXPECT_EQ(Ask(c, Block({1})).at(2), 0);
    EXPECT_FALSE(Restarts()) << "two of three blocks";
    Ask(c, {0xBC, 0xE2, 0x00});
    Ask(c, Block(Header(3)));
    Ask(c, Block({1}));
    EXPECT_EQ(Ask(c, Block({2})).at(2), 0);
    // The header counts as the first of its three blocks, so this third data block is the image's
    // fourth and is refused.
    EXPECT_EQ(Ask(c, Block({3})).at(2), 3) << "beyond the image";
    // 108 bytes: the header block and the two blocks after it.
    EXPECT_EQ(c.State().Image.size(), 3u * 36);
    EXPECT_TRUE(Restarts());
    EXPECT_EQ(Ask(c, {0xC0, 0x01, 0x01}).at(2), 0x15);
    EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x00}).at(2), 'E');
    // The identity now comes from the header: its firmware, its letter and its text, which begins
    // with '0'.
    EXPECT_EQ(Ask(c, {0xC0, 0x02, 0x02}).at(2), '0');
}

TEST_F(BootImage, RefusesAForeignHeaderAndBlocksIntoFlashNotErased) {
    Ask(c, {0xC0, 0xE2, 0x01});
    Ask(c, {0xBC, 0xE2, 0x00});
    // A header for firmware 0x13 is refused with 1.
    EXPECT_EQ(Ask(c, Block(Header(3, 0x13))).at(2), 1);
    Ask(c, {0xBC, 0xE2, 0x00});
    EXPECT_EQ(Ask(c, Block(Header(3))), simtest::Frame({0xBD, 0xFF, 0x00})) << "looked at, not programmed";
    EXPECT_EQ(Ask(c, Block({1})).at(2), 2) << "not erased";
    EXPECT_TRUE(c.State().Image.empty());
    EXPECT_TRUE(Restarts()) << "the old application is still there";
}

TEST_F(BootImage, TheLineCutLosesOneBlockOnce) {
    // The cut falls after the first block, the header. The reply to the next block never comes,
    // and the image holds 36 bytes.
    c.State().CutAfterBlock = 1;
    Erase();
    EXPECT_EQ(Ask(c, Block(Header(2))).size(), 4u);
    EXPECT_TRUE(Ask(c, Block({1})).empty()) << "lost";
    EXPECT_EQ(c.State().Image.size(), 36u);
    // The transfer starts over from the init and the header, as after the partial image in the
    // first test.
    Ask(c, {0xBC, 0xE2, 0x00});
    Ask(c, Block(Header(2)));
    EXPECT_EQ(Ask(c, Block({1})).at(2), 0) << "once only";
    EXPECT_TRUE(Restarts());
}

}  // namespace
