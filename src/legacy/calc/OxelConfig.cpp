/*
 * Holds every list of the configuration page as constant tables and converts between the
 * controller record (TZefroData) and the page's item indices. ChoicesFromRecord maps record codes
 * to indices, WriteValuesOf packs indices back into codes, flags and a channel mask, and
 * WriteConfiguration sends them through TDataManager in a fixed order. WriteFactoryDefaults runs
 * that write with FactoryChoices, then the factory model, the MemoryDefaults table and a trouble
 * code clear. The threshold helpers convert between slider steps, threshold bytes and two memory
 * words, each chosen by sensor type through ThresholdKindOf. Every sequence stops at the first
 * failed step and returns that step's name.
 */
#include "legacy/calc/OxelConfig.h"

#include <algorithm>
#include <cmath>

#include "legacy/calc/OxelModel.h"
#include "legacy/core/OxelManager.h"

namespace oxel {

namespace {

// clang-format off
constexpr TCodedItem Rpms[] = {
    {"400", 56100}, {"600", 37400}, {"800", 28050}, {"1000", 22440}, {"1200", 18700},
    {"1400", 16028}, {"1600", 14024}, {"1800", 12464}, {"2000", 11220}, {"2200", 10200},
    {"2400", 9348}, {"2600", 8628}, {"2800", 8012}, {"3000", 7480}};
constexpr TCodedItem Temperatures[] = {
    {"30", 120}, {"35", 108}, {"40", 97}, {"45", 85}, {"50", 73}, {"55", 62}, {"60", 50}, {"65", 38},
    {"70", 27}};
// The codes equal the counts, so InjectorCountsOffered compares codes with the channel count
// directly, and the ascending order makes the offered counts a prefix of this table.
constexpr TCodedItem InjectorCounts[] = {{"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}, {"8", 8}};
// The item index is the 2-bit source packed into bits 6..5 of the flags; a record source of 3
// matches no item.
constexpr std::string_view RpmSources[] = {"1 cewka na 1 cylinder", "DIS - podwójna cewka", "Obrotomierz"};
// The item index is the sensor type packed into bits 3..2 of the flags; types 1 to 3 have a
// thresholds window.
constexpr std::string_view LevelSensors[] = {"Rezerwa", "ZRV NIVO", "AEB 1050", "0-90"};
// The item index is parameter 2; kinds repeat across types, and index 3 is "AG", the
// InjectorTypeAg that also sends the injector parameter set.
constexpr TInjectorTypeItem InjectorTypes[] = {
    {"MATRIX", 0}, {"REG", 1}, {"VALTEK", 2}, {"AG", 3}, {"ZAVOLI", 2}, {"QUARZ JET", 0}, {"TAURUS", 0}};
// The item index plus 1 is the lambda code, so a record code of 0 maps to no item.
constexpr std::string_view LambdaTypes[] = {
    "0 - 1 V", "0 - 5 V +", "0 - 5 V -", "5 - 0 V +", "5 - 0 V -", "0,8 - 1,6 V"};
// Each code is the shown value in tenths, for example "0,5" is 5 and "2,5" is 25.
constexpr TCodedItem LowPressDelays[] = {
    {"0,1", 1}, {"0,2", 2}, {"0,3", 3}, {"0,4", 4}, {"0,5", 5}, {"0,6", 6}, {"0,7", 7}, {"0,8", 8},
    {"0,9", 9}, {"1", 10}, {"1,5", 15}, {"2", 20}, {"2,5", 25}, {"3", 30}, {"3,5", 35}, {"4", 40},
    {"4,5", 45}, {"5", 50}};
constexpr TCodedItem LowPressThresholds[] = {{"0,2", 29}, {"0,3", 38}, {"0,4", 47}, {"0,5", 57}, {"0,6", 66}};
constexpr TCodedItem PreinjectionLevels[] = {{"Duże", 77}, {"Średnie", 64}, {"Małe", 52}, {"Bardzo małe", 38}};

// The factory items: temperature "40", RPM "1600", threshold "0,3", delay "0,5".
constexpr int FactoryTemperature = 2;
// These indices give the same codes the configuration file uses as its defaults: Rpms[6] is 14024
// (key RPM), Temperatures[2] is 97 (T), LowPressThresholds[1] is 38 (LowPT) and LowPressDelays[4]
// is 5 (LowPD).
constexpr int FactoryRpm = 6;
constexpr int FactoryThreshold = 1;
constexpr int FactoryDelay = 4;
// Index 1 matches the ReserveType default of 1 in the configuration file.
constexpr int FactoryLevelSensor = 1;  // "ZRV NIVO"

// Written in this order by WriteFactoryDefaults, each entry as one word or one byte write. The
// byte values at 106..109 and 110..113 are the factory bytes of FallingThresholds and
// RisingThresholds.
constexpr TMemoryWrite MemoryDefaults[] = {
    // Injector parameter sets (the row at 72 is what 0x15 sends).
    {36, true, 561}, {38, false, 37}, {39, false, 15}, {40, false, 0}, {41, false, 0},
    {42, true, 19800}, {44, false, 0}, {45, false, 255}, {46, true, 374},
    {48, true, 935}, {50, false, 37}, {51, false, 22}, {52, false, 0}, {53, false, 0},
    {54, true, 21063}, {56, false, 0}, {57, false, 255}, {58, true, 374},
    {60, true, 935}, {62, false, 50}, {63, false, 20}, {64, false, 0}, {65, false, 0},
    {66, true, 21064}, {68, false, 0}, {69, false, 255}, {70, true, 374},
    {72, true, 9350}, {74, false, 0}, {75, false, 0}, {76, false, 0}, {77, false, 0},
    {78, true, 21065}, {80, false, 0}, {81, false, 255}, {82, true, 374},
    // Level sensor thresholds.
    {106, false, 200}, {107, false, 143}, {108, false, 92}, {109, false, 40},
    {110, false, 21}, {111, false, 47}, {112, false, 61}, {113, false, 72},
    {114, true, 512}, {116, true, 512}, {118, true, 1000}, {120, true, 0}, {122, false, 1},
    // Both maps empty.
    {198, true, 0}};

// Level sensor thresholds by sensor type: factory bytes, change per slider step, the two words.
struct TThresholdKind {
    // The threshold bytes at slider position 0, in threshold order.
    std::array<uint8_t, 4> Factory;
    // The byte change per slider step; it is negative for the falling kind, so higher positions
    // give lower bytes.
    int PerStep;
    // The memory words; the first holds thresholds 1 and 2, the second holds thresholds 3 and 4.
    std::array<uint16_t, 2> Addresses;
};
constexpr TThresholdKind FallingThresholds{{200, 143, 92, 40}, -5, {106, 108}};  // types 1, 2
constexpr TThresholdKind RisingThresholds{{21, 47, 61, 72}, 1, {110, 112}};      // type 3
// clang-format on

const TThresholdKind& ThresholdKindOf(int sensorType) {
    // Any type other than 3 gets the falling kind, including 0, which has no window; callers check
    // HasThresholds first.
    return sensorType == 3 ? RisingThresholds : FallingThresholds;
}

// The index of the item whose code matches (-1: none).
template <typename Match>
int FindItem(std::span<const TCodedItem> items, Match match) {
    // Takes the first item whose code satisfies the predicate, so with duplicate matches the
    // earlier item wins.
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const TCodedItem& i) { return match(i.Code); });
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Whole-code comparison: a SwitchTemp of 97 gives index 2, and a code outside the table gives -1.
int ExactItem(std::span<const TCodedItem> items, int code) {
    return FindItem(items, [code](int c) { return c == code; });
}

// The chosen item's code, or fallback without a chosen item.
int CodeOr(std::span<const TCodedItem> items, int index, int fallback) {
    // An index of -1 or one past the table gives the fallback, never a clamped item.
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)].Code
                                                                   : fallback;
}

// The chosen index of a list whose item index is the value, or fallback.
int IndexOr(size_t size, int index, int fallback) {
    // Used for lists whose item index is itself the written value, so the index passes through
    // unchanged when it is valid.
    return index >= 0 && static_cast<size_t>(index) < size ? index : fallback;
}

int IndexIfBelow(int value, size_t size) {
    // Maps a stored value to an item index; a negative value or a value past the list gives -1,
    // for example a LambdaType of 0 becomes -1 after the subtraction.
    return value >= 0 && static_cast<size_t>(value) < size ? value : -1;
}

}  // namespace

