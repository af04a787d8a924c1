// The idle autocalibration in the main window against zefrosim, as the installer runs it: family
// 30 through the wizard's step (the start's questions, the load step, the model from the measured
// idle points written, nothing else changed in the controller), stopped halfway, and failing at
// each step the controller can fail; family 14/15 through its sheet with the map question.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "calibration/Autocalibration.h"
#include "calibration/MapCalculation.h"
#include "calibration/ModelPoints.h"
#include "calibration/ui/AutocalPage.h"
#include "calibration/ui/AutocalStep.h"
#include "calibration/ui/Model2Page.h"
#include "config/ui/WorkingPressureWindow.h"
#include "protocol/DataManager.h"
#include "session/link/Link.h"

namespace {

namespace cal = calibration;
using cal::EAutocalStep;
using testsupport::EModalResult;
using testsupport::TDialogRequest;

// The texts as the program shows them without a language file.
QString Lang(const char* key) {
    // Built-in texts by key. at() throws for a key not listed, so Lang accepts only these keys,
    // and lang::Text gets the built-in text as its fallback.
    static const std::map<std::string, const char*> kBuiltIn{
        {"strQuestWriteDefaultModelSettings", "Czy zapisać w sterowniku standardowy model?"},
        {"strSaveTb", "Silnik musi pracować na benzynie na gorącym biegu jałowym."},
        {"strQuestSwitchToGas", "Czy przełączyć silnik na gaz?"},
        {"strQAutocalCancel", "Czy przerwać autokalibrację?"},
        {"strCalInfo_OK", "Autokalibracja zakończona pomyślnie."},
        {"strCalInfo_ERR", "Autokalibracja przerwana."},
        {"strCalInfo_MAP1", "Aby dokończyć kalibrację, zbierz mapy benzyny i gazu podczas jazdy."},
    };
    return QString::fromStdString(lang::Text(key, kBuiltIn.at(key)));
}

class AutocalJourney : public testsupport::MainWindowFixture {
protected:
    // The work-pressure runner is cleared so that a later test does not inherit the auto-accept;
    // the dump file is removed after the base teardown.
    void TearDown() override {
        config::SetWorkPressureWindowRunner({});
        MainWindowFixture::TearDown();
        std::remove(DumpPath().c_str());
    }
    std::string DumpPath() const { return link_ + ".dump"; }

    // The working-pressure window takes what the controller determined.
    void AcceptWorkPressure() {
        // Each time the working-pressure window runs, it is accepted as if its button were
        // clicked.
        config::SetWorkPressureWindowRunner([](TFormWorkingPressure& w) { w.BtnWorkPressAcceptClick(); });
    }

    // One timer tick, then the autocalibration menu item; for family 30 the step panel opens on
    // the configurator sheet.
    TAutocalStep& OpenStep(TFormMain& w) {
        w.TimerekTimer();
        Item("MnIWindowCalAuto")->trigger();
        auto* step = dynamic_cast<TAutocalStep*>(w.findChild<QWidget*>("PnlConfAutoCal"));
        EXPECT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet("TbSConfigurator"));
        // The idle capture wait is replaced by one that returns at once, so the test does not wait
        // on it.
        step->IdleCaptureWait = [](int) {};
        return *step;
    }

    // Polls as the window's timer does until done, for at most seconds.
    bool PollUntil(TFormMain& w, const std::function<bool()>& done, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            w.TimerekTimer();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QTest::qWait(150);
        }
        return true;
    }

    // A dialog counts when its text contains the key's text, so a question joined with other text
    // still matches.
    bool Asked(const char* key) const {
        for (const TDialogRequest& r : shown_)
            if (r.Text.contains(Lang(key))) return true;
        return false;
    }

    // Each sent frame is kept whole, lead byte and checksum included, so the checks compare full
    // frames such as "C0 20 00 E0".
    std::vector<std::string> Frames() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> ", 0) == 0) lines.push_back(line.substr(2));
        return lines;
    }

    // The settings the simulator dumped at exit, each line prefixed by its section.
    std::set<std::string> Dump() const { return ReadSettingsDump(DumpPath()); }
};

