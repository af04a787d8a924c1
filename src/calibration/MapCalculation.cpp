#include "calibration/MapCalculation.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace calibration {

namespace {

// Petrol-time classes of the current family's calculation: upper bounds in ms; a time above the
// last bound belongs to no class.
constexpr std::array<double, 6> ClassBounds = {5.0, 10.0, 15.0, 20.0, 25.0, 30.0};
// A class (or a Model1 segment) needs this many petrol points for its own fit to be used.
constexpr size_t OwnFitPoints = 3;

// The stored map's first table as bins 0.05 bar apart from 0.2 bar for the calculation.
constexpr double StoredBinBase = 0.2;
constexpr double StoredBinStep = 0.05;

// Model2 fit: the window around a point is 0.8 .. 1.2 of its X, widened by 1 ms a side up to this
// many windows in all.
constexpr int FitWindows = 9;
// The model is extended towards the largest calculated X with a point this far below it, unless a
// point already lies within NearLargest below it.
constexpr double ExtendBelow = 0.5;
constexpr double NearLargest = 1.5;

// The Model1 fit takes the calculated points up to this far past a segment's end.
constexpr double SegmentOverlap = 2.0;

// A new model from the idle points ends at this petrol time.
constexpr double IdleModelEnd = 25.0;

struct TProblemRow {
    ECalcProblem Problem;
    const char* Key;
    const char* Text;
    bool Warning;
};
// clang-format off
constexpr TProblemRow ProblemRows[] = {
    {ECalcProblem::None,               "",                         "",                                                          false},
    {ECalcProblem::NoPoints,           "strNoPoints",              "Brak punktów mapy. Zbierz mapy benzyny i gazu podczas jazdy.", false},
    {ECalcProblem::NoGasPoints,        "strNoGasPoints",           "Brak punktów mapy gazu.",                                   true},
    {ECalcProblem::NotEnoughPetrol,    "strNotEnoughPetrolPoints", "Za mało punktów mapy benzyny (potrzebne co najmniej 4).",   false},
    {ECalcProblem::NotEnoughGas,       "strNotEnoughGasPoints",    "Za mało punktów mapy gazu (potrzebne co najmniej 4).",      false},
    {ECalcProblem::OnePressure,        "strMapOnePressure",
     "Wszystkie punkty mapy leżą przy jednym podciśnieniu - nie można z nich obliczyć nastaw. "
     "Zbierz punkty przy różnym obciążeniu silnika.",                                                                           false},
    {ECalcProblem::NoSegmentFit,       "strNoSegmentFit",
     "Żaden odcinek modelu nie ma więcej niż dwóch punktów mapy benzyny - nastawy nie zostały obliczone. "
     "Zbierz więcej punktów mapy benzyny.",                                                                                     false},
    {ECalcProblem::NoCalculatedPoints, "strNotEnoughGasPoints",    "Za mało punktów mapy gazu (potrzebne co najmniej 4).",      true},
};
// clang-format on

const TProblemRow& RowOf(ECalcProblem problem) {
    for (const auto& row : ProblemRows)
        if (row.Problem == problem) return row;
    return ProblemRows[0];
}

int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

// The class (0..5) of a petrol time, or -1 above the last bound.
int ClassOf(double t) {
    for (size_t i = 0; i < ClassBounds.size(); ++i)
        if (t <= ClassBounds[i]) return static_cast<int>(i);
    return -1;
}

// Map points as (pressure, time) pairs for a fit.
std::vector<TPointMs> PressureTime(const std::vector<TMapPoint>& points) {
    std::vector<TPointMs> pairs;
    pairs.reserve(points.size());
    for (const auto& p : points) pairs.push_back({p.Pressure, p.Time});
    return pairs;
}

// The stored map's petrol times per bin with the gaps between valid bins filled along the straight
// line between their neighbours; bins before the first and after the last valid one stay empty.
std::array<std::optional<double>, StoredMapBins> StoredPetrolTimes(const TStoredMap& stored) {
    std::array<std::optional<double>, StoredMapBins> v{};
    for (int i = 0; i < StoredMapBins; ++i) {
        const uint16_t word = stored.First[static_cast<size_t>(i)][0];
        if (BinValid(word)) v[static_cast<size_t>(i)] = BinMs(word);
    }
    for (int i = 1; i < StoredMapBins; ++i) {
        const auto at = static_cast<size_t>(i);
        if (v[at] || !v[at - 1]) continue;
        int next = i + 1;
        while (next < StoredMapBins && !v[static_cast<size_t>(next)]) ++next;
        if (next == StoredMapBins) break;
        const double prev = *v[at - 1];
        v[at] = prev + (*v[static_cast<size_t>(next)] - prev) / (next - i + 1);
    }
    return v;
}

// The value at x of the straight line through a and b; level with a when they share their x.
double LineAt(const TPointMs& a, const TPointMs& b, double x) {
    if (b.X == a.X) return a.Y;
    return a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X);
}

