// The Model2 chart offscreen under real mouse and key events: adding where the pixel rules put the
// point, the refused adds, dragging against a neighbour, Ctrl+click deletes, the keyboard mode,
// Ctrl+Z, and Edited() only for real changes. With MODEL2_CHART_PNG set, a picture of the chart at
// 800x600 is written there for a look by eye.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <vector>

#include "TestApp.h"
#include "calibration/ChartEdit.h"
#include "calibration/ui/Model2Chart.h"
#include "settings/LangManager.h"

namespace {

namespace cal = calibration;
using Points = std::vector<cal::TPointMs>;

// A model with room between its points: the inner points 1..3 move in X, the ends only in Y.
const Points kModel = {{0.0, 1.0}, {5.0, 6.0}, {10.0, 11.0}, {15.0, 16.5}, {25.0, 27.0}};

class Model2ChartFixture : public ::testing::Test {
protected:
    void SetUp() override {
        chart.resize(800, 600);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        chart.activateWindow();
        chart.SetPoints(kModel);
    }

    QPoint At(double x, double y) const { return chart.PixelOf({x, y}); }

    void Click(Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(chart.Plot(), button, mods, pos);
    }

    // A move with the left button held, as the mouse sends it during a drag.
    void MoveHeld(QPoint pos) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), chart.Plot()->mapToGlobal(QPointF(pos)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart.Plot(), &move);
    }

    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(chart.Plot(), Qt::LeftButton, Qt::NoModifier, from);
        MoveHeld(from + QPoint(QApplication::startDragDistance() + 2, 0));
        MoveHeld(to);
        QTest::mouseRelease(chart.Plot(), Qt::LeftButton, Qt::NoModifier, to);
    }

    // What the pixel rules give for a position, from the plotting area found at the axes' corners.
    cal::TPointMs RuleValue(QPoint pos) const {
        const QPoint origin = At(0, 0);
        const double width = At(cal::Model2AxisX, 0).x() - origin.x();
        const double height = origin.y() - At(0, cal::ChartAxisY).y();
        const double top = origin.y() - height;
        return {cal::Model2X(pos.x() - origin.x() + 20, width), cal::ChartY(pos.y() - top + 3, height)};
    }

    QApplication& app = testsupport::App("model2_chart_tests");  // before any widget
    TModel2Chart chart;
    QSignalSpy edited{&chart, &TModel2Chart::Edited};
};

TEST_F(Model2ChartFixture, MaxWidensTheChartSoItsBoxShowsThatRange) {
    const int fullSpan = At(25.0, 0.0).x() - At(0.0, 0.0).x();
    chart.SetMaxMs(10);
    QApplication::processEvents();
    const int span = At(10.0, 0.0).x() - At(0.0, 0.0).x();
    EXPECT_NEAR(span, fullSpan, fullSpan * 0.05);
    // The rest of the axis is scrolled to.
    const auto* box = chart.findChild<QScrollArea*>();
    ASSERT_NE(box, nullptr);
    EXPECT_GT(box->horizontalScrollBar()->maximum(), fullSpan);
}

TEST_F(Model2ChartFixture, RightClickAddsThePointThePixelRulesGive) {
    // A narrowed Tb range widens the chart: the rules count on the wider plotting area.
    struct Case {
        int MaxMs;
        cal::TPointMs Aim;
        int Index;
    };
    for (const Case c : {Case{25, {12.3, 13.0}, 3}, Case{10, {7.7, 20.2}, 2}}) {
        SCOPED_TRACE(c.MaxMs);
        chart.SetPoints(kModel);
        chart.SetMaxMs(c.MaxMs);
        edited.clear();
        const QPoint pos = At(c.Aim.X, c.Aim.Y);
        const cal::TPointMs expected = RuleValue(pos);
        EXPECT_NEAR(expected.X, c.Aim.X, 0.1);
        EXPECT_NEAR(expected.Y, c.Aim.Y, 0.1);

        Click(Qt::RightButton, pos);
        const Points points = chart.Points();
        ASSERT_EQ(points.size(), kModel.size() + 1);
        EXPECT_EQ(points[static_cast<size_t>(c.Index)], expected);
        EXPECT_EQ(chart.Selected(), c.Index);
        EXPECT_TRUE(chart.MarkerShown());
        EXPECT_EQ(edited.count(), 1);
    }
}

TEST_F(Model2ChartFixture, RightClicksThatAddNothing) {
    // Within 0.15 ms of a point in X, however far in Y.
    Click(Qt::RightButton, At(10.1, 30.0));
    EXPECT_EQ(chart.Points(), kModel);
    // Twenty points are the most.
    Points full;
    for (int i = 0; i < 20; ++i) full.push_back({i * 1.0, i * 1.0 + 1});
    chart.SetPoints(full);
    Click(Qt::RightButton, At(19.5, 20.0));
    EXPECT_EQ(chart.Points(), full);
    // Nor anything while the chart is locked.
    chart.SetPoints(kModel);
    chart.Select(1);
    chart.SetEditable(false);
    EXPECT_FALSE(chart.MarkerShown());
    Click(Qt::RightButton, At(12.5, 13.0));
    QTest::keyClick(&chart, Qt::Key_Up);
    EXPECT_EQ(chart.Points(), kModel);
    EXPECT_EQ(edited.count(), 0);
}

