// The Model1 sheet offscreen against zefrosim: read, edit by stepper and by dragging on the chart,
// write and read back; a write the controller does not answer; the standard settings; Ctrl+Z; the
// model loaded from a settings file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <unistd.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "TestApp.h"
#include "calibration/ui/Model1Page.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"
#include "widgets/Dialogs.h"

namespace {

using Requests = std::vector<std::string>;

// A model unlike the factory's: slope 1.10, shift 1.1 ms, points 4, 9, 14, 19 ms with -5, 10, 0,
// 25 %, bank correction +12 %, -0.50 ms on injectors 1, 3, 6 and 8.
const char* const kModelState =
    "[cal]\n"
    "1 = 1126\n"
    "2 = 206\n"
    "3 = 748\n4 = 1683\n5 = 2618\n6 = 3553\n"
    "7 = 3891\n8 = 4506\n9 = 4096\n10 = 5120\n"
    "11 = 1147\n"
    "12 = 65442\n"
    "13 = 165\n";

// The Model1 write in its order, as the simulator logs the requests.
const Requests kWriteOrder = {"16 01", "16 02", "16 0B", "16 0C", "16 0D", "16 03", "16 04",
                              "16 05", "16 06", "16 07", "16 08", "16 09", "16 0A"};

// Each test starts zefrosim from a state file, connects and builds the page with callbacks that
// record what the page does to the poll timer and the modified flag; requests are checked
// afterwards in the simulator's log.
class Model1PageFixture : public ::testing::Test {
protected:
    // The answerer records every question's text in asked and replies with answer, so a test sets
    // the reply before the action that asks.
    void SetUp() override {
        testsupport::App("model1_page_tests");
        dialogs::SetDialogAnswerer([this](const dialogs::TDialogRequest& r) {
            asked.push_back(r.Text.toStdString());
            return answer;
        });
    }
    // StopAll comes first so the page and the link are gone before the simulator stops; the model
    // file is removed only here because the file test keeps it across both of its runs.
    void TearDown() override {
        StopAll();
        dialogs::SetDialogAnswerer({});
        ::unlink(filePath.c_str());
    }
    // The order matters: the page holds *link, so it goes first, and the link goes before the
    // simulator it talks to; the file test calls this between runs.
    void StopAll() {
        page.reset();
        link.reset();
        sim.Stop();
        for (const auto& f : {logPath, statePath}) ::unlink(f.c_str());
    }
    // Safe to call twice in one test: the same temp paths are rewritten and the data and link
    // state are reset so the second connection starts fresh.
    void Start(const std::string& state = kModelState) {
        const std::string base = ::testing::TempDir() + "zefrosim-model1page-" + std::to_string(::getpid());
        logPath = base + ".log";
        statePath = base + ".ini";
        std::ofstream(statePath) << state;
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH,
                              {"--fw", "14", "--no-pace", "--log", logPath, "--state", statePath}, error))
            << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        // Without these resets a second Start would connect with the data and link state left by
        // the previous run.
        data = TZefroData{};
        manager.Link = TLinkState{};
        ASSERT_TRUE(session::Connect(manager, 1));
        link = std::make_unique<session::TLink>(port, manager);
        page = std::make_unique<TModel1Page>(*link);
        // pollActive starts true, so the page sees a running timer; each Read or drag is expected
        // to pause it and then restore it, giving pollCalls {false, true}.
        page->PollTimerActive = [this] { return pollActive; };
        page->SetPollTimerActive = [this](bool on) {
            pollActive = on;
            pollCalls.push_back(on);
        };
        page->SetModified = [this](bool on) { modified = on; };
        page->resize(1024, 700);
        page->show();
        QApplication::processEvents();
        Mark();
    }

    // The log is read whole on every call; only lines starting "> C0 " count, kept without that
    // head, e.g. "16 01 ..." for a Model1 write.
    Requests Logged() const {
        std::ifstream in(logPath);
        Requests requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5));
        return requests;
    }
    void Mark() { mark = Logged().size(); }
    // The min guards against a log shorter than the mark, as after a restart writes a new log.
    Requests Since() const {
        const Requests all = Logged();
        return Requests(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }

    template <typename T>
    T* Child(const char* name) {
        auto* child = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QSpinBox* Spin(const char* name) { return Child<QSpinBox>(name); }
    std::string TextOf(const char* name) { return Child<QLineEdit>(name)->text().toStdString(); }
    QChartView* Chart() { return Child<QChartView>("ChtModel"); }

    // Where the chart view shows a model value.
    QPoint PixelOf(double x, double y) {
        QChart* chart = Chart()->chart();
        // The value maps through the axes of the last series, then from chart to scene to view
        // coordinates.
        const QPointF inChart = chart->mapToPosition(QPointF(x, y), chart->series().back());
        return Chart()->mapFromScene(chart->mapToScene(inChart));
    }
    // The midpoint move gives the page a move with the button held before the final one, as a real
    // drag does.
    void Drag(QPoint from, QPoint to) {
        QWidget* view = Chart()->viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }
    void Undo() { QTest::keyClick(Chart(), Qt::Key_Z, Qt::ControlModifier); }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::unique_ptr<session::TLink> link;
    std::unique_ptr<TModel1Page> page;
    std::string logPath, statePath, filePath;
    size_t mark = 0;
    bool pollActive = true;
    std::vector<bool> pollCalls;
    bool modified = false;
    std::vector<std::string> asked;
    dialogs::EModalResult answer = dialogs::EModalResult::Yes;
};

// Field by field, so a failure names the field that differs.
void ExpectSameFields(const calibration::TModel1Fields& got, const calibration::TModel1Fields& want) {
    EXPECT_EQ(got.Points, want.Points);
    EXPECT_EQ(got.Enrichments, want.Enrichments);
    EXPECT_EQ(got.SlopePosition, want.SlopePosition);
    EXPECT_EQ(got.SlopeText, want.SlopeText);
    EXPECT_EQ(got.ShiftPosition, want.ShiftPosition);
    EXPECT_EQ(got.ShiftText, want.ShiftText);
    EXPECT_EQ(got.CorrectionPercent, want.CorrectionPercent);
    EXPECT_EQ(got.CorrectionOffsetText, want.CorrectionOffsetText);
    EXPECT_EQ(got.CorrectionMask, want.CorrectionMask);
}

// The page shows decimals with the separator of the program's language: a comma in Polish, the
// language of these tests.
calibration::TModel1Fields StateFields() {
    // Matches kModelState: mask 0xA5 has bits 0, 2, 5 and 7, the injectors 1, 3, 6 and 8; slope
    // 1.10 sits at position 10 and shift 1.1 at 11.
    calibration::TModel1Fields f;
    f.Points = {4, 9, 14, 19};
    f.Enrichments = {-5, 10, 0, 25};
    f.SlopePosition = 10;
    f.SlopeText = "1,10";
    f.ShiftPosition = 11;
    f.ShiftText = "1,1";
    f.CorrectionPercent = 12;
    f.CorrectionOffsetText = "-0,50";
    f.CorrectionMask = 0xA5;
    return f;
}

TEST_F(Model1PageFixture, ReadEditByStepperAndDragWriteAndReadBack) {
    Start();
    ASSERT_TRUE(page->Read());
    // The read paused the poll timer and then turned it back on.
    EXPECT_EQ(pollCalls, (std::vector<bool>{false, true}));
    ExpectSameFields(page->Fields(), StateFields());
    for (int box : {1, 3, 6, 8})
        EXPECT_TRUE(Child<QCheckBox>(("ChBModCorrMask" + std::to_string(box)).c_str())->isChecked()) << box;
    EXPECT_FALSE(Child<QCheckBox>("ChBModCorrMask2")->isChecked());
    // 1.10 x (1 + 30 / 400) = 1.18: on the edge of the norm.
    EXPECT_EQ(Child<QLabel>("LblModAdvice")->text().toStdString(), "Dysze dobrane na granicy normy.");

    // One step moves the slope by 0.01: 1,10 becomes 1,11.
    Spin("UpDModMult")->stepBy(1);
    EXPECT_EQ(TextOf("EdtModMult"), "1,11");
    EXPECT_TRUE(modified);

    // Point "B" from 9 ms to 11 ms, 20 % above the base line there (1.11 x 11 + 1.1 = 13.31 ms).
    QLineSeries* line = nullptr;
    for (QAbstractSeries* series : Chart()->chart()->series())
        if (series->name() == QStringLiteral("Model")) line = qobject_cast<QLineSeries*>(series);
    ASSERT_NE(line, nullptr);
    const QList<QPointF> model = line->points();
    // Index 2 holds point B at 9 ms, checked before the drag starts on it.
    ASSERT_EQ(model.size(), 6);
    EXPECT_DOUBLE_EQ(model[2].x(), 9.0);
    pollCalls.clear();
    // The drop lands at 11 ms and 1.2 x 13.31 = 15.97 ms, which the page turns into point B 11 and
    // an enrichment near 20 %.
    Drag(PixelOf(9.0, model[2].y()), PixelOf(11.0, 13.31 * 1.2));
    EXPECT_EQ(pollCalls, (std::vector<bool>{false, true}));
    EXPECT_EQ(Spin("UpDProgB")->value(), 11);
    EXPECT_NEAR(Spin("UpDModEnrichB")->value(), 20, 1);
    const auto edited = page->Fields();

    Mark();
    ASSERT_TRUE(page->Write());
    EXPECT_FALSE(modified);
    const Requests written = Since();
    // Thirteen requests, each compared on its first five characters, the command and its parameter
    // number, against kWriteOrder.
    ASSERT_EQ(written.size(), kWriteOrder.size());
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i].substr(0, 5), kWriteOrder[i]) << i;

    // Clearing first makes the read-back come from the controller, not from the fields left on the
    // page.
    page->Clear();
    ASSERT_TRUE(page->Read());
    ExpectSameFields(page->Fields(), edited);
}