std::span<const TCodedItem> RpmItems() { return Rpms; }
std::span<const TCodedItem> TemperatureItems() { return Temperatures; }
std::span<const TCodedItem> InjectorCountItems() { return InjectorCounts; }
std::span<const std::string_view> RpmSourceItems() { return RpmSources; }
std::span<const std::string_view> LevelSensorItems() { return LevelSensors; }
std::span<const TInjectorTypeItem> InjectorTypeItems() { return InjectorTypes; }
std::span<const std::string_view> LambdaTypeItems() { return LambdaTypes; }
std::span<const TCodedItem> LowPressDelayItems() { return LowPressDelays; }
std::span<const TCodedItem> LowPressThresholdItems() { return LowPressThresholds; }
std::span<const TCodedItem> PreinjectionLevelItems() { return PreinjectionLevels; }

// Keeps the counts not above channels; for example channels 6 gives 3, 4, 5, 6, and channels below
// 3 give an empty vector.
std::vector<int> InjectorCountsOffered(uint8_t channels) {
    std::vector<int> counts;
    for (const TCodedItem& item : InjectorCounts)
        if (item.Code <= channels) counts.push_back(item.Code);
    return counts;
}

TConfigChoices ChoicesFromRecord(const TZefroData& d) {
    TConfigChoices c;
    // Only the low 14 bits are compared on both sides, so high bits in the record's word do not
    // stop a match. For example, code 56100 masks to 6948.
    const int rpm = d.SwitchRpm & 0x3FFF;
    c.Rpm = FindItem(Rpms, [rpm](int code) { return (code & 0x3FFF) == rpm; });
    c.Temperature = ExactItem(Temperatures, d.SwitchTemp);
    c.InjectorCount = ExactItem(InjectorCounts, d.InjCount);
    c.RpmSource = IndexIfBelow(d.RpmSource, std::size(RpmSources));
    c.LevelSensor = IndexIfBelow(d.LevelSensor, std::size(LevelSensors));
    c.InjectorType = IndexIfBelow(d.InjType, std::size(InjectorTypes));
    // The stored code 1 is item 0, and code 0 (no probe) becomes -1.
    c.Lambda = IndexIfBelow(d.LambdaType - 1, std::size(LambdaTypes));
    c.LowPressDelay = ExactItem(LowPressDelays, d.LowPressDelay);
    c.LowPressThreshold = ExactItem(LowPressThresholds, d.LowPressThreshold);
    c.PreinjectionLevel = ExactItem(PreinjectionLevels, d.PreinjectionLevel);
    c.Cng = d.Cng;
    c.NonSequential = d.NonSequential;
    c.PreinjectionOff = d.PreinjectionOff;
    return c;
}

