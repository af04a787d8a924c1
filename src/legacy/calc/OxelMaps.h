#pragma once
// Oxel's two load maps: the point words of the controller's memory decoded, the counts, reading and
// clearing over the manager, and the fit that proposes model settings from them. No Qt.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "legacy/core/OxelData.h"

namespace oxel {

class TDataManager;

// One map point: collector pressure (bar), petrol injection time (ms) and the RPM>4000 value
// (0..15). A zero word is an empty point (all zero, Empty set): not drawn, saved or fitted.
struct TMapPoint {
    double Pressure = 0;
    double TimeMs = 0;
    int Rpm4000 = 0;
    bool Empty = true;

    bool operator==(const TMapPoint&) const = default;
};

// Memory addresses: the count word (byte 198 petrol, byte 199 gas) and the first point words.
constexpr uint16_t MapCountAddress = 198;
constexpr uint16_t PetrolMapAddress = 200;
constexpr uint16_t GasMapAddress = 456;
// A full map; a count with its top bit set reads as this.
constexpr int MapFullCount = 127;

// Pressure raw = (w / 2048) × 2 + 25 (petrol) or + 26 (gas) through the pressure rule; time =
// ((w / 16) mod 128) × 32 / 187 ms; RPM>4000 = w mod 16.
TMapPoint DecodeMapPoint(uint16_t word, bool petrol);

struct TMapCounts {
    int Petrol = 0;
    int Gas = 0;
    bool operator==(const TMapCounts&) const = default;
};
// High byte petrol, low byte gas; a count with its top bit set is 127.
TMapCounts MapCounts(uint16_t word);

struct TMaps {
    bool Ok = false;  // every read went well
    std::vector<TMapPoint> Petrol;
    std::vector<TMapPoint> Gas;
};

// Reads word 198, then the petrol points (200, 202, ...) and the gas points (456, 458, ...) one by
// one (0x31). A failed read ends that map with the points read before it, and Ok is false.
TMaps ReadMaps(TDataManager& m);

// Clears a map: byte 0 to address 198 (petrol) or 199 (gas) with 0x34.
bool ClearMap(TDataManager& m, bool petrol);

// The map page's live point: (collector pressure, average petrol time).
std::pair<double, double> MapLivePoint(const TZefroData& d);

// "Oblicz nastawy": a least-squares line through the petrol map (time over pressure); for each gas
// point (x, y) the point (the line at x, Mult × y + Offset). Nothing when either map has no points,
// or when the petrol points all lie at one pressure (a line through them has no slope: the maps
// cannot tell how the petrol time follows the pressure, and nothing is proposed).
std::optional<std::vector<std::pair<double, double>>> FitMaps(std::span<const TMapPoint> petrol,
                                                              std::span<const TMapPoint> gas, double mult,
                                                              double offset);

}  // namespace oxel
