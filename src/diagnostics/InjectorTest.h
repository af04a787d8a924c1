#pragma once
// The gas injector test as the program follows it: the controller tests the selected injectors
// one after the other and reports a cycle count for each; the counts are compared with each other,
// the set is graded, a correction in percent is proposed for every injector, and the proposals
// can be added to the controller's table of per-injector gas corrections (-20 % .. +20 %).
// Here: the grading, the proposals, the bars and markers of the test window, the copy into the
// table with its limits, and the exchanges with the controller as device sequences for the link
// thread. No Qt: the window shows what these give.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/ZefroData.h"

class TDataManager;

namespace diagnostics {

// The cycle count that stands for "no result".
inline constexpr uint16_t InjTestNoResult = 350;
// Identification byte 5 while the controller runs the test.
inline constexpr uint8_t InjTestStateRunning = 2;
// The range of the stored per-injector corrections, percent.
inline constexpr int GasInjCorrMin = -20;
inline constexpr int GasInjCorrMax = 20;
// The reducer must be at least this warm (degrees Celsius) to start or stop the test.
inline constexpr double InjTestMinReducerC = 60.0;
// A manifold pressure further than this (raw units) from the one at the start aborts the test.
inline constexpr int InjTestLoadChangeLimit = 10;
// The number of cylinders assumed without a link.
inline constexpr uint8_t InjTestOfflineCylinders = 4;

using TCorrections = std::array<double, MaxCylinders>;  // percent, injector 1 at index 0
using TCorrTable = std::array<int, MaxCylinders>;       // the stored table, percent

// ---- Grading

enum class EInjTestGrade : int {
    None = 0,            // no injector to grade
    InNorm = 1,          // every correction below 5 %
    ToCorrect = 2,       // the worst below 20 %
    ToReplace = 3,       // the worst 20 % or more
    ValveCorrupted = 4,  // no injector gave a result
};

struct TInjTestEvaluation {
    EInjTestGrade Grade = EInjTestGrade::None;
    int Reference = 0;  // 1-based: the injector whose count is closest to the mean
    TCorrections Corrections{};
};

// InjTestEvaluate over the counts of injectors 1 to n (n = counts.size(), at most 8): the
// reference is the injector closest to the mean (the lower-numbered one on a tie); each
// correction is (count - reference count) / reference count x 100, 0 when the reference count is
// 0; an injector's class is 1 below 5 %, 2 below 20 %, otherwise 3; the grade is the highest class.
// A slower injector (more cycles) gets a positive correction.
TInjTestEvaluation InjTestEvaluate(std::span<const uint16_t> counts);

// What the window shows when the results are ready: ValveCorrupted when every count is the
// no-result value (the evaluation is not run), else the evaluation. The corrections are those of
// the evaluation, zeros for ValveCorrupted.
TInjTestEvaluation InjTestResult(std::span<const uint16_t> counts);

// The language key and built-in text of a grade: "strValveMayBeCorrupted" (4),
// "strGasInjToReplaced" (3), "strGasInjToCorrect" (2), "strGasInjInNorm" (any other).
struct TGradeText {
    const char* Key;
    const char* Polish;
};
TGradeText GradeText(EInjTestGrade grade);

// A proposal as the window shows it: the rounded percent followed by "%" ("-4%", "20%").
std::string CorrectionText(double percent);

// ---- The window's bars and markers

// The cycle bar: 1000 / count for a count from 1 to 349, 0 otherwise.
double CycleBarValue(uint16_t count);
// The time bar: round(10 000 000 / time) / 10 for a non-zero time, 0 otherwise.
double TimeBarValue(uint32_t time);

enum class EMarkerColour { Green, Red };
// Marker of injector i (1-based) while the window refreshes: while the test runs and the
// injector's box is checked, green for one tested already, green/red blinking (by blink) for the
// one under test (0-based underTest), red for those to come; red in every other case.
EMarkerColour MarkerColour(int injector, bool running, bool checked, uint8_t underTest, bool blink);

// The start mask: bit i - 1 for every checked box i (1..8).
uint8_t InjTestMask(const std::array<bool, MaxCylinders>& checked);

// Whether the manifold pressure moved far enough from the reference to abort the test.
bool LoadChanged(uint8_t referencePcol, uint8_t currentPcol);

// ---- The correction table

// The table's entry as a percent: the controller keeps it as a signed byte.
int StoredCorrection(uint8_t raw);
// Limits a percent to -20 .. +20.
int LimitCorrection(int percent);
// The copy of the proposals ("&Przepisz korekty"): for injectors 1 to n the table's value plus
// the proposal, rounded and limited to the table's range; 0 for injectors n + 1 to 8.
TCorrTable CopyProposals(const TCorrTable& table, const TCorrections& proposals, int n);

// ---- Exchanges with the controller (on the link thread)

// One refresh's reads: test result A (0x90, the times), test result B (0x91, the counts, the
// results-ready flag and the injector under test), identification byte 5 (the test state) and
// read-only value 36 (the progress).
struct TInjTestStatus {
    bool Ok = false;  // every reply arrived
    uint16_t Progress = 0;
};
TInjTestStatus ReadInjTest(TDataManager& manager);

// The view of one refresh that the window draws, taken from the record.
struct TInjTestView {
    int Cylinders = 0;  // n
    bool Running = false;
    bool ResultsReady = false;
    uint8_t UnderTest = 0;  // 0-based
    std::array<uint16_t, MaxCylinders> Counts{};
    std::array<uint32_t, MaxCylinders> Times{};
};
TInjTestView InjTestViewOf(const TZefroData& data);

// Start: the test with mask (0x92); then the manifold pressure read (0x22) for the watchdog's
// reference, also when the controller refused. Started: the controller confirmed the start.
struct TInjTestStart {
    bool Started = false;
    uint8_t ReferencePcol = 0;
};
TInjTestStart StartInjTest(TDataManager& manager, uint8_t mask);
// Stop: the work-type command with value 0.
bool StopInjTest(TDataManager& manager);

// Reads the reducer temperature anew (the main readings) and tells whether it allows a start or
// stop; a failed read judges the record's last value.
bool ReducerWarmEnough(TDataManager& manager);
bool ReducerWarmEnough(uint8_t tredRaw);

// The correction table: read (0x93) into the record; the window's values for injectors 1 to n,
// zeros for the rest, into the record and written (0x94).
bool ReadGasInjCorrections(TDataManager& manager);
TCorrTable GasInjCorrections(const TZefroData& data);
bool WriteGasInjCorrections(TDataManager& manager, const TCorrTable& table, int n);

}  // namespace diagnostics
