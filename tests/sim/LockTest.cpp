// The settings lock: a code sent least significant byte first; a locked controller hides and
// keeps its settings while its readings stay live.

#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace {

using simtest::Ask;
using simtest::Make;

// Byte 2 of the lock, unlock and status replies carries the lock state, one of these two values.
constexpr uint8_t Unlocked = 0xF0, Locked = 0x0F;

TEST(Lock, LocksWithACodeAndUnlocksOnlyWithTheSameCode) {
    auto c = Make(0x30, 'F');
    EXPECT_EQ(Ask(c, {0xC0, 0x3F, 0x00}).at(2), Unlocked);
    // 1234 = 0x000004D2, sent D2 04 00 00.
    EXPECT_EQ(Ask(c, {0xC0, 0x3D, 0xD2, 0x04, 0x00, 0x00}).at(2), Locked);
    // The four code bytes are read least significant first, so D2 04 00 00 becomes 0x000004D2,
    // which is 1234.
    EXPECT_EQ(c.State().LockCode, 1234u);
    // A second lock while already locked leaves the stored code at 1234, which the unlock with
    // 1234 below depends on.
    EXPECT_EQ(Ask(c, {0xC0, 0x3D, 0x01, 0x00, 0x00, 0x00}).at(2), Locked) << "locking again keeps the code";
    // Read high byte first these bytes give 0x000004D2 only in the wrong order; read as sent they
    // give 0xD2040000, which is not the code, so the controller stays locked.
    EXPECT_EQ(Ask(c, {0xC0, 0x3E, 0x00, 0x00, 0x04, 0xD2}).at(2), Locked) << "bytes in the wrong order";
    EXPECT_EQ(Ask(c, {0xC0, 0x3E, 0x01, 0x00, 0x00, 0x00}).at(2), Locked);
    EXPECT_EQ(Ask(c, {0xC0, 0x3F, 0x01}).at(2), Locked);
    EXPECT_EQ(Ask(c, {0xC0, 0x3E, 0xD2, 0x04, 0x00, 0x00}).at(2), Unlocked);
    EXPECT_EQ(Ask(c, {0xC0, 0x3F, 0x00}).at(2), Unlocked);
}

TEST(Lock, ALockedControllerHidesAndKeepsItsSettingsAndKeepsReadingsLive) {
    for (uint8_t fw : {0x14, 0x15, 0x30}) {
        SCOPED_TRACE(testing::Message() << std::hex << int(fw));
        // Each family starts from an idle engine so that readings can be checked as live while the
        // settings are locked.
        auto c = Make(fw, 'F', 4, {.Mode = sim::EngineMode::Idle});
        // Parameter 4 is set to 0x42 before locking, so the read after unlocking proves that the
        // refused write changed nothing.
        Ask(c, {0xC0, 0x08, 0x04, 0x42});
        Ask(c, {0xC0, 0x3D, 0x39, 0x30, 0x00, 0x00});  // 12345
        const auto refused = Ask(c, {0xC0, 0x08, 0x04, 0x11});
        ASSERT_EQ(refused.size(), 4u) << "a refused write is still acknowledged";
        EXPECT_EQ(refused[2], Locked);
        EXPECT_EQ(Ask(c, {0xC0, 0x07, 0x04}).at(3), 0) << "settings read as zero while locked";
        // The model block read while locked keeps its 0xD0 0x10 header and length but carries
        // twenty zero bytes.
        EXPECT_EQ(Ask(c, {0xC0, 0x10, 0x10}),
                  simtest::Frame(
                      sim::Bytes{0xD0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // One second of idling gives the engine a speed, so a non-zero speed word proves the
        // readings are not masked.
        c.Advance(1000);
        const auto readings = Ask(c, {0xC0, 0x05, 0x05});
        EXPECT_NE(readings[8] << 8 | readings[9], 0) << "the engine speed stays live";
        EXPECT_EQ(Ask(c, {0xC0, 0x01, 0x01}).at(2), fw);
        // Unlocking with the same code, 12345 sent as 39 30 00 00, makes the stored settings
        // readable again.
        Ask(c, {0xC0, 0x3E, 0x39, 0x30, 0x00, 0x00});
        EXPECT_EQ(Ask(c, {0xC0, 0x07, 0x04}).at(3), 0x42) << "the locked write changed nothing";
    }
}

}  // namespace
