// Oxel's commands on a pseudo-terminal line where the test plays the controller: every request's
// bytes, every reply's decoding, and the transaction's result accounting (no latch, a failed reply
// decoded as zeros at once, the link up only for the one compatible version).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Pty.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "legacy/core/OxelCommands.h"
#include "legacy/core/OxelManager.h"

namespace {

using Bytes = std::vector<uint8_t>;
using oxel::TDataManager;
using oxel::TZefroData;

// In this fixture the test writes the controller's side of a pseudo-terminal, and the manager
// talks through a real port opened on it.
class OxelLine : public ::testing::Test {
protected:
    OxelLine() {
        ConfigureSharedPort(port);
        port.SetDevicePath(pty.Path());
        port.Open();
        // The record starts at the compatible version, so intact replies are decoded rather than
        // cleared as coming from another version.
        data.Version = oxel::CompatibleVersion;
        // The manager is created with its last cycle marked failed, as the poll test asserts;
        // clearing the flag here starts these tests from a link that was already working.
        manager.Link.LastCycleFailed = false;
    }
    ~OxelLine() override { port.Close(); }

    // The controller's next reply: the sync byte, the body, the checksum.
    void Answer(Bytes body) {
        // The checksum also covers the sync byte: for the collector reply 0x22, 0x80 the sum 0xD0
        // + 0x22 + 0x80 = 0x172 is truncated to 0x72.
        body.insert(body.begin(), 0xD0);
        uint8_t sum = 0;
        for (uint8_t b : body) sum = static_cast<uint8_t>(sum + b);
        body.push_back(sum);
        pty.Send(body);
    }

