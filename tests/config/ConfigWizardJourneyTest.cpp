// The configuration wizard in the main window against zefrosim, as the installer walks it: every
// step entered, "DALEJ" on each, and what reached the controller (its settings dump against an
// untouched one): a walk without edits changes nothing but the always-on interrupts measurement;
// one edit changes exactly its parameter.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "calibration/Autocalibration.h"
#include "calibration/ui/AutocalStep.h"
#include "config/ui/ConfigWizard.h"
#include "config/ui/WorkingPressureWindow.h"
#include "settings/LangManager.h"
#include "widgets/PageControl.h"

namespace {

using testsupport::EModalResult;
using testsupport::TDialogRequest;

class WizardJourney : public testsupport::MainWindowFixture {
protected:
    void TearDown() override {
        MainWindowFixture::TearDown();
        std::remove(DumpPath().c_str());
    }
    std::string DumpPath() const { return link_ + ".dump"; }

    // The settings the simulator dumps at exit, each line prefixed by its section; run: what
    // happens while it runs (nothing: the controller untouched).
    std::set<std::string> Settings(std::vector<std::string> args, const std::function<void()>& run = {}) {
        std::remove(DumpPath().c_str());
        args.insert(args.end(), {"--engine", "idle", "--warm", "--dump", DumpPath()});
        StartSim(args);
        if (run) run();
        window_.reset();
        sim_.Stop();
        testsupport::ResetProgramGlobals();
        const std::set<std::string> lines = ReadSettingsDump(DumpPath());
        EXPECT_FALSE(lines.empty()) << "no settings dump";
        return lines;
    }
    static std::vector<std::string> Changed(const std::set<std::string>& before,
                                            const std::set<std::string>& after) {
        std::vector<std::string> out;
        for (const std::string& line : after)
            if (!before.contains(line)) out.push_back(line);
        return out;
    }

    TConfigWizard& OpenWizard() {
        TFormMain& w = Open();
        w.TimerekTimer();
        Item("MnIConfigurator")->trigger();
        EXPECT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet("TbSConfigurator"));
        auto* wizard = dynamic_cast<TConfigWizard*>(w.findChild<QWidget*>("PnlConfigurator"));
        EXPECT_NE(wizard, nullptr);
        return *wizard;
    }

    // "DALEJ" from the engine page to the verification page.
    void WalkToVerification(TConfigWizard& wizard) {
        for (const char* step :
             {"TbSConfGasElements", "TbSConfSwitching", "TbSConfAdvanced", "TbSConfVerify"}) {
            window_->findChild<QPushButton*>("BtnConfWizNext")->click();
            QApplication::processEvents();
            EXPECT_EQ(wizard.CurrentStep(), step);
        }
    }
};

TEST_F(WizardJourney, AWalkWithoutEditsChangesNothingButTheHiddenInterruptsBox) {
    for (const char* revision : {"F", "D", "B"}) {
        SCOPED_TRACE(revision);
        const std::vector<std::string> args{"--fw", "30", "--rev", revision};
        const std::set<std::string> untouched = Settings(args);
        answer_ = [](const TDialogRequest&) { return EModalResult::No; };
        const std::set<std::string> walked = Settings(args, [this] {
            TConfigWizard& wizard = OpenWizard();
            // The wizard starts on its first page with every step reachable.
            window_->findChild<TPageControl*>("PgCConfWizard")->SwitchTo(window_->Sheet("TbSConfEngine"));
            EXPECT_EQ(wizard.CurrentStep(), "TbSConfEngine");
            WalkToVerification(wizard);
        });
        // Every step's write sent back what the controller holds, except the interrupts measurement,
        // whose box the wizard keeps hidden and writes on. The wizard starts with all its steps
        // open, so its progress is recorded by the autocalibration's start, not here.
        EXPECT_EQ(Changed(untouched, walked), std::vector<std::string>{"[config]CapTie = 1"});
    }
}

