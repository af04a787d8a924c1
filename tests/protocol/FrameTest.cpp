// Request frames, reply reading and the failure accounting of the transaction layer.

#include <gtest/gtest.h>

#include "FakeController.h"
#include "protocol/Commands.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"

using protocol::ECommand;
using Bytes = std::vector<uint8_t>;

TEST(RequestFrame, CarriesCodeArgumentsAndWrapAroundChecksum) {
    const struct {
        ECommand Command;
        Bytes Args;
        Bytes Expected;
        // clang-format off
    } cases[] = {
        {ECommand::Version, {}, {0xC0, 0x01, 0x01, 0xC2}},
        {ECommand::MainReadings, {}, {0xC0, 0x05, 0x05, 0xCA}},
        {ECommand::MapG3Row, {0x01}, {0xC0, 0xDC, 0x01, 0x9D}},
        {ECommand::ResetLearnedValue, {}, {0xC0, 0xA0, 0xA0, 0x00}},
        {ECommand::LockState, {}, {0xC0, 0x3F, 0x00, 0xFF}},
        {ECommand::LockStateParam1, {}, {0xC0, 0x3F, 0x01, 0x00}},
        {ECommand::ConfigBlock, {}, {0xC0, 0xD8, 0xD8, 0x70}},
        {ECommand::Corrections4, {}, {0xC0, 0xDB, 0x00, 0x9B}},
        {ECommand::WriteWordParam, {0x0B, 0x01, 0x90}, {0xC0, 0x52, 0x0B, 0x01, 0x90, 0xAE}},
        // missing argument bytes go out as zeros, so the frame keeps its length
        {ECommand::WriteLevelThresholds1, {1, 2, 3, 4}, {0xC0, 0x37, 1, 2, 3, 4, 0, 0x01}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each expected checksum is the low byte of the sum of all earlier bytes. For
        // WriteWordParam, C0+52+0B+01+90 = 0x1AE, giving AE.
        EXPECT_EQ(protocol::BuildRequest(protocol::CommandSpec(c.Command), c.Args), c.Expected)
            << "code " << static_cast<int>(protocol::CommandSpec(c.Command).Code);
    }
    // C0 + 40 wraps to 00, so the index is its own checksum.
    for (int i : {1, 13, 15, 28, 0x7F, 0xFF}) {
        // ReadValue frames are C0 40 index checksum, checked here across the whole byte range.
        const auto frame = protocol::BuildRequest(protocol::CommandSpec(ECommand::ReadValue),
                                                  Bytes{static_cast<uint8_t>(i)});
        EXPECT_EQ(frame.back(), i);
    }
}

TEST(RequestFrame, LockCodeTravelsLeastSignificantByteFirst) {
    prototest::FakeLink link;
    TZefroData data;
    TDataManager manager(*link.Port, data);
    link.Port->Open();
    // 1234 is 0x04D2, so the argument bytes are D2 04 00 00. The checksum is C0+3D+D2+04 = 0x1D3,
    // kept as D3.
    manager.Lock(1234);  // 0x000004D2
    ASSERT_EQ(link.Line->Writes.size(), 1u);
    EXPECT_EQ(link.Line->Writes[0], (Bytes{0xC0, 0x3D, 0xD2, 0x04, 0x00, 0x00, 0xD3}));
}

// A manager on a scripted line whose replies the test queues by hand.
class ReplyReading : public ::testing::Test {
protected:
    // The fixture relies on member order: link is declared before manager, so the port exists when
    // the manager takes a reference to it.
    ReplyReading() : manager(*link.Port, data) {
        // Without a responder the fake controller stays out of the way, and only bytes queued with
        // Queue reach the manager.
        link.Line->Responder = nullptr;
        link.Port->Open();
    }
    prototest::FakeLink link;
    TZefroData data;
    TDataManager manager;
};

TEST_F(ReplyReading, GoodReplyDecodesAndSetsLink) {
    link.Line->Queue(prototest::ReplyFrame(0x01, {0x30}, 4));
    EXPECT_TRUE(manager.ReadVersion());
    EXPECT_TRUE(manager.Link.LinkOk);
    EXPECT_EQ(data.FirmwareVersion, 0x30);
}

TEST_F(ReplyReading, BadRepliesFailWithZeroBuffer) {
    const Bytes good = prototest::ReplyFrame(0x22, {0x77}, 4);
    Bytes badSum = good;
    // Flipping the lowest bit of the checksum leaves the frame length unchanged, so only the sum
    // check can reject it.
    badSum.back() ^= 0x01;
    Bytes strayFirst{0x00};
    strayFirst.insert(strayFirst.end(), good.begin(), good.end());
    const struct {
        const char* Name;
        Bytes Input;
        // clang-format off
    } cases[] = {
        {"nothing", {}},
        {"wrong first byte before a good frame", strayFirst},
        {"one byte short", Bytes(good.begin(), good.end() - 1)},
        {"checksum error", badSum},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Clearing the input stops bytes left over from an earlier case from reaching the next
        // one.
        link.Line->Input.clear();
        link.Line->Queue(c.Input);
        // Starting each case with the link up shows that the failed read itself brings it down.
        manager.Link.LinkOk = true;
        data.FirmwareVersion = 0;  // no latch
        // The buffer is filled with nines first, so the check below can see that a failure
        // overwrites it with zeros.
        uint8_t buffer[4] = {9, 9, 9, 9};
        EXPECT_FALSE(manager.ReadReply(buffer, 4)) << c.Name;
        EXPECT_FALSE(manager.Link.LinkOk) << c.Name;
        // The short case is left out of the buffer check, and the test makes no claim about its
        // contents.
        if (std::string(c.Name) != "one byte short") {
            EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(4, 0)) << c.Name;
        }
    }
}

