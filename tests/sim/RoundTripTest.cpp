// What is written reads back the same, per firmware family and revision, whichever command
// wrote it; the blocks and the numbered parameters are two views of one configuration.

#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace {

using simtest::Ask;
using simtest::Make;

sim::Bytes Seq(uint8_t first, size_t n, uint8_t step = 7) {
    sim::Bytes b;
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(first + step * i));
    return b;
}

sim::Bytes Cat(sim::Bytes head, const sim::Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

struct RoundTrip {
    const char* Name;
    uint8_t Firmware;
    char Revision;
    sim::Bytes Write;  // without checksum
    sim::Bytes Read;   // without checksum
    size_t At;         // where the value starts in the read reply
    sim::Bytes Value;  // what must be there
};

TEST(RoundTrip, WhatIsWrittenReadsBack) {
    const sim::Bytes block = Seq(0x21, 25);  // every bit of the current firmware's block
    const sim::Bytes line = Seq(0x03, 40, 5);
    const sim::Bytes table = Seq(0xF6, 20, 3);
    const sim::Bytes model = Seq(0x10, 20, 9);
    // clang-format off
    const RoundTrip cases[] = {
        {"byte parameter", 0x30, 'F', {0xC0, 0x08, 0x1D, 0x5A}, {0xC0, 0x07, 0x1D}, 3, {0x5A}},
        {"byte parameter", 0x14, 'C', {0xC0, 0x08, 0x13, 0x05}, {0xC0, 0x07, 0x13}, 3, {0x05}},
        {"byte parameter", 0x13, 'B', {0xC0, 0x08, 0x09, 0x40}, {0xC0, 0x07, 0x09}, 3, {0x40}},
        {"word parameter", 0x30, 'F', {0xC0, 0x52, 0x12, 0x09, 0xC4}, {0xC0, 0x51, 0x12}, 3, {0x09, 0xC4}},
        {"word parameter", 0x15, 'E', {0xC0, 0x52, 0x07, 0x06, 0x40}, {0xC0, 0x51, 0x07}, 3, {0x06, 0x40}},
        // Base block: the write carries the mask before the flags, the read the flags first.
        {"base block", 0x14, 'C', {0xC0, 0x04, 0x64, 0xDB, 0x24, 0x3F, 0x95}, {0xC0, 0x03, 0x03}, 2,
         {0x64, 0xDB, 0x24, 0x95, 0x3F}},
        {"base block", 0x15, 'E', {0xC0, 0x04, 0x4D, 0x36, 0xC8, 0xFF, 0x60}, {0xC0, 0x03, 0x03}, 2,
         {0x4D, 0x36, 0xC8, 0x60, 0xFF}},
        // The previous generation reports its channels (4: 01) above the speed's 14 bits.
        {"base block", 0x13, 'B', {0xC0, 0x04, 0x61, 0xF6, 0xC8, 0x0F, 0x04}, {0xC0, 0x03, 0x03}, 2,
         {0x61, 0x76, 0xC8, 0x04, 0x0F}},
        {"configuration block", 0x30, 'F', Cat({0xC0, 0xD9}, block), {0xC0, 0xD8, 0xD8}, 2, block},
        {"configuration block", 0x30, 'B', Cat({0xC0, 0xD9}, block), {0xC0, 0xD8, 0xD8}, 2, block},
        // The block writes the numbered parameters it carries, and the parameters show in it.
        {"block -> injector byte 2", 0x30, 'F', Cat({0xC0, 0xD9}, block), {0xC0, 0x07, 0x02}, 3, {block[7]}},
        {"block -> power word 6", 0x30, 'F', Cat({0xC0, 0xD9}, block), {0xC0, 0x51, 0x06}, 3, {block[10], block[11]}},
        {"byte 28 -> block byte 26", 0x30, 'F', {0xC0, 0x08, 0x1C, 0x04}, {0xC0, 0xD8, 0xD8}, 26, {0x04}},
        {"byte 21 -> flags C bit 3", 0x30, 'F', {0xC0, 0x08, 0x15, 0x00}, {0xC0, 0xD8, 0xD8}, 5, {0x02}},
        {"model parameter", 0x30, 'F', {0xC0, 0x16, 0x01, 0x04, 0xCD}, {0xC0, 0x10, 0x10}, 2, {0x04, 0xCD}},
        {"model parameter", 0x14, 'C', {0xC0, 0x16, 0x4A, 0x00, 0x07}, {0xC0, 0x12, 0x4A}, 3, {0x00, 0x07}},
        {"model block", 0x13, 'B', Cat({0xC0, 0x11}, model), {0xC0, 0x10, 0x10}, 2, model},
        {"idle points", 0x30, 'F', Cat({0xC0, 0xC1}, Seq(1, 8)), {0xC0, 0xC0, 0x00}, 2, Seq(1, 8)},
        {"model points", 0x30, 'F', Cat({0xC0, 0xD5, 0x01}, line), {0xC0, 0xD4, 0x01}, 2, line},
        {"template points", 0x30, 'D', Cat({0xC0, 0x96, 0x00}, line), {0xC0, 0x95, 0x00}, 2, line},
        {"pressure corrections", 0x30, 'F', Cat({0xC0, 0xD1}, table), {0xC0, 0xD0, 0x00}, 2, table},
        {"pressure corrections", 0x15, 'E', Cat({0xC0, 0xD1}, table), {0xC0, 0xD0, 0x00}, 2, table},
        {"manifold corrections", 0x30, 'F', Cat({0xC0, 0x98}, table), {0xC0, 0x97, 0x00}, 2, table},
        {"gas temperature corrections", 0x30, 'D', Cat({0xC0, 0xD3}, table), {0xC0, 0xD2, 0x00}, 2, table},
        {"speed corrections", 0x14, 'C', Cat({0xC0, 0xDA}, table), {0xC0, 0xDB, 0x00}, 2, table},
        {"gas injector table", 0x30, 'D', Cat({0xC0, 0x94}, Seq(0xF8, 8, 2)), {0xC0, 0x93, 0x00}, 2, Seq(0xF8, 8, 2)},
        {"level thresholds 1", 0x30, 'F', {0xC0, 0x37, 200, 143, 92, 40, 0}, {0xC0, 0x35, 0x00}, 2, {200, 143, 92, 40}},
        {"level thresholds 2", 0x15, 'E', {0xC0, 0x38, 0x15, 0x2F, 0x3D, 0x48, 0}, {0xC0, 0x36, 0x00}, 2,
         {0x15, 0x2F, 0x3D, 0x48}},
        {"memory word", 0x30, 'F', {0xC0, 0x32, 0x00, 0x72, 0x03, 0xE8}, {0xC0, 0x31, 0x00, 0x72}, 4, {0x03, 0xE8}},
        {"memory byte", 0x13, 'B', {0xC0, 0x34, 0x00, 0x01, 0x07}, {0xC0, 0x33, 0x00, 0x01}, 4, {0x07}},
        {"stored map bin", 0x30, 'F', {0xC0, 0xDF, 0x05, 0x81, 0x23}, {0xC0, 0xDC, 0x05}, 2, {0x81, 0x23}},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Name << " on " << std::hex << int(k.Firmware) << k.Revision);
        auto c = Make(k.Firmware, k.Revision);
        const auto ack = Ask(c, k.Write);
        ASSERT_FALSE(ack.empty()) << "the write is answered";
        const auto reply = Ask(c, k.Read);
        ASSERT_GE(reply.size(), k.At + k.Value.size());
        EXPECT_EQ(sim::Bytes(reply.begin() + static_cast<long>(k.At),
                             reply.begin() + static_cast<long>(k.At + k.Value.size())),
                  k.Value);
    }
}