    testsupport::Pty pty;
    TComMultiPort port;
    TZefroData data;
    // The manager is declared after the port and the record it refers to, so both exist when it is
    // built.
    TDataManager manager{port, data};
};

// Each row gives the request the manager must write byte for byte, the reply body queued before
// the call, and an optional check of what that reply decoded into.
struct TCommandCase {
    const char* Name;
    std::function<bool(TDataManager&)> Call;
    Bytes Request;
    Bytes ReplyBody;  // after the sync byte, before the checksum
    std::function<void(TDataManager&)> Check;
};

// clang-format off
const TCommandCase kCommandCases[] = {
    {"version", [](TDataManager& m) { return m.ReadVersion(); },
     {0xC0, 0x01, 0x01, 0xC2}, {0x01, 0x13},
     [](TDataManager& m) { EXPECT_EQ(m.Link.LinkOk, true); }},
    {"compile info", [](TDataManager& m) { return m.ReadCompileInfo(); },
     {0xC0, 0x02, 0x02, 0xC4},
     {0x02, '1', '2', ':', '3', '4', ':', '5', '6', 'D', 'e', 'c', ' ', '1', '3', ' ', '2', '0', '2', '6'},
     [](TDataManager& m) {
         // The first eight characters of the reply text become the time and the remaining eleven
         // become the date.
         auto& d = m.Data();
         EXPECT_EQ(d.CompileTime, "12:34:56");
         EXPECT_EQ(d.CompileDate, "Dec 13 2026");
     }},
    {"base write, 8 injectors as mask 0xFF, CNG", [](TDataManager& m) { return m.WriteBase(97, 14024, 0xFF, 0x10); },
     {0xC0, 0x04, 0x61, 0x36, 0xC8, 0xFF, 0x10, 0x32}, {0x04, 0x00}, nullptr},
    {"parameter read", [](TDataManager& m) { return m.ReadParam(9); },
     {0xC0, 0x07, 0x09, 0xD0}, {0x07, 0x09, 77},
     [](TDataManager& m) { EXPECT_EQ(m.Data().PreinjectionLevel, 77); }},
    {"parameter write", [](TDataManager& m) { return m.WriteParam(2, 3); },
     {0xC0, 0x08, 0x02, 0x03, 0xCD}, {0x08, 0x00}, nullptr},
    {"model read", [](TDataManager& m) { return m.ReadModel(); },
     {0xC0, 0x10, 0x10, 0xE0},
     {0x10, 0x04, 0x00, 0xFF, 0x45, 0x03, 0xA7, 0x07, 0x4E, 0x0A, 0xF5, 0x0E, 0x9C,
      0x10, 0x00, 0x11, 0x9A, 0x0E, 0x66, 0x00, 0x00},
     [](TDataManager& m) {
         // Words are big-endian; the P words 0x03A7, 0x074E, 0x0AF5 and 0x0E9C are 935, 1870, 2805
         // and 3740, which at 187 counts each are 5, 10, 15 and 20.
         auto& d = m.Data();
         EXPECT_DOUBLE_EQ(d.Mult, 1.0);
         EXPECT_DOUBLE_EQ(d.Offset, -1.0);  // the offset word is signed
         EXPECT_EQ(d.P, (std::array<int, 4>{5, 10, 15, 20}));
         // Enrichment words count from 0x1000 as 0 %: 0x119A lies 410 above it and 0x0E66 lies 410
         // below, giving +10 and -10, while 0x0000 gives -100.
         EXPECT_EQ(d.E, (std::array<int, 4>{0, 10, -10, -100}));
     }},
    {"model write, enrichment 0 % as 0x1000", [](TDataManager& m) {
         // The write encodes the record's fields, so the values from the read reproduce its words;
         // the exception is the last enrichment of 0, which is written as 0x1000 rather than the
         // read's 0x0000.
         auto& d = m.Data();
         d.Mult = 1.0;
         d.Offset = -1.0;
         d.P = {5, 10, 15, 20};
         d.E = {0, 10, -10, 0};
         return m.WriteModel();
     },
     {0xC0, 0x11, 0x04, 0x00, 0xFF, 0x45, 0x03, 0xA7, 0x07, 0x4E, 0x0A, 0xF5, 0x0E, 0x9C,
      0x10, 0x00, 0x11, 0x9A, 0x0E, 0x66, 0x10, 0x00, 0x00}, {0x11, 0x00}, nullptr},
    {"trouble codes", [](TDataManager& m) { return m.ReadTroubleCodes(); },
     {0xC0, 0x13, 0x13, 0xE6}, {0x13, 0x01, 0, 0, 0x80, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0x40},
     [](TDataManager& m) {
         // The sixteen reply bytes land in the code array in order, so index 15 holds the last
         // byte.
         const auto& c = m.Data().TroubleCodes;
         EXPECT_EQ(c[0], 0x01);
         EXPECT_EQ(c[3], 0x80);
         EXPECT_EQ(c[8], 0x02);
         EXPECT_EQ(c[15], 0x40);
     }},
    {"trouble codes cleared", [](TDataManager& m) { return m.ClearTroubleCodes(); },
     {0xC0, 0x14, 0x14, 0xE8}, {0x14, 0x00}, nullptr},
    {"injector parameter set", [](TDataManager& m) { return m.WriteInjectorProfile(); },
     {0xC0, 0x15, 0x24, 0x86, 0x00, 0x00, 0x00, 0x00, 0x52, 0x49, 0x00, 0xFF, 0x01, 0x76, 0x90}, {0x15, 0x00},
     nullptr},
    {"diagnostic mode 1", [](TDataManager& m) { return m.DiagnosticMode(1); },
     {0xC0, 0x18, 0x01, 0xD9}, {0x18, 0x01}, nullptr},
    {"diagnostic mode 0", [](TDataManager& m) { return m.DiagnosticMode(0); },
     {0xC0, 0x18, 0x00, 0xD8}, {0x18, 0x00}, nullptr},
    {"work type", [](TDataManager& m) { return m.SetWorkType(3); },
     {0xC0, 0x20, 0x03, 0xE3}, {0x20, 0x03, 0x03, 0x00},
     [](TDataManager& m) { EXPECT_EQ(m.Link.WorkType, 3); }},
    {"status", [](TDataManager& m) { return m.ReadStatus(); },
     {0xC0, 0x21, 0x21, 0x02}, {0x21, 0x58, 0x00, 0x01, 0x00, 0x02, 0x1F, 0x40, 0x00, 0x64, 0x07},
     [](TDataManager& m) {
         // The first byte, 0x58, splits into nibbles: the low 8 is the calibration status and the
         // high 5 is the fuel. Three big-endian words follow, then 0x64 = 100 for the progress.
         const auto& d = m.Data();
         EXPECT_EQ(d.CalStatus, 8);
         EXPECT_EQ(d.StatusFuel, 5);
         EXPECT_EQ(d.StatusWords, (std::array<uint16_t, 3>{1, 2, 0x1F40}));
         EXPECT_EQ(d.CalProgress, 100);
         EXPECT_EQ(d.StatusByte, 7);
     }},
    {"collector pressure", [](TDataManager& m) { return m.ReadCollector(); },
     {0xC0, 0x22, 0x22, 0x04}, {0x22, 0x80},
     [](TDataManager& m) { EXPECT_EQ(m.Data().Collector, 0x80); }},
    {"memory word read", [](TDataManager& m) {
         // The reply echoes the address 0x00C6 = 198 before the word, and the value comes back
         // through the reference.
         uint16_t value = 0;
         const bool ok = m.ReadMemoryWord(198, value);
         EXPECT_EQ(value, 0x8005);
         return ok;
     },
     {0xC0, 0x31, 0x00, 0xC6, 0xB7}, {0x31, 0x00, 0xC6, 0x80, 0x05}, nullptr},
    {"memory word write", [](TDataManager& m) { return m.WriteMemoryWord(106, 0xC88F); },
     {0xC0, 0x32, 0x00, 0x6A, 0xC8, 0x8F, 0xB3}, {0x32, 0x00, 0x6A}, nullptr},
    {"service read", [](TDataManager& m) {
         // The reply echoes the address 0x0094 = 148, and one byte comes back through the
         // reference.
         uint8_t value = 0;
         const bool ok = m.ReadServiceByte(148, value);
         EXPECT_EQ(value, 0x2A);
         return ok;
     },
     {0xC0, 0x33, 0x00, 0x94, 0x87}, {0x33, 0x00, 0x94, 0x2A}, nullptr},
    {"memory byte write, a map count cleared", [](TDataManager& m) { return m.WriteMemoryByte(198, 0); },
     {0xC0, 0x34, 0x00, 0xC6, 0x00, 0xBA}, {0x34, 0x00, 0xC6}, nullptr},
    {"calibration speed", [](TDataManager& m) { return m.ReadCalibrationRpm(); },
     {0xC0, 0x50, 0x50, 0x60}, {0x50, 0x0B, 0xB8},
     [](TDataManager& m) { EXPECT_EQ(m.Data().CalibrationRpm, 3000); }},
    {"revision letter", [](TDataManager& m) { return m.ReadIdent(0); },
     {0xC0, 0x53, 0x00, 0x13}, {0x53, 'B'},
     [](TDataManager& m) { EXPECT_EQ(m.Data().Revision, "B"); }},
    {"second identity byte", [](TDataManager& m) { return m.ReadIdent(1); },
     {0xC0, 0x53, 0x01, 0x14}, {0x53, 7},
     [](TDataManager& m) { EXPECT_EQ(m.Data().IdentByte2, 7); }},
};
// clang-format on

TEST_F(OxelLine, EveryCommandSendsItsRequestAndDecodesItsReply) {
    // Each case queues its reply before the call, so the controller's answer is already waiting
    // when the manager reads after sending.
    for (const TCommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.Name);
        // The command table is looked up by the request's second byte, the one after the 0xC0
        // sync.
        const oxel::TCommand* row = oxel::FindCommand(c.Request[1]);
        ASSERT_NE(row, nullptr);
        // The two extra bytes are the sync and the checksum that Answer adds, so a row whose body
        // disagrees with the table's reply length stops here.
        ASSERT_EQ(c.ReplyBody.size() + 2, row->ReplyLength) << "the case's reply has the table's length";
        Answer(c.ReplyBody);
        EXPECT_TRUE(c.Call(manager));
        // Received gives back what the manager wrote, including its checksum; for the version
        // request that is 0xC0 + 0x01 + 0x01 = 0xC2.
        EXPECT_EQ(pty.Received(), c.Request);
        if (c.Check) c.Check(manager);
        // Each intact reply at the compatible version must leave the link up and the cycle not
        // failed.
        EXPECT_TRUE(manager.Link.LinkOk);
        EXPECT_FALSE(manager.Link.CycleFailed);
    }
}