TConfigWriteValues WriteValuesOf(const TConfigChoices& c, const TZefroData& record) {
    TConfigWriteValues v;
    // A list with no chosen item keeps the record's own value, so the write resends what was
    // already stored.
    v.Temperature = static_cast<uint8_t>(CodeOr(Temperatures, c.Temperature, record.SwitchTemp));
    v.Rpm = static_cast<uint16_t>(CodeOr(Rpms, c.Rpm, record.SwitchRpm));
    v.InjectorCount = static_cast<uint8_t>(CodeOr(InjectorCounts, c.InjectorCount, record.InjCount));
    // Sets one low bit per injector; 4 gives 0x0F and 8 gives 0xFF, and the min keeps the shift
    // within range for larger counts.
    v.Mask = static_cast<uint8_t>((1u << std::min<unsigned>(v.InjectorCount, 8)) - 1);
    // Without a chosen source, the record's 2-bit source is kept, masked so it cannot spill into
    // the CNG bit.
    const int source = IndexOr(std::size(RpmSources), c.RpmSource, record.RpmSource & 3);
    v.LevelSensor =
        static_cast<uint8_t>(IndexOr(std::size(LevelSensors), c.LevelSensor, record.LevelSensor & 3));
    // A type of -1 means no chosen type; the record's InjType and its 2-bit InjKind are then kept
    // instead of a table kind.
    const int type = IndexOr(std::size(InjectorTypes), c.InjectorType, -1);
    v.InjectorType = type >= 0 ? static_cast<uint8_t>(type) : record.InjType;
    const int kind = type >= 0 ? InjectorTypes[type].Kind : record.InjKind & 3;
    // For example, source 1, CNG, level sensor 1 and kind 2 give 32 | 16 | 4 | 2 = 54.
    v.Flags = static_cast<uint8_t>(source << 5 | (c.Cng ? 1 : 0) << 4 | v.LevelSensor << 2 | kind);
    // No lambda item gives 0, and item 0 gives 1.
    const int lambda = IndexOr(std::size(LambdaTypes), c.Lambda, -1) + 1;
    // The lambda code (at most 6) fills the low nibble beneath the record's kept high nibble.
    v.Param1 = static_cast<uint8_t>((record.Param1High & 0x0F) << 4 | lambda);
    v.LowPressDelay = static_cast<uint8_t>(CodeOr(LowPressDelays, c.LowPressDelay, NoDelayCode));
    v.LowPressThreshold =
        static_cast<uint8_t>(CodeOr(LowPressThresholds, c.LowPressThreshold, NoThresholdCode));
    v.NonSequential = c.NonSequential ? 1 : 0;
    v.PreinjectionOff = c.PreinjectionOff ? 1 : 0;
    v.PreinjectionLevel =
        static_cast<uint8_t>(CodeOr(PreinjectionLevels, c.PreinjectionLevel, NoPreinjectionCode));
    // True only when "AG" is actually chosen; a type kept from the record never sends the
    // parameter set.
    v.InjectorProfile = type == InjectorTypeAg;
    return v;
}

