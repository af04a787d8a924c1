// The configuration writes of both families, the injector profile, the idle-time capture and the
// injection-system detection, on a scripted controller.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "FakeController.h"
#include "config/ConfigActions.h"
#include "config/ConfigWrite.h"
#include "config/InjectorTables.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ConfigWrite : public ::testing::Test {
protected:
    ConfigWrite() : manager(*link.Port, data) {
        link.Port->Open();
        manager.Link.LinkOk = true;
        manager.Link.LastCycleFailed = false;
        data.LockState = LockStateUnlocked;
    }
    void Family(uint8_t firmware, const char* revision) {
        data.FirmwareVersion = firmware;
        data.RevisionLetter = revision;
        link.Controller->Firmware = firmware;
    }
    std::vector<Bytes> Frames(uint8_t code) const {
        std::vector<Bytes> frames;
        for (const auto& w : link.Line->Writes)
            if (w.size() > 1 && w[1] == code) frames.push_back(w);
        return frames;
    }
    // The value sent for a byte parameter (-1: not sent).
    int SentByte(uint8_t n) const {
        for (const auto& f : Frames(0x08))
            if (f[2] == n) return f[3];
        return -1;
    }
    int SentWord(uint8_t n) const {
        for (const auto& f : Frames(0x52))
            if (f[2] == n) return f[3] << 8 | f[4];
        return -1;
    }
    // Everything the page must choose, with its other fields left to their defaults.
    static config::TConfigChoices Required() {
        config::TConfigChoices c;
        c.Values = {{"T", 88}, {"RPM", 56100}, {"MicroInjectionTime", 47}, {"InjTypeName", 20}};
        return c;
    }

    prototest::FakeLink link;
    TZefroData data;
    TDataManager manager;
    TDevData dev{data, manager};
};

TEST_F(ConfigWrite, InjectorClassSendsTheProfileOfClassThreeOnly) {
    const struct {
        uint8_t Code;
        uint8_t Class;
        uint8_t Lock;
        bool Sent;
        // clang-format off
    } cases[] = {
        {28, 3, LockStateUnlocked, true},   // MATRIX (2ohms): profile 12
        {20, 0, LockStateUnlocked, false},  // KOLTEC
        {1, 1, LockStateUnlocked, false},   // REG
        {40, 0, LockStateUnlocked, false},  // beyond the table
        {28, 3, LockStateLocked, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.Code});
        link.Line->Writes.clear();
        data.LockState = c.Lock;
        EXPECT_EQ(config::InjectorClass(manager, c.Code), c.Class);
        ASSERT_EQ(Frames(0x15).size(), c.Sent ? 1u : 0u);
        if (c.Sent) {
            EXPECT_EQ(Frames(0x15)[0],
                      (Bytes{0xC0, 0x15, 0x01, 0xE6, 38, 7, 10, 10, 0x52, 0x60, 0, 255, 0x01, 0x76, 0x25}));
        }
    }
}

TEST_F(ConfigWrite, OlderFamilyRefusesAMissingListAndSendsNothing) {
    Family(0x15, "E");
    for (const char* key : {"T", "RPM", "MicroInjectionTime", "InjTypeName"}) {
        SCOPED_TRACE(key);
        auto choices = Required();
        choices.Values.erase(key);
        const auto result = config::WriteOldConfiguration(dev, manager, choices);
        EXPECT_EQ(result.Outcome, config::EWriteOutcome::MissingChoice);
        EXPECT_EQ(result.MissingKey, key);
        EXPECT_TRUE(link.Line->Writes.empty());
    }
}

TEST_F(ConfigWrite, NothingIsSentWithoutLinkOrUnlockedSettingsOrForAnotherFamily) {
    const struct {
        uint8_t Firmware;
        bool Link;
        uint8_t Lock;
    } cases[] = {
        {0x15, false, LockStateUnlocked}, {0x15, true, LockStateLocked}, {0x30, true, LockStateUnlocked}};
    for (const auto& c : cases) {
        Family(c.Firmware, "E");
        manager.Link.LinkOk = c.Link;
        data.LockState = c.Lock;
        EXPECT_EQ(config::WriteOldConfiguration(dev, manager, Required()).Outcome,
                  config::EWriteOutcome::NotSent);
    }
    Family(0x15, "E");
    manager.Link.LinkOk = true;
    data.LockState = LockStateLocked;
    EXPECT_EQ(config::WriteConfiguration30(dev, manager, Required()).Outcome, config::EWriteOutcome::NotSent);
    EXPECT_TRUE(link.Line->Writes.empty());
}