TEST_F(Model2ChartFixture, DraggingKeepsInnerPointsOffTheirNeighboursAndTheEndsInPlace) {
    QSignalSpy started(&chart, &TModel2Chart::DragStarted);
    QSignalSpy ended(&chart, &TModel2Chart::DragEnded);
    const QPoint target = At(3.0, 20.0);
    Drag(At(10.0, 11.0), target);
    Points expected = kModel;
    expected[2] = {5.2, RuleValue(target).Y};
    EXPECT_EQ(chart.Points(), expected);
    EXPECT_EQ(chart.Selected(), 2);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_GE(edited.count(), 1);

    // The first point only goes up or down.
    const QPoint up = At(4.0, 8.0);
    Drag(At(0.0, 1.0), up);
    expected[0] = {0.0, RuleValue(up).Y};
    EXPECT_EQ(chart.Points(), expected);

    // One drag is one step back.
    chart.Undo();
    chart.Undo();
    EXPECT_EQ(chart.Points(), kModel);
}

TEST_F(Model2ChartFixture, CtrlClickDeletesOnlyInnerPoints) {
    for (const cal::TPointMs end : {kModel.front(), kModel.back()}) {
        Click(Qt::LeftButton, At(end.X, end.Y), Qt::ControlModifier);
        EXPECT_EQ(chart.Points(), kModel);
    }
    EXPECT_EQ(edited.count(), 0);

    Click(Qt::LeftButton, At(10.0, 11.0), Qt::ControlModifier);
    Points expected = kModel;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(chart.Points(), expected);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(chart.Selected(), cal::NearestPoint(expected, 10.0));
}

