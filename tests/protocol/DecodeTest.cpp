// Decoding of the readings, identification and configuration replies into the device record.

#include <gtest/gtest.h>

#include <cmath>

#include "FakeController.h"
#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "protocol/ModelParams.h"
#include "session/Connection.h"

using Bytes = std::vector<uint8_t>;

// Fixture with a fake link whose controller answers from its tables (Blocks, Values, params); the
// manager decodes the replies into data. The port is opened and the link marked up and not failed,
// so each read sends its request.
class ReplyDecoding : public ::testing::Test {
protected:
    ReplyDecoding() : manager(*link.Port, data) {
        link.Port->Open();
        manager.Link.LinkOk = true;
        manager.Link.LastCycleFailed = false;
    }
    // Declared before data and manager because members are built in declaration order and the
    // manager's constructor uses link.Port.
    prototest::FakeLink link;
    TZefroData data;
    TDataManager manager;
};

TEST_F(ReplyDecoding, MainReadingsUnpackFlagsAndZeroGasWherePetrolIsZero) {
    // clang-format off
    link.Controller->Blocks[0x05] = {
        0x11, 0x22, 0x33, 0x44, 0x55, 0x66,  // Psys, Tred, Tgas, supply, level, lambda
        0x11, 0x88,                          // speed word
        0xBF, 0xFF,                          // fuel state 5, petrol 1 = 0x1FFF
        0xFF, 0xFF,                          // G flag, petrol 2 = 0x7FFF
        0x00, 0x00, 0x01, 0x02,              // petrol 3 = 0, petrol 4 = 0x0102
        0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40,  // gas 1..4
    };
    // clang-format on
    data.InjSW = 4;
    // With InjSW 4 only block 0x05 is read. In 0xBF the top three bits (101) give fuel state 5 and
    // the other 13 bits, with 0xFF, give 0x1FFF; in 0xFF 0xFF the top bit is the G flag and the
    // rest is 0x7FFF.
    EXPECT_TRUE(manager.ReadMainReadings());
    EXPECT_EQ(data.PsysRaw, 0x11);
    EXPECT_EQ(data.LambdaRaw, 0x66);
    EXPECT_EQ(data.RpmWord, 0x1188);
    EXPECT_EQ(data.SwitchState, 5);
    EXPECT_EQ(data.PetrolTime[1], 8191u);
    EXPECT_TRUE(data.PanelGFlag);
    EXPECT_EQ(data.PetrolTime[2], 32767u);
    EXPECT_EQ(data.PetrolTime[3], 0u);
    EXPECT_EQ(data.PetrolTime[4], 0x0102u);
    EXPECT_EQ(data.GasTime[1], 0x10u);
    // A gas time is zeroed wherever its cylinder's petrol time is zero.
    EXPECT_EQ(data.GasTime[3], 0u);  // reported 0x30, but cylinder 3 has no petrol time
    EXPECT_EQ(data.GasTime[4], 0x40u);
    // TakeCodes returns the command codes requested since the last take, here only 0x05.
    EXPECT_EQ(link.TakeCodes(), (Bytes{0x05}));
}

TEST_F(ReplyDecoding, SecondBlockOnlyAboveFourInjectorsAndOnlyAfterADecodedFirst) {
    // Petrol 5..8 then gas 5..8 as big-endian words, with petrol 7 zero.
    link.Controller->Blocks[0x06] = {0, 5, 0, 6, 0, 0, 0, 8, 0, 50, 0, 60, 0, 70, 0, 80};
    const struct {
        uint8_t InjSW;
        bool FirstSilent;
        Bytes Codes;
    } cases[] = {{4, false, {0x05}}, {5, false, {0x05, 0x06}}, {8, false, {0x05, 0x06}}, {8, true, {0x05}}};
    // The link state is reset in each case, since a silent reply in the previous one may have
    // marked the cycle failed; InjSW 5 and 8 add 0x06, and a silent 0x05 stops the read before it.
    for (const auto& c : cases) {
        data.InjSW = c.InjSW;
        manager.Link.LinkOk = true;
        manager.Link.CycleFailed = false;
        manager.Link.FailedCycles = 0;
        link.Controller->Silent.clear();
        if (c.FirstSilent) link.Controller->Silent.insert(0x05);
        manager.ReadMainReadings();
        EXPECT_EQ(link.TakeCodes(), c.Codes) << "InjSW " << int{c.InjSW};
    }
    data.InjSW = 8;
    manager.Link.LinkOk = true;
    link.Controller->Silent.clear();
    // With the second block decoded, indices 5 to 8 are filled, and gas 7 is zeroed because petrol
    // 7 is zero.
    EXPECT_TRUE(manager.ReadMainReadings());
    EXPECT_EQ(data.PetrolTime[5], 5u);
    EXPECT_EQ(data.GasTime[5], 50u);
    EXPECT_EQ(data.GasTime[7], 0u);  // petrol 7 is zero
    EXPECT_EQ(data.GasTime[8], 80u);
}

