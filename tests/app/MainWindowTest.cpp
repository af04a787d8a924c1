// The main window against the simulated controller: connection and status notices, a lost and
// found controller, a locked controller, offline mode, the unsaved-changes question and the
// revision message.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoggedFrame.h"
#include "MainWindowFixture.h"
#include "ProgramGlobals.h"
#include "SimProcess.h"
#include "app/FMain.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "settings/Editions.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"
#include "widgets/Page.h"
#include "widgets/PageControl.h"

namespace {

using MainWindowTest = testsupport::MainWindowFixture;
using testsupport::EModalResult;
using testsupport::TDialogRequest;

// Each case runs on its own simulator, window and reset globals, torn down at the end of the loop
// body so the next case starts as a fresh program. The case fields name the family's device label,
// the main page it shows and the one it hides, and the Window menu item that gets F3.
TEST_F(MainWindowTest, StartConnectsAndTheWindowFollowsTheFamily) {
    struct Case {
        const char* Firmware;
        const char* Device;
        const char* ShownPage;
        const char* HiddenPage;
        const char* F3Item;
        const char* OtherItem;
        // clang-format off
    } const cases[] = {
        {"30", "30 F", "TbSConfigurator", "TbSConfig", "MnIConfigurator", "MnIWindowConfig"},
        {"14", "14 C", "TbSConfig", "TbSConfigurator", "MnIWindowConfig", "MnIConfigurator"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Firmware);
        StartSim({"--fw", c.Firmware});
        TFormMain& w = Open();
        EXPECT_TRUE(DataManager().Link.LinkOk);
        // Open already synced the link; this tick is what makes the window reflect the controller
        // it found.
        w.TimerekTimer();
        EXPECT_TRUE(Hidden("PnlStatus"));
        EXPECT_TRUE(Hidden("PnlStatusVer"));
        EXPECT_TRUE(Hidden("PnlStatusLock"));
        EXPECT_EQ(Text("PnlStatusDeviceInfo"), c.Device);
        EXPECT_TRUE(w.windowTitle().endsWith(QString(" - Gas ECU: ") + c.Device))
            << w.windowTitle().toStdString();
        EXPECT_TRUE(TabShown(c.ShownPage));
        EXPECT_FALSE(TabShown(c.HiddenPage));
        EXPECT_FALSE(TabShown("TbSTests"));
        // F3 moves with the family: on firmware 30 it opens the configurator page, on 14 the older
        // configuration page.
        EXPECT_EQ(Item(c.F3Item)->shortcut(), QKeySequence(Qt::Key_F3));
        EXPECT_TRUE(Item(c.OtherItem)->shortcut().isEmpty());
        // The lock rule allows locking; the firmware update is offered.
        EXPECT_TRUE(Item("MnIDeviceLock")->isEnabled());
        EXPECT_FALSE(Item("MnIDeviceUnlock")->isEnabled());
        EXPECT_TRUE(Item("MnIDeviceUpgradeFirmware")->isEnabled());
        EXPECT_TRUE(Item("MnIFilePrintSch")->isEnabled());
        // Connected polling runs at 200 ms; the searching state later in this file uses 1500 ms.
        EXPECT_EQ(w.Timerek()->interval(), 200);
        // shown_ collects every message box request; a plain connect must raise none.
        EXPECT_TRUE(shown_.empty());
        // The same order as TearDown: window first, then simulator, then globals, so the next
        // StartSim can reuse the same link path.
        window_.reset();
        sim_.Stop();
        testsupport::ResetProgramGlobals();
    }
}

// The controls are created on the named sheets before the tick, so the gating can only reach them
// by object name, not by a member.
TEST_F(MainWindowTest, GatingReachesControlsOfLaterPagesByName) {
    struct Case {
        const char* Firmware;
        const char* Revision;
        bool RpmWireShown;      // ChBKnfRPMNotConnected
        bool IdleModelEnabled;  // ChBModel2UseOnIdleModel, ticked whenever disabled
        // clang-format off
    } const cases[] = {
        {"15", "e", true, false},
        {"30", "C", false, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Firmware);
        StartSim({"--fw", c.Firmware, "--rev", c.Revision});
        TFormMain& w = Open();
        // Controls that the configuration and Model2 pages will own, placed where they will sit.
        auto* rpmWire = new QCheckBox(w.Sheet("TbSConfig"));
        rpmWire->setObjectName("ChBKnfRPMNotConnected");
        // Starting ticked means that on firmware 30 the check only clears if the gating unticks
        // the hidden control.
        rpmWire->setChecked(true);
        auto* idleModel = new QCheckBox(w.Sheet("TbSCalModel2"));
        idleModel->setObjectName("ChBModel2UseOnIdleModel");
        // Starting unticked means that on firmware 15 the check only passes if the gating ticks
        // the control it disables.
        idleModel->setChecked(false);
        auto* injectorTest = new QPushButton(w.Sheet("TbSDgnAdvance"));
        injectorTest->setObjectName("BtnDgnInjectorsTest");
        w.TimerekTimer();
        EXPECT_EQ(!rpmWire->isHidden(), c.RpmWireShown);
        EXPECT_EQ(rpmWire->isChecked(), c.RpmWireShown);
        EXPECT_EQ(idleModel->isEnabled(), c.IdleModelEnabled);
        EXPECT_EQ(idleModel->isChecked(), !c.IdleModelEnabled);
        // The injector test button ends up disabled in both cases.
        EXPECT_FALSE(injectorTest->isEnabled());
        window_.reset();
        sim_.Stop();
        testsupport::ResetProgramGlobals();
    }
}

// The timer is restarted before each tick, so each check sees whether that particular tick stopped
// it.
TEST_F(MainWindowTest, ControllerInItsBootloaderStopsPollingAndOffersTheUpgrade) {
    StartSim({"--bootloader"});
    TFormMain& w = Open();
    int upgrades = 0;
    w.OpenUpgrader = [&] { ++upgrades; };
    w.Timerek()->start();
    w.TimerekTimer(false);  // a tick not from the timer stops polling without a question
    EXPECT_FALSE(w.Timerek()->isActive());
    EXPECT_TRUE(shown_.empty());
    w.Timerek()->start();
    // A tick from the timer stops polling too, and this time one warning is raised and
    // OpenUpgrader runs once.
    w.TimerekTimer(true);
    EXPECT_FALSE(w.Timerek()->isActive());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, dialogs::EDialogKind::Warning);
    EXPECT_EQ(upgrades, 1);
    // Firmware version 0 means no controller was identified; the status panel stays up as a
    // notice.
    EXPECT_EQ(ZefroData().FirmwareVersion, 0);
    EXPECT_FALSE(Hidden("PnlStatus"));
}