TEST_F(ReplyReading, ExtraByteBreaksTheNextReply) {
    Bytes longReply = prototest::ReplyFrame(0x22, {0x77}, 4);
    // The trailing 0x55 stays in the input after the first reply is read, ahead of the second
    // frame.
    longReply.push_back(0x55);
    link.Line->Queue(longReply);
    link.Line->Queue(prototest::ReplyFrame(0x22, {0x66}, 4));
    EXPECT_TRUE(manager.ReadManifold());
    EXPECT_EQ(data.PcolRaw, 0x77);
    // This repeats the no-latch setting of the bad-reply cases before the second read.
    data.FirmwareVersion = 0;
    EXPECT_FALSE(manager.ReadManifold());
    EXPECT_FALSE(manager.Link.LinkOk);
}

TEST_F(ReplyReading, LatchSendsTheRequestButDoesNotRead) {
    data.FirmwareVersion = 0x30;
    manager.Link.LinkOk = false;
    link.Line->Queue(prototest::ReplyFrame(0x22, {0x77}, 4));
    // Comparing read counts before and after shows that the latched command wrote its request but
    // never read.
    const int readsBefore = link.Line->Reads;
    EXPECT_FALSE(manager.ReadManifold());
    EXPECT_EQ(link.Line->Writes.size(), 1u);
    EXPECT_EQ(link.Line->Reads, readsBefore);
    EXPECT_EQ(link.Line->Input.size(), 4u);  // the reply is still waiting, unread
}

TEST_F(ReplyReading, ReadOfValueZeroSendsNothing) {
    // Index 0 returns 0 without any request going out.
    EXPECT_EQ(manager.ReadValue(0), 0);
    EXPECT_TRUE(link.Line->Writes.empty());
}

TEST_F(ReplyReading, BootloaderProbeVerifiesItsOwnSyncAndLeavesLinkAlone) {
    const Bytes probe{0xBC, 0xE1, 0xE1, 0x7E};
    Bytes reply{0xBD, 0x00, 0x42, 0x00, 0x00};
    unsigned sum = 0;
    for (uint8_t b : reply) sum += b;
    // The bootloader reply carries its own checksum, the low byte of the sum of the five bytes
    // before it.
    reply.push_back(static_cast<uint8_t>(sum));
    link.Line->Queue(reply);
    // The link starts down here, and the check after the probe shows the probe left it down.
    manager.Link.LinkOk = false;
    EXPECT_TRUE(manager.ProbeBootloader());
    EXPECT_EQ(link.Line->Writes.back(), probe);
    EXPECT_EQ(data.BootloaderVersion, 0x42);
    EXPECT_FALSE(manager.Link.LinkOk);

    // With every checksum bit inverted the probe fails, and BootloaderVersion goes back to 0.
    reply.back() ^= 0xFF;
    link.Line->Queue(reply);
    EXPECT_FALSE(manager.ProbeBootloader());
    EXPECT_EQ(data.BootloaderVersion, 0);
}