TEST_F(ConfigWrite, OlderFamilyFillsUnchosenListsWithDefaultsAndKeepsAnUnlistedNozzle) {
    Family(0x15, "E");
    data.NozzleSize = 36;  // 3.6 mm: the page cannot show it
    link.Controller->Values[28] = 3;
    auto choices = Required();
    choices.Values["InjSW"] = 4;
    const auto result = config::WriteOldConfiguration(dev, manager, choices);
    EXPECT_EQ(result.Outcome, config::EWriteOutcome::Written);
    EXPECT_TRUE(result.ReadBackOk);
    EXPECT_EQ(SentByte(3), 2);   // 0,2 s
    EXPECT_EQ(SentByte(4), 76);  // 0,7 bar
    EXPECT_EQ(SentByte(10), 36);
    EXPECT_EQ(SentByte(28), 2);  // TX-20/30
    EXPECT_EQ(SentByte(1), 0);
    EXPECT_EQ(SentWord(9), 500);
    EXPECT_EQ(SentWord(10), 50);
    EXPECT_TRUE(Frames(0x15).empty());  // KOLTEC is class 0
    // T and the whole RPM word as chosen, mask of 4 injectors, flags all clear.
    EXPECT_EQ(Frames(0x04).at(0), (Bytes{0xC0, 0x04, 88, 0xDB, 0x24, 0x0F, 0x00, 0x2A}));
}

TEST_F(ConfigWrite, FailedBaseBlockWriteLeavesTheRecordsSwitchValues) {
    Family(0x15, "E");
    data.T = 100;
    data.RPM = 22440;
    data.InjSW = 4;
    data.FuelType = 0;
    data.ReserveType = 2;
    link.Controller->Silent = {0x04};  // the controller does not take the base block
    auto choices = Required();
    choices.Values.insert({{"InjSW", 6}, {"FuelType", 1}, {"ReserveType", 1}});
    const auto result = config::WriteOldConfiguration(dev, manager, choices);
    EXPECT_EQ(result.Outcome, config::EWriteOutcome::Failed);
    EXPECT_EQ(result.FailedStep.substr(0, 9), "04 T RPM ");  // named for the user
    EXPECT_FALSE(result.ReadBackOk);
    EXPECT_EQ(data.T, 100);
    EXPECT_EQ(data.RPM, 22440);
    EXPECT_EQ(data.InjSW, 4);
    EXPECT_EQ(data.FuelType, 0);
    EXPECT_EQ(data.ReserveType, 2);
    EXPECT_EQ(data.InjTypeName, 20);  // sent before the block and taken
    // The write stops at the failed transfer: the link is down, nothing more goes out blind.
    EXPECT_EQ(Frames(0x08).size(), 1u);
    EXPECT_TRUE(Frames(0x03).empty());
}

TEST_F(ConfigWrite, AFailedTransferOfEitherFamilyFailsTheWriteAndNamesIt) {
    const struct {
        uint8_t Firmware;
        uint8_t SilentCode;
        const char* Step;
        // clang-format off
    } cases[] = {
        {0x15, 0x52, "52 07 EngineCubicCapacity"},  // a word after the block
        {0x30, 0x08, "08 20 GasTempSensorInFlow"},  // the block would still have gone through
        {0x30, 0x52, "52 0B RPM<val"},              // after the block
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Step);
        link.Line->Writes.clear();
        link.Controller->Silent = {c.SilentCode};
        manager.Link.LinkOk = true;
        Family(c.Firmware, "F");
        auto choices = Required();
        choices.Values["InjSW"] = 4;
        const auto result = c.Firmware == 0x30 ? config::WriteConfiguration30(dev, manager, choices)
                                               : config::WriteOldConfiguration(dev, manager, choices);
        EXPECT_EQ(result.Outcome, config::EWriteOutcome::Failed);
        EXPECT_EQ(result.FailedStep, c.Step);
    }
}