// A shell script named as the sibling program stands in a temporary folder and writes the
// arguments it gets into a marker file, so the test can see the window started it and how.
TEST_F(MainWindowTest, PreviousGenerationControllerIsHandedToItsProgram) {
    char folderTemplate[] = "/tmp/zefro-app-handoff-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string sibling = folder + "/Oxel-1.3.0.0";
    const std::string marker = folder + "/started";
    {
        // The script line is echo "$@" > marker, so the marker holds the full argument list on one
        // line.
        std::ofstream script(sibling);
        script << "#!/bin/sh\necho \"$@\" > " << marker << "\n";
    }
    ::chmod(sibling.c_str(), 0755);

    StartSim({"--fw", "13"});
    TFormMain& w = Open();
    // The detector looks for the sibling program in this folder instead of next to the real
    // executable.
    w.Detector().SetProgramPath(folder + "/zefrocfg-3.0.3.3", folder);
    // A firmware 13 controller does not bring the link up for this program.
    EXPECT_FALSE(DataManager().Link.LinkOk);
    w.TimerekTimer(true);
    EXPECT_FALSE(w.isVisible());
    // The script runs as a separate process, so the marker is polled for up to 5 s.
    EXPECT_TRUE(WaitFor([&] { return std::ifstream(marker).good(); }, 5000));
    std::string args;
    // std::ws skips any leading whitespace before the single line of arguments is read.
    std::getline(std::ifstream(marker) >> std::ws, args);
    EXPECT_EQ(args, "/nologo --port " + link_);
    std::remove(marker.c_str());
    std::remove(sibling.c_str());
    ::rmdir(folder.c_str());
}

