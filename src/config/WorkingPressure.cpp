/*
 * Finds the working pressure in two steps. The first checks the lock, any running autocalibration
 * and the feature, then switches the controller to gas. The second measures the gas pressure, maps
 * it to a list item and writes it. Controllers with the WorkPressureMeasurement feature measure it
 * themselves: the code polls their busy value until it clears and then reads the raw result. Other
 * controllers are read through the live main readings after a wait. Either way the raw value is
 * converted to bar, rounded and matched by text against the WorkPress list. The chosen item goes
 * into the record and to byte parameter 30, and the controller is always switched back to petrol.
 */
#include "config/WorkingPressure.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "protocol/Commands.h"
#include "protocol/DataManager.h"
#include "protocol/FamilyProfile.h"
#include "protocol/readings/Conversions.h"

namespace config {

namespace {

constexpr uint8_t kWorkTypeGas = 2;
constexpr uint8_t kWorkTypeGasNow = 4;
constexpr uint8_t kWorkTypePetrol = 5;
constexpr uint8_t kWorkTypeMeasure = 9;
constexpr uint8_t kWorkPressParam = 30;
constexpr uint8_t kMeasuring = 35;  // read-only value: non-zero while the controller measures
constexpr uint8_t kMeasured = 34;   // read-only value: the pressure measured, raw
constexpr int kLiveWaitMs = 1500;
constexpr int kMeasureStartMs = 100;
constexpr int kMeasurePollMs = 200;
constexpr int kMeasurePolls = 150;  // 30 s: a controller that never finishes counts as silent
// Above this power, in kW, the measured rule drops two items instead of one.
constexpr uint16_t kTwoLowerAboveKw = 150;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The calibration flag alone does not count as running. The link's current work type must also be
// 3, 6 or 7.
bool AutocalRunning(const TDataManager& manager, bool flag) {
    const uint8_t w = manager.Link.WorkType;
    return flag && (w == 3 || w == 6 || w == 7);
}

// The gas pressure in bar of a raw reading, converted as the readings page converts it.
double GasPressure(TDataManager& manager, uint8_t raw) {
    const uint8_t sensor = manager.Data().PressureSensorType;
    uint16_t v13 = 0;
    uint16_t v15 = 0;
    // Sensor type 1 converts from the raw value alone. Every other type also needs read-only
    // values 13 and 15.
    if (sensor != 1) {
        v13 = manager.ReadValue(13);
        v15 = manager.ReadValue(15);
    }
    return readings::SystemPressure(raw, sensor, v13, v15);
}

// One read-only value; false when its reply did not arrive.
bool ReadWord(TDataManager& manager, uint8_t index, uint16_t& value) {
    const TReply r = manager.Transact(protocol::ECommand::ReadValue, {index});
    // The word is taken even from a reply that did not decode, so callers must check the return
    // value before using it.
    value = r.Word(2);
    return r.Decode;
}

// "0,70" -> 7.
long TenthsOf(const char* text) {
    int whole = 0;
    int hundredths = 0;
    std::sscanf(text, "%d,%d", &whole, &hundredths);
    return whole * 10L + hundredths / 10;
}

struct TMeasurement {
    bool Answered = false;
    double Bar = 0;
};

// Work type 4 is set, then a 1.5 s wait lets the readings settle before the main readings are
// read. A failure at any step returns with Answered false.
TMeasurement MeasureLive(TDataManager& manager) {
    TMeasurement m;
    if (!manager.SwitchFuel(kWorkTypeGasNow)) return m;
    Sleep(kLiveWaitMs);
    if (!manager.ReadMainReadings()) return m;
    m.Bar = GasPressure(manager, manager.Data().PsysRaw);
    m.Answered = true;
    return m;
}

// The controller goes to petrol first and, 100 ms later, to measuring (work type 9). busy starts
// at 1, so at least one poll always runs.
TMeasurement MeasureByController(TDataManager& manager) {
    TMeasurement m;
    if (!manager.SwitchFuel(kWorkTypePetrol)) return m;
    Sleep(kMeasureStartMs);
    if (!manager.SwitchFuel(kWorkTypeMeasure)) return m;
    uint16_t busy = 1;
    for (int n = 0; n < kMeasurePolls && busy != 0; ++n) {
        Sleep(kMeasurePollMs);
        if (!ReadWord(manager, kMeasuring, busy)) return m;
    }
    uint16_t raw = 0;
    // A controller still busy after 150 polls, or one that does not answer value 34, counts as
    // unanswered.
    if (busy != 0 || !ReadWord(manager, kMeasured, raw)) return m;
    // The conversion takes a byte, so raw values above 255 are clamped to 255.
    m.Bar = GasPressure(manager, static_cast<uint8_t>(std::min<uint16_t>(raw, 255)));
    m.Answered = true;
    return m;
}

}  // namespace

// Only the first Offered items of the list are offered. Rows here and in every caller index this
// shortened span.
std::span<const protocol::TListItem> WorkPressureItems() {
    const protocol::TValueList& list = *protocol::ValueListOf("WorkPress");
    return list.Items.first(list.Offered);
}

int WorkPressureRow(uint8_t value) {
    const auto items = WorkPressureItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Value == value) return static_cast<int>(i);
    return -1;
}