TEST_F(Model1PageFixture, UnansweredWriteNamesTheTransferAndKeepsTheEdits) {
    Start();
    ASSERT_TRUE(page->Read());
    // Two steps of 0.1 take the shift from 1,1 to 1,3.
    Spin("UpDModOffset")->stepBy(2);
    EXPECT_EQ(TextOf("EdtModOffset"), "1,3");
    ASSERT_TRUE(modified);
    const auto edited = page->Fields();

    // With the simulator gone the controller never answers; the one message must name the first
    // transfer, 16 01 Mult.
    sim.Stop();
    EXPECT_FALSE(page->Write());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("16 01 Mult"), std::string::npos) << asked[0];
    EXPECT_TRUE(modified);
    ExpectSameFields(page->Fields(), edited);

    // A read that fails leaves the page as it is.
    EXPECT_FALSE(page->Read());
    ExpectSameFields(page->Fields(), edited);
}

TEST_F(Model1PageFixture, StandardSettingsStayOnThePageAndCtrlZStepsBack) {
    Start();
    ASSERT_TRUE(page->Read());
    const auto read = page->Fields();
    // Three steps down take the slope from 1.10 to 1.07.
    Spin("UpDModMult")->stepBy(-3);
    const auto stepped = page->Fields();
    Drag(PixelOf(14.0, 14.0 * 1.07 + 1.1), PixelOf(15.0, 1.07 * 15.0 + 1.1));
    const auto dragged = page->Fields();
    EXPECT_EQ(dragged.Points[2], 15);
    EXPECT_EQ(dragged.Enrichments[2], 0);

    Mark();
    Child<QPushButton>("BtBModDefault")->click();
    // The standard settings change points, enrichments, slope and shift; the bank correction stays
    // as read.
    auto standard = read;
    standard.Points = {5, 10, 15, 20};
    standard.Enrichments = {0, 0, 0, 0};
    standard.SlopePosition = 0;
    standard.SlopeText = "1,00";
    standard.ShiftPosition = 10;
    standard.ShiftText = "1,0";
    ExpectSameFields(page->Fields(), standard);
    // The standard settings only change the page; nothing is sent.
    EXPECT_TRUE(Since().empty());

    // Back through the standard settings, the drag (one step for the whole drag), the stepper.
    for (const auto& previous : {dragged, stepped, read}) {
        Undo();
        ExpectSameFields(page->Fields(), previous);
    }
    // A fourth undo with nothing left keeps the read values.
    Undo();
    ExpectSameFields(page->Fields(), read);

    // The controller kept its model.
    Child<QPushButton>("BtBModDefault")->click();
    ASSERT_TRUE(page->Read());
    ExpectSameFields(page->Fields(), StateFields());
}

