// A recording read back into the oscilloscope sheet (offscreen): the sheet records a measurement
// of two sweeps and a stop in the third with "Auto zapis", and "Otwórz zapis..." shows each sweep
// with the samples the sheet had live (to the file's two decimals), the sweep bar over the three;
// Start ends the replay. Files that are not recordings are refused with the reason and leave the
// sheet as it was; skipped rows are told with their count.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestApp.h"
#include "diagnostics/Oscilloscope.h"
#include "diagnostics/ui/OscReplay.h"
#include "diagnostics/ui/OscilloscopePage.h"
#include "protocol/DataManager.h"
#include "session/link/Link.h"
#include "widgets/Dialogs.h"

namespace {

namespace dg = diagnostics;
namespace fs = std::filesystem;

// The readings of tick k: petrol and gas times, pressures, temperatures, speed, lambda and supply
// all moving, on gas two ticks of three.
void Readings(TZefroData& d, int k) {
    for (int c = 1; c <= 4; ++c) {
        d.PetrolTime[c] = static_cast<uint32_t>(400 + (k * 7 + c * 13) % 900);
        d.GasTime[c] = static_cast<uint32_t>(500 + (k * 11 + c * 5) % 1100);
    }
    d.SwitchState = static_cast<uint8_t>(k % 3 == 0 ? 3 : 5);
    d.PsysRaw = static_cast<uint8_t>(60 + k % 90);
    d.PcolRaw = static_cast<uint8_t>(20 + k % 120);
    d.TgasRaw = static_cast<uint8_t>(80 + k % 100);
    d.TredRaw = static_cast<uint8_t>(40 + k % 150);
    d.RpmWord = static_cast<uint16_t>(3000 + (k * 37) % 20000);
    d.LambdaRaw = static_cast<uint8_t>(k * 3 % 250);
    d.SupplyRaw = static_cast<uint8_t>(150 + k % 60);
}

// Equal to what the file keeps: two decimals, whole revolutions.
void ExpectSameSample(const dg::OscSample& live, const dg::OscSample& shown) {
    const struct {
        double dg::OscSample::*Field;
        double Tolerance;
    } fields[] = {{&dg::OscSample::Time, 0.005},   {&dg::OscSample::Tb, 0.005},
                  {&dg::OscSample::Tg, 0.005},     {&dg::OscSample::Psys, 0.005},
                  {&dg::OscSample::Pcol, 0.005},   {&dg::OscSample::TempG, 0.005},
                  {&dg::OscSample::TempR, 0.005},  {&dg::OscSample::RPM, 0.5},
                  {&dg::OscSample::Lambda, 0.005}, {&dg::OscSample::Voltage, 0.005}};
    for (const auto& f : fields) EXPECT_NEAR(shown.*f.Field, live.*f.Field, f.Tolerance + 1e-9);
    EXPECT_EQ(shown.SysState, live.SysState);
    EXPECT_EQ(shown.GasFlag, live.GasFlag);
}

class OscReplayTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / "osc_replay";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        data_.FirmwareVersion = FirmwareOld15;
        data_.LockState = LockStateUnlocked;
        data_.InjSW = 4;
        data_.LambdaType = 1;
        link_.Sync();
        page_.DataFolder = [this] { return folder_.string() + "/"; };
        page_.show();
        dialogs::SetDialogAnswerer([this](const dialogs::TDialogRequest& request) {
            boxes_.push_back(request);
            return dialogs::EModalResult::Ok;
        });
    }
    void TearDown() override {
        dialogs::SetDialogAnswerer({});
        fs::remove_all(folder_);
    }

    // The one recording in the folder.
    fs::path Recording() const {
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().extension() == ".dat") return entry.path();
        return {};
    }
    fs::path Write(const std::string& name, const std::string& bytes) const {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::vector<dg::OscSample> Shown(size_t count) const {
        const auto samples = page_.Buffer().Samples();
        return {samples.begin(), samples.begin() + static_cast<long>(count)};
    }

    QApplication& app_ = testsupport::App("osc_replay_tests");  // before any widget
    fs::path folder_;
    TComMultiPort port_;  // never opened: the sheet gets its records from the test
    TZefroData data_;
    TDataManager manager_{port_, data_};
    session::TLink link_{port_, manager_};
    TOscilloscopePage page_{link_};
    TOscReplay replay_{page_};
    std::vector<dialogs::TDialogRequest> boxes_;
};

