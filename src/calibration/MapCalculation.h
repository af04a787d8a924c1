#pragma once
// The model calculated from the maps: the calculated points (for each gas-map point, X the petrol
// time the petrol map shows at its pressure, Y the gas time the current model gave for the petrol
// time measured on gas), the fits that bend the model through them ("Ustaw model"), and a fresh
// Model2 built from the idle points. Plain functions on values; nothing here talks to the
// controller.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calibration/MapData.h"
#include "calibration/ModelPoints.h"

namespace calibration {

// ---- Helpers

// The least-squares line through (x, y) pairs. Not Defined when it has no unique answer (fewer
// than two points, or all at one x).
struct TLineFit {
    double Slope = 0.0;
    double Intercept = 0.0;
    bool Defined = false;
    double At(double x) const { return Slope * x + Intercept; }
};
TLineFit FitLine(std::span<const TPointMs> points);

// Model1: the segment (1..4) of a time, the enrichment E(t) in percent, the gas time.
int Model1Segment(double t, const TModel1Values& model);
double Model1Enrichment(double t, const TModel1Values& model);
double Model1GasTime(double tb, const TModel1Values& model);

// Model2: the value at t of the straight line through the two drawn points around t (extended
// past the last one). Empty points give 0.
double Model2CurveValue(std::span<const TPointMs> points, double t);

// ---- Calculated points

// Why a calculation or a fit gave nothing; each has its language key for the message.
enum class ECalcProblem : uint8_t {
    None,
    NoPoints,            // "strNoPoints": both maps empty
    NoGasPoints,         // "strNoGasPoints"
    NotEnoughPetrol,     // "strNotEnoughPetrolPoints": fewer than 4
    NotEnoughGas,        // "strNotEnoughGasPoints": fewer than 4
    OnePressure,         // the petrol points (or gas points) all lie at one pressure: no fit
    NoSegmentFit,        // Model1: no gas point found a segment with more than two petrol points
    NoCalculatedPoints,  // a fit with nothing to fit to
};
const char* ProblemKey(ECalcProblem problem);
// The Polish text shown when the language file lacks the key.
const char* ProblemText(ECalcProblem problem);
// Warning box (the stored-map calculation, the fits) or the check's plain message. The stored-map
// calculation shows every problem in a warning box, "strNotEnoughGasPoints" among them.
bool ProblemIsWarning(ECalcProblem problem, bool storedMap = false);

struct TCalculated {
    std::vector<TPointMs> Points;  // empty with a problem
    ECalcProblem Problem = ECalcProblem::None;
};

// Both maps hold at least four points.
ECalcProblem CheckMapPoints(const TMap& petrol, const TMap& gas);

// The older family: fits of petrol time over pressure for all petrol points and per Model1
// segment; each gas point's X from its segment's fit when that segment has more than two petrol
// points, else from the overall fit; Y = the Model1 gas time of its own time, enriched at X. The
// points are kept only when some gas point used a segment fit.
TCalculated MapCalculateModel(const TMap& petrol, const TMap& gas, const TModel1Values& model);

// The current family: six time classes of 5 ms up to 30 ms; a class's own petrol fit when it has
// at least three petrol points, else the overall one; Y = the Model2 curve value at the gas time.
TCalculated MapCalculateModel2(const TMap& petrol, const TMap& gas, std::span<const TPointMs> model);

// The current family with a stored map: the petrol times of the first table's bins (gaps between
// valid bins filled linearly) as X; the gas point farthest off its line left out.
TCalculated MapG3CalculateModel2(const TMap& gas, const TStoredMap& stored, std::span<const TPointMs> model);

// Which calculation the current family uses: the stored map's when the controller offers it and
// the map is complete, or its zones are covered and the petrol map holds fewer than 20 points.
bool UseStoredMapCalculation(bool controllerOffers, const TStoredCoverage& coverage, int petrolCount);

// ---- Fits ("Ustaw model")

// Model1: the slope from all calculated points about the shift, then the curve's points segment by
// segment and the enrichments from them. Up-down positions in and out: shown holds the page's
// slope text, points and enrichments; the offset is the shift stepper's. The positions come out as
// calculated; the up-downs keep their own ranges. With no point fitted the enrichments stay.
struct TModel1Fit {
    ECalcProblem Problem = ECalcProblem::None;
    bool SlopeChanged = false;
    int SlopeStep = 0;  // round((m - 1) x 100)
    double Mult = 1.0;
    bool EnrichmentsChanged = false;
    std::array<int32_t, 4> E{};
};
TModel1Fit ModelSegmentsByCalculations(std::span<const TPointMs> calculated, const TModel1Values& shown,
                                       int slopeStep, int shiftStep);

// Model2: the model extended towards the largest calculated X, each point moved onto the line
// through the calculated points near it, later points scaled with the last one fitted.
struct TModel2Fit {
    ECalcProblem Problem = ECalcProblem::None;
    bool Changed = false;
    std::vector<TPointMs> Points;  // the model's drawn points after the fit
};
TModel2Fit ModelByCalculations(std::span<const TPointMs> calculated, std::span<const TPointMs> model,
                               double offset);

// ---- A new Model2 from the idle points

struct TIdleModelInput {
    std::vector<TPointMs> Model;  // the drawn points as read
    double Offset = 1.0;          // the shift text (1.0 when it is not a number)
    bool UseOnIdleModel = false;
    TPointMs P1;
    TPointMs P2;
    int Mode = 2;  // the idle points measured (2 from the page's button)
    bool Cng = false;
};
struct TIdleModel {
    std::vector<TPointMs> Points;
    TLine Extension;
    int SlopeStep = 0;
    int ShiftStep = 0;
    // With one idle point measured P2 is made from P1 and has to be sent (0xC1).
    bool IdlePointsChanged = false;
    TPointMs P2;
};
TIdleModel ModelFromIdlePoints(const TIdleModelInput& input);

}  // namespace calibration
