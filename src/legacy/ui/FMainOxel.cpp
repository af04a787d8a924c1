/*
 * Runs the main window. It builds the data manager on the shared port, the link that runs jobs for
 * it, the settings, pages, menu and status bar, then queues a first connection job and starts a
 * polling timer. On each tick, the visible page supplies a poll plan, the link runs it while no
 * job is busy, and the result goes to every page and the status bar; a fresh connection first
 * rebuilds the readings and fills all pages. Menu actions run link jobs either through Run, which
 * returns the job's result, or through Post, which queues the job with a second callable. closing_
 * keeps late tick results out once the window is closing.
 */
#include "legacy/ui/FMainOxel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include "OxelVersion.h"
#include "comm/SharedPort.h"
#include "legacy/calc/OxelFiles.h"
#include "legacy/pages/CalibrationPage.h"
#include "legacy/pages/DiagnosticsPage.h"
#include "legacy/ui/ConfigPage.h"
#include "legacy/ui/ReadingsPage.h"
#include "legacy/ui/SchemaSheet.h"
#include "legacy/ui/UiLogic.h"
#include "records/SchemaReport.h"
#include "records/ui/FirmInfo.h"
#include "settings/AppConfig.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "settings/ResourceFolder.h"
#include "settings/ui/LanguageMenu.h"
#include "widgets/Dialogs.h"
#include "widgets/FAbout.h"
#include "widgets/Page.h"
#include "widgets/PageControl.h"
#include "widgets/SelectComPort.h"