// Model2 fit, step 1: extends the model towards the largest calculated X c when c lies past the
// third point: the first point beyond c moves to c - 0.5 on its segment, or, being the last one, a
// new point is put there before it while the set has room. Nothing moves when a point already lies
// within 1.5 ms below c or none lies beyond it.
bool ExtendTowards(std::vector<TPointMs>& pts, double c) {
    if (pts.size() < 3 || c <= pts[2].X) return false;
    for (size_t j = 0; j < pts.size(); ++j) {
        const double x = pts[j].X;
        if (x > c - NearLargest && x <= c) return false;
        if (x <= c) continue;
        if (j == 0) return false;
        const TPointMs moved{c - ExtendBelow, LineAt(pts[j - 1], pts[j], c - ExtendBelow)};
        if (j + 1 < pts.size()) {
            pts[j] = moved;
            return true;
        }
        if (pts.size() >= static_cast<size_t>(ModelPointCount)) return false;
        pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(j), moved);
        return true;
    }
    return false;
}

// Model2 fit, step 2 for one point: the calculated points in a window around x, widened until it
// holds points on both sides of x; the value at x of their line, or nothing.
std::optional<double> FitNear(std::span<const TPointMs> calculated, double x) {
    double lo = 0.8 * x;
    double hi = 1.2 * x;
    for (int w = 0; w < FitWindows; ++w, lo -= 1.0, hi += 1.0) {
        std::vector<TPointMs> in;
        bool below = false;
        bool above = false;
        for (const auto& p : calculated) {
            if (p.X <= lo || p.X >= hi) continue;
            in.push_back(p);
            (p.X < x ? below : above) = true;
        }
        if (!below || !above) continue;
        const TLineFit line = FitLine(in);
        if (!line.Defined) return std::nullopt;
        return line.At(x);
    }
    return std::nullopt;
}

}  // namespace

// ---- Helpers

TLineFit FitLine(std::span<const TPointMs> points) {
    TLineFit fit;
    if (points.size() < 2) return fit;
    const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                              [](const TPointMs& a, const TPointMs& b) { return a.X < b.X; });
    if (lo->X == hi->X) return fit;
    // Sums about the means: the same line as the textbook sums, without their cancellation.
    const double n = static_cast<double>(points.size());
    double mx = 0.0;
    double my = 0.0;
    for (const auto& p : points) {
        mx += p.X;
        my += p.Y;
    }
    mx /= n;
    my /= n;
    double sxx = 0.0;
    double sxy = 0.0;
    for (const auto& p : points) {
        sxx += (p.X - mx) * (p.X - mx);
        sxy += (p.X - mx) * (p.Y - my);
    }
    if (sxx == 0.0) return fit;
    fit.Slope = sxy / sxx;
    fit.Intercept = my - fit.Slope * mx;
    fit.Defined = true;
    return fit;
}

int Model1Segment(double t, const TModel1Values& model) {
    for (size_t i = 0; i < 3; ++i)
        if (t <= model.P[i]) return static_cast<int>(i) + 1;
    return 4;
}

double Model1Enrichment(double t, const TModel1Values& model) {
    const int s = Model1Segment(t, model);
    const auto k = static_cast<size_t>(s - 1);
    if (s == 1) return model.P[0] == 0 ? model.E[0] : model.E[0] * t / model.P[0];
    // A segment of no width is level at its own enrichment; the last one continues past P4.
    const double width = model.P[k] - model.P[k - 1];
    if (width == 0.0) return model.E[k];
    return model.E[k - 1] + (t - model.P[k - 1]) * (model.E[k] - model.E[k - 1]) / width;
}