// Two simulators with their own port paths let the scan order decide which one the window ends up
// on.
TEST_F(MainWindowTest, PortScanStopsAtTheFirstControllerOrBootloader) {
    sim::SimProcess loader;
    sim::SimProcess controller;
    std::string error;
    ASSERT_TRUE(loader.Start(ZEFROSIM_PATH, {"--bootloader", "--no-pace"}, error)) << error;
    ASSERT_TRUE(controller.Start(ZEFROSIM_PATH, {"--no-pace"}, error)) << error;
    // Only strUpdMod gets a text; any other key returns nullopt.
    lang::SetProvider([](const std::string& key) -> std::optional<std::string> {
        if (key == "strUpdMod") return "Sterownik w trybie aktualizacji";
        return std::nullopt;
    });
    // The shared port points at a path that does not exist, so starting up finds no controller.
    SharedPort().SetDevicePath("/nonexistent/zefro-port");
    window_ = std::make_unique<TFormMain>(QStringList{"-NOCONNECT"});
    TFormMain& w = *window_;
    w.StartConnection();
    w.Link().Sync();
    // The bootloader warning needs its text in the loaded language (the window is never shown).
    ASSERT_TRUE(LM().LoadLanguage("PL"));
    EXPECT_EQ(ZefroData().FirmwareVersion, 0);

    // The cases run in order and depend on each other: the third one starts with the controller
    // that the second one connected.
    struct Case {
        std::vector<std::string> Ports;
        uint8_t Firmware;
        std::string EndsOn;
        size_t Warnings;
        // clang-format off
    } const cases[] = {
        {{"/nonexistent/a", loader.PortPath(), controller.PortPath()}, 0, loader.PortPath(), 1},
        {{"/nonexistent/a", controller.PortPath(), loader.PortPath()}, 0x30, controller.PortPath(), 0},
        // With a controller connected the scan does nothing.
        {{loader.PortPath()}, 0x30, controller.PortPath(), 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.EndsOn);
        shown_.clear();
        // The lambda captures c by reference; this is safe because it is only called inside this
        // iteration.
        w.PortList = [&c] {
            std::vector<platform::PortInfo> ports;
            for (const std::string& path : c.Ports) ports.push_back({path, {}});
            return ports;
        };
        // Clicking Connect starts the scan; Sync waits for it on the link before the checks.
        w.MnIDeviceConnectClick();
        w.Link().Sync();
        EXPECT_EQ(ZefroData().FirmwareVersion, c.Firmware);
        EXPECT_EQ(SharedPort().PortPath(), c.EndsOn);
        EXPECT_EQ(shown_.size(), c.Warnings);
        // Whatever the scan finds, polling is left running.
        EXPECT_TRUE(w.Timerek()->isActive());
    }
    window_.reset();
}