TEST_F(ReplyDecoding, StatusBlockByFamily) {
    // The older layout yields three big-endian words from bytes 1-2, 3-4 and 5-6, CalProgress from
    // byte 8 and StatusByte from byte 9.
    link.Controller->Blocks[0x21] = {0x53, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x42, 0x09};
    EXPECT_TRUE(manager.ReadStatusOld());
    EXPECT_EQ(data.CalState, 3);
    EXPECT_EQ(data.SwitchState, 5);
    EXPECT_EQ(data.StatusWordA, 0x0102);
    EXPECT_EQ(data.StatusWordB, 0x0304);
    EXPECT_EQ(data.CalRpmWord, 0x0506);
    EXPECT_EQ(data.CalProgress, 0x42);
    EXPECT_EQ(data.StatusByte, 0x09);

    // A fresh record, so the fields the newer layout leaves alone stay zero, as the last two
    // checks show.
    TZefroData fresh;
    data = fresh;
    EXPECT_TRUE(manager.ReadStatus30());
    EXPECT_EQ(data.CalTimeA, 0x0102);
    EXPECT_EQ(data.StatusWordC, 0x0304);
    EXPECT_EQ(data.CalTimeB, 0x0506);
    EXPECT_EQ(data.CalByte, 0x07);
    EXPECT_EQ(data.CalProgress, 0x42);
    EXPECT_EQ(data.CalRpmWord, 0);
    EXPECT_EQ(data.StatusByte, 0);
}

TEST_F(ReplyDecoding, SwitchFuelKeepsWorkTypeExceptWizardSteps) {
    // Each call sends one frame; 6 and 7 leave WorkType as it was, and every other number, 0
    // included, becomes the new WorkType.
    for (uint8_t n : {1, 6, 7, 10, 0}) {
        const uint8_t before = manager.Link.WorkType;
        EXPECT_TRUE(manager.SwitchFuel(n));
        EXPECT_EQ(manager.Link.WorkType, (n == 6 || n == 7) ? before : n);
    }
    // The second frame is for 6: C0+20+06 = E6 is its checksum.
    EXPECT_EQ(link.Line->Writes[1], (Bytes{0xC0, 0x20, 0x06, 0xE6}));
}

// ---- Identification

TEST(VersionTexts, CodeTextPrintsEachNibbleInDecimal) {
    TZefroData data;
    prototest::FakeLink link;
    TDataManager manager(*link.Port, data);
    // Each nibble is printed in decimal: 0x3A gives 3 then 10, so "310"; 0 gives "00".
    const std::pair<uint8_t, const char*> cases[] = {{0x3A, "310"}, {0x30, "30"}, {0x15, "15"}, {0, "00"}};
    for (const auto& [code, text] : cases) {
        data.FirmwareVersion = code;
        EXPECT_EQ(manager.VersionCodeText(), text);
    }
}

TEST(VersionTexts, LongTextAndSerial) {
    TZefroData data;
    prototest::FakeLink link;
    TDataManager manager(*link.Port, data);
    data.FirmwareVersion = 0x30;
    data.IdentByte3 = 1;
    data.IdentByte2 = 2;
    data.RevisionLetter = "E";
    data.IdentByte4 = 3;
    data.BuildSuffix = 5;
    // IdentByte4 3 and BuildSuffix 5 form the bracket "[3-5]"; below, suffix 255 leaves "[3]" and
    // the USA flag adds "USA".
    EXPECT_EQ(manager.VersionText(), "0010230E STAND [3-5] ");
    data.BuildSuffix = 255;
    data.UsaFlag = true;
    data.Variant = 9;
    EXPECT_EQ(manager.VersionText(), "1019230E - [3] USA");

    // SerialText reads controller memory words, so the link must be open and up.
    link.Port->Open();
    manager.Link.LinkOk = true;
    auto& mem = link.Controller->MemWords;
    mem[84] = 0x0C05;  // low 5, high 12
    mem[88] = 0x86A1;  // with 90: 1 x 65536 + 34465 = 100001 -> 00001
    mem[90] = 0x0001;
    data.IdentByte4 = 7;
    // 100001 keeps its last five digits, 00001, followed by IdentByte4 as 07 and the low and high
    // bytes of word 84 as 05 and 12.
    EXPECT_EQ(manager.SerialText(), "00001070512");
    mem[88] = 42;
    mem[90] = 0;
    mem[84] = 0x6464;  // 100 and 100 keep three digits
    // 42 is padded to 00042; bytes of 100 keep three digits, so the end is 100100.
    EXPECT_EQ(manager.SerialText(), "0004207100100");
}