namespace {

// The timer's first interval; afterwards the link's interval rule.
constexpr int kFirstIntervalMs = 50;
// This is the filter of both configuration file dialogs; saving adds the .ddf suffix to a name
// without one.
constexpr const char* kConfigFilter = "Ustawienia (*.ddf)";

QString Lang(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

std::vector<std::string> ToStd(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

std::vector<std::string> Paths(const std::vector<platform::PortInfo>& ports) {
    std::vector<std::string> paths;
    for (const platform::PortInfo& port : ports) paths.push_back(port.Path);
    return paths;
}

}  // namespace

TFormMainOxel::TFormMainOxel(const QStringList& args, QWidget* parent)
    : QMainWindow(parent),
      manager_(std::make_unique<oxel::TDataManager>(SharedPort(), record_)),
      link_(std::make_unique<oxel::TLink>(SharedPort(), *manager_)),
      args_(ToStd(args)) {
    setObjectName("FormMain");
    // The same title is given to the dialogs' captions.
    const QString title = QString("Oxel - %1 (+1.45)").arg(QString::fromLatin1(oxel::FileVersion));
    setWindowTitle(title);
    dialogs::SetApplicationTitle(title);
    dialogs::SetDialogOwner(this);

    // The language manager in Oxel's form: its own file version and folder.
    LM().FileVersion = oxel::FileVersion;
    // lang/oxel beside the program, or in the installed tree's share folder.
    LM().LangFolder =
        settings::ResourceFolder(QApplication::applicationDirPath().toStdString()) / "lang" / "oxel";
    // Language file errors appear as warnings owned by this window.
    LM().OnError = [](const std::string& text, const std::string& caption) {
        dialogs::ShowWarning(QString::fromStdString(text), QString::fromStdString(caption));
    };

    // The settings: "ZefroG3.INI" in Oxel's settings folder, the data folder in the documents.
    const std::filesystem::path programFolder = QApplication::applicationDirPath().toStdString();
    const std::string programFile = QFileInfo(QApplication::applicationFilePath()).fileName().toStdString();
    AppConfig().OnMessage = [](const std::string& text, const std::string& caption) {
        dialogs::ShowError(QString::fromStdString(text), QString::fromStdString(caption));
    };
    AppConfig().DefaultLanguage = "PL";
    // The folders are decided from the program's folder and file name; the shared port and the
    // language manager are passed in with them.
    AppConfig().InitSettings(
        SharedPort(), LM(),
        oxel::ui::DecideOxelFolders(settings::CurrentFolderInputs(programFolder, programFile)));
    AppConfig().LoadSettings();
    // These are copied after LoadSettings, so the file dialogs and the firm card use the loaded
    // folders.
    dataFolder_ = AppConfig().DataFolder;
    settingsFile_ = AppConfig().SettingsFile;
    // A port named on the command line wins over the stored one.
    if (auto path = platform::PortArgument(args_)) portArgument_ = *path;
    // The path is set before the first connection job opens the port, so that job opens the named
    // port.
    if (!portArgument_.empty()) SharedPort().SetDevicePath(portArgument_);

    BuildPages();
    BuildMenu();
    BuildStatusBar();
    BuildLanguage();
    resize(800, 600);

    timerek_ = new QTimer(this);
    timerek_->setObjectName("Timerek");
    // The first tick comes after 50 ms; ApplyTick then sets the interval from the link state on
    // every tick.
    timerek_->setInterval(kFirstIntervalMs);
    connect(timerek_, &QTimer::timeout, this, &TFormMainOxel::PollTick);

    // Pages start empty; the connection job is queued before the timer starts polling.
    for (oxel::TOxelPage* page : Pages()) page->Clear();
    StartConnection();
    timerek_->start();
}

TFormMainOxel::~TFormMainOxel() {
    closing_ = true;
    timerek_->stop();
    // Nothing the link still runs may call back into the window.
    link_->Sync();
}

bool TFormMainOxel::LinkOk() const { return link_->Snapshot().Link.LinkOk; }

QWidget* TFormMainOxel::Sheet(const QString& name) const {
    QWidget* sheet = sheets_.value(name);
    // Registered sheets are looked up first, then any child with that object name, so inner sheets
    // missing from sheets_ are still found.
    return sheet ? sheet : findChild<QWidget*>(name);
}

std::vector<oxel::TOxelPage*> TFormMainOxel::Pages() const {
    std::vector<oxel::TOxelPage*> pages;
    for (oxel::TOxelPage* page : pages_) pages.push_back(page);
    return pages;
}

bool TFormMainOxel::SwitchToWindowItem(const QString& mainSheet, const QString& innerSheet) {
    QWidget* sheet = Sheet(mainSheet);
    if (!sheet || !pgCMain_->SwitchTo(sheet)) return false;
    if (innerSheet.isEmpty()) return true;
    QWidget* inner = Sheet(innerSheet);
    // The inner sheet's grandparent is taken as its page control. When that is not a TPageControl,
    // the switch returns false.
    auto* tabs = inner ? qobject_cast<TPageControl*>(inner->parentWidget()->parentWidget()) : nullptr;
    return tabs && tabs->SwitchTo(inner);
}

// ---------------------------------------------------------------- start and show

void TFormMainOxel::StartConnection() {
    // Runs once, however often it is called.
    if (connectionStarted_) return;
    connectionStarted_ = true;
    // A port named on the command line is the user's choice: no search over the others.
    const bool search = portArgument_.empty();
    // With a port argument, no port list is taken and the job only opens that port.
    const std::vector<std::string> ports =
        search ? Paths(PortList ? PortList() : platform::ListSerialPorts()) : std::vector<std::string>();
    const int wait = SearchWaitMs;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    link_->Post(
        [ports, search, wait](oxel::TJobContext& c) {
            // A port that fails to open is closed again. ReadVersion still runs, and the search
            // may then try the listed ports.
            try {
                c.Manager().Port().Open();
            } catch (const std::exception&) {
                c.Manager().Port().Close();
            }
            c.Manager().ReadVersion();
            if (search)
                oxel::ConnectionSearch(c.Session, ports,
                                       [wait](int) { QThread::msleep(static_cast<unsigned long>(wait)); });
        },
        [] { QApplication::restoreOverrideCursor(); });
}

void TFormMainOxel::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // FormShow is deferred to the event loop so it runs after the first show has finished, and
    // only once.
    QTimer::singleShot(0, this, &TFormMainOxel::FormShow);
}

void TFormMainOxel::FormShow() {
    if (!oxel::ui::ScreenCheckSkipped(args_)) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QSize size = ScreenSize ? ScreenSize() : screen ? screen->size() : QSize();
        // An invalid size, as with no screen at all, skips the check.
        if (size.isValid() && oxel::ui::ScreenTooSmall(size.width(), size.height())) {
            dialogs::ShowError(QString::fromStdString(oxel::ui::ResolutionMessage(LM().CurrentCode())));
            // On a screen that is too small, the window closes after the message and the rest of
            // FormShow is skipped.
            close();
            return;
        }
    }
    // The measurement sheet and the first configuration sheet are current on every start.
    pgCMain_->setCurrentWidget(Sheet("TbSMeasure"));
    pgCKnf_->setCurrentIndex(0);
    languageMenu_->SwitchLanguage(LM().CurrentCode(), true);
    // The version read and its check, with the box for a controller this program does not serve.
    const uint8_t version = link_->Run([](oxel::TJobContext& c) {
        c.Manager().ReadVersion();
        c.Manager().CheckVersion();
        return c.Data().Version;
    });
    // Version 0 means no controller answered, so no box is shown.
    if (version != 0 && version != oxel::CompatibleVersion) ShowVersionMismatch();
}

