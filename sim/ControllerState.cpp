#include "ControllerState.h"

#include <bit>
#include <cctype>

namespace sim {
namespace {

constexpr int8_t GasTempStandard[20] = {-14, -12, -10, -9, -8, -5, -4, -2, -1, 0,
                                        1,   1,   1,   2,  2,  2,  3,  3,  4,  5};
constexpr int8_t PressureBase[20] = {102, 80,  60,  47,  33,  23,  15,  9,   0,   -6,
                                     -10, -12, -16, -18, -22, -24, -26, -28, -31, -32};

// Cells every factory configuration writes: three injector drive profiles and the thresholds.
struct Cell {
    uint16_t Address;
    uint16_t Value;
    bool Word;
};
// clang-format off
constexpr Cell FactoryCells[] = {
    {36, 561, true},   {38, 37, false},  {39, 15, false},    {40, 0, false},   {41, 0, false},
    {42, 19800, true}, {44, 0, false},   {45, 255, false},   {46, 374, true},  {48, 935, true},
    {50, 37, false},   {51, 22, false},  {52, 0, false},     {53, 0, false},   {54, 21063, true},
    {56, 0, false},    {57, 255, false}, {58, 374, true},    {60, 935, true},  {62, 50, false},
    {63, 20, false},   {64, 0, false},   {65, 0, false},     {66, 21064, true}, {68, 0, false},
    {69, 255, false},  {70, 374, true},
};
// clang-format on
constexpr Cell OldFamilyCells[] = {
    {114, 512, true}, {116, 512, true}, {118, 1000, true}, {120, 0, true}, {122, 1, false},
};
// clang-format off
constexpr Cell LegacyRow72[] = {
    {72, 9350, true}, {74, 0, false}, {75, 0, false}, {76, 0, false}, {77, 0, false},
    {78, 21065, true}, {80, 0, false}, {81, 255, false}, {82, 374, true},
};
// clang-format on
constexpr uint8_t ThresholdsFactory[8] = {200, 143, 92, 40, 21, 47, 61, 72};

uint16_t Ticks(double ms) { return static_cast<uint16_t>(ms * 187.0 + 0.5); }

void WriteCells(ControllerState& s, const Cell* cells, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (cells[i].Word)
            s.SetMemWord(cells[i].Address, cells[i].Value);
        else
            s.Memory[cells[i].Address] = static_cast<uint8_t>(cells[i].Value);
    }
}

// Every family leaves the factory with a straight model: slope 1.0 and this offset.
constexpr double FactoryOffsetMs = 1.0;

// Model1 in the device encoding: slope, offset, four points, four enrichments of 0 %.
void Model1(ControllerState& s, double mult, double offsetMs) {
    s.CalParams[1] = static_cast<uint16_t>(mult * 1024 + 0.5);
    s.CalParams[2] = Ticks(offsetMs);
    for (int i = 0; i < 4; ++i) {
        s.CalParams[3 + i] = Ticks(5.0 * (i + 1));
        s.CalParams[7 + i] = 4096;
    }
    s.CalParams[11] = 1024;  // bank correction multiplier 1.0
}

// Model2 on the line of slope 1.0: six points up to 25 ms, the template the same, the idle points
// at 3 and 6 ms.
void Model2(ControllerState& s, double offsetMs) {
    constexpr double Xs[] = {0, 1.5, 4.5, 8, 15, 25};
    s.ModelPoints.fill({});
    for (size_t i = 0; i < std::size(Xs); ++i) s.ModelPoints[i] = {Ticks(Xs[i]), Ticks(Xs[i] + offsetMs)};
    s.TemplatePoints = s.ModelPoints;
    s.IdlePoints = {Ticks(3.0), Ticks(3.0 + offsetMs), Ticks(6.0), Ticks(6.0 + offsetMs)};
}

void OldFamily(ControllerState& s) {
    auto& b = s.ByteParams;
    auto& w = s.WordParams;
    s.SwitchTemp = 100;
    s.SwitchRpm = 56100;
    s.BaseFlags = 0x03 | (1 << 2);  // injector class 3 (MATRIX), level sensor ZRV NIVO, LPG
    b[2] = 0;                       // injector MATRIX (5ohms)
    b[3] = 4;                       // low-pressure delay 0,4 s
    b[4] = 57;                      // low-pressure threshold 0,5 bar
    b[10] = 21;                     // nozzle 2,1 mm
    b[23] = 150;                    // micro-injection limit 1,6 ms
    // A 0x14 controller's sensor follows its hardware variant (STAND: TX-10); 0x15 reports it.
    b[28] = s.Firmware == 0x14 && s.Ident[1] == 0 ? 1 : 2;  // TX-10 / TX-20/30
    b[19] = 2;                                              // map range ~2500
    w[6] = 66;
    w[9] = 500;
    w[10] = 500;
    Model1(s, 1.0, FactoryOffsetMs);
    WriteCells(s, OldFamilyCells, std::size(OldFamilyCells));
}

void CurrentFamily(ControllerState& s) {
    auto& b = s.ByteParams;
    auto& w = s.WordParams;
    s.SwitchTemp = 100;
    s.SwitchRpm = 56100;
    s.BaseFlags = 0x03;  // injector class 3, LPG, RPM source 0, standard engine
    b[2] = 0;
    b[3] = 5;
    b[4] = 57;
    b[10] = 15;
    b[12] = 1;  // sequential injection
    b[17] = 1;  // micro-injections
    b[21] = 1;  // tuning mode
    b[23] = 150;
    b[28] = 3;  // TX-30
    b[19] = 2;
    b[29] = 90;    // return to petrol above 90 % load
    b[30] = 104;   // working pressure 1,00 bar
    b[31] = 0x20;  // rising temperature switch option
    b[32] = 1;     // gas temperature sensor in the flow
    b[33] = 1;     // level sensor ZRV NIVO
    b[35] = 195;
    // Model at idle and pre-injections during cut-off; before revision C the byte holds the model
    // at idle only.
    b[37] = s.RevisionAtLeast('C') ? 0x41 : 0x01;
    b[38] = 77;
    b[39] = 50;
    b[40] = 1;
    b[42] = 156;
    b[43] = 50;
    b[44] = 226;
    b[45] = 2;
    b[46] = 1;
    w[6] = 66;
    w[9] = 500;
    w[10] = 500;
    w[11] = 400;
    w[12] = 8000;
    w[16] = 748;
    w[18] = 2500;
    w[19] = 748;
    Model1(s, 1.0, FactoryOffsetMs);
    Model2(s, FactoryOffsetMs);
    for (int i = 0; i < 20; ++i) {
        s.Corrections[CorrPressure][i] = static_cast<uint8_t>(PressureBase[i]);
        s.Corrections[CorrGasTemp][i] = static_cast<uint8_t>(GasTempStandard[i]);
    }
}

void PreviousGeneration(ControllerState& s) {
    auto& b = s.ByteParams;
    s.SwitchTemp = 97;     // 40 degrees in the previous generation's codes
    s.SwitchRpm = 14024;   // 1600 rpm
    s.BaseFlags = 1 << 2;  // ZRV NIVO, MATRIX, LPG
    b[3] = 5;
    b[4] = 38;
    b[9] = 77;
    Model1(s, 1.0, FactoryOffsetMs);
    WriteCells(s, LegacyRow72, std::size(LegacyRow72));
    WriteCells(s, OldFamilyCells, std::size(OldFamilyCells));
}

}  // namespace

