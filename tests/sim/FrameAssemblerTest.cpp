#include <gtest/gtest.h>

#include "Controller.h"
#include "SimFrame.h"

namespace {

std::vector<sim::Bytes> Cut(const sim::Bytes& stream) {
    sim::FrameAssembler assembler(&sim::Controller::RequestLength);
    std::vector<sim::Bytes> frames;
    for (uint8_t b : stream)
        if (auto f = assembler.Feed(b)) frames.push_back(*f);
    return frames;
}

TEST(FrameAssembler, CutsRequestsAndSkipsWhatIsNotOne) {
    const sim::Bytes version{0xC0, 0x01, 0x01, 0xC2};
    const sim::Bytes readings{0xC0, 0x05, 0x05, 0xCA};
    const struct {
        sim::Bytes Stream;
        size_t Frames;
    } cases[] = {
        {version, 1},
        {{0x00, 0xC0, 0x01, 0x01, 0xC2}, 1},        // stray byte before
        {{0xC0, 0xC0, 0x05, 0x05, 0xCA}, 1},        // a lead byte that starts nothing
        {{0xC0, 0x01, 0x01, 0xC3}, 0},              // bad checksum
        {{0xC0, 0x01, 0x01, 0xC2, 0xC0, 0x05, 0x05, 0xCA}, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(Cut(c.Stream).size(), c.Frames);
    EXPECT_EQ(Cut(readings).at(0), readings);
}

TEST(SimController, RepliesHaveTheTableLengthAndAValidChecksum) {
    sim::Controller controller({0x15, 'D'});
    const auto version = controller.Handle({0xC0, 0x01, 0x01, 0xC2});
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, (sim::Bytes{0xD0, 0x01, 0x15, 0xE6}));
    const auto readings = controller.Handle({0xC0, 0x05, 0x05, 0xCA});
    ASSERT_TRUE(readings);
    EXPECT_EQ(readings->size(), 27u);
    EXPECT_TRUE(sim::ChecksumOk(*readings));
}

}  // namespace
