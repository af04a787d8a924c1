/*
 * Moves maps between the controller and the program through TDataManager: reading both maps and
 * the stored tables, clearing maps, setting the map's engine-speed range, writing points back and
 * loading a stored map. The family's features decide the path. With map pages, words come sixteen
 * at a time and clearing goes through the map-clear command; without them, each word is a separate
 * memory read and clearing zeroes the count byte. ReadMaps reads the count word first, then both
 * maps, then the stored tables, copying them from the manager's record into the result and
 * refreshing the record's coverage fields. Failures show in the result flags and, for
 * LoadStoredMap, in the name of the first failed step.
 */
#include "calibration/MapTransfers.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "calibration/Autocalibration.h"
#include "protocol/DataManager.h"
#include "protocol/FamilyProfile.h"

namespace calibration {

namespace {

constexpr int kPagePoints = 16;
// Eight pages of 16 cover the 128-entry point table.
constexpr int kPages = MapMaxPoints / kPagePoints;
// A page entry of all ones is an unused slot; it becomes the zero word that MapFromWords skips.
constexpr uint16_t kEmptyPageWord = 0xFFFF;

// The selectors of the map-clear command.
enum EClear : uint8_t {
    ClearPetrol = 1,
    ClearGas = 2,
    ClearPetrolAndTemplate = 3,
    ClearGasStored = 4,
};

// The petrol count byte sits at MapCountAddress and the gas count byte one above it.
uint16_t CountAddress(bool gas) { return static_cast<uint16_t>(MapCountAddress + (gas ? 1 : 0)); }
uint16_t PointAddress(bool gas, int index) {
    // Each point word takes two bytes, so index 5 of the petrol table is at PetrolPointsAddress +
    // 10.
    return static_cast<uint16_t>((gas ? GasPointsAddress : PetrolPointsAddress) + 2 * index);
}

// The words of count points, page by page; stops at a page not answered.
bool ReadPagedWords(TDataManager& manager, bool gas, int count, std::vector<uint16_t>& words) {
    std::array<uint16_t, kPagePoints> page{};
    // Only the pages the count reaches are requested: 20 points read pages 0 and 1, taking 16
    // words and then 4.
    for (int k = 0; k < kPages && kPagePoints * k < count; ++k) {
        // On an unanswered page the words read so far stay in words and false is returned.
        if (!manager.ReadMapPage(gas, static_cast<uint8_t>(k), page)) return false;
        const int take = std::min(kPagePoints, count - kPagePoints * k);
        for (int i = 0; i < take; ++i) {
            const uint16_t w = page[static_cast<size_t>(i)];
            words.push_back(w == kEmptyPageWord ? uint16_t{0} : w);
        }
    }
    return true;
}

// The words of count points, one memory read each; stops at a read not answered.
bool ReadAddressedWords(TDataManager& manager, bool gas, int count, std::vector<uint16_t>& words) {
    for (int i = 0; i < count; ++i) {
        const uint16_t w = manager.ReadMemWord(PointAddress(gas, i));
        // The link state is checked after each read, because ReadMemWord returns a word either
        // way.
        if (!manager.Link.LinkOk) return false;
        words.push_back(w);
    }
    return true;
}

// One map: its words in the family's way, then the table built from what came in.
TMap ReadMap(TDataManager& manager, bool gas, int count, const TMapReadOptions& options, bool& ok) {
    std::vector<uint16_t> words;
    const bool paged = HasFeature(manager.Data(), EFeature::MapPages);
    // ok is only cleared here, never set, so one map's failure stays visible after the other map
    // is read. The map is still built from whatever words arrived, using the count that was asked
    // for.
    if (!(paged ? ReadPagedWords : ReadAddressedWords)(manager, gas, count, words)) ok = false;
    return MapFromWords(words, count, options.SensorCode, options.Turbo);
}

// The 40 bins of a stored table into the record; stops at a bin not answered.
bool ReadStoredTable(TDataManager& manager, int table) {
    for (int n = 0; n < StoredMapBins; ++n)
        if (!manager.ReadMapG3Row(table, static_cast<uint8_t>(n))) return false;
    return true;
}

void CopyTable(const uint16_t (&from)[MapG3Rows][3], std::array<std::array<uint16_t, 3>, StoredMapBins>& to) {
    for (size_t n = 0; n < to.size(); ++n) std::copy(std::begin(from[n]), std::end(from[n]), to[n].begin());
}

// A step of the stored-map load for its failure text: the request bytes after the lead byte, then
// what it carries ("DF 05 stored map bin").
std::string StepName(std::initializer_list<int> request, const char* what) {
    std::string name;
    for (int b : request) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X ", b & 0xFF);
        name += text;
    }
    return name + what;
}

}  // namespace

