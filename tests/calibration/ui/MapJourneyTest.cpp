// The installer's drive in the main window against zefrosim: petrol forced for a stretch of the drive
// and gas for another, F10 shows both maps, "Ustaw model" bends the Model2 through the points
// calculated from them, "Zapisz" writes it, and the controller then holds exactly the fitted model
// while every other model value comes back as it was.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "MainWindowFixture.h"
#include "calibration/MapCalculation.h"
#include "calibration/ModelPoints.h"
#include "calibration/ui/MapPage.h"
#include "calibration/ui/Model2Page.h"
#include "session/link/Link.h"

namespace {

namespace cal = calibration;
using MapJourney = testsupport::MainWindowFixture;
using testsupport::EModalResult;
using testsupport::TDialogRequest;

// The controller's model as it stands: points, idle points, bank correction.
struct TModelNow {
    std::vector<cal::TPointMs> Points;
    double Idle[4] = {};  // P1X, P1Y, P2X, P2Y
    uint16_t Params[3] = {};
};

TModelNow ReadModel(TFormMain& w) {
    return w.Link().Run([](session::TJobContext& c) {
        TModelNow m;
        c.Manager().ReadModelPoints(0);
        c.Manager().ReadModelPoints(1);
        m.Points = cal::DrawnPoints(c.Data().ModelPoints);
        c.Manager().ReadIdlePoints();
        const TZefroData& d = c.Data();
        const double idle[4] = {d.P1X, d.P1Y, d.P2X, d.P2Y};
        std::copy(std::begin(idle), std::end(idle), m.Idle);
        const uint8_t params[] = {11, 12, 13};
        for (int i = 0; i < 3; ++i) m.Params[i] = c.Manager().ReadCalParam(params[i]);
        return m;
    });
}

// Drives for seconds with the window polling as it does for the user.
void Drive(TFormMain& w, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        w.TimerekTimer();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

TEST_F(MapJourney, DriveBothMapsSetTheModelFromThemAndWriteIt) {
    StartSim({"--fw", "30", "--rev", "F", "--engine", "drive", "--warm", "--log", log_});
    TFormMain& w = Open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    answer_ = [](const TDialogRequest&) { return EModalResult::No; };
    const TModelNow before = ReadModel(w);

    // Petrol forced for half a minute, then gas for as long.
    w.Link().Run([](session::TJobContext& c) { c.Manager().SwitchFuel(5); });
    Drive(w, 30);
    w.Link().Run([](session::TJobContext& c) { c.Manager().SwitchFuel(1); });
    Drive(w, 30);

    QTest::keyClick(&w, Qt::Key_F10);
    auto* map = w.Sheet("TbSCalMap")->findChild<TMapPage*>();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(w.PgCCalibration()->ActiveSheet(), w.Sheet("TbSCalMap"));
    ASSERT_GE(map->LastRead().Petrol.Count, 4);
    ASSERT_GE(map->LastRead().Gas.Count, 4);

    // "Ustaw model": the Model2 sheet comes up with the calculated points and the fitted model.
    shown_.clear();
    QTest::mouseClick(w.Sheet("TbSCalMap")->findChild<QPushButton*>("BtnCalMapSetModel"), Qt::LeftButton);
    ASSERT_TRUE(shown_.empty()) << shown_.front().Text.toStdString();
    auto* model2 = w.Sheet("TbSCalModel2")->findChild<TModel2Page*>();
    ASSERT_EQ(w.PgCCalibration()->ActiveSheet(), w.Sheet("TbSCalModel2"));
    ASSERT_FALSE(model2->Calculated().empty());
    const cal::TModel2Fit fit = cal::ModelByCalculations(model2->Calculated(), before.Points, 1.0);
    ASSERT_TRUE(fit.Changed);
    EXPECT_TRUE(w.Modified());

    // "Zapisz", and no to clearing the gas map: the controller holds the fit, nothing else moved.
    QTest::mouseClick(w.Sheet("TbSCalModel2")->findChild<QPushButton*>("BtBModel2Write"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(w.Modified());
    const TModelNow after = ReadModel(w);
    ASSERT_EQ(after.Points.size(), fit.Points.size());
    for (size_t i = 0; i < fit.Points.size(); ++i) {
        EXPECT_NEAR(after.Points[i].X, fit.Points[i].X, 0.6 / 187) << i;
        EXPECT_NEAR(after.Points[i].Y, fit.Points[i].Y, 0.6 / 187) << i;
    }
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(after.Idle[i], before.Idle[i]) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(after.Params[i], before.Params[i]) << i;
    // The write offered to clear the gas map collected with the old model.
    const QString question = QString::fromStdString(
        lang::Text("strQGasMapClearAfterModelChange",
                   "Model został zmieniony. Czy skasować mapę gazu zebraną dla poprzedniego modelu?"));
    bool offered = false;
    for (const TDialogRequest& r : shown_) offered = offered || r.Text == question;
    EXPECT_TRUE(offered);
}

}  // namespace
