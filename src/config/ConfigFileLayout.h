#pragma once
// The two layouts of the configuration file as tables of keys, one row per key (or per family of
// indexed keys such as CPS1 ... CPS20), in writing order. Saving, loading and the difference list
// all walk these tables; the encoding of a configuration field's value comes from the field table
// (protocol/ConfigFields.h), never from here.

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "protocol/ZefroData.h"

namespace config {

enum class EKeyKind : uint8_t {
    Integer,  // decimal integer
    Flag,     // "1" or "0"; any integer reads, non-zero is set
    Decimal,  // shortest form, the user's decimal separator; a comma or a point reads
    Signed,   // decimal integer of a signed byte
    Text,     // as it is
};

// Where a row's value lives.
struct TConfigKey {};  // the configuration field of the same key (protocol::FindConfigField)
struct TCorrectionRef {
    int8_t (TZefroData::*Table)[CorrectionCount];  // key index n is entry n - 1
};
struct TModelPointRef {
    int32_t TModelPoint::*Coord;  // key index n is model point n
};
struct TStoredMapRef {
    uint8_t Column;  // key index n is MapG3[n][Column]
};
struct TInjCorrRef {};  // key index n is InjCorr[n]
enum class EInfoText : uint8_t { SaveDate, Ver, CompTime, CompDate, SoftVer };

using TKeyAccess =
    std::variant<TConfigKey, double TZefroData::*, int32_t TZefroData::*, uint8_t TZefroData::*,
                 TCorrectionRef, TModelPointRef, TStoredMapRef, TInjCorrRef, EInfoText>;

// Defaults that depend on what has been read before.
enum class EDefaultRule : uint8_t {
    Fixed,          // the row's Default
    ByLocation,     // TgasCorType: 2 with the gas temperature sensor in the flow, else 3
    StandardTable,  // the correction table's standard entry (pressure for the working pressure,
                    // gas temperature for the sensor location)
    ModelPoint,     // see the loader: a line point for a low index, "no point" above
};

struct TKeyRow {
    const char* Section;
    const char* Key;  // the key, or the stem of an indexed family
    EKeyKind Kind;
    double Default;
    char From;  // first revision that writes and reads the key ('A': every revision)
    TKeyAccess Access;
    // Values accepted on loading; Min == Max: the record field's own range.
    double Min = 0;
    double Max = 0;
    // Indexed family: keys Key + n + Suffix for n = First ... First + Count - 1. Consecutive
    // families over the same indices are written interleaved (CPS1, CTG1, CRPM1, CPS2, ...).
    uint8_t First = 0;
    uint8_t Count = 0;
    const char* Suffix = "";
    EDefaultRule Rule = EDefaultRule::Fixed;
    bool Model = false;  // read by the model-only load
};

// The rows of a layout in writing order.
std::span<const TKeyRow> LayoutRows(bool family30);

// The key of index n of a row ("CPS" 3 -> "CPS3", "MapG3_" 5 "_1" -> "MapG3_5_1"); Key for a
// single key.
std::string KeyName(const TKeyRow& row, int n);
inline bool IsIndexed(const TKeyRow& row) { return row.Count != 0; }

}  // namespace config