TEST(AutocalViews, StatesOfBothFamiliesAsThePagesShowThem) {
    // Family 14/15: the end by step count or state, the map offer only after a full run.
    struct OldCase {
        // For the old family, state 8 fails at any step. States 6 and 7 succeed, but only the run
        // that reached step 19 offers the maps, and the reducer shows cold only in state 1.
        uint8_t State, Step;
        cal::EOldAutocalEnd End;
        bool Offer, Cold;
    };
    const OldCase old[] = {
        {1, 0, cal::EOldAutocalEnd::Running, false, true},
        {3, 10, cal::EOldAutocalEnd::Running, false, false},
        {6, 19, cal::EOldAutocalEnd::Succeeded, true, false},
        {7, 12, cal::EOldAutocalEnd::Succeeded, false, false},
        {8, 9, cal::EOldAutocalEnd::Failed, false, false},
        {8, 19, cal::EOldAutocalEnd::Failed, false, false},
    };
    for (const OldCase& c : old) {
        const cal::TOldAutocalView v = cal::OldAutocalView(c.State, c.Step);
        EXPECT_EQ(v.End, c.End) << int(c.State) << "/" << int(c.Step);
        EXPECT_EQ(v.OfferMaps, c.Offer) << int(c.State) << "/" << int(c.Step);
        EXPECT_EQ(v.ReducerCold, c.Cold) << int(c.State);
    }

    // Family 30: the step by state and phase, the events, and the hidden step line.
    struct Case {
        // States 9 to 11 end the run: the step is no longer known, and the state picks the event
        // (Finished, Failed or the nozzle verdict).
        uint8_t State, Phase;
        bool Known;
        EAutocalStep Step;
        cal::EAutocalEvent Event;
    };
    const Case current[] = {
        {0, 0, true, EAutocalStep::Start, cal::EAutocalEvent::None},
        {3, 1, true, EAutocalStep::WaitConditions, cal::EAutocalEvent::None},
        {5, 1, true, EAutocalStep::ProgressWithoutLoad, cal::EAutocalEvent::None},
        {2, 1, true, EAutocalStep::WaitLoad, cal::EAutocalEvent::None},
        {8, 2, true, EAutocalStep::ProgressWithLoad, cal::EAutocalEvent::None},
        {9, 2, false, EAutocalStep::Start, cal::EAutocalEvent::Finished},
        {10, 1, false, EAutocalStep::Start, cal::EAutocalEvent::Failed},
        {11, 2, false, EAutocalStep::Start, cal::EAutocalEvent::NozzleVerdict},
    };
    for (const Case& c : current) {
        TZefroData d;
        d.InjSW = 4;
        d.CalState = c.State;
        d.CalByte = c.Phase;
        const cal::TAutocalView v = cal::AutocalView(d);
        EXPECT_EQ(v.StepKnown, c.Known) << int(c.State);
        if (c.Known) {
            EXPECT_EQ(v.Step, c.Step) << int(c.State);
        }
        EXPECT_EQ(v.Event, c.Event) << int(c.State);
    }
    // The step line for InjSW 4 holds CalByte 1, CalState 5, CalProgress 7, then the two gauges 20
    // and 17, then CalTimeB 561/187 = 3.00 minus CalTimeA 374/187 = 2.00, which equals 1.00.
    TZefroData d;
    d.InjSW = 4;
    d.CalState = 5;
    d.CalByte = 1;
    d.CalProgress = 7;
    d.CalTimeA = 374;  // 2 ms
    d.CalTimeB = 561;  // 3 ms
    EXPECT_EQ(cal::AutocalView(d).StepLine, "1:5:7/20/17 (3.00-2.00=1.00)");
    EXPECT_EQ(cal::AutocalGauges(4).WithoutLoad, 20);
    EXPECT_EQ(cal::AutocalGauges(4).WithLoad, 17);

    // The nozzle line: PS the mean of the idle points, the line through P0 and PS.
    const cal::TNozzleDiagnostic n = cal::NozzleDiagnostic({3.0, 4.0}, {5.0, 6.0}, 1.0);
    EXPECT_DOUBLE_EQ(n.PS.X, 4.0);
    EXPECT_DOUBLE_EQ(n.A, 1.0);
    EXPECT_DOUBLE_EQ(n.B, 1.0);
    EXPECT_EQ(cal::NozzleDiagnosticClipboard(n),
              "3.000\t4.000\t5.000\t6.000\t0.000\t1.000\t4.000\t5.000\t1.000\t1.000");
}

