// The Model2 sheet offscreen against zefrosim: the page filled on entering; a stepper edit written
// and read back with the write's transfers in the controller's order; mouse and keyboard edits on
// the chart written and read back; a write the controller does not answer; the standard settings;
// the correction lists of an older revision.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "TestApp.h"
#include "calibration/ui/Model2Chart.h"
#include "calibration/ui/Model2Page.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"
#include "widgets/Dialogs.h"

namespace {

using Requests = std::vector<std::string>;
using calibration::TPointMs;

// A bent model: points at 0, 2, 5, 10, 20 ms (ticks below), slope 1.20, shift 1.0 ms, idle points
// (3.0, 4.5) and (6.0, 8.0) ms in use, bank correction +12 %, -0.50 ms on injectors 1, 3, 6 and 8;
// working pressure 1,20 bar, idle time 1,50 ms, gas-temperature variant "Mała", RPM "Standard";
// an idle autocalibration done (marker bit 2).
const char* const kModelState =
    "[cal]\n"
    "1 = 1229\n"
    "2 = 187\n"
    "11 = 1147\n"
    "12 = 65442\n"
    "13 = 165\n"
    "[bytes]\n"
    "30 = 123\n"
    "37 = 1\n"
    "45 = 3\n"
    "46 = 2\n"
    "[words]\n"
    "8 = 280\n"
    "14 = 4\n"
    "[model]\n"
    "points = 0 187 374 655 935 1309 1870 2618 3740 4862\n"
    "idle = 561 842 1122 1496\n";

// Expected chart points in milliseconds: each pair of ticks from the [model] points line divided
// by 187, so 0/187, 187/187 gives (0, 1), 374, 655 gives (2, 655/187 ≈ 3.50), 935, 1309 gives (5,
// 7), 1870, 2618 gives (10, 14) and 3740, 4862 gives (20, 26).
const std::vector<TPointMs> kStatePoints = {
    {0.0, 1.0}, {2.0, 655 / 187.0}, {5.0, 7.0}, {10.0, 14.0}, {20.0, 26.0}};

// Each test starts its own simulator with a state file, connects a link and builds a fresh page;
// the page's hooks are routed into the fixture's flags so tests can read and steer them.
class Model2PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::App("model2_page_tests");
        // Every dialog the page raises is recorded by its text and answered Yes, so confirmations
        // never block and tests can check what was asked.
        dialogs::SetDialogAnswerer([this](const dialogs::TDialogRequest& r) {
            asked.push_back(r.Text.toStdString());
            return dialogs::EModalResult::Yes;
        });
    }
    void TearDown() override {
        // The page and link are dropped before the simulator stops, so nothing uses the port of a
        // stopped process; the answerer is reset last so later tests see the default.
        page.reset();
        link.reset();
        sim.Stop();
        for (const auto& f : {logPath, statePath}) ::unlink(f.c_str());
        dialogs::SetDialogAnswerer({});
    }
    void Start(const char* revision, const std::string& state = kModelState) {
        // The process id in the name keeps runs in parallel processes from sharing a log or state
        // file.
        const std::string base = ::testing::TempDir() + "zefrosim-model2page-" + std::to_string(::getpid());
        logPath = base + ".log";
        statePath = base + ".ini";
        std::ofstream(statePath) << state;
        std::string error;
        // Revision and state come from the test; --log makes every request visible to Logged(),
        // --no-pace lets the simulator answer without timing delays.
        ASSERT_TRUE(sim.Start(
            ZEFROSIM_PATH,
            {"--fw", "30", "--rev", revision, "--no-pace", "--log", logPath, "--state", statePath}, error))
            << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        // Data and link state are reset so a Start never inherits the previous connection's
        // values.
        data = TZefroData{};
        manager.Link = TLinkState{};
        ASSERT_TRUE(session::Connect(manager, 1));
        link = std::make_unique<session::TLink>(port, manager);
        page = std::make_unique<TModel2Page>(*link);
        // The page reads and switches polling, marks the document modified and asks about a
        // running autocalibration only through these hooks, so the fixture's flags are all tests
        // need to observe or force them.
        page->PollTimerActive = [this] { return pollActive; };
        page->SetPollTimerActive = [this](bool on) { pollActive = on; };
        page->SetModified = [this](bool on) { modified = on; };
        page->AutocalBusy = [this] { return autocalBusy; };
        page->resize(1024, 700);
        page->show();
        QApplication::processEvents();
    }

    // Lines that begin with "> C0 " are taken as requests; the five-character prefix is cut off,
    // so each entry starts with the request's own head, such as "16 01".
    Requests Logged() const {
        std::ifstream in(logPath);
        Requests requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5));
        return requests;
    }
    // Mark and Since isolate the requests of one step: Since returns only what was logged after
    // the last Mark.
    void Mark() { mark = Logged().size(); }
    Requests Since() const {
        const Requests all = Logged();
        // The mark is clamped to the log size, so a log shorter than the mark gives an empty list.
        return Requests(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }

    template <typename T>
    T* Child(const char* name) {
        // A missing child is reported with its object name but still returned as null.
        auto* child = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    std::string TextOf(const char* name) { return Child<QLineEdit>(name)->text().toStdString(); }
    std::vector<TPointMs> ChartPoints() { return Child<TModel2Chart>("ChtModel2")->Points(); }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::unique_ptr<session::TLink> link;
    std::unique_ptr<TModel2Page> page;
    std::string logPath, statePath;
    size_t mark = 0;
    bool pollActive = true;
    bool modified = false;
    bool autocalBusy = false;
    std::vector<std::string> asked;
};

// Points as the controller keeps them: whole ticks of 1/187 ms.
void ExpectPoints(const std::vector<TPointMs>& got, const std::vector<TPointMs>& want) {
    // Both coordinates may differ by at most half a tick, the rounding of a value stored as whole
    // 1/187 ms ticks.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].X, want[i].X, 0.5 / 187) << i;
        EXPECT_NEAR(got[i].Y, want[i].Y, 0.5 / 187) << i;
    }
}

