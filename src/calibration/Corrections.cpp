/*
 * Builds and transfers the four correction tables of the record (gas pressure CPS, manifold CPCOL,
 * gas temperature CTG, rpm CRPM) and their activity bits in CMActive. Pure helpers fill a table
 * from the pressure axis, a standard choice or a variant. Send functions first change the record,
 * then write the affected steps through RunSteps/RunStep. Reads stop at the first failure, while
 * the full write tries every step and lists the failures. The manifold table is read and written
 * only when the controller has that feature.
 */
#include "calibration/Corrections.h"

#include <algorithm>
#include <charconv>

#include "calibration/DeviceSteps.h"
#include "protocol/DataManager.h"
#include "protocol/FamilyProfile.h"

namespace calibration {

namespace {

using S = EDeviceStep;

// The base table's entry that lands in the working pressure's column.
constexpr int kZeroEntry = 9;
// Identification byte 4 of the controllers that take table 3 for a sensor in the gas flow.
constexpr uint8_t kIdentTable3InFlow = 19;

// Calibration parameter 74 carries the CMActive bits; every variant send writes it before its
// table.
constexpr TDeviceStep kReadCMActive{S::ReadCalParam, 74, "CMActive"};
constexpr TDeviceStep kWriteCMActive{S::WriteCalParam, 74, "CMActive"};
// clang-format off
constexpr TDeviceStep kReadTables[] = {
    {S::ReadCorrections, GasPressureTable, "CPS"},
    {S::ReadCorrections, ManifoldTable,    "CPCOL"},
    {S::ReadCorrections, GasTempTable,     "CTG"},
    {S::ReadCorrections, RpmTable,         "CRPM"},
};
// WriteTable takes a table number as its 1-based position here, so this order must follow the
// numbers of the four tables.
constexpr TDeviceStep kWriteTables[] = {
    {S::WriteCorrections, GasPressureTable, "CPS"},
    {S::WriteCorrections, ManifoldTable,    "CPCOL"},
    {S::WriteCorrections, GasTempTable,     "CTG"},
    {S::WriteCorrections, RpmTable,         "CRPM"},
};
// clang-format on

const TDeviceStep& WriteTable(ECorrectionTable table) { return kWriteTables[table - 1]; }

// A variant's table, or nullptr for a variant without one.
const TCorrectionTable* GasTempVariantTable(uint8_t variant) {
    // Any variant other than the three listed, VariantNone included, has no table.
    switch (variant) {
        case VariantStandard: return &GasTempStandard;
        case VariantSmall: return &GasTempTable4;
        case VariantLarge: return &GasTempTable3;
        default: return nullptr;
    }
}
const TCorrectionTable* RpmVariantTable(uint8_t variant) {
    switch (variant) {
        case VariantStandard: return &RpmStandard;
        case VariantSmall: return &RpmSmall;
        case VariantLarge: return &RpmLarge;
        default: return nullptr;
    }
}

// The table and activity bit of a variant. Of the other bits the gas pressure's and the other
// variant table's stay; the manifold bit goes.
void LoadVariant(TZefroData& data, int8_t (&values)[CorrectionCount], const TCorrectionTable* table,
                 uint8_t variant, uint8_t bit) {
    constexpr uint8_t kKept = ActiveGasPressure | ActiveGasTemp | ActiveRpm;
    // Example: CMActive with all four bits and an rpm variant clears the manifold bit, then sets
    // the rpm bit again.
    uint8_t active = data.CMActive & kKept & static_cast<uint8_t>(~bit);
    // VariantNone zeroes the table with its bit off; an unknown variant leaves the table as it
    // was, also with its bit off.
    if (variant == VariantNone)
        StoreTable(values, TCorrectionTable{});
    else if (table != nullptr) {
        StoreTable(values, *table);
        active |= bit;
    }
    data.CMActive = active;
}

}  // namespace

TCorrectionTable TableOf(const int8_t (&values)[CorrectionCount]) {
    TCorrectionTable table{};
    std::copy(std::begin(values), std::end(values), table.begin());
    return table;
}

void StoreTable(int8_t (&values)[CorrectionCount], const TCorrectionTable& table) {
    std::copy(table.begin(), table.end(), std::begin(values));
}

TCorrectionTable PressureCorrections(uint8_t workPress) {
    const auto at = std::find(PressureAxis.begin(), PressureAxis.end(), workPress);
    // column is the 1-based position of workPress on the axis.
    const int column = static_cast<int>(at - PressureAxis.begin()) + 1;  // 21 when off the axis
    TCorrectionTable table{};
    for (int j = 1; j <= CorrectionCount; ++j) {
        const int b = j - column + kZeroEntry;
        // Base entry 9 lands at j = column. Only the side that can run off needs clamping: for
        // column 12, j 1 gives -2 and is held at 1, j 20 gives 17; for column 3, j 1 gives 7 and j
        // 20 gives 26, held at CorrectionCount.
        const int entry = column >= kZeroEntry ? std::max(b, 1) : std::min(b, CorrectionCount);
        table[static_cast<size_t>(j - 1)] = PressureBase[static_cast<size_t>(entry - 1)];
    }
    return table;
}

TCorrectionTable GasTempStandardFor(bool inFlow, uint8_t identByte4) {
    if (!inFlow) return GasTempTable4;
    // A sensor outside the gas flow always gets table 4, whatever the identification byte.
    return identByte4 == kIdentTable3InFlow ? GasTempTable3 : GasTempStandard;
}

void RebuildPressureCorrections(TZefroData& data) {
    StoreTable(data.CPS, PressureCorrections(data.WorkPress));
}

void LoadGasTempStandard(TZefroData& data) {
    StoreTable(data.CTG, GasTempStandardFor(data.GasTempSensorInFlow != 0, data.IdentByte4));
}

void LoadGasTempVariant(TZefroData& data) {
    LoadVariant(data, data.CTG, GasTempVariantTable(data.TgasCorType), data.TgasCorType, ActiveGasTemp);
}

void LoadRpmVariant(TZefroData& data) {
    LoadVariant(data, data.CRPM, RpmVariantTable(data.RPMCorType), data.RPMCorType, ActiveRpm);
}

uint8_t CMActiveOf(const TCorrectionBoxes& b) {
    return static_cast<uint8_t>((b.GasPressure ? ActiveGasPressure : 0) | (b.GasTemp ? ActiveGasTemp : 0) |
                                (b.Rpm ? ActiveRpm : 0) | (b.Manifold ? ActiveManifold : 0));
}

TCorrectionBoxes BoxesOf(uint8_t cmActive) {
    // Inverse of CMActiveOf for the four bits; other bits of cmActive are dropped.
    return {(cmActive & ActiveGasPressure) != 0, (cmActive & ActiveGasTemp) != 0, (cmActive & ActiveRpm) != 0,
            (cmActive & ActiveManifold) != 0};
}

int8_t CorrectionFromText(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Any parse error, trailing text, an empty string or an out-of-range number gives 0.
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    // Keeps the low eight bits as a signed byte: "200" becomes -56, "-5" stays -5.
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu));
}