TEST_F(AutocalJourney, Family30RunsToTheModelOfItsIdlePointsAndChangesNothingElse) {
    const std::vector<std::string> args{"--fw", "30",       "--rev", "F",     "--cylinders",
                                        "4",    "--engine", "idle",  "--warm"};
    // What the controller holds when nobody touched it.
    {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--dump", DumpPath()});
        StartSim(a);
        sim_.Stop();
    }
    const std::set<std::string> factory = Dump();
    ASSERT_FALSE(factory.empty());

    // The second run dumps to the same path at exit, so the file read after it holds the settings
    // the run left.
    std::vector<std::string> a = args;
    a.insert(a.end(), {"--log", log_, "--dump", DumpPath()});
    StartSim(a);
    TFormMain& w = Open();
    TAutocalStep& step = OpenStep(w);
    auto* model2 = dynamic_cast<TModel2Page*>(w.Sheet("TbSCalModel2")->findChild<QWidget*>());
    ASSERT_NE(model2, nullptr);
    // Every question is answered yes: the standard model is written, the conditions are confirmed
    // and the engine is switched to gas.
    answer_ = [](const TDialogRequest&) { return EModalResult::Yes; };
    AcceptWorkPressure();

    step.Start();
    EXPECT_TRUE(Asked("strQuestWriteDefaultModelSettings"));
    EXPECT_TRUE(Asked("strSaveTb"));
    EXPECT_TRUE(Asked("strQuestSwitchToGas"));
    ASSERT_TRUE(PollUntil(
        w, [&] { return step.Shown() == EAutocalStep::ProgressWithoutLoad; }, 20));
    // The model the run starts from: the standard model written at the start.
    const cal::TModel2Page start = model2->Values();
    ASSERT_TRUE(PollUntil(
        w, [&] { return step.Shown() == EAutocalStep::WaitLoad; }, 30));
    // The wizard waits at WaitLoad until Next is clicked; only then does the phase with load show.
    w.findChild<QPushButton*>("BtnConfAutoCalNext")->click();
    ASSERT_TRUE(PollUntil(
        w, [&] { return step.Shown() == EAutocalStep::ProgressWithLoad; }, 10));
    ASSERT_TRUE(PollUntil(
        w, [&] { return step.Shown() == EAutocalStep::Result; }, 30));
    EXPECT_FALSE(w.findChild<QLabel*>("LblConfAutoCalResult1")->text().isEmpty());
    EXPECT_FALSE(w.findChild<QPushButton*>("BtnConfAutoCalStop")->isEnabled());
    EXPECT_TRUE(PollUntil(
        w, [&] { return !w.AutocalActive(); }, 3));

    // The controller holds the model built from the idle points it measured.
    struct TNow {
        std::vector<cal::TPointMs> Points;
        cal::TPointMs P1, P2;
        uint8_t Ident5 = 0;
    };
    // One job on the link reads both model banks, the idle points and ident byte 5, whose
    // AutocalState must read 0.
    const TNow now = w.Link().Run([](session::TJobContext& c) {
        TNow n;
        c.Manager().ReadModelPoints(0);
        c.Manager().ReadModelPoints(1);
        n.Points = cal::DrawnPoints(c.Data().ModelPoints);
        c.Manager().ReadIdlePoints();
        n.P1 = {c.Data().P1X, c.Data().P1Y};
        n.P2 = {c.Data().P2X, c.Data().P2Y};
        c.Manager().ReadIdentByte(5);
        n.Ident5 = c.Data().AutocalState;
        return n;
    });
    EXPECT_EQ(now.Ident5, 0);
    // The expected model is rebuilt with mode 2 from the start model and the idle points the
    // controller measured, and each coordinate must match within 1/187.
    cal::TIdleModelInput in;
    in.Model = start.Points;
    in.Offset = start.Shift;
    in.UseOnIdleModel = start.UseOnIdleModel;
    in.P1 = now.P1;
    in.P2 = now.P2;
    in.Mode = 2;
    const cal::TIdleModel expected = cal::ModelFromIdlePoints(in);
    ASSERT_EQ(now.Points.size(), expected.Points.size());
    for (size_t i = 0; i < expected.Points.size(); ++i) {
        EXPECT_NEAR(now.Points[i].X, expected.Points[i].X, 1.0 / 187) << i;
        EXPECT_NEAR(now.Points[i].Y, expected.Points[i].Y, 1.0 / 187) << i;
    }

    // The run ended with work type 0 sent; besides the model, the idle time, the working pressure
    // (and the pressure corrections centred on it), the markers and the idle points nothing in the
    // controller changed.
    const std::vector<std::string> frames = Frames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), "C0 20 07 E7"), frames.end());
    EXPECT_NE(std::find(frames.begin(), frames.end(), "C0 20 00 E0"), frames.end());
    window_.reset();
    sim_.Stop();
    const std::set<std::string> after = Dump();
    // A dump line not in the factory set must start with one of these section prefixes, such as
    // "[words]14 " for word 14.
    const std::vector<std::string> allowed{"[model]",    "[words]8 ", "[words]14 ",
                                           "[bytes]30 ", "[cal]",     "[corrections]pressure "};
    for (const std::string& line : after) {
        if (factory.contains(line)) continue;
        bool ok = false;
        for (const std::string& prefix : allowed) ok = ok || line.rfind(prefix, 0) == 0;
        EXPECT_TRUE(ok) << "changed: " << line;
    }
}