// Each stage is reached by one tick called by hand, except the last one, which runs on the real
// timer.
TEST_F(MainWindowTest, LostThenSearchingThenReconnectedWithoutUserAction) {
    StartSim({});
    TFormMain& w = Open();
    w.TimerekTimer();
    ASSERT_TRUE(DataManager().Link.LinkOk);

    // With the simulator gone, the next tick's exchange fails and the window enters the lost
    // state.
    sim_.Stop();
    w.TimerekTimer();
    // Lost: the link is down, a notice shows, the device is still the one last seen.
    EXPECT_FALSE(DataManager().Link.LinkOk);
    // The lost notice may sit in either status panel, so either one being shown passes.
    EXPECT_TRUE(!Hidden("PnlStatus") || !Hidden("PnlStatusVer"));
    EXPECT_EQ(Text("PnlStatusDeviceInfo"), "30 F");

    // A second tick after the loss clears the device and starts the search.
    w.TimerekTimer();
    // Searching: no controller, 1.5 s ticks.
    EXPECT_EQ(ZefroData().FirmwareVersion, 0);
    EXPECT_FALSE(Hidden("PnlStatus"));
    EXPECT_TRUE(Hidden("PnlStatusVer"));
    EXPECT_EQ(Text("PnlStatusDeviceInfo"), "----");
    EXPECT_EQ(w.Timerek()->interval(), 1500);

    // The controller comes back at the same path; the running timer finds it.
    StartSim({});
    w.Timerek()->start();
    // The tick that finds the controller may come well after the 1.5 s search interval, hence the
    // 10 s limit.
    EXPECT_TRUE(WaitFor([&] { return DataManager().Link.LinkOk && Hidden("PnlStatus"); }, 10000));
    EXPECT_EQ(ZefroData().FirmwareVersion, 0x30);
    // The device label and the 200 ms interval can lag behind LinkOk, so each gets its own wait.
    EXPECT_TRUE(WaitFor([&] { return Text("PnlStatusDeviceInfo") == "30 F"; }, 3000));
    EXPECT_TRUE(WaitFor([&] { return w.Timerek()->interval() == 200; }, 3000));
}

// Three ticks show that the locked state holds across repeated polls, not just on the first one.
TEST_F(MainWindowTest, LockedControllerKeepsReadingsLiveAndConfigurationZero) {
    StartSim({"--locked"});
    TFormMain& w = Open();
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        w.TimerekTimer();
        const TZefroData& d = ZefroData();
        EXPECT_FALSE(Hidden("PnlStatusLock"));
        EXPECT_TRUE(Hidden("PnlStatus"));
        // The lock items are judged by their allowed property, which holds the lock rule's verdict
        // apart from the enabled state.
        EXPECT_FALSE(Item("MnIDeviceLock")->property("allowed").toBool());
        EXPECT_TRUE(Item("MnIDeviceUnlock")->property("allowed").toBool());
        EXPECT_FALSE(Item("MnIFileSaveAs")->isVisible());
        EXPECT_FALSE(Item("MnIFileLoadCnf")->isVisible());
        EXPECT_EQ(d.FirmwareVersion, 0x30);
        // Live readings (revolutions, petrol time) arrive while every configuration field stays
        // zero.
        EXPECT_NE(d.RpmWord, 0);
        EXPECT_NE(d.PetrolTime[1], 0u);
        EXPECT_EQ(d.InjType, 0);
        EXPECT_EQ(d.RPMsource, 0);
        EXPECT_EQ(d.LambdaType, 0);
        EXPECT_EQ(d.EngineCubicCapacity, 0);
    }
}

// Every path that could send is tried: timer ticks, the Connect item and each page switch; the
// simulator log must then show no request at all.
TEST_F(MainWindowTest, OfflineSendsNothingAtAll) {
    StartSim({"--log", log_});
    TFormMain& w = Open({"-offline"});
    EXPECT_TRUE(w.OfflineMode());
    w.Timerek()->start();
    for (int i = 0; i < 3; ++i) w.TimerekTimer(true);
    Item("MnIDeviceConnect")->trigger();
    for (const char* page : {"TbSConfigurator", "TbSCalibration", "TbSCalMap", "TbSCalAuto", "TbSDiagnostic",
                             "TbSDgnAdvance", "TbSDgnErrorCodes", "TbSMeasure"})
        w.SwitchToSheet(page);
    // The condition is never true, so this is a plain 700 ms wait that gives any late send time to
    // reach the simulator.
    WaitFor([] { return false; }, 700);
    EXPECT_EQ(ZefroData().FirmwareVersion, 0);
    EXPECT_FALSE(Hidden("PnlStatus"));
    // With no controller the window shows the current family's pages.
    EXPECT_TRUE(TabShown("TbSConfigurator"));
    EXPECT_FALSE(TabShown("TbSConfig"));
    EXPECT_TRUE(w.SheetShown("TbSCalModel2"));
    EXPECT_FALSE(w.SheetShown("TbSCalModel"));
    EXPECT_FALSE(w.SheetShown("TbSCalAuto"));
    window_.reset();
    sim_.Stop();

    // The simulator is stopped first so its log is complete; lines starting with ">" are requests
    // the window sent.
    std::ifstream log(log_);
    ASSERT_TRUE(log.good()) << "the simulator wrote no log";
    std::string line;
    while (std::getline(log, line)) EXPECT_NE(line.rfind(">", 0), 0u) << line;
}