Family FamilyOf(uint8_t firmware) {
    switch (firmware) {
        case 0x13: return Family::Previous;
        case 0x14:
        case 0x15: return Family::Old;
        case 0x35:
        case 0x40: return Family::Next;
        default: return Family::Current;
    }
}

char DefaultRevision(uint8_t firmware) {
    switch (FamilyOf(firmware)) {
        case Family::Previous: return 'B';
        case Family::Old: return firmware == 0x14 ? 'C' : 'E';
        default: return 'F';
    }
}

bool ControllerState::RevisionAtLeast(char letter) const {
    return std::toupper(static_cast<unsigned char>(Revision)) >= letter;
}

uint16_t ControllerState::MemWord(uint16_t address) const {
    return static_cast<uint16_t>(Memory[address] << 8 | Memory[static_cast<uint16_t>(address + 1)]);
}

void ControllerState::SetMemWord(uint16_t address, uint16_t value) {
    Memory[address] = static_cast<uint8_t>(value >> 8);
    Memory[static_cast<uint16_t>(address + 1)] = static_cast<uint8_t>(value);
}

int ControllerState::InjectorCount() const { return std::popcount(InjMask); }

void RestoreFactoryConfiguration(ControllerState& s) {
    s.ByteParams.fill(0);
    s.WordParams.fill(0);
    s.CalParams.fill(0);
    s.ModelPoints.fill({});
    s.TemplatePoints.fill({});
    s.IdlePoints.fill(0);
    for (auto& t : s.Corrections) t.fill(0);
    s.GasInjectorTable.fill(0);
    for (auto& table : s.StoredMap)
        for (auto& bin : table) bin.fill(0);
    s.TroubleCodes.fill(0);
    s.FlagsCSpare = 0;
    s.CapTie = false;
    s.InjMask = static_cast<uint8_t>((1u << s.Cylinders) - 1);
    WriteCells(s, FactoryCells, std::size(FactoryCells));
    const uint16_t thresholds = s.Fam() == Family::Previous ? mem::LegacyThresholds : mem::Thresholds;
    for (int i = 0; i < 8; ++i) s.Memory[thresholds + i] = ThresholdsFactory[i];
    s.SetMemWord(mem::MapCounts, 0);
    s.Memory[mem::FreezeFrame] = 0xFF;
    switch (s.Fam()) {
        case Family::Previous: PreviousGeneration(s); break;
        case Family::Old: OldFamily(s); break;
        default: CurrentFamily(s); break;
    }
    s.CalParams[74] = 3;  // gas pressure and gas temperature corrections active
    // The drive profile of the factory injector, MATRIX (5ohms): profile 11.
    if (s.Fam() != Family::Previous)
        s.InjectorProfile = {0x01, 0x76, 38, 8, 10, 10, 0x52, 0x59, 0, 255, 0x01, 0x76};
}