TEST_F(AutocalJourney, Family30StoppedHalfwayOrFailingEndsInterruptedWithoutAModel) {
    // "": STOP pressed during the phase without load; otherwise the controller fails there.
    for (const char* fail : {"", "conditions", "noload", "waitload", "load"}) {
        SCOPED_TRACE(fail);
        shown_.clear();
        // The log is removed before each run, so Frames sees only this run's frames.
        std::vector<std::string> a{"--fw", "30", "--rev", "C", "--engine", "idle", "--warm", "--log", log_};
        if (*fail != '\0') a.insert(a.end(), {"--autocal-fail", fail});
        std::remove(log_.c_str());
        StartSim(a);
        TFormMain& w = Open();
        TAutocalStep& step = OpenStep(w);
        // The answer is no to the standard model and yes to the rest, the cancel question
        // included, so no model is written at the start, which the check for D5 frames relies on.
        answer_ = [](const TDialogRequest& r) {
            return r.Text.contains(Lang("strQuestWriteDefaultModelSettings")) ? EModalResult::No
                                                                              : EModalResult::Yes;
        };
        step.Start();
        // The load failure comes in the phase with load, which the run reaches only after Next at
        // WaitLoad.
        const bool reachedLoad = std::string(fail) == "load";
        if (reachedLoad) {
            ASSERT_TRUE(PollUntil(
                w, [&] { return step.Shown() == EAutocalStep::WaitLoad; }, 30));
            w.findChild<QPushButton*>("BtnConfAutoCalNext")->click();
        }
        if (*fail == '\0') {
            ASSERT_TRUE(PollUntil(
                w, [&] { return step.Shown() == EAutocalStep::ProgressWithoutLoad; }, 20));
            w.findChild<QPushButton*>("BtnConfAutoCalStop")->click();
        }
        ASSERT_TRUE(PollUntil(
            w, [&] { return step.Shown() == EAutocalStep::Result; }, 40));
        // The cancel question is asked in every case, the controller failing included.
        EXPECT_TRUE(Asked("strQAutocalCancel"));
        EXPECT_EQ(w.findChild<QLabel*>("LblConfAutoCalResult1")->text(), Lang("strCalInfo_ERR"));
        EXPECT_FALSE(w.findChild<QPushButton*>("BtnConfAutoCalFinish")->isEnabled());
        // The controller says so by the next poll (a poll under way at the end may not know yet).
        EXPECT_TRUE(PollUntil(
            w, [&] { return !w.AutocalActive(); }, 3));
        // After the controller reports the run over, the step stays on the result.
        EXPECT_EQ(step.Shown(), EAutocalStep::Result);
        const std::vector<std::string> frames = Frames();
        ASSERT_FALSE(frames.empty());
        EXPECT_NE(std::find(frames.begin(), frames.end(), "C0 20 00 E0"), frames.end());
        // No model was written after the start.
        for (const std::string& f : frames) EXPECT_NE(f.rfind("C0 D5", 0), 0u) << f;
        window_.reset();
        sim_.Stop();
    }
}

