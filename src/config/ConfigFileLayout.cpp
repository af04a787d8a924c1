/*
 * Holds the two key tables of the configuration file, kOldRows and k30Rows, and hands out one of
 * them by layout. Each row ties a section and key to a value kind, a default, a first revision, a
 * place in the record, an accepted range and a default rule. Rows are consumed in array order, so
 * the order of an array is the order in which keys are written and read. Moving a row therefore
 * changes the file, and it also changes which earlier values a rule-based default can see. An
 * indexed row stands for a run of keys whose names KeyName builds from the row's stem, index and
 * suffix.
 */
#include "config/ConfigFileLayout.h"

#include <iterator>

namespace config {

namespace {

using D = TZefroData;
using K = EKeyKind;
using R = EDefaultRule;
// Rows whose value is a configuration field take F as their access. As an empty tag it carries no
// location, so the key's own name is what finds the field.
constexpr TConfigKey F{};  // the configuration field of the same key

// Ranges of the values the program accepts where the record field would take more: the model's
// slope and bank multiplier, offsets in ms, Model1 segment points in ms and enrichments in percent,
// idle points in ms (X up to the chart's 30 ms, Y up to the idle block's 35 ms), raw model point
// ticks and stored map words.
constexpr double kMultMin = 0.1, kMultMax = 10.0;
// Offset and CorrectionOffset both accept -10 ... 10. CorrectionMult takes 0 ... 10 rather than
// Mult's 0.1 ... 10, so a correction multiplier of 0.05 is accepted where a slope of 0.05 is not.
constexpr double kOffsetMin = -10.0, kOffsetMax = 10.0;
// Only the older table has the segment rows: P1 to P4 are bounded to 0 ... 30 and E1 to E4 to -100
// ... 100, so an E1 of -150 falls outside the accepted values.
constexpr double kSegmentMax = 30.0, kEnrichment = 100.0;
// P1X and P2X share the 0 ... 30 bound and P1Y and P2Y the 0 ... 35 bound; the rows' defaults of
// 3, 4, 6 and 7 all sit inside them.
constexpr double kIdleXMax = 30.0, kIdleYMax = 35.0;
// kWordMax bounds M2XP, M2YP and the three MapG3_ families. kByteMax bounds CorrectionMask,
// CMActive and InjCorr.
constexpr double kWordMax = 65535.0, kByteMax = 255.0;
// CPS, CTG, CRPM and CPCOL take -128 ... 127. MazdaEnrichmentPercentage is also Signed, but its
// Min equals its Max, so it falls back to its field's own range.
constexpr double kSignedMin = -128.0, kSignedMax = 127.0;

// clang-format off
const TKeyRow kOldRows[] = {
    {"Info", "SaveDate", K::Text, 0, 'A', EInfoText::SaveDate},
    {"Info", "Ver",      K::Text, 0, 'A', EInfoText::Ver},
    {"Info", "CompTime", K::Text, 0, 'A', EInfoText::CompTime},
    {"Info", "CompDate", K::Text, 0, 'A', EInfoText::CompDate},
    {"Info", "SoftVer",  K::Text, 0, 'A', EInfoText::SoftVer},

    {"Config", "InjSW",               K::Integer, 4,     'A', F},
    {"Config", "InjHW",               K::Integer, 4,     'A', F},
    {"Config", "EngineType",          K::Integer, 0,     'A', F},
    {"Config", "EngineCubicCapacity", K::Integer, 0,     'A', F},
    {"Config", "Power",               K::Integer, 66,    'A', F},
    {"Config", "InjSystemType",       K::Integer, 0,     'A', F},
    {"Config", "IdleHotTb",           K::Integer, 0,     'A', F},
    {"Config", "FuelType",            K::Flag,    0,     'A', F},
    {"Config", "InjTypeName",         K::Integer, 0,     'A', F},
    {"Config", "InjType",             K::Integer, 0,     'A', F},
    {"Config", "RedType",             K::Integer, 0,     'A', F},
    {"Config", "NozzleSize",          K::Integer, 6,     'A', F},
    {"Config", "RPMsource",           K::Integer, 0,     'A', F},
    {"Config", "RPMSourceType",       K::Flag,    0,     'A', F},
    {"Config", "ReserveType",         K::Integer, 1,     'A', F},
    {"Config", "PW0",                 K::Integer, 200,   'A', F},
    {"Config", "PW1",                 K::Integer, 143,   'A', F},
    {"Config", "PW2",                 K::Integer, 92,    'A', F},
    {"Config", "PW3",                 K::Integer, 40,    'A', F},
    {"Config", "0900",                K::Integer, 21,    'A', F},
    {"Config", "0901",                K::Integer, 47,    'A', F},
    {"Config", "0902",                K::Integer, 61,    'A', F},
    {"Config", "0903",                K::Integer, 72,    'A', F},
    // T was once kept as a decimal number: the shortest form of a whole number is the integer.
    {"Config", "T",                   K::Integer, 97,    'A', F},
    {"Config", "RPM",                 K::Integer, 56100, 'A', F},
    {"Config", "EmulatorSwitchDelay", K::Integer, 500,   'A', F},
    {"Config", "PostValveDelay",      K::Integer, 1,     'A', F},
    {"Config", "LowPT",               K::Integer, 38,    'A', F},
    {"Config", "LowPD",               K::Integer, 5,     'A', F},
    {"Config", "NoSeqential",         K::Flag,    0,     'A', F},
    {"Config", "SemiGasControl",      K::Flag,    0,     'A', F},
    {"Config", "MicroInjection",      K::Flag,    0,     'A', F},
    {"Config", "MicroInjectionTime",  K::Integer, 14,    'A', F},
    {"Config", "HemiEngine",          K::Flag,    0,     'A', F},
    {"Config", "TuningMode",          K::Flag,    0,     'A', F},
    {"Config", "MasterMode",          K::Flag,    0,     'A', F},
    {"Config", "LambdaType",          K::Integer, 0,     'A', F},
    {"Config", "PressureSensorType",  K::Integer, 2,     'A', F},

    {"Model", "Mult",             K::Decimal, 1.0, 'A', &D::Mult,             kMultMin,   kMultMax,   0, 0, "", R::Fixed, true},
    {"Model", "Offset",           K::Decimal, 1.0, 'A', &D::Offset,           kOffsetMin, kOffsetMax, 0, 0, "", R::Fixed, true},
    {"Model", "P1",               K::Integer, 5,   'A', &D::P1,               0, kSegmentMax,         0, 0, "", R::Fixed, true},
    {"Model", "P2",               K::Integer, 10,  'A', &D::P2,               0, kSegmentMax,         0, 0, "", R::Fixed, true},
    {"Model", "P3",               K::Integer, 15,  'A', &D::P3,               0, kSegmentMax,         0, 0, "", R::Fixed, true},
    {"Model", "P4",               K::Integer, 20,  'A', &D::P4,               0, kSegmentMax,         0, 0, "", R::Fixed, true},
    {"Model", "E1",               K::Integer, 0,   'A', &D::E1,               -kEnrichment, kEnrichment, 0, 0, "", R::Fixed, true},
    {"Model", "E2",               K::Integer, 0,   'A', &D::E2,               -kEnrichment, kEnrichment, 0, 0, "", R::Fixed, true},
    {"Model", "E3",               K::Integer, 0,   'A', &D::E3,               -kEnrichment, kEnrichment, 0, 0, "", R::Fixed, true},
    {"Model", "E4",               K::Integer, 0,   'A', &D::E4,               -kEnrichment, kEnrichment, 0, 0, "", R::Fixed, true},
    {"Model", "CorrectionMult",   K::Decimal, 1.0, 'A', &D::CorrectionMult,   0, kMultMax,            0, 0, "", R::Fixed, true},
    {"Model", "CorrectionOffset", K::Decimal, 0.0, 'A', &D::CorrectionOffset, kOffsetMin, kOffsetMax, 0, 0, "", R::Fixed, true},
    {"Model", "CorrectionMask",   K::Integer, 0,   'A', &D::CorrectionMask,   0, kByteMax,            0, 0, "", R::Fixed, true},
};

// This table uses revision letters past 'A', so GasInjHeating ('C') or AdaptationMode ('D') is
// written and read only from that revision on. A key in both tables can have another default here,
// such as NozzleSize 20 against 6. WorkPress and GasTempSensorInFlow come before the Model rows
// whose StandardTable and ByLocation defaults use them. Families over the same indices interleave:
// M2XP0, M2YP0, M2XP1 ...; CPS1, CTG1, CRPM1, CPS2 ...; MapG3_0_0, MapG3_0_1, MapG3_0_2, MapG3_1_0
// ..., where each suffix picks a MapG3 column. CPCOL follows other rows, so it runs alone.
// CMActive, the correction families, the MapG3_ families and InjCorr leave Model false.
const TKeyRow k30Rows[] = {
    {"Info", "SaveDate", K::Text, 0, 'A', EInfoText::SaveDate},
    {"Info", "Ver",      K::Text, 0, 'A', EInfoText::Ver},
    {"Info", "CompTime", K::Text, 0, 'A', EInfoText::CompTime},
    {"Info", "CompDate", K::Text, 0, 'A', EInfoText::CompDate},
    {"Info", "SoftVer",  K::Text, 0, 'A', EInfoText::SoftVer},

    {"Config", "FuelType",             K::Flag,    0,     'A', F},
    {"Config", "InjSW",                K::Integer, 4,     'A', F},
    {"Config", "InjHW",                K::Integer, 4,     'A', F},
    {"Config", "EngineCubicCapacity",  K::Integer, 0,     'A', F},
    {"Config", "Power",                K::Integer, 66,    'A', F},
    {"Config", "InjSystemType",        K::Integer, 1,     'A', F},
    {"Config", "EngineType",           K::Integer, 0,     'A', F},
    {"Config", "NozzleSize",           K::Integer, 20,    'A', F},
    {"Config", "InjTypeName",          K::Integer, 0,     'A', F},
    {"Config", "InjType",              K::Integer, 0,     'A', F},
    {"Config", "PressureSensorType",   K::Integer, 3,     'A', F},
    {"Config", "GasTempSensorInFlow",  K::Flag,    1,     'A', F},
    {"Config", "ReserveType",          K::Integer, 1,     'A', F},
    {"Config", "PanelLED",             K::Flag,    0,     'A', F},
    {"Config", "PW0",                  K::Integer, 200,   'A', F},
    {"Config", "PW1",                  K::Integer, 143,   'A', F},
    {"Config", "PW2",                  K::Integer, 92,    'A', F},
    {"Config", "PW3",                  K::Integer, 40,    'A', F},
    {"Config", "0900",                 K::Integer, 21,    'A', F},
    {"Config", "0901",                 K::Integer, 47,    'A', F},
    {"Config", "0902",                 K::Integer, 61,    'A', F},
    {"Config", "0903",                 K::Integer, 72,    'A', F},
    {"Config", "RedType",              K::Integer, 0,     'A', F},
    {"Config", "RPMsource",            K::Integer, 0,     'A', F},
    {"Config", "RPMSourceType",        K::Flag,    0,     'A', F},
    {"Config", "WorkPress",            K::Integer, 104,   'A', F},
    {"Config", "IdleHotTb",            K::Integer, 0,     'A', F},
    {"Config", "LambdaType",           K::Integer, 0,     'A', F},
    {"Config", "T",                    K::Integer, 97,    'A', F},
    {"Config", "RisingT",              K::Flag,    1,     'A', F},
    {"Config", "RPM",                  K::Integer, 56100, 'A', F},
    {"Config", "EmulatorSwitchDelay",  K::Integer, 500,   'A', F},
    {"Config", "LowPT",                K::Integer, 47,    'A', F},
    {"Config", "LowPD",                K::Integer, 4,     'A', F},
    {"Config", "RPM<",                 K::Flag,    0,     'A', F},
    {"Config", "RPM<val",              K::Integer, 400,   'A', F},
    {"Config", "RPM>",                 K::Flag,    0,     'A', F},
    {"Config", "RPM>val",              K::Integer, 8000,  'A', F},
    {"Config", "LoadP>",               K::Flag,    0,     'A', F},
    {"Config", "LoadP>val",            K::Integer, 90,    'A', F},
    {"Config", "TuningMode",           K::Flag,    0,     'A', F},
    {"Config", "Tgas<",                K::Flag,    0,     'A', F},
    {"Config", "Tgas<val",             K::Integer, 195,   'A', F},
    {"Config", "NoSeqential",          K::Flag,    0,     'A', F},
    {"Config", "MicroInjection",       K::Flag,    0,     'A', F},
    {"Config", "MicroInjectionTime",   K::Integer, 14,    'A', F},
    {"Config", "HemiEngine",           K::Flag,    0,     'A', F},
    {"Config", "PetrolInjPlusControl", K::Flag,    0,     'A', F},
    {"Config", "ExternalEmulator",     K::Flag,    0,     'A', F},
    {"Config", "PostValveDelay",       K::Integer, 1,     'A', F},
    {"Config", "SemiGasControl",       K::Flag,    0,     'A', F},
    {"Config", "MasterMode",           K::Flag,    0,     'A', F},
    {"Config", "PreinjMode",           K::Flag,    0,     'A', F},
    {"Config", "AlWorkOnGas",          K::Flag,    0,     'A', F},
    {"Config", "RPMWireNotConnect",               K::Flag,    0,   'C', F},
    {"Config", "PreinjectionProcessDuringCutOff", K::Flag,    1,   'C', F},
    {"Config", "GasInjHeating",                   K::Flag,    0,   'C', F},
    {"Config", "MinTredForGasInjHeating",         K::Integer, 156, 'C', F},
    {"Config", "FuelOverlap",                     K::Flag,    0,   'C', F},
    {"Config", "MaxCyclesMixedFuel",              K::Integer, 1,   'C', F},
    {"Config", "MaxTimeMixedFuel",                K::Integer, 748, 'C', F},
    {"Config", "Tred<&Load",                      K::Flag,    0,   'C', F},
    {"Config", "Tred<&Load_Tredval",              K::Integer, 77,  'C', F},
    {"Config", "Tred<&Load_Lval",                 K::Integer, 50,  'C', F},
    {"Config", "MinPressDuringCuttOffForPreinjections", K::Integer, 226, 'D', F},
    {"Config", "Tgas<&Load_Lval",                       K::Integer, 50,  'D', F},
    {"Config", "AdaptationMode",                        K::Flag,    0,   'D', F},
    {"Config", "Markers",                               K::Integer, 0,   'D', F},
    {"Config", "PreinjectionsDuringCutOffForLowRPMEnabled", K::Flag,    0,    'F', F},
    {"Config", "InjTimeForEnrichmentDuringCutOff",          K::Integer, 748,  'F', F},
    {"Config", "MaxRpmForEnrichmentDuringCutOff",           K::Integer, 2500, 'F', F},
    {"Config", "MazdaIgnitionTypeCorrEnabled",              K::Flag,    0,    'F', F},
    {"Config", "MazdaEnrichmentPercentage",                 K::Signed,  0,    'F', F},

    {"Model", "Mult",             K::Decimal, 1.0, 'A', &D::Mult,             kMultMin,   kMultMax,   0, 0, "", R::Fixed, true},
    {"Model", "Offset",           K::Decimal, 1.0, 'A', &D::Offset,           kOffsetMin, kOffsetMax, 0, 0, "", R::Fixed, true},
    {"Model", "CorrectionMult",   K::Decimal, 1.0, 'A', &D::CorrectionMult,   0, kMultMax,            0, 0, "", R::Fixed, true},
    {"Model", "CorrectionOffset", K::Decimal, 0.0, 'A', &D::CorrectionOffset, kOffsetMin, kOffsetMax, 0, 0, "", R::Fixed, true},
    {"Model", "CorrectionMask",   K::Integer, 0,   'A', &D::CorrectionMask,   0, kByteMax,            0, 0, "", R::Fixed, true},
    {"Model", "M2XP", K::Integer, 0, 'A', TModelPointRef{&TModelPoint::X}, 0, kWordMax, 0, ModelPointCount, "", R::ModelPoint, true},
    {"Model", "M2YP", K::Integer, 0, 'A', TModelPointRef{&TModelPoint::Y}, 0, kWordMax, 0, ModelPointCount, "", R::ModelPoint, true},
    {"Model", "CMActive",         K::Integer, 3,   'A', &D::CMActive,         0, kByteMax},
    {"Model", "CPS",  K::Signed, 0, 'A', TCorrectionRef{&D::CPS},  kSignedMin, kSignedMax, 1, CorrectionCount, "", R::StandardTable},
    {"Model", "CTG",  K::Signed, 0, 'A', TCorrectionRef{&D::CTG},  kSignedMin, kSignedMax, 1, CorrectionCount, "", R::StandardTable},
    {"Model", "CRPM", K::Signed, 0, 'A', TCorrectionRef{&D::CRPM}, kSignedMin, kSignedMax, 1, CorrectionCount, "", R::StandardTable},
    {"Model", "P1X",            K::Decimal, 3.0, 'A', &D::P1X, 0, kIdleXMax, 0, 0, "", R::Fixed, true},
    {"Model", "P1Y",            K::Decimal, 4.0, 'A', &D::P1Y, 0, kIdleYMax, 0, 0, "", R::Fixed, true},
    {"Model", "P2X",            K::Decimal, 6.0, 'A', &D::P2X, 0, kIdleXMax, 0, 0, "", R::Fixed, true},
    {"Model", "P2Y",            K::Decimal, 7.0, 'A', &D::P2Y, 0, kIdleYMax, 0, 0, "", R::Fixed, true},
    {"Model", "UseOnIdleModel", K::Flag,    1,   'C', F,       0, 0,         0, 0, "", R::Fixed, true},
    {"Model", "TgasCorType",    K::Integer, 2,   'D', F,       0, 0,         0, 0, "", R::ByLocation, true},
    {"Model", "RPMCorType",     K::Integer, 1,   'D', F,       0, 0,         0, 0, "", R::Fixed, true},
    {"Model", "CPCOL", K::Signed, 0, 'F', TCorrectionRef{&D::CPCOL}, kSignedMin, kSignedMax, 1, CorrectionCount, "", R::StandardTable},

    {"Map", "MapRPMRange", K::Integer, 2, 'A', F, 0, 0, 0, 0, "", R::Fixed, true},
    {"Map", "MapG3_", K::Integer, 0, 'D', TStoredMapRef{0}, 0, kWordMax, 0, MapG3Rows, "_0"},
    {"Map", "MapG3_", K::Integer, 0, 'D', TStoredMapRef{1}, 0, kWordMax, 0, MapG3Rows, "_1"},
    {"Map", "MapG3_", K::Integer, 0, 'D', TStoredMapRef{2}, 0, kWordMax, 0, MapG3Rows, "_2"},

    {"GasInjCorr", "InjCorr", K::Integer, 0, 'D', TInjCorrRef{}, 0, kByteMax, 1, MaxCylinders},
};
// clang-format on

}  // namespace

// Returns a view of a static array, so the span stays valid for the whole run. True selects
// k30Rows and false selects kOldRows.
std::span<const TKeyRow> LayoutRows(bool family30) {
    if (family30) return k30Rows;
    return kOldRows;
}

// A single key ignores n. An indexed key appends n in decimal without padding, then the suffix, so
// CPS with 12 gives CPS12 and MapG3_ with 0 and _2 gives MapG3_0_2. The caller supplies n from
// First ... First + Count - 1; no bound is checked here.
std::string KeyName(const TKeyRow& row, int n) {
    // Count, not First, decides whether a row is indexed, so a family starting at 0, such as M2XP,
    // still takes an index.
    if (!IsIndexed(row)) return row.Key;
    // An empty Suffix adds nothing, which is the case for every indexed family except MapG3_.
    return row.Key + std::to_string(n) + row.Suffix;
}

}  // namespace config
