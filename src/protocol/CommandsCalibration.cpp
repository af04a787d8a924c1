// Model, corrections, maps, trouble codes, service and injector-test commands of TDataManager.

#include <algorithm>
#include <array>
#include <cmath>

#include "protocol/DataManager.h"
#include "protocol/ModelParams.h"

using protocol::ECommand;

namespace {

// Splits a 16-bit value into its high and low byte, for example 0x1234 gives 0x12 and 0x34. Every
// request built in this file sends the high byte first.
constexpr uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
constexpr uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

constexpr uint8_t kModelLines = 2;
constexpr int kPointsPerLine = 10;
constexpr int kModelBlockParams = 10;  // parameters 1..10 in the 0x10 block
// A map page reply carries this many words, starting at byte 2.
constexpr int kMapPagePoints = 16;

// Rounds ms * TicksPerMs to the nearest integer and keeps only its low 16 bits. This is the
// inverse of the division that ReadIdlePoints applies.
uint16_t MsToTicks(double ms) {
    return static_cast<uint16_t>(static_cast<int32_t>(std::lround(ms * protocol::TicksPerMs)) & 0xFFFF);
}

// Holds the read and write commands of one correction table together with the TZefroData array
// they fill. ReadCorrections and WriteCorrections therefore pick both the command and the storage
// from the same 1-based table number.
struct TCorrectionTable {
    ECommand Read;
    ECommand Write;
    int8_t (TZefroData::*Values)[CorrectionCount];
};
// Position in this array is the table number minus one: table 1 is CPS, 2 is CPCOL, 3 is CTG and 4
// is CRPM.
const std::array<TCorrectionTable, 4> kCorrectionTables{{
    {ECommand::Corrections1, ECommand::WriteCorrections1, &TZefroData::CPS},
    {ECommand::Corrections2, ECommand::WriteCorrections2, &TZefroData::CPCOL},
    {ECommand::Corrections3, ECommand::WriteCorrections3, &TZefroData::CTG},
    {ECommand::Corrections4, ECommand::WriteCorrections4, &TZefroData::CRPM},
}};

// Reply bytes from offset 2 hold X,Y word pairs, 4 bytes per point. Point j has X at 2+4j and Y at
// 4+4j, so point 9 has X at 38 and Y at 40. Exactly kPointsPerLine entries are written, starting
// at points.
void DecodePoints(TModelPoint* points, const TReply& r) {
    for (int j = 0; j < kPointsPerLine; ++j) {
        points[j].X = r.Word(2 + 4 * static_cast<size_t>(j));
        points[j].Y = r.Word(4 + 4 * static_cast<size_t>(j));
    }
}

// Builds 41 bytes: the line number, then 10 points of 4 bytes each. Point j starts at 1+4j as X
// high, X low, Y high, Y low. This is DecodePoints' order, shifted by the one line byte.
std::array<uint8_t, 41> EncodePoints(uint8_t line, const TModelPoint* points) {
    std::array<uint8_t, 41> args{};
    args[0] = line;
    for (int j = 0; j < kPointsPerLine; ++j) {
        // Only the low 16 bits of each coordinate are sent, so a negative or wider value goes out
        // as its low word.
        const auto x = static_cast<uint16_t>(points[j].X & 0xFFFF);
        const auto y = static_cast<uint16_t>(points[j].Y & 0xFFFF);
        const size_t at = 1 + 4 * static_cast<size_t>(j);
        args[at] = Hi(x);
        args[at + 1] = Lo(x);
        args[at + 2] = Hi(y);
        args[at + 3] = Lo(y);
    }
    return args;
}

}  // namespace

// ---- Model

bool TDataManager::ReadModelBlock() {
    // The ten parameters are words at bytes 2, 4, …, 20. Each goes to DecodeCalParam with its
    // 1-based index. data_ is changed only when r.Decode is set, while the result reports r.Ok.
    const TReply r = Transact(ECommand::ModelBlock);
    if (r.Decode)
        for (int i = 0; i < kModelBlockParams; ++i)
            protocol::DecodeCalParam(data_, static_cast<uint8_t>(i + 1),
                                     r.Word(2 + 2 * static_cast<size_t>(i)));
    return r.Ok;
}

// Returns 0 when the reply is not decoded, so a caller cannot tell a stored 0 from a failed read
// by the value alone.
uint16_t TDataManager::ReadCalParam(uint8_t index) {
    const TReply r = Transact(ECommand::ReadCalParam, {index});
    if (!r.Decode) return 0;
    protocol::DecodeCalParam(data_, index, r.Word(3));
    return r.Word(3);
}