// The decoding fixture again, named for the identification tests.
class ControllerIdentification : public ReplyDecoding {};

TEST_F(ControllerIdentification, BuildSuffixAndRevisionByFamily) {
    const struct {
        uint8_t Firmware;
        char Revision;
        uint8_t Suffix;
        const char* Bracket;
        // clang-format off
    } cases[] = {
        {0x30, 'C', 255, "[3]"},
        {0x30, 'd', 5, "[3-5]"},  // lower case counts as upper case
        {0x30, 'E', 5, "[3-5]"},
        {0x14, 'E', 0, "[3-0]"},  // never read on the older family
    };
    // clang-format on
    for (const auto& c : cases) {
        // Fresh record for each case; Ident is the fake's identification reply, whose first byte
        // is the revision letter.
        data = TZefroData{};
        link.Controller->Firmware = c.Firmware;
        link.Controller->Ident = {static_cast<uint8_t>(c.Revision), 0, 2, 0, 3, 1, 5};
        data.FirmwareVersion = c.Firmware;
        manager.Link.LinkOk = true;
        // On 0x30, revision C gives suffix 255 and "[3]" while D or later reads 5; on 0x14 the
        // suffix stays 0 and the bracket reads "[3-0]".
        manager.ReadIdentification();
        EXPECT_EQ(data.BuildSuffix, c.Suffix) << c.Revision;
        EXPECT_NE(manager.VersionText().find(c.Bracket), std::string::npos) << manager.VersionText();
    }
}

TEST_F(ControllerIdentification, UsaFlagNeedsIdentByte3AndASuccessfulLowValue) {
    const struct {
        uint8_t IdentByte3;
        uint16_t Value26;
        bool Silent;
        bool Usa;
    } cases[] = {{1, 94, false, true}, {1, 95, false, false}, {0, 10, false, false}, {1, 0, true, false}};
    for (const auto& c : cases) {
        link.Controller->Ident[3] = c.IdentByte3;
        // Values[26] answers the 0x40 request; with IdentByte3 1, a value of 94 sets the flag and
        // 95 does not.
        link.Controller->Values[26] = c.Value26;
        link.Controller->Silent.clear();
        if (c.Silent) link.Controller->Silent.insert(0x40);
        data.FirmwareVersion = 0x30;
        manager.Link.LinkOk = true;
        // Earlier failures make a silent reply decode as zeros; a zero from a failed read still
        // leaves the flag off.
        manager.Link.FailedCycles = 5;  // failures decode zeros
        manager.ReadIdentification();
        EXPECT_EQ(data.UsaFlag, c.Usa) << int{c.IdentByte3} << " " << c.Value26;
    }
}

TEST_F(ControllerIdentification, CheckVersionAcceptsThreeCodes) {
    // Only 0x14, 0x15 and 0x30 are accepted; a rejected code also clears LinkOk.
    for (uint8_t code : {0x14, 0x15, 0x30, 0x13, 0x31}) {
        link.Controller->Firmware = code;
        data.FirmwareVersion = 0;
        manager.Link.LinkOk = true;
        const bool compatible = code != 0x13 && code != 0x31;
        EXPECT_EQ(manager.CheckVersion(), compatible) << int{code};
        EXPECT_EQ(manager.Link.LinkOk, compatible);
    }
    // The rejected 0x31 is still stored, so the code text shows it.
    EXPECT_EQ(manager.VersionCodeText(), "31");
}

TEST_F(ControllerIdentification, RevisionRulesAtConnection) {
    const struct {
        char Letter;
        bool Known;
        bool Newer;
    } cases[] = {{'A', true, false}, {'f', true, false}, {'G', false, true}, {'g', false, true}};
    // LinkOk false makes PollCycle reconnect and identify; revisions A to F are known, G and
    // beyond are newer, in either letter case.
    for (const auto& c : cases) {
        data = TZefroData{};
        manager.Link.LinkOk = false;
        link.Controller->Ident[0] = static_cast<uint8_t>(c.Letter);
        session::PollCycle(manager, PollNothing);
        EXPECT_EQ(manager.Link.RevisionKnown, c.Known) << c.Letter;
        EXPECT_EQ(manager.Link.RevisionNewer, c.Newer) << c.Letter;
    }
}

