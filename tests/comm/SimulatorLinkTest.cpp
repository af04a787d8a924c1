// The port against the simulator on its pseudo-terminal.

#include <gtest/gtest.h>

#include "SimProcess.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"

namespace {

// Writes the request, then reads up to replyLength bytes in a single Read and shrinks the reply to
// the count actually read. A silent device therefore gives an empty vector rather than zeros. A
// failed Write or Read is recorded as a test failure but does not stop the caller.
std::vector<uint8_t> Transact(TComMultiPort& port, std::vector<uint8_t> request, uint32_t replyLength) {
    uint32_t n = 0;
    EXPECT_TRUE(port.Write(request.data(), static_cast<uint32_t>(request.size()), n));
    std::vector<uint8_t> reply(replyLength);
    EXPECT_TRUE(port.Read(reply.data(), replyLength, n));
    reply.resize(n);
    return reply;
}

TEST(SimulatorLink, AnswersTheVersionRequestWithItsFirmwareCode) {
    // Each firmware name is paired with the code the reply must carry, and each pair gets a fresh
    // simulator process and port.
    for (const auto& [fw, code] : {std::pair{"14", 0x14}, {"15", 0x15}, {"30", 0x30}}) {
        sim::SimProcess simulator;
        std::string error;
        ASSERT_TRUE(simulator.Start(ZEFROSIM_PATH, {"--fw", fw, "--no-pace"}, error)) << error;
        TComMultiPort port;
        ConfigureSharedPort(port);
        port.SetDevicePath(simulator.PortPath());
        port.Open();
        // The last byte of the request is the 8-bit sum of the ones before it: 0xC0 + 0x01 + 0x01
        // = 0xC2.
        const auto reply = Transact(port, {0xC0, 0x01, 0x01, 0xC2}, 4);
        ASSERT_EQ(reply.size(), 4u);
        EXPECT_EQ(reply[0], 0xD0);
        EXPECT_EQ(reply[2], code);
        // The reply follows the same rule: its last byte is the low byte of the sum of the first
        // three.
        EXPECT_EQ(reply[3], static_cast<uint8_t>(reply[0] + reply[1] + reply[2]));
        port.Close();
        EXPECT_EQ(simulator.Stop(), 0) << "SIGTERM ends the simulator cleanly";
    }
}

TEST(SimulatorLink, IgnoresGarbageAndBadChecksumsAndCanBeReopened) {
    sim::SimProcess simulator;
    std::string error;
    ASSERT_TRUE(simulator.Start(ZEFROSIM_PATH, {}, error)) << error;
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(simulator.PortPath());
    port.Open();
    // 0xC3 breaks the sum, so the request goes unanswered and the read ends empty at its time-out.
    EXPECT_TRUE(Transact(port, {0xC0, 0x01, 0x01, 0xC3}, 4).empty()) << "a bad checksum is not answered";
    // The leading 0x55 comes before the start byte and is skipped.
    EXPECT_EQ(Transact(port, {0x55, 0xC0, 0x01, 0x01, 0xC2}, 4).size(), 4u) << "a stray byte is skipped";
    port.Close();
    port.Open();  // the simulator holds no lock that keeps the program out
    EXPECT_EQ(Transact(port, {0xC0, 0x01, 0x01, 0xC2}, 4).size(), 4u);
}

}  // namespace
