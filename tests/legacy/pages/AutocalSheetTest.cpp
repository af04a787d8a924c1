// The autocalibration sheet against the simulator's idling engine: a cold reducer shows its
// warning, STOP interrupts the run; a warm engine's run fills the bar and ends by itself with the
// success text and the work type set back. And the speed display's colours.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "LoggedFrame.h"
#include "PagesFixture.h"
#include "legacy/pages/AutocalSheet.h"
#include "legacy/pages/CalibrationPage.h"
#include "legacy/pages/PageParts.h"

namespace {

using oxel::TCalibrationPage;

// This fixture opens the calibration page on its autocalibration sheet, against a link to the
// simulator.
class AutocalSheetTest : public oxeltest::PagesFixture {
protected:
    void Open(std::vector<std::string> args) {
        Connect(std::move(args));
        page_ = std::make_unique<TCalibrationPage>(*link_);
        page_->ShowSheet(TCalibrationPage::SheetAutocal);
        page_->resize(900, 600);
        // The page is shown because isVisible is false for the labels of a widget that was never
        // shown.
        page_->show();
        page_->Enter();
    }
    void TearDown() override {
        page_.reset();
        PagesFixture::TearDown();
    }
    template <class T = QWidget>
    T* Control(const char* name) const {
        return page_->findChild<T*>(name);
    }
    // Ticks as the window does (a tick every 100 ms) until done or the time is up.
    bool TickUntil(const std::function<bool()>& done, int ms) {
        // It checks after each tick and then sleeps, so 5000 ms allows up to 50 ticks and 40000 ms
        // up to 400.
        for (int waited = 0; waited < ms; waited += 100) {
            Tick(*page_);
            if (done()) return true;
            QThread::msleep(100);
        }
        return false;
    }

    std::unique_ptr<TCalibrationPage> page_;
};

TEST_F(AutocalSheetTest, AColdReducerIsShownAndStopInterruptsTheRun) {
    Open({"--engine", "idle"});
    // This button sends work type 3, the same request as SetWorkType(3), and it must be logged
    // exactly once.
    Control<QPushButton>("SpBCalStart1")->click();
    EXPECT_EQ(Count(testsupport::LoggedRequest({0xC0, 0x20, 0x03})), 1);
    EXPECT_FALSE(Control<QPushButton>("SpBCalStart")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>("SpBCalStop")->isEnabled());
    EXPECT_TRUE(Control("LblCalInProgress")->isVisible());
    // An idling cold engine is expected to raise the reducer temperature warning within a few
    // seconds of ticking.
    ASSERT_TRUE(TickUntil([&] { return Control("LblCalTred")->isVisible(); }, 5000));
    EXPECT_TRUE(Control("LblCalTredLimit")->isVisible());

    // STOP sends work type 0 and ends the run with the interrupted text.
    Control<QPushButton>("SpBCalStop")->click();
    EXPECT_EQ(Count(testsupport::LoggedRequest({0xC0, 0x20, 0x00})), 1);
    EXPECT_EQ(page_->Autocal().ResultText().toStdString(), "Autokalibracja przerwana.");
    EXPECT_TRUE(Control<QPushButton>("SpBCalStart")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>("SpBCalStop")->isEnabled());
    EXPECT_FALSE(Control("PrBCalAuto")->isVisible());
    EXPECT_FALSE(Control("LblCalInProgress")->isVisible());
}

TEST_F(AutocalSheetTest, AWarmRunFillsTheBarAndEndsByItself) {
    // With --warm, the run is expected to go to its end without the cold warning.
    Open({"--engine", "idle", "--warm"});
    Control<QPushButton>("SpBCalStart")->click();
    int highest = 0;
    ASSERT_TRUE(TickUntil(
        [&] {
            // The highest value is tracked because the bar is hidden once a run ends, as the STOP
            // case checks.
            highest = std::max(highest, Control<QProgressBar>("PrBCalAuto")->value());
            return !page_->Autocal().Running();
        },
        40000));
    EXPECT_GT(highest, 0) << "the bar moved";
    EXPECT_EQ(page_->Autocal().ResultText().toStdString(), "Autokalibracja zakończona pomyślnie.");
    // The request is counted only after Sync, which the test relies on to have the run's final
    // work-type request logged.
    link_->Sync();
    EXPECT_EQ(Count(testsupport::LoggedRequest({0xC0, 0x20, 0x00})), 1) << "the run set back to work type 0";
    EXPECT_FALSE(Control("LblCalTred")->isVisible());
    EXPECT_TRUE(Control<QPushButton>("SpBCalStart")->isEnabled());
}

TEST(AutocalSpeed, GreenOnlyInsideTheCalibrationRange) {
    const QColor green(0, 255, 0);
    const QColor yellow(255, 255, 0);
    const struct {
        int Rpm;
        QColor Colour;
    } cases[] = {{0, yellow}, {2200, yellow}, {2201, green}, {2799, green}, {2800, yellow}};
    // The boundaries are exclusive: 2200 and 2800 are yellow, 2201 and 2799 are green, and 0 is
    // yellow as well.
    for (const auto& c : cases) EXPECT_EQ(oxel::pages::RpmColour(c.Rpm), c.Colour) << c.Rpm;
}

}  // namespace
