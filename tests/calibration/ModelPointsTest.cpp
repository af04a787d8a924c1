// The model's points: ticks, which points the chart draws and which it keeps, the Model1 curve,
// the extension line and the slope of the drawn points.

#include <gtest/gtest.h>

#include "calibration/ModelPoints.h"

namespace calibration {
namespace {

TEST(ModelPoints, MsAndTicksRoundToTheNearestTick) {
    const struct {
        double Ms;
        int32_t Ticks;
    } cases[] = {{0.0, 0}, {0.3, 56}, {1.5, 281}, {-0.5, -94}, {30.0, 5610}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ms);
        EXPECT_EQ(MsToTicks(c.Ms), c.Ticks);
        EXPECT_EQ(MsToTicks(TicksToMs(c.Ticks)), c.Ticks);
    }
}

TEST(ModelPoints, PointsBeyondThirtyMsAreNotDrawnButWrittenBackAsTheyWere) {
    TModelPointSet stored;
    stored.fill({UnusedTicks, UnusedTicks});
    stored[0] = {0, 187};
    stored[1] = {5610, 5800};  // 30 ms: the last drawn X
    stored[2] = {5611, 6000};
    stored[3] = {7000, 7100};

    const auto drawn = DrawnPoints(stored);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1], (TPointMs{30.0, 5800 / 187.0}));

    // The chart moved its points; the hidden ones follow them unchanged, the rest stays unused.
    const std::vector<TPointMs> moved = {{0.0, 1.1}, {30.0, 32.0}};
    const auto set = ComposePointSet(moved, stored);
    EXPECT_EQ(set[0].Y, 206);
    EXPECT_EQ(set[1].X, 5610);
    EXPECT_EQ(set[1].Y, 5984);
    EXPECT_EQ(set[2].X, 5611);
    EXPECT_EQ(set[2].Y, 6000);
    EXPECT_EQ(set[3].X, 7000);
    EXPECT_EQ(set[3].Y, 7100);
    for (size_t i = 4; i < set.size(); ++i) EXPECT_TRUE(IsUnused(set[i])) << i;
}

TEST(ModelPoints, Model1CurveEndsByItsLastSegmentRule) {
    // Base line y = x + 1; enrichments 10 % at the first three points, 20 % at the fourth.
    const struct {
        const char* Name;
        std::array<int32_t, 4> P;
        double FourthY;
        double LastY;
    } cases[] = {
        {"continues the third and fourth points' line", {5, 10, 15, 18}, 22.8, 22.8 + 5.2 / 3.0 * 2.0},
        {"fourth on the third: flat", {5, 10, 15, 15}, 19.2, 19.2},
        {"fourth at the axis end", {5, 10, 15, 20}, 25.2, 25.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto curve = Model1Curve({1.0, 1.0, c.P, {10, 10, 10, 20}});
        EXPECT_EQ(curve.Base, (TLine{{0.0, 1.0}, {20.0, 21.0}}));
        EXPECT_EQ(curve.Model[0], (TPointMs{0.0, 1.0}));
        EXPECT_NEAR(curve.Model[1].Y, 6.6, 1e-9);
        EXPECT_NEAR(curve.Model[3].Y, 17.6, 1e-9);
        EXPECT_NEAR(curve.Model[4].Y, c.FourthY, 1e-9);
        EXPECT_EQ(curve.Model[5].X, 20.0);
        EXPECT_NEAR(curve.Model[5].Y, c.LastY, 1e-9);
    }
}

TEST(ModelPoints, SlopeAndExtensionLineOfTheDrawnPoints) {
    // Slope 1.2 about an offset of 0.5, except the first point at the offset itself.
    const std::vector<TPointMs> points = {{0.0, 0.5}, {2.0, 2.9}, {10.0, 12.5}};
    EXPECT_DOUBLE_EQ(CalculateMult(points, 0.5), 1.2);
    EXPECT_EQ(ExtensionLine(points, 1.2, 0.5), (TLine{{0.0, 0.5}, {10.0, 12.5}}));
    EXPECT_DOUBLE_EQ(CalculateMult(std::vector<TPointMs>{{0.0, 0.5}}, 0.5), 1.0);
}

}  // namespace
}  // namespace calibration