// Offline, without a controller; key clicks only reach the shortcuts once the window is active.
TEST_F(MainWindowTest, WindowMenuShortcutsOpenPagesAndSheets) {
    window_ = std::make_unique<TFormMain>(QStringList{"-OFFLINE"});
    TFormMain& w = *window_;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case {
        QKeyCombination Key;
        const char* Page;
        const char* Sheet;  // of the calibration or diagnostics page
        // clang-format off
    } const cases[] = {
        {Qt::Key_F4, "TbSCalibration", nullptr},
        {Qt::Key_F6, "TbSDiagnostic", nullptr},
        {Qt::SHIFT | Qt::Key_F8, "TbSDiagnostic", "TbSDgnOscyloskop"},
        {Qt::Key_F10, "TbSCalibration", "TbSCalMap"},
        {Qt::Key_F9, "TbSCalibration", "TbSCalModel2"},  // Model1 is hidden without an older controller
        {Qt::Key_F3, "TbSConfigurator", nullptr},
        {Qt::SHIFT | Qt::Key_F9, "TbSDiagnostic", "TbSDgnErrorCodes"},
        {Qt::Key_F2, "TbSMeasure", nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Page);
        // A QKeyCombination is split into its key and modifiers for keyClick.
        QTest::keyClick(&w, c.Key.key(), c.Key.keyboardModifiers());
        EXPECT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet(c.Page));
        if (c.Sheet) {
            QWidget* sheet = w.Sheet(c.Sheet);
            // A QTabWidget keeps its pages in an inner stack, so a sheet's grandparent is the tab
            // widget that holds it.
            EXPECT_EQ(qobject_cast<QTabWidget*>(sheet->parentWidget()->parentWidget())->currentWidget(),
                      sheet);
        }
    }
}

// The log and the timer state are checked before any key is pressed, so they show what connecting
// alone did.
TEST_F(MainWindowTest, OlderControllerShortcutsOpenItsOwnSheetsAndNothingRunsBehindTheReadings) {
    StartSim({"--fw", "14", "--log", log_});
    TFormMain& w = Open();
    w.TimerekTimer();
    // Connecting hid the Model2 sheet the calibration page started on; its replacement is not
    // entered while the readings page is shown.
    EXPECT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet("TbSMeasure"));
    // The map sheet's timer must not run behind the readings page.
    EXPECT_FALSE(w.TimerMapa()->isActive());
    {
        // Byte 19 is read once, with the configuration; the map sheet would read it again.
        std::ifstream log(log_);
        int reads = 0;
        // The request line is matched whole, so only that one read is counted.
        for (std::string line; std::getline(log, line);) reads += line == "> C0 07 13 DA" ? 1 : 0;
        EXPECT_EQ(reads, 1);
    }
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case {
        QKeyCombination Key;
        const char* Page;
        const char* Sheet;
        // clang-format off
    } const cases[] = {
        {Qt::Key_F4, "TbSCalibration", "TbSCalModel"},
        {Qt::CTRL | Qt::Key_F9, "TbSConfig", "TbSKnfAdvanced"},
        {Qt::CTRL | Qt::Key_F8, "TbSConfig", "TbSKnfBasic"},
        {Qt::Key_F9, "TbSCalibration", "TbSCalModel"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sheet);
        QTest::keyClick(&w, c.Key.key(), c.Key.keyboardModifiers());
        EXPECT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet(c.Page));
        // The configuration sub-sheets are found by object name straight from the window.
        QWidget* sheet = w.findChild<QWidget*>(c.Sheet);
        EXPECT_EQ(qobject_cast<QTabWidget*>(sheet->parentWidget()->parentWidget())->currentWidget(), sheet);
    }
}

