#include "app/FMain.h"

#include <filesystem>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "Version.h"
#include "app/readings/FuelLamp.h"
#include "app/readings/ReadingsPage.h"
#include "calibration/ui/Model2Page.h"
#include "comm/SharedPort.h"
#include "config/ui/ConfigFileActions.h"
#include "config/ui/ConfigPage.h"
#include "config/ui/ConfigWizard.h"
#include "diagnostics/ui/OscilloscopePage.h"
#include "lock/FHaslo.h"
#include "platform/PortList.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "settings/AppConfig.h"
#include "settings/Editions.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "settings/ResourceFolder.h"
#include "settings/ui/EditionWidgets.h"
#include "settings/ui/LanguageMenu.h"
#include "upgrade/ui/UpgradeStart.h"
#include "widgets/ChangeHelper.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"
#include "widgets/ExHint.h"
#include "widgets/FAbout.h"
#include "widgets/FPicture.h"
#include "widgets/Page.h"
#include "widgets/PageControl.h"
#include "widgets/Winetka.h"

namespace {

// The panels whose controls the change tracker watches: the configuration page of firmware
// 0x14/0x15, the wizard's pages, the model pages, the corrections and the model parameters.
// clang-format off
constexpr const char* kWatchedPanels[] = {
    "PnlKnfBase",          "PnlKnfAdvance",          "TbSConfEngine",          "PnlConfWGasElements",
    "PnlConfWSwitching",   "PnlConfWAdvanced",       "PnlModel1Controls",      "PnlModel2WithIdlePoints",
    "PnlModel2ModelControls", "PnlModel2CorControls", "PnlModel2AdaptControls", "PnlCalCorrections",
    "PnlModel2Params",
};
// clang-format on
// The write buttons the unsaved-changes mark enables: configuration, Model1, Model2, corrections.
constexpr const char* kWriteButtons[] = {"BtnKnfWrite", "BtBModWrite", "BtBModel2Write",
                                         "BtnCorWriteCorrections"};
// The main window's extended hints.
constexpr int kHintDisplayMs = 2500;
constexpr int kHintDescriptionWidth = 300;
// The buttons whose caption shows the mark: the configuration page's write, the wizard's "DALEJ".
constexpr const char* kMarkedButtons[] = {"BtnKnfWrite", "BtnConfWizNext"};

QString Lang(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

// The adaptation rule of the Model2 sheet, which also sets the map sheet's model buttons; sends
// nothing.
void UpdateAdaptation(const TFormMain& window) {
    if (auto* model2 = window.Sheet(QStringLiteral("TbSCalModel2"))->findChild<TModel2Page*>())
        model2->UpdateAdaptationControls();
}

std::vector<std::string> ToStd(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

// The tab widget that shows a sheet, or nullptr when the widget is not a sheet.
QTabWidget* TabsOf(QWidget* sheet) {
    QWidget* stack = sheet ? sheet->parentWidget() : nullptr;
    if (!qobject_cast<QStackedWidget*>(stack)) return nullptr;
    return qobject_cast<QTabWidget*>(stack->parentWidget());
}

// The oscilloscope sheet's page (nullptr before it is built).
TOscilloscopePage* Oscilloscope(const TFormMain& window) {
    return dynamic_cast<TOscilloscopePage*>(window.Page(QStringLiteral("TbSDgnOscyloskop")));
}

// On the link thread: a connection on the port at path.
bool ConnectOn(TDataManager& manager, const std::string& path) {
    manager.Port().SetDevicePath(path);
    return session::Connect(manager, manager.Port().ComDevice());
}

}  // namespace

namespace {

// What the firmware update needs of the window.
upgradeui::TUpgradeHost UpgradeHost(TFormMain& w) {
    upgradeui::TUpgradeHost host;
    host.Link = &w.Link();
    host.Window = &w;
    host.Timerek = w.Timerek();
    host.TimerMapa = w.TimerMapa();
    host.Timer1 = w.Timer1();
    host.ShowReadings = [&w] { w.SwitchToSheet(QStringLiteral("TbSMeasure")); };
    host.Tick = [&w] { w.TimerekTimer(); };
    host.SaveSettings = [&w] { w.ConfigFiles().SaveAsClicked(); };
    host.LoadSettings = [&w](const QString& path) { return w.ConfigFiles().Load(path); };
    host.DataFolder = [&w] {
        return w.ConfigFiles().DataFolder ? w.ConfigFiles().DataFolder() : AppConfig().DataFolder;
    };
    return host;
}

// How long the status bar says that the controller did not take a lock or unlock.
constexpr int kLockRefusedMs = 30000;

}  // namespace

TFormMain::TFormMain(const QStringList& args, QWidget* parent)
    : QMainWindow(parent), link_(std::make_unique<session::TLink>(SharedPort(), DataManager())) {
    setObjectName("FormMain");
    // The edition: caption and application title.
    const int edition = BuildEdition();
    CustomParameters().ApplyEdition(edition);
    title_ = QString("%1 - %2 (+1.45)")
                 .arg(QString::fromStdString(TCustomParameters::EditionName(edition, false)),
                      QString::fromLatin1(zefro::FileVersion));
    setWindowTitle(title_);
    // The application title names the dialogs that have no caption of their own. (Not the display
    // name: the window system would append that to every window's title.)
    dialogs::SetApplicationTitle(title_);
    dialogs::SetDialogOwner(this);

    BuildTimers();
    BuildPages();
    BuildMenu();
    BuildConfigFiles();  // its menu items exist now
    BuildAdvancedView();
    OpenUpgrader = [this] {
        upgradeui::TUpgradeHost host = UpgradeHost(*this);
        upgradeui::StartUpgrade(host);
    };
    connect(Action("MnIDeviceUpgradeFirmware"), &QAction::triggered, this, [this] {
        if (OpenUpgrader) OpenUpgrader();
    });
    connect(timer1_, &QTimer::timeout, this, [this] {
        upgradeui::TUpgradeHost host = UpgradeHost(*this);
        upgradeui::ReminderTick(host, Action("MnIDeviceUpgradeInfo")->isChecked());
    });
    timer1_->start();
    BuildStatusBar();
    link_->Detector().SetDetectedDevices({TDetectedDevice::ddZefro30, TDetectedDevice::ddBootloader40});
    LM().OnError = [](const std::string& text, const std::string& caption) {
        dialogs::ShowWarning(QString::fromStdString(text), QString::fromStdString(caption));
    };
    LM().LangFolder = settings::ResourceFolder(QApplication::applicationDirPath().toStdString()) / "lang";
    // The settings: the stored port and language.
    AppConfig().OnMessage = [](const std::string& text, const std::string& caption) {
        dialogs::ShowError(QString::fromStdString(text), QString::fromStdString(caption));
    };
    const std::filesystem::path programFolder = QApplication::applicationDirPath().toStdString();
    AppConfig().InitSettings(SharedPort(), LM(),
                             settings::DecideFolders(settings::CurrentFolderInputs(programFolder, "zefrocfg"),
                                                     TCustomParameters::EditionName(edition, true)));
    AppConfig().LoadSettings();
    langui::ApplyControlVisibility(CustomParameters(), this);

    // Initial pages: Readings, the Model2 sheet, the trouble-codes sheet.
    pgCMain_->setCurrentWidget(Sheet("TbSMeasure"));
    pgCCalibration_->setCurrentWidget(Sheet("TbSCalModel2"));
    pgCDiagnostyka_->setCurrentWidget(Sheet("TbSDgnErrorCodes"));
    pgCMain_->Changing = [this](QWidget* from, QWidget* to) { return PgCMainChanging(from, to); };
    pgCMain_->Changed = [this](QWidget* sheet) { PgCMainChange(sheet); };
    pgCCalibration_->Changing = [this](QWidget* from, QWidget* to) {
        return PgCCalibrationChanging(from, to);
    };
    pgCCalibration_->Changed = [this](QWidget* sheet) { PgCCalibrationChange(sheet); };

    // The change tracker starts unmarked and watches the pages' panels.
    changeHelper_ = new TChangeHelper(this);
    changeHelper_->OnModified = [this](QObject*) { ChangeHelperModified(); };
    ShowModified(false);
    WatchPanels();

    // Extended hints: a control whose name has a description in the language file shows it under
    // its hint.
    exHint_ = new TExHint(this);
    exHint_->DisplayTime = kHintDisplayMs;
    exHint_->DescriptionWidth = kHintDescriptionWidth;
    exHint_->OnNeedData = [](const QString&, QStringList& detail, THintInfo& info) {
        if (!info.Control) return;
        const std::string text = LM().LangHintDetail(info.Control->objectName().toStdString());
        if (!text.empty()) detail.append(QString::fromStdString(text).replace("\r\n", "\n"));
    };

    setWindowState(Qt::WindowMaximized);
    ShowWindowStateItems();

    const std::vector<std::string> argv = ToStd(args);
    switches_ = app::ParseStartSwitches(argv);
    if (auto path = platform::PortArgument(argv)) portArgument_ = *path;
    // The port the settings or the command line name; the first snapshot shows it.
    link_->Post([path = portArgument_](session::TJobContext& c) {
        if (!path.empty()) c.Manager().Port().SetDevicePath(path);
    });
    // Offline: nothing reaches the controller, ever.
    link_->SetOffline(switches_.Offline);
    // The pages start empty; the advanced-view setting and the colour rules of the later pages'
    // displays are applied by those pages.
    for (TPage* page : pages_) page->Clear();
    timerek_->start();
}

TFormMain::~TFormMain() = default;

void TFormMain::StartConnection() {
    if (connectionStarted_) return;
    connectionStarted_ = true;
    if (switches_.Offline) return;
    link_->Post(
        [](session::TJobContext& c) { session::Connect(c.Manager(), c.Manager().Port().ComDevice()); });
    // A port named on the command line is the user's choice: no scan over the others.
    if (!switches_.NoConnect && portArgument_.empty()) MnIDeviceConnectClick();
}

bool TFormMain::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // The window has painted itself: connect on the next pass of the event loop.
    if (!connectionStarted_ && event->type() == QEvent::Paint)
        QTimer::singleShot(0, this, &TFormMain::StartConnection);
    return handled;
}

QAction* TFormMain::Action(const char* name) const {
    QAction* action = actions_.value(QString::fromLatin1(name));
    return action ? action : findChild<QAction*>(name);
}

QLabel* TFormMain::Panel(const char* name) const {
    QLabel* panel = panels_.value(QString::fromLatin1(name));
    return panel ? panel : findChild<QLabel*>(name);
}

QWidget* TFormMain::Sheet(const QString& name) const {
    QWidget* sheet = sheets_.value(name);
    return sheet ? sheet : findChild<QWidget*>(name);
}

// ---------------------------------------------------------------- connection

bool TFormMain::ConnectOnPath(const std::string& path) {
    return link_->Run([path](session::TJobContext& c) { return ConnectOn(c.Manager(), path); });
}

void TFormMain::MnIDeviceConnectClick() {
    if (link_->Offline() || link_->Record().FirmwareVersion != 0) return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const std::vector<platform::PortInfo> ports = PortList ? PortList() : platform::ListSerialPorts();
    // The scan runs on the link thread; a bootloader found on the way is told from here.
    auto bootloaderFound = [this] {
        timerek_->stop();
        if (lang::Has("strUpdMod")) dialogs::ShowWarning(Lang("strUpdMod", ""));
        timerek_->start();
    };
    auto bootloader = std::make_shared<bool>(false);
    link_->Post(
        [ports, bootloaderFound, bootloader](session::TJobContext& c) {
            // A connection made meanwhile (the start's) ends the scan before it begins.
            if (c.Data().FirmwareVersion != 0) return;
            for (const platform::PortInfo& port : ports) {
                ConnectOn(c.Manager(), port.Path);
                if (c.Data().FirmwareVersion != 0) return;
                if (c.Manager().ProbeBootloader()) {
                    *bootloader = true;
                    return c.Ask(bootloaderFound);
                }
            }
        },
        [this, ports, bootloader] {
            QApplication::restoreOverrideCursor();
            // No controller anywhere: the connection doctor says why.
            if (*bootloader || link_->Record().FirmwareVersion != 0) return;
            std::vector<std::string> paths;
            for (const platform::PortInfo& port : ports) paths.push_back(port.Path);
            RunDoctor(paths, true);
        });
}

void TFormMain::MenuDeviceClick() {
    if (QAction* item = Action("MnIDeviceCOM_X"))
        item->setText(QString("COM ... (%1)").arg(QString::fromStdString(link_->Snapshot().PortPath)));
}

void TFormMain::MnIDeviceCOM_XClick() { ChoosePort({}); }

// ---------------------------------------------------------------- the tick

bool TFormMain::TickDue() {
    if (switches_.Offline || closing_) return false;
    StartConnection();
    timerek_->setInterval(
        app::TickIntervalMs(link_->Snapshot().Link.LinkOk, pgCMain_->ActiveSheet() == Sheet("TbSConfig")));
    return true;
}

void TFormMain::TimerekTimer(bool fromTimer) {
    if (TickDue()) ApplyTick(link_->TickNow(PollPlan()), fromTimer);
}

void TFormMain::PollTick() {
    // Ticks do not pile up behind a slow line, and jobs run with polling paused.
    if (!TickDue() || link_->Busy()) return;
    link_->Tick(PollPlan(), [this](const session::TTickResult& r) {
        if (!closing_) ApplyTick(r, true);
    });
}

session::TPollPlan TFormMain::PollPlan() const {
    QWidget* page = pgCMain_->ActiveSheet();
    QWidget* sheet = nullptr;
    if (page == Sheet("TbSCalibration")) sheet = pgCCalibration_->ActiveSheet();
    if (page == Sheet("TbSDiagnostic")) sheet = pgCDiagnostyka_->ActiveSheet();
    QWidget* step = page == Sheet("TbSConfigurator") ? pgCConfWizard_->ActiveSheet() : nullptr;
    session::TPollPlan plan = session::PlanFor(page ? page->objectName().toStdString() : std::string(),
                                               sheet ? sheet->objectName().toStdString() : std::string(),
                                               step ? step->objectName().toStdString() : std::string());
    // A running oscilloscope samples on every page.
    const TOscilloscopePage* oscilloscope = Oscilloscope(*this);
    plan.OscilloscopeSample = oscilloscope && oscilloscope->Running();
    return plan;
}

void TFormMain::ApplyTick(const session::TTickResult& r, bool fromTimer) {
    // A controller of another generation was handed to its program: this one closes.
    if (r.HandedOff) {
        closing_ = true;
        timerek_->stop();
        close();
        return;
    }
    autocalActive_ = r.AutocalActive;
    if (r.RevisionNotice) ShowRevisionMessage();
    // The Model2 adaptation check box and the map page's model and adaptation buttons follow the
    // revision, the stored map and the box.
    UpdateAdaptation(*this);
    if (r.TroubleCodesPending) SwitchToWindowItem("TbSDiagnostic", "TbSDgnErrorCodes");

    device_ = r.Device;
    RefreshStatusTexts();
    Panel("PnlStatusVer")->setVisible(r.VersionMismatch);
    Panel("PnlStatus")->setVisible(r.NotConnected);
    ShowLockState(r.Lock);

    if (!r.LinkOk) {
        if (auto* info = findChild<QLabel*>("LblModel2Info")) info->clear();
        if (r.BootloaderSeen) {
            timerek_->stop();
            if (fromTimer) OfferUpgrade();
        }
        return;
    }

    if (r.JustConnected) {
        ApplyFirmwareGating();
        // A reconnection after a failed write finds the page still edited: the user's changes stay
        // on it, with their mark, so they can be written again.
        const bool keepEdits = Modified();
        if (!keepEdits)
            for (TPage* page : pages_) page->Fill();
        LayOutInjectors(true);
        if (!keepEdits) ShowModified(false);
        // The gating and the filled box may have changed what adaptation allows.
        UpdateAdaptation(*this);
    }
    // The autocalibration, Model2 and map sheets show their live speed (with its colour and the
    // map speed window's beep) through PageRefresh when they arrive.
    if (r.PollOk) RefreshVisiblePage(r.Page);
    // The oscilloscope takes a sample of every successful tick, whichever page shows.
    if (TOscilloscopePage* oscilloscope = Oscilloscope(*this); oscilloscope && r.PollOk)
        oscilloscope->Sample(link_->Record(), {r.Osc.ComputedGas, r.Osc.Value13, r.Osc.Value15});
    if (r.StatusPollOk) {
        RefreshVisiblePage(r.Page);
        AutocalStatusPolled();
    }
    // The label announcing a running autocalibration joins here with the autocalibration page.
    lamp_->Update();
}

void TFormMain::ShowRevisionMessage() {
    // A tick that arrives while the box is open does not open a second one.
    if (softCompatShown_) return;
    softCompatShown_ = true;
    const auto result = dialogs::ShowMessageDialog(
        Lang("strInfoSoftCompatible", "Sterownik ma nowszą wersję sprzętu niż ta, którą zna program."),
        Lang("strInfoSoftCompatibleTitle", "Zgodność wersji"), dialogs::EDialogKind::Information,
        dialogs::EDialogButtons::Ok);
    if (result == dialogs::EModalResult::Ok) softCompatShown_ = false;
}

void TFormMain::RefreshStatusTexts() {
    const QString device = QString::fromStdString(device_.Text);
    Panel("PnlStatusDeviceInfo")->setText(device);
    QString caption = title_ + " - Gas ECU: " + device;
    if (!device_.RevisionKnown)
        caption += " -!!! " + Lang("strInfoSoftCompatibleTitle", "Zgodność wersji") + " !!!";
    setWindowTitle(caption);
}

void TFormMain::LayOutInjectors(bool resetSelector) {
    readings_->RebuildLayout(resetSelector);
    if (configPage_) configPage_->RebuildCountList(link_->Record().InjHW);
    if (wizard_) wizard_->RebuildCountList(link_->Record().InjHW);
}

QWidget* TFormMain::VisibleSheet() const {
    QWidget* page = pgCMain_->ActiveSheet();
    if (page == Sheet("TbSCalibration")) return pgCCalibration_->ActiveSheet();
    if (page == Sheet("TbSDiagnostic")) return pgCDiagnostyka_->ActiveSheet();
    return page;
}

TPage* TFormMain::Page(const QString& sheet) const { return pages_.value(sheet); }

void TFormMain::SetPage(const QString& sheet, TPage* page) { pages_.insert(sheet, page); }

void TFormMain::RefreshVisiblePage(const session::TPageValues& values) {
    QWidget* sheet = VisibleSheet();
    if (TPage* page = sheet ? Page(sheet->objectName()) : nullptr) page->Refresh(values);
}

void TFormMain::EnterSheet(QWidget* sheet) {
    if (TPage* page = sheet ? Page(sheet->objectName()) : nullptr) page->Enter();
}

void TFormMain::OfferUpgrade() {
    dialogs::ShowWarning(Lang("strUpdMod", "Sterownik czeka w trybie aktualizacji oprogramowania."));
    if (OpenUpgrader) OpenUpgrader();
}

// ---------------------------------------------------------------- gating and lock

void TFormMain::ApplyGateEntry(const app::TGateEntry& entry, bool holds) {
    const bool setVisible = entry.Property != app::EGateProperty::Enabled;
    const bool setEnabled = entry.Property != app::EGateProperty::Visible;
    for (QAction* action : findChildren<QAction*>(entry.Name)) {
        if (setVisible) action->setVisible(holds);
        if (setEnabled) action->setEnabled(holds);
    }
    for (QWidget* widget : findChildren<QWidget*>(entry.Name)) {
        if (QTabWidget* tabs = TabsOf(widget)) {
            const int index = tabs->indexOf(widget);
            if (setVisible) tabs->setTabVisible(index, holds);
            if (setEnabled) tabs->setTabEnabled(index, holds);
        } else {
            if (setVisible) widget->setVisible(holds);
            if (setEnabled) widget->setEnabled(holds);
        }
        auto* box = qobject_cast<QAbstractButton*>(widget);
        if (box && box->isCheckable() && !holds) {
            if (entry.Side == app::EGateSide::UntickWhenOff) box->setChecked(false);
            if (entry.Side == app::EGateSide::TickWhenOff) box->setChecked(true);
        }
    }
}

void TFormMain::ApplyFirmwareGating() {
    const TZefroData& d = link_->Record();
    // The identification was read with the connection.
    if (d.FirmwareVersion != 0) {
        for (const char* name : {"PnlKnfEmulatorSwitchDelay", "PnlDgnAdvance"})
            for (QWidget* panel : findChildren<QWidget*>(name)) panel->setVisible(d.IdentByte3 != 0);
    }
    const app::TFamilyFlags flags = app::FamilyFlagsOf(d.FirmwareVersion);
    const QString calibrationSheet = pgCCalibration_->ActiveSheet()->objectName();
    for (const app::TGateEntry& entry : app::GatingTable())
        ApplyGateEntry(entry, app::GateRuleHolds(entry.Rule, flags, d.RevisionLetter));
    // The map page re-applies its chart choice after ChBMapG3Visible was unticked, once it exists.
    // A hidden calibration sheet gives way to the model sheet of the family (Qt would pick the next
    // tab, the map).
    if (!SheetShown(calibrationSheet))
        pgCCalibration_->setCurrentWidget(Sheet(SheetShown("TbSCalModel") ? "TbSCalModel" : "TbSCalModel2"));

    QAction* config = Action("MnIWindowConfig");
    QAction* wizard = Action("MnIConfigurator");
    switch (app::F3OwnerOf(flags)) {
        case app::EF3Owner::WindowConfig:
            config->setShortcut(QKeySequence(Qt::Key_F3));
            wizard->setShortcut(QKeySequence());
            break;
        case app::EF3Owner::Configurator:
            wizard->setShortcut(QKeySequence(Qt::Key_F3));
            config->setShortcut(QKeySequence());
            break;
        case app::EF3Owner::Unchanged: break;
    }
}

void TFormMain::ApplyLockState() {
    const bool notConnected = !Panel("PnlStatus")->isHidden();
    ShowLockState(link_->Run(
        [notConnected](session::TJobContext& c) { return c.Session.ApplyLockState(notConnected); }));
}

void TFormMain::Allow(QAction* item, bool allowed) {
    item->setProperty("allowed", allowed);
    item->setEnabled(allowed);
}

void TFormMain::ShowLockState(session::ELock lock) {
    editable_ = lock == session::ELock::Editable;
    locked_ = lock == session::ELock::Locked;
    // Not editable: the session wiped the record, the pages follow.
    if (configFiles_) configFiles_->SetLocked(locked_);
    for (TPage* page : pages_) {
        page->SetLocked(locked_);
        if (!editable_) page->Clear();
    }
    Panel("PnlStatusLock")->setVisible(locked_);
    Allow(Action("MnIDeviceLock"), editable_);
    Allow(Action("MnIDeviceUnlock"), !editable_);
    Action("MnIFileSaveAs")->setVisible(editable_);
    Action("MnIFileLoadCnf")->setVisible(editable_);
    if (auto* load = findChild<QWidget*>(QStringLiteral("BtnConfLoadSettings"))) load->setVisible(editable_);
}

void TFormMain::MnIDeviceLockClick() {
    if (!lockui::AskAndSend(*link_, lock::ELockMode::Lock, this)) return;
    ApplyLockState();
    statusBar()->showMessage(QString::fromStdString(lock::RefusedText(lock::ELockMode::Lock, locked_)),
                             kLockRefusedMs);
}

void TFormMain::MnIDeviceUnlockClick() {
    if (!lockui::AskAndSend(*link_, lock::ELockMode::Unlock, this)) return;
    ApplyLockState();
    // While locked, every tick wiped the record: the settings are read again and the next tick
    // fills the pages as after a connection.
    if (editable_) link_->Run([](session::TJobContext& c) { lock::ReadBackAfterUnlock(c.Manager()); });
    statusBar()->showMessage(QString::fromStdString(lock::RefusedText(lock::ELockMode::Unlock, locked_)),
                             kLockRefusedMs);
}

void TFormMain::SetModified(bool modified) {
    if (!link_->Snapshot().Link.LinkOk || !editable_ || modified == changeHelper_->Modified()) return;
    ShowModified(modified);
}

bool TFormMain::Modified() const { return changeHelper_->Modified(); }

void TFormMain::ShowModified(bool modified) {
    changeHelper_->SetModified(modified);
    for (const char* name : kWriteButtons)
        for (QAbstractButton* button : findChildren<QAbstractButton*>(name)) button->setEnabled(modified);
    for (const char* name : kMarkedButtons)
        for (QAbstractButton* button : findChildren<QAbstractButton*>(name))
            common::HighlightWriteButton(button, modified);
}

void TFormMain::WatchPanels() {
    for (const char* name : kWatchedPanels)
        for (QWidget* panel : findChildren<QWidget*>(name)) {
            if (watchedPanels_.contains(panel)) continue;
            watchedPanels_.append(panel);
            changeHelper_->Watch(panel);
        }
}

// ---------------------------------------------------------------- pages

bool TFormMain::SwitchToSheet(const QString& name) {
    QWidget* sheet = Sheet(name);
    QTabWidget* tabs = TabsOf(sheet);
    if (!tabs) return false;
    if (auto* control = qobject_cast<TPageControl*>(tabs)) return control->SwitchTo(sheet);
    tabs->setCurrentWidget(sheet);
    return tabs->currentWidget() == sheet;
}

bool TFormMain::SheetShown(const QString& name) const {
    QWidget* sheet = Sheet(name);
    QTabWidget* tabs = TabsOf(sheet);
    return tabs && tabs->isTabVisible(tabs->indexOf(sheet));
}

void TFormMain::SwitchToWindowItem(const char* mainSheet, const char* innerSheet) {
    if (!SwitchToSheet(mainSheet)) return;
    if (innerSheet) SwitchToSheet(innerSheet);
}

bool TFormMain::PgCMainChanging(QWidget* from, QWidget*) {
    if (from == Sheet("TbSCalibration"))
        return PgCCalibrationChanging(pgCCalibration_->ActiveSheet(), nullptr);
    TPage* page = from ? Page(from->objectName()) : nullptr;
    return !page || page->CanLeave(Modified());
}

void TFormMain::PgCMainChange(QWidget* sheet) {
    // The page left was written or its changes given up: the new page starts unmarked.
    ShowModified(false);
    timerMapa_->stop();
    timerek_->start();
    link_->Post(
        [](session::TJobContext& c) { c.Manager().Link.RevisionNewer = !c.Manager().Link.RevisionKnown; });
    lamp_->setVisible(
        !(sheet == Sheet("TbSCalibration") && pgCCalibration_->ActiveSheet() == Sheet("TbSCalAuto")));
    if (sheet == Sheet("TbSCalibration")) {
        PgCCalibrationChange(pgCCalibration_->ActiveSheet());
        return;
    }
    EnterSheet(VisibleSheet());
    // What the page did while it was entered (filled from a read) is not an edit.
    ShowModified(false);
}

bool TFormMain::PgCCalibrationChanging(QWidget* from, QWidget*) {
    TPage* page = from ? Page(from->objectName()) : nullptr;
    return !page || page->CanLeave(Modified());
}

void TFormMain::PgCCalibrationChange(QWidget* sheet) {
    // A sheet chosen while another main page is shown (the gating hid the one that was current) is
    // entered when the calibration page is.
    if (pgCMain_->ActiveSheet() != Sheet("TbSCalibration")) return;
    ShowModified(false);
    timerek_->start();
    timerMapa_->stop();
    lamp_->setVisible(sheet != Sheet("TbSCalAuto"));
    if (sheet == Sheet("TbSCalMap")) timerMapa_->start();
    // The readings strip of the calibration page, Model1/Model2 refreshes and the corrections
    // read arrive with those sheets' pages.
    EnterSheet(sheet);
}

// ---------------------------------------------------------------- window events and menu items

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TFormMain::FormShow() {
    if (!switches_.LowResolution && CheckScreenSize(true)) return;
    // The map page's controls and the file dialogs' folders are handled here as they arrive.
    languageMenu_->SwitchLanguage(LM().CurrentCode(), true);
    ReleaseStartupSplash();
    ApplyFirmwareGating();
}

bool TFormMain::CheckScreenSize(bool closeWhenSmall) {
    const QScreen* s = screen();
    if (!s || !app::ScreenTooSmall(s->size().width(), s->size().height())) return false;
    const std::string code = LM().CurrentCode();
    const QString text = lang::Has("strResLow") ? Lang("strResLow", "")
                                                : QString::fromStdString(app::LowResolutionFallback(code));
    dialogs::ShowError(text);
    if (closeWhenSmall) {
        closing_ = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    return true;
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!shownOnce_) return;
    if (!switches_.LowResolution && CheckScreenSize(false)) return;
    LayOutInjectors(true);
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (!settingsSaved_) {
        settingsSaved_ = true;
        AppConfig().SaveSettings();
    }
    HidePictureWindow();
    closing_ = true;
    timerek_->stop();
    timerMapa_->stop();
    timer1_->stop();
    // What the link thread still has to do ends before the window does.
    link_->Sync();
    QMainWindow::closeEvent(event);
}

void TFormMain::MnIWindowFullScreenClick() { showMaximized(); }

void TFormMain::MnIWindowRestoreScreenClick() { showNormal(); }

void TFormMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) ShowWindowStateItems();
}