TEST_F(ConfigWrite, CurrentFamilyKeepsUnchosenFieldsAndForcesHiddenInterrupts) {
    Family(0x30, "F");
    data.NozzleSize = 24;
    data.T = 51;
    data.UseOnIdleModel = 1;
    data.InjType = 3;
    config::TConfigChoices c;
    c.Values = {{"InjSW", 6}, {"RPM", 14024}, {"FuelOverlap", 1}};
    c.CapTieShown = false;
    c.RpmCorrectionVariant = 2;
    EXPECT_EQ(config::WriteConfiguration30(dev, manager, c).Outcome, config::EWriteOutcome::Written);
    EXPECT_EQ(data.NozzleSize, 24);
    EXPECT_EQ(data.T, 51);
    EXPECT_EQ(data.InjMask, 0x3F);
    EXPECT_EQ(data.InjType, 0);  // no injector chosen
    EXPECT_EQ(data.CapTieEnabled, 1);
    EXPECT_EQ(SentByte(37), 0b00010001);  // the model-at-idle bit kept from the record
    const auto block = Frames(0xD9).at(0);
    EXPECT_EQ(block[2] & 3, 0);
    EXPECT_EQ(block[3], 0x3F);
    EXPECT_EQ(block[4] & 0x80, 0x80);
    EXPECT_EQ(Frames(0x16).at(0), (Bytes{0xC0, 0x16, 74, 0x00, 0x07, 0x27}));
    EXPECT_TRUE(Frames(0x15).empty());
}

TEST_F(ConfigWrite, CurrentFamilySendsTheProfileBeforeEverythingElse) {
    Family(0x30, "B");
    config::TConfigChoices c;
    c.Values = {{"InjTypeName", 28}};
    std::vector<size_t> resetAt;
    c.GasTempCorrectionReset = [&](bool, bool) { resetAt.push_back(link.Line->Writes.size()); };
    config::WriteConfiguration30(dev, manager, c);
    ASSERT_FALSE(link.Line->Writes.empty());
    EXPECT_EQ(link.Line->Writes.front()[1], 0x15);
    EXPECT_EQ(data.InjType, 3);
    EXPECT_EQ(resetAt, (std::vector<size_t>{1}));  // after the profile, before the corrections' switch
    EXPECT_EQ(link.Line->Writes[1][1], 0x16);
}

TEST_F(ConfigWrite, GasSensorLocationCountsAsChangedByTheCorrectionVariantToo) {
    const struct {
        uint8_t Before;
        uint8_t After;
        uint8_t TgasCorType;
        bool Changed;
    } cases[] = {
        {1, 1, 2, false}, {1, 1, 3, true}, {0, 0, 3, false},
        {0, 0, 2, true},  {0, 1, 2, true}, {1, 0, 3, true},
    };
    Family(0x30, "D");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Before) + "->" + std::to_string(c.After) + " type " +
                     std::to_string(c.TgasCorType));
        data.GasTempSensorInFlow = c.Before;
        data.TgasCorType = c.TgasCorType;
        config::TConfigChoices choices;
        choices.Values = {{"GasTempSensorInFlow", c.After}};
        std::vector<std::pair<bool, bool>> calls;
        choices.GasTempCorrectionReset = [&](bool inFlow, bool changed) {
            calls.emplace_back(inFlow, changed);
        };
        config::WriteConfiguration30(dev, manager, choices);
        EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{c.After != 0, c.Changed}}));
    }
}

