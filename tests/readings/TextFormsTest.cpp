// The text forms of live readings.

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "protocol/readings/Conversions.h"
#include "protocol/readings/TextForms.h"

using namespace readings;

TEST(TextForms, ReadingsInTheirFormats) {
    const struct {
        std::string Text, Expected;
        // clang-format off
    } cases[] = {
        {FormatSystemPressure(0, 0.5), "0"},  // raw 0: no sensor signal
        {FormatSystemPressure(100, SystemPressure(100, 1, 0, 0)), "0.95"},
        {FormatPressure(ManifoldPressure(0, 1)), "0.00"},  // manifold shows its value even at raw 0
        {FormatPressure(1.005), "1.00"},  // 1.005 is stored just below; "%.2f" rounds it down
        {FormatTemperature(0), "0"},     // raw 0 would read 272.81
        {FormatTemperature(255), "-65.6"},
        {FormatTemperature(128), "24.9"},
        {FormatTime(187), "1.00"},
        {FormatTime(0), "0.00"},
        {FormatTime(1122), "6.00"},
        {FormatMs(2.345678), "2.35"},
        {FormatRpm(0), "0"},
        {FormatRpm(4488), "5000"},
        {FormatSupplyVoltage(132), "12.0"},
        {FormatSupplyVoltage(0), "0.0"},
        {FormatLambda(50, 1), "1.00"},
        {FormatLambda(50, 0), "0.00"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(c.Text, c.Expected);
}

namespace {

// A C++ locale that writes numbers the way Polish or German users do.
struct DecimalComma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

}  // namespace

TEST(TextForms, DecimalPointWhateverTheLocale) {
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    const char* cLocale = nullptr;
    for (const char* name : {"de_DE.UTF-8", "pl_PL.UTF-8", "tr_TR.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            cLocale = name;
            break;
        }
    const std::string pressure = FormatPressure(1.25);
    const std::string temperature = FormatTemperature(128);
    const std::string lambda = FormatLambda(50, 1);
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(previous);
    EXPECT_EQ(pressure, "1.25") << (cLocale ? cLocale : "C++ locale only");
    EXPECT_EQ(temperature, "24.9");
    EXPECT_EQ(lambda, "1.00");
}