void TFormMainOxel::ShowVersionMismatch() {
    // At most one mismatch box is shown per run.
    if (versionBoxShown_) return;
    versionBoxShown_ = true;
    const std::string text =
        oxel::TDataManager::VersionMismatchText(link_->Record().Version, oxel::FileVersion);
    dialogs::ShowWarning(QString::fromStdString(text), Lang("strInfoVerTitle", "Niezgodna wersja"));
}

void TFormMainOxel::closeEvent(QCloseEvent* event) {
    closing_ = true;
    timerek_->stop();
    // The oscilloscope is stopped before the settings are saved and the close is accepted.
    if (auto* diagnostics = dynamic_cast<oxel::TDiagnosticsPage*>(pages_.value("TbSDiagnostic")))
        diagnostics->StopOscilloscope();
    SaveSettings();
    event->accept();
}

void TFormMainOxel::SaveSettings() {
    // The port the link uses now (the search or the port window may have changed it).
    link_->Sync();
    AppConfig().SaveSettings();
}

// ---------------------------------------------------------------- the polling loop

oxel::TOxelPage* TFormMainOxel::VisiblePage() const {
    QWidget* sheet = pgCMain_->ActiveSheet();
    // Returns the page registered under the active sheet's object name, or null for a sheet
    // without a page.
    return sheet ? pages_.value(sheet->objectName()) : nullptr;
}

oxel::TPollPlan TFormMainOxel::Plan() const {
    const oxel::TOxelPage* page = VisiblePage();
    // With no visible page, the link polls with an empty plan.
    return page ? page->Plan() : oxel::TPollPlan{};
}

void TFormMainOxel::PollTick() {
    // Ticks do not pile up behind a slow line, and jobs run with polling paused.
    if (closing_ || link_->Busy()) return;
    // The callback checks closing_ again, because the window may have started closing while the
    // tick ran.
    link_->Tick(Plan(), [this](const oxel::TTickResult& r) {
        if (!closing_) ApplyTick(r);
    });
}

void TFormMainOxel::TimerekTimer() {
    // Unlike PollTick, this applies the result that TickNow returns directly.
    if (!closing_) ApplyTick(link_->TickNow(Plan()));
}

void TFormMainOxel::ApplyTick(const oxel::TTickResult& r) {
    timerek_->setInterval(oxel::PollInterval(r.LinkOk));
    // A controller of another generation went to its program: this one closes.
    if (r.HandedOff) {
        // closing_ is set first, so tick results still on their way are ignored.
        closing_ = true;
        timerek_->stop();
        close();
        // A box still open (the start's version box) would keep the program running beside the
        // one that took the port over.
        QApplication::closeAllWindows();
        return;
    }
    // A hand-off error is only shown in the status bar; polling goes on.
    if (!r.HandOffError.empty()) statusBar()->showMessage(QString::fromStdString(r.HandOffError));
    const oxel::TSnapshot& snapshot = link_->Snapshot();
    if (r.JustConnected) {
        // The readings page is rebuilt for the record's injector count before every page fills
        // from the snapshot.
        readings_->Rebuild(snapshot.Record.InjCount);
        for (oxel::TOxelPage* page : Pages()) page->Fill();
    }
    const oxel::TOxelPage* visible = VisiblePage();
    // Every page ticks, each told whether it is the visible one.
    for (oxel::TOxelPage* page : Pages()) page->Tick(r, snapshot, page == visible);
    ShowStatus(r);
}