TEST_F(Model2PageFixture, EnteringFillsThePageFromTheController) {
    Start("F");
    // Set beforehand so the test can see that Enter clears it.
    modified = true;
    page->Enter();
    EXPECT_FALSE(modified);
    // Entering must leave the polling timer running.
    EXPECT_TRUE(pollActive);
    ExpectPoints(ChartPoints(), kStatePoints);
    // The slope 1.20 shows as 20 in both the field and the spinner; the shift 1.0 ms shows with a
    // decimal comma, while its spinner counts tenths, so 10.
    EXPECT_EQ(TextOf("EdtModel2Mult"), "20");
    EXPECT_EQ(Child<QSpinBox>("UpDModel2Mult")->value(), 20);
    EXPECT_EQ(TextOf("EdtModel2Offset"), "1,0");
    EXPECT_EQ(Child<QSpinBox>("UpDModel2Offset")->value(), 10);
    // clang-format off
    const struct { const char* Name; int Value; } spins[] = {
        {"UpDModel2P1X", 30}, {"UpDModel2P1Y", 45}, {"UpDModel2P2X", 60}, {"UpDModel2P2Y", 80},
        {"UpDModel2CorrMult", 12},
    };
    // clang-format on
    for (const auto& s : spins) EXPECT_EQ(Child<QSpinBox>(s.Name)->value(), s.Value) << s.Name;
    // Two decimals for the correction shift, where the main shift shows one.
    EXPECT_EQ(TextOf("EdtModel2CorrOffset"), "-0,50");
    for (int box = 1; box <= 8; ++box)
        EXPECT_EQ(Child<QCheckBox>(("ChBModel2CorrMask" + std::to_string(box)).c_str())->isChecked(),
                  box == 1 || box == 3 || box == 6 || box == 8)
            << box;
    EXPECT_TRUE(Child<QCheckBox>("ChBModel2UseOnIdleModel")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("ChBModel2WithIdlePoints")->isChecked());
    EXPECT_EQ(Child<QComboBox>("CmBModel2TgasCorrectionType")->currentText().toStdString(), "Mała");
    EXPECT_EQ(Child<QComboBox>("CmBModel2RPMCorrectionType")->currentText().toStdString(), "Standard");
    // Revision F offers four RPM variants; the older revision test below expects two.
    EXPECT_EQ(Child<QComboBox>("CmBModel2RPMCorrectionType")->count(), 4);
    EXPECT_EQ(Child<QComboBox>("CmBConfWorkPressure")->currentText().toStdString(), "1,20");
    EXPECT_EQ(Child<QComboBox>("CmBConfIdleHotTb")->currentText().toStdString(), "1,50");
    EXPECT_TRUE(Child<QLabel>("LblModel2Info1")->isVisibleTo(page.get()));
    EXPECT_FALSE(Child<QLabel>("LblModel2Advice")->text().isEmpty());
    // A page just filled from the controller has nothing to copy.
    EXPECT_FALSE(page->CopyFlag());
}