TEST_F(OxelLine, ConfigurationDecodesCountsAndFlagsThenReadsItsParameters) {
    struct Case {
        // Byte 3's top two bits select the channel count and byte 6 is the injector mask; as the
        // cases trace, 0x40, 0x80 and 0xC0 give 4, 6 and 8 channels, and 0x00 gives none.
        uint8_t Byte3, Byte5, Byte6;
        uint8_t CountBefore;
        uint8_t Channels, InjCount;
    };
    // clang-format off
    const Case cases[] = {
        {0x40, 0x00, 0x1F, 0, 4, 4},  // 5 injectors on 4 channels: lowered to 4
        {0xC0, 0x00, 0xFF, 0, 8, 8},
        {0x80, 0x00, 0x3F, 0, 6, 6},
        {0x80, 0x00, 0x07, 0, 6, 3},
        {0xC0, 0x00, 0x55, 6, 8, 6},  // an unknown mask leaves the count as it was
        {0x00, 0x00, 0x0F, 4, 0, 0},  // no channels: no injectors
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 3 " << int(c.Byte3) << ", byte 6 " << int(c.Byte6));
        // The count is preset because an unrecognised mask must leave it unchanged.
        data.InjCount = c.CountBefore;
        // The channel bits are ORed onto 0x36, the high byte of the switch speed, so every case
        // carries the same 14024.
        Answer({0x03, 0x61, static_cast<uint8_t>(c.Byte3 | 0x36), 0xC8, c.Byte5, c.Byte6});
        // A configuration read is followed by one parameter read per entry of ConfigParamOrder, so
        // one reply per parameter is queued, each echoing its index as its value.
        for (uint8_t index : oxel::ConfigParamOrder) Answer({0x07, index, index});
        EXPECT_TRUE(manager.ReadConfiguration());
        EXPECT_EQ(data.Channels, c.Channels);
        EXPECT_EQ(data.InjCount, c.InjCount);
        EXPECT_EQ(data.SwitchTemp, 0x61);
        EXPECT_EQ(data.SwitchRpm, 14024);  // 0x36C8 in 14 bits beside the channel bits
        // This drains the requests of this round, so the final comparison sees only the last
        // configuration read.
        pty.Received();
    }

    // The flags byte, and each parameter into its field, the requests in their order.
    Answer({0x03, 0x61, 0x76, 0xC8, 0x5E, 0x0F});  // source 2, CNG, level sensor 3, kind 2
    // The values follow ConfigParamOrder, and the field checks below follow the same order.
    const uint8_t values[] = {0x24, 0x31, 0x05, 0x26, 0x01, 0x01, 0x40};
    for (size_t i = 0; i < std::size(oxel::ConfigParamOrder); ++i)
        Answer({0x07, oxel::ConfigParamOrder[i], values[i]});
    EXPECT_TRUE(manager.ReadConfiguration());
    Bytes expected = {0xC0, 0x03, 0x03, 0xC6};
    for (uint8_t index : oxel::ConfigParamOrder)
        expected.insert(expected.end(), {0xC0, 0x07, index, static_cast<uint8_t>(0xC7 + index)});
    EXPECT_EQ(pty.Received(), expected);
    EXPECT_EQ(data.RpmSource, 2);
    EXPECT_TRUE(data.Cng);
    EXPECT_EQ(data.LevelSensor, 3);
    EXPECT_EQ(data.InjKind, 2);
    EXPECT_EQ(data.InjType, 0x24);     // parameter 2
    // 0x31 splits into nibbles: the low 1 is the lambda type and the high 3 is kept separately.
    EXPECT_EQ(data.LambdaType, 1);     // parameter 1, low nibble
    EXPECT_EQ(data.Param1High, 3);     // and its high nibble kept
    EXPECT_EQ(data.LowPressDelay, 5);  // parameter 3
    EXPECT_EQ(data.LowPressThreshold, 0x26);
    EXPECT_TRUE(data.NonSequential);
    EXPECT_TRUE(data.PreinjectionOff);
    EXPECT_EQ(data.PreinjectionLevel, 0x40);
}

