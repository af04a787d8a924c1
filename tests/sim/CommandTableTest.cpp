// Every command of every set answers with its table's reply length, the right sync byte and a
// valid checksum; frames of the catalogue get the replies their lengths say.

#include <gtest/gtest.h>

#include "CommandTable.h"
#include "SimTestSupport.h"

namespace {

using simtest::Ask;
using simtest::Frame;
using simtest::Make;

// A controller that answers the set, with every revision gate open or closed.
sim::Controller ControllerFor(sim::CommandSet set, uint8_t firmware, char revision) {
    // Make leaves the application running, and bootloader frames are answered only with
    // InBootloader set, as the silent BC E1 case below shows.
    auto c = Make(firmware, revision);
    if (set == sim::CommandSet::Bootloader) c.State().InBootloader = true;
    return c;
}

// A command set together with the firmware number and revision letter of the controller its
// commands are sent to.
struct Setup {
    sim::CommandSet Set;
    uint8_t Firmware;
    char Revision;
};
// clang-format off
constexpr Setup Setups[] = {
    {sim::CommandSet::Current, 0x30, 'G'}, {sim::CommandSet::Current, 0x30, 'C'},
    {sim::CommandSet::Current, 0x14, 'C'}, {sim::CommandSet::Current, 0x15, 'E'},
    {sim::CommandSet::Previous, 0x13, 'B'}, {sim::CommandSet::Next, 0x40, 'A'},
    {sim::CommandSet::Bootloader, 0x30, 'F'},
};
// clang-format on

TEST(CommandTable, EveryOpenCommandRepliesWithItsLengthSyncAndChecksum) {
    for (const auto& setup : Setups) {
        for (const auto& cmd : sim::Commands(setup.Set)) {
            // Each command gets a fresh controller, so no command sees state left by the one
            // before, such as a restart.
            auto c = ControllerFor(setup.Set, setup.Firmware, setup.Revision);
            // The request is lead, code and zeros up to one byte short of RequestLength. Frame
            // adds that last byte, the checksum, so a four-byte command goes out as Lead, Code, 00
            // and its checksum.
            sim::Bytes request{cmd.Lead, cmd.Code};
            request.resize(cmd.RequestLength - 1u, 0);
            const auto reply = c.Handle(Frame(request));
            SCOPED_TRACE(testing::Message() << std::hex << "fw " << int(setup.Firmware) << setup.Revision
                                            << " command " << int(cmd.Lead) << " " << int(cmd.Code));
            // BC EE is the restart, which gives no reply even when its gate is open.
            const bool restarts = cmd.Lead == 0xBC && cmd.Code == 0xEE;
            if (!sim::GateOpen(cmd.Needs, c.State()) || restarts) {
                EXPECT_FALSE(reply);
                continue;
            }
            // ASSERT ends the test here rather than reading an empty reply below.
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->size(), cmd.ReplyLength);
            // The sync byte follows from the lead alone: C0 gives D0, C1 gives D1, BC gives BD and
            // BA gives BB, as in the catalogue below.
            EXPECT_EQ(reply->front(), sim::ReplySync(cmd.Lead));
            EXPECT_TRUE(sim::ChecksumOk(*reply));
        }
    }
}

TEST(CommandTable, EveryLeadAndCodeHasOneRequestLengthAcrossTheSets) {
    // RequestLength takes no set, so a frame's length follows from its first two bytes whichever
    // set the controller answers. A lead and code shared by two sets must have the same length in
    // both.
    for (auto set : {sim::CommandSet::Current, sim::CommandSet::Previous, sim::CommandSet::Next,
                     sim::CommandSet::Bootloader})
        for (const auto& cmd : sim::Commands(set))
            EXPECT_EQ(sim::RequestLength(cmd.Lead, cmd.Code), cmd.RequestLength)
                << std::hex << int(cmd.Lead) << " " << int(cmd.Code);
}

