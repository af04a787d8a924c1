// The diagnostics page against the simulator: the trouble codes listed by their language keys and
// cleared; the oscilloscope's recording (the header once, every lap appended when the sweep wraps
// and the rest at Stop, the diagnostic mode told at both ends), and a recording that cannot be
// written said once while the sampling goes on.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

#include "LoggedFrame.h"
#include "PagesFixture.h"
#include "legacy/pages/DiagnosticsPage.h"
#include "legacy/pages/OscilloscopeSheet.h"
#include "legacy/pages/TroubleCodesSheet.h"
#include "settings/LangText.h"

namespace {

using oxel::TDiagnosticsPage;

class DiagnosticsPageTest : public oxeltest::PagesFixture {
protected:
    // Starts the simulator with the arguments and builds the page on the link. The sheet is chosen
    // before the page is shown and entered.
    void Open(std::vector<std::string> args, int sheet) {
        Connect(std::move(args));
        page_ = std::make_unique<TDiagnosticsPage>(*link_);
        page_->ShowSheet(sheet);
        page_->resize(200, 320);
        page_->show();
        page_->Enter();
    }
    // The page is built on *link_, so it is destroyed before the fixture's TearDown resets the
    // link and closes the port. The language provider one test installs is cleared here so it does
    // not carry into later tests.
    void TearDown() override {
        page_.reset();
        lang::SetProvider({});
        PagesFixture::TearDown();
    }
    void Click(const char* name) const { page_->findChild<QPushButton*>(name)->click(); }
    QString Caption(const char* name) const { return page_->findChild<QPushButton*>(name)->text(); }
    // Reads the file as UTF-8 and splits it on CRLF. The empty piece after the final CRLF is
    // dropped, so "a\r\nb\r\n" gives ["a", "b"]. A file that cannot be opened gives an empty list,
    // which the size checks below then fail on.
    static QStringList Lines(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        return lines;
    }

    std::unique_ptr<TDiagnosticsPage> page_;
};

TEST_F(DiagnosticsPageTest, TroubleCodesAreListedByTheirKeysAndCleared) {
    // Each language key is shown as "T:" followed by the key, so the listed codes reveal which
    // keys the page looked up.
    lang::SetProvider([](const std::string& key) { return std::optional<std::string>("T:" + key); });
    Open({"--active-code", "1:1", "--active-code", "3:5", "--stored-code", "4:8"},
         TDiagnosticsPage::SheetTroubleCodes);
    EXPECT_EQ(page_->TroubleCodes().ActiveText().toStdString(), "T:err00\nT:err24");
    EXPECT_EQ(page_->TroubleCodes().StoredText().toStdString(), "T:err37");

    Click("SpBOdcClearTroubleCode");
    // Exactly one clear request reaches the log, and both lists are emptied afterwards.
    EXPECT_EQ(Count(testsupport::LoggedRequest({0xC0, 0x14, 0x14})), 1);
    EXPECT_EQ(page_->TroubleCodes().ActiveText(), "");
    EXPECT_EQ(page_->TroubleCodes().StoredText(), "");
}

TEST_F(DiagnosticsPageTest, TheRecordingTakesEachLapAndTheRestAtStop) {
    Open({"--engine", "idle"}, TDiagnosticsPage::SheetOscilloscope);
    const QString data = folder_.filePath("data");
    // The data folder is redirected into the test's temporary folder, so the recording file is
    // written there.
    page_->Files().DataFolder = [&] { return data; };
    page_->findChild<QCheckBox*>("ChBDgnAutoSave")->setChecked(true);
    Click("BtnDgnStart");
    EXPECT_EQ(Caption("BtnDgnStart"), "Stop");
    // Start logs the request with 01 and Stop logs it with 02; each is sent exactly once.
    EXPECT_EQ(Count(testsupport::LoggedRequest({0xC0, 0x18, 0x01})), 1);
    auto& osc = page_->Oscilloscope();
    const QString path = osc.RecordingPath();
    EXPECT_EQ(QFileInfo(path).absolutePath(), data);
    EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression("^data_\\d{8}_\\d{6}\\.dat$")))
        << path.toStdString();

    const int ring = osc.RingSize();
    ASSERT_GT(ring, 10);
    ASSERT_LE(ring, oxel::TOscilloscopeSheet::MaxSamples);
    // With ring - 1 ticks the sweep has not wrapped, so the file holds only the header. The next
    // tick wraps it and appends the whole lap, giving ring + 1 lines. Five more ticks and Stop
    // append the rest, giving ring + 6 lines.
    for (int i = 0; i < ring - 1; ++i) Tick(*page_, false);
    EXPECT_EQ(Lines(path).size(), 1) << "only the header before the sweep wraps";
    Tick(*page_, false);
    EXPECT_EQ(Lines(path).size(), ring + 1) << "the lap appended";
    for (int i = 0; i < 5; ++i) Tick(*page_, false);
    Click("BtnDgnStart");
    EXPECT_EQ(Caption("BtnDgnStart"), "Start");
    EXPECT_EQ(Count(testsupport::LoggedRequest({0xC0, 0x18, 0x02})), 1);

    const QStringList lines = Lines(path);
    ASSERT_EQ(lines.size(), ring + 6);
    EXPECT_EQ(lines[0], "I\tTime\tTb\tTg\tPsys\tPcol\tTempG\tTempR\tRPM\tVoltage\tLambdaV\tSysState");
    // Each data line has 12 tab-separated fields matching the header. Field 0 equals the line's
    // index, so the numbering runs on from the lap into the rest. Field 8 is RPM.
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split('\t');
        ASSERT_EQ(fields.size(), 12) << lines[i].toStdString();
        EXPECT_EQ(fields[0].toInt(), i) << "numbered from 1, oldest first";
        EXPECT_GT(fields[8].toInt(), 0) << "the idling engine's speed";
    }
}

TEST_F(DiagnosticsPageTest, ARecordingThatCannotBeWrittenIsSaidOnceAndSamplingGoesOn) {
    Open({"--engine", "idle"}, TDiagnosticsPage::SheetOscilloscope);
    // A plain file named "plain" means "plain/data" cannot be made as a folder, so each write of
    // the recording fails.
    QFile blocker(folder_.filePath("plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    page_->Files().DataFolder = [&] { return folder_.filePath("plain/data"); };
    page_->findChild<QCheckBox*>("ChBDgnAutoSave")->setChecked(true);
    Click("BtnDgnStart");
    auto& osc = page_->Oscilloscope();
    // ring + 3 ticks wrap the sweep once, so a lap write fails, and Stop's write of the rest fails
    // as well.
    for (int i = 0; i < osc.RingSize() + 3; ++i) Tick(*page_, false);
    Click("BtnDgnStart");
    WaitFor([&] { return !shown_.empty(); }, 2000);
    // Pending events are processed after the first dialog arrives, so a second report would also
    // be counted before the size check.
    QApplication::processEvents();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, dialogs::EDialogKind::Error);
    EXPECT_EQ(static_cast<int>(osc.Ring().size()), osc.RingSize()) << "the sweep went on";
    // After ring + 3 ticks the ring is full and the next write position is 3.
    EXPECT_EQ(osc.Next(), 3);
}

}  // namespace