TEST_F(OxelLine, LiveValuesUnpackAndInjectorsFiveToEightFollowFromFourInjectorsOn) {
    // clang-format off
    const Bytes live = {0x05,
        0x11, 0x22, 0x33, 0x44, 0x55, 0x66,  // pressure, reducer, gas, battery, level, lambda
        0x11, 0x88,                          // RPM code
        0xBF, 0xFF,                          // fuel state 5, petrol 1 = 0x1FFF
        0xFF, 0xFF,                          // gas switch, petrol 2 = 0x7FFF
        0x00, 0x03, 0x01, 0x02,              // petrol 3 and 4
        0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40};  // gas 1..4
    // The second block holds petrol times 5 to 8, then gas times 5 to 8, as big-endian words.
    const Bytes fiveToEight = {0x06, 0, 5, 0, 6, 0, 7, 0, 8, 0, 15, 0, 16, 0, 17, 0, 18};
    // clang-format on
    data.InjCount = 4;
    // With four injectors the second request, 0x06, is made, so both replies are queued before the
    // single ReadLive.
    Answer(live);
    Answer(fiveToEight);
    EXPECT_TRUE(manager.ReadLive());
    EXPECT_EQ(pty.Received(), (Bytes{0xC0, 0x05, 0x05, 0xCA, 0xC0, 0x06, 0x06, 0xCC}));
    EXPECT_EQ(data.SysPressure, 0x11);
    EXPECT_EQ(data.ReducerTemp, 0x22);
    EXPECT_EQ(data.GasTemp, 0x33);
    EXPECT_EQ(data.Battery, 0x44);
    EXPECT_EQ(data.LevelReading, 0x55);
    EXPECT_EQ(data.Lambda, 0x66);
    EXPECT_EQ(data.RpmCode, 0x1188);
    EXPECT_EQ(data.FuelState, oxel::FuelGas);
    EXPECT_TRUE(data.GasSwitch);
    // Petrol 1 and 2 keep only the bits below the fuel state and the gas switch: 0xBFFF gives
    // state 5 and 0x1FFF, and 0xFFFF gives the switch and 0x7FFF.
    EXPECT_EQ(data.PetrolTime, (std::array<uint16_t, 8>{0x1FFF, 0x7FFF, 3, 0x0102, 5, 6, 7, 8}));
    EXPECT_EQ(data.GasTime, (std::array<uint16_t, 8>{0x10, 0x20, 0x30, 0x40, 15, 16, 17, 18}));

    // Below four injectors the second block is not asked for, so only one reply is queued.
    data.InjCount = 3;
    Answer(live);
    EXPECT_TRUE(manager.ReadLive());
    EXPECT_EQ(pty.Received(), (Bytes{0xC0, 0x05, 0x05, 0xCA})) << "three injectors: no second request";
}