TEST_F(WizardJourney, AWholeInstallationEndsOnTheClosingPageWithItsProgressRecorded) {
    const std::vector<std::string> args{"--fw", "30", "--rev", "F", "--cylinders", "4"};
    answer_ = [](const TDialogRequest& r) {
        // No to the standard model, yes to every other question of the autocalibration.
        return r.Text.contains(QStringLiteral("standardowy")) ? EModalResult::No : EModalResult::Yes;
    };
    config::SetWorkPressureWindowRunner([](TFormWorkingPressure& w) { w.BtnWorkPressAcceptClick(); });
    const std::set<std::string> finished = Settings(args, [this] {
        TConfigWizard& wizard = OpenWizard();
        window_->findChild<TPageControl*>("PgCConfWizard")->SwitchTo(window_->Sheet("TbSConfEngine"));
        WalkToVerification(wizard);
        window_->findChild<QPushButton*>("BtnConfWizNext")->click();
        EXPECT_EQ(wizard.CurrentStep(), "TbSConfAutoCal");
        // Before the autocalibration the closing page warns.
        EXPECT_FALSE(window_->findChild<QLabel*>("LblConfFinishWarnAutoCal")->isHidden());
        auto* step = dynamic_cast<TAutocalStep*>(window_->findChild<QWidget*>("PnlConfAutoCal"));
        ASSERT_NE(step, nullptr);
        step->IdleCaptureWait = [](int) {};
        step->Start();
        const auto pollUntil = [this, step](calibration::EAutocalStep shown, int seconds) {
            return WaitFor(
                [this, step, shown] {
                    window_->TimerekTimer();
                    QTest::qWait(150);
                    return step->Shown() == shown;
                },
                seconds * 1000);
        };
        ASSERT_TRUE(pollUntil(calibration::EAutocalStep::WaitLoad, 40));
        window_->findChild<QPushButton*>("BtnConfAutoCalNext")->click();
        ASSERT_TRUE(pollUntil(calibration::EAutocalStep::Result, 40));
        // "ZAKOŃCZ": the closing page without the warning.
        auto* finish = window_->findChild<QPushButton*>("BtnConfAutoCalFinish");
        ASSERT_TRUE(finish->isEnabled());
        finish->click();
        EXPECT_EQ(wizard.CurrentStep(), "TbSConfFinish");
        EXPECT_TRUE(window_->findChild<QLabel*>("LblConfFinishWarnAutoCal")->isHidden());
        EXPECT_FALSE(window_->findChild<QLabel*>("LblConfFinish1")->isHidden());
    });
    config::SetWorkPressureWindowRunner({});
    // Past the settings and the verification, autocalibrated, the model kept without idle points.
    EXPECT_TRUE(finished.contains("[words]14 = 15")) << "markers";
}

TEST_F(WizardJourney, OneEditedListChangesExactlyItsParameter) {
    const std::vector<std::string> args{"--fw", "30", "--rev", "F"};
    const std::set<std::string> untouched = Settings(args);
    answer_ = [](const TDialogRequest&) { return EModalResult::No; };
    const std::set<std::string> edited = Settings(args, [this] {
        TConfigWizard& wizard = OpenWizard();
        window_->findChild<TPageControl*>("PgCConfWizard")->SwitchTo(window_->Sheet("TbSConfSwitching"));
        auto* temperature = window_->findChild<QComboBox*>("CmBConfNomTred");
        temperature->setCurrentIndex(temperature->currentIndex() + 1);
        // The edit marks the window: "DALEJ" turns red until the write.
        auto* next = window_->findChild<QPushButton*>("BtnConfWizNext");
        EXPECT_EQ(next->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
        window_->findChild<QPushButton*>("BtnConfWriteConfig")->click();
        QApplication::processEvents();
        EXPECT_FALSE(window_->Modified());
        (void)wizard;
    });
    std::vector<std::string> changed = Changed(untouched, edited);
    std::erase(changed, "[config]CapTie = 1");  // always written on, as above
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].rfind("[config]T = ", 0), 0u) << changed[0];
}

