#pragma once
// The gas-injector catalogue: model names with their class and drive profile, the drive profiles
// the controller takes for class-3 injectors, and the pressure-sensor names.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

class TDataManager;

namespace config {

struct TInjectorName {
    uint8_t Code;  // stored in InjTypeName
    const char* Name;
    uint8_t Class;    // InjType, 0..3
    uint8_t Profile;  // row of the profile table sent for class 3 (1..16); 0 = none
};

// Seven fields in transfer order; A, F and I are words, sent high byte first.
struct TInjectorProfile {
    uint16_t A;
    uint8_t B, C, D, E;
    uint16_t F;
    uint8_t G, H;
    uint16_t I;
};

// Codes 0 to 28; codes above have no name, class 0 and no profile.
std::span<const TInjectorName> InjectorNameTable();
// The row of a code, or nullptr for codes beyond the table.
const TInjectorName* FindInjector(uint8_t code);
// Profiles 1 to 16 at index 0 to 15.
std::span<const TInjectorProfile> InjectorProfileTable();
// The twelve bytes of command 0x15 for a profile.
std::array<uint8_t, 12> EncodeProfile(const TInjectorProfile& profile);

// Pressure-sensor names by code 1..4; empty for other codes.
std::string_view PressureSensorName(uint8_t code);
inline constexpr uint8_t PressureSensorCodes = 4;

// The class of an injector code (0 for unknown codes). For class 3 the profile of the code is
// first sent with command 0x15, while the settings are unlocked; its result is not checked.
uint8_t InjectorClass(TDataManager& manager, uint8_t code);

}  // namespace config
