#pragma once
// What the model pages show and change without the controller: the fields filled from the record
// after a read, the Model1 edits put back into the record for a write, the standard settings of
// both models and the slope and shift steppers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/ModelPoints.h"
#include "protocol/ZefroData.h"

namespace calibration {

// ---- Shared texts of the steppers

// Shift text of a shift stepper position (tenths of a ms), "%.1f".
std::string ShiftText(int position);
// Model1 slope text of a slope stepper position (percent): 1 + position / 100, shortest form.
std::string Model1SlopeText(int position);

// ---- Model1

// The Model1 page's fields.
struct TModel1Fields {
    std::array<int32_t, 4> Points{};       // up-downs "A" ... "D", ms
    std::array<int32_t, 4> Enrichments{};  // "Wzbogacenie", percent
    int SlopePosition = 0;                 // percent
    std::string SlopeText;                 // the multiplier
    int ShiftPosition = 0;                 // tenths of a ms
    std::string ShiftText;
    int CorrectionPercent = 0;  // the bank correction's up-down (its text for a write)
    std::string CorrectionOffsetText;
    uint8_t CorrectionMask = 0;  // the tags of the checked boxes "1" ... "8"
};

// The fields as a Model1 read shows the record.
TModel1Fields Model1FieldsOf(const TZefroData& data);
// Puts the fields into the record ahead of the Model1 write: Mult from the slope text, Offset from
// the shift text, CorrectionMult = 1 + percent / 100; a text that is not a number counts as 0.
void StoreModel1Fields(TZefroData& data, const TModel1Fields& fields);
// Standard settings: points 5, 10, 15, 20 ms, no enrichment, shift 1.0 ms, slope 1.00.
TModel1Fields Model1StandardSettings(const TModel1Fields& current);

// ---- Model2

// The Model2 chart as the page holds it, in ms.
struct TModel2Curve {
    std::vector<TPointMs> Points;  // the drawn model points
    TLine Extension;
    TPointMs P1;  // idle points
    TPointMs P2;
};

// The chart and fields as a Model2 read shows the record.
struct TModel2View {
    TModel2Curve Curve;
    std::vector<TPointMs> Template;  // the drawn template points
    int SlopePosition = 0;           // round((Mult - 1) x 100), shown "%d"
    std::string SlopeText;
    int ShiftPosition = 0;  // round(Offset x 10)
    std::string ShiftText;
    int CorrectionPercent = 0;
    std::string CorrectionOffsetText;
    uint8_t CorrectionMask = 0;
};
TModel2View Model2ViewOf(const TZefroData& data);

// The Model2 standard settings of the chart and its fields for the selected injector, on a chart
// whose Tb axis ends at axisEnd ms. The page also sets the copy flag, clears the point selection
// and carries on with the correction lists, the adaptation box and the question to write.
struct TModel2Standard {
    TModel2View View;            // slope 1.00, shift = the recommended offset, bank correction cleared
    bool UseOnIdleModel = true;  // "Używaj modelu dla biegu jałowego" checked
    double Mult = 1.0;
    double Offset = 0.0;
};
TModel2Standard Model2StandardSettings(uint8_t injectorCode, double axisEnd);

// One click of a stepper.
enum class EStep : int { Down = -1, Up = 1 };

// The slope stepper: every drawn point after the first with X > 0, and the extension line's second
// point, turns about the offset by 0.01; so do the idle points withIdlePoints (their up-downs then
// show round(Y x 10)).
void StepModel2Slope(TModel2Curve& curve, double offset, EStep step, bool withIdlePoints);
// The shift stepper: every drawn point moves by 0.1 ms, except one that would fall below 0; the
// extension line moves with them; withIdlePoints the idle points' Y up-downs (whole tenths, 0 to
// 35 ms) step by one and the idle points take their values.
void StepModel2Shift(TModel2Curve& curve, EStep step, bool withIdlePoints);

}  // namespace calibration
