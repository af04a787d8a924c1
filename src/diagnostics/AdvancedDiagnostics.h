#pragma once
// The sheet "Zaawansowana" of the diagnostics page without Qt: the injector channels switched by
// hand between petrol and gas, the gas valve output, the count of emergency starts on gas, the
// controller's internal temperature (actual and maximum) and the injection systems it recognised.
// Where each value comes from (a table), which channel rows show for the injector count, the
// values' texts, and the reads and commands as device sequences with the lock rule of each.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class TDataManager;

namespace diagnostics {

// ---- Channels

inline constexpr int AdvancedChannels = 8;
// Channels 1 to 3 are always shown; channel n from here on only with n injectors or more.
inline constexpr int FirstCountedChannel = 4;

using TChannelSwitches = std::array<bool, AdvancedChannels>;  // [0] is channel 1; true: on gas

// The bit of channel n (1 ... 8) in the emulator mask: 1, 2, 4 ... 128 (the switch's tag).
uint8_t ChannelBit(int channel);
// The mask of the switches that are on, hidden channels included.
uint8_t ChannelMask(const TChannelSwitches& on);
// The switches as the emulator state read back shows them.
TChannelSwitches ChannelsOf(uint8_t emulatorState);
// Whether channel n's row shows with injSW injectors.
bool ChannelRowShown(int channel, uint8_t injSW);

inline constexpr uint8_t AllChannelsPetrol = 0x00;
inline constexpr uint8_t AllChannelsGas = 0xFF;

// The valve command's argument: 1 opens, 2 closes (never 0).
inline constexpr uint8_t ValveOpen = 1;
inline constexpr uint8_t ValveClosed = 2;
uint8_t ValveArgument(bool on);

// ---- Values and where they come from

enum class EAdvancedValue : uint8_t {
    EmulatorState,      // bit k: channel k+1 on gas
    Valve,              // non-zero: the gas valve output is on
    EmergencyStarts,    // emergency starts on gas (at most 50)
    MaxTemperature,     // raw temperature scale
    ActualTemperature,  // low byte: raw temperature scale
    InjSystems,         // high byte: the actual system; low byte: another system detected
};

enum class EAdvancedSource : uint8_t {
    EmulatorState,  // command 0x3A, reply byte 2
    ReadOnlyValue,  // command 0x40 with the number
    MemoryByte,     // command 0x33 at the address
};

struct TAdvancedRead {
    EAdvancedValue Value;
    EAdvancedSource Source;
    uint16_t Number;  // the read-only value's number or the memory address; 0 for the emulator
};
// In the order the sheet reads them; the injection systems come last and only with the refresh.
std::span<const TAdvancedRead> AdvancedReads();

inline constexpr uint16_t EmergencyStartsAddress = 1;

struct TAdvancedValues {
    uint8_t EmulatorState = 0;
    uint16_t Valve = 0;
    uint8_t EmergencyStarts = 0;
    uint8_t MaxTemperature = 0;
    uint16_t ActualTemperature = 0;
    uint16_t InjSystems = 0;
    bool InjSystemsRead = false;  // read with value 38, as a tick reads them for the sheet

    bool ValveOn() const { return Valve != 0; }
};

// The texts of the edits: the count in decimal; temperatures "%.1f" ("0" for a raw 0), the actual
// one from its low byte. Decimal points.
std::string EmergencyStartsText(const TAdvancedValues& v);
std::string MaxTemperatureText(const TAdvancedValues& v);
std::string ActualTemperatureText(const TAdvancedValues& v);

// The injection-system lists: items "INNY", "SEKWENCYJNY", "PÓŁSEKWENCYJNY", "FULLGROUP".
inline constexpr int InjSystemItems = 4;
struct TInjSystemItems {
    std::optional<int> Actual;  // none: a code outside 0 ... 3 leaves the list without a selection
    std::optional<int> Other;
};
TInjSystemItems InjSystemItemsOf(uint16_t value38);

// ---- Device sequences

// Every value of the table in its order (value 38 only withInjSystems). A failed read gives what
// the manager returns on failure, and the sheet shows it as read.
TAdvancedValues ReadAdvancedValues(TDataManager& m, bool withInjSystems);

// The sheet's read on entering and after the emergency-start reset: everything but value 38, only
// while the controller is unlocked (LockState 0xF0) and the link is up; none otherwise.
std::optional<TAdvancedValues> ReadAdvancedIfUnlocked(TDataManager& m);

// The switches and buttons act only on an unlocked controller: false when refused, nothing sent.
bool SwitchChannelsIfUnlocked(TDataManager& m, uint8_t mask);
bool SwitchValveIfUnlocked(TDataManager& m, bool on);
// Writes 0 to the emergency-start count.
bool ResetEmergencyStartsIfUnlocked(TDataManager& m);
// Forgets the detected other injection system; sent whatever the lock state.
void ResetOtherInjSystem(TDataManager& m);

}  // namespace diagnostics
