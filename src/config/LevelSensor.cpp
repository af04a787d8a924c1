/*
 * Reads and writes the level sensor's state-LED byte and its threshold sets through the data
 * manager. One table, kSets, ties each set number to four pointers-to-member of TZefroData, the
 * label of its write and its factory values. Every lookup by set goes through SetRow, so set
 * numbers other than 1 and 2 yield zeros or change nothing. WriteLevelSensor and WriteLevelFactory
 * share WriteSettings, which updates the record before each transfer, so the record holds what was
 * sent even when the controller does not confirm it.
 */
#include "config/LevelSensor.h"

#include <cstdio>

#include "protocol/DataManager.h"
#include "protocol/readings/Conversions.h"

namespace config {

namespace {

constexpr uint8_t kPanelLedParam = 22;
constexpr uint8_t kLevelValue = 21;
constexpr uint8_t kPanelLedVariantRed = 19;  // IdentByte4 of the controllers whose state LED is red

// One row per threshold set: its fields, slider 0 to 3, the write's name and the factory values.
struct TThresholdSet {
    int Set;
    // Pointers-to-member let one loop copy slider i to or from the matching field of either set,
    // in slider order from bottom to top.
    uint8_t TZefroData::*Fields[4];
    const char* WriteStep;
    TLevelThresholds Factory;
};
using D = TZefroData;
// clang-format off
constexpr TThresholdSet kSets[] = {
    {1, {&D::PW0,     &D::PW1,     &D::PW2,     &D::PW3},     "37 PW0 PW1 PW2 PW3",     {200, 143, 92, 40}},
    {2, {&D::Thr0900, &D::Thr0901, &D::Thr0902, &D::Thr0903}, "38 0900 0901 0902 0903", {21, 47, 61, 72}},
};
// clang-format on

const TThresholdSet* SetRow(int set) {
    // Returns nullptr for any set not in kSets; callers either check for it or reach it only with
    // set 1 or 2.
    for (const auto& row : kSets)
        if (row.Set == set) return &row;
    return nullptr;
}

// value as "%.2f", with unit after a blank when one is given.
std::string Volts(double value, const char* unit = nullptr) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    if (unit != nullptr) out.append(" ").append(unit);
    return out;
}

// The LED byte, then the type's set; the first transfer not confirmed ends the write.
bool WriteSettings(TDataManager& manager, uint8_t panelLed, const TLevelThresholds& values,
                   std::string* failedStep) {
    TZefroData& data = manager.Data();
    // The record takes the LED value before the write, so it keeps that value even if the write
    // fails.
    data.PanelLED = panelLed;
    if (!manager.WriteByteParam(kPanelLedParam, panelLed)) {
        if (failedStep != nullptr) *failedStep = "08 16 PanelLED";
        return false;
    }
    // The set follows the record's ReserveType. Type 0 or an unknown type gives set 0, and that
    // counts as success once the LED byte alone is confirmed.
    const int set = LevelThresholdSet(data.ReserveType);
    if (set == 0) return true;
    SetLevelThresholds(data, set, values);
    if (manager.WriteLevelThresholds(set)) return true;
    // set is 1 or 2 here, so SetRow cannot return nullptr.
    if (failedStep != nullptr) *failedStep = SetRow(set)->WriteStep;
    return false;
}

}  // namespace

int LevelThresholdSet(uint8_t reserveType) {
    switch (reserveType) {
        case 1:
        // Types 1 and 2 fall through to the same set.
        case 2: return 1;
        case 3: return 2;
        default: return 0;
    }
}

TLevelThresholds FactoryLevelThresholds(int set) {
    const TThresholdSet* row = SetRow(set);
    return row ? row->Factory : TLevelThresholds{};
}

TLevelThresholds LevelThresholds(const TZefroData& data, int set) {
    TLevelThresholds values{};
    if (const TThresholdSet* row = SetRow(set))
        for (size_t i = 0; i < values.size(); ++i) values[i] = data.*(row->Fields[i]);
    return values;
}

void SetLevelThresholds(TZefroData& data, int set, const TLevelThresholds& values) {
    if (const TThresholdSet* row = SetRow(set))
        for (size_t i = 0; i < values.size(); ++i) data.*(row->Fields[i]) = values[i];
}

// Variant 19 gets the red LED (1); every other IdentByte4 gets blue (0).
uint8_t FactoryPanelLed(const TZefroData& data) { return data.IdentByte4 == kPanelLedVariantRed ? 1 : 0; }

bool ReadLevelSensor(TDataManager& manager) {
    // The byte read's own return is not used; success is judged by the link flag right after it.
    // The thresholds are read even when that failed, so both reads always run.
    manager.ReadByteParam(kPanelLedParam);
    const bool ledOk = manager.Link.LinkOk;
    const bool thresholdsOk = manager.ReadLevelThresholds();
    return ledOk && thresholdsOk;
}

bool WriteLevelSensor(TDataManager& manager, uint8_t panelLed, const TLevelThresholds& sliders,
                      std::string* failedStep) {
    return WriteSettings(manager, panelLed, sliders, failedStep);
}

bool WriteLevelFactory(TDataManager& manager, std::string* failedStep) {
    const TZefroData& data = manager.Data();
    // Both factory choices come from the record at call time: the LED from IdentByte4, the
    // thresholds from the set of ReserveType.
    return WriteSettings(manager, FactoryPanelLed(data),
                         FactoryLevelThresholds(LevelThresholdSet(data.ReserveType)), failedStep);
}

TLevelReading ReadLevelReading(TDataManager& manager) {
    TLevelReading reading;
    // Ok needs both: the main readings' result and the link flag after the value-21 read. LevelRaw
    // is copied from the record whether or not the read succeeded.
    const bool readingsOk = manager.ReadMainReadings();
    reading.Value21 = manager.ReadValue(kLevelValue);
    reading.Ok = readingsOk && manager.Link.LinkOk;
    reading.LevelRaw = manager.Data().LevelRaw;
    return reading;
}

// Full scale is 255: position 255 gives "5.00 V" and 0 gives "0.00 V".
std::string ThresholdVoltageText(int position) { return Volts(position * 5.0 / 255.0, "V"); }

std::string LevelVoltageText(uint8_t raw) { return Volts(readings::SensorVoltage(raw)); }

std::string Value21VoltageText(uint16_t value21) {
    // Only the low byte is converted, so 0x0180 reads the same as 0x0080.
    return Volts(readings::SensorVoltage(static_cast<uint8_t>(value21 & 0xFF)), "V");
}

}  // namespace config