double Model1GasTime(double tb, const TModel1Values& model) {
    return (model.Mult * tb + model.Offset) * (1.0 + Model1Enrichment(tb, model) / 100.0);
}

double Model2CurveValue(std::span<const TPointMs> points, double t) {
    if (points.empty()) return 0.0;
    if (points.size() == 1) return points[0].Y;
    size_t j = 1;
    while (j + 1 < points.size() && points[j].X <= t) ++j;
    return LineAt(points[j - 1], points[j], t);
}

// ---- Calculated points

const char* ProblemKey(ECalcProblem problem) { return RowOf(problem).Key; }

const char* ProblemText(ECalcProblem problem) { return RowOf(problem).Text; }

bool ProblemIsWarning(ECalcProblem problem, bool storedMap) {
    return problem != ECalcProblem::None && (storedMap || RowOf(problem).Warning);
}

ECalcProblem CheckMapPoints(const TMap& petrol, const TMap& gas) {
    if (petrol.Points.empty() && gas.Points.empty()) return ECalcProblem::NoPoints;
    if (petrol.Points.size() < 4) return ECalcProblem::NotEnoughPetrol;
    if (gas.Points.size() < 4) return ECalcProblem::NotEnoughGas;
    return ECalcProblem::None;
}

TCalculated MapCalculateModel(const TMap& petrol, const TMap& gas, const TModel1Values& model) {
    TCalculated out;
    out.Problem = CheckMapPoints(petrol, gas);
    if (out.Problem != ECalcProblem::None) return out;

    const TLineFit overall = FitLine(PressureTime(petrol.Points));
    if (!overall.Defined) {
        out.Problem = ECalcProblem::OnePressure;
        return out;
    }
    std::array<std::vector<TPointMs>, 4> bySegment;
    for (const auto& p : petrol.Points)
        bySegment[static_cast<size_t>(Model1Segment(p.Time, model) - 1)].push_back({p.Pressure, p.Time});
    std::array<TLineFit, 4> segmentFit;
    for (size_t s = 0; s < 4; ++s)
        if (bySegment[s].size() >= OwnFitPoints) segmentFit[s] = FitLine(bySegment[s]);

    bool segmentUsed = false;
    for (const auto& g : gas.Points) {
        const TLineFit& own = segmentFit[static_cast<size_t>(Model1Segment(g.Time, model) - 1)];
        segmentUsed = segmentUsed || own.Defined;
        const double x = (own.Defined ? own : overall).At(g.Pressure);
        const double y = (model.Mult * g.Time + model.Offset) * (1.0 + Model1Enrichment(x, model) / 100.0);
        out.Points.push_back({x, y});
    }
    if (!segmentUsed) {
        out.Points.clear();
        out.Problem = ECalcProblem::NoSegmentFit;
    }
    return out;
}

TCalculated MapCalculateModel2(const TMap& petrol, const TMap& gas, std::span<const TPointMs> model) {
    TCalculated out;
    out.Problem = CheckMapPoints(petrol, gas);
    if (out.Problem != ECalcProblem::None) return out;

    const TLineFit overall = FitLine(PressureTime(petrol.Points));
    if (!overall.Defined) {
        out.Problem = ECalcProblem::OnePressure;
        return out;
    }
    std::array<std::vector<TPointMs>, ClassBounds.size()> petrolIn;
    std::array<std::vector<TMapPoint>, ClassBounds.size()> gasIn;
    for (const auto& p : petrol.Points)
        if (const int c = ClassOf(p.Time); c >= 0)
            petrolIn[static_cast<size_t>(c)].push_back({p.Pressure, p.Time});
    for (const auto& g : gas.Points)
        if (const int c = ClassOf(g.Time); c >= 0) gasIn[static_cast<size_t>(c)].push_back(g);

    for (size_t c = 0; c < ClassBounds.size(); ++c) {
        // Gas points of a class without petrol points give nothing.
        if (petrolIn[c].empty()) continue;
        TLineFit own;
        if (petrolIn[c].size() >= OwnFitPoints) own = FitLine(petrolIn[c]);
        const TLineFit& fit = own.Defined ? own : overall;
        for (const auto& g : gasIn[c])
            out.Points.push_back({fit.At(g.Pressure), Model2CurveValue(model, g.Time)});
    }
    return out;
}