TEST_F(OscReplayTest, ShowsEachSweepAsItWasLive) {
    page_.findChild<QCheckBox*>("ChBDgnAutoSave")->setChecked(true);
    page_.BtnDgnStartClick();
    ASSERT_TRUE(page_.Running());
    const int sweep = page_.SweepLength();
    ASSERT_GT(sweep, 100);
    std::vector<std::vector<dg::OscSample>> live;
    for (int k = 0; k < 2 * sweep + 100; ++k) {
        // The stop writes the third sweep up to its latest sample: it must be later than the second
        // sweep's samples after it, also on the clock's milliseconds.
        if (k == 2 * sweep) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Readings(data_, k);
        page_.Sample(data_, {});
        if (page_.Buffer().Index() == 0) live.push_back(Shown(static_cast<size_t>(sweep)));
    }
    live.push_back(Shown(100));
    page_.BtnDgnStartClick();
    ASSERT_FALSE(page_.Running());
    ASSERT_FALSE(Recording().empty());

    replay_.ChooseRecordingFile = [this] { return QString::fromStdString(Recording().string()); };
    page_.findChild<QPushButton*>("BtnOscOpenRecording")->click();
    EXPECT_TRUE(boxes_.empty());
    ASSERT_EQ(replay_.SweepCount(), 3);
    EXPECT_TRUE(replay_.SweepBar()->isVisibleTo(&page_));
    EXPECT_EQ(page_.findChild<QLabel*>("LblDgnSweep")->text(), "1/3");
    for (int i : {0, 2, 1}) {
        SCOPED_TRACE("sweep " + std::to_string(i));
        replay_.SweepBar()->setValue(i);
        EXPECT_EQ(replay_.CurrentSweep(), i);
        EXPECT_EQ(page_.Buffer().Index(), 0);
        const auto& expected = live[static_cast<size_t>(i)];
        const auto shown = Shown(dg::OscBufferSize);
        for (size_t column = 0; column < expected.size(); ++column)
            ExpectSameSample(expected[column], shown[column]);
        for (size_t column = expected.size(); column < shown.size(); ++column)
            ASSERT_EQ(shown[column], dg::OscSample{}) << "column " << column;
    }
    EXPECT_EQ(page_.findChild<QLabel*>("LblDgnSweep")->text(), "2/3");

    // A new measurement ends the replay.
    page_.findChild<QPushButton*>("BtnDgnStart")->click();
    EXPECT_TRUE(page_.Running());
    EXPECT_EQ(replay_.SweepCount(), 0);
    EXPECT_FALSE(replay_.SweepBar()->isVisibleTo(&page_));
}

TEST_F(OscReplayTest, RefusesWhatIsNoRecordingAndTellsSkippedRows) {
    const std::string header =
        "I\tTime\tTb\tTg\tPsys\tPcol\tTempG\tTempR\tRPM\tVoltage\tLambdaV\tSysState\r\n";
    const std::string row = "\t1.00\t3.25\t3.90\t1.05\t-0.40\t35.50\t60.00\t850\t13.80\t0.45\t5\r\n";
    // One good sweep on the sheet first: a refused file must leave it there.
    ASSERT_TRUE(
        replay_.Open(QString::fromStdString(Write("good.dat", header + "1" + row + "2" + row).string())));
    ASSERT_TRUE(boxes_.empty());
    EXPECT_FALSE(replay_.SweepBar()->isVisibleTo(&page_));
    EXPECT_DOUBLE_EQ(page_.Buffer().Sample(1).Tg, 3.9);

    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    } const cases[] = {
        {"empty.dat", "", "Plik jest pusty."},
        {"picture.dat", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "To nie jest plik tekstowy."},
        {"settings.dat", "[Config]\r\nInjSW=4\r\n",
         "Pierwszy wiersz nie jest nagłówkiem zapisu oscyloskopu."},
        {"huge.dat", header + std::string(dg::OscRecordingMaxBytes, '\n'),
         "Plik jest zbyt duży (ponad 48 MB)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        boxes_.clear();
        const fs::path path = Write(c.Name, c.Bytes);
        EXPECT_FALSE(replay_.Open(QString::fromStdString(path.string())));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].Kind, dialogs::EDialogKind::Error);
        EXPECT_TRUE(boxes_[0].Text.contains(QString::fromStdString(path.string())));
        EXPECT_TRUE(boxes_[0].Text.endsWith(QString::fromUtf8(c.Reason))) << boxes_[0].Text.toStdString();
        EXPECT_DOUBLE_EQ(page_.Buffer().Sample(1).Tg, 3.9);
        EXPECT_EQ(replay_.SweepCount(), 1);
    }

    boxes_.clear();
    const fs::path damaged =
        Write("damaged.dat", header + "1" + row + "2\t1.00\tx\r\n" + "3" + row + "4\t1.0");
    EXPECT_TRUE(replay_.Open(QString::fromStdString(damaged.string())));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Kind, dialogs::EDialogKind::Warning);
    EXPECT_EQ(boxes_[0].Text.toStdString(),
              "Pominięto wiersze, których nie można odczytać: 2 (pierwszy: wiersz 3).");
    EXPECT_EQ(page_.Buffer().Sample(1), dg::OscSample{});
    EXPECT_DOUBLE_EQ(page_.Buffer().Sample(2).Tg, 3.9);
}

}  // namespace