TWorkPressureChoice ChooseWorkPressure(double bar, uint16_t powerKw, EWorkPressureRule rule) {
    const auto items = WorkPressureItems();
    // The value is rounded to tenths of a bar and limited to 0..100 bar. For example, 1.234 bar
    // becomes 12 tenths, which is printed as "1.20" and compared as "1,20".
    const long tenths = std::clamp(std::lround(bar * 10), 0L, 1000L);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(tenths) / 10);
    if (char* point = std::strchr(text, '.')) *point = ',';
    int found = -1;
    // Every item is compared, and when texts repeat the last match wins.
    for (size_t i = 0; i < items.size(); ++i)
        if (std::strcmp(items[i].Text, text) == 0) found = static_cast<int>(i);

    TWorkPressureChoice choice;
    const int last = static_cast<int>(items.size()) - 1;
    // Under the measured rule, 0.5 bar gives 5 tenths, which is below the first item's 7. That
    // takes row 0 with TooLow set. 2.5 bar is not below 7, so it takes the last row without the
    // step down.
    if (rule == EWorkPressureRule::Measured && found < 0) {
        // Outside the list: the nearest end (texts of the list are 0.1 bar apart, none is missed).
        const bool low = tenths < TenthsOf(items.front().Text);
        choice.Row = low ? 0 : last;
        choice.TooLow = low;
        return choice;
    }
    // Under the live-reading rule a pressure missing from the list leaves Row at -1.
    if (found < 0) return choice;
    // A match at row 5 gives row 4, or row 3 under the measured rule for 180 kW. A match at row 0
    // stays at row 0 with TooLow false.
    const int below = rule == EWorkPressureRule::Measured && powerKw > kTwoLowerAboveKw ? 2 : 1;
    choice.Row = std::max(found - below, 0);
    return choice;
}

bool WriteWorkPressure(TDataManager& manager, int row) {
    const auto items = WorkPressureItems();
    // An out-of-range row leaves both the record and the controller untouched.
    if (row < 0 || static_cast<size_t>(row) >= items.size()) return false;
    const auto value = static_cast<uint8_t>(items[static_cast<size_t>(row)].Value);
    // The record takes the new value before the send, and keeps it whether or not the controller
    // confirms.
    manager.Data().WorkPress = value;
    return manager.WriteByteParam(kWorkPressParam, value);
}

bool BeginWorkPressure(TDataManager& manager, bool autocalFlag) {
    const TZefroData& d = manager.Data();
    if (d.LockState != LockStateUnlocked || AutocalRunning(manager, autocalFlag) ||
        !HasFeature(d, EFeature::WorkPressure))
        return false;
    // Once the checks pass the result is true, whatever the switch's reply.
    manager.SwitchFuel(kWorkTypeGas);
    return true;
}

TWorkPressureResult MeasureWorkPressure(TDataManager& manager) {
    const bool measured = HasFeature(manager.Data(), EFeature::WorkPressureMeasurement);
    const TMeasurement m = measured ? MeasureByController(manager) : MeasureLive(manager);

    TWorkPressureResult result;
    // NoReply stays unless a measurement answered and mapped to a row. A live reading outside the
    // list therefore reports NoReply.
    result.Outcome = EWorkPressureOutcome::NoReply;
    if (m.Answered) {
        const TWorkPressureChoice choice =
            ChooseWorkPressure(m.Bar, manager.Data().Power,
                               measured ? EWorkPressureRule::Measured : EWorkPressureRule::LiveReading);
        if (choice.Row >= 0) {
            // The outcome follows the choice, not the write's return value.
            WriteWorkPressure(manager, choice.Row);
            result.Row = choice.Row;
            result.Outcome = choice.TooLow ? EWorkPressureOutcome::TooLow : EWorkPressureOutcome::Taken;
        }
    }
    // This switch runs on every path, including an unanswered measurement.
    manager.SwitchFuel(kWorkTypePetrol);
    return result;
}

TWorkPressureResult DetermineWorkPressure(TDataManager& manager, bool autocalFlag,
                                          const std::function<bool()>& askSwitchToGas) {
    TWorkPressureResult result;
    // A refusal returns the default outcome, Refused, with no question asked.
    if (!BeginWorkPressure(manager, autocalFlag)) return result;
    // An empty callback skips the question and measures straight away.
    if (askSwitchToGas && !askSwitchToGas()) {
        result.Outcome = EWorkPressureOutcome::Declined;
        return result;
    }
    return MeasureWorkPressure(manager);
}

}  // namespace config
