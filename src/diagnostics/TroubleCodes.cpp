/*
 * Turns the controller's trouble-code bytes into the text lines of the code sheet, and reads that
 * sheet from a TDataManager. ReadTroubleCodeSheet fills a TSheetRead with the code bytes, the
 * class flags and, when one is stored, a freeze frame. Those fields are what ListTroubleCodes and
 * FreezeFrameLines take. Each code's class comes from one lookup over kClassTable. The frame's
 * cells, widths, conversions and units come from kFrameItems, whose row order is also the index
 * order of TFreezeFrame::Values, so reading and formatting stay aligned by index.
 */
#include "diagnostics/TroubleCodes.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <tuple>

#include "protocol/DataManager.h"
#include "protocol/readings/Conversions.h"
#include "protocol/readings/TextForms.h"

namespace diagnostics {
namespace {

// clang-format off
constexpr TClassRow kClassTable[] = {
    {1, 1, 8, EClassRule::InfoWhenHemiEngine},
    {2, 1, 8, EClassRule::Error},
    {3, 1, 6, EClassRule::Error},
    {3, 7, 8, EClassRule::Info},
    {4, 1, 3, EClassRule::Error},
    {4, 4, 4, EClassRule::InfoWhenTuningMode},
    {4, 5, 8, EClassRule::Info},
};

// Row order is the index into TFreezeFrame::Values. ReadTroubleCodeSheet stores item i's cell at
// Values[i], and FreezeFrameLines formats Values[i] with item i, so moving a row moves both the
// read and the line. The static_assert below keeps the row count equal to the array size.
constexpr TFrameItem kFrameItems[] = {
    {"Rpm",     150, EWidth::Word, EFrameConversion::Speed,            " rpm"},
    {"Tb",      152, EWidth::Word, EFrameConversion::Time,             " ms"},
    {"Tg",      154, EWidth::Word, EFrameConversion::Time,             " ms"},
    {"P",       156, EWidth::Byte, EFrameConversion::SystemPressure,   " bar"},
    {"Pcol",    157, EWidth::Byte, EFrameConversion::ManifoldPressure, " bar"},
    {"Tred",    158, EWidth::Byte, EFrameConversion::Temperature,      " C"},
    {"Tgas",    159, EWidth::Byte, EFrameConversion::Temperature,      " C"},
    {"Usupply", 160, EWidth::Byte, EFrameConversion::SupplyVoltage,    " V"},
};
// clang-format on
static_assert(std::size(kFrameItems) == std::tuple_size_v<decltype(TFreezeFrame::Values)>);

// Read-only values the system pressure conversion takes for sensor types other than 1.
constexpr uint8_t kPressureValueA = 13;
constexpr uint8_t kPressureValueB = 15;

// Only sensor type 1 skips the two extra reads; for any other type ReadTroubleCodeSheet fetches
// both read-only values.
bool SensorNeedsValues(uint8_t pressureSensorType) { return pressureSensorType != 1; }

// Bits count from 1 at the least significant bit: Bit(0x10, 5) shifts by 4 and is true, while
// Bit(0x10, 4) is false.
bool Bit(uint8_t byte, int bit) { return ((byte >> (bit - 1)) & 1u) != 0; }

std::string ValueText(const TFrameItem& item, uint16_t value, const TFreezeFrame& frame) {
    // Byte-width items hold their cell in the low byte of the 16-bit value, so the byte
    // conversions use this truncated copy; Speed and Time get the full word.
    const auto byte = static_cast<uint8_t>(value);
    switch (item.Conversion) {
        case EFrameConversion::Speed: return readings::FormatRpm(value);
        case EFrameConversion::Time: return readings::FormatTime(value);
        case EFrameConversion::SystemPressure:
            // The raw byte goes in twice: the formatter gets it beside the converted value, and
            // the conversion also takes the frame's sensor type and both read-only values. Those
            // values stay 0 when the sensor type is 1.
            return readings::FormatSystemPressure(
                byte,
                readings::SystemPressure(byte, frame.PressureSensorType, frame.ReadOnly13, frame.ReadOnly15));
        case EFrameConversion::ManifoldPressure:
            return readings::FormatPressure(readings::ManifoldPressure(byte, frame.PressureSensorType));
        case EFrameConversion::Temperature: return readings::FormatTemperature(byte);
        case EFrameConversion::SupplyVoltage: return readings::FormatFixed(readings::SupplyVoltage(byte), 2);
    }
    // Reached only for a conversion value outside the enumerators; the line then shows the label
    // and unit with no value.
    return {};
}

}  // namespace

std::span<const TClassRow> ClassTable() { return kClassTable; }

// Any nonzero flag byte counts as set.
TClassFlags ClassFlagsOf(const TZefroData& d) { return {d.HemiEngine != 0, d.TuningMode != 0}; }

ECodeClass ClassOf(int group, int bit, const TClassFlags& flags) {
    // Takes the first row whose group matches and whose inclusive bit range holds the bit. No two
    // rows of the same group overlap, so row order does not change the result.
    const auto row = std::find_if(std::begin(kClassTable), std::end(kClassTable), [&](const TClassRow& r) {
        return r.Group == group && bit >= r.FirstBit && bit <= r.LastBit;
    });
    // A group or bit outside every row, such as group 5, falls back to Error.
    if (row == std::end(kClassTable)) return ECodeClass::Error;
    switch (row->Rule) {
        case EClassRule::Error: return ECodeClass::Error;
        case EClassRule::Info: return ECodeClass::Info;
        // Example: group 1, bit 3 is Info with the Hemi flag set and Error without it. Group 4,
        // bit 4 follows the tuning flag the same way, and group 4, bit 6 is Info either way.
        case EClassRule::InfoWhenHemiEngine: return flags.HemiEngine ? ECodeClass::Info : ECodeClass::Error;
        case EClassRule::InfoWhenTuningMode: return flags.TuningMode ? ECodeClass::Info : ECodeClass::Error;
    }
    return ECodeClass::Error;
}

std::string CodeNumber(int group, int bit) { return "E10" + std::to_string(group) + std::to_string(bit); }

std::string MessageKey(int group, int bit) {
    // Both parts become 0-based, unlike CodeNumber: group 3, bit 5 gives "err24" while its code is
    // "E1035".
    return "err" + std::to_string(group - 1) + std::to_string(bit - 1);
}

std::string CodePrefix(int group, int bit, const TClassFlags& flags) {
    const bool info = ClassOf(group, bit, flags) == ECodeClass::Info;
    return CodeNumber(group, bit) + (info ? ": (INFO) " : ": (ERROR) ");
}

void ListTroubleCodeGroup(int group, const TCodeBytes& codes, const TClassFlags& flags,
                          const TMessageText& text, TCodeLines& lines) {
    const uint8_t active = codes[static_cast<size_t>(group - 1)];
    // The first half of the code bytes holds the active codes by group, and the second half the
    // stored ones at the same offset. Group 3 therefore reads codes[2] and codes[2 +
    // TroubleCodeBytes / 2].
    const uint8_t stored = codes[static_cast<size_t>(group - 1 + TroubleCodeBytes / 2)];
    for (int bit = 1; bit <= CodesPerGroup; ++bit) {
        // A code set in neither byte makes no line; a code set in both gets the same line in both
        // lists.
        if (!Bit(active, bit) && !Bit(stored, bit)) continue;
        const std::string line = CodePrefix(group, bit, flags) + text(MessageKey(group, bit));
        if (Bit(active, bit)) lines.Active.push_back(line);
        if (Bit(stored, bit)) lines.Stored.push_back(line);
    }
}

TCodeLines ListTroubleCodes(const TCodeBytes& codes, const TClassFlags& flags, const TMessageText& text) {
    TCodeLines lines;
    // Groups above ListedGroups are never looked at, so their bytes give no lines.
    for (int group = 1; group <= ListedGroups; ++group)
        ListTroubleCodeGroup(group, codes, flags, text, lines);
    return lines;
}

std::span<const TFrameItem> FrameItems() { return kFrameItems; }

// Example: 0x10 has a single bit and four trailing zeros, so the result is 5. 0x00 and 0x30 are
// not single bits and give 0, which then shows as bit 0 in the code line.
int MaskBit(uint8_t mask) { return std::has_single_bit(mask) ? std::countr_zero(mask) + 1 : 0; }

std::vector<std::string> FreezeFrameLines(const TFreezeFrame& frame) {
    std::vector<std::string> lines;
    // The stored group byte is 0-based and the line is 1-based: Group 2 with Mask 0x10 gives
    // "Kod/Code= E1035", the same number CodeNumber gives for group 3, bit 5.
    lines.push_back("Kod/Code= E10" + std::to_string(frame.Group + 1) + std::to_string(MaskBit(frame.Mask)));
    for (size_t i = 0; i < std::size(kFrameItems); ++i) {
        const TFrameItem& item = kFrameItems[i];
        // Each line is the label, "=", the converted value and the unit; for example, the Rpm line
        // ends in " rpm".
        lines.push_back(std::string(item.Label) + "=" + ValueText(item, frame.Values[i], frame) + item.Unit);
    }
    return lines;
}

std::optional<TSheetRead> ReadTroubleCodeSheet(TDataManager& m) {
    // A down link returns no sheet at all, not an empty one.
    if (!m.Link.LinkOk) return std::nullopt;
    TSheetRead read;
    read.CodesRead = m.ReadTroubleCodes();
    // On a failed read Codes stays all zero, so the code lists come out empty. The flags are still
    // taken from the manager's record below.
    if (read.CodesRead)
        std::copy(std::begin(m.Data().TroubleCodes), std::end(m.Data().TroubleCodes), read.Codes.begin());
    read.Flags = ClassFlagsOf(m.Data());

    // NoFreezeFrame here ends the sequence with Frame left empty. Otherwise the mask and then the
    // group again are read, in that order.
    if (m.ReadMemByte(FreezeGroupAddress) == NoFreezeFrame) return read;
    TFreezeFrame frame;
    frame.Mask = m.ReadMemByte(FreezeMaskAddress);
    frame.Group = m.ReadMemByte(FreezeGroupAddress);
    // The sensor type comes from the record the manager already holds, not from a cell read.
    frame.PressureSensorType = m.Data().PressureSensorType;
    for (size_t i = 0; i < std::size(kFrameItems); ++i) {
        const TFrameItem& item = kFrameItems[i];
        frame.Values[i] =
            item.Width == EWidth::Word ? m.ReadMemWord(item.Address) : m.ReadMemByte(item.Address);
        // Only the system pressure row triggers these reads, and only for a sensor type other than
        // 1. The table has one such row, so a frame costs at most two ReadValue calls.
        if (item.Conversion == EFrameConversion::SystemPressure &&
            SensorNeedsValues(frame.PressureSensorType)) {
            frame.ReadOnly13 = m.ReadValue(kPressureValueA);
            frame.ReadOnly15 = m.ReadValue(kPressureValueB);
        }
    }
    read.Frame = frame;
    return read;
}

bool ClearTroubleCodesIfUnlocked(TDataManager& m) {
    // The lock is judged from the record the manager already holds; no read refreshes it before
    // the clear is sent or refused.
    if (m.Data().LockState != LockStateUnlocked) return false;
    m.ClearTroubleCodes();
    return true;
}

}  // namespace diagnostics