ControllerState FactoryState(uint8_t firmware, char revision, int cylinders) {
    ControllerState s;
    s.Firmware = firmware;
    s.Revision = revision;  // as given: a controller may report a lower-case letter
    s.Cylinders = static_cast<uint8_t>(cylinders < 4 ? 4 : cylinders > 8 ? 8 : cylinders);
    s.Channels = s.Cylinders <= 4 ? 4 : s.Cylinders <= 6 ? 6 : 8;
    // Identification: revision, variant STAND, hardware byte 2, advanced diagnostics present,
    // parameter set 3, no procedure running, build 5 (none before revision D).
    s.Ident = {static_cast<uint8_t>(s.Revision),
               0,
               2,
               1,
               3,
               0,
               static_cast<uint8_t>(s.RevisionAtLeast('D') ? 5 : 255)};
    if (s.Fam() == Family::Previous) s.CompileDate = "Jun 02 2009";
    s.ReadOnly[13] = 512;
    s.ReadOnly[15] = 262;
    s.ReadOnly[26] = 200;                                        // not a USA controller
    s.ReadOnly[28] = static_cast<uint16_t>(s.Channels / 2 - 1);  // 4 -> 1, 6 -> 2, 8 -> 3
    s.Memory[mem::EmergencyStarts] = 3;
    s.Memory[mem::MaxBoardTemp] = 60;  // about 62 degrees
    s.SetMemWord(mem::SerialC, 0x0C07);
    s.SetMemWord(mem::SerialLow, 12345);
    s.SetMemWord(mem::SerialHigh, 0);
    RestoreFactoryConfiguration(s);
    return s;
}

}  // namespace sim
