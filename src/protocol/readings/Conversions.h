#pragma once
// Conversions of the controller's raw live readings into engineering units. Pure functions over
// plain values: the caller passes the raw fields and the configuration values a conversion needs
// (and does any controller reads a conversion depends on).

#include <cstdint>
#include <span>

namespace readings {

// Injection and calibration times travel as ticks of 1/187 ms.
inline constexpr double TicksPerMs = 187.0;

// ms = ticks / 187.
double TicksToMs(uint32_t ticks);

// Engine speed from a crankshaft period word: 0 for a zero word, else
// 10 x round(120 / ((w / 187) / 1000) / 10), the rounding half to even (4488 -> 5000).
int RpmFromWord(uint16_t word);

// Manifold pressure in bar; PressureSensorType 1 has its own characteristic. Never negative.
double ManifoldPressure(uint8_t raw, uint8_t pressureSensorType);

// System (gas) pressure in bar. For sensor types other than 1 the controller's read-only values
// 13 and 15 take part; the caller reads them (value 13 below value 15 gives 0). Never negative.
double SystemPressure(uint8_t raw, uint8_t pressureSensorType, uint16_t readOnly13, uint16_t readOnly15);

// Degrees Celsius of a temperature sensor byte (thermistor: high raw values are cold).
double Temperature(uint8_t raw);

// Supply voltage: raw x 5 / 256 / 0.215.
double SupplyVoltage(uint8_t raw);

// Voltage of a 0-5 V sensor input (level sensor and the like): raw x 5 / 256.
double SensorVoltage(uint8_t raw);

// Lambda probe voltage: raw x 0.02 V for lambda types 1 to 6, 0 otherwise.
double LambdaVoltage(uint8_t raw, uint8_t lambdaType);

// Nominal reducer temperature on the raw sensor scale, by the rule of the firmware's family
// (ENominalTred): the switch-over temperature T, lowered by a warm gas (TgasRaw of 168 or more),
// never below 40; or the low byte of read-only value 33 (read by the caller). Other firmware: 0.
int NominalReducerTemperature(uint8_t firmwareVersion, uint8_t switchTemperatureT, uint8_t tgasRaw,
                              uint16_t readOnly33);

// Mean of the first injSW times in ms (petrol or gas times of the active injectors); 0 when injSW
// is 0. ticks[0] is cylinder 1 (pass the record's 1-based table from index 1). An injector count
// beyond the table is limited to the table.
double AverageMs(std::span<const uint32_t> ticks, unsigned injSW);

// The time in ms an injector selector shows: selection 0 the mean over the active injectors, n
// cylinder n (beyond the table: 0).
double SelectedTimeMs(std::span<const uint32_t, 8> ticks, uint8_t injSW, int selection);

// Left edge of the lambda marker on its bar, by lambda type; kept inside the bar.
int LambdaMarkerLeft(uint8_t lambdaType, uint8_t raw, int barWidth, int markerWidth);

// Gas time the model computes from a petrol time, in ticks: round(petrol x multiplier +
// offset x 187), rounding half to even.
int64_t ComputedGasTime(uint32_t petrolTicks, double modelMultiplier, double modelOffsetMs);

}  // namespace readings