// The order is the injector parameter set, then parameter 2, the base write, the remaining
// parameters and a read-back. The record takes the base values only after WriteBase succeeds, so a
// later failure leaves those values already in the record.
std::string WriteConfiguration(TDataManager& m, const TConfigChoices& c) {
    TZefroData& d = m.Data();
    const TConfigWriteValues v = WriteValuesOf(c, d);
    if (v.InjectorProfile && !m.WriteInjectorProfile()) return "injector parameter set";
    if (!m.WriteParam(2, v.InjectorType)) return "injector type";
    if (!m.WriteBase(v.Temperature, v.Rpm, v.Mask, v.Flags)) return "basic configuration";
    d.SwitchTemp = v.Temperature;
    d.SwitchRpm = v.Rpm;
    d.InjCount = v.InjectorCount;
    d.Cng = c.Cng;
    d.LevelSensor = v.LevelSensor;
    // clang-format off
    const struct { uint8_t Index; uint8_t Value; const char* Name; } params[] = {
        {1, v.Param1, "lambda type"},
        {3, v.LowPressDelay, "low-pressure delay"},
        {4, v.LowPressThreshold, "low-pressure threshold"},
        {7, v.NonSequential, "non-sequential injection"},
        {8, v.PreinjectionOff, "pre-injection off"},
        {9, v.PreinjectionLevel, "pre-injection level"}};
    // clang-format on
    for (const auto& p : params)
        if (!m.WriteParam(p.Index, p.Value)) return p.Name;
    // A failed read-back is reported even though every write before it succeeded.
    if (!m.ReadConfiguration()) return "configuration read-back";
    return "";
}

TConfigChoices FactoryChoices(uint8_t channels) {
    TConfigChoices c;
    c.Temperature = FactoryTemperature;
    c.Rpm = FactoryRpm;
    // Index of the largest offered count; it is -1 below 3 channels, and WriteValuesOf then keeps
    // the record's InjCount.
    c.InjectorCount = static_cast<int>(InjectorCountsOffered(channels).size()) - 1;
    c.RpmSource = 0;
    c.InjectorType = 0;
    c.LevelSensor = FactoryLevelSensor;
    c.Cng = false;
    // No probe: the lambda nibble is written as 0.
    c.Lambda = -1;
    c.LowPressThreshold = FactoryThreshold;
    c.LowPressDelay = FactoryDelay;
    c.NonSequential = false;
    c.PreinjectionOff = false;
    // Item 0 is "Duże", whose code 77 equals NoPreinjectionCode.
    c.PreinjectionLevel = 0;
    return c;
}

std::span<const TMemoryWrite> FactoryMemoryWrites() { return MemoryDefaults; }

