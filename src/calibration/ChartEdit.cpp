/*
 * Turns chart pixels into model values and edits the Model2 point list and Model1 segment points
 * in place, with no widgets involved. Every edit checks its index first and returns whether
 * anything changed, so callers can mark the page or push undo only on a real change. GapClamped
 * keeps inner X values apart, and Tidy cleans keyboard steps. NearestPoint and HitPoint only read
 * the list, serving as lookups for selection and for AddPoint.
 */
#include "calibration/ChartEdit.h"

#include <algorithm>
#include <cmath>

namespace calibration {
namespace {

// The charts' pixel rules: the plotting area starts 20 px in, and Y counts 3 px below its edge.
constexpr double kLeftMargin = 20.0;
constexpr double kBottomSlack = 3.0;
constexpr double kModel1AxisX = 20.0;
// Steps of 0.1 ms add up to values such as 0.30000000000000004; this much is no difference.
constexpr double kEpsilon = 1e-9;

bool Valid(const std::vector<TPointMs>& points, int index) {
    return index >= 0 && static_cast<size_t>(index) < points.size();
}

bool Inner(const std::vector<TPointMs>& points, int index) {
    return index > 0 && static_cast<size_t>(index) + 1 < points.size();
}

// Clean of the residue of decimal steps.
double Tidy(double ms) { return std::round(ms * 1e6) / 1e6; }

// An inner point's X kept MinPointGap from both neighbours (the lower bound first).
double GapClamped(const std::vector<TPointMs>& points, int index, double x) {
    // The caller guarantees an inner index, so both neighbours exist.
    const auto i = static_cast<size_t>(index);
    x = std::max(x, points[i - 1].X + MinPointGap);
    // The upper bound is applied last and wins when the neighbours are closer than two gaps; e.g.
    // neighbours 1.0 and 1.3 turn x 1.15 into 1.2 and then 1.1.
    return std::min(x, points[i + 1].X - MinPointGap);
}

}  // namespace

double Tenths(double ms) { return std::round(ms * 10.0) / 10.0; }

double Model2X(double px, double width) {
    if (width <= 0) return -1;
    // Example: px 120 in a width of 400 gives 100 × 25 / 400 = 6.25, rounded to 6.3. A px left of
    // the margin yields a negative value, which is not clamped.
    return Tenths((px - kLeftMargin) * Model2AxisX / width);
}

double ChartY(double py, double height) {
    if (height <= 0) return -1;
    // py counts down from the top, and py = height + 3 gives 0; e.g. height 350 and py 178 give
    // 0.1 × 175 = 17.5.
    return Tenths(ChartAxisY / height * (height - py + kBottomSlack));
}

int Model1X(double px, double width) {
    if (width <= 0) return -1;
    return static_cast<int>(std::lround((px - kLeftMargin) * kModel1AxisX / width));
}

int HitPoint(std::span<const TPointMs> points, double x) {
    for (size_t i = 0; i < points.size(); ++i)
        if (std::fabs(points[i].X - x) < HitDistance) return static_cast<int>(i);
    return -1;
}

int NearestPoint(std::span<const TPointMs> points, double x) {
    const size_t count = points.size();
    // Walks from the last point down to index 1; point 0 is the fallback. Example: X 0, 5, 10 and
    // x 7 fail at n 2 (below 7.5) and return 1 (2.5 to 7.5). An x at or past the last X also gives
    // 0, as do empty and one-point lists.
    for (size_t n = count > 0 ? count - 1 : 0; n >= 1; --n) {
        const double below = (points[n - 1].X + points[n].X) / 2;
        const double above = n + 1 == count ? points[n].X : (points[n].X + points[n + 1].X) / 2;
        if (x >= below && x < above) return static_cast<int>(n);
    }
    return 0;
}

TAddResult AddPoint(std::vector<TPointMs>& points, double x, double y) {
    // The full check comes first, so a full list reports Full even for a click outside the axes.
    if (points.size() >= MaxModelPoints) return {EAdd::Full, -1};
    const bool inside = x >= 0 && x <= Model2AxisX && y >= 0 && y <= ChartAxisY;
    if (points.empty() || !inside || HitPoint(points, x) >= 0) return {};
    // Inserting before the first larger X keeps the order; equal X cannot reach here because
    // HitPoint already rejected it. Example: X 0, 5, 10 and x 7 insert at index 2.
    const auto at = std::find_if(points.begin(), points.end(), [x](const TPointMs& p) { return p.X > x; });
    const auto index = static_cast<int>(at - points.begin());
    points.insert(at, TPointMs{x, y});
    return {EAdd::Added, index};
}

bool DeletePoint(std::vector<TPointMs>& points, int index) {
    if (!Inner(points, index)) return false;
    points.erase(points.begin() + index);
    return true;
}

bool DragPoint(std::vector<TPointMs>& points, int index, double x, double y) {
    if (!Valid(points, index)) return false;
    TPointMs& p = points[static_cast<size_t>(index)];
    const TPointMs before = p;
    if (Inner(points, index)) p.X = GapClamped(points, index, x);
    // Y above the axis is clamped to it; X of the end points is never touched.
    if (y >= 0) p.Y = std::min(y, ChartAxisY);
    return !(p == before);
}

TKeyResult StepKey(std::vector<TPointMs>& points, int selected, EKey key) {
    TKeyResult r{selected, false};
    if (!Valid(points, selected)) return r;
    const int last = static_cast<int>(points.size()) - 1;
    TPointMs& p = points[static_cast<size_t>(selected)];
    const TPointMs before = p;
    switch (key) {
        // Next and Previous return before Changed is computed, so they never mark the page
        // changed.
        case EKey::Next: r.Selected = std::min(selected + 1, last); return r;
        case EKey::Previous: r.Selected = std::max(selected - 1, 0); return r;
        case EKey::Left:
            if (Inner(points, selected)) p.X = Tidy(GapClamped(points, selected, p.X - KeyStep));
            break;
        case EKey::Right:
            if (Inner(points, selected)) p.X = Tidy(GapClamped(points, selected, p.X + KeyStep));
            break;
        case EKey::Up:
            // A step that would pass the axis is refused rather than clamped; e.g. Y 34.95 stays
            // put. The epsilon lets 34.9 reach exactly 35.
            if (p.Y + KeyStep <= ChartAxisY + kEpsilon) p.Y = Tidy(p.Y + KeyStep);
            break;
        case EKey::Down:
            // Y 0.05 is refused, while 0.1 steps down to a residue near 0 that max pins to 0.
            if (p.Y - KeyStep >= -kEpsilon) p.Y = std::max(0.0, Tidy(p.Y - KeyStep));
            break;
    }
    r.Changed = !(p == before);
    return r;
}

std::optional<TSegmentDrag> DragSegment(std::span<const TPointMs> curve, int index, int x, double y,
                                        double mult, double offset) {
    if (index < 1 || index > 4 || curve.size() < 6) return std::nullopt;
    const auto i = static_cast<size_t>(index);
    // For point 4 the upper limit moves one ms past point 5, so the integer x can equal point 5's
    // X.
    const double next = curve[i + 1].X + (index == 4 ? 1 : 0);
    if (!(x > curve[i - 1].X && x < next)) return std::nullopt;
    const double base = mult * x + offset;
    if (base == 0) return std::nullopt;
    const double tg = std::max(0.0, y);
    // Example: mult 1.5 and offset 2 at x 4 give base 8; y 10 gives 25 %, and a negative y gives
    // -100 %.
    return TSegmentDrag{x, static_cast<int>(std::lround((tg - base) / base * 100.0))};
}

}  // namespace calibration
