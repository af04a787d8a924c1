#pragma once
// Everything the simulated controller keeps and reads back: identification, lock, configuration
// bytes and words with the block-only fields, calibration data, maps, trouble codes and its memory.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Firmware families by version code.
enum class Family : uint8_t {
    Previous,  // 0x13: the previous generation's command set
    Old,       // 0x14, 0x15
    Current,   // 0x30
    Next,      // 0x35, 0x40: answers only the next generation's probe
};
Family FamilyOf(uint8_t firmware);

struct ModelPoint {
    uint16_t X = 0xFFFF;  // petrol time, ticks of 1/187 ms; 0xFFFF: not in use
    uint16_t Y = 0xFFFF;  // gas time
    bool operator==(const ModelPoint&) const = default;
};

// Correction tables in the order the controller numbers them.
enum CorrectionTable : uint8_t { CorrPressure, CorrManifold, CorrGasTemp, CorrRpm, CorrTableCount };

// Addresses of controller memory cells with a fixed meaning.
namespace mem {
constexpr uint16_t EmergencyStarts = 1;
constexpr uint16_t SerialC = 84, SerialLow = 88, SerialHigh = 90;
constexpr uint16_t Thresholds = 100;        // set 1 at 100..103, set 2 at 104..107
constexpr uint16_t LegacyThresholds = 106;  // previous generation: 106..113
constexpr uint16_t FreezeFrame = 148;       // 148..160; 0xFF at 148: none
constexpr uint16_t MaxBoardTemp = 180;
constexpr uint16_t MapCounts = 198;  // petrol count at 198, gas count at 199
constexpr uint16_t PetrolPoints = 200, GasPoints = 456;
constexpr size_t Size = 65536;
}  // namespace mem

struct ControllerState {
    // Identification
    uint8_t Firmware = 0x30;
    char Revision = 'F';
    std::array<uint8_t, 7> Ident{};           // command 0x53; index 0 mirrors Revision, index 5 is live
    std::string CompileTime = "10:24:31";     // 8 characters
    std::string CompileDate = "Feb 17 2013";  // 11 characters
    std::array<uint8_t, 3> BootloaderVersion{2, 1, 0};

    // Lock
    uint8_t LockState = 0xF0;  // 0xF0 unlocked, 0x0F locked
    uint32_t LockCode = 1234;

    // Configuration: numbered bytes (0x07/0x08) and words (0x51/0x52), and the fields that only
    // the blocks carry. Block fields that are also numbered parameters live in the parameters.
    std::array<uint8_t, 256> ByteParams{};
    std::array<uint16_t, 256> WordParams{};
    uint8_t SwitchTemp = 100;    // T, raw reducer temperature
    uint16_t SwitchRpm = 56100;  // RPM, a period word
    uint8_t InjMask = 0x0F;
    uint8_t BaseFlags = 0;                 // family 14/15 flags byte; family 30 flags A
    uint8_t FlagsCSpare = 0;               // family 30 flags C bits 4..6
    bool CapTie = false;                   // family 30 flags B bit 7
    std::array<uint16_t, 256> ReadOnly{};  // 0x40 values that the engine does not supply

    // Calibration
    std::array<uint16_t, 256> CalParams{};  // 0x12/0x16; 1..10 form the 0x10 block
    std::array<ModelPoint, 20> ModelPoints{};
    std::array<ModelPoint, 20> TemplatePoints{};
    std::array<uint16_t, 4> IdlePoints{};  // P1X P1Y P2X P2Y, ticks
    std::array<std::array<uint8_t, 20>, CorrTableCount> Corrections{};
    std::array<uint8_t, 8> GasInjectorTable{};
    std::array<uint8_t, 12> InjectorProfile{};                           // last 0x15 record
    std::array<std::array<std::array<uint16_t, 3>, 40>, 2> StoredMap{};  // petrol, gas bins

    // Diagnostics
    std::array<uint8_t, 16> TroubleCodes{};  // 8 active, 8 stored

    // Memory map of the memory commands (maps, thresholds, serial words, freeze frame ...)
    std::vector<uint8_t> Memory = std::vector<uint8_t>(mem::Size);

    // Hardware
    uint8_t Cylinders = 4;  // cylinders of the simulated engine, 4..8
    uint8_t Channels = 4;   // injector channels of the hardware: 4, 6 or 8

    // Modes
    bool InBootloader = false;
    bool ApplicationValid = true;    // false after an erase until a reset finds a whole image
    bool EepromErased = false;       // the next reset restores the factory configuration
    bool BootHeaderPending = false;  // the next program block is a file's first block
    // The bootloader's flash: the programmed image, where the next block goes (0 after an init),
    // whether it was erased since the application last ran; and, once per run, a line cut: the
    // request after this many programmed blocks is lost (handlers/Bootloader.cpp).
    std::vector<uint8_t> Image;
    size_t ImageWriteAt = 0;
    bool FlashErased = false;
    std::optional<size_t> CutAfterBlock;

    Family Fam() const { return FamilyOf(Firmware); }
    bool RevisionAtLeast(char letter) const;
    uint16_t MemWord(uint16_t address) const;
    void SetMemWord(uint16_t address, uint16_t value);
    // Active gas injectors from the mask: 7 -> 3 ... 0xFF -> 8 (set bits otherwise).
    int InjectorCount() const;
};

// A controller in its factory state for the firmware, revision letter and cylinder count.
ControllerState FactoryState(uint8_t firmware, char revision, int cylinders);
// The revision letter a firmware ships with when none is given.
char DefaultRevision(uint8_t firmware);
// Restores configuration, calibration, maps and memory cells, keeping identification and lock.
void RestoreFactoryConfiguration(ControllerState& state);

}  // namespace sim
