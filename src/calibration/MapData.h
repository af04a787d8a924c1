#pragma once
// The petrol and gas maps the controller collects while the car is driven, and its stored map of
// 40 pressure bins: the point words and pressures of both sensor kinds, the point counts, the
// program's point tables with their pressure-axis rule, the stored map's bins and how well they
// cover the pressure range.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/ZefroData.h"

namespace calibration {

// A map point: manifold pressure (bar), injection time (ms), engine-speed range index 0..7.
struct TMapPoint {
    double Pressure = 0.0;
    double Time = 0.0;
    uint8_t Range = 0;
    bool operator==(const TMapPoint&) const = default;
};

inline constexpr int MapFullCount = 127;  // a full map; also what a count with its top bit set means
inline constexpr int MapMaxPoints = 128;  // entries of a point table
inline constexpr int MapRangeCount = 8;

// One map as the program holds it: its points in the controller's order and the count shown
// (the controller's count less the points dropped as off the pressure axis).
struct TMap {
    std::vector<TMapPoint> Points;
    int Count = 0;
    bool operator==(const TMap&) const = default;
};

// ---- Pressures and point words

// The pressure (bar) of a sensor reading 0..255 for the pressure sensor code of the configuration
// (code 1 is the other sensor kind); never negative.
double PressureOfReading(int reading, int sensorCode);
// The inverse: the reading for a pressure, rounded.
int ReadingOfPressure(double bar, int sensorCode);

// Word 0 is no point. Otherwise range from bits 13..15, pressure from the code in bits 7..12
// (reading 2c + 10), time from bits 0..6 in units of 32 ticks.
std::optional<TMapPoint> DecodePointWord(uint16_t word, int sensorCode);
// The word of a point; fields that do not fit are cut to their bits (the pressure code held to
// 0..63), so check PointEncodes first where that matters.
uint16_t EncodePointWord(const TMapPoint& point, int sensorCode);
// The point fits a word as it is: range 0..7, a pressure code 0..63 and a time of 0..127 units.
bool PointEncodes(const TMapPoint& point, int sensorCode);

// A count byte of the count word at address 198; the top bit set counts as 127.
int CountOf(uint8_t byte);

// The top of the pressure axis: 1.0 bar for a standard engine, 2.5 bar for a turbo.
double PressureAxisMax(bool turbo);

// Builds a map from the words read for it: a zero word is skipped, a point off the pressure axis
// (negative or above its top) is dropped and lowers the count by one.
TMap MapFromWords(const std::vector<uint16_t>& words, int count, int sensorCode, bool turbo);

// ---- The stored map

inline constexpr int StoredMapBins = MapG3Rows;  // 40

struct TStoredMap {
    std::array<std::array<uint16_t, 3>, StoredMapBins> First{};   // 0xDC, the petrol template
    std::array<std::array<uint16_t, 3>, StoredMapBins> Second{};  // 0xDD
    bool operator==(const TStoredMap&) const = default;
};

// A word is valid when its top bit is set; its time is (word AND 0xFFF) / 187 ms.
bool BinValid(uint16_t word);
double BinMs(uint16_t word);
// The pressure a bin stands at: 0.1922 + 0.05 n bar in the first table, 0.2 + 0.05 n in the second
// (table 2 is the second, 0xDD, as TDataManager::ReadMapG3Row numbers it; 0 or 1 the first).
double BinPressure(int table, int bin);

// How the first table covers the pressure range: over 17 bins (standard) or 40 (turbo), the valid
// bins counted and the low, middle and high zones noted.
struct TStoredCoverage {
    bool Complete = false;    // at least 16 (standard) or 39 (turbo) valid bins
    bool ThreeZones = false;  // each zone holds a valid bin
    int ValidBins = 0;
    int BinsConsidered = 0;  // 17 or 40
    // Valid bins still missing for a complete map (0 when complete).
    int Missing = 0;
    bool operator==(const TStoredCoverage&) const = default;
};
TStoredCoverage EvaluateCoverage(const TStoredMap& map, bool turbo);

// ---- Coverage while driving

// The pressure bins of the map page's coverage strip: the bins of the stored map's second grid
// (0.2 + 0.05 n bar) over the same 17 (standard) or 40 (turbo) bins as the stored map's coverage; a
// point falls into the bin whose pressure lies nearest. A bin is covered when it holds both a petrol
// and a gas point of the chosen range.
struct TDriveCoverage {
    std::vector<bool> Petrol;  // per bin: a petrol point of the range
    std::vector<bool> Gas;     // per bin: a gas point of the range
    int Covered = 0;           // bins with both
    // Points the calculation still needs: 4 petrol and 4 gas points of the range at the least, and
    // a covered bin in each of the low, middle and high zones (the stored map's zones); BinsNeeded
    // counts the zones still without one.
    int PetrolNeeded = 0;
    int GasNeeded = 0;
    int BinsNeeded = 0;
};
TDriveCoverage EvaluateDriveCoverage(const TMap& petrol, const TMap& gas, uint8_t range, bool turbo);

}  // namespace calibration
