/*
 * Builds the model page's chart from a TModel. ModelValue is the straight line, and SegmentPoint
 * lifts it at each segment time by that segment's enrichment. ModelCurve joins the start point,
 * the four segment points and, when there is one, the extension to the chart's edge. ModelOf and
 * PutModel copy the four model fields between the record and a TModel.
 */
#include "legacy/calc/OxelModel.h"

#include <cmath>

namespace oxel {

TModel ModelOf(const TZefroData& d) { return {d.Mult, d.Offset, d.P, d.E}; }

void PutModel(TZefroData& d, const TModel& model) {
    d.Mult = model.Mult;
    d.Offset = model.Offset;
    d.P = model.P;
    d.E = model.E;
}

TModel WithStandardSegments(TModel model) {
    model.P = StandardP;
    model.E = StandardE;
    return model;
}

TModel FactoryModel() { return {1.0, 1.0, StandardP, StandardE}; }

double ModelValue(const TModel& model, double petrolMs) { return model.Mult * petrolMs + model.Offset; }

std::array<TChartPoint, 2> BaseLine(const TModel& model) {
    return {{{0.0, ModelValue(model, 0.0)}, {ChartEndMs, ModelValue(model, ChartEndMs)}}};
}

namespace {

// The k-th segment point (from 0): the model raised by the segment's enrichment.
TChartPoint SegmentPoint(const TModel& model, size_t k) {
    const double x = model.P[k];
    // Example: Mult 1, Offset 1, P 10 and E 20 give (10, 1.2 × 11 = 13.2).
    return {x, (1.0 + model.E[k] / 100.0) * ModelValue(model, x)};
}

}  // namespace

std::optional<TChartPoint> ExtensionPoint(const TModel& model) {
    // The negated comparison also yields no point when P4 is 20 or more.
    if (!(model.P[3] < ChartEndMs)) return std::nullopt;
    const TChartPoint third = SegmentPoint(model, 2);
    const TChartPoint fourth = SegmentPoint(model, 3);
    if (model.P[3] == model.P[2]) return TChartPoint{ChartEndMs, fourth.Y};
    // Example: Mult 1, Offset 1, P 5, 10, 15, 18 and no enrichment give third (15, 16), fourth
    // (18, 19) and slope 1, so the extension is (20, 21).
    const double slope = (fourth.Y - third.Y) / (fourth.X - third.X);
    return TChartPoint{ChartEndMs, fourth.Y + (ChartEndMs - fourth.X) * slope};
}

std::vector<TChartPoint> ModelCurve(const TModel& model) {
    std::vector<TChartPoint> curve{{0.0, ModelValue(model, 0.0)}};
    for (size_t k = 0; k < model.P.size(); ++k) curve.push_back(SegmentPoint(model, k));
    if (const auto extension = ExtensionPoint(model)) curve.push_back(*extension);
    return curve;
}

std::optional<TChartPoint> LivePoint(const TZefroData& d) {
    // The check uses injector 1's own time, while the point itself uses the averages.
    if (!(InjectionMs(d.PetrolTime[0]) < ChartEndMs)) return std::nullopt;
    const double petrol = AveragePetrolMs(d);
    return TChartPoint{petrol, d.FuelState == FuelGas ? AverageGasMs(d) : 0.5};
}

// lround rounds halves away from zero: Mult 1.25 gives 25, 0.8 gives −20, and SlopeOfSpin(25)
// returns 1.25.
int SlopeSpinPosition(double mult) { return static_cast<int>(std::lround(mult * 100.0 - 100.0)); }

double SlopeOfSpin(int position) { return position * 0.01 + 1.0; }

}  // namespace oxel
