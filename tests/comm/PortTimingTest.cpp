// The Windows time-out arithmetic, on a real pseudo-terminal: a read of n bytes ends at the latest
// after ReadConstant + ReadMultiplier x n ms, earlier after a gap longer than IntervalTimeout,
// and the moment its last byte arrives.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Pty.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Scheduling on a loaded machine may delay a wake-up; it never makes one early.
constexpr double Slack = 60.0;

class PortTiming : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigureSharedPort(port);
        port.SetDevicePath(pty.Path());
        port.Open();
    }
    // Plays the device: sends each chunk after its delay from the start of the read.
    void Play(std::vector<std::pair<int, std::vector<uint8_t>>> script) {
        player = std::thread([this, script = std::move(script)] {
            const auto t0 = Clock::now();
            for (const auto& [at, bytes] : script) {
                std::this_thread::sleep_until(t0 + milliseconds(at));
                pty.Send(bytes);
            }
        });
    }
    void TearDown() override {
        if (player.joinable()) player.join();
    }

    testsupport::Pty pty;
    TComMultiPort port;
    std::thread player;
};

TEST_F(PortTiming, NothingArrivingReturnsTrueEmptyAfterTheTotalTimeout) {
    uint8_t buffer[1] = {0xAA};
    uint32_t got = 99;
    const auto t0 = Clock::now();
    EXPECT_TRUE(port.Read(buffer, 1, got));
    const double ms = MsSince(t0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_GE(ms, 120.0 - 1.0);  // 80 + 40 x 1
    EXPECT_LT(ms, 120.0 + Slack);
}

TEST_F(PortTiming, APauseLongerThanTheIntervalCutsTheReadShort) {
    port.Timeouts().SetIntervalTimeout(50);
    Play({{0, {0xD0, 0x01}}, {200, {0x02, 0x03}}});
    uint8_t buffer[4];
    uint32_t got = 0;
    const auto t0 = Clock::now();
    EXPECT_TRUE(port.Read(buffer, 4, got));
    const double ms = MsSince(t0);
    EXPECT_EQ(got, 2u);
    EXPECT_GE(ms, 50.0 - 1.0);
    EXPECT_LT(ms, 50.0 + Slack);
}

TEST_F(PortTiming, GapsShorterThanTheIntervalAreWaitedFor) {
    port.Timeouts().SetIntervalTimeout(100);
    Play({{0, {1}}, {40, {2}}, {80, {3}}, {120, {4}}});
    uint8_t buffer[4];
    uint32_t got = 0;
    EXPECT_TRUE(port.Read(buffer, 4, got));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(buffer[3], 4);
}

TEST_F(PortTiming, ACompleteReplyReturnsWithoutWaitingForTheTimeout) {
    std::vector<uint8_t> reply(27);
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(i + 1);
    Play({{20, reply}});
    uint8_t buffer[27];
    uint32_t got = 0;
    const auto t0 = Clock::now();
    EXPECT_TRUE(port.Read(buffer, 27, got));
    const double ms = MsSince(t0);
    EXPECT_EQ(got, 27u);
    EXPECT_EQ(buffer[26], 27);
    EXPECT_LT(ms, 20.0 + Slack);  // the time-out would be 80 + 40 x 27 ms
}

TEST_F(PortTiming, APartialReplyEndsAtTheTotalTimeoutWhenTheGapIsAllowed) {
    Play({{0, {0xD0, 0x01, 0x30}}});
    port.Timeouts().SetIntervalTimeout(0);  // no interval limit: only the total counts
    port.Timeouts().SetReadConstant(30);
    port.Timeouts().SetReadMultiplier(10);
    uint8_t buffer[5];
    uint32_t got = 0;
    const auto t0 = Clock::now();
    EXPECT_TRUE(port.Read(buffer, 5, got));
    const double ms = MsSince(t0);
    EXPECT_EQ(got, 3u);
    EXPECT_GE(ms, 80.0 - 1.0);  // 30 + 10 x 5
    EXPECT_LT(ms, 80.0 + Slack);
}

TEST_F(PortTiming, WritesReachTheDevice) {
    const uint8_t request[] = {0xC0, 0x05, 0x05, 0xCA};
    uint32_t put = 0;
    EXPECT_TRUE(port.Write(request, 4, put));
    EXPECT_EQ(put, 4u);
    std::this_thread::sleep_for(milliseconds(10));
    EXPECT_EQ(pty.Received(), (std::vector<uint8_t>{0xC0, 0x05, 0x05, 0xCA}));
}

// An announced reply only decides how long the port sleeps before looking; the time-outs of the
// reads that fetch it (the sync byte alone, then the rest) still hold.
TEST_F(PortTiming, AnAnnouncedReplyIsReadAsTheTimeoutsAllow) {
    struct Case {
        uint32_t Announced;
        std::vector<uint8_t> Reply;  // sent 5 ms after the request; empty: a silent device
        uint32_t FirstGot;
        double FirstMsMax;  // upper end of the sync-byte read's time, before Slack
    };
    // clang-format off
    const std::vector<Case> cases = {
        {8, {0xD0, 1, 2, 3, 4, 5, 6, 7}, 1, 4 * 1.05 + 8 * 1.05},
        // Longer on the line than the first read's own time-out (80 + 40 x 1 ms): the sync byte
        // is still taken at that time-out and the rest follows.
        {250, std::vector<uint8_t>(250, 0xD0), 1, 120.0},
        {8, {}, 0, 120.0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Announced);
        if (player.joinable()) player.join();
        if (!c.Reply.empty()) Play({{5, c.Reply}});
        const uint8_t request[] = {0xC0, 0x05, 0x05, 0xCA};
        uint32_t put = 0;
        port.ExpectReply(c.Announced);
        const auto t0 = Clock::now();
        ASSERT_TRUE(port.Write(request, 4, put));
        std::vector<uint8_t> buffer(c.Announced);
        uint32_t got = 0;
        EXPECT_TRUE(port.Read(buffer.data(), 1, got));
        EXPECT_LT(MsSince(t0), c.FirstMsMax + Slack);
        EXPECT_EQ(got, c.FirstGot);
        if (got == 0) {
            EXPECT_GE(MsSince(t0), 120.0 - 1.0);
            continue;
        }
        EXPECT_TRUE(port.Read(buffer.data() + 1, c.Announced - 1, got));
        EXPECT_EQ(got, c.Announced - 1);
        EXPECT_EQ(buffer, c.Reply);
    }
}

TEST(PortReopen, InputWaitingBeforeTheOpenIsDiscarded) {
    testsupport::Pty pty;
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(pty.Path());
    pty.Send({0xD0, 0x01, 0x30});  // the tail of a reply nobody read
    port.Open();
    uint8_t buffer[1];
    uint32_t got = 0;
    EXPECT_TRUE(port.Read(buffer, 1, got));
    EXPECT_EQ(got, 0u);
}

TEST(PortClosed, ReadAndWriteFailWithoutRaising) {
    TComMultiPort port;
    uint8_t buffer[2] = {7, 7};
    uint32_t n = 5;
    EXPECT_FALSE(port.Read(buffer, 2, n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(port.Write(buffer, 2, n));
}

}  // namespace
