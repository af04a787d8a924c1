#pragma once
// Faults of the car that the controller notices, each with the trouble code it sets while the
// fault lasts (active) and keeps afterwards (stored):
//   pressure  the reducer holds only 0.2 bar (an empty tank, a blocked filter): on gas the
//             pressure falls below the low-pressure threshold, the controller returns to petrol
//   gastemp   the gas temperature sensor is open: its raw reading is 255
//   supply    the supply sags to 10.5 V
// A fault lasts over a window of engine time, from the start unless told otherwise.

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "TroubleCodes.h"

namespace sim {

enum class CarFault : uint8_t { Pressure, GasTempSensor, LowSupply };

struct CarFaultInfo {
    CarFault Fault;
    const char* Name;
    TroubleCode Code;
    uint32_t DelayMs;  // how long the controller sees the fault before it sets the code
};
// The code of each fault. The pressure code waits the low-pressure delay (byte parameter 3) instead.
// clang-format off
constexpr CarFaultInfo CarFaultTable[] = {
    {CarFault::Pressure,      "pressure", {3, 5}, 0},     // gas pressure too low
    {CarFault::GasTempSensor, "gastemp",  {3, 4}, 1000},  // gas temperature sensor out of range
    {CarFault::LowSupply,     "supply",   {3, 7}, 1000},  // supply voltage too low
};
// clang-format on
constexpr size_t CarFaultCount = std::size(CarFaultTable);

// What the faults do to the car.
constexpr double FaultReducerBar = 0.2;
constexpr uint8_t FaultSensorRaw = 255;
constexpr double FaultSupplyVolts = 10.5;
// Where the controller sees a sensor out of range or the supply too low.
constexpr uint8_t SensorRawLow = 3, SensorRawHigh = 250;
constexpr double LowSupplyVolts = 11.0;

struct TimedCarFault {
    CarFault Fault;
    uint64_t FromMs = 0;                                   // engine time it starts
    uint64_t ToMs = std::numeric_limits<uint64_t>::max();  // and ends
    bool At(uint64_t ms) const { return ms >= FromMs && ms < ToMs; }
};

// "NAME", "NAME@FROM" or "NAME@FROM-TO" with the times in seconds of engine time (decimals allowed).
std::optional<TimedCarFault> ParseCarFault(std::string_view text, std::string& error);

}  // namespace sim
