// A recording made by the program read back in the main window against the simulated controller:
// a measurement on a warm engine's drive recorded with "Auto zapis", then "Otwórz zapis..." shows
// the samples the sheet had live (to the file's two decimals), with the cursor's sample on the
// displays as for a live measurement.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>

#include <filesystem>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/FMain.h"
#include "diagnostics/Oscilloscope.h"
#include "diagnostics/ui/OscReplay.h"
#include "diagnostics/ui/OscilloscopePage.h"
#include "widgets/DigitalDisplay.h"

namespace {

namespace fs = std::filesystem;

class OscReplayJourney : public testsupport::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        folder_ = "/tmp/zefro-osc-replay-" + std::to_string(::getpid()) + "/";
        fs::create_directories(folder_);
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        fs::remove_all(folder_);
    }
    void Click(const char* name) const {
        window_->findChild<QPushButton*>(name)->click();
        window_->Timerek()->stop();
    }
    QString Display(const char* name) const { return window_->findChild<TDigitalDisplay*>(name)->Caption(); }

    std::string folder_;
};

TEST_F(OscReplayJourney, ARecordingOfTheSheetShowsTheSamplesItHadLive) {
    StartSim({"--engine", "drive", "--warm"});
    TFormMain& w = Open();
    w.TimerekTimer();
    ASSERT_TRUE(w.SwitchToSheet("TbSDiagnostic"));
    ASSERT_TRUE(w.SwitchToSheet("TbSDgnOscyloskop"));
    w.Timerek()->stop();
    auto* page = w.findChild<TOscilloscopePage*>("PnlDgnOscyloskop");
    ASSERT_NE(page, nullptr);
    page->DataFolder = [this] { return folder_; };
    TOscReplay* replay = nullptr;
    for (QObject* child : page->children())
        if (auto* r = dynamic_cast<TOscReplay*>(child)) replay = r;
    ASSERT_NE(replay, nullptr);
    EXPECT_TRUE(w.findChild<QPushButton*>("BtnOscOpenRecording")->isEnabled());

    w.findChild<QCheckBox*>("ChBDgnAutoSave")->setChecked(true);
    Click("BtnDgnStart");
    ASSERT_TRUE(page->Running());
    for (int i = 0; i < 20; ++i) w.TimerekTimer();
    Click("BtnDgnStart");
    ASSERT_FALSE(page->Running());
    ASSERT_EQ(page->Buffer().Index(), 20);
    const auto samples = page->Buffer().Samples();
    const std::vector<diagnostics::OscSample> live(samples.begin(), samples.begin() + 20);
    EXPECT_GT(live.back().RPM, 0);

    std::string recording;
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.path().extension() == ".dat") recording = entry.path().string();
    ASSERT_FALSE(recording.empty());
    // Reset empties the ring: what shows afterwards comes from the file.
    Click("BtnDgnReset");
    ASSERT_EQ(page->Buffer().Sample(5), diagnostics::OscSample{});

    replay->ChooseRecordingFile = [&recording] { return QString::fromStdString(recording); };
    Click("BtnOscOpenRecording");
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(replay->SweepCount(), 1);
    EXPECT_FALSE(replay->SweepBar()->isVisible());
    EXPECT_EQ(page->Buffer().Index(), 0);
    for (size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i));
        const diagnostics::OscSample& s = page->Buffer().Sample(static_cast<int>(i));
        EXPECT_NEAR(s.Time, live[i].Time, 0.005 + 1e-9);
        EXPECT_NEAR(s.Tb, live[i].Tb, 0.005 + 1e-9);
        EXPECT_NEAR(s.Tg, live[i].Tg, 0.005 + 1e-9);
        EXPECT_NEAR(s.Psys, live[i].Psys, 0.005 + 1e-9);
        EXPECT_NEAR(s.Pcol, live[i].Pcol, 0.005 + 1e-9);
        EXPECT_NEAR(s.TempG, live[i].TempG, 0.005 + 1e-9);
        EXPECT_NEAR(s.TempR, live[i].TempR, 0.005 + 1e-9);
        EXPECT_NEAR(s.RPM, live[i].RPM, 0.5);
        EXPECT_NEAR(s.Lambda, live[i].Lambda, 0.005 + 1e-9);
        EXPECT_NEAR(s.Voltage, live[i].Voltage, 0.005 + 1e-9);
        EXPECT_EQ(s.SysState, live[i].SysState);
        EXPECT_EQ(s.GasFlag, live[i].GasFlag);
    }
    EXPECT_EQ(page->Buffer().Sample(20), diagnostics::OscSample{});
    // The cursor's sample (column 0) on the displays, as the sheet shows a live one.
    EXPECT_EQ(Display("DgDDgnRPM"), QString::number(live[0].RPM, 'f', 0).rightJustified(4));
}

}  // namespace
