/*
 * Describes configuration fields of TZefroData as one table of rows. Each row gives a field, a
 * source (derived, base block, configuration block, byte or word parameter, threshold set), a byte
 * or parameter number, a bit shift, a width and a family mask, with an optional list of display
 * texts and stored values. The Store functions take a raw parameter value or reply frame and
 * scatter its bits into every matching row's field, and the Compose functions rebuild the value or
 * frame by OR-ing each row's bits. Parameter functions also filter rows by the family derived from
 * data.FirmwareVersion, so that field must be set before they run; StoreBlock and ComposeBlock
 * filter by source only. ApplyInjMask and ApplyChannelCount derive the software and hardware
 * injector counts.
 */
#include "protocol/ConfigFields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "protocol/FamilyProfile.h"

namespace protocol {

namespace {

using D = TZefroData;
using S = ESource;
// Family masks for rows. InFamily tests them with a bitwise AND, so a row applies whenever its
// mask shares a bit with the current family.
constexpr uint8_t O = FamilyOld;
constexpr uint8_t N = Family30;
constexpr uint8_t B = FamilyBoth;

// ---- Value lists: the text each item shows and the value it stores.

// clang-format off
const TListItem kSwitchTemp[] = {
    {"20", 142}, {"25", 127}, {"30", 114}, {"35", 100}, {"40", 88}, {"45", 77}, {"50", 67}, {"55", 58},
    {"60", 51}, {"65", 44}, {"70", 38},
};
// clang-format on
// clang-format off
const TListItem kSwitchRpm[] = {
    {"400", 56100}, {"600", 37400}, {"800", 28050}, {"1000", 22440}, {"1200", 18700}, {"1400", 16028},
    {"1600", 14024}, {"1800", 12464}, {"2000", 11220}, {"2200", 10200}, {"2400", 9348}, {"2600", 8628},
    {"2800", 8012}, {"3000", 7480},
};
// clang-format on
// clang-format off
const TListItem kEmulatorDelay[] = {
    {"0", 0}, {"0,2", 100}, {"0,4", 200}, {"0,6", 300}, {"0,8", 400}, {"1", 500}, {"2", 1000}, {"3", 1500},
    {"4", 2000}, {"5", 2500},
};
// clang-format on
// clang-format off
const TListItem kPostValveDelay[] = {
    {"0,1", 50}, {"0,2", 100}, {"0,3", 150}, {"0,4", 200}, {"0,5", 250}, {"0,6", 300}, {"0,7", 350},
    {"0,8", 400}, {"0,9", 450}, {"1", 500}, {"2", 1000}, {"4", 2000}, {"6", 3000}, {"8", 4000},
    {"10", 5000},
};
// clang-format on
const TListItem kLowPressure[] = {
    {"0,3", 38}, {"0,4", 47}, {"0,5", 57}, {"0,6", 66}, {"0,7", 76}, {"0,8", 85}, {"0,9", 94},
};
// clang-format off
const TListItem kLowPressureTime[] = {
    {"0,1", 1}, {"0,2", 2}, {"0,3", 3}, {"0,4", 4}, {"0,5", 5}, {"0,6", 6}, {"0,7", 7}, {"0,8", 8},
    {"0,9", 9}, {"1", 10}, {"1,5", 15}, {"2", 20}, {"2,5", 25}, {"3", 30}, {"3,5", 35}, {"4", 40},
    {"4,5", 45}, {"5", 50},
};
// clang-format on
// clang-format off
const TListItem kMicroInjectionTime[] = {
    {"0,2", 19}, {"0,3", 28}, {"0,4", 37}, {"0,5", 47}, {"0,6", 56}, {"0,7", 65}, {"0,8", 75}, {"0,9", 84},
    {"1", 94}, {"1,1", 103}, {"1,2", 112}, {"1,3", 122}, {"1,4", 131}, {"1,5", 140}, {"1,6", 150},
    {"1,7", 159}, {"1,8", 168}, {"1,9", 178}, {"2", 187}, {"2,1", 196}, {"2,2", 206}, {"2,3", 215},
    {"2,4", 224}, {"2,5", 234}, {"2,6", 243},
};
// clang-format on
// clang-format off
const TListItem kNozzle[] = {
    {"1,5", 15}, {"1,6", 16}, {"1,7", 17}, {"1,8", 18}, {"1,9", 19}, {"2,0", 20}, {"2,1", 21}, {"2,2", 22},
    {"2,3", 23}, {"2,4", 24}, {"2,5", 25}, {"2,6", 26}, {"2,7", 27}, {"2,8", 28}, {"2,9", 29}, {"3,0", 30},
    {"3,1", 31}, {"3,2", 32}, {"3,3", 33}, {"3,4", 34}, {"3,5", 35}, {"3,6", 36}, {"3,7", 37}, {"3,8", 38},
    {"3,9", 39}, {"4,0", 40},
};
// clang-format on
// clang-format off
const TListItem kRpmLow[] = {
    {"400", 400}, {"500", 500}, {"600", 600}, {"700", 700}, {"800", 800}, {"900", 900}, {"1000", 1000},
    {"1100", 1100}, {"1200", 1200}, {"1300", 1300}, {"1400", 1400}, {"1500", 1500}, {"1600", 1600},
    {"1700", 1700}, {"1800", 1800}, {"1900", 1900}, {"2000", 2000},
};
// clang-format on
// clang-format off
const TListItem kRpmHigh[] = {
    {"3000", 3000}, {"3500", 3500}, {"4000", 4000}, {"4500", 4500}, {"5000", 5000}, {"5500", 5500},
    {"6000", 6000}, {"6500", 6500}, {"7000", 7000}, {"7500", 7500}, {"8000", 8000},
};
// clang-format on
// clang-format off
const TListItem kLoadHigh[] = {
    {"50%", 50}, {"55%", 55}, {"60%", 60}, {"65%", 65}, {"70%", 70}, {"75%", 75}, {"80%", 80}, {"85%", 85},
    {"90%", 90}, {"95%", 95},
};
// clang-format on
// clang-format off
const TListItem kGasTempLow[] = {
    {"-10", 217}, {"-9", 215}, {"-8", 213}, {"-7", 211}, {"-6", 209}, {"-5", 207}, {"-4", 205}, {"-3", 203},
    {"-2", 200}, {"-1", 198}, {"0", 195}, {"1", 193}, {"2", 191}, {"3", 188}, {"4", 186}, {"5", 183},
    {"6", 181}, {"7", 178}, {"8", 175}, {"9", 172}, {"10", 170},
};
// clang-format on
// clang-format off
const TListItem kReducerTempLow[] = {
    {"20", 142}, {"25", 127}, {"30", 114}, {"35", 100}, {"40", 88}, {"45", 77}, {"50", 67}, {"55", 58},
    {"60", 51}, {"65", 44}, {"70", 38}, {"75", 33}, {"80", 28},
};
// clang-format on
// clang-format off
const TListItem kLoadPercent[] = {
    {"20", 20}, {"25", 25}, {"30", 30}, {"35", 35}, {"40", 40}, {"45", 45}, {"50", 50}, {"55", 55},
    {"60", 60}, {"65", 65}, {"70", 70}, {"75", 75}, {"80", 80}, {"85", 85}, {"90", 90}, {"95", 95},
};
// clang-format on
// clang-format off
const TListItem kHeatingTemp[] = {
    {"-5", 207}, {"0", 196}, {"5", 183}, {"10", 169}, {"15", 156}, {"20", 142}, {"25", 128}, {"30", 114},
    {"35", 101}, {"40", 88}, {"45", 77}, {"50", 67}, {"55", 58}, {"60", 50}, {"65", 44}, {"70", 37},
    {"75", 33}, {"80", 28},
};
// clang-format on
const TListItem kOverlapCycles[] = {
    {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5},
};
// clang-format off
const TListItem kTicksMs[] = {
    {"1", 187}, {"2", 374}, {"3", 561}, {"4", 748}, {"5", 935}, {"6", 1122}, {"7", 1309}, {"8", 1496},
    {"9", 1683}, {"10", 1870},
};
// clang-format on
// clang-format off
const TListItem kEnrichmentRpm[] = {
    {"1000", 1000}, {"1100", 1100}, {"1200", 1200}, {"1300", 1300}, {"1400", 1400}, {"1500", 1500},
    {"2000", 2000}, {"2200", 2200}, {"2500", 2500}, {"2700", 2700}, {"3000", 3000}, {"3200", 3200},
    {"3500", 3500},
};
// clang-format on
// clang-format off
const TListItem kMazdaPercent[] = {
    {"-100", -100}, {"-95", -95}, {"-90", -90}, {"-85", -85}, {"-80", -80}, {"-75", -75}, {"-70", -70},
    {"-65", -65}, {"-60", -60}, {"-55", -55}, {"-50", -50}, {"-45", -45}, {"-40", -40}, {"-35", -35},
    {"-30", -30}, {"-25", -25}, {"-20", -20}, {"-15", -15}, {"-10", -10}, {"-5", -5}, {"0", 0}, {"5", 5},
    {"10", 10}, {"15", 15}, {"20", 20}, {"25", 25}, {"30", 30}, {"35", 35}, {"40", 40}, {"45", 45},
    {"50", 50},
};
// clang-format on
// clang-format off
const TListItem kPreinjectionPressure[] = {
    {"1,6", 160}, {"1,7", 170}, {"1,8", 179}, {"1,9", 188}, {"2", 198}, {"2,1", 207}, {"2,2", 217},
    {"2,3", 226},
};
// clang-format on
// clang-format off
const TListItem kWorkPressure[] = {
    {"0,70", 76}, {"0,80", 85}, {"0,90", 94}, {"1,00", 104}, {"1,10", 113}, {"1,20", 123}, {"1,30", 132},
    {"1,40", 141}, {"1,50", 151}, {"1,60", 160}, {"1,70", 170}, {"1,80", 179}, {"1,90", 188}, {"2,00", 198},
};
// clang-format on
const TListItem kInjSystem[] = {{"INNY", 0}, {"SEKWENCYJNY", 1}, {"PÓŁSEKWENCYJNY", 2}, {"FULLGROUP", 3}};
// Items pair the shown text with the stored value. For these enumeration lists the value is the
// raw code the field holds.
const TListItem kEngineType[] = {{"STANDARD", 0}, {"TURBO", 1}};
const TListItem kLevelSensor[] = {{"Rezerwa", 0}, {"ZRV NIVO", 1}, {"AEB 1050", 2}, {"0-90", 3}};
const TListItem kReducer[] = {
    {"INNY", 0}, {"ZRV ORION", 1}, {"ZRV ORION TURBO", 2}, {"ZRV LYRA", 3}, {"ZRV LYRA TURBO", 4},
};
// The RPM source codes 0..3 cover the full range of the 2-bit RPMsource field.
const TListItem kRpmSource[] = {
    {"1 cewka na 1 cylinder", 0},
    {"DIS - podwójna cewka", 1},
    {"Obrotomierz", 2},
    {"Obrotomierz 2", 3},
};
const TListItem kRpmSourceType[] = {{"Wtryskiwacze benzynowe", 0}, {"RPM", 1}};
// Codes start at 1, so a stored 0 matches no item and FindListRow returns -1 for it.
const TListItem kLambdaType[] = {
    {"0 - 1 V", 1},   {"0 - 5 V +", 2}, {"0 - 5 V -", 3},
    {"5 - 0 V +", 4}, {"5 - 0 V -", 5}, {"0,8 - 1,6 V", 6},
};
const TListItem kFuel[] = {{"LPG", 0}, {"CNG", 1}};
// There is no item for 7, so a count of 7 has no row.
const TListItem kInjectorCount[] = {{"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}, {"8", 8}};
// The older family's page offers two sensors; the wizard names codes 1 to 4 from its own table.
const TListItem kPressureSensorOld[] = {{"TX-10", 1}, {"TX-20/30", 2}};

// Arguments are the name, the items, an item count and CompareBits. Most lists pass their full
// size and CompareBits 0, so the whole value is compared.
const TValueList LSwitchTemp{"switch temperature", kSwitchTemp, static_cast<uint8_t>(std::size(kSwitchTemp)),
                             0};
// Built with a count of 9 of the array's 14 items, so only 400..2000 can be found or chosen.
// CompareBits 14 matches the 14-bit RPM field: 56100 (0xDB24) masked to 14 bits is 6948, so a
// stored 6948 finds the "400" row.
const TValueList LSwitchRpm{"switch RPM", kSwitchRpm, 9, 14};
const TValueList LEmulatorDelay{"emulator switch delay", kEmulatorDelay,
                                static_cast<uint8_t>(std::size(kEmulatorDelay)), 0};
const TValueList LPostValveDelay{"early valve opening", kPostValveDelay,
                                 static_cast<uint8_t>(std::size(kPostValveDelay)), 0};
const TValueList LLowPressure{"low pressure", kLowPressure, static_cast<uint8_t>(std::size(kLowPressure)), 0};
const TValueList LLowPressureTime{"low pressure time", kLowPressureTime,
                                  static_cast<uint8_t>(std::size(kLowPressureTime)), 0};
const TValueList LMicroInjectionTime{"micro-injection limit", kMicroInjectionTime,
                                     static_cast<uint8_t>(std::size(kMicroInjectionTime)), 0};
// Count 21 of 26 items, so only "1,5" to "3,5" can be found or chosen.
const TValueList LNozzle{"nozzle", kNozzle, 21, 0};
const TValueList LRpmLow{"return below RPM", kRpmLow, static_cast<uint8_t>(std::size(kRpmLow)), 0};
const TValueList LRpmHigh{"return above RPM", kRpmHigh, static_cast<uint8_t>(std::size(kRpmHigh)), 0};
const TValueList LLoadHigh{"return above load", kLoadHigh, static_cast<uint8_t>(std::size(kLoadHigh)), 0};
const TValueList LGasTempLow{"return below gas temperature", kGasTempLow,
                             static_cast<uint8_t>(std::size(kGasTempLow)), 0};
const TValueList LReducerTempLow{"reducer temperature with load", kReducerTempLow,
                                 static_cast<uint8_t>(std::size(kReducerTempLow)), 0};
const TValueList LLoadPercent{"load", kLoadPercent, static_cast<uint8_t>(std::size(kLoadPercent)), 0};
// Count 10 of 18 items, so only "-5" to "40" can be found or chosen.
const TValueList LHeatingTemp{"gas injector heating", kHeatingTemp, 10, 0};
const TValueList LOverlapCycles{"fuel overlap cycles", kOverlapCycles,
                                static_cast<uint8_t>(std::size(kOverlapCycles)), 0};
const TValueList LTicksMs{"time", kTicksMs, static_cast<uint8_t>(std::size(kTicksMs)), 0};
const TValueList LEnrichmentRpm{"enrichment RPM", kEnrichmentRpm,
                                static_cast<uint8_t>(std::size(kEnrichmentRpm)), 0};
const TValueList LMazdaPercent{"enrichment percentage", kMazdaPercent,
                               static_cast<uint8_t>(std::size(kMazdaPercent)), 0};
const TValueList LPreinjectionPressure{"preinjection pressure", kPreinjectionPressure,
                                       static_cast<uint8_t>(std::size(kPreinjectionPressure)), 0};
const TValueList LWorkPressure{"working pressure", kWorkPressure,
                               static_cast<uint8_t>(std::size(kWorkPressure)), 0};
const TValueList LInjSystem{"injection system", kInjSystem, static_cast<uint8_t>(std::size(kInjSystem)), 0};
const TValueList LEngineType{"engine type", kEngineType, static_cast<uint8_t>(std::size(kEngineType)), 0};
const TValueList LLevelSensor{"level sensor", kLevelSensor, static_cast<uint8_t>(std::size(kLevelSensor)), 0};
const TValueList LReducer{"reducer", kReducer, static_cast<uint8_t>(std::size(kReducer)), 0};
const TValueList LRpmSource{"RPM source", kRpmSource, static_cast<uint8_t>(std::size(kRpmSource)), 0};
const TValueList LRpmSourceType{"RPM source type", kRpmSourceType,
                                static_cast<uint8_t>(std::size(kRpmSourceType)), 0};
const TValueList LLambdaType{"lambda type", kLambdaType, static_cast<uint8_t>(std::size(kLambdaType)), 0};
const TValueList LFuel{"fuel", kFuel, static_cast<uint8_t>(std::size(kFuel)), 0};
const TValueList LInjectorCount{"injector count", kInjectorCount,
                                static_cast<uint8_t>(std::size(kInjectorCount)), 0};
// Codes 1 and 2 only; a stored 0, or a code above 2, finds no row.
const TValueList LPressureSensorOld{"pressure sensor", kPressureSensorOld,
                                    static_cast<uint8_t>(std::size(kPressureSensorOld)), 0};

// Order within a source follows the controller's layout.
// clang-format off
const TConfigField kFields[] = {
    // derived channel counts
    {"InjSW", &D::InjSW, S::Derived, 0, 0, 8, B, &LInjectorCount},
    {"InjHW", &D::InjHW, S::Derived, 28, 0, 8, B},

    // base block, reply of command 0x03 (firmware 0x14/0x15)
    {"T", &D::T, S::BaseBlock, 2, 0, 8, O, &LSwitchTemp},
    {"RPM", &D::RPM, S::BaseBlock, 3, 0, 14, O, &LSwitchRpm},
    {"InjType", &D::InjType, S::BaseBlock, 5, 0, 2, O},
    {"ReserveType", &D::ReserveType, S::BaseBlock, 5, 2, 2, O, &LLevelSensor},
    {"FuelType", &D::FuelType, S::BaseBlock, 5, 4, 1, O, &LFuel},
    {"RPMsource", &D::RPMsource, S::BaseBlock, 5, 5, 2, O, &LRpmSource},
    {"EngineType", &D::EngineType, S::BaseBlock, 5, 7, 1, O, &LEngineType},
    {"InjMask", &D::InjMask, S::BaseBlock, 6, 0, 8, O},

    // configuration block, reply of 0xD8 and request of 0xD9 (firmware 0x30)
    {"InjType", &D::InjType, S::ConfigBlock, 2, 0, 2, N},
    {"FuelType", &D::FuelType, S::ConfigBlock, 2, 4, 1, N, &LFuel},
    {"RPMsource", &D::RPMsource, S::ConfigBlock, 2, 5, 2, N, &LRpmSource},
    {"EngineType", &D::EngineType, S::ConfigBlock, 2, 7, 1, N, &LEngineType},
    {"InjMask", &D::InjMask, S::ConfigBlock, 3, 0, 8, N},
    {"LambdaType", &D::LambdaType, S::ConfigBlock, 4, 0, 3, N, &LLambdaType},
    {"PetrolInjPlusControl", &D::PetrolInjPlusControl, S::ConfigBlock, 4, 3, 1, N},
    {"NoSeqential", &D::NoSeqential, S::ConfigBlock, 4, 4, 1, N},
    {"RPMSourceType", &D::RPMSourceType, S::ConfigBlock, 4, 5, 1, N, &LRpmSourceType},
    {"ExternalEmulator", &D::ExternalEmulator, S::ConfigBlock, 4, 6, 1, N},
    {"CapTieEnabled", &D::CapTieEnabled, S::ConfigBlock, 4, 7, 1, N},
    {"SemiGasControl", &D::SemiGasControl, S::ConfigBlock, 5, 0, 1, N},
    {"MicroInjection", &D::MicroInjection, S::ConfigBlock, 5, 1, 1, N},
    {"HemiEngine", &D::HemiEngine, S::ConfigBlock, 5, 2, 1, N},
    {"TuningMode", &D::TuningMode, S::ConfigBlock, 5, 3, 1, N},
    {"MasterMode", &D::MasterMode, S::ConfigBlock, 5, 7, 1, N},
    {"T", &D::T, S::ConfigBlock, 6, 0, 8, N, &LSwitchTemp},
    {"RPM", &D::RPM, S::ConfigBlock, 7, 0, 14, N, &LSwitchRpm},
    {"InjTypeName", &D::InjTypeName, S::ConfigBlock, 9, 0, 8, N},
    {"EngineCubicCapacity", &D::EngineCubicCapacity, S::ConfigBlock, 10, 0, 16, N},
    {"Power", &D::Power, S::ConfigBlock, 12, 0, 16, N},
    {"IdleHotTb", &D::IdleHotTb, S::ConfigBlock, 14, 0, 16, N},
    {"InjSystemType", &D::InjSystemType, S::ConfigBlock, 16, 0, 8, N, &LInjSystem},
    {"RedType", &D::RedType, S::ConfigBlock, 17, 0, 8, N, &LReducer},
    {"NozzleSize", &D::NozzleSize, S::ConfigBlock, 18, 0, 8, N, &LNozzle},
    {"EmulatorSwitchDelay", &D::EmulatorSwitchDelay, S::ConfigBlock, 19, 0, 16, N, &LEmulatorDelay},
    {"PostValveDelay", &D::PostValveDelay, S::ConfigBlock, 21, 0, 16, N, &LPostValveDelay},
    {"LowPD", &D::LowPD, S::ConfigBlock, 23, 0, 8, N, &LLowPressureTime},
    {"LowPT", &D::LowPT, S::ConfigBlock, 24, 0, 8, N, &LLowPressure},
    {"MicroInjectionTime", &D::MicroInjectionTime, S::ConfigBlock, 25, 0, 8, N, &LMicroInjectionTime},
    {"PressureSensorType", &D::PressureSensorType, S::ConfigBlock, 26, 0, 8, N},

    // byte parameters
    {"LambdaType", &D::LambdaType, S::ByteParam, 1, 0, 4, B, &LLambdaType},
    {"InjTypeName", &D::InjTypeName, S::ByteParam, 2, 0, 8, B},
    {"LowPD", &D::LowPD, S::ByteParam, 3, 0, 8, B, &LLowPressureTime},
    {"LowPT", &D::LowPT, S::ByteParam, 4, 0, 8, B, &LLowPressure},
    {"PetrolInjPlusControl", &D::PetrolInjPlusControl, S::ByteParam, 5, 0, 1, B},
    {"NoSeqential", &D::NoSeqential, S::ByteParam, 7, 0, 1, B},
    {"RPMSourceType", &D::RPMSourceType, S::ByteParam, 8, 0, 1, B, &LRpmSourceType},
    {"NozzleSize", &D::NozzleSize, S::ByteParam, 10, 0, 8, B, &LNozzle},
    {"RedType", &D::RedType, S::ByteParam, 11, 0, 8, B, &LReducer},
    {"InjSystemType", &D::InjSystemType, S::ByteParam, 12, 0, 8, B, &LInjSystem},
    {"SemiGasControl", &D::SemiGasControl, S::ByteParam, 16, 0, 1, B},
    {"MicroInjection", &D::MicroInjection, S::ByteParam, 17, 0, 1, B},
    {"HemiEngine", &D::HemiEngine, S::ByteParam, 18, 0, 1, B},
    {"MapRPMRange", &D::MapRPMRange, S::ByteParam, 19, 0, 8, B},
    {"ExternalEmulator", &D::ExternalEmulator, S::ByteParam, 20, 0, 1, B},
    {"TuningMode", &D::TuningMode, S::ByteParam, 21, 0, 1, B},
    {"PanelLED", &D::PanelLED, S::ByteParam, 22, 0, 1, B},
    {"MicroInjectionTime", &D::MicroInjectionTime, S::ByteParam, 23, 0, 8, B, &LMicroInjectionTime},
    {"MasterMode", &D::MasterMode, S::ByteParam, 27, 0, 1, B},
    {"PressureSensorType", &D::PressureSensorType, S::ByteParam, 28, 0, 8, B, &LPressureSensorOld},
    {"AlwaysStartOnGas", &D::AlwaysStartOnGas, S::ByteParam, 29, 0, 1, O},
    {"LoadP>val", &D::LoadPgtVal, S::ByteParam, 29, 0, 8, N, &LLoadHigh},
    {"RPMWireNotConnect", &D::RPMWireNotConnect, S::ByteParam, 30, 0, 1, O},
    {"WorkPress", &D::WorkPress, S::ByteParam, 30, 0, 8, N, &LWorkPressure},
    {"RPM<", &D::RPMlt, S::ByteParam, 31, 0, 1, N},
    {"RPM>", &D::RPMgt, S::ByteParam, 31, 1, 1, N},
    {"LoadP>", &D::LoadPgt, S::ByteParam, 31, 2, 1, N},
    {"PreinjMode", &D::PreinjMode, S::ByteParam, 31, 3, 1, N},
    {"AlWorkOnGas", &D::AlWorkOnGas, S::ByteParam, 31, 4, 1, N},
    {"RisingT", &D::RisingT, S::ByteParam, 31, 5, 1, N},
    {"AdaptationMode", &D::AdaptationMode, S::ByteParam, 31, 6, 1, N},
    {"Tgas<", &D::Tgaslt, S::ByteParam, 31, 7, 1, N},
    {"GasTempSensorInFlow", &D::GasTempSensorInFlow, S::ByteParam, 32, 0, 1, N},
    {"ReserveType", &D::ReserveType, S::ByteParam, 33, 0, 8, N, &LLevelSensor},
    {"Param34", &D::Param34, S::ByteParam, 34, 0, 8, N},
    {"Tgas<val", &D::TgasltVal, S::ByteParam, 35, 0, 8, N, &LGasTempLow},
    {"UseOnIdleModel", &D::UseOnIdleModel, S::ByteParam, 37, 0, 1, N},
    {"Tred<&Load", &D::TredltAndLoad, S::ByteParam, 37, 2, 1, N},
    {"RPMWireNotConnect", &D::RPMWireNotConnect, S::ByteParam, 37, 3, 1, N},
    {"FuelOverlap", &D::FuelOverlap, S::ByteParam, 37, 4, 1, N},
    {"GasInjHeating", &D::GasInjHeating, S::ByteParam, 37, 5, 1, N},
    {"PreinjectionProcessDuringCutOff", &D::PreinjectionProcessDuringCutOff, S::ByteParam, 37, 6, 1, N},
    {"Tred<&Load_Tredval", &D::TredltAndLoad_Tredval, S::ByteParam, 38, 0, 8, N, &LReducerTempLow},
    {"Tred<&Load_Lval", &D::TredltAndLoad_Lval, S::ByteParam, 39, 0, 8, N, &LLoadPercent},
    {"MaxCyclesMixedFuel", &D::MaxCyclesMixedFuel, S::ByteParam, 40, 0, 8, N, &LOverlapCycles},
    {"MinTredForGasInjHeating", &D::MinTredForGasInjHeating, S::ByteParam, 42, 0, 8, N, &LHeatingTemp},
    {"Tgas<&Load_Lval", &D::TgasltAndLoad_Lval, S::ByteParam, 43, 0, 8, N, &LLoadPercent},
    {"MinPressDuringCuttOffForPreinjections", &D::MinPressDuringCuttOffForPreinjections, S::ByteParam, 44, 0, 8, N,
     &LPreinjectionPressure},
    {"TgasCorType", &D::TgasCorType, S::ByteParam, 45, 0, 8, N},
    {"RPMCorType", &D::RPMCorType, S::ByteParam, 46, 0, 8, N},
    {"MazdaEnrichmentPercentage", &D::MazdaEnrichmentPercentage, S::ByteParam, 49, 0, 8, N, &LMazdaPercent},
    {"PreinjectionsDuringCutOffForLowRPMEnabled", &D::PreinjectionsDuringCutOffForLowRPMEnabled, S::ByteParam, 50, 0, 1, N},
    {"MazdaIgnitionTypeCorrEnabled", &D::MazdaIgnitionTypeCorrEnabled, S::ByteParam, 50, 1, 1, N},

    // word parameters
    {"Power", &D::Power, S::WordParam, 6, 0, 16, B},
    {"EngineCubicCapacity", &D::EngineCubicCapacity, S::WordParam, 7, 0, 16, B},
    {"IdleHotTb", &D::IdleHotTb, S::WordParam, 8, 0, 16, B},
    {"EmulatorSwitchDelay", &D::EmulatorSwitchDelay, S::WordParam, 9, 0, 16, B, &LEmulatorDelay},
    {"PostValveDelay", &D::PostValveDelay, S::WordParam, 10, 0, 16, B, &LPostValveDelay},
    {"RPM<val", &D::RPMltVal, S::WordParam, 11, 0, 16, N, &LRpmLow},
    {"RPM>val", &D::RPMgtVal, S::WordParam, 12, 0, 16, N, &LRpmHigh},
    {"Markers", &D::Markers, S::WordParam, 14, 0, 16, N},
    {"MaxTimeMixedFuel", &D::MaxTimeMixedFuel, S::WordParam, 16, 0, 16, N, &LTicksMs},
    {"MaxRpmForEnrichmentDuringCutOff", &D::MaxRpmForEnrichmentDuringCutOff, S::WordParam, 18, 0, 16, N,
     &LEnrichmentRpm},
    {"InjTimeForEnrichmentDuringCutOff", &D::InjTimeForEnrichmentDuringCutOff, S::WordParam, 19, 0, 16, N, &LTicksMs},

    // level-sensor threshold sets
    {"PW0", &D::PW0, S::Thresholds1, 2, 0, 8, B},
    {"PW1", &D::PW1, S::Thresholds1, 3, 0, 8, B},
    {"PW2", &D::PW2, S::Thresholds1, 4, 0, 8, B},
    {"PW3", &D::PW3, S::Thresholds1, 5, 0, 8, B},
    {"0900", &D::Thr0900, S::Thresholds2, 2, 0, 8, B},
    {"0901", &D::Thr0901, S::Thresholds2, 3, 0, 8, B},
    {"0902", &D::Thr0902, S::Thresholds2, 4, 0, 8, B},
    {"0903", &D::Thr0903, S::Thresholds2, 5, 0, 8, B},
};
// clang-format on

bool InFamily(const TConfigField& f, uint8_t family) { return (f.Families & family) != 0; }

// Gives a mask of the low bits set, for example 3 gives 0x7 and 14 gives 0x3FFF. Widths of 32 or
// more return all ones, because shifting 1u by 32 is undefined.
uint32_t WidthMask(uint8_t bits) { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u); }

// A row wider than 8 bits occupies two bytes in a block, high byte at Number and low byte at
// Number+1, and is composed as a full 16-bit word.
bool IsWordRow(const TConfigField& f) { return f.Bits > 8; }

// Injector count per mask.
constexpr std::array<std::pair<uint8_t, uint8_t>, 5> kMaskCounts{
    {{0x07, 3}, {0x0F, 4}, {0x1F, 5}, {0x3F, 6}, {0xFF, 8}}};
// Hardware channels per read-only value 28.
constexpr std::array<uint8_t, 4> kChannelCounts{0, 4, 6, 8};
// Items of the injector-count list each hardware offers.
constexpr std::array<std::pair<uint8_t, int>, 3> kCountItemsPerHardware{{{4, 2}, {6, 4}, {8, 5}}};

}  // namespace

// The whole table, in declaration order, for every family and source.
std::span<const TConfigField> ConfigFields() { return kFields; }

// Returns the first row with this key that has a list, whatever its family. A key whose first row
// has no list keeps searching, so PressureSensorType finds LPressureSensorOld on its
// byte-parameter row.
const TValueList* ValueListOf(std::string_view key) {
    for (const auto& f : kFields)
        if (f.List != nullptr && key == f.Key) return f.List;
    return nullptr;
}

// Returns the index of the first item equal to value under the list's mask, or -1. Both sides are
// taken as 32-bit unsigned, so a negative value matches only when its full two's-complement
// pattern matches: -100 finds the "-100" item, but a raw byte 156 does not.
int FindListRow(const TValueList& list, int32_t value) {
    const uint32_t mask = list.CompareBits == 0 ? 0xFFFFFFFFu : WidthMask(list.CompareBits);
    for (size_t i = 0; i < list.Items.size(); ++i)
        if ((static_cast<uint32_t>(list.Items[i].Value) & mask) == (static_cast<uint32_t>(value) & mask))
            return static_cast<int>(i);
    return -1;
}

// Any row outside the list, including the -1 from FindListRow, yields fallback.
int32_t ListValue(const TValueList& list, int row, int32_t fallback) {
    if (row < 0 || static_cast<size_t>(row) >= list.Items.size()) return fallback;
    return list.Items[static_cast<size_t>(row)].Value;
}

// Tells how many leading items of the injector-count list a hardware channel count offers. 4
// channels give 2 items (3, 4), 6 give 4 items (3..6) and 8 give all 5. Any other count returns
// -1.
int CountItemsForHardware(uint8_t injHW) {
    for (const auto& [hw, items] : kCountItemsPerHardware)
        if (hw == injHW) return items;
    return -1;
}

// Firmware with no known profile gets FamilyNone. No row then passes InFamily unless FamilyNone
// shares a bit with its mask.
uint8_t FamilyOf(uint8_t firmwareVersion) {
    const TFamilyProfile* profile = ProfileOf(firmwareVersion);
    return profile ? profile->FieldFamily : uint8_t{FamilyNone};
}

// The family matters because one key can have several rows. "T" is a base-block row for the older
// family and a configuration-block row for firmware 0x30, so each family finds its own layout.
const TConfigField* FindConfigField(std::string_view key, uint8_t family) {
    for (const auto& f : kFields)
        if (InFamily(f, family) && key == f.Key) return &f;
    return nullptr;
}

// Visits the pointer-to-member alternative held in the reference, reads that member from data and
// converts it to int32_t.
int32_t GetFieldValue(const TZefroData& data, const TFieldRef& field) {
    return std::visit([&](auto member) -> int32_t { return static_cast<int32_t>(data.*member); }, field);
}

// The value is cast to the member's own type. An unsigned byte member keeps only the low 8 bits,
// so 300 becomes 44.
void SetFieldValue(TZefroData& data, const TFieldRef& field, int32_t value) {
    std::visit(
        [&](auto member) {
            using V = std::remove_reference_t<decltype(data.*member)>;
            data.*member = static_cast<V>(value);
        },
        field);
}

namespace {

// Takes Bits bits starting at Shift. With base-block byte 5 = 0xB6, InjType is 0xB6 & 3 = 2,
// ReserveType is (0xB6 >> 2) & 3 = 1, FuelType is (0xB6 >> 4) & 1 = 1 and EngineType is 1.
void StoreBits(TZefroData& data, const TConfigField& f, uint32_t raw) {
    const uint32_t value = (raw >> f.Shift) & WidthMask(f.Bits);
    // A signed byte field takes the byte's two's-complement value.
    if (std::holds_alternative<int8_t TZefroData::*>(f.Field))
        SetFieldValue(data, f.Field, static_cast<int8_t>(static_cast<uint8_t>(value)));
    else
        SetFieldValue(data, f.Field, static_cast<int32_t>(value));
}

// A narrow row is masked to its width and then shifted into place, so FuelType 1 with shift 4
// gives 0x10. A value wider than its bits loses the upper bits instead of spilling into
// neighbouring fields.
uint32_t ComposeBits(const TZefroData& data, const TConfigField& f) {
    const auto value = static_cast<uint32_t>(GetFieldValue(data, f.Field));
    // A word goes out whole: RPM's 14 bits are what reading keeps, the list's values use all 16.
    return (value & WidthMask(IsWordRow(f) ? 16 : f.Bits)) << f.Shift;
}

// Calls fn, in table order, for every row with this source, number and family. Several rows can
// share one number: byte parameter 31 holds eight 1-bit flags.
template <typename F>
void ForEachRow(uint8_t family, ESource source, uint8_t number, F&& fn) {
    for (const auto& f : kFields)
        if (f.Source == source && f.Number == number && InFamily(f, family)) fn(f);
}

}  // namespace

// Byte parameters 29 and 30 each have an older-family row and a 0x30 row, so the family decides
// whether the byte is read as a flag or as a list value.
void StoreByteParam(TZefroData& data, uint8_t number, uint8_t value) {
    const uint8_t family = FamilyOf(data.FirmwareVersion);
    // A device that does not report its pressure sensor: its hardware variant tells it.
    constexpr uint8_t kPressureSensorParam = 28;
    // On such devices the received byte is ignored. Variant 0 gives sensor 1, variants 1 and 2
    // give sensor 2, and any other variant leaves PressureSensorType unchanged.
    if (number == kPressureSensorParam && HasFeature(data, EFeature::PressureSensorByVariant)) {
        if (data.Variant == 0) data.PressureSensorType = 1;
        if (data.Variant == 1 || data.Variant == 2) data.PressureSensorType = 2;
        return;
    }
    // Every row of the number is rewritten, so byte 31 = 0x05 sets RPM< and LoadP> to 1 and clears
    // the other six flags.
    ForEachRow(family, ESource::ByteParam, number, [&](const TConfigField& f) { StoreBits(data, f, value); });
}

void StoreWordParam(TZefroData& data, uint8_t number, uint16_t value) {
    // Stores into every word-parameter row of this number in the current family, using the same
    // bit extraction as the byte parameters.
    ForEachRow(FamilyOf(data.FirmwareVersion), ESource::WordParam, number,
               [&](const TConfigField& f) { StoreBits(data, f, value); });
}

uint8_t ComposeByteParam(const TZefroData& data, uint8_t number) {
    uint32_t value = 0;
    // Bits with no row stay 0: parameter 37 has no row at bit 1, so that bit is always sent as 0.
    // A number with no row in the family yields 0.
    ForEachRow(FamilyOf(data.FirmwareVersion), ESource::ByteParam, number,
               [&](const TConfigField& f) { value |= ComposeBits(data, f); });
    return static_cast<uint8_t>(value);
}

uint16_t ComposeWordParam(const TZefroData& data, uint8_t number) {
    uint32_t value = 0;
    // A word row is masked to 16 bits before being OR-ed, so each row contributes a full word.
    ForEachRow(FamilyOf(data.FirmwareVersion), ESource::WordParam, number,
               [&](const TConfigField& f) { value |= ComposeBits(data, f); });
    return static_cast<uint16_t>(value);
}

// Rows are not filtered by family, only by source. Number indexes the frame directly, so the
// offsets include the reply's leading bytes. A row whose bytes lie past the frame's end is skipped
// and its field keeps its old value.
void StoreBlock(TZefroData& data, ESource block, std::span<const uint8_t> frame) {
    for (const auto& f : kFields) {
        if (f.Source != block) continue;
        const size_t last = f.Number + (IsWordRow(f) ? 1u : 0u);
        if (last >= frame.size()) continue;
        const uint32_t raw =
            IsWordRow(f) ? (uint32_t{frame[f.Number]} << 8) | frame[f.Number + 1] : frame[f.Number];
        StoreBits(data, f, raw);
    }
}

// Two passes are needed because several rows share a byte, as configuration byte 4 does with six
// fields. Zeroing inside the OR pass would erase bits that an earlier row had already placed.
// Bytes no row covers keep whatever the caller put in frame.
void ComposeBlock(const TZefroData& data, ESource block, std::span<uint8_t> frame) {
    // Bytes shared by several fields are built up from zero.
    for (const auto& f : kFields) {
        if (f.Source != block) continue;
        const size_t last = f.Number + (IsWordRow(f) ? 1u : 0u);
        if (last >= frame.size()) continue;
        frame[f.Number] = 0;
        if (IsWordRow(f)) frame[f.Number + 1] = 0;
    }
    for (const auto& f : kFields) {
        if (f.Source != block) continue;
        const size_t last = f.Number + (IsWordRow(f) ? 1u : 0u);
        if (last >= frame.size()) continue;
        const uint32_t bits = ComposeBits(data, f);
        if (IsWordRow(f)) {
            // The word's high byte goes to Number and its low byte to Number+1, matching
            // StoreBlock's read order.
            frame[f.Number] = static_cast<uint8_t>(frame[f.Number] | (bits >> 8));
            frame[f.Number + 1] = static_cast<uint8_t>(frame[f.Number + 1] | (bits & 0xFF));
        } else {
            frame[f.Number] = static_cast<uint8_t>(frame[f.Number] | bits);
        }
    }
}

// Only masks listed in kMaskCounts are known, for example 0x1F gives 5. Any other mask, such as
// 0x7F, returns 0.
uint8_t InjCountFromMask(uint8_t mask) {
    for (const auto& [m, count] : kMaskCounts)
        if (m == mask) return count;
    return 0;
}

// An unknown mask leaves InjSW as it was. With limitToHardware the count is clamped to InjHW, so
// mask 0xFF on 6-channel hardware gives 6.
void ApplyInjMask(TZefroData& data, bool limitToHardware) {
    if (const uint8_t count = InjCountFromMask(data.InjMask); count != 0) data.InjSW = count;
    if (limitToHardware && data.InjHW < data.InjSW) data.InjSW = data.InjHW;
}

// Value 0 gives 0 channels, 1 gives 4, 2 gives 6 and 3 gives 8. Values of 4 or more leave InjHW
// unchanged.
void ApplyChannelCount(TZefroData& data, uint16_t value) {
    if (value < kChannelCounts.size()) data.InjHW = kChannelCounts[value];
}

}  // namespace protocol