TEST_F(WizardJourney, DetectReadsTheInjectionSystemByRevision) {
    // Revision F reports it; earlier ones give the injector assignment words.
    for (const auto& [revision, request] : {std::pair{"F", "C0 40 26 26"}, std::pair{"D", "C0 3B 01"}}) {
        SCOPED_TRACE(revision);
        std::remove(log_.c_str());
        StartSim({"--fw", "30", "--rev", revision, "--engine", "idle", "--log", log_});
        OpenWizard();
        auto* system = window_->findChild<QComboBox*>("CmBConfInjSystemType");
        system->setCurrentIndex(0);
        window_->findChild<QPushButton*>("BtnConfCheckInjSystem")->click();
        EXPECT_EQ(system->currentIndex(), 1);  // sequential, as the simulated car is
        EXPECT_TRUE(window_->Modified());
        std::ifstream in(log_);
        bool asked = false;
        for (std::string line; std::getline(in, line);)
            asked = asked || line.rfind(std::string("> ") + request, 0) == 0;
        EXPECT_TRUE(asked);
        // The assignment entries behind the guess, on their hidden label.
        if (std::string(revision) == "D") {
            EXPECT_EQ(window_->findChild<QLabel*>("LblConfSysInj")->text(),
                      QStringLiteral("Inj= 1, 2, 3, 4"));
        }
        // The suggested nozzle follows the power.
        window_->findChild<QLineEdit*>("YEdConfPower")->setText("100");
        EXPECT_FALSE(window_->findChild<QLabel*>("LblConfSugNozzle")->text().isEmpty());
        EXPECT_TRUE(window_->findChild<QLabel*>("LblConfPowerHP")->text().contains("136"));
        window_.reset();
        sim_.Stop();
        testsupport::ResetProgramGlobals();
    }
}

// The requests the simulator logged since the last call.
std::vector<std::string> Requests(const std::string& log, size_t& mark) {
    std::vector<std::string> all;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("> ", 0) == 0) all.push_back(line.substr(2));
    std::vector<std::string> since(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    mark = all.size();
    return since;
}

bool Writes(const std::vector<std::string>& requests) {
    // The configuration block, byte and word parameters, the markers.
    for (const std::string& r : requests)
        for (const char* write : {"C0 D9", "C0 08", "C0 0A", "C0 18"})
            if (r.rfind(write, 0) == 0) return true;
    return false;
}

TEST_F(WizardJourney, ALockedControllerIsWalkedWithoutAnyWrite) {
    StartSim({"--fw", "30", "--rev", "F", "--locked", "--engine", "idle", "--log", log_});
    TConfigWizard& wizard = OpenWizard();
    size_t mark = 0;
    Requests(log_, mark);
    window_->findChild<QPushButton*>("BtnConfCheckInjSystem")->click();
    window_->findChild<QPushButton*>("BtnConfWriteConfig")->click();
    WalkToVerification(wizard);
    window_->findChild<QPushButton*>("DpSConfValve")->click();
    EXPECT_FALSE(Writes(Requests(log_, mark)));
    EXPECT_EQ(wizard.CurrentStep(), "TbSConfVerify");
    // No settings to load into a locked controller.
    EXPECT_TRUE(window_->findChild<QWidget*>("BtnConfLoadSettings")->isHidden());
}

TEST_F(WizardJourney, WhileTheControllerCalibratesNothingIsWritten) {
    StartSim({"--fw", "30", "--rev", "C", "--engine", "idle", "--warm", "--log", log_});
    TConfigWizard& wizard = OpenWizard();
    answer_ = [](const TDialogRequest& r) {
        return r.Text.contains(QStringLiteral("standard")) || r.Text.contains(QStringLiteral("standardowy"))
                   ? EModalResult::No
                   : EModalResult::Yes;
    };
    window_->findChild<TPageControl*>("PgCConfWizard")->SwitchTo(window_->Sheet("TbSConfAutoCal"));
    window_->findChild<QPushButton*>("BtnConfAutoCalStart")->click();
    ASSERT_TRUE(WaitFor(
        [this] {
            window_->TimerekTimer();
            return window_->AutocalActive();
        },
        10000));
    // Back on the engine page: "ZAPISZ" beeps, "DALEJ" moves on without writing.
    window_->findChild<TPageControl*>("PgCConfWizard")->SwitchTo(window_->Sheet("TbSConfEngine"));
    size_t mark = 0;
    Requests(log_, mark);
    window_->findChild<QPushButton*>("BtnConfWriteConfig")->click();
    window_->findChild<QPushButton*>("BtnConfWizNext")->click();
    EXPECT_EQ(wizard.CurrentStep(), "TbSConfGasElements");
    for (const std::string& r : Requests(log_, mark)) EXPECT_NE(r.rfind("C0 D9", 0), 0u) << r;
}

