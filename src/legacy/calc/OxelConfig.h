#pragma once
// The configuration page of Oxel as data: every list of the page with its item texts and the codes
// the controller stores, the page's choices read back from the record, the write sequence, the
// factory configuration and the level sensor thresholds. No Qt; the page fills its lists from
// these tables and calls the sequences with the polling timer stopped.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/core/OxelData.h"

namespace oxel {

class TDataManager;

// One item of a list: its text and the code the controller keeps for it.
struct TCodedItem {
    std::string_view Text;
    int Code;
};

// Injector types: the item index is parameter 2; the kind code goes into bits 1..0 of the flags.
struct TInjectorTypeItem {
    std::string_view Text;
    uint8_t Kind;
};

// ---- The lists, in item order
std::span<const TCodedItem> RpmItems();                // "400".."3000": switch-over RPM codes
std::span<const TCodedItem> TemperatureItems();        // "30".."70": switch-over temperature codes
std::span<const TCodedItem> InjectorCountItems();      // "3","4","5","6","8": the counts themselves
std::span<const std::string_view> RpmSourceItems();    // item index = the 2-bit source
std::span<const std::string_view> LevelSensorItems();  // item index = the 2-bit sensor type
std::span<const TInjectorTypeItem> InjectorTypeItems();
std::span<const std::string_view> LambdaTypeItems();   // parameter 1 = item index + 1
std::span<const TCodedItem> LowPressDelayItems();      // parameter 3
std::span<const TCodedItem> LowPressThresholdItems();  // parameter 4
std::span<const TCodedItem> PreinjectionLevelItems();  // parameter 9

// The injector type that also sends the injector parameter set (0x15).
constexpr int InjectorTypeAg = 3;
// Codes written when the list has no item chosen.
constexpr uint8_t NoDelayCode = 2;
constexpr uint8_t NoThresholdCode = 66;
constexpr uint8_t NoPreinjectionCode = 77;

// The injector counts a controller with that many channels is offered, as the count list's first
// items (the list is cut after the last count not above the channels): 4 → 3, 4; 6 → 3..6;
// 8 → 3, 4, 5, 6, 8; none for 0.
std::vector<int> InjectorCountsOffered(uint8_t channels);

// The page's choices: one item index per list (-1: no item chosen), the fuel and the two flags.
struct TConfigChoices {
    int Rpm = -1;
    int Temperature = -1;
    int InjectorCount = -1;  // index into InjectorCountItems()
    int RpmSource = -1;
    int LevelSensor = -1;
    int InjectorType = -1;
    int Lambda = -1;  // -1: no lambda probe connected
    int LowPressDelay = -1;
    int LowPressThreshold = -1;
    int PreinjectionLevel = -1;
    bool Cng = false;
    bool NonSequential = false;
    bool PreinjectionOff = false;

    bool operator==(const TConfigChoices&) const = default;
};

// What the page shows for the record: RPM by the low 14 bits of the code, the temperature and the
// other codes by exact match (-1 when nothing matches), lambda type 0 as none.
TConfigChoices ChoicesFromRecord(const TZefroData& d);

// The values the choices write. A list without a chosen item writes its stated code (delay 2,
// threshold 66, pre-injection 77, lambda 0); the lists that have none (RPM, temperature, injector
// count, RPM source, level sensor, injector type) keep the record's value, so a write never sends
// a value the user did not see.
struct TConfigWriteValues {
    uint8_t Temperature = 0;
    uint16_t Rpm = 0;
    uint8_t InjectorCount = 0;
    uint8_t Mask = 0;   // 2^count - 1
    uint8_t Flags = 0;  // source << 5 | CNG << 4 | level sensor << 2 | kind
    uint8_t InjectorType = 0;
    uint8_t LevelSensor = 0;
    uint8_t Param1 = 0;  // the record's high nibble kept, the lambda type below it
    uint8_t LowPressDelay = 0;
    uint8_t LowPressThreshold = 0;
    uint8_t NonSequential = 0;
    uint8_t PreinjectionOff = 0;
    uint8_t PreinjectionLevel = 0;
    bool InjectorProfile = false;  // injector type "AG": 0x15 goes first

    bool operator==(const TConfigWriteValues&) const = default;
};
TConfigWriteValues WriteValuesOf(const TConfigChoices& c, const TZefroData& record);

// Writes the configuration: 0x15 for "AG", parameter 2, 0x04 (the record then takes the new
// temperature, RPM, injector count, fuel and level sensor), parameters 1, 3, 4, 7, 8, 9, and reads
// it back (0x03). Stops at the first step that fails and returns its name ("" when all went well).
std::string WriteConfiguration(TDataManager& m, const TConfigChoices& c);

// ---- Factory configuration

// Temperature "40", RPM "1600", the largest offered injector count, the first RPM source,
// "MATRIX", "ZRV NIVO", LPG, no lambda, threshold "0,3", delay "0,5", flags off, "Duże".
TConfigChoices FactoryChoices(uint8_t channels);

// One write of the memory defaults: a word (0x32) or a byte (0x34).
struct TMemoryWrite {
    uint16_t Address;
    bool Word;
    uint16_t Value;
};
// The memory defaults in the order they are written.
std::span<const TMemoryWrite> FactoryMemoryWrites();

// The factory configuration: the configuration write of FactoryChoices, the standard model into the
// record and 0x11, the memory defaults, the trouble codes cleared (0x14). Stops at the first step
// that fails and returns its name ("" when all went well).
std::string WriteFactoryDefaults(TDataManager& m, uint8_t channels);

// ---- Level sensor thresholds

// The sensor types with a thresholds window: 1 and 2 ("ZRV NIVO", "AEB 1050") step 5 down from
// 200, 143, 92, 40 (words 106, 108); 3 ("0-90") steps 1 up from 21, 47, 61, 72 (words 110, 112).
bool HasThresholds(int sensorType);
std::array<uint16_t, 2> ThresholdAddresses(int sensorType);
std::array<uint8_t, 4> FactoryThresholds(int sensorType);

// Slider positions (0 = the factory value) and threshold bytes. A byte between two steps reads as
// the nearer step; a position beyond the byte range gives the nearest byte (0 or 255).
using TThresholdSteps = std::array<int, 4>;
struct TStepRange {
    int Min;
    int Max;
};
TStepRange ThresholdStepRange(int sensorType, int threshold);
std::array<uint8_t, 4> ThresholdBytes(int sensorType, const TThresholdSteps& steps);
TThresholdSteps ThresholdSteps(int sensorType, const std::array<uint8_t, 4>& bytes);
// Thresholds 1 and 2 in the first word, 3 and 4 in the second, each high byte first.
std::array<uint16_t, 2> ThresholdWords(const std::array<uint8_t, 4>& bytes);
std::array<uint8_t, 4> ThresholdBytesOfWords(const std::array<uint16_t, 2>& words);

// Reads the two words (0x31) into slider positions; false (positions of zero words) on failure.
bool ReadThresholds(TDataManager& m, int sensorType, TThresholdSteps& steps);
// Writes the two words (0x32) and then 0x18 with 0; the failed step's name or "". The factory
// thresholds ("Wpisz ustawienia fabryczne") are all positions 0.
std::string WriteThresholds(TDataManager& m, int sensorType, const TThresholdSteps& steps);

}  // namespace oxel