TEST_F(ControllerIdentification, NewerRevisionDoesNotOutliveItsController) {
    link.Controller->Ident[0] = 'H';
    manager.Link.LinkOk = false;
    // After a controller with revision H, connecting to another with firmware 0x15 must clear
    // RevisionNewer, not carry it over.
    session::PollCycle(manager, PollNothing);
    ASSERT_TRUE(manager.Link.RevisionNewer);
    data = TZefroData{};
    manager.Link.LinkOk = false;
    link.Controller->Firmware = 0x15;
    session::PollCycle(manager, PollNothing);
    EXPECT_TRUE(manager.Link.RevisionKnown);
    EXPECT_FALSE(manager.Link.RevisionNewer);
}

TEST(DeviceRecord, WipeKeepsOnlyFirmwareVersionAndInjectorCount) {
    TZefroData data;
    data.FirmwareVersion = 0x30;
    data.InjSW = 6;
    data.InjHW = 8;
    data.LockState = LockStateLocked;
    data.RevisionLetter = "F";
    data.PetrolTime[8] = 99;
    data.Mult = 1.5;
    data.MapG3[39][2] = 7;
    // Wipe zeroes every field but FirmwareVersion and InjSW, strings and the large map arrays
    // included.
    data.Wipe();
    TZefroData expected;
    expected.FirmwareVersion = 0x30;
    expected.InjSW = 6;
    EXPECT_EQ(data.InjHW, 0);
    EXPECT_EQ(data.LockState, 0);
    EXPECT_TRUE(data.RevisionLetter.empty());
    EXPECT_EQ(data.PetrolTime[8], 0u);
    EXPECT_EQ(data.Mult, 0.0);
    EXPECT_EQ(data.MapG3[39][2], 0);
    EXPECT_EQ(data.FirmwareVersion, expected.FirmwareVersion);
    EXPECT_EQ(data.InjSW, expected.InjSW);
}

TEST_F(ControllerIdentification, CompileInfoKeepsEightAndElevenCharactersAsSent) {
    // Eight characters of time, then eleven of date, kept as sent, tab included.
    Bytes texts = {'1', '2', ':', '3', '4', ':', '5', '6',  'D', 'e',
                   'c', ' ', '1', '3', ' ', '2', '0', '\t', '6'};
    link.Controller->Blocks[0x02] = texts;
    EXPECT_TRUE(manager.ReadCompileInfo());
    EXPECT_EQ(data.CompileTime, "12:34:56");
    EXPECT_EQ(data.CompileDate, "Dec 13 20\t6");
}

// ---- Configuration read

class ConfigurationTransfer : public ReplyDecoding {
protected:
    // Built after data and manager, which it takes by reference.
    TDevData devData{data, manager};
};

TEST_F(ConfigurationTransfer, OlderFamilyReadsBlockAndParametersAndLimitsInjectorsToHardware) {
    auto& c = *link.Controller;
    c.Firmware = 0x15;
    data.FirmwareVersion = 0x15;
    data.LockState = LockStateUnlocked;
    data.RevisionLetter = "D";
    c.Values[28] = 1;  // four channels
    // T, RPM (top bits set), flags: InjType 2, ReserveType 3, FuelType 1, RPMsource 2, EngineType 1
    c.Blocks[0x03] = {100, 0xD5, 0xA8, 0b11011110, 63};
    // Parameter number to value; param 1 = 0x35 gives LambdaType 5 from its low four bits.
    c.ByteParams = {{1, 0x35}, {2, 19}, {7, 3}, {19, 4}, {22, 1}, {28, 2}, {29, 1}, {30, 1}};
    c.WordParams = {{6, 66}, {7, 1598}, {8, 561}};
    c.Blocks[0x35] = {200, 143, 92, 40};
    c.Blocks[0x36] = {21, 47, 61, 72};
    // The top two bits of 0xD5 are dropped from RPM, leaving 0x15A8.
    EXPECT_TRUE(devData.ReadConfiguration());
    EXPECT_EQ(data.InjHW, 4);
    EXPECT_EQ(data.InjMask, 63);
    // Mask 63 has six bits set, but InjSW is capped at InjHW.
    EXPECT_EQ(data.InjSW, 4);  // mask says six, the hardware has four
    EXPECT_EQ(data.T, 100);
    EXPECT_EQ(data.RPM, 0x15A8);
    EXPECT_EQ(data.InjType, 2);
    EXPECT_EQ(data.ReserveType, 3);
    EXPECT_EQ(data.FuelType, 1);
    EXPECT_EQ(data.RPMsource, 2);
    EXPECT_EQ(data.EngineType, 1);
    EXPECT_EQ(data.LambdaType, 5);   // low four bits
    EXPECT_EQ(data.NoSeqential, 1);  // bit 0 only
    EXPECT_EQ(data.InjTypeName, 19);
    EXPECT_EQ(data.EngineCubicCapacity, 1598);
    EXPECT_EQ(data.IdleHotTb, 561);
    EXPECT_EQ(data.PressureSensorType, 2);
    EXPECT_EQ(data.AlwaysStartOnGas, 1);
    EXPECT_EQ(data.RPMWireNotConnect, 1);
    EXPECT_EQ(data.PanelLED, 1);
    EXPECT_EQ(data.PW1, 143);
    EXPECT_EQ(data.Thr0903, 72);
    // 561 counts at 187 per millisecond give 3.0 ms.
    EXPECT_EQ(devData.IdleHotTbMs(), 3.0);
    const auto codes = link.TakeCodes();
    // The read starts with the 0x40 value request, then block 0x03.
    EXPECT_EQ((Bytes{codes[0], codes[1]}), (Bytes{0x40, 0x03}));
}

