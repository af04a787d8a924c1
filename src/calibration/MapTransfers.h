#pragma once
// The maps' exchanges with the controller, run on the link thread over TDataManager: reading the
// counts, the points (by address on the older family, in pages of 16 on the current one) and the
// stored map; clearing; the collection range; writing the points of a map file and the stored map
// of a configuration file. The family differences come from the controller's profile.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/MapData.h"

class TDataManager;

namespace calibration {

// Petrol point i lives at 200 + 2i, gas point i at 456 + 2i; the counts at 198 (petrol) and 199
// (gas), one word read at 198.
inline constexpr uint16_t MapCountAddress = 198;
inline constexpr uint16_t PetrolPointsAddress = 200;
inline constexpr uint16_t GasPointsAddress = 456;
// Byte parameter of the collection range.
inline constexpr uint8_t MapRangeParam = 19;

struct TMapReadOptions {
    int SensorCode = 0;        // the configuration's pressure sensor code
    bool Turbo = false;        // EngineType "TURBO"
    bool SecondTable = false;  // "MapG3" ticked and shown: the stored map's second table too
};

struct TMapRead {
    TMap Petrol;
    TMap Gas;
    // The stored map's first table (read unless sensor code 1, from revision D) and the second
    // (when asked for); the coverage of the first (false, false, 0 when not read).
    bool StoredRead = false;
    bool SecondRead = false;
    TStoredMap Stored;
    TStoredCoverage Coverage;
    bool Ok = true;  // every transfer answered; a failed one ends that map with what was read
};

// Counts, petrol and gas points, then the stored map as above. The record keeps the stored map
// (MapG3, MapG3Second) and the coverage flags the configuration file needs.
TMapRead ReadMaps(TDataManager& manager, const TMapReadOptions& options);

// Clearing. Petrol: the older family writes 0 to 198, the current one sends 0xDE 3 with the template
// (MapG3 ticked), else 0xDE 1. Gas: 0 to 199; or 0xDE 2 unless MapG3 is ticked and then 0xDE 4.
// False when a transfer failed (the page shows "strMapClear").
bool ClearPetrolMap(TDataManager& manager, bool withTemplate);
bool ClearGasMap(TDataManager& manager, bool withTemplate);

// The collection range: stores and sends byte parameter 19.
bool SendMapRange(TDataManager& manager, uint8_t range);
// After a range change the user agreed to clear: 0 to 198 and 199, then, when both were answered,
// 0xDE 3 and 0xDE 4 on the family that has the clear command.
bool ClearMapsForRange(TDataManager& manager);

// Clears the template (0xDE 3) after switching adaptation off (byte parameter 31 read, bit 6
// cleared, written back) where the controller has the switch. The older family keeps no template:
// false with nothing sent.
bool ClearTemplate(TDataManager& manager);

// The points of a map file: each point's word to its address (200 + 2r, 456 + 2r), then the count
// of each map as a byte at 198 / 199 (127 at most). A map without points sends nothing, so the
// controller keeps what it collected there. Nothing is sent unless every point encodes
// (PointEncodes) and each map has at most 128 points; the first write not answered ends it.
bool WriteMapPoints(TDataManager& manager, const TMap& petrol, const TMap& gas, int sensorCode);

// The stored map of a configuration file: 0 to 198 (then 0xDE 3 on the current family), the 40
// words of the first table into the record (word 0 of each bin), and on a controller that can take
// them (revision F) written with 0xDF. A failed clear is named but the words still go to the record
// and out; Failed names the first step not answered ("DF 05 stored map bin"), empty when all were.
struct TStoredLoadResult {
    bool Cleared = false;
    bool Written = false;
    std::string Failed;
};
TStoredLoadResult LoadStoredMap(TDataManager& manager, const std::array<uint16_t, StoredMapBins>& words);

}  // namespace calibration