TMapRead ReadMaps(TDataManager& manager, const TMapReadOptions& options) {
    TZefroData& data = manager.Data();
    // The coverage fields are reset first, so a read that stops early never leaves the previous
    // map's coverage behind.
    data.StoredMapComplete = false;
    data.StoredMapThreeZones = false;
    data.StoredMapValidBins = 0;

    TMapRead read;
    const uint16_t counts = manager.ReadMemWord(MapCountAddress);
    // Without the count word, neither map is read.
    if (!manager.Link.LinkOk) {
        read.Ok = false;
        return read;
    }
    // The high byte is the petrol count and the low byte the gas count; a set top bit in either
    // reads as 127.
    read.Petrol = ReadMap(manager, false, CountOf(static_cast<uint8_t>(counts >> 8)), options, read.Ok);
    read.Gas = ReadMap(manager, true, CountOf(static_cast<uint8_t>(counts & 0xFF)), options, read.Ok);

    if (!HasFeature(data, EFeature::StoredMap)) return read;
    // The other sensor kind has no stored map worth evaluating.
    if (options.SensorCode != 1) {
        // ReadMapG3Row puts table 1 into the record's MapG3; only on success is it copied into the
        // result and evaluated.
        read.StoredRead = ReadStoredTable(manager, 1);
        if (read.StoredRead) {
            CopyTable(data.MapG3, read.Stored.First);
            read.Coverage = EvaluateCoverage(read.Stored, options.Turbo);
            data.StoredMapComplete = read.Coverage.Complete;
            data.StoredMapThreeZones = read.Coverage.ThreeZones;
            data.StoredMapValidBins = static_cast<uint8_t>(read.Coverage.ValidBins);
        } else {
            read.Ok = false;
        }
    }
    // The second table is read whenever asked for, whatever the sensor code.
    if (options.SecondTable) {
        read.SecondRead = ReadStoredTable(manager, 2);
        if (read.SecondRead)
            CopyTable(data.MapG3Second, read.Stored.Second);
        else
            read.Ok = false;
    }
    return read;
}

bool ClearPetrolMap(TDataManager& manager, bool withTemplate) {
    if (!HasFeature(manager.Data(), EFeature::MapPages)) return manager.WriteMemByte(CountAddress(false), 0);
    // Without map pages only the count byte is zeroed, and withTemplate has no effect.
    return manager.ClearMapData(withTemplate ? ClearPetrolAndTemplate : ClearPetrol);
}

bool ClearGasMap(TDataManager& manager, bool withTemplate) {
    if (!HasFeature(manager.Data(), EFeature::MapPages)) return manager.WriteMemByte(CountAddress(true), 0);
    // The gas map's stored table goes in either case; the map itself separately unless the stored
    // map is shown.
    if (!withTemplate && !manager.ClearMapData(ClearGas)) return false;
    // With withTemplate only the stored table is cleared; otherwise the map is cleared first and,
    // if that succeeds, the stored table.
    return manager.ClearMapData(ClearGasStored);
}

bool SendMapRange(TDataManager& manager, uint8_t range) {
    if (range >= MapRangeCount) return false;
    // The record takes the range before the write, so it holds the new range even when the write
    // fails.
    manager.Data().MapRPMRange = range;
    return manager.WriteByteParam(MapRangeParam, range);
}