TEST_F(Model2PageFixture, StepperEditIsWrittenInOrderAndReadsBackTheSame) {
    Start("F");
    // Read alone fills the page here, without Enter.
    ASSERT_TRUE(page->Read());
    // One click up: every point 0.1 ms higher, the idle points with them.
    Child<QSpinBox>("UpDModel2Offset")->stepBy(1);
    // One step of the shift spinner is 0.1 ms: 1,0 becomes 1,1 and every chart Y grows by 0.1, the
    // first idle point's Y from 4.5 to 4.6 ms, so its spinner reads 46.
    EXPECT_EQ(TextOf("EdtModel2Offset"), "1,1");
    EXPECT_TRUE(modified);
    EXPECT_TRUE(page->CopyFlag());
    std::vector<TPointMs> edited = kStatePoints;
    for (TPointMs& p : edited) p.Y += 0.1;
    ExpectPoints(ChartPoints(), edited);
    EXPECT_EQ(Child<QSpinBox>("UpDModel2P1Y")->value(), 46);

    Mark();
    ASSERT_TRUE(page->Write());
    EXPECT_FALSE(modified);
    EXPECT_FALSE(page->CopyFlag());
    // The model's transfers, in the order the controller expects them.
    Requests model;
    // Only the model's transfers are kept, shortened to their first two bytes; all C1 requests
    // count as one name, so other traffic in the write does not affect the order check.
    for (const std::string& r : Since()) {
        const std::string head = r.substr(0, 5);
        if (r.rfind("96 ", 0) == 0 || r.rfind("D5 ", 0) == 0 || head == "16 01" || head == "16 02" ||
            head == "16 0B" || head == "16 0C" || head == "16 0D")
            model.push_back(head);
        else if (r.rfind("C1 ", 0) == 0)
            model.push_back("C1");
    }
    EXPECT_EQ(model, (Requests{"96 00", "96 01", "16 01", "16 02", "16 0B", "16 0C", "16 0D", "D5 00",
                               "D5 01", "C1"}));

    // A fresh page on the same controller shows what was written.
    page = std::make_unique<TModel2Page>(*link);
    ASSERT_TRUE(page->Read());
    ExpectPoints(ChartPoints(), edited);
    EXPECT_EQ(TextOf("EdtModel2Offset"), "1,1");
    EXPECT_EQ(Child<QSpinBox>("UpDModel2P1Y")->value(), 46);
    // The correction multiplier, untouched by the edit, comes back unchanged at 12.
    EXPECT_EQ(Child<QSpinBox>("UpDModel2CorrMult")->value(), 12);
}

