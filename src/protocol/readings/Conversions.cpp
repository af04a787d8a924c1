// Conversions of raw live readings into engineering units.

#include "protocol/readings/Conversions.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "protocol/FamilyProfile.h"
#include "protocol/readings/TemperatureTable.h"

namespace readings {
namespace {

// Sensor characteristic of pressure sensor type 1, r = raw / 256.
double TypeOneBar(double r) { return (r - 0.04) / 0.00369 / 100; }
// Characteristic of the other pressure sensors.
double OtherTypeBar(double r) { return (r + 0.00842) / 0.00242 / 100; }

double NotNegative(double bar) { return bar < 0 ? 0.0 : bar; }

}  // namespace

double TicksToMs(uint32_t ticks) { return ticks / TicksPerMs; }

int RpmFromWord(uint16_t word) {
    if (word == 0) return 0;
    // 120 / ((w / 187) / 1000) / 10 = 2244000 / w, rounded half to even in exact arithmetic so a
    // tie is a tie and not a binary fraction either side of it.
    constexpr uint32_t Numerator = 120u * 187u * 1000u / 10u;
    uint32_t quotient = Numerator / word;
    const uint32_t twiceRemainder = 2u * (Numerator % word);
    if (twiceRemainder > word || (twiceRemainder == word && quotient % 2u == 1u)) ++quotient;
    return static_cast<int>(10u * quotient);
}

double ManifoldPressure(uint8_t raw, uint8_t pressureSensorType) {
    const double r = raw / 256.0;
    return NotNegative(pressureSensorType == 1 ? TypeOneBar(r) : OtherTypeBar(r));
}

double SystemPressure(uint8_t raw, uint8_t pressureSensorType, uint16_t readOnly13, uint16_t readOnly15) {
    const double r = raw / 256.0;
    if (pressureSensorType == 1) return NotNegative(TypeOneBar(r));
    if (readOnly13 < readOnly15) return 0.0;
    if (raw < 250) return NotNegative(TypeOneBar(r));
    return NotNegative(OtherTypeBar((readOnly13 - readOnly15) / 256.0));
}

double Temperature(uint8_t raw) { return TemperatureTable[255u - raw]; }

double SupplyVoltage(uint8_t raw) { return raw * 5 / 256.0 / 0.215; }

double SensorVoltage(uint8_t raw) { return raw * 5 / 256.0; }

double LambdaVoltage(uint8_t raw, uint8_t lambdaType) {
    return (lambdaType >= 1 && lambdaType <= 6) ? raw * 0.02 : 0.0;
}

int NominalReducerTemperature(uint8_t firmwareVersion, uint8_t switchTemperatureT, uint8_t tgasRaw,
                              uint16_t readOnly33) {
    const TFamilyProfile* profile = ProfileOf(firmwareVersion);
    if (profile == nullptr) return 0;
    switch (profile->NominalTred) {
        case ENominalTred::SwitchTemperature: {
            const int a = tgasRaw < 168 ? switchTemperatureT : switchTemperatureT - tgasRaw + 167;
            return std::max(a, 40);
        }
        case ENominalTred::ReadOnlyValue33: return readOnly33 & 0xFF;
    }
    return 0;
}

double AverageMs(std::span<const uint32_t> ticks, unsigned injSW) {
    const size_t count = std::min<size_t>(injSW, ticks.size());
    if (count == 0) return 0.0;
    double sum = 0.0;
    for (size_t k = 0; k < count; ++k) sum += TicksToMs(ticks[k]);
    return sum / static_cast<double>(count);
}

double SelectedTimeMs(std::span<const uint32_t, 8> ticks, uint8_t injSW, int selection) {
    if (selection <= 0) return AverageMs(ticks, injSW);
    if (selection > static_cast<int>(ticks.size())) return 0.0;
    return TicksToMs(ticks[static_cast<size_t>(selection - 1)]);
}

namespace {

// Lambda marker scale by lambda type: r = (inverted ? 255 - raw : raw) - offset, position r / scale.
struct TLambdaScale {
    bool Inverted;
    int Offset;
    int Scale;
};
// clang-format off
constexpr TLambdaScale LambdaScales[] = {
    {false, 0, 1},    // 0: no probe
    {false, 0, 51},   // 1
    {false, 0, 255},  // 2
    {false, 0, 255},  // 3
    {true, 0, 255},   // 4
    {true, 0, 255},   // 5
    {false, 41, 41},  // 6
};
// clang-format on

}  // namespace

int LambdaMarkerLeft(uint8_t lambdaType, uint8_t raw, int barWidth, int markerWidth) {
    const int free = std::max(0, barWidth - markerWidth);
    const TLambdaScale s = lambdaType < std::size(LambdaScales) ? LambdaScales[lambdaType] : LambdaScales[0];
    const int r = (s.Inverted ? 255 - raw : raw) - s.Offset;
    const long left = std::lround(static_cast<double>(free) * r / s.Scale);
    return static_cast<int>(std::clamp(left, 0L, static_cast<long>(free)));
}

int64_t ComputedGasTime(uint32_t petrolTicks, double modelMultiplier, double modelOffsetMs) {
    // nearbyint rounds half to even in the default rounding mode.
    return static_cast<int64_t>(std::nearbyint(petrolTicks * modelMultiplier + modelOffsetMs * TicksPerMs));
}

}  // namespace readings
