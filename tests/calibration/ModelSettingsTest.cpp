// The model pages' fields without the controller: the steppers, the standard settings and the
// Model1 fields between the record and the page.

#include <gtest/gtest.h>

#include "calibration/ModelSettings.h"

namespace calibration {
namespace {

// A Model2 chart: a point on the Y axis first, one more on it later, the idle points off it.
TModel2Curve Chart() {
    TModel2Curve c;
    c.Points = {{0.0, 1.0}, {2.0, 3.0}, {0.0, 1.5}, {10.0, 11.0}};
    // The extension runs from the first point to the last, so its two ends follow Points[0] and
    // Points[3] in the slope test below.
    c.Extension = {{0.0, 1.0}, {10.0, 11.0}};
    c.P1 = {3.0, 4.0};
    c.P2 = {6.0, 7.0};
    return c;
}

// The offset here is 1.0, the Y of Points[0], and each Up step adds 0.01 to the slope. Two steps
// take (10, 11) to 1 + 10 × 1.02 = 11.2 and (2, 3) to 3.04. Both points at X = 0 stay put,
// Points[2] too, although its Y is not the offset.
TEST(ModelSteppers, SlopeTurnsThePointsOffTheYAxisAboutTheOffset) {
    for (const bool withIdle : {false, true}) {
        SCOPED_TRACE(withIdle ? "with idle points" : "without idle points");
        TModel2Curve c = Chart();
        StepModel2Slope(c, 1.0, EStep::Up, withIdle);
        StepModel2Slope(c, 1.0, EStep::Up, withIdle);
        EXPECT_EQ(c.Points[0], (TPointMs{0.0, 1.0}));
        EXPECT_EQ(c.Points[2], (TPointMs{0.0, 1.5}));
        EXPECT_NEAR(c.Points[1].Y, 3.04, 1e-9);
        EXPECT_NEAR(c.Points[3].Y, 11.2, 1e-9);
        EXPECT_EQ(c.Extension.From, (TPointMs{0.0, 1.0}));
        EXPECT_NEAR(c.Extension.To.Y, 11.2, 1e-9);
        // P1 (3, 4) and P2 (6, 7) move by the same rule only with the idle flag set: 1 + 3 × 1.02
        // = 4.06 and 1 + 6 × 1.02 = 7.12.
        EXPECT_NEAR(c.P1.Y, withIdle ? 4.06 : 4.0, 1e-9);
        EXPECT_NEAR(c.P2.Y, withIdle ? 7.12 : 7.0, 1e-9);

        // Two Down steps undo the two Up steps to within 1e-9.
        StepModel2Slope(c, 1.0, EStep::Down, withIdle);
        StepModel2Slope(c, 1.0, EStep::Down, withIdle);
        EXPECT_NEAR(c.Points[3].Y, 11.0, 1e-9);
    }
}

TEST(ModelSteppers, ShiftLeavesAPointThatWouldFallBelowZero) {
    TModel2Curve c;
    c.Points = {{0.0, 0.3}, {1.0, 0.15}, {5.0, 6.0}};
    c.Extension = {{0.0, 0.3}, {5.0, 6.0}};
    c.P1 = {3.0, 0.1};
    c.P2 = {6.0, 7.0};
    // Each Down step takes 0.1 off every Y. Points[1] goes from 0.15 to 0.05 and is then left at
    // 0.05 by the two steps that would make it negative, whereas P1 at 0.1 is held at 0 rather
    // than left.
    for (int i = 0; i < 3; ++i) StepModel2Shift(c, EStep::Down, true);
    EXPECT_DOUBLE_EQ(c.Points[0].Y, 0.0);  // three tenths down land on 0
    EXPECT_NEAR(c.Points[1].Y, 0.05, 1e-9);
    EXPECT_NEAR(c.Points[2].Y, 5.7, 1e-9);
    EXPECT_NEAR(c.Extension.From.Y, 0.0, 1e-9);
    EXPECT_NEAR(c.Extension.To.Y, 5.7, 1e-9);
    EXPECT_DOUBLE_EQ(c.P1.Y, 0.0);  // the up-down stops at 0
    EXPECT_DOUBLE_EQ(c.P2.Y, 6.7);

    // Up with the idle flag clear restores Points[1] to 0.15 and lifts Points[0], but leaves P2 at
    // 6.7.
    StepModel2Shift(c, EStep::Up, false);
    EXPECT_NEAR(c.Points[0].Y, 0.1, 1e-9);
    EXPECT_NEAR(c.Points[1].Y, 0.15, 1e-9);
    EXPECT_DOUBLE_EQ(c.P2.Y, 6.7);
}

// The position counts hundredths of slope above 1 and tenths of shift: 5 gives slope 1.05 and
// shift 0.5, and -40 gives 0.6 and -4.0. The slope text drops trailing zeros, while the shift text
// always keeps one decimal.
TEST(ModelSteppers, Model1Texts) {
    const struct {
        int Position;
        const char* Slope;
        const char* Shift;
    } cases[] = {
        {0, "1", "0.0"}, {5, "1.05", "0.5"}, {7, "1.07", "0.7"}, {-40, "0.6", "-4.0"}, {-1, "0.99", "-0.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Model1SlopeText(c.Position), c.Slope) << c.Position;
        EXPECT_EQ(ShiftText(c.Position), c.Shift) << c.Position;
    }
}

TEST(ModelStandardSettings, Model2StartsFromTheInjectorsRecommendedOffset) {
    const auto s = Model2StandardSettings(2, 25.0);  // injector code 2: 1.7 ms
    EXPECT_DOUBLE_EQ(s.Offset, 1.7);
    EXPECT_DOUBLE_EQ(s.Mult, 1.0);
    EXPECT_EQ(s.View.ShiftPosition, 17);
    EXPECT_EQ(s.View.ShiftText, "1.7");
    EXPECT_EQ(s.View.SlopePosition, 0);
    // The X values end at the second argument, 25.0, and each Y is X plus the offset, so the
    // standard curve has slope 1.
    const double xs[] = {0.0, 1.5, 4.5, 8.0, 15.0, 25.0};
    ASSERT_EQ(s.View.Curve.Points.size(), std::size(xs));
    for (size_t i = 0; i < std::size(xs); ++i)
        EXPECT_EQ(s.View.Curve.Points[i], (TPointMs{xs[i], xs[i] + 1.7})) << i;
    EXPECT_EQ(s.View.Template, s.View.Curve.Points);
    EXPECT_EQ(s.View.Curve.Extension, (TLine{{0.0, 1.7}, {25.0, 26.7}}));
    EXPECT_EQ(s.View.Curve.P1, (TPointMs{3.0, 4.7}));
    EXPECT_EQ(s.View.Curve.P2, (TPointMs{6.0, 7.7}));
    EXPECT_TRUE(s.UseOnIdleModel);
    EXPECT_EQ(s.View.CorrectionPercent, 0);
    EXPECT_EQ(s.View.CorrectionMask, 0);
    // The slope the write derives from these points is the standard one.
    EXPECT_NEAR(CalculateMult(s.View.Curve.Points, s.Offset), 1.0, 1e-12);

    EXPECT_DOUBLE_EQ(Model2StandardSettings(99, 25.0).Offset, 1.1);  // a code without its own
}

TEST(ModelFields, Model1FieldsBetweenRecordAndPage) {
    TZefroData data;
    data.Mult = 1.1;
    data.Offset = -0.5;
    data.P1 = 4;
    data.E4 = -7;
    data.CorrectionMult = 1.12;
    data.CorrectionOffset = 0.25;
    data.CorrectionMask = 0x81;
    auto f = Model1FieldsOf(data);
    // Read from the record, Mult 1.1 shows with two decimals as "1.10" at position 10, Offset -0.5
    // sits at position -5, and CorrectionMult 1.12 shows as 12 percent.
    EXPECT_EQ(f.SlopeText, "1.10");
    EXPECT_EQ(f.SlopePosition, 10);
    EXPECT_EQ(f.ShiftText, "-0.5");
    EXPECT_EQ(f.ShiftPosition, -5);
    EXPECT_EQ(f.CorrectionPercent, 12);
    EXPECT_EQ(f.CorrectionOffsetText, "0.25");

    const auto standard = Model1StandardSettings(f);
    EXPECT_EQ(standard.Points, (std::array<int32_t, 4>{5, 10, 15, 20}));
    EXPECT_EQ(standard.Enrichments, (std::array<int32_t, 4>{}));
    EXPECT_EQ(standard.ShiftText, "1.0");
    EXPECT_EQ(standard.SlopeText, "1.00");
    EXPECT_EQ(standard.CorrectionMask, 0x81);  // the bank correction is not part of it

    // Storing reads a comma as the decimal point, turns unparseable text into 0.0 and turns a
    // percent of -3 into a factor of 0.97. The fields not edited here (P1, E4 and the mask) are
    // copied from the page into an otherwise default record.
    f.SlopeText = "1,2";
    f.ShiftText = "abc";
    f.CorrectionPercent = -3;
    TZefroData written;
    StoreModel1Fields(written, f);
    EXPECT_DOUBLE_EQ(written.Mult, 1.2);
    EXPECT_DOUBLE_EQ(written.Offset, 0.0);
    EXPECT_DOUBLE_EQ(written.CorrectionMult, 0.97);
    EXPECT_DOUBLE_EQ(written.CorrectionOffset, 0.25);
    EXPECT_EQ(written.P1, 4);
    EXPECT_EQ(written.E4, -7);
    EXPECT_EQ(written.CorrectionMask, 0x81);
}

}  // namespace
}  // namespace calibration
