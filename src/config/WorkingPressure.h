#pragma once
// The working pressure (WorkPress, byte parameter 30): the gas pressure the reducer holds at idle,
// on which the gas-pressure correction table is centred. The current family's controller can
// measure it: the wizard, the Model2 page and the working-pressure window start the determination
// here. It runs on the link thread in two halves, so that the window can ask the installer to
// switch the engine to gas between them: BeginWorkPressure switches the controller to gas,
// MeasureWorkPressure measures, takes the item and switches back to petrol.

#include <cstdint>
#include <functional>
#include <span>

#include "protocol/ConfigFields.h"

class TDataManager;

namespace config {

// The working-pressure list: "0,70" (76) to "2,00" (198) bar in steps of 0.1 bar.
std::span<const protocol::TListItem> WorkPressureItems();
// The row of the item whose stored value is value; -1 when none is.
int WorkPressureRow(uint8_t value);

// How a measured pressure becomes an item of the list.
enum class EWorkPressureRule : uint8_t {
    LiveReading,  // before revision D: the item one lower; a value outside the list chooses none
    Measured,     // from revision D: one lower (two above 150 kW); outside the list the nearest end
};

struct TWorkPressureChoice {
    int Row = -1;         // the chosen item; -1: none
    bool TooLow = false;  // below the first item (the first is chosen)
};

// The item for a pressure in bar: rounded to 0.1 bar and found by its text, then one item lower
// (two for the measured rule on an engine over 150 kW), never below the first.
TWorkPressureChoice ChooseWorkPressure(double bar, uint16_t powerKw, EWorkPressureRule rule);

// WorkPress := the stored value of the row and byte parameter 30 sent; false for a row outside the
// list (nothing sent) or without the controller's confirmation.
bool WriteWorkPressure(TDataManager& manager, int row);

// Where a determination ended.
enum class EWorkPressureOutcome : uint8_t {
    Refused,   // locked, autocalibration running, or not a controller that measures it
    Declined,  // the installer did not switch to gas
    NoReply,   // no answer (or, before D, a pressure outside the list): the record keeps WorkPress
    TooLow,    // below the list: the first item taken, the warning is due
    Taken,     // WorkPress holds the chosen item and was sent
};

struct TWorkPressureResult {
    EWorkPressureOutcome Outcome = EWorkPressureOutcome::Refused;
    int Row = -1;  // the item taken (with Taken and TooLow)
    // Whether a value was taken, as the determination's callers ask.
    bool Ok() const { return Outcome == EWorkPressureOutcome::Taken; }
};

// The first half: only while unlocked, with no autocalibration running (autocalFlag: the flag of
// the calibration logic) and a controller that determines it; then work type 2 (gas). False when
// refused (nothing is sent).
bool BeginWorkPressure(TDataManager& manager, bool autocalFlag);

// The second half, after the installer switched to gas. Before revision D: work type 4, 1.5 s, the
// live readings' gas pressure. From D: work type 5, 100 ms, work type 9, read-only value 35 every
// 200 ms until 0, then value 34. With an answer, WorkPress := the chosen item and byte parameter 30
// sent. Always ends with work type 5 (petrol). The waits sleep: run it on the link thread.
TWorkPressureResult MeasureWorkPressure(TDataManager& manager);

// Both halves with the question between them (asked on the caller's behalf; false: declined).
TWorkPressureResult DetermineWorkPressure(TDataManager& manager, bool autocalFlag,
                                          const std::function<bool()>& askSwitchToGas);

}  // namespace config
