// Conversions of raw live readings into engineering units.

#include "protocol/readings/Conversions.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "protocol/FamilyProfile.h"

namespace readings {
namespace {

// Degrees Celsius by entry number; raw t reads entry 255 - t (thermistor curve).
// clang-format off
constexpr std::array<double, 256> TemperatureTable = {
    -65.56, -62.23, -55.30, -48.01, -45.39, -44.22, -40.32, -38.05,  // 0-7
    -36.58, -35.10, -33.60, -32.09, -30.56, -29.54, -28.75, -27.95,  // 8-15
    -26.34, -25.87, -24.24, -23.42, -22.59, -21.76, -20.92, -20.08,  // 16-23
    -19.24, -18.39, -17.53, -16.88, -16.67, -15.81, -14.94, -14.06,  // 24-31
    -13.88, -13.34, -12.81, -11.73, -11.19, -10.65, -10.11, -9.56,  // 32-39
    -9.01, -8.46, -7.91, -7.36, -6.80, -6.61, -6.24, -5.49,  // 40-47
    -5.11, -4.73, -3.98, -3.60, -3.22, -2.83, -2.45, -1.68,  // 48-55
    -1.30, -0.91, -0.52, -0.14, 0.25, 0.64, 1.04, 1.43,  // 56-63
    1.82, 2.61, 2.81, 3.21, 3.61, 4.01, 4.41, 4.81,  // 64-71
    5.22, 5.42, 5.82, 6.23, 6.64, 7.04, 7.45, 7.86,  // 72-79
    8.27, 8.48, 8.89, 9.31, 9.72, 9.93, 10.34, 10.76,  // 80-87
    11.18, 11.39, 11.81, 12.23, 12.65, 12.86, 13.29, 13.71,  // 88-95
    13.93, 14.35, 14.78, 14.99, 15.42, 15.85, 16.07, 16.50,  // 96-103
    16.93, 17.15, 17.58, 17.80, 18.24, 18.68, 18.89, 19.33,  // 104-111
    19.55, 19.99, 20.44, 20.66, 21.10, 21.32, 21.77, 21.99,  // 112-119
    22.44, 22.89, 23.11, 23.56, 23.79, 24.24, 24.47, 24.92,  // 120-127
    25.38, 25.60, 26.06, 26.29, 26.75, 26.98, 27.44, 27.90,  // 128-135
    28.13, 28.59, 28.83, 29.29, 29.76, 29.99, 30.46, 30.70,  // 136-143
    31.17, 31.64, 31.87, 32.35, 32.58, 33.06, 33.54, 33.78,  // 144-151
    34.25, 34.49, 34.97, 35.46, 35.70, 36.18, 36.67, 36.91,  // 152-159
    37.40, 37.89, 38.13, 38.62, 39.11, 39.61, 39.85, 40.35,  // 160-167
    40.85, 41.10, 41.59, 42.09, 42.60, 43.10, 43.35, 43.86,  // 168-175
    44.36, 44.87, 45.38, 45.89, 46.15, 46.66, 47.17, 47.69,  // 176-183
    48.21, 48.73, 49.25, 49.77, 50.29, 50.82, 51.34, 51.87,  // 184-191
    52.40, 52.93, 53.73, 54.27, 54.80, 55.34, 55.88, 56.69,  // 192-199
    57.23, 57.78, 58.60, 59.15, 59.70, 60.53, 61.08, 61.92,  // 200-207
    62.76, 63.32, 64.16, 65.01, 65.58, 66.43, 67.29, 68.16,  // 208-215
    69.02, 69.89, 70.77, 71.65, 72.53, 74.30, 75.18, 76.07,  // 216-223
    76.97, 77.86, 79.67, 80.58, 81.50, 83.34, 84.27, 86.14,  // 224-231
    87.08, 88.98, 90.89, 91.85, 93.79, 95.75, 97.73, 99.73,  // 232-239
    101.75, 104.81, 106.88, 110.02, 113.21, 116.45, 120.84, 125.33,  // 240-247
    129.91, 135.77, 143.02, 151.78, 162.22, 178.79, 204.40, 272.81,  // 248-255
};
// clang-format on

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