// Poll cycles against the fake controller.
class PollCycles : public ::testing::Test {
protected:
    PollCycles() : manager(*link.Port, data) {
        auto& c = *link.Controller;
        c.Firmware = 0x30;
        c.Values[28] = 1;  // four channels
        // Reply length 28 for D8 leaves 25 data bytes, so the block fills the frame exactly.
        c.Blocks[0xD8] = Bytes(25, 0);
        c.Blocks[0xD8][1] = 0x0F;  // InjMask: four injectors
        // Reply length 27 for 05 leaves 24 data bytes.
        c.Blocks[0x05] = Bytes(24, 0);
        c.Blocks[0x05][0] = 0x81;  // PsysRaw
        // Reply length 4 for 22 leaves one data byte, later read back as PcolRaw.
        c.Blocks[0x22] = {0x44};
    }
    prototest::FakeLink link;
    TZefroData data;
    TDataManager manager;
};

TEST_F(PollCycles, FirstCycleConnectsAndSkipsReadingsSecondFetchesThem) {
    // The first cycle reads the version first and sends no 05, which is why PsysRaw is still 0.
    EXPECT_TRUE(session::PollCycle(manager, PollMainReadings));
    EXPECT_TRUE(manager.Link.LinkOk);
    EXPECT_TRUE(manager.Link.JustConnected);
    EXPECT_EQ(data.FirmwareVersion, 0x30);
    EXPECT_EQ(data.PsysRaw, 0);
    auto codes = link.TakeCodes();
    EXPECT_EQ(codes.front(), 0x01);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x05), 0);

    EXPECT_TRUE(session::PollCycle(manager, PollMainReadings));
    EXPECT_EQ(data.PsysRaw, 0x81);
    // Once connected, a main-readings cycle sends exactly one request.
    EXPECT_EQ(link.TakeCodes(), (Bytes{0x05}));
}

TEST_F(PollCycles, FailureKeepsValuesForOneCycleThenZeroesThemAndTheLatchSavesWaiting) {
    session::PollCycle(manager, PollNothing);
    session::PollCycle(manager, PollMainReadings);
    ASSERT_EQ(data.PsysRaw, 0x81);
    link.TakeCodes();

    // The controller goes silent: the first failing cycle only counts.
    link.Controller->Silent = {0x05, 0x01};
    // Only 05 goes out in this cycle, so the silent version code is not asked for yet.
    EXPECT_FALSE(session::PollCycle(manager, PollMainReadings));
    EXPECT_EQ(manager.Link.FailedCycles, 1u);
    EXPECT_TRUE(manager.Link.LastCycleFailed);
    EXPECT_EQ(data.PsysRaw, 0x81);
    EXPECT_EQ(data.FirmwareVersion, 0x30);
    EXPECT_EQ(link.TakeCodes(), (Bytes{0x05}));

    // The next cycle reconnects (version read fails: the record loses the version), skips readings.
    EXPECT_FALSE(session::PollCycle(manager, PollMainReadings));
    // The reconnecting cycle sends only the version request, and its failure clears
    // FirmwareVersion.
    EXPECT_EQ(manager.Link.FailedCycles, 2u);
    EXPECT_EQ(data.FirmwareVersion, 0);
    EXPECT_EQ(link.TakeCodes(), (Bytes{0x01}));

    // With failures two cycles deep, a command that fails stores zeros.
    manager.Link.CycleFailed = false;
    manager.Link.LastCycleFailed = false;
    data.FirmwareVersion = 0x30;
    EXPECT_FALSE(manager.ReadMainReadings());
    EXPECT_EQ(data.PsysRaw, 0);
    EXPECT_EQ(manager.ReadByteParam(19), 0);

    // The controller answers again: a clean cycle resets the count.
    link.Controller->Silent.clear();
    // The first clean cycle reconnects and resets the count, and the readings return only on the
    // cycle after it.
    EXPECT_TRUE(session::PollCycle(manager, PollMainReadings));
    EXPECT_EQ(manager.Link.FailedCycles, 0u);
    EXPECT_TRUE(manager.Link.LinkOk);
    EXPECT_TRUE(session::PollCycle(manager, PollMainReadings));
    EXPECT_EQ(data.PsysRaw, 0x81);
}