TEST_F(ConfigurationTransfer, PressureSensorOfThe14DeviceFollowsItsVariant) {
    data.FirmwareVersion = 0x14;
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 1}, {1, 2}, {2, 2}};
    // On 0x14 the sensor type follows Variant, not param 28: variant 0 gives 1, variants 1 and 2
    // give 2.
    for (const auto& [variant, sensor] : cases) {
        data.Variant = variant;
        link.Controller->ByteParams[28] = 4;
        manager.ReadByteParam(28);
        EXPECT_EQ(data.PressureSensorType, sensor);
    }
}

TEST_F(ConfigurationTransfer, MaskOutsideTheListKeepsTheCount) {
    data.FirmwareVersion = 0x30;
    data.InjSW = 5;
    for (uint8_t mask : {0x03, 0x10, 0xFE}) {
        data.InjMask = mask;
        // Masks outside the list keep the count at 5; 0xFF gives 8.
        protocol::ApplyInjMask(data, false);
        EXPECT_EQ(data.InjSW, 5);
    }
    data.InjMask = 0xFF;
    protocol::ApplyInjMask(data, false);
    EXPECT_EQ(data.InjSW, 8);
}

TEST_F(ConfigurationTransfer, CurrentFamilyBlockParametersAndRevisionSteps) {
    auto& c = *link.Controller;
    c.Firmware = 0x30;
    data.FirmwareVersion = 0x30;
    data.LockState = LockStateUnlocked;
    c.Values[28] = 3;
    Bytes block(25, 0);
    block[0] = 0b10110001;   // InjType 1, FuelType 1, RPMsource 1, EngineType 1
    block[1] = 0xFF;         // eight injectors
    block[2] = 0b10101011;   // LambdaType 3, PetrolInjPlusControl, RPMSourceType, CapTieEnabled
    block[3] = 0b10000101;   // SemiGasControl, HemiEngine, MasterMode
    block[4] = 88;           // T
    // The top two bits are dropped, so RPM is 0x371A.
    block[5] = 0xC0 | 0x37;  // RPM high with the top two bits set
    block[6] = 0x1A;
    block[8] = 0x06;  // cubic capacity 0x063E
    block[9] = 0x3E;
    block[24] = 3;  // pressure sensor
    c.Blocks[0xD8] = block;
    // Param 49 is read as a signed byte: 0xF6 is -10, taken only from revision F on.
    c.ByteParams = {{31, 0b10100001}, {37, 0b01001000}, {49, 0xF6}, {50, 2}, {33, 2}, {43, 55}};
    c.WordParams = {{11, 900}, {19, 748}};
    // CMActive is the low byte of cal param 74: 0x0103 gives 3.
    c.CalParams = {{74, 0x0103}};
    // Correction table read from revision D on; InjCorr[8] gets its last byte, 8.
    c.Blocks[0x93] = {1, 2, 3, 4, 5, 6, 7, 8};

    const struct {
        const char* Revision;
        uint8_t Option37;  // UseOnIdleModel (bit 0) after the read
        bool Mazda;        // revision F parameters read
        uint8_t InjCorr8;  // revision D table read
    } cases[] = {{"B", 1, false, 0}, {"C", 0, false, 0}, {"D", 0, false, 8}, {"F", 0, true, 8}};
    // Each revision starts from a fresh record; B ends with UseOnIdleModel 1 although bit 0 of
    // param 37 is 0, while C onward take that bit.
    for (const auto& cs : cases) {
        data = TZefroData{};
        data.FirmwareVersion = 0x30;
        data.LockState = LockStateUnlocked;
        data.RevisionLetter = cs.Revision;
        EXPECT_TRUE(devData.ReadConfiguration()) << cs.Revision;
        EXPECT_EQ(data.UseOnIdleModel, cs.Option37) << cs.Revision;
        EXPECT_EQ(data.InjCorr[8], cs.InjCorr8) << cs.Revision;
        EXPECT_EQ(data.MazdaEnrichmentPercentage, cs.Mazda ? -10 : 0) << cs.Revision;
    }
    EXPECT_EQ(data.InjHW, 8);
    EXPECT_EQ(data.InjSW, 8);
    EXPECT_EQ(data.InjType, 1);
    EXPECT_EQ(data.RPMsource, 1);
    EXPECT_EQ(data.EngineType, 1);
    EXPECT_EQ(data.LambdaType, 3);
    EXPECT_EQ(data.PetrolInjPlusControl, 1);
    EXPECT_EQ(data.NoSeqential, 0);
    EXPECT_EQ(data.CapTieEnabled, 1);
    EXPECT_EQ(data.HemiEngine, 1);
    EXPECT_EQ(data.MasterMode, 1);
    EXPECT_EQ(data.T, 88);
    EXPECT_EQ(data.RPM, 0x371A);
    EXPECT_EQ(data.EngineCubicCapacity, 0x063E);
    EXPECT_EQ(data.PressureSensorType, 3);
    EXPECT_EQ(data.RPMlt, 1);
    EXPECT_EQ(data.RisingT, 1);
    EXPECT_EQ(data.Tgaslt, 1);
    EXPECT_EQ(data.RPMgt, 0);
    EXPECT_EQ(data.RPMWireNotConnect, 1);
    EXPECT_EQ(data.PreinjectionProcessDuringCutOff, 1);
    EXPECT_EQ(data.MazdaIgnitionTypeCorrEnabled, 1);
    EXPECT_EQ(data.ReserveType, 2);
    EXPECT_EQ(data.RPMltVal, 900);
    EXPECT_EQ(data.CMActive, 3);
    EXPECT_EQ(data.TgasltAndLoad_Lval, 55);
    EXPECT_EQ(data.InjTimeForEnrichmentDuringCutOff, 748);
    // The head of the read block is kept, here the eight-injector mask 0xFF at index 1.
    EXPECT_EQ(data.WriteBlockHead[1], 0xFF);
}

