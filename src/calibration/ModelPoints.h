#pragma once
// The model as points: tick conversions, the 20-point sets of the controller, the points the
// chart draws, the Model1 curve, the Model2 extension line and the Model2 slope.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/ZefroData.h"

namespace calibration {

// A point of a chart, both axes in ms (x = petrol time Tb, y = gas time Tg).
struct TPointMs {
    double X = 0.0;
    double Y = 0.0;
    bool operator==(const TPointMs&) const = default;
};

struct TLine {
    TPointMs From;
    TPointMs To;
    bool operator==(const TLine&) const = default;
};

using TModelPointSet = std::array<TModelPoint, ModelPointCount>;

// A point not in use carries this in X and Y.
inline constexpr int32_t UnusedTicks = 65535;
// Points up to this X (30 ms) are drawn; the others stay in the set as they are.
inline constexpr int32_t MaxDrawnTicks = 5610;
// The Model1 chart's petrol-time axis ends here (ms).
inline constexpr double Model1AxisEnd = 20.0;

// round(ms x 187).
int32_t MsToTicks(double ms);
double TicksToMs(int32_t ticks);

bool IsUnused(const TModelPoint& p);
bool IsDrawn(const TModelPoint& p);
// The drawn points of a set in ms, in the set's order.
std::vector<TPointMs> DrawnPoints(std::span<const TModelPoint> set);

// The set to send for the chart's points: the drawn points (rounded to ticks) first, then the
// points of the stored set that were in use but not drawn, unchanged, then unused points.
TModelPointSet ComposePointSet(std::span<const TPointMs> drawn, std::span<const TModelPoint> stored);

// The Model1 chart: the base line y = Mult x + Offset over the axis and the model curve through
// (0, y(0)), the four segment points raised by their enrichments and a last point at the axis end.
struct TModel1Curve {
    TLine Base;
    std::array<TPointMs, 6> Model;
};
struct TModel1Values {
    double Mult = 0.0;
    double Offset = 0.0;
    std::array<int32_t, 4> P{};  // segment points, ms
    std::array<int32_t, 4> E{};  // enrichments, percent
};
TModel1Values Model1ValuesOf(const TZefroData& data);
TModel1Curve Model1Curve(const TModel1Values& v);

// The Model2 extension line: from (X of the first drawn point, Offset) to (X of the last one,
// Mult x X + Offset).
TLine ExtensionLine(std::span<const TPointMs> drawn, double mult, double offset);

// The slope of the drawn points about the offset: (sum Y - n x Offset) / sum X. With no point off
// the Y axis there is no slope and the standard 1.0 stands.
double CalculateMult(std::span<const TPointMs> drawn, double offset);

}  // namespace calibration
