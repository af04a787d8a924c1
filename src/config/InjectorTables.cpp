/*
 * Holds the injector catalogue, the drive profiles and the pressure-sensor names as constant
 * tables, and answers lookups over them. FindInjector scans the name table by code. InjectorClass
 * builds on it: for a class-3 row whose profile is 1..16, and only while the record's LockState is
 * unlocked, it sends EncodeProfile's twelve bytes through the manager's autocalibration-step write
 * before returning the class. PressureSensorName maps codes 1..4 onto its array by subtracting
 * one.
 */
#include "config/InjectorTables.h"

#include "protocol/DataManager.h"

namespace config {

namespace {

// clang-format off
const TInjectorName kInjectors[] = {
    {0, "MATRIX (5ohms)", 3, 11},          {1, "REG", 1, 0},
    {2, "VALTEK (3ohms)", 3, 7},           {3, "AG (12ohms)", 3, 1},
    {4, "ZAVOLI", 2, 0},                   {5, "QUARZ JET", 3, 10},
    {6, "MWM-FOCUS", 1, 0},                {7, "TAURUS", 3, 13},
    {8, "ROMANO", 2, 0},                   {9, "ROMANO-FAST", 2, 0},
    {10, "SOLVAR (3ohms)", 2, 0},          {11, "TARMIX IG1,IG2 (3ohms)", 3, 4},
    {12, "VALTEK (1ohm)", 3, 9},           {13, "TARMIX IG1,IG2 (1ohm)", 3, 6},
    {14, "NXGAS (3ohms)", 2, 0},           {15, "NXGAS (1ohm)", 0, 0},
    {16, "PLANI jet", 3, 14},              {17, "Vorin-mono (3ohms)", 2, 0},
    {18, "KEIHIN (1ohm)", 3, 15},          {19, "MATRIX (3ohms)", 3, 16},
    {20, "KOLTEC ", 0, 0},                 {21, "TARMIX SKYLON IG3(E3)", 3, 2},
    {22, "TARMIX SKYLON IG3(E2)", 3, 3},   {23, "TARMIX IG1,IG2 (2ohms)", 3, 5},
    {24, "VALTEK (2ohms)", 3, 8},          {25, "-", 0, 0},
    {26, "-", 0, 0},                       {27, "-", 0, 0},
    {28, "MATRIX (2ohms)", 3, 12},
};
// clang-format on

// clang-format off
const TInjectorProfile kProfiles[] = {
    {9350, 0, 0, 0, 0, 0x5249, 0, 255, 374}, {524, 75, 19, 0, 0, 0x5250, 0, 255, 374},
    {430, 75, 15, 10, 10, 0x5251, 0, 255, 374}, {842, 50, 13, 10, 10, 0x5252, 0, 255, 374},
    {767, 50, 9, 10, 10, 0x5253, 0, 255, 374}, {505, 50, 7, 10, 10, 0x5254, 0, 255, 374},
    {785, 50, 12, 10, 10, 0x5255, 0, 255, 374}, {598, 50, 9, 10, 10, 0x5256, 0, 255, 374},
    {449, 50, 7, 10, 10, 0x5257, 0, 255, 374}, {654, 50, 8, 10, 10, 0x5258, 0, 255, 374},
    {374, 38, 8, 10, 10, 0x5259, 0, 255, 374}, {486, 38, 7, 10, 10, 0x5260, 0, 255, 374},
    {468, 38, 7, 10, 10, 0x5261, 0, 255, 374}, {449, 38, 7, 10, 10, 0x5262, 0, 255, 374},
    {430, 38, 5, 10, 10, 0x5263, 0, 255, 374}, {374, 38, 7, 10, 10, 0x5264, 0, 255, 187},
};
// clang-format on

constexpr std::string_view kPressureSensors[] = {"TX-10", "TX-20", "TX-30", "TX-30-ATM"};

// Words travel high byte first, so Hi and Lo split a value in that order: 374 (0x0176) gives 0x01
// then 0x76.
constexpr uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
constexpr uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

std::span<const TInjectorName> InjectorNameTable() { return kInjectors; }

const TInjectorName* FindInjector(uint8_t code) {
    // A linear scan where the first row with the code wins; any code above 28 finds no row and
    // gets nullptr.
    for (const auto& row : kInjectors)
        if (row.Code == code) return &row;
    return nullptr;
}

std::span<const TInjectorProfile> InjectorProfileTable() { return kProfiles; }

std::array<uint8_t, 12> EncodeProfile(const TInjectorProfile& p) {
    return {Hi(p.A), Lo(p.A), p.B, p.C, p.D, p.E, Hi(p.F), Lo(p.F), p.G, p.H, Hi(p.I), Lo(p.I)};
}

std::string_view PressureSensorName(uint8_t code) {
    // Code 0 and codes above 4 give an empty view; code 1 maps to index 0, "TX-10".
    if (code == 0 || code > std::size(kPressureSensors)) return {};
    return kPressureSensors[code - 1];
}

uint8_t InjectorClass(TDataManager& manager, uint8_t code) {
    const TInjectorName* row = FindInjector(code);
    if (row == nullptr) return 0;
    constexpr uint8_t kProfiledClass = 3;
    // Only three things together send a profile: class 3, a profile number inside 1..16 so that
    // Profile - 1 indexes kProfiles, and an unlocked record. Code 0, for example, is class 3 with
    // profile 11 and sends kProfiles[10]. The write's result is ignored, and the class is returned
    // either way.
    if (row->Class == kProfiledClass && row->Profile >= 1 && row->Profile <= std::size(kProfiles) &&
        manager.Data().LockState == LockStateUnlocked)
        manager.WriteAutocalStep(EncodeProfile(kProfiles[row->Profile - 1]));
    return row->Class;
}

}  // namespace config