void TFormMainOxel::ShowStatus(const oxel::TTickResult& r) {
    const oxel::TZefroData& d = link_->Snapshot().Record;
    // The version panel shows only when a version is known and differs from the compatible one.
    Panel("PnlStatusVer")->setVisible(d.Version != 0 && d.Version != oxel::CompatibleVersion);
    Panel("PnlStatus")->setVisible(!r.LinkOk);
    // The state reads 0 while the link is down, so the label never shows an old fuel state.
    fuelState_ = r.LinkOk ? d.FuelState : 0;
    const oxel::ui::TFuelLook look = oxel::ui::FuelLook(fuelState_);
    QLabel* fuel = Panel("PnlStatusFuel");
    fuel->setText(look.Key ? Lang(look.Key, look.BuiltIn) : QString());
    // The colour is written as six zero-padded hex digits: an Rgb of 0x00A000 gives "#00a000".
    fuel->setStyleSheet(QString("color: #%1; font-weight: bold;").arg(look.Rgb, 6, 16, QLatin1Char('0')));
    const std::string port = link_->Snapshot().PortPath;
    QString info = QString::fromStdString(port);
    if (d.Version != 0)
        info = QString("v%1  %2").arg(QString::fromStdString(oxel::VersionText(d.Version)), info);
    Panel("PnlStatusDeviceInfo")->setText(info);
}

void TFormMainOxel::FuelClick(bool rightButton) {
    // No work type is sent while the link is down.
    if (!LinkOk()) return;
    const uint8_t workType = oxel::ui::FuelClickWorkType(link_->Record().FuelState, rightButton);
    // The job is queued; the window does not wait for the controller.
    link_->Post([workType](oxel::TJobContext& c) { c.Manager().SetWorkType(workType); });
}

// ---------------------------------------------------------------- connection

void TFormMainOxel::MnIDeviceConnectClick() {
    // A search runs only when no version is known, that is, when no controller has answered.
    if (link_->Record().Version != 0) return;
    const std::vector<std::string> ports = Paths(PortList ? PortList() : platform::ListSerialPorts());
    const int wait = SearchWaitMs;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    link_->Post(
        [ports, wait](oxel::TJobContext& c) {
            oxel::ConnectionSearch(c.Session, ports,
                                   [wait](int) { QThread::msleep(static_cast<unsigned long>(wait)); });
        },
        [] { QApplication::restoreOverrideCursor(); });
}

void TFormMainOxel::MnIDeviceCOM_XClick() {
    TFrmSelectComPort window(this);
    const std::optional<std::string> path = window.Choose(link_->Snapshot().PortPath);
    // A cancelled or empty choice changes nothing.
    if (!path || path->empty()) return;
    // A port that fails to open is closed again, and nothing is reported to the user.
    link_->Run([path = *path](oxel::TJobContext& c) {
        c.Manager().Port().SetDevicePath(path);
        try {
            c.Manager().Port().Open();
        } catch (const std::exception&) {
            c.Manager().Port().Close();
        }
    });
}

// ---------------------------------------------------------------- help

void TFormMainOxel::MnIHelpAboutClick() {
    TFormAbout about(this);
    about.LangFolder = LM().LangFolder.string();
    // The about window's version texts are the other program's; Oxel's own replace them once the
    // window has filled itself (it reads the device first, then its texts).
    const auto ownTexts = [&about] {
        // The product name and file version labels are found by object name and replaced with
        // Oxel's own texts.
        const std::pair<const char*, QString> own[] = {
            {"verProductName", QStringLiteral("Oxel")},
            {"verFileVersion", QString::fromLatin1(oxel::FileVersion)},
        };
        for (const auto& [name, text] : own)
            if (auto* label = about.findChild<QLabel*>(name)) label->setText(text);
    };
    about.ReadDevice = [this, &about, ownTexts] {
        const oxel::TZefroData d = link_->Run([](oxel::TJobContext& c) {
            // Compile info and idents are read only when a version is known; otherwise the data is
            // returned as it stands.
            if (c.Data().Version != 0) {
                c.Manager().ReadCompileInfo();
                c.Manager().ReadIdent(0);
                c.Manager().ReadIdent(1);
            }
            return c.Data();
        });
        const oxel::ui::TDeviceTexts texts = oxel::ui::DeviceTexts(d, lang::Text("strUnknown", "nieznana"));
        // After the read's wait, so the window's own texts are in place when it comes.
        QTimer::singleShot(0, &about, ownTexts);
        TAboutDevice device;
        // The device counts as present only when a version was read.
        device.Present = d.Version != 0;
        device.Version = texts.Version;
        device.CompileTime = texts.CompileTime;
        return device;
    };
    about.exec();
}