// Frames as the program sends them, with the reply lengths it waits for.
TEST(CommandTable, CatalogueFramesGetTheirReplyLengths) {
    // Each last byte is the low byte of the sum of the bytes before it: C0 + 05 + 05 = CA, and C0
    // + A0 + A0 = 0x200 gives 00.
    const struct {
        uint8_t Firmware;
        bool Bootloader;
        sim::Bytes Request;  // complete, checksum included
        size_t Reply;
        uint8_t Sync;
        // clang-format off
    } cases[] = {
        {0x30, false, {0xC0, 0x05, 0x05, 0xCA}, 27, 0xD0},
        {0x30, false, {0xC0, 0xDC, 0x01, 0x9D}, 9, 0xD0},
        {0x30, false, {0xC0, 0x40, 0x1C, 0x1C}, 5, 0xD0},
        {0x30, false, {0xC0, 0xA0, 0xA0, 0x00}, 4, 0xD0},
        {0x30, false, {0xC0, 0x3F, 0x01, 0x00}, 4, 0xD0},
        {0x30, false, {0xC0, 0xD8, 0xD8, 0x70}, 28, 0xD0},
        {0x30, false, {0xC0, 0x90, 0x00, 0x50}, 35, 0xD0},
        {0x30, false, {0xC0, 0x33, 0x00, 0x01, 0xF4}, 6, 0xD0},
        {0x30, false, {0xC0, 0x38, 0x15, 0x2F, 0x3D, 0x48, 0x00, 0xC1}, 4, 0xD0},
        {0x15, false, {0xC0, 0x03, 0x03, 0xC6}, 8, 0xD0},
        {0x13, false, {0xC0, 0x20, 0x05, 0xE5}, 6, 0xD0},
        {0x40, false, {0xC1, 0x01, 0x01, 0xC3}, 4, 0xD1},
        {0x30, true, {0xBC, 0xE1, 0xE1, 0x7E}, 6, 0xBD},
        {0x30, true, {0xBA, 0xE1, 0xE1, 0x7C}, 6, 0xBB},
    };
    // clang-format on
    for (const auto& k : cases) {
        // Only the firmware is given; the revision is Make's default.
        auto c = Make(k.Firmware);
        c.State().InBootloader = k.Bootloader;
        const auto reply = c.Handle(k.Request);
        ASSERT_TRUE(reply) << testing::PrintToString(k.Request);
        EXPECT_EQ(reply->size(), k.Reply);
        EXPECT_EQ(reply->front(), k.Sync);
        EXPECT_TRUE(sim::ChecksumOk(*reply));
    }
}

TEST(CommandTable, StaysSilentForWhatItDoesNotAnswer) {
    auto current = Make(0x30, 'F');
    auto old = Make(0x14);
    // The bad-checksum frame differs from the valid C0 01 01 C2 only in its last byte, and the
    // wrong-length frame is that valid frame with one byte added, so each case fails on a single
    // check.
    const struct {
        sim::Controller* C;
        sim::Bytes Request;
        // clang-format off
    } cases[] = {
        {&current, {0xC0, 0x01, 0x01, 0xC3}},          // bad checksum
        {&current, {0xC0, 0x01, 0x01, 0xC2, 0x00}},      // wrong length
        {&current, Frame({0xC0, 0x77, 0x77})},          // no such command
        {&current, Frame({0xC0, 0x03, 0x03})},          // the older firmware's block
        {&current, Frame({0xC0, 0x11, 0x11})},          // the previous generation's model write
        {&current, Frame({0xBC, 0xE1, 0xE1})},          // bootloader frames while the application runs
        {&current, Frame({0xC1, 0x01, 0x01})},          // the next generation's probe
        {&old, Frame({0xC0, 0xD8, 0xD8})},              // the current firmware's block
    };
    // clang-format on
    for (const auto& k : cases) {
        // Handle gives an empty result for each of these, not an error reply.
        EXPECT_FALSE(k.C->Handle(k.Request)) << testing::PrintToString(k.Request);
    }
}

TEST(CommandTable, IdentifiesTheFirmwareItWasGiven) {
    for (uint8_t fw : {0x13, 0x14, 0x15, 0x30}) {
        auto c = Make(fw, 'D');
        // The firmware number comes back as given, in byte 2 of a framed D0 01 reply.
        EXPECT_EQ(Ask(c, {0xC0, 0x01, 0x01}), Frame({0xD0, 0x01, fw}));
        EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x00}).at(2), 'D');
    }
    auto lower = Make(0x15, 'e');
    EXPECT_EQ(Ask(lower, {0xC0, 0x53, 0x00}).at(2), 'e') << "the letter as the controller has it";
    // The letter is echoed as received, yet RevisionAtLeast still counts 'e' as reaching 'E'.
    EXPECT_TRUE(lower.State().RevisionAtLeast('E'));
    auto c = Make(0x30, 'F');
    const auto texts = Ask(c, {0xC0, 0x02, 0x02});
    // Bytes 2 to 9 hold the eight-character time and bytes 10 to 20 the eleven-character date of
    // this 0x30 F controller.
    EXPECT_EQ(std::string(texts.begin() + 2, texts.begin() + 10), "10:24:31");
    EXPECT_EQ(std::string(texts.begin() + 10, texts.begin() + 21), "Feb 17 2013");
}

}  // namespace