TEST_F(ConfigurationTransfer, NothingIsExchangedUnlessUnlockedAndKnown) {
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0x30, LockStateLocked}, {0x30, 0}, {0x13, LockStateUnlocked}};
    for (const auto& [firmware, lock] : cases) {
        data.FirmwareVersion = firmware;
        data.LockState = lock;
        // A locked device, a zero lock state or an unlisted firmware is refused before any frame.
        EXPECT_FALSE(devData.ReadConfiguration());
    }
    EXPECT_TRUE(link.Line->Writes.empty());
}

TEST_F(ConfigurationTransfer, FailedBlockReadStopsTheSequence) {
    link.Controller->Silent = {0xD8};
    data.FirmwareVersion = 0x30;
    data.LockState = LockStateUnlocked;
    data.RevisionLetter = "F";
    EXPECT_FALSE(devData.ReadConfiguration());
    // The codes requested before the silent 0xD8 block; nothing follows it.
    EXPECT_EQ(link.TakeCodes(), (Bytes{0x07, 0x07, 0x40, 0xD8}));
}

TEST_F(ConfigurationTransfer, BlockComposedFromTheRecordReadsBackTheSame) {
    data.FirmwareVersion = 0x30;
    data.InjType = 3;
    data.FuelType = 1;
    data.InjMask = 0x3F;
    data.LambdaType = 6;
    data.MasterMode = 1;
    data.RPM = 0x3FFF;
    data.PostValveDelay = 0x1234;
    data.PressureSensorType = 4;
    std::array<uint8_t, 28> frame{};
    // Fields land in the 28-byte frame two bytes after their offset in the read block.
    protocol::ComposeBlock(data, protocol::ESource::ConfigBlock, frame);
    TZefroData back;
    back.FirmwareVersion = 0x30;
    protocol::StoreBlock(back, protocol::ESource::ConfigBlock, frame);
    for (const auto& f : protocol::ConfigFields()) {
        if (f.Source != protocol::ESource::ConfigBlock) continue;
        EXPECT_EQ(protocol::GetFieldValue(back, f.Field), protocol::GetFieldValue(data, f.Field)) << f.Key;
    }
    // PostValveDelay 0x1234 goes high byte first.
    EXPECT_EQ(frame[21], 0x12);
    EXPECT_EQ(frame[22], 0x34);
}