// What an installer does on the chart: a right click adds a point, the keyboard raises it, a drag
// moves an inner point, Ctrl+click deletes another; the write and a fresh page's read give back
// exactly the edited curve.
TEST_F(Model2PageFixture, MouseAndKeyboardEditsAreWrittenAndReadBack) {
    Start("F");
    ASSERT_TRUE(page->Read());
    auto* chart = Child<TModel2Chart>("ChtModel2");
    QWidget* plot = chart->Plot();
    // Copied before the edits so the expected curve can be built step by step.
    std::vector<TPointMs> edited = ChartPoints();

    // A right click at (15, 20) ms adds a point; Selected then gives its index, which is where the
    // expected copy gets the same point.
    QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, chart->PixelOf({15.0, 20.0}));
    ASSERT_EQ(ChartPoints().size(), edited.size() + 1);
    const int added = chart->Selected();
    ASSERT_GE(added, 0);
    const TPointMs at = ChartPoints()[static_cast<size_t>(added)];
    // Two Up presses raise the selected point; the expected Y is 0.2 ms higher, so each press adds
    // 0.1 ms.
    QTest::keyClick(chart, Qt::Key_Up);
    QTest::keyClick(chart, Qt::Key_Up);
    edited.insert(edited.begin() + added, {at.X, at.Y + 0.2});
    EXPECT_TRUE(modified);
    EXPECT_TRUE(page->CopyFlag());

    // A drag takes the point at 10 ms to (11, 15) ms; polling pauses for it and comes back.
    const QPoint from = chart->PixelOf({10.0, 14.0});
    const QPoint to = chart->PixelOf({11.0, 15.0});
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
    // The first move goes past the start-drag distance so the press becomes a drag; hand-built
    // events are sent because each must carry the held left button.
    for (const QPoint pos : {from + QPoint(QApplication::startDragDistance() + 2, 0), to}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), plot->mapToGlobal(QPointF(pos)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
    }
    // Polling is off only while the drag lasts and back on after the release.
    EXPECT_FALSE(pollActive);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_TRUE(pollActive);
    // Index 3 still holds the 10 ms point because the point added at 15 ms went in after it.
    edited[3] = {11.0, 15.0};
    ExpectPoints(ChartPoints(), edited);

    // Ctrl+click on the point at 5 ms deletes it.
    QTest::mouseClick(plot, Qt::LeftButton, Qt::ControlModifier, chart->PixelOf({5.0, 7.0}));
    // Index 2 is the 5 ms point, which the Ctrl+click removed.
    edited.erase(edited.begin() + 2);
    ExpectPoints(ChartPoints(), edited);

    ASSERT_TRUE(page->Write());
    EXPECT_FALSE(modified);
    page = std::make_unique<TModel2Page>(*link);
    ASSERT_TRUE(page->Read());
    ExpectPoints(ChartPoints(), edited);
}

TEST_F(Model2PageFixture, RefusedAndFailedWritesKeepTheEdits) {
    Start("F");
    ASSERT_TRUE(page->Read());
    Child<QSpinBox>("UpDModel2Mult")->stepBy(1);
    const std::vector<TPointMs> edited = ChartPoints();
    ASSERT_TRUE(modified);

    // While an autocalibration runs nothing is sent.
    autocalBusy = true;
    Mark();
    EXPECT_FALSE(page->Write());
    EXPECT_TRUE(Since().empty());
    autocalBusy = false;

    // With the simulator gone the write fails, one dialog is raised whose text names the markers,
    // and the page keeps its edits, its modified state and its copy flag.
    sim.Stop();
    EXPECT_FALSE(page->Write());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Markers"), std::string::npos) << asked[0];
    EXPECT_TRUE(modified);
    EXPECT_TRUE(page->CopyFlag());
    ExpectPoints(ChartPoints(), edited);
    // One step up from 20 gives 21, still shown after the failed write.
    EXPECT_EQ(TextOf("EdtModel2Mult"), "21");
}

