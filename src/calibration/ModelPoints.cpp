/*
 * Converts model points between controller ticks and chart milliseconds and derives the chart
 * geometry: the drawn subset of a stored set, the set to send back, the Model1 curve, the Model2
 * extension line and the fitted slope.
 */
#include "calibration/ModelPoints.h"

#include <cmath>

#include "protocol/ModelParams.h"

namespace calibration {

int32_t MsToTicks(double ms) { return static_cast<int32_t>(std::lround(ms * protocol::TicksPerMs)); }

double TicksToMs(int32_t ticks) { return ticks / protocol::TicksPerMs; }

bool IsUnused(const TModelPoint& p) { return p.X == UnusedTicks && p.Y == UnusedTicks; }

// Unused points (65535) lie beyond the limit, so they are never drawn.
bool IsDrawn(const TModelPoint& p) { return p.X <= MaxDrawnTicks; }

std::vector<TPointMs> DrawnPoints(std::span<const TModelPoint> set) {
    std::vector<TPointMs> drawn;
    for (const auto& p : set)
        if (IsDrawn(p)) drawn.push_back({TicksToMs(p.X), TicksToMs(p.Y)});
    return drawn;
}

TModelPointSet ComposePointSet(std::span<const TPointMs> drawn, std::span<const TModelPoint> stored) {
    TModelPointSet set;
    set.fill({UnusedTicks, UnusedTicks});
    size_t n = 0;
    // Drawn points beyond the set's size are dropped; stored points fill the rest in their order,
    // and the slots left over stay unused.
    for (const auto& p : drawn)
        if (n < set.size()) set[n++] = {MsToTicks(p.X), MsToTicks(p.Y)};
    for (const auto& p : stored)
        if (n < set.size() && !IsDrawn(p) && !IsUnused(p)) set[n++] = p;
    return set;
}

TModel1Values Model1ValuesOf(const TZefroData& data) {
    return {
        data.Mult, data.Offset, {data.P1, data.P2, data.P3, data.P4}, {data.E1, data.E2, data.E3, data.E4}};
}

TModel1Curve Model1Curve(const TModel1Values& v) {
    const auto base = [&](double x) { return v.Mult * x + v.Offset; };
    TModel1Curve c;
    c.Base = {{0.0, base(0.0)}, {Model1AxisEnd, base(Model1AxisEnd)}};
    c.Model[0] = {0.0, base(0.0)};
    for (size_t i = 0; i < 4; ++i) {
        const double x = v.P[i];
        c.Model[i + 1] = {x, (1.0 + v.E[i] / 100.0) * base(x)};
    }
    // The last point continues the line through the third and fourth points; with the two at one
    // place, or the fourth at the axis end, it stays level with the fourth.
    const TPointMs& p3 = c.Model[3];
    const TPointMs& p4 = c.Model[4];
    double y = p4.Y;
    // P[3] equal to P[2] would divide by zero; (10, 12) and (15, 18) continue with slope 1.2 to 18
    // + 1.2 x 5 = 24 at 20 ms.
    if (v.P[3] < Model1AxisEnd && v.P[3] != v.P[2])
        y = p4.Y + (p4.Y - p3.Y) / (p4.X - p3.X) * (Model1AxisEnd - p4.X);
    c.Model[5] = {Model1AxisEnd, y};
    return c;
}

TLine ExtensionLine(std::span<const TPointMs> drawn, double mult, double offset) {
    // No points gives a zero-length line at (0, Offset).
    if (drawn.empty()) return {{0.0, offset}, {0.0, offset}};
    const double first = drawn.front().X;
    const double last = drawn.back().X;
    return {{first, offset}, {last, mult * last + offset}};
}

double CalculateMult(std::span<const TPointMs> drawn, double offset) {
    double sumX = 0.0;
    double sumY = 0.0;
    for (const auto& p : drawn) {
        sumX += p.X;
        sumY += p.Y;
    }
    // Empty input, or every point at X 0, gives no slope; (2, 3) and (4, 5) with offset 1 give (8
    // - 2) / 6 = 1.0.
    if (sumX == 0.0) return 1.0;
    return (sumY - static_cast<double>(drawn.size()) * offset) / sumX;
}

}  // namespace calibration