// Offline, so the menu and status line reflect the window alone.
TEST_F(MainWindowTest, WindowItemsStatusLineAndReminderFollowTheirState) {
    window_ = std::make_unique<TFormMain>(QStringList{"-OFFLINE"});
    TFormMain& w = *window_;
    w.show();
    // Maximised at start: only "restore" is offered; restored, only "full size".
    EXPECT_FALSE(Item("MnIWindowFullScreen")->isVisible());
    EXPECT_TRUE(Item("MnIWindowRestoreScreen")->isVisible());
    // The window state changes asynchronously after a restore, so the menu is polled until the
    // items swap.
    Item("MnIWindowRestoreScreen")->trigger();
    EXPECT_TRUE(WaitFor([&] { return Item("MnIWindowFullScreen")->isVisible(); }, 2000));
    EXPECT_FALSE(Item("MnIWindowRestoreScreen")->isVisible());
    EXPECT_TRUE(Text("StatusField").startsWith("Copyright")) << Text("StatusField").toStdString();
    QAction* reminder = Item("MnIDeviceUpgradeInfo");
    EXPECT_TRUE(reminder->isCheckable());
    // The reminder item starts from the stored parameter; once triggered it differs from it, as
    // the parameter is not updated at once.
    EXPECT_EQ(reminder->isChecked(), CustomParameters().UpgradeReminderChecked);
    reminder->trigger();
    EXPECT_NE(reminder->isChecked(), CustomParameters().UpgradeReminderChecked);
}

// The menu is built but never shown, so item visibility reflects the edition's choice only.
TEST_F(MainWindowTest, LanguageMenuOffersTheEditionsLanguagesOnly) {
    window_ = std::make_unique<TFormMain>(QStringList{"-OFFLINE"});
    auto* menu = window_->findChild<QMenu*>("MenuLang");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QString("&Język"));
    QStringList shown;
    int items = 0;
    for (QAction* item : menu->actions()) {
        ++items;
        if (item->isVisible()) shown << item->objectName();
    }
    // All 15 language items exist; the edition hides all but English and Turkish.
    EXPECT_EQ(items, 15);
    EXPECT_EQ(shown, QStringList({"MnILangEnglish", "MnILangTurkish"}));
}

