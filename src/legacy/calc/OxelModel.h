#pragma once
// Oxel's injection model as the model page shows it: the model's values apart from the record (the
// page's fields), the chart's base line, model curve and live point, the slope's percentage spin
// and the standard settings. No Qt.

#include <array>
#include <optional>
#include <vector>

#include "legacy/core/OxelData.h"

namespace oxel {

// The model: gas time = Mult × petrol time + Offset, raised by Ek % at the segment time Pk.
struct TModel {
    double Mult = 1.0;
    double Offset = 1.0;
    std::array<int, 4> P{5, 10, 15, 20};  // segment times, whole ms
    std::array<int, 4> E{};               // enrichments, whole %

    bool operator==(const TModel&) const = default;
};

// The standard segment times and enrichments ("Standardowe ustawienia").
constexpr std::array<int, 4> StandardP{5, 10, 15, 20};
constexpr std::array<int, 4> StandardE{0, 0, 0, 0};

TModel ModelOf(const TZefroData& d);
void PutModel(TZefroData& d, const TModel& model);

// The standard settings: the segment times and enrichments set, the slope and offset kept.
TModel WithStandardSegments(TModel model);
// The factory model: the standard segments with slope 1.0 and offset 1.0.
TModel FactoryModel();

// f(t) = Mult × t + Offset.
double ModelValue(const TModel& model, double petrolMs);

struct TChartPoint {
    double X;
    double Y;
    bool operator==(const TChartPoint&) const = default;
};

// The chart's right edge: petrol time 20 ms.
constexpr double ChartEndMs = 20.0;

// From (0, f(0)) to (20, f(20)).
std::array<TChartPoint, 2> BaseLine(const TModel& model);
// (0, f(0)), then (Pk, (1 + Ek / 100) × f(Pk)) for k = 1..4, then the extension point when there
// is one.
std::vector<TChartPoint> ModelCurve(const TModel& model);
// While P4 is below 20: the point at x = 20 that continues the line from the third point through
// the fourth; level with the fourth when P3 equals P4 (the line has no slope to continue).
std::optional<TChartPoint> ExtensionPoint(const TModel& model);

// The live point while injector 1's petrol time is below 20 ms: (average petrol time, average gas
// time) on gas, (average petrol time, 0.5) otherwise.
std::optional<TChartPoint> LivePoint(const TZefroData& d);

// The slope as the percentage spin shows it: round(Mult × 100 − 100); and back: position × 0.01 + 1.
int SlopeSpinPosition(double mult);
double SlopeOfSpin(int position);

}  // namespace oxel
