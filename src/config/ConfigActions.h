#pragma once
// Calculations and small device procedures of the configuration: the suggested nozzle, the
// horse-power figure and the capture of the hot-idle injection time.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TDataManager;

namespace config {

// kW to horse-power.
double HorsePower(double kw);

// Nozzle diameter in mm for the engine: hp x 0.031 / count + 1.31, minus 0.1 semi-sequential,
// minus 0.2 full-group, plus 0.1 for CNG. Nothing without a count of 3, 4, 5, 6 or 8.
std::optional<double> SuggestNozzle(double powerKw, int count, int injSystemIndex, bool cng);

// The petrol injection system the controller sees, as an index of the injection-system list:
// family 30 from revision F reports it (read-only value 38, high byte); otherwise it follows
// from the injector assignment words (1 to InjSW): each injector its own output -> sequential,
// pairs -> semi-sequential, all on one -> full group, else other. Nothing while not unlocked.
// assignment, when given, receives the two assignment words read (untouched from revision F).
std::optional<int> DetectInjSystem(TDataManager& manager, std::array<uint16_t, 2>* assignment = nullptr);

// The four 4-bit entries of an assignment word, first injector first: "Inj= 1, 2, 3, 4".
std::string AssignmentText(uint16_t word);

struct TIdleCaptureHooks {
    std::function<bool()> AskContinue;  // "save the time now?" yes/no
    std::function<void()> ReducerCold;  // tells the user the reducer is below 50 degrees
    std::function<void()> NoReadings;   // tells the user the controller sent no readings
    std::function<void(int ms)> Wait;   // lets the engine settle
};

// The hot-idle petrol time: switches to petrol, asks, reads the live readings (none: nothing is
// stored) and with a reducer of at least 50 degrees reads the injection times once and stores their mean over
// InjSW channels (to 0.1 ms) as IdleHotTb. Nothing while the settings are not unlocked. The stored ticks, or
// nothing.
std::optional<uint16_t> CaptureIdleHotTb(TDataManager& manager, const TIdleCaptureHooks& hooks);

}  // namespace config