TEST_F(PollCycles, LostLinkLatchesTheRestOfTheBurst) {
    session::PollCycle(manager, PollNothing);
    link.TakeCodes();
    link.Controller->Silent = {0x22};
    // The read count is taken after the silent code is set, so readsOfFailure counts only what the
    // failed manifold read used.
    const int reads = link.Line->Reads;
    EXPECT_FALSE(manager.ReadManifold());
    const int readsOfFailure = link.Line->Reads - reads;
    EXPECT_FALSE(manager.ReadCalRpm());
    EXPECT_FALSE(manager.ReadStatus30());
    EXPECT_EQ(link.Line->Reads - reads, readsOfFailure);  // later commands did not read
    // Both later requests still go out, with codes 50 and 21, even though neither is read.
    EXPECT_EQ(link.TakeCodes(), (Bytes{0x22, 0x50, 0x21}));
}

TEST_F(PollCycles, ReconnectionDiscardsWhatArrivesAfterTheReopenBeforeAskingForTheVersion) {
    // The tail of a reply to a request sent blind under the latch, still arriving after the reopen.
    link.Line->AfterOpen = {0x55, 0xD0, 0x05};
    // The cycle succeeds and reads version 30, so the stray bytes must not have been taken as the
    // version reply.
    EXPECT_TRUE(session::PollCycle(manager, PollNothing));
    EXPECT_TRUE(manager.Link.LinkOk);
    EXPECT_EQ(data.FirmwareVersion, 0x30);
    EXPECT_EQ(link.TakeCodes().front(), 0x01);
}

TEST_F(PollCycles, KindSelectsTheReadingsAndUnknownKindsFetchNothing) {
    // Two warm-up cycles leave an established link, so each case below compares only the codes its
    // own kind sends.
    session::PollCycle(manager, PollNothing);
    session::PollCycle(manager, PollNothing);
    link.TakeCodes();
    const struct {
        int Kind;
        Bytes Codes;
    } cases[] = {{PollMainReadings, {0x05}},
                 {PollStatusOld, {0x21}},
                 {PollStatus30, {0x21}},
                 {3, {}},
                 {0, {}},
                 {99, {}}};
    for (const auto& c : cases) {
        // Unknown kinds, including 0 and 99, still count as a successful cycle while sending
        // nothing.
        EXPECT_TRUE(session::PollCycle(manager, c.Kind));
        EXPECT_EQ(link.TakeCodes(), c.Codes) << "kind " << c.Kind;
    }
}

TEST_F(PollCycles, PortThatWillNotOpenCountsAsNoDevice) {
    data.FirmwareVersion = 0x30;
    link.Line->FailOpen = true;
    // Connecting fails, but ComDevice afterwards still reports device 3.
    EXPECT_FALSE(session::Connect(manager, 3));
    EXPECT_FALSE(session::PollCycle(manager, PollNothing));  // still no port: every cycle fails
    EXPECT_EQ(data.FirmwareVersion, 0);
    EXPECT_FALSE(manager.Link.LinkOk);
    EXPECT_EQ(link.Port->ComDevice(), 3);

    link.Line->FailOpen = false;
    // Once the port opens, Connect succeeds, reports device 5 and reads the version again.
    EXPECT_TRUE(session::Connect(manager, 5));
    EXPECT_EQ(link.Port->ComDevice(), 5);
    EXPECT_EQ(data.FirmwareVersion, 0x30);
}

