/*
 * Converts between the controller's 16-bit map point words and pressure/time points, builds maps
 * from the words read, and measures how the stored map and the driven maps cover the pressure
 * range. A pressure goes through a per-sensor transfer line to an 8-bit reading and from there to
 * a 6-bit code. A time is counted in ticks of 1/187 ms, grouped in units of 32. EvaluateCoverage
 * looks only at the first column of the stored map's first table, and EvaluateDriveCoverage only
 * at the points of one range in both maps. Both use the bin count and the low, middle and high
 * zones that the turbo flag selects.
 */
#include "calibration/MapData.h"

#include <algorithm>
#include <cmath>

namespace calibration {

namespace {

// The word layout is range in bits 13..15, pressure code in bits 7..12 (0..63) and time in bits
// 0..6 (0..127 units). One unit is 32/187 ms, so the longest time is 127 × 32 / 187 ≈ 21.73 ms.
constexpr int kTicksPerUnit = 32;  // a point's time field counts units of 32 ticks
constexpr double kTicksPerMs = 187.0;
constexpr int kTimeMask = 0x7F;
constexpr int kPressureCodeMax = 63;
constexpr int kRangeShift = 13;
constexpr int kCodeShift = 7;
// In a count byte this bit means a full map, whatever the low bits hold.
constexpr uint8_t kCountFullBit = 0x80;

// In a stored bin word the top bit marks the bin valid and the low 12 bits hold its time in ticks
// of 1/187 ms; neighbouring bins lie 0.05 bar apart.
constexpr uint16_t kBinValidBit = 0x8000;
constexpr uint16_t kBinTimeMask = 0x0FFF;
constexpr double kBinStep = 0.05;

// A sensor's transfer line: voltage fraction v = reading / 256 against pressure in hundredths of bar.
struct TSensorLine {
    double Slope;
    double Offset;
};
constexpr TSensorLine kSensorCode1{0.00369, -0.04};
constexpr TSensorLine kSensorOther{0.00242, 0.00842};
// Sensor code 1 picks its own line, and every other code shares the second one.
const TSensorLine& SensorLine(int sensorCode) { return sensorCode == 1 ? kSensorCode1 : kSensorOther; }

// This inverts reading = 2c + 10: reading 10 gives code 0 and readings 136 or 137 give 63.
// Readings above 137 give codes over 63, which PointEncodes rejects and EncodePointWord clamps.
int PressureCodeOf(double bar, int sensorCode) {
    // The reading rounded, the code from it rounded toward zero (a reading below 10 may give -0).
    return (ReadingOfPressure(bar, sensorCode) - 10) / 2;
}

// Converts milliseconds to 32-tick units, rounded to nearest: 5 ms is 5 × 187 / 32 ≈ 29.2, so 29
// units.
int TimeUnitsOf(double ms) { return static_cast<int>(std::lround(ms * kTicksPerMs / kTicksPerUnit)); }

// The coverage zones of the stored map: low below the first index, high from the second.
struct TZones {
    int LowBelow;
    int HighFrom;
};
// On a standard engine bins 0..4 are low, 5..9 middle and 10..16 high; on a turbo 0..12 are low,
// 13..25 middle and 26..39 high.
TZones ZonesOf(bool turbo) { return turbo ? TZones{13, 26} : TZones{5, 10}; }
int ZoneOf(int bin, const TZones& z) { return bin < z.LowBelow ? 0 : bin >= z.HighFrom ? 2 : 1; }

// Standard engines look only at the first 17 bins.
int BinsOf(bool turbo) { return turbo ? StoredMapBins : 17; }

}  // namespace

// ---- Pressures and point words

double PressureOfReading(int reading, int sensorCode) {
    const TSensorLine& line = SensorLine(sensorCode);
    const double v = reading / 256.0;
    // Readings below the line's zero pressure are held at 0 bar rather than going negative.
    return std::max(0.0, (v + line.Offset) / line.Slope / 100.0);
}

int ReadingOfPressure(double bar, int sensorCode) {
    const TSensorLine& line = SensorLine(sensorCode);
    return static_cast<int>(std::lround((bar * 100.0 * line.Slope - line.Offset) * 256.0));
}

std::optional<TMapPoint> DecodePointWord(uint16_t word, int sensorCode) {
    if (word == 0) return std::nullopt;
    const int code = (word >> kCodeShift) & kPressureCodeMax;
    TMapPoint point;
    point.Range = static_cast<uint8_t>(word >> kRangeShift);
    // The code is widened back to its reading before conversion, so a decoded pressure always lies
    // on the grid of even readings from 10 up.
    point.Pressure = PressureOfReading(2 * code + 10, sensorCode);
    point.Time = (word & kTimeMask) * kTicksPerUnit / kTicksPerMs;
    return point;
}

uint16_t EncodePointWord(const TMapPoint& point, int sensorCode) {
    const int code = std::clamp(PressureCodeOf(point.Pressure, sensorCode), 0, kPressureCodeMax);
    const int time = TimeUnitsOf(point.Time) & kTimeMask;
    // Range keeps its low three bits and time its low seven, so a time that is too long wraps
    // instead of saturating; only the pressure code is clamped.
    return static_cast<uint16_t>(((point.Range & 7) << kRangeShift) | (code << kCodeShift) | time);
}

bool PointEncodes(const TMapPoint& point, int sensorCode) {
    // Non-finite values are turned away before they reach lround.
    if (!std::isfinite(point.Pressure) || !std::isfinite(point.Time)) return false;
    const int code = PressureCodeOf(point.Pressure, sensorCode);
    const int time = TimeUnitsOf(point.Time);
    return point.Range < MapRangeCount && code >= 0 && code <= kPressureCodeMax && time >= 0 &&
           time <= kTimeMask;
}

int CountOf(uint8_t byte) { return (byte & kCountFullBit) != 0 ? MapFullCount : byte; }

double PressureAxisMax(bool turbo) { return turbo ? 2.5 : 1.0; }

TMap MapFromWords(const std::vector<uint16_t>& words, int count, int sensorCode, bool turbo) {
    TMap map;
    map.Count = count;
    const double top = PressureAxisMax(turbo);
    for (uint16_t word : words) {
        const auto point = DecodePointWord(word, sensorCode);
        if (!point) continue;
        if (point->Pressure < 0.0 || point->Pressure > top) {
            // Zero words leave the count untouched; only points outside 0..top lower it, and the
            // final max holds the count at 0 when the drops exceed the controller's count.
            --map.Count;
            continue;
        }
        map.Points.push_back(*point);
    }
    map.Count = std::max(map.Count, 0);
    return map;
}

// ---- The stored map

bool BinValid(uint16_t word) { return (word & kBinValidBit) != 0; }

double BinMs(uint16_t word) { return (word & kBinTimeMask) / kTicksPerMs; }

double BinPressure(int table, int bin) { return (table == 2 ? 0.2 : 0.1922) + kBinStep * bin; }

TStoredCoverage EvaluateCoverage(const TStoredMap& map, bool turbo) {
    TStoredCoverage c;
    c.BinsConsidered = BinsOf(turbo);
    const TZones zones = ZonesOf(turbo);
    bool zone[3] = {};
    for (int n = 0; n < c.BinsConsidered; ++n) {
        // Only the first column of each bin in the first table decides whether the bin is valid.
        if (!BinValid(map.First[static_cast<size_t>(n)][0])) continue;
        ++c.ValidBins;
        zone[ZoneOf(n, zones)] = true;
    }
    // One missing bin is tolerated, so a standard map needs 16 of 17 and a turbo map 39 of 40;
    // with 14 valid of 17, Missing is 2.
    const int needed = c.BinsConsidered - 1;
    c.Complete = c.ValidBins >= needed;
    c.ThreeZones = zone[0] && zone[1] && zone[2];
    c.Missing = std::max(0, needed - c.ValidBins);
    return c;
}

// ---- Coverage while driving

TDriveCoverage EvaluateDriveCoverage(const TMap& petrol, const TMap& gas, uint8_t range, bool turbo) {
    const int bins = BinsOf(turbo);
    TDriveCoverage c;
    c.Petrol.assign(static_cast<size_t>(bins), false);
    c.Gas.assign(static_cast<size_t>(bins), false);

    // Each point marks the bin whose grid pressure lies nearest; points of other ranges and off the
    // grid mark nothing. Returns the points of the range.
    const auto mark = [&](const TMap& map, std::vector<bool>& marks) {
        int points = 0;
        for (const TMapPoint& p : map.Points) {
            if (p.Range != range) continue;
            ++points;
            // Picks the nearest grid bin counted from 0.2 bar in 0.05 steps. For example, 0.53 bar
            // gives lround(6.6) = 7, while 2.4 bar on a turbo gives 44, past bin 39, so it marks
            // nothing but still counts as a point.
            const long bin = std::lround((p.Pressure - BinPressure(2, 0)) / kBinStep);
            if (bin >= 0 && bin < bins) marks[static_cast<size_t>(bin)] = true;
        }
        return points;
    };
    constexpr int kLeastPoints = 4;
    // Each Needed value is the shortfall from four points of the range, and becomes 0 once there
    // are four or more.
    c.PetrolNeeded = std::max(0, kLeastPoints - mark(petrol, c.Petrol));
    c.GasNeeded = std::max(0, kLeastPoints - mark(gas, c.Gas));

    const TZones zones = ZonesOf(turbo);
    bool zone[3] = {};
    for (int n = 0; n < bins; ++n) {
        // A bin counts only when both maps marked it.
        if (!c.Petrol[static_cast<size_t>(n)] || !c.Gas[static_cast<size_t>(n)]) continue;
        ++c.Covered;
        zone[ZoneOf(n, zones)] = true;
    }
    // One covered bin in each of the low, middle and high zones.
    c.BinsNeeded = static_cast<int>(std::count(std::begin(zone), std::end(zone), false));
    return c;
}

}  // namespace calibration