// ---------------------------------------------------------------- files

void TFormMainOxel::MnIFileSaveAsClick() {
    const QString path =
        ChooseSavePath ? ChooseSavePath()
                       : QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(dataFolder_),
                                                      QString::fromLatin1(kConfigFilter));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty()) SaveConfigurationFile(path);
}

bool TFormMainOxel::SaveConfigurationFile(const QString& path) {
    QString target = path;
    // The .ddf suffix is added only to a name without a suffix: "car" becomes "car.ddf", while
    // "car.txt" stays as it is.
    if (QFileInfo(target).suffix().isEmpty()) target += ".ddf";
    oxel::TConfigFileInfo info;
    info.SaveDate = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
    info.SoftVer = oxel::FileVersion;
    // The decimal separator follows the locale: a comma when its decimal point is ",", otherwise a
    // dot.
    info.DecimalSeparator = QLocale().decimalPoint() == QStringLiteral(",") ? ',' : '.';
    std::string error;
    const bool saved = link_->Run([&](oxel::TJobContext& c) {
        // What the controller holds now, not what the pages last read.
        c.Manager().ReadModel();
        c.Manager().ReadConfiguration();
        // SaveConfigFile fills error on failure; the error is shown once the job returns.
        return oxel::SaveConfigFile(target.toStdString(), c.Data(), info, &error);
    });
    if (!saved) dialogs::ShowError(QString::fromStdString(error));
    return saved;
}

void TFormMainOxel::MnIFileLoadCnfClick() {
    const QString path =
        ChooseOpenPath ? ChooseOpenPath()
                       : QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(dataFolder_),
                                                      QString::fromLatin1(kConfigFilter));
    if (!path.isEmpty()) LoadConfigurationFile(path);
}

bool TFormMainOxel::LoadConfigurationFile(const QString& path) {
    const oxel::TFileRead read = link_->Run(
        [path](oxel::TJobContext& c) { return oxel::ReadConfigFile(path.toStdString(), c.Data()); });
    if (!read.Ok) {
        dialogs::ShowError(QString::fromStdString(read.Error));
        return false;
    }
    // The pages show the file's values.
    for (oxel::TOxelPage* page : Pages()) page->Fill();
    // The readings page is rebuilt for the injector count that came from the file.
    readings_->Rebuild(link_->Record().InjCount);
    // The controller is written only when the user agrees; the load counts as done either way.
    if (dialogs::AskYesNo(
            Lang("strSaveCnf", "Ustawienia zostały wczytane z pliku. Czy zapisać je w sterowniku?"),
            Lang("strSaveCnfT", "Zapis ustawień")))
        WriteLoadedConfiguration();
    return true;
}

void TFormMainOxel::WriteLoadedConfiguration() {
    // The model is written first. When that fails, the configuration write is skipped and the
    // failure is reported as step "0x11".
    const bool modelWritten = link_->Run([](oxel::TJobContext& c) { return c.Manager().WriteModel(); });
    if (!modelWritten) {
        ShowWriteFailed("0x11");
        return;
    }
    // The configuration page writes its current controls, which Fill has just set from the file.
    config_->BtnKnfWriteClick();
}

void TFormMainOxel::MnIFilePrintSchClick() {
    // There is nothing to print without a schema picture.
    if (schema_->Picture().isNull()) return;
    records::PrintSchemaReport(schema_->Picture(), this);
}

void TFormMainOxel::MnIFileFirmInfoClick() {
    TFrmFirmInfo card(this, true);
    // The workshop data lives beside Oxel's settings, not beside the program.
    card.WorkshopFile = [this] { return settingsFile_; };
    card.exec();
}