// What one transaction leaves behind, by what the line did.
TEST_F(OxelLine, AFailedOrForeignReplyIsDecodedAsZerosAtOnceWithoutALatch) {
    struct Case {
        const char* Name;
        uint8_t Version;  // the record's version code before
        Bytes Line;       // what the controller sends (empty: silence)
        bool Returns, LinkOk, CycleFailed;
        uint8_t Collector;
    };
    // This is an intact collector reply: sync, command 0x22, value 0x80 and checksum 0x72.
    const Bytes good = {0xD0, 0x22, 0x80, 0x72};
    // clang-format off
    const Case cases[] = {
        {"intact", 0x13, good, true, true, false, 0x80},
        {"silence", 0x13, {}, false, false, true, 0},
        {"checksum wrong", 0x13, {0xD0, 0x22, 0x80, 0x73}, false, false, true, 0},
        {"sync byte wrong", 0x13, {0xD1, 0x22, 0x80, 0x73}, false, false, true, 0},
        {"a stray byte first: no second attempt", 0x13, {0x55, 0xD0, 0x22, 0x80, 0x72}, false, false, true, 0},
        {"short", 0x13, {0xD0, 0x22}, false, false, true, 0},
        {"intact from another version", 0x14, good, false, false, false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The port is reopened and the link state reset so that each case starts from the same
        // point.
        port.Close();
        port.Open();
        data.Version = c.Version;
        // The collector is set non-zero before the call, which shows whether the reply decoded
        // into it or zeros replaced it.
        data.Collector = 0x11;
        manager.Link = {};
        if (!c.Line.empty()) pty.Send(c.Line);
        // A reply from another version returns false though it was intact, and it does not fail
        // the cycle; each broken or missing reply returns false and fails the cycle.
        EXPECT_EQ(manager.ReadCollector(), c.Returns);
        EXPECT_EQ(manager.Link.LinkOk, c.LinkOk);
        EXPECT_EQ(manager.Link.CycleFailed, c.CycleFailed);
        EXPECT_EQ(data.Collector, c.Collector);
        // This drains the request so the next case sees only its own.
        pty.Received();
    }

    // No latch: after a failure the next command still asks, and a second failure in the same
    // cycle counts the cycle once.
    port.Close();
    port.Open();
    data.Version = 0x13;
    manager.Link = {};
    // Nothing is queued, so this read fails by silence.
    EXPECT_FALSE(manager.ReadCollector());
    Answer({0x50, 0x0B, 0xB8});
    // After the failure the next command still sends its request, and its success raises the link
    // again.
    EXPECT_TRUE(manager.ReadCalibrationRpm());
    EXPECT_TRUE(manager.Link.LinkOk);
    EXPECT_FALSE(manager.ReadCollector());
    // Two failures since the reset count as one failed cycle, because no new cycle began between
    // them.
    EXPECT_EQ(manager.Link.FailedCycles, 1u);
    // All three requests reach the line, showing that a failure does not stop a later command from
    // asking.
    EXPECT_EQ(pty.Received(),
              (Bytes{0xC0, 0x22, 0x22, 0x04, 0xC0, 0x50, 0x50, 0x60, 0xC0, 0x22, 0x22, 0x04}));
}

TEST_F(OxelLine, TheVersionRequestEstablishesTheVersionAndKeepsAForeignCode) {
    struct Case {
        const char* Name;
        Bytes Body;  // empty: silence
        bool Returns, LinkOk;
        uint8_t Version;
    };
    const Case cases[] = {
        {"compatible", {0x01, 0x13}, true, true, 0x13},
        {"another version, named", {0x01, 0x14}, true, false, 0x14},
        {"silence", {}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The version starts at 0 so that silence can be seen to leave it unset.
        data.Version = 0;
        manager.Link = {};
        if (!c.Body.empty()) Answer(c.Body);
        EXPECT_EQ(manager.ReadVersion(), c.Returns);
        EXPECT_EQ(manager.Link.LinkOk, c.LinkOk);
        // A foreign code such as 0x14 is still stored, with a true return and the link down, so
        // that it can be named later.
        EXPECT_EQ(data.Version, c.Version);
        // CheckVersion agrees with the link state in every case.
        EXPECT_EQ(manager.CheckVersion(), c.LinkOk);
    }
}

// The port is never opened here; both calls are expected to throw invalid_argument.
TEST(OxelCommandTable, RejectsUnknownCodesAndWrongArgumentCounts) {
    TComMultiPort port;
    TZefroData data;
    TDataManager manager(port, data);
    EXPECT_THROW(manager.Command(0x99), std::invalid_argument);
    const uint8_t two[] = {1, 2};
    // Parameter read 0x07 takes one argument, as its request 0xC0, 0x07, index shows, so two
    // arguments are rejected.
    EXPECT_THROW(manager.Command(0x07, two), std::invalid_argument);
}

}  // namespace