TEST_F(WizardJourney, BoxesOpenTheirListsAndTakeTheirDefaults) {
    for (const char* revision : {"F", "C", "B"}) {
        SCOPED_TRACE(revision);
        StartSim({"--fw", "30", "--rev", revision, "--engine", "idle"});
        OpenWizard();
        const auto box = [this](const char* name) { return window_->findChild<QCheckBox*>(name); };
        // The emulator and probe boxes belong to the advanced view.
        box("ChBAdvancedView")->setChecked(true);
        const auto list = [this](const char* name) { return window_->findChild<QComboBox*>(name); };
        const bool revD = std::string(revision) >= "D";

        // A ticked box with nothing chosen: "RPM >" takes its last item, "Tgaz <" the first of each.
        box("ChBConfHighRPMReturnToPetrol")->setChecked(false);
        list("CmBConfHighRPMReturnToPetrol")->setCurrentIndex(-1);
        EXPECT_FALSE(list("CmBConfHighRPMReturnToPetrol")->isEnabled());
        box("ChBConfHighRPMReturnToPetrol")->setChecked(true);
        EXPECT_TRUE(list("CmBConfHighRPMReturnToPetrol")->isEnabled());
        EXPECT_EQ(list("CmBConfHighRPMReturnToPetrol")->currentText(), QStringLiteral("8000"));
        box("ChBConfLowTgasReturnToPetrol")->setChecked(false);
        list("CmBConfLowTgasReturnToPetrol")->setCurrentIndex(-1);
        box("ChBConfLowTgasReturnToPetrol")->setChecked(true);
        EXPECT_EQ(list("CmBConfLowTgasReturnToPetrol")->currentIndex(), 0);
        // Its load list belongs to revision D on.
        EXPECT_EQ(list("CmBConfHighLoadPetrolForTgasReturnToPetrol")->isEnabled(), revD);

        // Unticking the lambda probe clears its type; ticking it again takes the first.
        box("ChBConfLambda")->setChecked(true);
        box("ChBConfLambda")->setChecked(false);
        EXPECT_EQ(list("CmBConfLambdaType")->currentIndex(), -1);
        EXPECT_FALSE(list("CmBConfLambdaType")->isEnabled());
        box("ChBConfLambda")->setChecked(true);
        EXPECT_EQ(list("CmBConfLambdaType")->currentIndex(), 0);

        // The external emulator hides the early valve opening; plus-driven injectors need it.
        box("ChBConfPetrolInjPlusControl")->setChecked(true);
        EXPECT_TRUE(box("ChBConfExternalEmulator")->isChecked());
        EXPECT_TRUE(list("CmBConfPostValveDelay")->isHidden());
        box("ChBConfPetrolInjPlusControl")->setChecked(false);
        EXPECT_FALSE(list("CmBConfPostValveDelay")->isHidden());

        // "(SAMOCHODY BEZ OBD)" ticks its box.
        const bool semi = box("ChBConfSemiSeqGasControl")->isChecked();
        QTest::mouseClick(window_->findChild<QLabel*>("LblConfSemiSeqGasControl"), Qt::LeftButton);
        EXPECT_NE(box("ChBConfSemiSeqGasControl")->isChecked(), semi);

        // The RPM wire (revision C on): not connected means the petrol injectors give the speed.
        list("CmBConfRPMSourceType")->setCurrentIndex(1);
        box("ChBConfRPMNotConnected")->setChecked(true);
        const bool revC = std::string(revision) >= "C";
        EXPECT_EQ(list("CmBConfRPMSourceType")->currentIndex(), revC ? 0 : 1);
        EXPECT_EQ(list("CmBConfRPMSourceType")->isEnabled(), !revC);
        window_.reset();
        sim_.Stop();
        testsupport::ResetProgramGlobals();
    }
}