// "Ustaw model" with points calculated on the line 1.2 x + 1.1 (the shift of the state): the slope
// becomes 1.20 and every segment lies on the line, so no enrichment is left; only the page changes
// and Ctrl+Z takes the fit back.
TEST_F(Model1PageFixture, FitToCalculatedPointsChangesSlopeAndEnrichmentsOnThePage) {
    Start();
    ASSERT_TRUE(page->Read());
    const auto read = page->Fields();
    std::vector<calibration::TPointMs> calculated;
    // Seven points on 1.2 x + 1.1, spread over the whole range of the four points.
    for (double x : {2.0, 5.0, 8.0, 11.0, 14.0, 17.0, 19.5}) calculated.push_back({x, 1.2 * x + 1.1});
    page->SetCalculated(calculated);
    EXPECT_EQ(page->CalculatedCount(), 7);
    Mark();
    ASSERT_TRUE(page->FitToCalculated());
    EXPECT_TRUE(Since().empty());
    const auto fitted = page->Fields();
    // Slope 1.20 sits at position 20.
    EXPECT_EQ(fitted.SlopePosition, 20);
    EXPECT_EQ(fitted.SlopeText, "1,20");
    EXPECT_EQ(fitted.Enrichments, (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(fitted.Points, read.Points);
    Undo();
    ExpectSameFields(page->Fields(), read);
    // Without calculated points there is nothing to fit, and the page says so.
    page->SetCalculated({});
    asked.clear();
    EXPECT_FALSE(page->FitToCalculated());
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(Model1PageFixture, LockedControllerGetsNothingFromThePage) {
    Start();
    ASSERT_TRUE(page->Read());
    Spin("UpDModEnrichA")->stepBy(4);
    const auto edited = page->Fields();
    // Once locked, the standard button, Write, Read and Enter all send nothing and leave the
    // edited fields.
    page->SetLocked(true);
    Mark();
    Child<QPushButton>("BtBModDefault")->click();
    EXPECT_FALSE(page->Write());
    EXPECT_FALSE(page->Read());
    page->Enter();
    EXPECT_TRUE(Since().empty());
    ExpectSameFields(page->Fields(), edited);
}

TEST_F(Model1PageFixture, ModelFromFileIsShownAndWrittenOnlyOnYes) {
    filePath = ::testing::TempDir() + "model1page-" + std::to_string(::getpid()) + ".ddf";
    // The file gives only E1 to E3, so the fourth enrichment is 0; CorrectionMult 0.9 shows as -10
    // %, Mult 1.2 at slope position 20, Offset 0.8 at shift position 8 with text 0,80.
    std::ofstream(filePath)
        << "[Info]\nFirmware=30\n[Model]\nMult=1.2\nOffset=0.8\nP1=3\nP2=8\nP3=12\nP4=18\n"
           "E1=5\nE2=-10\nE3=15\nCorrectionMult=0.9\nCorrectionOffset=0.25\nCorrectionMask=3\n";
    calibration::TModel1Fields fromFile;
    fromFile.Points = {3, 8, 12, 18};
    fromFile.Enrichments = {5, -10, 15, 0};
    fromFile.SlopePosition = 20;
    fromFile.SlopeText = "1,20";
    fromFile.ShiftPosition = 8;
    fromFile.ShiftText = "0,80";
    fromFile.CorrectionPercent = -10;
    fromFile.CorrectionOffsetText = "0,25";
    fromFile.CorrectionMask = 3;
    // What a read shows after the write: the shift with one decimal.
    calibration::TModel1Fields readBack = fromFile;
    readBack.ShiftText = "0,8";

    // Each answer gets a fresh simulator from the state, so the yes run does not start from what
    // the no run left.
    for (const auto a : {dialogs::EModalResult::No, dialogs::EModalResult::Yes}) {
        SCOPED_TRACE(a == dialogs::EModalResult::Yes ? "yes" : "no");
        Start();
        ASSERT_TRUE(page->Read());
        answer = a;
        asked.clear();
        // Replaces the file chooser, so the button loads this file without a dialog.
        page->ChooseModelFile = [this] { return QString::fromStdString(filePath); };
        Mark();
        Child<QPushButton>("BtBModLoadFile")->click();
        ASSERT_EQ(asked.size(), 1u);
        // No sends nothing and leaves the page modified; yes writes all thirteen values and clears
        // the modified flag.
        EXPECT_EQ(Since().size(), a == dialogs::EModalResult::Yes ? kWriteOrder.size() : 0u);
        ExpectSameFields(page->Fields(), fromFile);
        EXPECT_EQ(modified, a == dialogs::EModalResult::No);
        ASSERT_TRUE(page->Read());
        // After no, the controller still holds the state's model; after yes, the file's model with
        // the shift read back as 0,8.
        ExpectSameFields(page->Fields(), a == dialogs::EModalResult::Yes ? readBack : StateFields());
        // Stops before the next Start, which reuses the same log and state paths.
        StopAll();
    }
}

}  // namespace
