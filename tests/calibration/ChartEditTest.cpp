// Editing the model on its chart: pixel rules, lookups, and the edits that must keep the Model2
// points ordered, spaced and inside the axes.

#include <gtest/gtest.h>

#include <vector>

#include "calibration/ChartEdit.h"

namespace {

using calibration::EAdd;
using calibration::EKey;
using calibration::TPointMs;
using Points = std::vector<TPointMs>;

Points Line(std::initializer_list<double> xs) {
    Points p;
    for (double x : xs) p.push_back({x, x + 1});
    return p;
}

TEST(ChartPixels, ConvertToTheAxesInTenthsAndRefuseAnEmptyArea) {
    EXPECT_DOUBLE_EQ(calibration::Model2X(20, 500), 0.0);
    EXPECT_DOUBLE_EQ(calibration::Model2X(520, 500), 25.0);
    EXPECT_DOUBLE_EQ(calibration::Model2X(123, 500), 5.2);  // 5.15 to tenths
    EXPECT_DOUBLE_EQ(calibration::Model2X(100, 0), -1.0);
    EXPECT_DOUBLE_EQ(calibration::ChartY(353, 350), 0.0);
    EXPECT_DOUBLE_EQ(calibration::ChartY(3, 350), 35.0);
    EXPECT_EQ(calibration::Model1X(270, 500), 10);
    EXPECT_EQ(calibration::Model1X(270, 0), -1);
}

TEST(ChartLookups, HitIgnoresYAndNearestGoesByTheMidpoints) {
    const Points p = Line({0, 2, 4, 8});
    EXPECT_EQ(calibration::HitPoint(p, 2.1), 1);
    EXPECT_EQ(calibration::HitPoint(p, 2.2), -1);
    EXPECT_EQ(calibration::NearestPoint(p, 3.0), 2);  // at the midpoint of 2 and 4
    EXPECT_EQ(calibration::NearestPoint(p, 2.9), 1);
    EXPECT_EQ(calibration::NearestPoint(p, 7.0), 3);
    EXPECT_EQ(calibration::NearestPoint(p, 0.5), 0);
    EXPECT_EQ(calibration::NearestPoint({}, 1.0), 0);
}

TEST(ChartAdd, KeepsOrderRefusesHitsOutsideAndTheTwentyFirst) {
    Points p = Line({0, 4, 8});
    const auto added = calibration::AddPoint(p, 6.0, 3.0);
    EXPECT_EQ(added.Result, EAdd::Added);
    EXPECT_EQ(added.Index, 2);
    EXPECT_EQ(p[2], (TPointMs{6.0, 3.0}));
    // Within 0.15 ms of a point, whatever the Y distance, nothing is added.
    EXPECT_EQ(calibration::AddPoint(p, 4.1, 30.0).Result, EAdd::Ignored);
    EXPECT_EQ(calibration::AddPoint(p, 26.0, 3.0).Result, EAdd::Ignored);
    EXPECT_EQ(calibration::AddPoint(p, 10.0, -0.1).Result, EAdd::Ignored);
    Points empty;
    EXPECT_EQ(calibration::AddPoint(empty, 1.0, 1.0).Result, EAdd::Ignored);
    Points full;
    for (int i = 0; i < 20; ++i) full.push_back({i * 1.0, 1.0});
    EXPECT_EQ(calibration::AddPoint(full, 19.5, 1.0).Result, EAdd::Full);
    EXPECT_EQ(full.size(), 20u);
}

TEST(ChartDeleteAndDrag, EndsStayAndInnerPointsKeepTheirGaps) {
    Points p = Line({0, 4, 8, 12});
    EXPECT_FALSE(calibration::DeletePoint(p, 0));
    EXPECT_FALSE(calibration::DeletePoint(p, 3));
    EXPECT_TRUE(calibration::DeletePoint(p, 2));
    EXPECT_EQ(p, Line({0, 4, 12}));

    // The first point moves only in Y.
    EXPECT_TRUE(calibration::DragPoint(p, 0, 3.0, 2.5));
    EXPECT_EQ(p[0], (TPointMs{0, 2.5}));
    // An inner point stops 0.2 ms from a neighbour; a negative Y leaves Y.
    EXPECT_TRUE(calibration::DragPoint(p, 1, 20.0, -1.0));
    EXPECT_EQ(p[1], (TPointMs{11.8, 5.0}));
    EXPECT_TRUE(calibration::DragPoint(p, 1, 0.0, 50.0));
    EXPECT_EQ(p[1], (TPointMs{0.2, 35.0}));
    EXPECT_FALSE(calibration::DragPoint(p, 1, 0.0, 35.0));  // no change, no mark
}

TEST(ChartKeys, StepWithinTheRulesAndMarkOnlyRealChanges) {
    struct Case {
        const char* What;
        Points Before;
        int Selected;
        EKey Key;
        Points After;
        int SelectedAfter;
        bool Changed;
    } const cases[] = {
        {"left stops 0.2 after the predecessor",
         {{0, 1}, {1, 2}, {1.25, 3}, {4, 4}},
         2,
         EKey::Left,
         {{0, 1}, {1, 2}, {1.2, 3}, {4, 4}},
         2,
         true},
        {"right", {{0, 1}, {2, 2}, {4, 3}}, 1, EKey::Right, {{0, 1}, {2.1, 2}, {4, 3}}, 1, true},
        {"left on the first point", {{0, 1}, {2, 2}}, 0, EKey::Left, {{0, 1}, {2, 2}}, 0, false},
        {"down below 0 leaves the point", {{0, 0.05}, {2, 2}}, 0, EKey::Down, {{0, 0.05}, {2, 2}}, 0, false},
        {"up", {{0, 1}, {2, 2}}, 1, EKey::Up, {{0, 1}, {2, 2.1}}, 1, true},
        {"up at the axis top", {{0, 1}, {2, 35}}, 1, EKey::Up, {{0, 1}, {2, 35}}, 1, false},
        {"previous at the first point", {{0, 1}, {2, 2}}, 0, EKey::Previous, {{0, 1}, {2, 2}}, 0, false},
        {"next", {{0, 1}, {2, 2}}, 0, EKey::Next, {{0, 1}, {2, 2}}, 1, false},
        {"nothing selected", {{0, 1}, {2, 2}}, -1, EKey::Up, {{0, 1}, {2, 2}}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Points p = c.Before;
        const auto r = calibration::StepKey(p, c.Selected, c.Key);
        EXPECT_EQ(r.Selected, c.SelectedAfter);
        EXPECT_EQ(r.Changed, c.Changed);
        ASSERT_EQ(p.size(), c.After.size());
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(p[i].X, c.After[i].X, 1e-12) << i;
            EXPECT_NEAR(p[i].Y, c.After[i].Y, 1e-12) << i;
        }
    }
    // Three steps down from 0.3 ms land on 0 itself, so a fourth does nothing.
    Points p = {{0, 0.3}, {2, 2}};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(calibration::StepKey(p, 0, EKey::Down).Changed);
    EXPECT_EQ(p[0].Y, 0.0);
    EXPECT_FALSE(calibration::StepKey(p, 0, EKey::Down).Changed);
}

TEST(ChartModel1, SegmentDragStaysBetweenItsNeighbours) {
    // The six curve points: 0, A = 5, B = 10, C = 15, D = 20 (at the axis end), 20.
    const Points curve = {{0, 1}, {5, 6}, {10, 11}, {15, 16}, {20, 21}, {20, 21}};
    EXPECT_FALSE(calibration::DragSegment(curve, 2, 5, 12.0, 1.0, 1.0));    // onto A
    EXPECT_FALSE(calibration::DragSegment(curve, 2, 15, 12.0, 1.0, 1.0));   // onto C
    const auto b = calibration::DragSegment(curve, 2, 11, 13.2, 1.0, 1.0);  // base 12 ms
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Position, 11);
    EXPECT_EQ(b->Enrichment, 10);
    EXPECT_TRUE(calibration::DragSegment(curve, 4, 20, 21.0, 1.0, 1.0));  // D may reach the axis end
    EXPECT_FALSE(calibration::DragSegment(curve, 2, 11, 5.0, 0.0, 0.0));  // no base time: no enrichment
    EXPECT_FALSE(calibration::DragSegment(curve, 0, 1, 5.0, 1.0, 1.0));   // the ends are not dragged
}

TEST(ChartUndo, GivesBackTheNewestFirstAndForgetsTheOldest) {
    calibration::TUndoStack<int> undo(2);
    EXPECT_FALSE(undo.Undo());
    undo.Push(1);
    undo.Push(2);
    undo.Push(3);
    EXPECT_EQ(undo.Undo(), 3);
    EXPECT_EQ(undo.Undo(), 2);
    EXPECT_FALSE(undo.Undo());
}

}  // namespace