void TFormMain::ShowWindowStateItems() {
    // Only the item that changes the window's state is offered.
    const bool maximized = isMaximized();
    Action("MnIWindowFullScreen")->setVisible(!maximized);
    Action("MnIWindowRestoreScreen")->setVisible(maximized);
}

void TFormMain::MnIDeviceStartClick() { SwapStartStop(Action("MnIDeviceStart"), Action("MnIDeviceStop")); }
void TFormMain::MnIDeviceStopClick() { SwapStartStop(Action("MnIDeviceStop"), Action("MnIDeviceStart")); }

void TFormMain::SwapStartStop(QAction* self, QAction* other) {
    self->setVisible(false);
    other->setVisible(true);
    other->setShortcut(self->shortcut());
    self->setShortcut(QKeySequence());
}

void TFormMain::MnIFileExitClick() { close(); }

void TFormMain::MnIHelpAboutClick() {
    TFormAbout about(this);
    about.ReadDevice = [this] {
        return link_->Run([](session::TJobContext& c) { return ReadAboutDevice(c.Manager()); });
    };
    about.exec();
}

void TFormMain::MnIHelpDocsClick() {
    const auto docs = settings::ResourceFolder(QApplication::applicationDirPath().toStdString()) / "docs";
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(docs.string())));
}