TEST_F(Model2PageFixture, StandardSettingsChangeOnlyThePage) {
    Start("F");
    ASSERT_TRUE(page->Read());
    Mark();
    // Only the page changes: no request and no dialog.
    page->LoadStandardSettings();
    EXPECT_TRUE(Since().empty());
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(modified);
    EXPECT_TRUE(page->CopyFlag());
    const std::vector<TPointMs> points = ChartPoints();
    ASSERT_EQ(points.size(), 6u);
    // The standard curve has six points ending at 25 ms with Y equal to X plus the first point's
    // Y, which the shift spinner shows in tenths.
    const double offset = points[0].Y;
    EXPECT_NEAR(points[5].X, 25.0, 1e-9);
    EXPECT_NEAR(points[5].Y, 25.0 + offset, 1e-9);
    EXPECT_EQ(TextOf("EdtModel2Mult"), "0");
    EXPECT_EQ(Child<QSpinBox>("UpDModel2Offset")->value(), std::lround(offset * 10));
    EXPECT_EQ(Child<QSpinBox>("UpDModel2CorrMult")->value(), 0);
    // The standard settings clear the bank correction, its injector mask and the RPM variant.
    EXPECT_FALSE(Child<QCheckBox>("ChBModel2CorrMask1")->isChecked());
    EXPECT_EQ(Child<QComboBox>("CmBModel2RPMCorrectionType")->currentIndex(), 0);
}

// "Ustal nowy model" reads the model and builds a fresh one on the page from the mean of the idle
// points (4.5 ms, about 6.25 ms) with the shift 1.0: nothing is written until "Zapisz".
TEST_F(Model2PageFixture, NewModelFromTheIdlePointsChangesOnlyThePage) {
    Start("F");
    Mark();
    // Called without first reading the page; the new model must still come from the controller's
    // values.
    ASSERT_TRUE(page->SetNewModel());
    // No request after the mark may start with any of these heads.
    for (const std::string& r : Since())
        for (const char* write : {"16 ", "D5 ", "96 ", "C1 ", "08 ", "52 "})
            EXPECT_NE(r.rfind(write, 0), 0u) << r;
    EXPECT_TRUE(modified);
    EXPECT_TRUE(page->CopyFlag());
    // The idle Ys 842 and 1496 ticks average to 1169 ticks, 1169/187 ≈ 6.25 ms; with the idle Xs 3
    // and 6 ms averaging 4.5 ms and the shift 1.0, the slope is k = (6.25 − 1)/4.5 ≈ 1.17.
    const double ry = (842 + 1496) / 2.0 / 187.0;  // the idle points' Y in ticks
    const double k = (ry - 1.0) / 4.5;
    const std::vector<TPointMs> want = {{0, 1},
                                        {2.25, 1 + 2.25 * k},
                                        {4.5, ry},
                                        {9, (1 + 9 * k) * 1.06},
                                        {13.5, (1 + 13.5 * k) * 0.98},
                                        {18, (1 + 18 * k) * 0.91},
                                        {22.5, (1 + 22.5 * k) * 0.91},
                                        {25, (1 + 25 * k) * 0.90}};
    const std::vector<TPointMs> got = ChartPoints();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Tighter than half a tick: the new model is not rounded to ticks while it is only on the
        // page.
        EXPECT_NEAR(got[i].X, want[i].X, 1e-9) << i;
        EXPECT_NEAR(got[i].Y, want[i].Y, 1e-9) << i;
    }
    // The shift 1.0 ms is kept, so its spinner still reads 10.
    EXPECT_EQ(Child<QSpinBox>("UpDModel2Offset")->value(), 10);
}