TEST_F(MainWindowTest, LeavingTheModifiedConfigurationPageAsksFirst) {
    StartSim({"--fw", "14"});
    TFormMain& w = Open();
    w.TimerekTimer();
    TPageControl* pages = w.PgCMain();
    QWidget* config = w.Sheet("TbSConfig");
    QWidget* readings = w.Sheet("TbSMeasure");
    ASSERT_TRUE(pages->SheetVisible(config));

    int writes = 0;
    bool writeSucceeds = true;
    // A page in charge of the sheet whose writes the test decides, asking as a writing page does.
    struct TWritingPage : TPage {
        std::function<bool()> Written;
        bool CanLeave(bool modified) override { return LeaveAfterAsking(*this, modified); }
        bool Write() override { return Written(); }
    } page;
    page.Written = [&] {
        ++writes;
        return writeSucceeds;
    };
    // The real page is kept and put back at the end so the window's own page is in place again.
    TPage* const configPage = w.Page("TbSConfig");
    w.SetPage("TbSConfig", &page);
    struct Case {
        EModalResult Answer;
        bool WriteOk;
        bool ByMenu;
        bool Leaves;
        int Writes;
        // clang-format off
    } const cases[] = {
        {EModalResult::Cancel, true, false, false, 0},
        {EModalResult::Cancel, true, true, false, 0},  // the menu goes through the same question
        {EModalResult::No, true, false, true, 0},
        {EModalResult::Yes, true, true, true, 1},
        {EModalResult::Yes, false, false, false, 1},  // a write that failed keeps the changes
    };
    // clang-format on
    for (const Case& c : cases) {
        // Answer times ten plus WriteOk keeps the two Yes cases apart in the trace.
        SCOPED_TRACE(static_cast<int>(c.Answer) * 10 + c.WriteOk);
        // Cleared so switching back to the configuration sheet takes the fixture's default answer.
        answer_ = {};
        ASSERT_TRUE(pages->SwitchTo(config));
        w.SetModified(true);
        ASSERT_TRUE(w.Modified());
        shown_.clear();
        writes = 0;
        writeSucceeds = c.WriteOk;
        QWidget* shownWhileAsked = nullptr;
        // The answer records the active sheet at the moment of asking, to prove the question comes
        // before the page changes.
        answer_ = [&](const TDialogRequest&) {
            shownWhileAsked = pages->ActiveSheet();
            return c.Answer;
        };
        if (c.ByMenu)
            Item("MnIWindowMeasure")->trigger();
        else
            pages->SwitchTo(readings);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].Buttons, dialogs::EDialogButtons::YesNoCancel);
        EXPECT_EQ(shownWhileAsked, config);  // asked before the page changes
        EXPECT_EQ(pages->ActiveSheet(), c.Leaves ? readings : config);
        EXPECT_EQ(writes, c.Writes);
        // The page is still modified and still shown, so the next case needs a clean start: leave
        // with No.
        if (!c.Leaves) {
            EXPECT_TRUE(w.Modified());
            answer_ = [](const TDialogRequest&) { return EModalResult::No; };
            ASSERT_TRUE(pages->SwitchTo(readings));
        }
    }
    // Without changes the page is left without a question.
    ASSERT_TRUE(pages->SwitchTo(config));
    shown_.clear();
    EXPECT_TRUE(pages->SwitchTo(readings));
    EXPECT_TRUE(shown_.empty());
    w.SetPage("TbSConfig", configPage);
}

// The nested tick inside the open box must not raise a second box.
TEST_F(MainWindowTest, NewerRevisionMessageShowsOnceEvenFromNestedTicks) {
    StartSim({"--rev", "H"});
    TFormMain& w = Open();
    int nestedTicks = 0;
    answer_ = [&](const TDialogRequest& r) {
        // Only the first information box starts a nested tick, so the nesting cannot repeat
        // without end.
        if (r.Kind == dialogs::EDialogKind::Information && nestedTicks == 0) {
            ++nestedTicks;
            // RevisionNewer is set on the link so that the nested tick has its own reason to show
            // the message again.
            DataManager().Link.RevisionNewer = true;
            w.TimerekTimer();  // a tick that arrives while the box is open
        }
        return EModalResult::Ok;
    };
    w.TimerekTimer();
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_FALSE(w.SoftCompatShown());
    // The title carries the " -!!! " marker for a newer revision.
    EXPECT_TRUE(w.windowTitle().contains(" -!!! ")) << w.windowTitle().toStdString();
    w.TimerekTimer();
    EXPECT_EQ(shown_.size(), 1u);
    // Entering another page lets the message come again.
    ASSERT_TRUE(w.SwitchToSheet("TbSSchema"));
    w.TimerekTimer();
    EXPECT_EQ(shown_.size(), 2u);
}

