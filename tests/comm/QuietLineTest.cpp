// Waiting for a quiet line: what arrives is thrown away until nothing has come for a few
// character times, never longer than a limit, and the port's read time-outs come back afterwards.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Pty.h"
#include "RecordingDevice.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(QuietLine, CharacterTimesFollowTheLineSettings) {
    using P = TComParity;
    using S = TComStopBits;
    const struct {
        TComBaudRate Rate;
        uint8_t Bits;
        P Parity;
        S Stop;
        uint32_t Characters;
        uint32_t Ms;
        // clang-format off
    } cases[] = {
        {TComBaudRate::comBR9600, 8, P::comNoParity, S::comOneStopBit, 3, 4},      // 3.125 ms, rounded up
        {TComBaudRate::comBR9600, 8, P::comEvenParity, S::comTwoStopBits, 3, 4},   // 3.75 ms
        {TComBaudRate::comBR1200, 7, P::comOddParity, S::comOne5StopBits, 3, 27},  // 10.5 bits: 26.25 ms
        {TComBaudRate::comBR9600, 8, P::comNoParity, S::comOneStopBit, 96, 100},
        {TComBaudRate::comBR115200, 8, P::comNoParity, S::comOneStopBit, 3, 1},
        {TComBaudRate::comBRUnknown, 8, P::comNoParity, S::comOneStopBit, 3, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        TComMultiPort port;
        port.SetBaudRate(c.Rate);
        port.SetByteSize(c.Bits);
        port.SetParity(c.Parity);
        port.SetStopBits(c.Stop);
        EXPECT_EQ(port.CharactersMs(c.Characters), c.Ms) << BaudRateValue(c.Rate) << " baud";
    }
}

class QuietLineOnPty : public ::testing::Test {
protected:
    QuietLineOnPty() : port(std::make_unique<testsupport::RecordingDevice>(calls)) {
        ConfigureSharedPort(port);
        port.SetDevicePath(pty.Path());
    }

    testsupport::Pty pty;
    std::shared_ptr<testsupport::DeviceCalls> calls = std::make_shared<testsupport::DeviceCalls>();
    TComMultiPort port;
};

TEST_F(QuietLineOnPty, WaitingBytesAreThrownAwayAndTheReadTimeoutsComeBack) {
    port.Open();
    pty.Send({0x55, 0xD0, 0x05, 0x05, 0x01, 0x02, 0x03});
    EXPECT_EQ(port.DiscardUntilQuiet(3, 100), 7u);
    EXPECT_EQ(calls->LastTimeouts.ReadTotalTimeoutConstant, 80u);
    EXPECT_EQ(calls->LastTimeouts.ReadTotalTimeoutMultiplier, 40u);
    EXPECT_EQ(calls->LastTimeouts.ReadIntervalTimeout, 200u);

    // What comes next is read as usual, with nothing of the discarded bytes before it.
    pty.Send({0xD0, 0x01});
    uint8_t buffer[2] = {};
    uint32_t got = 0;
    EXPECT_TRUE(port.Read(buffer, 2, got));
    EXPECT_EQ(Bytes(buffer, buffer + got), (Bytes{0xD0, 0x01}));
}

TEST_F(QuietLineOnPty, ALineThatNeverFallsQuietEndsTheWaitAtItsLimit) {
    port.Open();
    std::atomic<bool> stop{false}, talking{true};
    std::thread chatter([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stop && std::chrono::steady_clock::now() < end) {
            pty.Send({0xAA});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        talking = false;
    });
    EXPECT_GT(port.DiscardUntilQuiet(3, 100), 0u);
    EXPECT_TRUE(talking);  // the wait ended while the line was still busy
    stop = true;
    chatter.join();
}

TEST_F(QuietLineOnPty, NothingIsReadOnAClosedPortOrOneWithoutItsOwnTimeouts) {
    EXPECT_EQ(port.DiscardUntilQuiet(3, 100), 0u);
    port.SetUseTimeouts(false);
    port.Open();
    pty.Send({0x55});
    const int setTimeouts = calls->SetTimeouts;
    EXPECT_EQ(port.DiscardUntilQuiet(3, 100), 0u);
    EXPECT_EQ(calls->SetTimeouts, setTimeouts);  // the driver's own time-outs stay untouched
}

}  // namespace
