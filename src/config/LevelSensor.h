#pragma once
// The level sensor's settings in the controller: the colour of the switch panel's state LED (byte
// parameter 22) and the two sets of four thresholds at which the panel's level LEDs light. Set 1
// (PW0..PW3) serves the sensor types 1 and 2, set 2 (0900..0903) the type 3; type 0 (reserve
// switch only) uses none. The level-sensor window and the factory settings both work through
// these functions on the link thread; the window only shows what they leave in the record.

#include <array>
#include <cstdint>
#include <string>

#include "protocol/ZefroData.h"

class TDataManager;

namespace config {

using TLevelThresholds = std::array<uint8_t, 4>;  // slider 0 (bottom) to slider 3 (top)

// The threshold set a level-sensor type uses: 1 for types 1 and 2, 2 for type 3, 0 for any other.
int LevelThresholdSet(uint8_t reserveType);
// The factory thresholds of set 1 or 2 (zeros for any other set).
TLevelThresholds FactoryLevelThresholds(int set);
// The thresholds of set 1 or 2 as the record holds them (zeros for any other set).
TLevelThresholds LevelThresholds(const TZefroData& data, int set);
// Puts values into set 1 or 2 of the record; any other set changes nothing.
void SetLevelThresholds(TZefroData& data, int set, const TLevelThresholds& values);
// The factory colour of the state LED: red (1) on the controller variant 19, blue (0) otherwise.
uint8_t FactoryPanelLed(const TZefroData& data);

// What the window reads as it opens: byte parameter 22 into PanelLED, then both threshold sets.
// A failed read leaves the record's values. True when every reply arrived.
bool ReadLevelSensor(TDataManager& manager);

// Saves the window's settings: PanelLED := panelLed and byte parameter 22; the sliders into the set
// of the record's ReserveType and that set written (type 0 writes no thresholds). Stops at the
// first transfer the controller does not confirm and names it in failedStep ("08 16 PanelLED",
// "37 PW0 PW1 PW2 PW3", ...); the record keeps the values taken. True when all were confirmed.
bool WriteLevelSensor(TDataManager& manager, uint8_t panelLed, const TLevelThresholds& sliders,
                      std::string* failedStep = nullptr);

// The factory settings of the level sensor, by the record's IdentByte4 and ReserveType: the state
// LED's factory colour, and the factory thresholds of the type's set, written as WriteLevelSensor
// writes them.
bool WriteLevelFactory(TDataManager& manager, std::string* failedStep = nullptr);

// One reading of the level voltages: the main readings (LevelRaw) and read-only value 21.
struct TLevelReading {
    bool Ok = false;  // both replies arrived
    uint8_t LevelRaw = 0;
    uint16_t Value21 = 0;
};
TLevelReading ReadLevelReading(TDataManager& manager);

// A slider position as the voltage it stands for: position x 5 / 255, "%.2f V" (128: "2.51 V").
std::string ThresholdVoltageText(int position);
// The level sensor's input voltage: raw x 5 / 256, "%.2f".
std::string LevelVoltageText(uint8_t raw);
// The low byte of read-only value 21 as a voltage: x 5 / 256, "%.2f V".
std::string Value21VoltageText(uint16_t value21);

}  // namespace config