TEST(DevDataAccess, KeysTransformsAndMarkerBits) {
    TZefroData data;
    prototest::FakeLink link;
    TDataManager manager(*link.Port, data);
    TDevData dev(data, manager);
    data.FirmwareVersion = 0x30;
    // Keys are used as written, "<" and "&" included.
    EXPECT_TRUE(dev.Set("RPM<val", 1200));
    EXPECT_EQ(data.RPMltVal, 1200);
    EXPECT_EQ(dev.Get("Tgas<&Load_Lval"), 0);
    EXPECT_FALSE(dev.Set("NoSuchKey", 1));
    // An inverted field stores 0 for true.
    dev.SetInverted("GasTempSensorInFlow", true);
    EXPECT_EQ(data.GasTempSensorInFlow, 0);
    EXPECT_TRUE(dev.GetInverted("GasTempSensorInFlow"));
    dev.SetIdleHotTbMs(2.5);
    // 2.5 ms times 187 is 467.5, which rounds to 468.
    EXPECT_EQ(data.IdleHotTb, 468);  // 467.5 rounds up
    data.StatusWordA = 374;
    // 374 / 187 = 2.0 ms.
    EXPECT_DOUBLE_EQ(dev.StatusWordAMs(), 2.0);
    dev.SetMarkerBit(3);
    dev.SetMarkerBit(0);
    dev.ClearMarkerBit(0);
    EXPECT_EQ(data.Markers, 0x0008);
    EXPECT_TRUE(dev.MarkerBit(3));
    // Bit 16 lies beyond the 16-bit marker word and is ignored.
    dev.SetMarkerBit(16);  // outside the table: nothing
    EXPECT_EQ(data.Markers, 0x0008);
}

TEST_F(ReplyDecoding, ModelBlockAndParametersUseOneEncoding) {
    // Mult 1.25, Offset -1.0 ms, P 5/10/15/20 ms, E +10 % (4506) and -5 % (3891)
    const uint16_t words[] = {1280, 0xFF45, 935, 1870, 2805, 3740, 4506, 3891, 4096, 4096};
    Bytes block;
    for (uint16_t w : words) {
        // Big-endian, high byte first.
        block.push_back(static_cast<uint8_t>(w >> 8));
        block.push_back(static_cast<uint8_t>(w & 0xFF));
    }
    link.Controller->Blocks[0x10] = block;
    EXPECT_TRUE(manager.ReadModelBlock());
    EXPECT_DOUBLE_EQ(data.Mult, 1.25);
    EXPECT_DOUBLE_EQ(data.Offset, -1.0);
    EXPECT_EQ(data.P4, 20);
    EXPECT_EQ(data.E1, 10);
    EXPECT_EQ(data.E2, -5);
    // Encoding the record gives back the same words for params 1 to 10, in block order.
    for (uint8_t i = 1; i <= 10; ++i) EXPECT_EQ(protocol::EncodeCalParam(data, i), words[i - 1]) << int{i};

    link.Controller->CalParams[12] = 0xFF45;
    // Cal param 12 uses the same signed encoding, so 0xFF45 gives -1.0.
    EXPECT_EQ(manager.ReadCalParam(12), 0xFF45);
    EXPECT_DOUBLE_EQ(data.CorrectionOffset, -1.0);
}

TEST_F(ReplyDecoding, TroubleCodesAtConnectionSetPendingOnlyForStoredCodes) {
    auto& c = *link.Controller;
    c.Values[28] = 1;
    c.Blocks[0xD8] = Bytes(25, 0);
    // An eight-byte reply with 0xFF first leaves pending off; sixteen bytes with 0x80 in the last
    // set it.
    for (const auto& [codes, pending] :
         {std::pair{Bytes{0xFF, 0, 0, 0, 0, 0, 0, 0}, false},
          std::pair{Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, true}}) {
        data = TZefroData{};
        // A downed link makes PollCycle connect again and read the trouble codes.
        manager.Link.LinkOk = false;
        manager.Link.TroubleCodesPending = false;
        c.Blocks[0x13] = codes;
        session::PollCycle(manager, PollNothing);
        EXPECT_EQ(manager.Link.TroubleCodesPending, pending);
    }
    // The last case's codes stay in the record.
    EXPECT_EQ(data.TroubleCodes[15], 0x80);
}

// ---- Configuration write

namespace {
// The frames of one command code among the written ones.
std::vector<Bytes> FramesOf(const std::vector<Bytes>& writes, uint8_t code) {
    // Keeps the frames of at least two bytes whose second byte is the code.
    std::vector<Bytes> frames;
    for (const auto& w : writes)
        if (w.size() > 1 && w[1] == code) frames.push_back(w);
    return frames;
}
}  // namespace

