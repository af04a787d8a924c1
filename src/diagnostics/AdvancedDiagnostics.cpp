/*
 * Implements the advanced sheet's value table and commands on top of TDataManager. kReads pairs
 * each value with the place it is read from. Read fetches one row by its source and Store puts the
 * result into the matching field, so ReadAdvancedValues is a walk over the table in order. The
 * channel helpers convert between the emulator bit mask and per-channel switches. The *IfUnlocked
 * commands check the cached LockState first and send nothing while the controller is locked.
 */
#include "diagnostics/AdvancedDiagnostics.h"

#include <iterator>

#include "protocol/DataManager.h"
#include "protocol/ZefroData.h"
#include "protocol/readings/TextForms.h"

namespace diagnostics {
namespace {

using V = EAdvancedValue;
using S = EAdvancedSource;

// clang-format off
constexpr TAdvancedRead kReads[] = {
    {V::EmulatorState,     S::EmulatorState, 0},
    {V::Valve,             S::ReadOnlyValue, 11},
    {V::EmergencyStarts,   S::MemoryByte,    EmergencyStartsAddress},
    {V::MaxTemperature,    S::MemoryByte,    180},
    {V::ActualTemperature, S::ReadOnlyValue, 27},
    {V::InjSystems,        S::ReadOnlyValue, 38},
};
// clang-format on

uint16_t Read(TDataManager& m, const TAdvancedRead& row) {
    // A read-only value's number is cut to a byte; a memory address is used whole.
    switch (row.Source) {
        case S::EmulatorState: return m.ReadEmulatorState();
        case S::ReadOnlyValue: return m.ReadValue(static_cast<uint8_t>(row.Number));
        case S::MemoryByte: return m.ReadMemByte(row.Number);
    }
    return 0;
}

void Store(TAdvancedValues& v, EAdvancedValue value, uint16_t read) {
    // Byte-wide fields keep only the low byte, so a read of 0x0123 stores MaxTemperature 0x23.
    // Valve, ActualTemperature and InjSystems keep all 16 bits.
    const auto byte = static_cast<uint8_t>(read);
    switch (value) {
        case V::EmulatorState: v.EmulatorState = byte; break;
        case V::Valve: v.Valve = read; break;
        case V::EmergencyStarts: v.EmergencyStarts = byte; break;
        case V::MaxTemperature: v.MaxTemperature = byte; break;
        case V::ActualTemperature: v.ActualTemperature = read; break;
        case V::InjSystems:
            v.InjSystems = read;
            // Set only when value 38 was part of this read; otherwise it stays false.
            v.InjSystemsRead = true;
            break;
    }
}

std::optional<int> Item(uint8_t code) {
    // Codes 0 ... 3 are list rows; 4 and above give no selection.
    if (code >= InjSystemItems) return std::nullopt;
    return code;
}

// Uses the manager's cached record; nothing is read from the controller here.
bool Unlocked(TDataManager& m) { return m.Data().LockState == LockStateUnlocked; }

}  // namespace

uint8_t ChannelBit(int channel) {
    // Channels outside 1 ... 8 give 0, for example 0 or 9. Channel 3 gives 4.
    if (channel < 1 || channel > AdvancedChannels) return 0;
    return static_cast<uint8_t>(1u << (channel - 1));
}

uint8_t ChannelMask(const TChannelSwitches& on) {
    uint8_t mask = 0;
    for (int n = 1; n <= AdvancedChannels; ++n)
        if (on[static_cast<size_t>(n - 1)]) mask = static_cast<uint8_t>(mask | ChannelBit(n));
    return mask;
}

TChannelSwitches ChannelsOf(uint8_t emulatorState) {
    TChannelSwitches on{};
    for (int n = 1; n <= AdvancedChannels; ++n)
        on[static_cast<size_t>(n - 1)] = emulatorState & ChannelBit(n);
    return on;
}

// Channels 1 to 3 always show. Channel 5 is hidden with 4 injectors and shown with 6.
bool ChannelRowShown(int channel, uint8_t injSW) { return channel < FirstCountedChannel || injSW >= channel; }

uint8_t ValveArgument(bool on) { return on ? ValveOpen : ValveClosed; }

std::span<const TAdvancedRead> AdvancedReads() { return kReads; }

std::string EmergencyStartsText(const TAdvancedValues& v) { return std::to_string(v.EmergencyStarts); }

std::string MaxTemperatureText(const TAdvancedValues& v) {
    return readings::FormatTemperature(v.MaxTemperature);
}

std::string ActualTemperatureText(const TAdvancedValues& v) {
    return readings::FormatTemperature(static_cast<uint8_t>(v.ActualTemperature & 0xFF));
}

TInjSystemItems InjSystemItemsOf(uint16_t value38) {
    // The high byte is the actual system and the low byte the other one. 0x0102 gives Actual 1,
    // Other 2; 0x0401 gives no Actual and Other 1.
    return {Item(static_cast<uint8_t>(value38 >> 8)), Item(static_cast<uint8_t>(value38 & 0xFF))};
}

TAdvancedValues ReadAdvancedValues(TDataManager& m, bool withInjSystems) {
    TAdvancedValues v;
    for (const TAdvancedRead& row : kReads)
        if (withInjSystems || row.Value != V::InjSystems) Store(v, row.Value, Read(m, row));
    return v;
}

std::optional<TAdvancedValues> ReadAdvancedIfUnlocked(TDataManager& m) {
    // The link is checked before the lock state, and the read always leaves out value 38.
    if (!m.Link.LinkOk || !Unlocked(m)) return std::nullopt;
    return ReadAdvancedValues(m, false);
}

bool SwitchChannelsIfUnlocked(TDataManager& m, uint8_t mask) {
    if (!Unlocked(m)) return false;
    m.SwitchEmulators(mask);
    return true;
}

bool SwitchValveIfUnlocked(TDataManager& m, bool on) {
    if (!Unlocked(m)) return false;
    m.GasValve(ValveArgument(on));
    return true;
}

bool ResetEmergencyStartsIfUnlocked(TDataManager& m) {
    if (!Unlocked(m)) return false;
    m.WriteMemByte(EmergencyStartsAddress, 0);
    return true;
}

// Sent with no lock check.
void ResetOtherInjSystem(TDataManager& m) { m.ResetLearnedValue(); }

}  // namespace diagnostics