// Petrol and gas map pages are views of the points in memory, up to the counts.
TEST(RoundTrip, MapPagesShowThePointsInMemoryUpToTheirCounts) {
    auto c = Make(0x30, 'F');
    auto& s = c.State();
    s.Memory[sim::mem::MapCounts] = 20;
    s.Memory[sim::mem::MapCounts + 1] = 1;
    for (int i = 0; i < 20; ++i)
        s.SetMemWord(static_cast<uint16_t>(sim::mem::PetrolPoints + 2 * i),
                     static_cast<uint16_t>(0x4000 + i));
    s.SetMemWord(sim::mem::GasPoints, 0x4242);
    const auto page1 = Ask(c, {0xC0, 0xD6, 0x01});
    EXPECT_EQ(page1[2] << 8 | page1[3], 0x4010);    // point 16
    EXPECT_EQ(page1[8] << 8 | page1[9], 0x4013);    // point 19, the last
    EXPECT_EQ(page1[10] << 8 | page1[11], 0xFFFF);  // beyond the count
    const auto gas = Ask(c, {0xC0, 0xD7, 0x00});
    EXPECT_EQ(gas[2] << 8 | gas[3], 0x4242);
    Ask(c, {0xC0, 0xDE, 0x01});
    EXPECT_EQ(s.Memory[sim::mem::MapCounts], 0) << "0xDE 1 clears the petrol map";
    EXPECT_EQ(s.Memory[sim::mem::MapCounts + 1], 1) << "and leaves the gas map";
}

}  // namespace
