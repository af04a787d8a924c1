// The text forms of live readings.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "protocol/readings/Conversions.h"
#include "protocol/readings/TextForms.h"

using namespace readings;

TEST(TextForms, ReadingsInTheirFormats) {
    const struct {
        std::string Text, Expected;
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
    for (const auto& c : cases) EXPECT_EQ(c.Text, c.Expected);
}

TEST(TextForms, DecimalPointWhateverTheLocale) {
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "pl_PL.UTF-8", "tr_TR.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string pressure = FormatPressure(1.25);
    const std::string temperature = FormatTemperature(128);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(pressure, "1.25") << chosen;
    EXPECT_EQ(temperature, "24.9") << chosen;
}