TEST_F(WizardJourney, TheSensorTheAdvancedViewAndThePhotoShowWhatFollowsFromThem) {
    StartSim({"--fw", "30", "--rev", "F", "--engine", "idle"});
    TConfigWizard& wizard = OpenWizard();
    const auto widget = [this](const char* name) { return window_->findChild<QWidget*>(name); };

    // The advanced view shows its panels and lines; the controls kept hidden stay hidden.
    auto* advanced = window_->findChild<QCheckBox*>("ChBAdvancedView");
    for (const bool on : {false, true}) {
        advanced->setChecked(on);
        for (const char* name : {"PnlConfLambdaTypeVal", "PnlConfSwitchToPetrol", "PnlConfPostValveDelay",
                                 "BvlConfAdvanced2", "PnlConfSemiSeqGasControl", "BvlConfAdvanced3"})
            EXPECT_EQ(widget(name)->isHidden(), !on) << name;
        for (const char* name : {"LblConfAdvSkip", "ChBConfPreinjectionMode1", "ChBConfSwitchSeqPetrol",
                                 "LblConfSysInj", "LblConfSysInj2", "ChBConfCapTieEnabled"})
            EXPECT_TRUE(widget(name)->isHidden()) << name;
    }
    EXPECT_FALSE(widget("ChBConfSwitchSeqPetrol")->isEnabled());

    // The quick page items jump to their step.
    Item("MnICalAutoPage2")->trigger();
    EXPECT_EQ(wizard.CurrentStep(), "TbSConfGasElements");

    // Choosing the first pressure sensor: no RPM-wire setting, no adaptation tab, the readings
    // page names it; another sensor gives both back.
    auto* sensors = window_->findChild<QComboBox*>("CmBConfPressSensType");
    auto* wire = window_->findChild<QCheckBox*>("ChBConfRPMNotConnected");
    auto* modelTabs = window_->findChild<QTabWidget*>("PgCModel2");
    const int adaptationTab = modelTabs->count() - 1;
    const auto choose = [sensors](int code) {
        const int index = sensors->findData(code);
        ASSERT_GE(index, 0) << code;
        sensors->setCurrentIndex(index);
        emit sensors->activated(index);
    };
    wire->setChecked(true);
    choose(1);
    EXPECT_FALSE(wire->isChecked());
    EXPECT_FALSE(wire->isEnabled());
    EXPECT_FALSE(modelTabs->isTabVisible(adaptationTab));
    EXPECT_TRUE(window_->findChild<QLabel*>("LblOdcPSTInfo")->text().endsWith(sensors->currentText()));
    choose(3);
    EXPECT_TRUE(wire->isEnabled());
    EXPECT_TRUE(window_->findChild<QCheckBox*>("ChBConfPressSensInFlow")->isChecked());
    EXPECT_TRUE(modelTabs->isTabVisible(adaptationTab));

    // A photo that is down goes with the wizard page and comes back with it.
    window_->findChild<QPushButton*>("SpBConfPhotoInj")->click();
    QWidget* picture = widget("FormPicture");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    answer_ = [](const TDialogRequest&) { return EModalResult::No; };  // the edits are not kept
    Item("MnIWindowMeasure")->trigger();
    EXPECT_FALSE(picture->isVisible());
    Item("MnIConfigurator")->trigger();
    EXPECT_TRUE(picture->isVisible());
}

// The summaries speak the program's language: the lists' texts as the steps show them.
TEST_F(WizardJourney, TheSummariesFollowTheLanguage) {
    StartSim({"--fw", "30", "--rev", "F", "--engine", "idle"});
    TConfigWizard& wizard = OpenWizard();
    for (const char* code : {"EN", "PL"}) {
        SCOPED_TRACE(code);
        QMenu* menu = window_->findChild<QMenu*>("MenuLang");
        emit menu->aboutToShow();
        window_->findChild<QAction*>(QString::fromLatin1(FindLanguage(code)->MenuItem.data()))->trigger();
        ASSERT_EQ(LM().CurrentCode(), code);
        Item("MnICalAutoPage5")->trigger();
        ASSERT_EQ(wizard.CurrentStep(), "TbSConfVerify");
        const QString summary = window_->findChild<QPlainTextEdit*>("MemConfVerifyDetails")->toPlainText();
        for (const char* list : {"CmBConfInjSystemType", "CmBConfRPMSource", "CmBConfRPMSourceType"}) {
            const QString shown = window_->findChild<QComboBox*>(list)->currentText();
            ASSERT_FALSE(shown.isEmpty()) << list;
            EXPECT_TRUE(summary.contains(shown)) << list << ": " << shown.toStdString();
        }
        if (std::string(code) == "EN") {
            EXPECT_FALSE(summary.contains("SEKWENCYJNY")) << summary.toStdString();
        }
    }
}

}  // namespace
