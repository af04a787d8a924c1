/*
 * Translates between the record and the model pages' fields, which hold slider positions in
 * hundredths of slope and tenths of a ms alongside their texts. It also builds the standard Model1
 * and Model2 settings and moves the Model2 curve when the slope or shift is stepped. Model1 fields
 * go back into the record from their texts, not from the positions.
 */
#include "calibration/ModelSettings.h"

#include <algorithm>
#include <cmath>

#include "calibration/InjectorHints.h"
#include "calibration/ModelTexts.h"

namespace calibration {

namespace {

int Rounded(double v) { return static_cast<int>(std::lround(v)); }

constexpr std::array<int32_t, 4> kModel1StandardPoints{5, 10, 15, 20};
constexpr int kModel1StandardShift = 10;  // 1.0 ms

constexpr double kStandardSlope = 1.0;
constexpr double kModel2StandardX[] = {0.0, 1.5, 4.5, 8.0, 15.0, 25.0};
constexpr double kStandardIdle1X = 3.0;
constexpr double kStandardIdle2X = 6.0;

constexpr double kSlopeStep = 0.01;
constexpr double kZeroTolerance = 1e-9;  // ms
constexpr int kIdleYMaxTenths = 350;     // the idle points' Y up-downs

// An idle Y as its up-down holds it: whole tenths of a ms within the up-down's range.
double IdleTenths(int tenths) { return std::clamp(tenths, 0, kIdleYMaxTenths) / 10.0; }

// y of a point turned about the offset by delta in slope.
double Turned(const TPointMs& p, double offset, double delta) {
    // Keeps the point on a line through (0, offset) whose slope grows by delta, so X must not be
    // 0; (5, 6) with offset 1 and delta 0.01 turns slope 1.0 into 1.01, y = 6.05.
    return offset + p.X * ((p.Y - offset) / p.X + delta);
}

}  // namespace

// Position counts tenths of a ms: 12 gives 1.2.
std::string ShiftText(int position) { return Fixed(position / 10.0, 1); }

// Position counts hundredths above 1: 45 gives 1.45.
std::string Model1SlopeText(int position) { return Shortest((100 + position) / 100.0); }

TModel1Fields Model1FieldsOf(const TZefroData& data) {
    TModel1Fields f;
    f.Points = {data.P1, data.P2, data.P3, data.P4};
    f.Enrichments = {data.E1, data.E2, data.E3, data.E4};
    // The inverse of Model1SlopeText: Mult 1.45 gives position 45.
    f.SlopePosition = Rounded((data.Mult - 1.0) * 100.0);
    f.SlopeText = Fixed(data.Mult, 2);
    f.ShiftPosition = Rounded(data.Offset * 10.0);
    f.ShiftText = Fixed(data.Offset, 1);
    f.CorrectionPercent = Rounded((data.CorrectionMult - 1.0) * 100.0);
    f.CorrectionOffsetText = Fixed(data.CorrectionOffset, 2);
    f.CorrectionMask = data.CorrectionMask;
    return f;
}

void StoreModel1Fields(TZefroData& data, const TModel1Fields& f) {
    data.P1 = f.Points[0];
    data.P2 = f.Points[1];
    data.P3 = f.Points[2];
    data.P4 = f.Points[3];
    data.E1 = f.Enrichments[0];
    data.E2 = f.Enrichments[1];
    data.E3 = f.Enrichments[2];
    data.E4 = f.Enrichments[3];
    // Mult and Offset come from the texts; the positions are not read.
    data.Mult = DecimalOr(f.SlopeText);
    data.Offset = DecimalOr(f.ShiftText);
    data.CorrectionMult = 1.0 + f.CorrectionPercent / 100.0;
    data.CorrectionOffset = DecimalOr(f.CorrectionOffsetText);
    data.CorrectionMask = f.CorrectionMask;
}

TModel1Fields Model1StandardSettings(const TModel1Fields& current) {
    // Only points, enrichments, shift and slope are reset; the correction fields of current are
    // kept.
    TModel1Fields f = current;
    f.Points = kModel1StandardPoints;
    f.Enrichments = {};
    f.ShiftPosition = kModel1StandardShift;
    f.ShiftText = ShiftText(kModel1StandardShift);
    f.SlopePosition = 0;
    f.SlopeText = Fixed(kStandardSlope, 2);
    return f;
}

TModel2View Model2ViewOf(const TZefroData& data) {
    TModel2View v;
    v.Curve.Points = DrawnPoints(data.ModelPoints);
    v.Curve.Extension = ExtensionLine(v.Curve.Points, data.Mult, data.Offset);
    v.Curve.P1 = {data.P1X, data.P1Y};
    v.Curve.P2 = {data.P2X, data.P2Y};
    v.Template = DrawnPoints(data.TemplatePoints);
    v.SlopePosition = Rounded((data.Mult - 1.0) * 100.0);
    // Unlike Model1, the Model2 slope text is the position itself: Mult 1.05 shows "5".
    v.SlopeText = std::to_string(v.SlopePosition);
    v.ShiftPosition = Rounded(data.Offset * 10.0);
    v.ShiftText = Fixed(data.Offset, 1);
    v.CorrectionPercent = Rounded((data.CorrectionMult - 1.0) * 100.0);
    v.CorrectionOffsetText = Fixed(data.CorrectionOffset, 2);
    v.CorrectionMask = data.CorrectionMask;
    return v;
}

TModel2Standard Model2StandardSettings(uint8_t injectorCode, double axisEnd) {
    TModel2Standard s;
    const double k = kStandardSlope;
    // Every standard point lies on slope 1.0 through the injector's recommended offset, and the
    // template is the same six points.
    const double offset = RecommendedOffset(injectorCode);
    s.Mult = k;
    s.Offset = offset;
    const auto line = [&](double x) { return TPointMs{x, k * x + offset}; };

    TModel2View& v = s.View;
    v.SlopePosition = 0;
    v.SlopeText = std::to_string(v.SlopePosition);
    v.ShiftPosition = Rounded(offset * 10.0);
    v.ShiftText = Fixed(offset, 1);
    v.Curve.Extension = {line(0.0), line(axisEnd)};
    for (double x : kModel2StandardX) v.Curve.Points.push_back(line(x));
    v.Template = v.Curve.Points;
    v.Curve.P1 = line(kStandardIdle1X);
    v.Curve.P2 = line(kStandardIdle2X);
    v.CorrectionPercent = 0;
    v.CorrectionOffsetText = Fixed(0.0, 2);
    v.CorrectionMask = 0;
    return s;
}

void StepModel2Slope(TModel2Curve& curve, double offset, EStep step, bool withIdlePoints) {
    // Each unit of step is 0.01 of slope.
    const double delta = static_cast<int>(step) * kSlopeStep;
    // The first point is skipped, and so is any at X 0 or less, since Turned divides by X.
    for (size_t i = 1; i < curve.Points.size(); ++i) {
        TPointMs& p = curve.Points[i];
        if (p.X > 0.0) p.Y = Turned(p, offset, delta);
    }
    TPointMs& end = curve.Extension.To;
    // Only the extension's far end turns; its start stays.
    if (end.X > 0.0) end.Y = Turned(end, offset, delta);
    if (!withIdlePoints) return;
    for (TPointMs* idle : {&curve.P1, &curve.P2})
        if (idle->X > 0.0) idle->Y = Turned(*idle, offset, delta);
}

void StepModel2Shift(TModel2Curve& curve, EStep step, bool withIdlePoints) {
    const int tenths = static_cast<int>(step);
    const double delta = tenths / 10.0;
    for (TPointMs& p : curve.Points) {
        // A point that steps down to 0 in tenths lands on 0, not a rounding error below it.
        const double y = p.Y + delta;
        // A point whose shifted Y would fall below 0 by more than the tolerance keeps its Y; one
        // within the tolerance lands on 0.
        if (y > -kZeroTolerance) p.Y = std::max(y, 0.0);
    }
    // The extension moves by the full step at both ends, without clamping.
    curve.Extension.From.Y += delta;
    curve.Extension.To.Y += delta;
    if (!withIdlePoints) return;
    // Idle Y values move in whole tenths within 0 to 35.0 ms: 2.34 stepped up by one becomes 2.4.
    for (TPointMs* idle : {&curve.P1, &curve.P2}) idle->Y = IdleTenths(Rounded(idle->Y * 10.0) + tenths);
}

}  // namespace calibration