std::string WriteFactoryDefaults(TDataManager& m, uint8_t channels) {
    // The configuration goes first; a failure there returns its own step name and skips everything
    // after it.
    if (std::string failed = WriteConfiguration(m, FactoryChoices(channels)); !failed.empty()) return failed;
    // The factory model is put into the record first, because WriteModel sends what the record
    // holds.
    PutModel(m.Data(), FactoryModel());
    if (!m.WriteModel()) return "model";
    for (const TMemoryWrite& w : MemoryDefaults) {
        const bool ok = w.Word ? m.WriteMemoryWord(w.Address, w.Value)
                               : m.WriteMemoryByte(w.Address, static_cast<uint8_t>(w.Value));
        // The failure names the address, so the caller can tell which of the defaults failed.
        if (!ok) return "memory defaults at " + std::to_string(w.Address);
    }
    if (!m.ClearTroubleCodes()) return "trouble code clear";
    return "";
}

// Type 0 has no thresholds window.
bool HasThresholds(int sensorType) { return sensorType >= 1 && sensorType <= 3; }

std::array<uint16_t, 2> ThresholdAddresses(int sensorType) { return ThresholdKindOf(sensorType).Addresses; }

std::array<uint8_t, 4> FactoryThresholds(int sensorType) { return ThresholdKindOf(sensorType).Factory; }

// The threshold index must be 0..3, since it indexes Factory directly.
TStepRange ThresholdStepRange(int sensorType, int threshold) {
    const TThresholdKind& kind = ThresholdKindOf(sensorType);
    const int factory = kind.Factory[static_cast<size_t>(threshold)];
    // The steps whose bytes stay within 0..255.
    const int toZero = -factory / kind.PerStep;
    const int toTop = (255 - factory) / kind.PerStep;
    return {std::min(toZero, toTop), std::max(toZero, toTop)};
}

std::array<uint8_t, 4> ThresholdBytes(int sensorType, const TThresholdSteps& steps) {
    const TThresholdKind& kind = ThresholdKindOf(sensorType);
    std::array<uint8_t, 4> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(std::clamp(kind.Factory[i] + kind.PerStep * steps[i], 0, 255));
    return bytes;
}

TThresholdSteps ThresholdSteps(int sensorType, const std::array<uint8_t, 4>& bytes) {
    const TThresholdKind& kind = ThresholdKindOf(sensorType);
    TThresholdSteps steps{};
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] =
            static_cast<int>(std::lround((bytes[i] - kind.Factory[i]) / static_cast<double>(kind.PerStep)));
    return steps;
}

std::array<uint16_t, 2> ThresholdWords(const std::array<uint8_t, 4>& bytes) {
    // High byte first: the falling factory bytes 200 and 143 make the first word 200 × 256 + 143 =
    // 51343.
    return {static_cast<uint16_t>(bytes[0] << 8 | bytes[1]), static_cast<uint16_t>(bytes[2] << 8 | bytes[3])};
}

std::array<uint8_t, 4> ThresholdBytesOfWords(const std::array<uint16_t, 2>& words) {
    // The inverse of ThresholdWords.
    return {static_cast<uint8_t>(words[0] >> 8), static_cast<uint8_t>(words[0] & 0xFF),
            static_cast<uint8_t>(words[1] >> 8), static_cast<uint8_t>(words[1] & 0xFF)};
}

bool ReadThresholds(TDataManager& m, int sensorType, TThresholdSteps& steps) {
    const std::array<uint16_t, 2> addresses = ThresholdAddresses(sensorType);
    std::array<uint16_t, 2> words{};
    bool ok = true;
    // The call comes before the && so both words are read even after a failure; a failed word
    // stays 0.
    for (size_t i = 0; i < words.size(); ++i) ok = m.ReadMemoryWord(addresses[i], words[i]) && ok;
    // Positions are computed even on failure; zero bytes on the falling kind give position 40 for
    // a factory value of 200.
    steps = ThresholdSteps(sensorType, ThresholdBytesOfWords(words));
    return ok;
}

std::string WriteThresholds(TDataManager& m, int sensorType, const TThresholdSteps& steps) {
    const std::array<uint16_t, 2> addresses = ThresholdAddresses(sensorType);
    const std::array<uint16_t, 2> words = ThresholdWords(ThresholdBytes(sensorType, steps));
    for (size_t i = 0; i < words.size(); ++i)
        if (!m.WriteMemoryWord(addresses[i], words[i]))
            return "threshold word " + std::to_string(addresses[i]);
    // Runs only after both words are written; its failure is reported under its own name.
    if (!m.DiagnosticMode(0)) return "diagnostic mode";
    return "";
}

}  // namespace oxel
