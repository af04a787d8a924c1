#pragma once
// TFormMain: the program's main window. It composes the pages, keeps the menu, the status bar,
// the 200 ms polling tick, the connection actions, the firmware gating and the lock rule. The
// pages' contents live in their own classes; later features plug in through the seams below.

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainLogic.h"
#include "platform/ConnectionDoctor.h"
#include "platform/PortList.h"
#include "protocol/detector/Detector.h"
#include "session/Session.h"
#include "session/link/Link.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TChangeHelper;
class TExHint;
class TFrmProtocolTrace;
class TPageControl;

namespace langui {
class TLanguageMenu;
}  // namespace langui
class TModel1Page;
class TModel2Page;
class TAutocalPage;
class TAutocalStep;
class TConfigWizard;
class TConfigPage;
class TConfigFileActions;
class TFuelLamp;
class TPage;
class TReadingsPage;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // args: the command line without the program name ("-OFFLINE", "-NOCONNECT",
    // "-LOWRESOLUTION", "--port PATH"). Runs the window's creation; the first connection follows
    // the first paint (StartConnection), so the window is on screen before the port is read.
    explicit TFormMain(const QStringList& args = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The start's connection: Connect on the port, then the automatic scan (unless -NOCONNECT or
    // --port). Runs once, after the first paint or at the first tick, whichever comes first.
    void StartConnection();

    // ---- The polling tick. Timerek's ticks run on the link thread and the window draws their
    // results when they arrive. TimerekTimer runs one tick now and draws it before it returns;
    // fromTimer: as if it came from Timerek (a bootloader then opens the upgrade offer).
    void TimerekTimer(bool fromTimer = false);

    // ---- Connection actions
    void MnIDeviceConnectClick();  // automatic scan over the listed ports, only with no controller
    void MnIDeviceCOM_XClick();    // port choice dialog, then a connection on the chosen port
    void MenuDeviceClick();        // the device menu opens: the port item shows the current port
    bool ConnectOnPath(const std::string& path);

    // ---- Menu items
    void MnIWindowFullScreenClick();
    void MnIWindowRestoreScreenClick();
    void MnIDeviceStartClick();  // F9 and visibility move to the other item
    void MnIDeviceStopClick();
    void MnIFileExitClick();
    void MnIHelpAboutClick();
    void MnIHelpDocsClick();
    // "Protocol trace": the window with the last frames exchanged with the controller.
    void MnIHelpProtocolTraceClick();
    TFrmProtocolTrace* ProtocolTraceWindow() const { return traceWindow_; }
    // "Zablokuj" / "Odblokuj": the password window, the command, then the lock refresh; the status
    // bar says so when the controller did not do as asked.
    void MnIDeviceLockClick();
    void MnIDeviceUnlockClick();

    // ---- Rules that follow the connection
    void ApplyFirmwareGating();
    void ApplyLockState();
    // The unsaved-changes mark (the change tracker calls it with true). Acts only while the link
    // is up and the controller editable; the mark highlights the configuration page's write button
    // and enables the write buttons of the configuration, model and corrections pages.
    void SetModified(bool modified);
    bool Modified() const;
    void ChangeHelperModified() { SetModified(true); }
    // The extended hints of the window's controls (title: the hint, detail: the language file).
    TExHint& ExHint() const { return *exHint_; }
    // The change tracker of the pages' panels.
    TChangeHelper& ChangeHelper() const { return *changeHelper_; }
    // Lets the change tracker watch the listed panels that exist now and are not watched yet
    // (configuration, wizard, model and corrections panels). A page built after the window's
    // creation calls it once its panels exist.
    void WatchPanels();

    // ---- Pages
    TPageControl* PgCMain() const { return pgCMain_; }
    TPageControl* PgCCalibration() const { return pgCCalibration_; }
    TPageControl* PgCDiagnostyka() const { return pgCDiagnostyka_; }
    // A sheet of any page control by objectName, or nullptr.
    QWidget* Sheet(const QString& name) const;
    // Shows a sheet through the page controls' change rules; true when every change was allowed.
    bool SwitchToSheet(const QString& name);
    // Whether the sheet exists and its tab is shown.
    bool SheetShown(const QString& name) const;
    // The page that fills a sheet, by the sheet's objectName (nullptr: the sheet has none yet).
    TPage* Page(const QString& sheet) const;
    // Puts page in charge of a sheet (the window does not own it).
    void SetPage(const QString& sheet, TPage* page);

    // ---- State
    bool OfflineMode() const { return switches_.Offline; }
    bool NoConnect() const { return switches_.NoConnect; }
    bool LowResolutionAllowed() const { return switches_.LowResolution; }
    bool SoftCompatShown() const { return softCompatShown_; }
    QTimer* Timerek() const { return timerek_; }
    QTimer* TimerMapa() const { return timerMapa_; }
    QTimer* Timer1() const { return timer1_; }
    TDetector& Detector() { return link_->Detector(); }
    TReadingsPage& Readings() const { return *readings_; }
    // The link thread: the latest snapshot of the record, and jobs for the controller.
    session::TLink& Link() const { return *link_; }
    // The settings-file commands (tests set their hooks).
    TConfigFileActions& ConfigFiles() const { return *configFiles_; }

    // ---- Seams for the features that plug in later
    // The ports the automatic scan goes over, in order (the system's list unless replaced).
    std::function<std::vector<platform::PortInfo>()> PortList;
    // The firmware upgrade window (controller in its bootloader).
    std::function<void()> OpenUpgrader;
    // The connection doctor: where its system checks look (tests give fake /sys and /proc), and
    // what shows its findings (by default the port window, whose choice is then connected to).
    platform::TDoctorRoots DoctorRoots;
    std::function<void(const std::vector<platform::TDoctorFinding>&)> ShowDoctorFindings;
    // What the doctor found last (empty: nothing, or it has not run).
    const std::vector<platform::TDoctorFinding>& DoctorFindings() const { return doctorFindings_; }
    // Whether the autocalibration flag of the calibration logic is set.
    bool AutocalActive() const { return autocalActive_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool connectionStarted_ = false;
    bool settingsSaved_ = false;
    langui::TLanguageMenu* languageMenu_ = nullptr;
    TConfigPage* configPage_ = nullptr;
    std::unique_ptr<TConfigFileActions> configFiles_;
    void BuildConfigPage(const std::function<void(QWidget*, QWidget*)>& host);
    // Built from the tables of FMainBuild.cpp.
    void BuildPages();
    void BuildMenu();
    void BuildStatusBar();
    void BuildTimers();
    // The language switch's hooks: the schema picture, the texts code writes, the lists and the
    // layout that follow a language (FMainLanguage.cpp).
    void ConnectLanguageHooks();
    // The status panels' texts in the current language.
    void RefreshPanelTexts();
    QAction* Action(const char* name) const;
    QLabel* Panel(const char* name) const;

    void FormShow();
    bool CheckScreenSize(bool closeWhenSmall);
    session::TPollPlan PollPlan() const;
    // Timerek's tick: posted to the link thread unless a tick or a job is still running there.
    void PollTick();
    // What comes before every tick (the start's connection, the tick interval); false: no tick.
    bool TickDue();
    void ApplyTick(const session::TTickResult& result, bool fromTimer);
    void ShowLockState(session::ELock lock);
    void ShowRevisionMessage();
    void RefreshStatusTexts();
    void RefreshVisiblePage(const session::TPageValues& values);
    // The sheet whose content shows: the inner sheet of the calibration and diagnostics pages.
    QWidget* VisibleSheet() const;
    void EnterSheet(QWidget* sheet);
    void BuildConfigFiles();
    // Enables a menu item as its rule allows, unless its window comes later.
    void Allow(QAction* item, bool allowed);
    void BuildMapPage(TModel1Page* model1, TModel2Page* model2,
                      const std::function<void(QWidget*, QWidget*)>& host);
    // The autocalibration sheet (firmware 0x14/0x15) and the wizard's autocalibration step
    // (FMainAutocal.cpp).
    void BuildAutocalPages(TModel2Page* model2, const std::function<void(QWidget*, QWidget*)>& host);
    // "Widok zaawansowany" and what it shows.
    void BuildAdvancedView();
    void ApplyAdvancedView(bool on);
    // A status poll of a running autocalibration: both autocalibration pages follow it.
    void AutocalStatusPolled();
    // The readings layout and the configuration's injector-count list for the hardware.
    void LayOutInjectors(bool resetSelector);
    void ShowWindowStateItems();
    void ApplyGateEntry(const app::TGateEntry& entry, bool holds);
    bool ScanPort(const std::string& path);
    void OfferUpgrade();
    // The connection doctor (FMainDoctor.cpp): examines the ports on the link thread and shows
    // what it found; scan: after the automatic scan (adapters are checked too).
    void RunDoctor(const std::vector<std::string>& paths, bool scan);
    // The port window with the findings; a port chosen there is connected to.
    void ChoosePort(const std::vector<platform::TDoctorFinding>& findings);
    std::vector<platform::TDoctorFinding> doctorFindings_;
    TFrmProtocolTrace* traceWindow_ = nullptr;

    bool PgCMainChanging(QWidget* from, QWidget* to);
    void PgCMainChange(QWidget* sheet);
    bool PgCCalibrationChanging(QWidget* from, QWidget* to);
    void PgCCalibrationChange(QWidget* sheet);
    void SwapStartStop(QAction* self, QAction* other);
    void SwitchToWindowItem(const char* mainSheet, const char* innerSheet);

    std::unique_ptr<session::TLink> link_;
    app::TStartSwitches switches_;
    std::string portArgument_;
    bool softCompatShown_ = false;
    bool autocalActive_ = false;
    bool shownOnce_ = false;
    bool closing_ = false;
    bool editable_ = false;
    bool locked_ = false;

    session::TDeviceText device_;  // the device as the last tick identified it
    TPageControl* pgCMain_ = nullptr;
    TPageControl* pgCCalibration_ = nullptr;
    TPageControl* pgCDiagnostyka_ = nullptr;
    TConfigWizard* wizard_ = nullptr;
    TPageControl* pgCConfWizard_ = nullptr;  // the wizard's steps
    TAutocalPage* autocalPage_ = nullptr;
    TAutocalStep* autocalStep_ = nullptr;
    TReadingsPage* readings_ = nullptr;
    TFuelLamp* lamp_ = nullptr;
    QHash<QString, TPage*> pages_;
    std::vector<std::unique_ptr<TPage>> ownedPages_;
    QTimer* timerek_ = nullptr;
    QTimer* timerMapa_ = nullptr;
    QTimer* timer1_ = nullptr;
    QString title_;
    // The window's own sheets, menu items and panels by name: the tick asks for them many times.
    QHash<QString, QWidget*> sheets_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QLabel*> panels_;
    TChangeHelper* changeHelper_ = nullptr;
    TExHint* exHint_ = nullptr;
    QList<QWidget*> watchedPanels_;
    // Stores the mark and shows it on the write buttons, whatever the link.
    void ShowModified(bool modified);
};