TCalculated MapG3CalculateModel2(const TMap& gas, const TStoredMap& stored, std::span<const TPointMs> model) {
    TCalculated out;
    if (gas.Points.empty()) {
        out.Problem = ECalcProblem::NoGasPoints;
        return out;
    }
    if (gas.Points.size() < 4) {
        out.Problem = ECalcProblem::NotEnoughGas;
        return out;
    }
    const TLineFit gasLine = FitLine(PressureTime(gas.Points));
    if (!gasLine.Defined) {
        out.Problem = ECalcProblem::OnePressure;
        return out;
    }
    // The gas point farthest off the line (the first of equals) is left out.
    size_t outlier = 0;
    double worst = -1.0;
    for (size_t i = 0; i < gas.Points.size(); ++i) {
        const double d = gas.Points[i].Time - gasLine.At(gas.Points[i].Pressure);
        if (d * d > worst) {
            worst = d * d;
            outlier = i;
        }
    }
    const auto petrolTimes = StoredPetrolTimes(stored);
    for (size_t i = 0; i < gas.Points.size(); ++i) {
        if (i == outlier) continue;
        const TMapPoint& g = gas.Points[i];
        const long bin = std::lround((g.Pressure - StoredBinBase) / StoredBinStep);
        if (bin < 0 || bin >= StoredMapBins) continue;
        const auto& x = petrolTimes[static_cast<size_t>(bin)];
        if (x) out.Points.push_back({*x, Model2CurveValue(model, g.Time)});
    }
    return out;
}

bool UseStoredMapCalculation(bool controllerOffers, const TStoredCoverage& coverage, int petrolCount) {
    return controllerOffers && (coverage.Complete || (coverage.ThreeZones && petrolCount < 20));
}

// ---- Fits

TModel1Fit ModelSegmentsByCalculations(std::span<const TPointMs> calculated, const TModel1Values& shown,
                                       int slopeStep, int shiftStep) {
    TModel1Fit fit;
    fit.SlopeStep = slopeStep;
    fit.Mult = shown.Mult;
    fit.E = shown.E;
    if (calculated.empty()) {
        fit.Problem = ECalcProblem::NoCalculatedPoints;
        return fit;
    }
    const double offset = shiftStep / 10.0;
    double sumX = 0.0;
    double sumY = 0.0;
    for (const auto& p : calculated) {
        sumX += p.X;
        sumY += p.Y;
    }
    const double n = static_cast<double>(calculated.size());
    // With every point on the Tg axis there is no slope; the one set stands.
    const double m = sumX == 0.0 ? 1.0 + slopeStep / 100.0 : (sumY - n * offset) / sumX;
    if (const int step = RoundToInt((m - 1.0) * 100.0); step != slopeStep) {
        fit.SlopeChanged = true;
        fit.SlopeStep = step;
        fit.Mult = m;
    }

    // The curve as the page now draws it, bent segment by segment through the points over each
    // segment (and up to 2 ms past its end); later segments start from the bent points.
    TModel1Values values = shown;
    values.Mult = fit.Mult;
    values.Offset = offset;
    auto curve = Model1Curve(values).Model;
    size_t lastFitted = 0;
    for (size_t d = 0; d + 1 < curve.size(); ++d) {
        double sx = 0.0;
        double sy = 0.0;
        double count = 0.0;
        for (const auto& p : calculated) {
            if (p.X < curve[d].X || p.X > curve[d + 1].X + SegmentOverlap) continue;
            sx += p.X;
            sy += p.Y;
            count += 1.0;
        }
        const double denominator = sx - count * curve[d].X;
        if (count == 0.0 || denominator == 0.0) continue;
        const double slope = (sy - count * curve[d].Y) / denominator;
        curve[d + 1].Y = curve[d].Y + slope * (curve[d + 1].X - curve[d].X);
        lastFitted = d + 1;
    }
    if (lastFitted == 0) return fit;

    for (size_t k = 1; k <= 4; ++k) {
        const double base = curve[k].X * m + offset;
        if (base != 0.0) fit.E[k - 1] = RoundToInt((curve[k].Y / base - 1.0) * 100.0);
    }
    // Points past the last fitted one carry its enrichment.
    if (lastFitted < 4)
        for (size_t k = lastFitted; k < 4; ++k) fit.E[k] = fit.E[lastFitted - 1];
    fit.EnrichmentsChanged = true;
    return fit;
}