TEST_F(PollCycles, IncompatibleControllerKeepsTheLinkDownAndEveryCycleFails) {
    // This firmware value is stored as the version but keeps the link down, with no lock-state
    // request in any cycle.
    link.Controller->Firmware = 0x13;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(session::PollCycle(manager, PollMainReadings));
        EXPECT_FALSE(manager.Link.LinkOk);
        EXPECT_EQ(data.FirmwareVersion, 0x13);
        EXPECT_FALSE(manager.Link.JustConnected);
    }
    // Each cycle asks for the version again and nothing else gets through.
    const auto codes = link.TakeCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x01), 3);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x3F), 0);
}

TEST_F(PollCycles, FailedRevisionReadAfterIdentificationIsNoNewerRevision) {
    // The controller drops its answer to the revision read that follows the identification bytes,
    // once each time the test arms it.
    bool identified = false;
    bool armed = true;
    // The wrapper passes every request to the controller, except that it drops one 53 index-0
    // request when it comes after a 53 index-6 request with no version request in between.
    link.Line->Responder = [&, c = link.Controller](const Bytes& request, std::deque<uint8_t>& out) {
        // Every version request starts a new identification sequence, so the drop applies only to
        // a revision read that follows identification.
        if (request[1] == 0x01) identified = false;
        if (request[1] == 0x53 && request[2] == 6) identified = true;
        // Clearing armed makes the drop happen once; the test sets it again before the second
        // scenario.
        if (armed && identified && request[1] == 0x53 && request[2] == 0) {
            armed = false;
            return;
        }
        c->Respond(request, out);
    };
    // Checks the state left by the dropped reply, then runs one more cycle to confirm the
    // following reconnection succeeds with the revision still not newer.
    const auto expectKnownAndDown = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(armed);
        EXPECT_FALSE(manager.Link.RevisionNewer);
        EXPECT_TRUE(manager.Link.RevisionKnown);
        EXPECT_FALSE(manager.Link.LinkOk);
        // The next cycle reconnects and judges the letter that arrives.
        link.TakeCodes();
        session::PollCycle(manager, PollNothing);
        EXPECT_EQ(link.TakeCodes().front(), 0x01);
        EXPECT_TRUE(manager.Link.LinkOk);
        EXPECT_TRUE(manager.Link.RevisionKnown);
        EXPECT_FALSE(manager.Link.RevisionNewer);
    };

    // On the first connection the failure is the first of its kind: nothing is decoded.
    EXPECT_FALSE(session::PollCycle(manager, PollMainReadings));
    expectKnownAndDown("first connection");

    // After a lost link the failure is one cycle deep already.
    session::PollCycle(manager, PollNothing);
    link.Controller->Silent = {0x05};
    EXPECT_FALSE(session::PollCycle(manager, PollMainReadings));
    link.Controller->Silent.clear();
    armed = true;
    EXPECT_FALSE(session::PollCycle(manager, PollMainReadings));
    expectKnownAndDown("reconnection");
}

TEST_F(PollCycles, ZerosArriveWithTheSecondFailingCycleItself) {
    // Each tick polls and then reads the manifold, as the main window does.
    const auto tick = [&] {
        const bool ok = session::PollCycle(manager, PollMainReadings);
        manager.ReadManifold();
        return ok;
    };
    // The first tick connects and the second fetches the readings, giving PsysRaw 81 and PcolRaw
    // 44.
    tick();
    tick();
    ASSERT_EQ(data.PsysRaw, 0x81);
    ASSERT_EQ(data.PcolRaw, 0x44);

    link.Controller->Silent = {0x01, 0x05, 0x22};
    EXPECT_FALSE(tick());
    EXPECT_EQ(manager.Link.FailedCycles, 1u);
    EXPECT_EQ(data.PsysRaw, 0x81);
    EXPECT_EQ(data.PcolRaw, 0x44);

    // In the second failing tick the manifold read already stores zero, without waiting for a
    // third tick.
    EXPECT_FALSE(tick());
    EXPECT_EQ(manager.Link.FailedCycles, 2u);
    EXPECT_EQ(data.PcolRaw, 0);
}
