// The oscilloscope sheet in the main window against the simulated controller: Start, ticks that
// each add a sample (also while another page shows), Stop, the cursor dragged by its handle with
// the displays showing the sample under it; "Auto zapis" records the sweep into the data folder, and
// a recording that cannot be created is told once on the status bar while the measurement goes on.
// OSCILLOSCOPE_PNG=<prefix> also writes pictures of the window on the sheet at 1024x768, running
// and stopped with the cursor dragged.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "MainWindowFixture.h"
#include "app/FMain.h"
#include "diagnostics/ui/OscilloscopePage.h"
#include "protocol/ZefroData.h"
#include "protocol/readings/Conversions.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "widgets/Common.h"
#include "widgets/DigitalDisplay.h"

namespace {

class OscilloscopeJourney : public testsupport::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        folder_ = "/tmp/zefro-osc-journey-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        std::filesystem::remove_all(folder_);
    }

    // The window on the oscilloscope sheet, connected to a warm engine on its drive.
    TOscilloscopePage& OpenSheet() {
        StartSim({"--engine", "drive", "--warm"});
        TFormMain& w = Open();
        w.TimerekTimer();
        Switch("TbSDiagnostic");
        Switch("TbSDgnOscyloskop");
        auto* page = w.findChild<TOscilloscopePage*>("PnlDgnOscyloskop");
        page->DataFolder = [this] { return folder_; };
        return *page;
    }

    void Click(const char* name) const {
        window_->findChild<QPushButton*>(name)->click();
        window_->Timerek()->stop();
    }
    QString Display(const char* name) const { return window_->findChild<TDigitalDisplay*>(name)->Caption(); }

    void Ticks(int n) const {
        for (int i = 0; i < n; ++i) window_->TimerekTimer();
    }

    // A press in the middle of the handle, the mouse moved to the given offsets from the press
    // (pixels to the right), a release: as a user drags it. The handle moves along meanwhile.
    static void Drag(QWidget* handle, std::initializer_list<int> offsets) {
        const QPoint press = handle->mapToGlobal(QPoint(handle->width() / 2, handle->height() / 2));
        const auto send = [handle](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
            QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, press, Qt::LeftButton);
        QPoint at = press;
        for (const int offset : offsets)
            send(QEvent::MouseMove, at = press + QPoint(offset, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    // The test drives the ticks: the timer that Start and the page changes set going stops again.
    void Switch(const char* sheet) const {
        EXPECT_TRUE(window_->SwitchToSheet(sheet));
        window_->Timerek()->stop();
    }

    std::string folder_;
};

TEST_F(OscilloscopeJourney, SamplesWhileRunningOnEveryPageAndTheDraggedCursorShowsItsSample) {
    TOscilloscopePage& page = OpenSheet();
    ASSERT_FALSE(page.Running());
    window_->findChild<QCheckBox*>("ChBDgnAutoSave")->setChecked(true);
    EXPECT_TRUE(window_->findChild<QCheckBox*>("ChBDgnAutoSave")->isVisible());
    // Fast ticks are taken as they come; nothing is sampled before Start.
    Ticks(2);
    EXPECT_EQ(page.Buffer().Index(), 0);

    Click("BtnDgnStart");
    ASSERT_TRUE(page.Running());
    // In whatever language the test's settings chose.
    EXPECT_EQ(window_->findChild<QPushButton*>("BtnDgnStart")->text().toStdString(),
              lang::Text("strStop", "Stop"));
    EXPECT_TRUE(window_->findChild<QWidget*>("PnlDgnHandle1")->isHidden());
    Ticks(6);
    EXPECT_EQ(page.Buffer().Index(), 6);
    // The newest sample is the record's speed and fuel state; the cursor stands on it.
    const TZefroData& d = window_->Link().Record();
    const diagnostics::OscSample& newest = page.Buffer().Sample(5);
    EXPECT_EQ(newest.RPM, readings::RpmFromWord(d.RpmWord));
    EXPECT_GT(newest.RPM, 0);
    EXPECT_EQ(newest.SysState, d.SwitchState);
    EXPECT_GE(newest.Time, page.Buffer().Sample(0).Time);
    EXPECT_EQ(Display("DgDDgnRPM"), QString::number(newest.RPM, 'f', 0).rightJustified(4));

    // Another page shows: the measurement goes on.
    Switch("TbSMeasure");
    Ticks(3);
    EXPECT_EQ(page.Buffer().Index(), 9);
    Switch("TbSDiagnostic");

    Click("BtnDgnStart");
    EXPECT_FALSE(page.Running());
    Ticks(2);
    EXPECT_EQ(page.Buffer().Index(), 9);
    QWidget* handle = window_->findChild<QWidget*>("PnlDgnHandle1");
    ASSERT_TRUE(handle->isVisible());

    // Dragged left by 4 and 2 pixels: the cursor on column 3 and its sample on the displays.
    Drag(handle, {-4, -6});
    ASSERT_EQ(page.Buffer().Index(), 3);
    const diagnostics::OscSample& shown = page.Buffer().Sample(3);
    EXPECT_EQ(Display("DgDDgnRPM"), QString::number(shown.RPM, 'f', 0).rightJustified(4));
    EXPECT_EQ(Display("DgDDgnTb"), common::DecimalText(QString::number(shown.Tb, 'f', 2)));
    EXPECT_EQ(Display("DgDDgnTempR"), common::DecimalText(QString::number(shown.TempR, 'f', 1)));
    EXPECT_EQ(Display("DgDDgnCzas"), common::DecimalText(QString::number(shown.Time, 'f', 2)));
    const QWidget* cursor = window_->findChild<QWidget*>("PnlDgnCursor");
    EXPECT_EQ(cursor->x(), window_->findChild<QWidget*>("PnlDgnCzasy")->x() + 3 + 2);
    EXPECT_EQ(handle->x() + handle->width() / 2, cursor->x());
    // Beyond the left end the cursor stops at column 0.
    Drag(handle, {-50});
    EXPECT_EQ(page.Buffer().Index(), 0);

    // The recording: the header and the nine samples of the partial sweep, written at Stop.
    const QStringList files = QDir(QString::fromStdString(folder_)).entryList({"data_*.dat"});
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression("^data_\\d{8}_\\d{6}\\.dat$").match(files[0]).hasMatch());
    std::ifstream in(folder_ + files[0].toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    EXPECT_EQ(bytes.rfind("I\tTime\tTb\t", 0), 0u);
    size_t lines = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 1u + 9u);
    EXPECT_NE(bytes.find("\r\n9\t"), std::string::npos);
}

TEST_F(OscilloscopeJourney, ARecordingThatCannotBeCreatedIsToldOnceAndTheMeasurementRuns) {
    TOscilloscopePage& page = OpenSheet();
    page.DataFolder = [] { return std::string("/nonexistent-folder/"); };
    window_->findChild<QCheckBox*>("ChBDgnAutoSave")->setChecked(true);
    Click("BtnDgnStart");
    ASSERT_TRUE(page.Running());
    QStatusBar* bar = window_->statusBar();
    EXPECT_TRUE(bar->currentMessage().contains("/nonexistent-folder/data_"))
        << bar->currentMessage().toStdString();
    bar->clearMessage();
    Ticks(3);
    EXPECT_EQ(page.Buffer().Index(), 3);
    Click("BtnDgnStart");
    EXPECT_TRUE(bar->currentMessage().isEmpty());
}

TEST_F(OscilloscopeJourney, PicturesAt1024x768) {
    const QString prefix = qEnvironmentVariable("OSCILLOSCOPE_PNG");
    if (prefix.isEmpty()) GTEST_SKIP() << "OSCILLOSCOPE_PNG not set";
    TOscilloscopePage& page = OpenSheet();
    window_->setWindowState(Qt::WindowNoState);
    window_->resize(1024, 768);
    QApplication::processEvents();
    Click("BtnDgnStart");
    for (int i = 0; i < 150; ++i) {
        window_->TimerekTimer();
        QApplication::processEvents();
    }
    window_->grab().save(prefix + "-running-1024x768.png");
    Click("BtnDgnStart");
    const int stopped = page.Buffer().Index();
    Drag(window_->findChild<QWidget*>("PnlDgnHandle1"), {-30, -60});
    EXPECT_EQ(page.Buffer().Index(), stopped - 60);
    QApplication::processEvents();
    window_->grab().save(prefix + "-stopped-1024x768.png");
}

}  // namespace