// Sends the index followed by the value, high byte first. data_ is not updated here.
bool TDataManager::WriteCalParam(uint8_t index, uint16_t value) {
    return Transact(ECommand::WriteCalParam, {index, Hi(value), Lo(value)}).Ok;
}

// The four idle points arrive as tick words at bytes 2, 4, 6 and 8 and are stored in milliseconds
// after dividing by TicksPerMs.
bool TDataManager::ReadIdlePoints() {
    const TReply r = Transact(ECommand::IdlePoints);
    if (r.Decode) {
        data_.P1X = r.Word(2) / protocol::TicksPerMs;
        data_.P1Y = r.Word(4) / protocol::TicksPerMs;
        data_.P2X = r.Word(6) / protocol::TicksPerMs;
        data_.P2Y = r.Word(8) / protocol::TicksPerMs;
    }
    return r.Ok;
}

// Inverse of ReadIdlePoints: the values are converted back to rounded ticks and sent as 8 bytes in
// the order P1X, P1Y, P2X, P2Y, each high byte first.
bool TDataManager::WriteIdlePoints() {
    const uint16_t v[] = {MsToTicks(data_.P1X), MsToTicks(data_.P1Y), MsToTicks(data_.P2X),
                          MsToTicks(data_.P2Y)};
    const uint8_t args[] = {Hi(v[0]), Lo(v[0]), Hi(v[1]), Lo(v[1]), Hi(v[2]), Lo(v[2]), Hi(v[3]), Lo(v[3])};
    return Transact(ECommand::WriteIdlePoints, args, sizeof args).Ok;
}

bool TDataManager::ReadModelPoints(uint8_t line) {
    // A line above 1 is rejected before any traffic, so the 20-entry point array is never indexed
    // past its end.
    if (line >= kModelLines) return false;
    const TReply r = Transact(ECommand::ModelPoints, {line});
    if (r.Decode) DecodePoints(data_.ModelPoints + line * kPointsPerLine, r);
    return r.Ok;
}

bool TDataManager::WriteModelPoints(uint8_t line) {
    if (line >= kModelLines) return false;
    // Sends whatever data_.ModelPoints currently holds for the line, so the points must have been
    // read or filled in first.
    const auto args = EncodePoints(line, data_.ModelPoints + line * kPointsPerLine);
    return Transact(ECommand::WriteModelPoints, args.data(), args.size()).Ok;
}

bool TDataManager::ReadTemplatePoints(uint8_t line) {
    if (line >= kModelLines) return false;
    const TReply r = Transact(ECommand::TemplatePoints, {line});
    // Template points use the same reply layout and the same line indexing as the model points.
    if (r.Decode) DecodePoints(data_.TemplatePoints + line * kPointsPerLine, r);
    return r.Ok;
}

bool TDataManager::WriteTemplatePoints(uint8_t line) {
    if (line >= kModelLines) return false;
    const auto args = EncodePoints(line, data_.TemplatePoints + line * kPointsPerLine);
    return Transact(ECommand::WriteTemplatePoints, args.data(), args.size()).Ok;
}

bool TDataManager::WriteAutocalStep(const std::array<uint8_t, 12>& step) {
    // The 12 bytes are sent exactly as given, with no encoding in this layer.
    return Transact(ECommand::AutocalStep, step.data(), step.size()).Ok;
}

// ---- Corrections

bool TDataManager::ReadCorrections(int table) {
    // Tables are numbered 1..4. Any other number returns false without a transaction.
    if (table < 1 || table > static_cast<int>(kCorrectionTables.size())) return false;
    const auto& t = kCorrectionTables[static_cast<size_t>(table - 1)];
    const TReply r = Transact(t.Read);
    if (r.Decode)
        for (int i = 0; i < CorrectionCount; ++i)
            (data_.*(t.Values))[i] = static_cast<int8_t>(r.Byte(2 + static_cast<size_t>(i)));
    return r.Ok;
}

bool TDataManager::WriteCorrections(int table) {
    if (table < 1 || table > static_cast<int>(kCorrectionTables.size())) return false;
    const auto& t = kCorrectionTables[static_cast<size_t>(table - 1)];
    std::array<uint8_t, CorrectionCount> args{};
    for (int i = 0; i < CorrectionCount; ++i)
        args[static_cast<size_t>(i)] = static_cast<uint8_t>((data_.*(t.Values))[i]);
    return Transact(t.Write, args.data(), args.size()).Ok;
}

// ---- Maps and adaptation