// A configuration write at the line's own pace runs on the link thread: the window's timers fire
// meanwhile, Timerek sends nothing between the write's frames, and polling goes on after it.
TEST_F(MainWindowTest, TheWindowStaysLiveWhileAWriteRunsAndPollingResumesAfterIt) {
    // Paced, so the write takes real line time and the timers have a chance to fire while it runs.
    StartSim({"--fw", "14", "--log", log_}, true);
    TFormMain& w = Open();
    w.TimerekTimer();
    Item("MnIWindowConfig")->trigger();
    ASSERT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet("TbSConfig"));
    auto requests = [this] { return testsupport::LoggedRequests(log_); };
    // Readings requests are the lines that start with "> C0 05 ".
    auto isPoll = [](const std::string& line) { return line.rfind("> C0 05 ", 0) == 0; };

    w.Timerek()->start();
    w.Link().Sync();
    // Sync first, so requests already sent count as before the write.
    const size_t before = requests().size();
    int probesDuringWrite = 0;
    QTimer probe;
    probe.setInterval(10);
    // The probe only counts its firings while a link job runs; a window blocked for the write
    // would count few.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (w.Link().JobRunning()) ++probesDuringWrite;
    });
    probe.start();
    ASSERT_TRUE(w.Page("TbSConfig")->Write());
    const std::vector<std::string> written = requests();
    // More than five requests after the baseline show that the write really ran.
    ASSERT_GT(written.size(), before + 5);
    for (size_t i = before; i < written.size(); ++i)
        EXPECT_FALSE(isPoll(written[i])) << "polled during the write";
    // A window blocked for the write would have had at most one timer event queued meanwhile.
    EXPECT_GT(probesDuringWrite, 2);

    // Polling has to come back on its own after the write.
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::vector<std::string> now = requests();
            for (size_t i = written.size(); i < now.size(); ++i)
                if (isPoll(now[i])) return true;
            return false;
        },
        5000))
        << "no readings after the write";
    // Any message box during this test is reported as a failure with its text.
    for (const auto& m : shown_) ADD_FAILURE() << m.Text.toStdString();
}

// Leaving an edited model sheet asks first, whether for another main page or another calibration
// sheet: Cancel stays with the edit, No leaves and sends nothing, Yes writes and then leaves.
TEST_F(MainWindowTest, LeavingAnEditedModelSheetAsksAndWritesOnYes) {
    // The log counts model writes, whose requests start with "> C0 D5 ".
    StartSim({"--fw", "30", "--log", log_});
    TFormMain& w = Open();
    w.TimerekTimer();
    TPageControl* pages = w.PgCMain();
    QWidget* calibration = w.Sheet("TbSCalibration");
    QWidget* model2 = w.Sheet("TbSCalModel2");
    const auto writes = [this] {
        std::ifstream log(log_);
        int n = 0;
        for (std::string line; std::getline(log, line);) n += line.rfind("> C0 D5 ", 0) == 0 ? 1 : 0;
        return n;
    };
    struct Case {
        EModalResult Answer;
        const char* LeaveTo;
        bool Leaves;
        int Writes;
    } const cases[] = {
        {EModalResult::Cancel, "TbSMeasure", false, 0},
        {EModalResult::No, "TbSMeasure", true, 0},
        {EModalResult::Yes, "TbSCalMap", true, 2},  // the two lines of model points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Answer));
        ASSERT_TRUE(pages->SwitchTo(calibration));
        // Each case starts on the model2 sheet of the calibration page.
        ASSERT_TRUE(w.PgCCalibration()->SwitchTo(model2));
        // One step of the offset spin box is the edit that marks the window modified.
        w.findChild<QSpinBox*>("UpDModel2Offset")->stepBy(1);
        ASSERT_TRUE(w.Modified());
        shown_.clear();
        answer_ = [&c](const TDialogRequest&) { return c.Answer; };
        const int before = writes();
        // SwitchToSheet reports whether it left; Cancel keeps both the main page and the model
        // sheet.
        const bool left = w.SwitchToSheet(c.LeaveTo);
        EXPECT_EQ(shown_.size(), 1u);
        EXPECT_EQ(left, c.Leaves);
        EXPECT_EQ(w.PgCCalibration()->ActiveSheet() == model2 && pages->ActiveSheet() == calibration,
                  !c.Leaves);
        EXPECT_EQ(writes() - before, c.Writes);
        // From here on, the leave in this case and the setup of the next one answer No, which
        // leaves without writing.
        answer_ = [](const TDialogRequest&) { return EModalResult::No; };
        if (!c.Leaves) {
            ASSERT_TRUE(pages->SwitchTo(w.Sheet("TbSMeasure")));
        }
    }
}

}  // namespace