TModel2Fit ModelByCalculations(std::span<const TPointMs> calculated, std::span<const TPointMs> model,
                               double offset) {
    TModel2Fit fit;
    fit.Points.assign(model.begin(), model.end());
    if (fit.Points.size() > static_cast<size_t>(ModelPointCount)) fit.Points.resize(ModelPointCount);
    if (calculated.empty()) {
        fit.Problem = ECalcProblem::NoCalculatedPoints;
        return fit;
    }
    auto& pts = fit.Points;
    const double c =
        std::max_element(calculated.begin(), calculated.end(), [](const TPointMs& a, const TPointMs& b) {
            return a.X < b.X;
        })->X;
    fit.Changed = ExtendTowards(pts, c);

    size_t lastFitted = 0;
    double oldY = 0.0;
    for (size_t j = 1; j < pts.size(); ++j) {
        const auto y = FitNear(calculated, pts[j].X);
        if (!y) continue;
        oldY = pts[j].Y;
        pts[j].Y = *y;
        lastFitted = j;
    }
    if (lastFitted == 0) return fit;

    fit.Changed = true;
    // The points past the last fitted one are scaled by its change measured above the offset; a
    // point that stood on the offset gives no scale.
    if (oldY != offset) {
        const double r = (pts[lastFitted].Y - offset) / (oldY - offset);
        for (size_t j = lastFitted + 1; j < pts.size(); ++j) pts[j].Y *= r;
    }
    return fit;
}

// ---- A new Model2 from the idle points

TIdleModel ModelFromIdlePoints(const TIdleModelInput& in) {
    TIdleModel out;
    const double o = in.Offset;
    out.P2 = in.P2;

    TPointMs r;
    if (!in.UseOnIdleModel) {
        if (in.Model.size() > 2) r = in.Model[2];
    } else {
        if (in.Mode != 2) {
            // One idle point measured: the second one follows at 1 ms further on the first one's slope.
            const double k0 = in.P1.X == 0.0 ? 0.0 : (in.P1.Y - o) / in.P1.X;
            out.P2 = {in.P1.X + 1.0, o + (in.P1.X + 1.0) * k0};
            out.IdlePointsChanged = true;
        }
        r = {(in.P1.X + out.P2.X) / 2.0, (in.P1.Y + out.P2.Y) / 2.0};
    }
    const double k = r.X == 0.0 ? 0.0 : (r.Y - o) / r.X;
    const auto line = [&](double x) { return o + k * x; };

    auto& pts = out.Points;
    pts = {{0.0, o}, {0.5 * r.X, line(0.5 * r.X)}, r};
    if (!in.Cng) {
        pts.push_back({2.0 * r.X, line(2.0 * r.X) * 1.06});
        const std::array<double, 3> scale = {0.98, 0.91, 0.91};
        for (size_t i = 0; i < scale.size(); ++i) {
            const double x = (3.0 + static_cast<double>(i)) * r.X;
            if (x >= IdleModelEnd) break;
            pts.push_back({x, line(x) * scale[i]});
        }
        pts.push_back({IdleModelEnd, line(IdleModelEnd) * 0.90});
        const double slope = CalculateMult(pts, o);
        out.SlopeStep = RoundToInt(slope * 100.0 - 100.0);
        out.Extension = {{0.0, o}, {IdleModelEnd, o + IdleModelEnd * slope}};
    } else {
        const std::array<double, 3> scale = {0.95, 0.80, 0.70};
        for (size_t i = 0; i < scale.size(); ++i) {
            const double x = (2.0 + static_cast<double>(i)) * r.X;
            if (x >= IdleModelEnd) break;
            pts.push_back({x, line(x) * scale[i]});
        }
        pts.push_back({IdleModelEnd, line(IdleModelEnd) * 0.55});
        out.SlopeStep = RoundToInt(k * 100.0 - 100.0);
        out.Extension = {{0.0, o}, {IdleModelEnd, line(IdleModelEnd)}};
    }
    out.ShiftStep = RoundToInt(o * 10.0);
    return out;
}

}  // namespace calibration
