/*
 * Evaluates the gas injector test and wraps its device reads and commands. InjTestResult and
 * InjTestEvaluate turn per-injector counts into a reference injector, correction percentages and
 * the worst grade. Other helpers format results, scale bar values, colour the progress markers and
 * build the injector mask. The device functions read the test state, start and stop the test,
 * check the reducer temperature, and read or write the gas-injector correction table through the
 * manager's record.
 */
#include "diagnostics/InjectorTest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "protocol/DataManager.h"
#include "protocol/readings/Conversions.h"

namespace diagnostics {
namespace {

// The first reference distance: larger than any count can be from a mean.
constexpr double kFarDistance = 1099511627775.0;  // 2^40 - 1
// Limits on the absolute correction: below 5 % is in norm, below 20 % needs a correction, anything
// else means replacement.
constexpr double kInNormBelow = 5.0;
constexpr double kToCorrectBelow = 20.0;
// Identification byte 5: the test state; read-only value 36: the test's progress.
constexpr uint8_t kTestStateIdent = 5;
constexpr uint8_t kProgressValue = 36;
// The work type that stops every procedure.
constexpr uint8_t kStopWorkType = 0;

// The grade texts by grade; any grade outside 2..4 reads "in norm".
// clang-format off
constexpr TGradeText kGradeTexts[] = {
    {"strGasInjInNorm",        "Wtryskiwacze gazowe w normie."},
    {"strGasInjToCorrect",     "Wtryskiwacze gazowe wymagają korekty."},
    {"strGasInjToReplaced",    "Wtryskiwacze gazowe do wymiany."},
    {"strValveMayBeCorrupted", "Elektrozawór może być uszkodzony."},
};
// clang-format on

EInjTestGrade ClassOf(double correction) {
    // Only the size counts: -7.3 gives 7.3, which grades ToCorrect.
    const double size = std::fabs(correction);
    if (size < kInNormBelow) return EInjTestGrade::InNorm;
    if (size < kToCorrectBelow) return EInjTestGrade::ToCorrect;
    return EInjTestGrade::ToReplace;
}

std::span<const uint16_t> Limited(std::span<const uint16_t> counts) {
    // Counts beyond MaxCylinders are dropped.
    return counts.first(std::min<size_t>(counts.size(), MaxCylinders));
}

}  // namespace

TInjTestEvaluation InjTestEvaluate(std::span<const uint16_t> all) {
    const std::span<const uint16_t> counts = Limited(all);
    TInjTestEvaluation e;
    // With no counts the default evaluation is returned.
    if (counts.empty()) return e;
    double sum = 0;
    for (uint16_t c : counts) sum += c;
    const double mean = sum / static_cast<double>(counts.size());
    size_t r = 0;
    // The reference is the injector whose count is closest to the mean. The strict < keeps the
    // first of equally close ones. Counts 100, 110, 120 have mean 110, so the reference is
    // injector 2.
    double distance = kFarDistance;
    for (size_t i = 0; i < counts.size(); ++i) {
        const double d = std::fabs(counts[i] - mean);
        if (d < distance) distance = d, r = i;
    }
    e.Reference = static_cast<int>(r) + 1;
    const double ref = counts[r];
    for (size_t i = 0; i < counts.size(); ++i) {
        // Each correction is relative to the reference count: 100 against 110 gives -9.09 and 120
        // gives +9.09. A zero reference gives all zeros. The grade is the worst of all injectors.
        e.Corrections[i] = ref == 0 ? 0.0 : (counts[i] - ref) / ref * 100.0;
        e.Grade = std::max(e.Grade, ClassOf(e.Corrections[i]));
    }
    return e;
}

TInjTestEvaluation InjTestResult(std::span<const uint16_t> all) {
    const std::span<const uint16_t> counts = Limited(all);
    // Only when every count equals InjTestNoResult does the result become ValveCorrupted, with no
    // corrections. An empty span is passed on to evaluation.
    const bool noResult = !counts.empty() && std::all_of(counts.begin(), counts.end(),
                                                         [](uint16_t c) { return c == InjTestNoResult; });
    if (!noResult) return InjTestEvaluate(counts);
    TInjTestEvaluation e;
    e.Grade = EInjTestGrade::ValveCorrupted;
    return e;
}

TGradeText GradeText(EInjTestGrade grade) {
    switch (grade) {
        case EInjTestGrade::ToCorrect: return kGradeTexts[1];
        case EInjTestGrade::ToReplace: return kGradeTexts[2];
        case EInjTestGrade::ValveCorrupted: return kGradeTexts[3];
        // InNorm and any other grade use the first text.
        default: return kGradeTexts[0];
    }
}

// lround rounds halves away from zero: 9.09 gives "9%" and -9.5 gives "-10%".
std::string CorrectionText(double percent) { return std::to_string(std::lround(percent)) + "%"; }

// 1000 / count, so 250 gives 4.0. A zero count or a no-result count gives 0.
double CycleBarValue(uint16_t count) { return count != 0 && count < InjTestNoResult ? 1000.0 / count : 0.0; }

double TimeBarValue(uint32_t time) {
    // Rounded to one decimal: a time of 3000 gives 3333.33, which rounds to 3333, then 333.3. A
    // zero time gives 0.
    return time != 0 ? static_cast<double>(std::llround(10'000'000.0 / time)) / 10.0 : 0.0;
}

EMarkerColour MarkerColour(int injector, bool running, bool checked, uint8_t underTest, bool blink) {
    if (!running || !checked) return EMarkerColour::Red;
    // underTest is 0-based and injectors are 1-based. With underTest 2, injectors 1 and 2 are
    // green, 3 blinks, and 4 and above are red.
    const int current = underTest + 1;
    if (injector < current) return EMarkerColour::Green;
    if (injector == current) return blink ? EMarkerColour::Green : EMarkerColour::Red;
    return EMarkerColour::Red;
}

uint8_t InjTestMask(const std::array<bool, MaxCylinders>& checked) {
    uint8_t mask = 0;
    for (size_t i = 0; i < checked.size(); ++i)
        if (checked[i]) mask = static_cast<uint8_t>(mask | (1u << i));
    return mask;
}

bool LoadChanged(uint8_t referencePcol, uint8_t currentPcol) {
    // The subtraction is done in int, so it cannot wrap. Only a difference strictly above the
    // limit counts as changed.
    return std::abs(int{referencePcol} - int{currentPcol}) > InjTestLoadChangeLimit;
}

// The raw byte is read as signed: 0xF6 gives -10.
int StoredCorrection(uint8_t raw) { return static_cast<int8_t>(raw); }

int LimitCorrection(int percent) { return std::clamp(percent, GasInjCorrMin, GasInjCorrMax); }

TCorrTable CopyProposals(const TCorrTable& table, const TCorrections& proposals, int n) {
    TCorrTable out{};
    for (int i = 0; i < std::min(n, MaxCylinders); ++i) {
        const auto k = static_cast<size_t>(i);
        // Table value plus proposal, rounded and then clamped. Entries from n on stay 0.
        out[k] = LimitCorrection(static_cast<int>(std::lround(table[k] + proposals[k])));
    }
    return out;
}

TInjTestStatus ReadInjTest(TDataManager& manager) {
    TInjTestStatus s;
    // All three reads run even when an earlier one fails, and the progress is read as well.
    const bool times = manager.ReadInjTestValues();
    const bool counts = manager.ReadInjTestTimes();
    const bool state = manager.ReadIdentByte(kTestStateIdent);
    s.Progress = manager.ReadValue(kProgressValue);
    // The value read answers 0 on failure; the link state tells.
    s.Ok = times && counts && state && manager.Link.LinkOk;
    return s;
}

TInjTestView InjTestViewOf(const TZefroData& data) {
    TInjTestView v;
    // The count is clamped to MaxCylinders. Counts and times are taken from index 1 of the
    // record's arrays.
    v.Cylinders = std::min<int>(data.InjSW, MaxCylinders);
    v.Running = data.AutocalState == InjTestStateRunning;
    v.ResultsReady = data.InjTestStatus[0] != 0;
    v.UnderTest = data.InjTestStatus[2];
    for (size_t k = 0; k < v.Counts.size(); ++k) {
        v.Counts[k] = data.InjTestTimes[k + 1];
        v.Times[k] = data.InjTestValues[k + 1];
    }
    return v;
}

TInjTestStart StartInjTest(TDataManager& manager, uint8_t mask) {
    TInjTestStart s;
    s.Started = manager.InjTestControl(mask);
    // The manifold is read right after the start command. Its PcolRaw becomes the reference that
    // LoadChanged compares against.
    manager.ReadManifold();
    s.ReferencePcol = manager.Data().PcolRaw;
    return s;
}

// Stopping is a fuel switch to work type 0.
bool StopInjTest(TDataManager& manager) { return manager.SwitchFuel(kStopWorkType); }

bool ReducerWarmEnough(uint8_t tredRaw) { return readings::Temperature(tredRaw) >= InjTestMinReducerC; }

bool ReducerWarmEnough(TDataManager& manager) {
    // The main readings are refreshed first, so TredRaw is current.
    manager.ReadMainReadings();
    return ReducerWarmEnough(manager.Data().TredRaw);
}

bool ReadGasInjCorrections(TDataManager& manager) { return manager.ReadGasInjTable(); }

TCorrTable GasInjCorrections(const TZefroData& data) {
    TCorrTable t{};
    for (size_t k = 0; k < t.size(); ++k) t[k] = StoredCorrection(data.InjCorr[k + 1]);
    return t;
}

bool WriteGasInjCorrections(TDataManager& manager, const TCorrTable& table, int n) {
    TZefroData& d = manager.Data();
    for (int i = 0; i < MaxCylinders; ++i) {
        // Entries from n on are written as 0. Each value is clamped and stored as a
        // two's-complement byte, so -10 becomes 0xF6, in InjCorr[1 ...]. The record changes before
        // the write, so it holds the new table even if the write fails.
        const int value = i < n ? LimitCorrection(table[static_cast<size_t>(i)]) : 0;
        d.InjCorr[i + 1] = static_cast<uint8_t>(static_cast<int8_t>(value));
    }
    return manager.WriteGasInjTable();
}

}  // namespace diagnostics