bool TDataManager::ReadMapG3Row(int table, uint8_t row) {
    // Table 1 fills MapG3 and table 2 fills MapG3Second. A row outside MapG3Rows or any other
    // table number is rejected before sending.
    if ((table != 1 && table != 2) || row >= MapG3Rows) return false;
    const TReply r = Transact(table == 1 ? ECommand::MapG3Row : ECommand::MapG3SecondRow, {row});
    if (r.Decode) {
        uint16_t* words = table == 1 ? data_.MapG3[row] : data_.MapG3Second[row];
        // Each row holds three words, taken from bytes 2, 4 and 6.
        for (size_t i = 0; i < 3; ++i) words[i] = r.Word(2 + 2 * i);
    }
    return r.Ok;
}

bool TDataManager::WriteMapG3Word(uint8_t row, uint16_t value) {
    if (row >= MapG3Rows) return false;
    // The request names only the row and the value, with no table number.
    return Transact(ECommand::WriteMapG3Word, {row, Hi(value), Lo(value)}).Ok;
}

bool TDataManager::ReadMapPage(bool gas, uint8_t page, std::array<uint16_t, 16>& points) {
    const TReply r = Transact(gas ? ECommand::GasMapPage : ECommand::PetrolMapPage, {page});
    // Every entry of points is written, with zeros when the reply is not decoded, so a failed read
    // never leaves values from an earlier page in the caller's array.
    for (int i = 0; i < kMapPagePoints; ++i)
        points[static_cast<size_t>(i)] = r.Decode ? r.Word(2 + 2 * static_cast<size_t>(i)) : uint16_t{0};
    return r.Ok;
}

bool TDataManager::ClearMapData(uint8_t selector) { return Transact(ECommand::ClearMapData, {selector}).Ok; }

// ---- Trouble codes and service

bool TDataManager::ReadTroubleCodes() {
    const TReply r = Transact(ECommand::TroubleCodes);
    if (r.Decode)
        for (int i = 0; i < TroubleCodeBytes; ++i) data_.TroubleCodes[i] = r.Byte(2 + static_cast<size_t>(i));
    return r.Ok;
}

bool TDataManager::ClearTroubleCodes() { return Transact(ECommand::ClearTroubleCodes).Ok; }

bool TDataManager::GasValve(uint8_t v) { return Transact(ECommand::GasValve, {v}).Ok; }

bool TDataManager::SwitchEmulators(uint8_t v) { return Transact(ECommand::SwitchEmulators, {v}).Ok; }

uint8_t TDataManager::ReadEmulatorState() {
    const TReply r = Transact(ECommand::EmulatorState);
    // Returns 0 when the reply is not decoded.
    return r.Decode ? r.Byte(2) : 0;
}

uint16_t TDataManager::ReadInjectorAssignment(uint8_t index) {
    const TReply r = Transact(ECommand::InjectorAssignment, {index});
    // The assignment is the word at byte 3. It is 0 when the reply is not decoded.
    return r.Decode ? r.Word(3) : 0;
}

bool TDataManager::ResetLearnedValue() { return Transact(ECommand::ResetLearnedValue).Ok; }

// ---- Gas injector test and injector table

bool TDataManager::ReadInjTestValues() {
    const TReply r = Transact(ECommand::InjTestValues);
    if (r.Decode)
        for (int k = 1; k <= MaxCylinders; ++k)
            data_.InjTestValues[k] = r.Long(2 + 4 * static_cast<size_t>(k - 1));
    return r.Ok;
}

bool TDataManager::ReadInjTestTimes() {
    const TReply r = Transact(ECommand::InjTestTimes);
    if (r.Decode) {
        for (int k = 1; k <= MaxCylinders; ++k)
            data_.InjTestTimes[k] = r.Word(2 + 2 * static_cast<size_t>(k - 1));
        // The three status bytes come from the fixed offsets 18, 19 and 20.
        for (size_t i = 0; i < 3; ++i) data_.InjTestStatus[i] = r.Byte(18 + i);
    }
    return r.Ok;
}

bool TDataManager::InjTestControl(uint8_t i) { return Transact(ECommand::InjTestControl, {i}).Ok; }

bool TDataManager::ReadGasInjTable() {
    const TReply r = Transact(ECommand::GasInjTable);
    if (r.Decode)
        for (int k = 1; k <= MaxCylinders; ++k) data_.InjCorr[k] = r.Byte(2 + static_cast<size_t>(k - 1));
    return r.Ok;
}

bool TDataManager::WriteGasInjTable() {
    // Sends InjCorr[1..MaxCylinders] and skips index 0, matching the 1-based layout that
    // ReadGasInjTable fills.
    return Transact(ECommand::WriteGasInjTable, data_.InjCorr + 1, MaxCylinders).Ok;
}