TEST_F(Model2PageFixture, OneMeasuredIdlePointMakesTheSecondAndSendsBoth) {
    Start("F");
    Mark();
    // With argument 1, the first idle point alone is used and the pair is sent to the controller.
    ASSERT_TRUE(page->SetNewModel(1));
    // P2 one millisecond further on P1's slope about the offset, in the controller too.
    const Requests got = Since();
    const auto c1 =
        std::find_if(got.begin(), got.end(), [](const std::string& r) { return r.rfind("C1 ", 0) == 0; });
    ASSERT_NE(c1, got.end());
    // k = (842/187 − 1)/3 ≈ 1.1676; at 4 ms, (1 + 4k)·187 ≈ 1060.33, which rounds to 1060 ticks,
    // 0x0424, so the last two bytes expected are "04 24".
    const double k = (842 / 187.0 - 1.0) / 3.0;  // P1 = (3 ms, 842 ticks), offset 1 ms
    const auto ticks = static_cast<int>(std::lround((1.0 + 4.0 * k) * 187));
    char want[64];
    std::snprintf(want, sizeof want, "C1 02 31 03 4A 02 EC %02X %02X", ticks >> 8, ticks & 0xFF);
    // 26 characters are exactly the nine two-digit bytes and their eight spaces.
    EXPECT_EQ(c1->substr(0, 26), want);
    // The model itself is not written, only the idle points.
    for (const std::string& r : got)
        for (const char* write : {"16 ", "D5 ", "96 "}) EXPECT_NE(r.rfind(write, 0), 0u) << r;
}

TEST_F(Model2PageFixture, IdleTimeCapturedIntoTheListAsAnEditUnlessAnAutocalibrationRuns) {
    // The extra section puts the simulated engine at idle and warm.
    Start("F", std::string(kModelState) + "\n[engine]\nmode = idle\nwarm = 1\n");
    // The wait between the capture's steps is made a no-op so the test does not sleep.
    page->IdleCaptureWait = [](int) {};
    auto* list = Child<QComboBox>("CmBConfIdleHotTb");
    autocalBusy = true;
    Mark();
    // With an autocalibration running, the button does nothing: no request and no dialog.
    Child<QPushButton>("BtnConfIdleHotTb")->click();
    EXPECT_TRUE(Since().empty());
    EXPECT_TRUE(asked.empty());

    autocalBusy = false;
    const QString before = list->currentText();
    Child<QPushButton>("BtnConfIdleHotTb")->click();
    // One prompt, answered Yes by the fixture, asks for the engine to run on petrol before the
    // capture.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Silnik musi pracować na benzynie"), std::string::npos);
    // The captured time replaces the list's text as an edit, shown with a decimal comma, and marks
    // the page modified.
    EXPECT_NE(list->currentText(), before);
    EXPECT_TRUE(list->currentText().contains(','));
    EXPECT_TRUE(modified);
    // Switched to petrol and read; nothing written until "Zapisz".
    const Requests got = Since();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "20 05 E5");
    for (const std::string& r : got) EXPECT_NE(r.rfind("0A 08", 0), 0u) << r;
}

// Revision C lists two RPM variants, the second "Standard", while the gas-temperature list keeps
// its four entries.
TEST_F(Model2PageFixture, OlderRevisionOffersTwoRpmVariantsAndSendsNoTemplate) {
    Start("C");
    ASSERT_TRUE(page->Read());
    auto* rpm = Child<QComboBox>("CmBModel2RPMCorrectionType");
    ASSERT_EQ(rpm->count(), 2);
    EXPECT_EQ(rpm->itemText(1).toStdString(), "Standard");
    EXPECT_EQ(Child<QComboBox>("CmBModel2TgasCorrectionType")->count(), 4);

    // One step down takes the shift from 1,0 to 0,9, which must survive the write and reread.
    Child<QSpinBox>("UpDModel2Offset")->stepBy(-1);
    rpm->setCurrentIndex(1);
    Mark();
    ASSERT_TRUE(page->Write());
    // No request starting with 96 goes out on this revision.
    for (const std::string& r : Since()) EXPECT_NE(r.rfind("96 ", 0), 0u) << r;
    EXPECT_FALSE(page->CopyFlag());
    page = std::make_unique<TModel2Page>(*link);
    ASSERT_TRUE(page->Read());
    EXPECT_EQ(Child<QComboBox>("CmBModel2RPMCorrectionType")->currentIndex(), 1);
    EXPECT_EQ(TextOf("EdtModel2Offset"), "0,9");
}

}  // namespace
