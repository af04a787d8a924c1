// Text forms of live readings, independent of the locale.

#include "protocol/readings/TextForms.h"

#include <charconv>

#include "protocol/readings/Conversions.h"

namespace readings {

std::string FormatFixed(double value, int decimals) {
    char buffer[64];
    // to_chars never looks at the locale, so the separator stays ".".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // When the text does not fit the 64-byte buffer (a huge value or many decimals), the result is
    // an empty string.
    if (result.ec != std::errc{}) return {};
    return std::string(buffer, result.ptr);
}

std::string FormatPressure(double bar) { return FormatFixed(bar, 2); }

// Raw 0 shows "0" rather than "0.00", whatever the converted bar value is.
std::string FormatSystemPressure(uint8_t raw, double bar) { return raw == 0 ? "0" : FormatPressure(bar); }

// Raw 0 shows "0" instead of the table temperature for that byte.
std::string FormatTemperature(uint8_t raw) { return raw == 0 ? "0" : FormatFixed(Temperature(raw), 1); }

std::string FormatTime(uint32_t ticks) { return FormatMs(TicksToMs(ticks)); }

std::string FormatMs(double ms) { return FormatFixed(ms, 2); }

// The rpm comes from RpmFromWord, so word 4488 gives 2244000 / 4488 = 500, shown as "5000".
std::string FormatRpm(uint16_t word) { return std::to_string(RpmFromWord(word)); }

std::string FormatSupplyVoltage(uint8_t raw) { return FormatFixed(SupplyVoltage(raw), 1); }

std::string FormatLambda(uint8_t raw, uint8_t lambdaType) {
    return FormatFixed(LambdaVoltage(raw, lambdaType), 2);
}

}  // namespace readings