TEST_F(Model2ChartFixture, KeyboardModeStepsTheSelectedPoint) {
    const Points low = {{0.0, 0.05}, {5.0, 6.0}, {10.0, 11.0}};
    const Points close = {{0.0, 1.0}, {0.25, 2.0}, {10.0, 11.0}};
    const Points closest = {{0.0, 1.0}, {0.2, 2.0}, {10.0, 11.0}};
    struct Case {
        const char* Name;
        Points Start;
        int Selected;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        Points End;
        int SelectedAfter;
        int Edits;
    };
    Points up = kModel;
    up[0].Y = 1.1;
    Points down = kModel;
    down[0].Y = 0.9;
    Points right = kModel;
    right[1].X = 5.1;
    // clang-format off
    const Case cases[] = {
        {"Left on the first point",       kModel, 0, Qt::Key_Left,     Qt::NoModifier,      kModel,  0, 0},
        {"Right on the first point",      kModel, 0, Qt::Key_Right,    Qt::NoModifier,      kModel,  0, 0},
        {"Up",                            kModel, 0, Qt::Key_Up,       Qt::NoModifier,      up,      0, 1},
        {"Down",                          kModel, 0, Qt::Key_Down,     Qt::NoModifier,      down,    0, 1},
        {"Down below zero",               low,    0, Qt::Key_Down,     Qt::NoModifier,      low,     0, 0},
        {"PageDown at the first point",   kModel, 0, Qt::Key_PageDown, Qt::NoModifier,      kModel,  0, 0},
        {"PageUp",                        kModel, 0, Qt::Key_PageUp,   Qt::NoModifier,      kModel,  1, 0},
        {"Ctrl+Right",                    kModel, 0, Qt::Key_Right,    Qt::ControlModifier, kModel,  1, 0},
        {"Ctrl+Shift+Right",              kModel, 0, Qt::Key_Right,    Qt::ControlModifier | Qt::ShiftModifier, kModel, 0, 0},
        {"Ctrl+Left at the last point",   kModel, 4, Qt::Key_Left,     Qt::ControlModifier, kModel,  3, 0},
        {"Right on an inner point",       kModel, 1, Qt::Key_Right,    Qt::NoModifier,      right,   1, 1},
        {"Left stops 0.2 ms short",       close,  1, Qt::Key_Left,     Qt::NoModifier,      closest, 1, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        chart.SetPoints(c.Start);
        chart.Select(c.Selected);
        edited.clear();
        QTest::keyClick(&chart, c.Key, c.Mods);
        EXPECT_EQ(chart.Points(), c.End);
        EXPECT_EQ(chart.Selected(), c.SelectedAfter);
        EXPECT_EQ(edited.count(), c.Edits);
    }
}

TEST_F(Model2ChartFixture, InsertAndDeleteKeys) {
    chart.Select(1);
    QTest::keyClick(&chart, Qt::Key_Insert);
    Points expected = kModel;
    expected.insert(expected.begin() + 2, cal::TPointMs{7.5, 8.5});
    EXPECT_EQ(chart.Points(), expected);
    EXPECT_EQ(chart.Selected(), 2);

    QTest::keyClick(&chart, Qt::Key_Delete);
    EXPECT_EQ(chart.Points(), kModel);
    chart.Select(0);
    QTest::keyClick(&chart, Qt::Key_Delete);
    EXPECT_EQ(chart.Points(), kModel);
    EXPECT_EQ(edited.count(), 2);
}

TEST_F(Model2ChartFixture, CtrlZGivesBackEachEditInTurn) {
    chart.Select(2);
    QTest::keyClick(&chart, Qt::Key_Up);
    const Points afterUp = chart.Points();
    Click(Qt::RightButton, At(20.0, 21.0));
    ASSERT_EQ(chart.Points().size(), kModel.size() + 1);

    QTest::keyClick(&chart, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(chart.Points(), afterUp);
    QTest::keyClick(&chart, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(chart.Points(), kModel);
    // Nothing left to take back: no change, no signal.
    edited.clear();
    QTest::keyClick(&chart, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(chart.Points(), kModel);
    EXPECT_EQ(edited.count(), 0);
}

TEST_F(Model2ChartFixture, EnterAndEscapeAskThePage) {
    QSignalSpy write(&chart, &TModel2Chart::WriteRequested);
    const Points read = {{0.0, 1.0}, {8.0, 9.0}, {20.0, 21.0}};
    // The page reads the model back on Escape; the selection lands near the point it was on.
    QObject::connect(&chart, &TModel2Chart::RevertRequested, &chart, [&] { chart.SetPoints(read); });
    chart.Select(3);  // X 15
    QTest::keyClick(&chart, Qt::Key_Return);
    EXPECT_EQ(write.count(), 1);
    QTest::keyClick(&chart, Qt::Key_Escape);
    EXPECT_EQ(chart.Points(), read);
    EXPECT_EQ(chart.Selected(), 2);
    EXPECT_EQ(edited.count(), 0);
}

TEST_F(Model2ChartFixture, SelectionMarkerBlinksWhileShown) {
    Click(Qt::LeftButton, At(5.0, 6.0));
    EXPECT_EQ(chart.Selected(), 1);
    ASSERT_TRUE(chart.MarkerShown());
    EXPECT_EQ(chart.MarkerColor(), QColor(Qt::white));
    EXPECT_EQ(chart.StatusText().toStdString(), "Model:Kbd | Edit:Focus (1) | Sel.point: 1  ");
    QTRY_COMPARE(chart.MarkerColor(), QColor(Qt::red));
    QTRY_COMPARE(chart.MarkerColor(), QColor(Qt::white));
    // A left click beside the points picks the nearest one.
    Click(Qt::LeftButton, At(13.0, 30.0));
    EXPECT_EQ(chart.Selected(), 3);
    EXPECT_EQ(edited.count(), 0);
}

TEST_F(Model2ChartFixture, HandCursorOverAPoint) {
    QTest::mouseMove(chart.Plot(), At(15.05, 2.0));
    EXPECT_EQ(chart.Plot()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(chart.Plot(), At(12.0, 2.0));
    EXPECT_EQ(chart.Plot()->cursor().shape(), Qt::ArrowCursor);
}

// The value marks follow the points and the idle points, in hundredths, with the language's
// decimal separator: a comma in Polish and Turkish, a point in English.
TEST_F(Model2ChartFixture, ValueMarksUseTheLanguagesSeparator) {
    EXPECT_TRUE(chart.ValueMarks().isEmpty());
    chart.SetPoints({{0.0, 1.0}, {3.50267, 4.25}, {25.0, 27.0}});
    chart.SetIdlePoints({3.0, 4.0}, {6.0, 7.5}, true);
    ASSERT_TRUE(LM().LoadLanguageData("TR", "_TR.lang", "FileVersion=3.0.3.3\r\n"));
    chart.SetValuesVisible(true);
    EXPECT_EQ(chart.ValueMarks(), QStringList({"0; 1", "3,5; 4,25", "25; 27", "3; 4", "6; 7,5"}));
    ASSERT_TRUE(LM().LoadLanguageData("EN", "_EN.lang", "FileVersion=3.0.3.3\r\n"));
    chart.SetIdlePoints({3.0, 4.0}, {6.0, 7.5}, false);
    EXPECT_EQ(chart.ValueMarks(), QStringList({"0; 1", "3.5; 4.25", "25; 27"}));
    chart.SetValuesVisible(false);
    EXPECT_TRUE(chart.ValueMarks().isEmpty());
}

TEST_F(Model2ChartFixture, Picture) {
    const char* path = std::getenv("MODEL2_CHART_PNG");
    if (!path) GTEST_SKIP() << "MODEL2_CHART_PNG not set";
    chart.SetExtension({{0.0, 1.0}, {25.0, 27.0}});
    chart.SetTemplate({{0.0, 1.2}, {5.0, 5.6}, {10.0, 10.4}, {15.0, 16.0}, {25.0, 26.0}});
    chart.SetIdlePoints({3.0, 3.9}, {6.0, 7.4}, true);
    chart.SetOperatingPoint(cal::TPointMs{8.2, 9.6});
    chart.SetValuesVisible(true);
    chart.Select(2);
    ASSERT_TRUE(chart.grab().save(QString::fromLocal8Bit(path)));
}

}  // namespace
