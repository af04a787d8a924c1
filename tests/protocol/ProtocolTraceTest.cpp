// The protocol trace: what the transaction layer adds for each exchange on a real pseudo-terminal,
// the ring's wrap, and the lock code kept out of it.

#include <gtest/gtest.h>

#include <algorithm>

#include "Pty.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "protocol/ProtocolTrace.h"

using protocol::ETraceDirection;
using protocol::ETraceVerdict;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Shown(const protocol::TTraceEntry& e) { return Bytes(e.Bytes.begin(), e.Bytes.begin() + e.Length); }

class TracedLine : public ::testing::Test {
protected:
    TracedLine() : manager(port, data) {
        ConfigureSharedPort(port);
        port.SetDevicePath(pty.Path());
        manager.SetTrace(&trace);
    }
    // Reopens the port (which drops whatever waited) and lets the line carry reply next.
    void Answer(const Bytes& reply) {
        port.Close();
        port.Open();
        if (!reply.empty()) pty.Send(reply);
    }

    testsupport::Pty pty;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager;
    protocol::TProtocolTrace trace;
};

}  // namespace

TEST_F(TracedLine, EachReplyGetsTheVerdictOfItsRead) {
    // The manifold reply: D0, one byte, the value, the checksum.
    const Bytes good{0xD0, 0x22, 0x77, 0x69};
    // clang-format off
    const struct {
        const char* Name;
        Bytes Reply;
        bool Latched;  // the link was lost before: the reply is not waited for
        ETraceVerdict Verdict;
        Bytes Traced;
    } cases[] = {
        {"whole reply",        good,                   false, ETraceVerdict::Ok,       good},
        {"stray byte first",   {0x00, 0xD0, 0x22},     false, ETraceVerdict::BadSync,  {0x00}},
        {"reply cut short",    {0xD0, 0x22, 0x77},     false, ETraceVerdict::Short,    {0xD0, 0x22, 0x77}},
        {"checksum wrong",     {0xD0, 0x22, 0x77, 0x6A}, false, ETraceVerdict::Checksum, {0xD0, 0x22, 0x77, 0x6A}},
        {"silent line",        {},                     false, ETraceVerdict::TimeOut,  {}},
        {"link down (latched)", good,                  true,  ETraceVerdict::NotRead,  {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        trace.Clear();
        data.FirmwareVersion = c.Latched ? 0x30 : 0;
        manager.Link.LinkOk = !c.Latched;
        Answer(c.Reply);
        manager.ReadManifold();
        const auto entries = trace.Entries();
        ASSERT_EQ(entries.size(), 2u) << c.Name;
        EXPECT_EQ(entries[0].Direction, ETraceDirection::Sent) << c.Name;
        EXPECT_EQ(Shown(entries[0]), (Bytes{0xC0, 0x22, 0x22, 0x04})) << c.Name;
        EXPECT_STREQ(entries[0].Command, "Manifold") << c.Name;
        EXPECT_EQ(entries[1].Direction, ETraceDirection::Received) << c.Name;
        EXPECT_EQ(entries[1].Verdict, c.Verdict) << c.Name;
        EXPECT_EQ(Shown(entries[1]), c.Traced) << c.Name;
        EXPECT_STREQ(entries[1].Command, "Manifold") << c.Name;
    }
}

TEST_F(TracedLine, LockAndUnlockCodesNeverEnterTheRing) {
    const uint32_t code = 0x12345678;
    for (bool unlock : {false, true}) {
        trace.Clear();
        Answer({0xD0, 0x00, 0x01, 0xD1});
        unlock ? manager.Unlock(code) : manager.Lock(code);
        const auto entries = trace.Entries();
        ASSERT_EQ(entries.size(), 2u);
        const auto& request = entries[0];
        EXPECT_TRUE(request.Hidden);
        EXPECT_EQ(Shown(request), (Bytes{0xC0, static_cast<uint8_t>(unlock ? 0x3E : 0x3D)}));
        // Nothing of the code is stored behind the shown bytes either.
        EXPECT_TRUE(std::all_of(request.Bytes.begin() + request.Length, request.Bytes.end(),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(protocol::TraceHex(request), unlock ? "C0 3E ****" : "C0 3D ****");
        const std::string text = protocol::TraceText(entries, "trace");
        EXPECT_EQ(text.find("78 56"), std::string::npos) << text;
        // The reply (the lock state) is no secret and is shown whole.
        EXPECT_EQ(Shown(entries[1]), (Bytes{0xD0, 0x00, 0x01, 0xD1}));
        EXPECT_NE(text.find(unlock ? "Unlock [ok]" : "Lock [ok]"), std::string::npos) << text;
    }
}

TEST(ProtocolTraceRing, KeepsTheNewestEntriesOldestFirst) {
    protocol::TProtocolTrace& trace = protocol::ProtocolTrace();
    trace.Clear();
    const size_t capacity = trace.Capacity();
    EXPECT_EQ(capacity, 10000u);
    for (size_t i = 0; i < capacity + 3; ++i) {
        const Bytes frame{0xC0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
        trace.AddRequest(frame, "ReadValue");
    }
    const auto entries = trace.Entries();
    ASSERT_EQ(entries.size(), capacity);
    EXPECT_EQ(Shown(entries.front()), (Bytes{0xC0, 0x00, 0x03}));  // entries 0..2 were overwritten
    EXPECT_EQ(Shown(entries.back()), (Bytes{0xC0, 0x27, 0x12}));   // entry 10002
    EXPECT_EQ(trace.Added(), capacity + 3);
    // A window that looked after the first 10001 entries gets the last two.
    const auto newer = trace.EntriesSince(capacity + 1);
    ASSERT_EQ(newer.size(), 2u);
    EXPECT_EQ(Shown(newer.front()), (Bytes{0xC0, 0x27, 0x11}));
    // One that looked long ago gets what the ring still holds, not more.
    EXPECT_EQ(trace.EntriesSince(1).size(), capacity);
    trace.Clear();
    EXPECT_TRUE(trace.Entries().empty());
}

TEST(ProtocolTraceText, LinesCarryTimeDirectionCommandVerdictAndBytes) {
    protocol::TProtocolTrace trace(4);
    trace.AddRequest(Bytes{0xC0, 0x05, 0x05, 0xCA}, "MainReadings");
    trace.AddReply(Bytes{0xD0, 0x05}, "MainReadings", ETraceVerdict::Short);
    const auto entries = trace.Entries();
    const std::string sent = protocol::TraceLine(entries[0]);
    const std::string received = protocol::TraceLine(entries[1]);
    // "YYYY-MM-DD hh:mm:ss.mmm" first.
    ASSERT_GE(sent.size(), 23u);
    EXPECT_EQ(sent[4], '-');
    EXPECT_EQ(sent[19], '.');
    EXPECT_EQ(sent.substr(23), "  ->  MainReadings  C0 05 05 CA");
    EXPECT_EQ(received.substr(23), "  <-  MainReadings [short]  D0 05");
}