TEST_F(AutocalJourney, Family30RunFollowedAgainByAProgramThatConnectsDuringIt) {
    StartSim({"--fw", "30", "--rev", "C", "--engine", "idle", "--warm", "--log", log_});
    {
        TFormMain& w = Open();
        TAutocalStep& step = OpenStep(w);
        answer_ = [](const TDialogRequest& r) {
            return r.Text.contains(Lang("strQuestWriteDefaultModelSettings")) ? EModalResult::No
                                                                              : EModalResult::Yes;
        };
        step.Start();
        // The first window is left in the phase without load and destroyed while the simulator
        // keeps running.
        ASSERT_TRUE(PollUntil(
            w, [&] { return step.Shown() == EAutocalStep::ProgressWithoutLoad; }, 20));
    }
    // The program goes (a cable pulled, a crash) and starts again while the controller calibrates.
    window_.reset();
    // The program's globals go back to their start values before the second window opens on the
    // same simulator.
    testsupport::ResetProgramGlobals();
    TFormMain& w = Open();
    TAutocalStep& step = OpenStep(w);
    // The new window reaches the phase without load within 10 s, without Start being pressed, from
    // what the controller reports.
    ASSERT_TRUE(PollUntil(
        w, [&] { return step.Shown() == EAutocalStep::ProgressWithoutLoad; }, 10));
    EXPECT_TRUE(w.findChild<QPushButton*>("BtnConfAutoCalStop")->isEnabled());
    // And it can be stopped from there.
    w.findChild<QPushButton*>("BtnConfAutoCalStop")->click();
    // Stop shows the result at once, with no poll needed.
    EXPECT_EQ(step.Shown(), EAutocalStep::Result);
    const std::vector<std::string> frames = Frames();
    // Only the tail of the log is checked: after Stop, "C0 20 00 E0" is among the last three
    // frames and "C0 53 05 18" is the very last.
    EXPECT_EQ(frames.back(), "C0 53 05 18");
    EXPECT_NE(std::find(frames.end() - 3, frames.end(), "C0 20 00 E0"), frames.end());
}

TEST_F(AutocalJourney, Family14RunsOnItsSheetAndOffersTheMapsOnlyAfterAFullRun) {
    // The two runs are a full one and one failing in the phase without load; every question, the
    // map offer included, is answered no.
    for (const char* fail : {"", "noload"}) {
        SCOPED_TRACE(fail);
        shown_.clear();
        std::vector<std::string> a{"--fw", "14", "--engine", "idle", "--warm", "--log", log_};
        if (*fail != '\0') a.insert(a.end(), {"--autocal-fail", fail});
        StartSim(a);
        TFormMain& w = Open();
        w.TimerekTimer();
        Item("MnIWindowCalAuto")->trigger();
        ASSERT_EQ(w.PgCCalibration()->ActiveSheet(), w.Sheet("TbSCalAuto"));
        auto* page = dynamic_cast<TAutocalPage*>(w.findChild<QWidget*>("PnlCalAuto"));
        answer_ = [](const TDialogRequest&) { return EModalResult::No; };
        auto* result = w.findChild<QLabel*>("LblCalResult");
        w.findChild<QPushButton*>("SpBCalStart")->click();
        EXPECT_TRUE(w.findChild<QPushButton*>("SpBCalStop")->isEnabled());
        const QString expected = Lang(*fail == '\0' ? "strCalInfo_OK" : "strCalInfo_ERR");
        // The result label, compared with the built-in text, tells success from failure.
        ASSERT_TRUE(PollUntil(
            w, [&] { return result->text() == expected; }, 30))
            << result->text().toStdString();
        // Events are handled once more so that a map question shown after the result reaches
        // shown_.
        QApplication::processEvents();
        EXPECT_EQ(Asked("strCalInfo_MAP1"), *fail == '\0');
        EXPECT_TRUE(w.findChild<QPushButton*>("SpBCalStart")->isEnabled());
        // After either run, the link's snapshot holds work type 0.
        EXPECT_EQ(w.Link().Snapshot().Link.WorkType, 0);
        (void)page;
        window_.reset();
        sim_.Stop();
    }
}

}  // namespace