TEST_F(ConfigurationTransfer, OlderFamilyWriteSendsTheRecordAndReadsItBack) {
    data.FirmwareVersion = 0x15;
    data.LockState = LockStateUnlocked;
    data.RevisionLetter = "D";
    data.T = 88;
    data.RPM = 22440;
    data.InjMask = 0x3F;
    data.InjType = 3;
    data.ReserveType = 1;
    data.FuelType = 1;
    data.RPMsource = 2;
    data.EngineType = 1;
    data.InjTypeName = 28;
    data.LambdaType = 2;
    data.IdleHotTb = 0x0231;
    data.AlwaysStartOnGas = 1;
    data.RPMWireNotConnect = 1;  // revision E only: not sent
    link.Controller->Values[28] = 2;
    link.Controller->Blocks[0x03] = {88, 0x57, 0xA8, 0, 0x3F};
    EXPECT_TRUE(devData.WriteConfiguration());
    const auto& w = link.Line->Writes;
    ASSERT_GE(w.size(), 3u);
    // Byte param 2 = InjTypeName 28; checksum 0xC0+0x08+2+28 = 0xE6.
    EXPECT_EQ(w[0], (Bytes{0xC0, 0x08, 2, 28, 0xE6}));
    // T, RPM high, RPM low, InjMask, flags (class 3, level 1, CNG, source 2, turbo)
    EXPECT_EQ(w[1], (Bytes{0xC0, 0x04, 88, 0x57, 0xA8, 0x3F, 0b11010111, 0x31}));
    // Word frames carry the number, then the value high byte first; param 8 is IdleHotTb 0x0231,
    // checksum 0xC0+0x52+8+2+0x31 = 0x14D, giving 4D.
    const auto words = FramesOf(w, 0x52);
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ(words[3], (Bytes{0xC0, 0x52, 8, 0x02, 0x31, 0x4D}));
    const auto bytes = FramesOf(w, 0x08);
    // The last byte param is 29 = AlwaysStartOnGas; RPMWireNotConnect is not sent for revision D.
    EXPECT_EQ(bytes.back(), (Bytes{0xC0, 0x08, 29, 1, 0xE6}));
    // One 0x03 read back, whose mask 0x3F with enough hardware gives InjSW 6.
    EXPECT_EQ(FramesOf(w, 0x03).size(), 1u);  // read back
    EXPECT_EQ(data.InjSW, 6);
}

TEST_F(ConfigurationTransfer, CurrentFamilyWriteComposesOptionBytesAndTheBlock) {
    data.FirmwareVersion = 0x30;
    data.LockState = LockStateUnlocked;
    data.RevisionLetter = "F";
    data.RPMlt = 1;
    data.RisingT = 1;
    data.Tgaslt = 1;
    data.UseOnIdleModel = 1;
    data.FuelOverlap = 1;
    data.InjMask = 0xFF;
    data.LambdaType = 5;
    data.CapTieEnabled = 1;
    data.PressureSensorType = 4;
    data.CMActive = 7;
    data.MazdaEnrichmentPercentage = -10;
    EXPECT_TRUE(devData.WriteConfiguration());
    const auto& w = link.Line->Writes;
    // CMActive 7 goes in the low byte of cal param 74: 0xC0+0x16+74+0+7 = 0x127, giving 27.
    EXPECT_EQ(FramesOf(w, 0x16).front(), (Bytes{0xC0, 0x16, 74, 0x00, 0x07, 0x27}));
    const auto bytes = FramesOf(w, 0x08);
    const auto param = [&](uint8_t n) {
        for (const auto& f : bytes)
            if (f[2] == n) return static_cast<int>(f[3]);
        return -1;
    };
    // The same bit pattern the read test decodes into RPMlt, RisingT and Tgaslt.
    EXPECT_EQ(param(31), 0b10100001);
    EXPECT_EQ(param(37), 0b00010001);
    EXPECT_EQ(param(49), 0xF6);
    const auto block = FramesOf(w, 0xD9);
    ASSERT_EQ(block.size(), 1u);
    ASSERT_EQ(block[0].size(), 28u);
    EXPECT_EQ(block[0][3], 0xFF);
    // Frame byte 4 is block byte 2: LambdaType 5 with CapTieEnabled as 0x80 makes 0x85.
    EXPECT_EQ(block[0][4], 0x85);
    EXPECT_EQ(block[0][26], 4);
    // This write sends no 0xD8 block read.
    EXPECT_TRUE(FramesOf(w, 0xD8).empty());
}

TEST_F(ConfigurationTransfer, WriteNeedsTheLinkAndUnlockedSettings) {
    data.FirmwareVersion = 0x30;
    const struct {
        bool Link;
        uint8_t Lock;
    } cases[] = {{false, LockStateUnlocked}, {true, LockStateLocked}, {true, 0}};
    for (const auto& c : cases) {
        manager.Link.LinkOk = c.Link;
        data.LockState = c.Lock;
        // Each case is refused before any frame is sent.
        EXPECT_FALSE(devData.WriteConfiguration());
    }
    EXPECT_TRUE(link.Line->Writes.empty());
}
