#pragma once
// The correction tables: four tables of 20 signed percentages (gas pressure, manifold pressure,
// gas temperature, engine speed) and the activity bits of CMActive. The standard contents, the
// pressure table rebuilt for a working pressure, the gas-temperature standard of a sensor location,
// the variant loaders of the Model2 write, and the read and write of all tables.

#include <array>
#include <cstdint>
#include <string_view>

#include "calibration/ModelTransfers.h"
#include "protocol/ZefroData.h"

class TDataManager;

namespace calibration {

using TCorrectionTable = std::array<int8_t, CorrectionCount>;

// The tables as the manager numbers them.
enum ECorrectionTable : uint8_t {
    GasPressureTable = 1,  // CPS, 0xD0 / 0xD1
    ManifoldTable = 2,     // CPCOL, 0x97 / 0x98
    GasTempTable = 3,      // CTG, 0xD2 / 0xD3
    RpmTable = 4,          // CRPM, 0xDB / 0xDA
};

// Bits of CMActive (calibration parameter 74): which tables the controller applies.
inline constexpr uint8_t ActiveGasPressure = 0x01;
inline constexpr uint8_t ActiveGasTemp = 0x02;
inline constexpr uint8_t ActiveRpm = 0x04;
inline constexpr uint8_t ActiveManifold = 0x08;

// The standard table a correction variant (TgasCorType, RPMCorType) selects.
enum ECorrectionVariant : uint8_t {
    VariantNone = 1,      // "BRAK"
    VariantStandard = 2,  // "Standard"
    VariantSmall = 3,     // "Mała"
    VariantLarge = 4,     // "Duża"
};

// clang-format off
inline constexpr TCorrectionTable GasTempStandard = {-14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5};
inline constexpr TCorrectionTable GasTempTable2 =   {-6, -6, -5, -5, -4, -4, -3, -3, -2, -1, 0, 2, 3, 4, 6, 8, 10, 12, 14, 15};
inline constexpr TCorrectionTable GasTempTable3 =   {-14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 0, 2, 3, 4, 6, 8, 10, 12, 14, 15};
inline constexpr TCorrectionTable GasTempTable4 =   {-6, -6, -5, -5, -4, -4, -3, -3, -2, -1, 0, 1, 1, 2, 2, 2, 3, 3, 4, 5};
inline constexpr TCorrectionTable RpmStandard =     {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 8, 10, 11, 12, 13, 14, 15, 16, 17};
inline constexpr TCorrectionTable RpmSmall =        {0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8};
inline constexpr TCorrectionTable RpmLarge =        {0, 0, 0, 0, 0, 0, 1, 3, 4, 5, 6, 9, 11, 12, 13, 15, 18, 20, 23, 25};
inline constexpr TCorrectionTable PressureBase =    {102, 80, 60, 47, 33, 23, 15, 9, 0, -6, -10, -12, -16, -18, -22, -24, -26, -28, -31, -32};
inline constexpr TCorrectionTable ManifoldStandard = {};

// The gas-pressure table's columns in working-pressure units (WorkPress; 104 is 1,00 bar).
inline constexpr std::array<uint8_t, CorrectionCount> PressureAxis =
    {29, 38, 47, 57, 66, 76, 85, 94, 104, 113, 123, 132, 141, 151, 160, 170, 179, 188, 198, 207};
// clang-format on

// Copies between the record's tables and arrays.
TCorrectionTable TableOf(const int8_t (&values)[CorrectionCount]);
void StoreTable(int8_t (&values)[CorrectionCount], const TCorrectionTable& table);

// The gas-pressure table for a working pressure: 0 % in its column, the base table's higher
// percentages to the left and lower ones to the right. A pressure off the axis shifts the whole
// base table left of the last column.
TCorrectionTable PressureCorrections(uint8_t workPress);
// The gas-temperature standard of a sensor location: in the gas flow table 3 on a controller whose
// identification byte 4 is 19, the standard table on others; outside the flow table 4.
TCorrectionTable GasTempStandardFor(bool inFlow, uint8_t identByte4);

// The record's CPS for its WorkPress.
void RebuildPressureCorrections(TZefroData& data);
// The record's CTG for its GasTempSensorInFlow and IdentByte4.
void LoadGasTempStandard(TZefroData& data);

// The variant loaders: the table of TgasCorType (RPMCorType) into CTG (CRPM) and its CMActive bit
// set; "BRAK" zeroes the table and clears the bit, an unknown variant keeps the table and clears
// the bit. Either loader drops the manifold bit and keeps the other two.
void LoadGasTempVariant(TZefroData& data);
void LoadRpmVariant(TZefroData& data);

// The "Active" boxes beside the tables and CMActive.
struct TCorrectionBoxes {
    bool GasPressure = false;
    bool GasTemp = false;
    bool Rpm = false;
    bool Manifold = false;
    bool operator==(const TCorrectionBoxes&) const = default;
};
uint8_t CMActiveOf(const TCorrectionBoxes& boxes);
TCorrectionBoxes BoxesOf(uint8_t cmActive);

// A correction field's text: an integer, 0 when it is not one; kept as a signed byte the way the
// controller stores it (200 becomes -56).
int8_t CorrectionFromText(std::string_view text);

// The manifold-pressure table is exchanged only with a current-family controller from revision G.
bool HasManifoldCorrections(const TZefroData& data);

// Reads CMActive (parameter 74) and the tables into the record; stops at the first transfer the
// controller does not answer, whose table keeps its previous values.
TTransferResult ReadCorrections(TDataManager& manager);
// Sends the record's CMActive and every table, also after a transfer that failed; Failed names
// every transfer that failed, separated by ", ".
TTransferResult WriteCorrections(TDataManager& manager);

// Rebuilds CPS for the record's working pressure and sends it.
TTransferResult SendPressureCorrections(TDataManager& manager);
// The gas-temperature reset for the record's sensor location. With setVariant (the installer
// agreed to the change, or was not asked) a controller with correction variants first takes
// TgasCorType 2 for a sensor in the flow and 3 otherwise (byte 45); then every controller gets the
// location's standard table. Stops at the first failure.
TTransferResult ResetGasTempCorrections(TDataManager& manager, bool setVariant);
// Loads the variant's table, then sends CMActive and the table. Stops at the first failure.
TTransferResult SendGasTempVariant(TDataManager& manager);
TTransferResult SendRpmVariant(TDataManager& manager);

}  // namespace calibration
