/*
 * Converts the previous generation's raw record values into units and page texts, and resets a
 * record for a foreign controller. Injection times and RPM share one timer rate, temperatures use
 * one shared table, and the text functions add fixed decimals and, for some values, a "0" for raw
 * zero.
 */
#include "legacy/core/OxelData.h"

#include <cmath>
#include <cstdio>

#include "protocol/readings/TemperatureTable.h"

namespace oxel {
namespace {

// Timer ticks per millisecond, shared by the injection times and the RPM period: 935 ticks are 5
// ms.
constexpr double kTicksPerMs = 187.0;

// "%.Nf" with N decimals.
std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Lambda voltage per raw step by lambda type (index); 0: the type shows no voltage.
struct TLambdaRule {
    bool Inverted;  // (255 - raw) instead of raw
    double VoltsPerStep;
};
// clang-format off
constexpr TLambdaRule kLambdaRules[] = {
    {false, 0.0},   // 0: none
    {false, 0.02},  // 1: 0 - 1 V
    {false, 0.02},  // 2: 0 - 5 V +
    {false, 0.02},  // 3: 0 - 5 V -
    {true, 0.02},   // 4: 5 - 0 V +
    {true, 0.02},   // 5: 5 - 0 V -
    {false, 0.02},  // 6: 0,8 - 1,6 V
};
// clang-format on

double AverageMs(const std::array<uint16_t, 8>& times, uint8_t count) {
    // Only the first count entries are averaged, clipped to the eight slots; a count of 0 gives 0
    // instead of dividing by zero.
    const size_t n = count < times.size() ? count : times.size();
    if (n == 0) return 0.0;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += InjectionMs(times[i]);
    return sum / static_cast<double>(n);
}

}  // namespace

// Starts from a default-constructed record and copies back the kept fields, so every other field
// returns to its initializer value.
void TZefroData::ClearForeign() {
    TZefroData cleared;
    cleared.Version = Version;
    cleared.Mult = Mult;
    cleared.Offset = Offset;
    cleared.P = P;
    cleared.E = E;
    cleared.Channels = Channels;
    cleared.InjCount = InjCount;
    *this = cleared;
}

// Raw 200 gives (212.56 - 10.84) / 100 = 2.0172 bar.
double PressureBar(uint8_t raw) { return raw == 0 ? 0.0 : (raw * 1.0628 - 10.84) / 100.0; }

double Temperature(uint8_t raw) { return readings::TemperatureTable[255u - raw]; }

double BatteryVolts(uint8_t raw) { return raw * 5 / 256.0 / 0.215; }

double SensorVolts(uint8_t raw) { return raw * 5 / 256.0; }

double InjectionMs(uint16_t raw) { return raw / kTicksPerMs; }

int Rpm(uint16_t raw) {
    if (raw == 0) return 0;
    // raw is the period in ticks: 18700 ticks are 100 ms, and 120 / 0.1 s gives 1200 RPM.
    return static_cast<int>(std::lround(120.0 / (raw / kTicksPerMs / 1000.0)));
}

double LambdaVolts(uint8_t raw, uint8_t lambdaType) {
    if (lambdaType >= std::size(kLambdaRules)) return 0.0;
    const TLambdaRule& rule = kLambdaRules[lambdaType];
    // Inverted types count down from 255: raw 50 on type 4 gives 205 * 0.02 = 4.1 V, and type 0
    // always gives 0 V.
    return (rule.Inverted ? 255 - raw : raw) * rule.VoltsPerStep;
}

double AveragePetrolMs(const TZefroData& d) { return AverageMs(d.PetrolTime, d.InjCount); }

double AverageGasMs(const TZefroData& d) { return AverageMs(d.GasTime, d.InjCount); }

std::string PressureText(uint8_t raw) { return raw == 0 ? "0" : Fixed(PressureBar(raw), 2); }

std::string TemperatureText(uint8_t raw) { return raw == 0 ? "0" : Fixed(Temperature(raw), 1); }

std::string BatteryText(uint8_t raw) { return Fixed(BatteryVolts(raw), 1); }

std::string InjectionText(uint16_t raw) { return raw == 0 ? "0.00" : Fixed(InjectionMs(raw), 2); }

std::string VersionText(uint8_t version) {
    // Version 0x13 reads "1.3".
    return std::to_string(version >> 4) + "." + std::to_string(version & 0x0F);
}

}  // namespace oxel
