/*
 * Turns the controller's map memory into points and proposes a model from them. DecodeMapPoint
 * unpacks one point word, MapCounts splits the count word at 198 into the two map lengths, and
 * ReadMaps fetches that many words per map through the manager, one word read each. ClearMap only
 * zeroes a count byte, so the point words stay in memory but are no longer read. FitMaps works on
 * decoded points alone and needs no manager.
 */
#include "legacy/calc/OxelMaps.h"

#include <cmath>

#include "legacy/core/OxelManager.h"

namespace oxel {

TMapPoint DecodeMapPoint(uint16_t word, bool petrol) {
    if (word == 0) return {};
    // The top five bits (0..31) pick an even raw step. Example: word 0x1234 (4660) as petrol gives
    // raw 2 × 2 + 25 = 29, time bits (4660 / 16) mod 128 = 35, so 35 × 32 / 187 ≈ 5.99 ms, and
    // RPM>4000 = 4660 mod 16 = 4.
    const int raw = (word / 2048) * 2 + (petrol ? 25 : 26);
    TMapPoint point;
    point.Pressure = PressureBar(static_cast<uint8_t>(raw));
    point.TimeMs = ((word / 16) % 128) * 32 / 187.0;
    point.Rpm4000 = word % 16;
    point.Empty = false;
    return point;
}

namespace {

// Below the top bit the byte is taken as it is: 0x05 is 5 points, 0x85 reads as a full 127.
int CountOf(uint8_t byte) { return (byte & 0x80) != 0 ? MapFullCount : byte; }

// Reads count point words from first on; stops at the first failed read.
bool ReadPoints(TDataManager& m, uint16_t first, int count, bool petrol, std::vector<TMapPoint>& points) {
    for (int k = 0; k < count; ++k) {
        uint16_t word = 0;
        // Point words are two bytes apart, so point k sits at first + 2k; the points read before a
        // failure stay in the vector.
        if (!m.ReadMemoryWord(static_cast<uint16_t>(first + 2 * k), word)) return false;
        points.push_back(DecodeMapPoint(word, petrol));
    }
    return true;
}

}  // namespace

TMapCounts MapCounts(uint16_t word) {
    return {CountOf(static_cast<uint8_t>(word >> 8)), CountOf(static_cast<uint8_t>(word & 0xFF))};
}

TMaps ReadMaps(TDataManager& m) {
    TMaps maps;
    uint16_t word = 0;
    if (!m.ReadMemoryWord(MapCountAddress, word)) return maps;
    const TMapCounts counts = MapCounts(word);
    // Both maps are attempted even when the petrol read fails, so the gas points still come back;
    // Ok then reports false.
    const bool petrolRead = ReadPoints(m, PetrolMapAddress, counts.Petrol, true, maps.Petrol);
    const bool gasRead = ReadPoints(m, GasMapAddress, counts.Gas, false, maps.Gas);
    maps.Ok = petrolRead && gasRead;
    return maps;
}

bool ClearMap(TDataManager& m, bool petrol) {
    // Only the count byte is zeroed; the point words are left, and ReadMaps then reads no points
    // for that map.
    return m.WriteMemoryByte(static_cast<uint16_t>(petrol ? MapCountAddress : MapCountAddress + 1), 0);
}

std::pair<double, double> MapLivePoint(const TZefroData& d) {
    return {PressureBar(d.Collector), AveragePetrolMs(d)};
}

std::optional<std::vector<std::pair<double, double>>> FitMaps(std::span<const TMapPoint> petrol,
                                                              std::span<const TMapPoint> gas, double mult,
                                                              double offset) {
    double n = 0, sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (const TMapPoint& p : petrol) {
        if (p.Empty) continue;
        n += 1;
        sx += p.Pressure;
        sy += p.TimeMs;
        sxy += p.Pressure * p.TimeMs;
        sxx += p.Pressure * p.Pressure;
    }
    bool gasPoints = false;
    for (const TMapPoint& p : gas) gasPoints = gasPoints || !p.Empty;
    if (n == 0 || !gasPoints) return std::nullopt;

    // The spread of the pressures; rounding leaves a trace of it when they are all one value.
    const double denominator = n * sxx - sx * sx;
    // The denominator is n² times the pressures' variance, compared relative to n × sxx. One
    // petrol point gives exactly 0, and the negated test also refuses NaN.
    if (!(denominator > 1e-9 * n * sxx)) return std::nullopt;
    // Example: petrol points (1.0, 4.0) and (2.0, 6.0) give denominator 1, slope 2 and intercept
    // 2. With a gas point (1.5, 3.0), Mult 1.1 and Offset 0.5, the proposed pair is (5.0, 3.8).
    const double slope = (n * sxy - sy * sx) / denominator;
    const double intercept = sy / n - slope * sx / n;

    std::vector<std::pair<double, double>> fit;
    for (const TMapPoint& p : gas)
        if (!p.Empty) fit.emplace_back(slope * p.Pressure + intercept, mult * p.TimeMs + offset);
    return fit;
}

}  // namespace oxel