bool HasManifoldCorrections(const TZefroData& data) {
    return HasFeature(data, EFeature::ManifoldCorrections);
}

TTransferResult ReadCorrections(TDataManager& manager) {
    // CMActive is read first and its failure returns at once; a failed table read stops the rest.
    if (TTransferResult first = RunSteps(manager, {kReadCMActive}); !first.Ok) return first;
    const bool manifold = HasManifoldCorrections(manager.Data());
    for (const TDeviceStep& s : kReadTables) {
        if (s.Number == ManifoldTable && !manifold) continue;
        if (!RunStep(manager, s)) return {false, DescribeStep(s)};
    }
    return {};
}

TTransferResult WriteCorrections(TDataManager& manager) {
    const bool manifold = HasManifoldCorrections(manager.Data());
    TTransferResult result;
    const auto run = [&](const TDeviceStep& s) {
        if (RunStep(manager, s)) return;
        // Descriptions of the failed steps are joined with ", "; all steps are still tried.
        result.Failed += (result.Ok ? "" : ", ") + DescribeStep(s);
        result.Ok = false;
    };
    run(kWriteCMActive);
    for (const TDeviceStep& s : kWriteTables)
        if (s.Number != ManifoldTable || manifold) run(s);
    return result;
}

TTransferResult SendPressureCorrections(TDataManager& manager) {
    // CPS is rebuilt from the record's working pressure, so the send always matches WorkPress.
    RebuildPressureCorrections(manager.Data());
    return RunSteps(manager, {WriteTable(GasPressureTable)});
}

TTransferResult ResetGasTempCorrections(TDataManager& manager, bool setVariant) {
    TZefroData& data = manager.Data();
    if (setVariant && HasFeature(data, EFeature::CorrectionVariants)) {
        // The variant byte (parameter 45) goes first; if it fails, the table is neither loaded nor
        // sent.
        data.TgasCorType = data.GasTempSensorInFlow != 0 ? VariantStandard : VariantSmall;
        const TTransferResult sent = RunSteps(manager, {{S::WriteByteParam, 45, "TgasCorType"}});
        if (!sent.Ok) return sent;
    }
    // The standard table is chosen by sensor position and identification byte, not by the variant
    // just set.
    LoadGasTempStandard(data);
    return RunSteps(manager, {WriteTable(GasTempTable)});
}

TTransferResult SendGasTempVariant(TDataManager& manager) {
    LoadGasTempVariant(manager.Data());
    return RunSteps(manager, {kWriteCMActive, WriteTable(GasTempTable)});
}

TTransferResult SendRpmVariant(TDataManager& manager) {
    LoadRpmVariant(manager.Data());
    return RunSteps(manager, {kWriteCMActive, WriteTable(RpmTable)});
}

}  // namespace calibration