bool ClearMapsForRange(TDataManager& manager) {
    // Both count bytes are zeroed in every family; paged families also clear the petrol map with
    // its template and the gas stored table.
    if (!manager.WriteMemByte(CountAddress(false), 0) || !manager.WriteMemByte(CountAddress(true), 0))
        return false;
    if (!HasFeature(manager.Data(), EFeature::MapPages)) return true;
    return manager.ClearMapData(ClearPetrolAndTemplate) && manager.ClearMapData(ClearGasStored);
}

bool ClearTemplate(TDataManager& manager) {
    TZefroData& data = manager.Data();
    // Only the current family keeps a template.
    if (!HasFeature(data, EFeature::MapPages)) return false;
    // When the family has a template model, adaptation is switched off first; if that fails,
    // nothing is cleared.
    if (HasFeature(data, EFeature::TemplateModel) && !SetAdaptation(manager, false)) return false;
    return manager.ClearMapData(ClearPetrolAndTemplate);
}

bool WriteMapPoints(TDataManager& manager, const TMap& petrol, const TMap& gas, int sensorCode) {
    for (const TMap* map : {&petrol, &gas}) {
        // Every point of both maps is checked before any write, so an unencodable point leaves the
        // controller untouched.
        if (map->Points.size() > static_cast<size_t>(MapMaxPoints)) return false;
        for (const TMapPoint& p : map->Points)
            if (!PointEncodes(p, sensorCode)) return false;
    }
    for (const bool gasMap : {false, true}) {
        const TMap& map = gasMap ? gas : petrol;
        // An empty map is skipped entirely, and its count byte is left as the controller has it.
        if (map.Points.empty()) continue;
        for (size_t i = 0; i < map.Points.size(); ++i)
            if (!manager.WriteMemWord(PointAddress(gasMap, static_cast<int>(i)),
                                      EncodePointWord(map.Points[i], sensorCode)))
                return false;
        // A full 128-point table is recorded as count 127.
        const auto count = static_cast<uint8_t>(std::min<size_t>(map.Points.size(), MapFullCount));
        if (!manager.WriteMemByte(CountAddress(gasMap), count)) return false;
    }
    return true;
}

TStoredLoadResult LoadStoredMap(TDataManager& manager, const std::array<uint16_t, StoredMapBins>& words) {
    TZefroData& data = manager.Data();
    TStoredLoadResult result;
    const auto failed = [&](std::string step) {
        // Only the first failure's step is kept.
        if (result.Failed.empty()) result.Failed = std::move(step);
    };

    // The petrol map and the template go first; the file's bins stand in for them.
    result.Cleared = manager.WriteMemByte(CountAddress(false), 0);
    if (!result.Cleared)
        failed(StepName({0x34, MapCountAddress >> 8, MapCountAddress, 0}, "petrol count"));
    else if (HasFeature(data, EFeature::MapPages) && !manager.ClearMapData(ClearPetrolAndTemplate)) {
        result.Cleared = false;
        failed(StepName({0xDE, ClearPetrolAndTemplate}, "petrol map and template"));
    }

    // The record takes the words into column 0 even when clearing failed or the family cannot
    // write them.
    for (int n = 0; n < StoredMapBins; ++n) data.MapG3[n][0] = words[static_cast<size_t>(n)];
    // Without stored-map write support, Written stays false.
    if (!HasFeature(data, EFeature::StoredMapWrite)) return result;
    for (int n = 0; n < StoredMapBins; ++n) {
        if (!manager.WriteMapG3Word(static_cast<uint8_t>(n), words[static_cast<size_t>(n)])) {
            failed(StepName({0xDF, n}, "stored map bin"));
            // The first unanswered bin stops the load, and the bins before it stay written.
            return result;
        }
    }
    result.Written = true;
    return result;
}

}  // namespace calibration