TEST_F(ConfigWrite, IdleTimeIsTheRoundedMeanOfTheActiveChannelsOnAWarmReducer) {
    Family(0x15, "E");
    data.InjSW = 4;
    // Main readings: petrol times of cylinders 1 to 4 in reply bytes 10 to 17 (data from byte 2).
    Bytes block(24, 0);
    const uint16_t ticks[] = {471, 486, 456, 479};  // mean 473 ticks, 2.529 ms
    for (size_t i = 0; i < 4; ++i) {
        block[8 + 2 * i] = static_cast<uint8_t>(ticks[i] >> 8);
        block[9 + 2 * i] = static_cast<uint8_t>(ticks[i] & 0xFF);
    }
    link.Controller->Blocks[0x05] = block;
    int waited = 0;
    bool warned = false, noReadings = false;
    const auto capture = [&](uint8_t tredRaw, bool answer) {
        link.Controller->Blocks[0x05][1] = tredRaw;  // reply byte 3: the reducer temperature
        data.TredRaw = 0;                            // no readings yet: raw 0 would pass for 272 degrees
        config::TIdleCaptureHooks hooks;
        hooks.AskContinue = [answer] { return answer; };
        hooks.ReducerCold = [&] { warned = true; };
        hooks.NoReadings = [&] { noReadings = true; };
        hooks.Wait = [&](int ms) { waited += ms; };
        return config::CaptureIdleHotTb(manager, hooks);
    };
    EXPECT_FALSE(capture(51, false).has_value());  // answered no
    EXPECT_FALSE(warned);
    EXPECT_TRUE(Frames(0x05).empty());
    EXPECT_FALSE(capture(88, true).has_value());  // 40 degrees, read from the controller
    EXPECT_TRUE(warned);
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(Frames(0x05).size(), 1u);
    EXPECT_EQ(Frames(0x20), (std::vector<Bytes>(2, Bytes{0xC0, 0x20, 5, 0xE5})));

    const auto captured = capture(51, true);  // 60 degrees
    ASSERT_TRUE(captured.has_value());
    EXPECT_EQ(waited, 2000);
    EXPECT_EQ(Frames(0x05).size(), 3u);
    EXPECT_FALSE(noReadings);
    EXPECT_EQ(data.IdleHotTb, 468);     // 2.5 ms x 187, rounded
    EXPECT_TRUE(Frames(0x52).empty());  // sent by the next write only

    // A controller that sends no readings: nothing is stored, the user is told.
    link.Controller->Silent = {0x05};
    EXPECT_FALSE(capture(51, true).has_value());
    EXPECT_TRUE(noReadings);
    EXPECT_EQ(data.IdleHotTb, 468);

    data.LockState = LockStateLocked;
    link.Line->Writes.clear();
    EXPECT_FALSE(capture(51, true).has_value());
    EXPECT_TRUE(link.Line->Writes.empty());
}

TEST_F(ConfigWrite, InjectionSystemFromTheInjectorAssignment) {
    const struct {
        uint8_t Firmware;
        const char* Revision;
        uint8_t InjSW;
        uint16_t Word1;
        uint16_t Word2;
        int Index;
        size_t Requests;
        // clang-format off
    } cases[] = {
        {0x15, "E", 4, 0x4321, 0, 1, 1},       // each injector its own output
        {0x15, "E", 4, 0x2121, 0, 2, 1},       // pairs
        {0x15, "E", 4, 0x1111, 0, 3, 1},       // all together
        {0x15, "E", 4, 0x3321, 0, 0, 1},
        {0x14, "C", 6, 0x4321, 0x0065, 1, 2},  // the second word for injectors 5 and 6
        {0x30, "E", 6, 0x3121, 0x0023, 2, 2},
        {0x30, "F", 4, 0x4321, 0, 3, 0},       // revision F reports it: value 38, high byte
    };
    // clang-format on
    std::map<uint8_t, uint16_t> words;
    link.Line->Responder = [&](const Bytes& request, std::deque<uint8_t>& out) {
        if (request[1] == 0x3B) {
            const uint16_t w = words[request[2]];
            const auto frame = prototest::ReplyFrame(
                0x3B, {request[2], static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)}, 6);
            out.insert(out.end(), frame.begin(), frame.end());
            return;
        }
        link.Controller->Respond(request, out);
    };
    link.Controller->Values[38] = 0x0312;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Firmware) + c.Revision + " " + std::to_string(c.Word1));
        link.Line->Writes.clear();
        Family(c.Firmware, c.Revision);
        data.InjSW = c.InjSW;
        words = {{1, c.Word1}, {2, c.Word2}};
        EXPECT_EQ(config::DetectInjSystem(manager), c.Index);
        EXPECT_EQ(Frames(0x3B).size(), c.Requests);
    }
}

}  // namespace
