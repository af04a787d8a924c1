#pragma once
// The text forms every page uses for live readings. The decimal separator is always ".",
// whatever the locale.

#include <cstdint>
#include <string>

namespace readings {

// A number with a fixed count of decimals ("%.<decimals>f"), "." as separator.
std::string FormatFixed(double value, int decimals);

// "%.2f" of a pressure in bar (manifold pressure and the like).
std::string FormatPressure(double bar);
// System pressure: "0" for raw 0 (no sensor signal), else "%.2f" of the converted value.
std::string FormatSystemPressure(uint8_t raw, double bar);
// Temperature of a sensor byte: "0" for raw 0, else "%.1f" degrees Celsius.
std::string FormatTemperature(uint8_t raw);
// A time in ticks of 1/187 ms as "%.2f" ms.
std::string FormatTime(uint32_t ticks);
// A time already in ms (averages), "%.2f".
std::string FormatMs(double ms);
// Engine speed of a period word, "%d" ("0" for a zero word).
std::string FormatRpm(uint16_t word);
// Supply voltage of its raw byte, "%.1f".
std::string FormatSupplyVoltage(uint8_t raw);
// Lambda voltage, "0.00".
std::string FormatLambda(uint8_t raw, uint8_t lambdaType);

}  // namespace readings
