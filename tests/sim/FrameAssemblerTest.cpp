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
        // clang-format off
    } cases[] = {
        {version, 1},
        {{0x00, 0xC0, 0x01, 0x01, 0xC2}, 1},        // stray byte before
        {{0xBC, 0xC0, 0x05, 0x05, 0xCA}, 1},        // a lead byte that starts nothing here
        {{0xC0, 0xC0, 0x05, 0x05, 0xCA}, 0},        // C0 C0 is the idle-point read: cut whole, bad sum
        {{0xC0, 0x01, 0x01, 0xC3}, 0},              // bad checksum
        {{0xC0, 0x01, 0x01, 0xC2, 0xC0, 0x05, 0x05, 0xCA}, 2},
        {{0xBC, 0xE1, 0xE1, 0x7E, 0xBA, 0xE1, 0xE1, 0x7C, 0xC1, 0x01, 0x01, 0xC3}, 3},  // other leads
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(Cut(c.Stream).size(), c.Frames);
    EXPECT_EQ(Cut(readings).at(0), readings);
}

TEST(FrameAssembler, CutsLongFramesWholeWhateverTheMode) {
    // A 28-byte configuration block write and a 39-byte program block, each followed by a request.
    sim::Bytes block{0xC0, 0xD9};
    block.resize(27, 0x11);
    block = sim::Sealed(block);
    sim::Bytes program{0xBC, 0xE6};
    program.resize(38, 0xC0);
    program = sim::Sealed(program);
    for (const auto& first : {block, program}) {
        sim::Bytes stream = first;
        stream.insert(stream.end(), {0xC0, 0x01, 0x01, 0xC2});
        const auto frames = Cut(stream);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], first);
    }
}

}  // namespace
