#pragma once
// TFormMainOxel: Oxel's main window. It composes the pages (readings, configuration, calibration,
// schema, diagnostics), keeps the menus, the status bar and the polling timer, and drives the link:
// every tick carries the visible page's plan, and its result goes to every page.

#include <QHash>
#include <QMainWindow>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "legacy/core/OxelData.h"
#include "legacy/core/OxelManager.h"
#include "legacy/link/OxelLink.h"
#include "platform/PortList.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TPageControl;

namespace langui {
class TLanguageMenu;
}  // namespace langui

namespace oxel {
class TOxelPage;
namespace ui {
class TReadingsPage;
class TConfigPage;
class TSchemaSheet;
}  // namespace ui
}  // namespace oxel

class TFormMainOxel : public QMainWindow {
    Q_OBJECT
public:
    // args: the command line without the program name ("/W", "/nologo", "--port PATH").
    // The settings are read, the language applied and the start's connection posted; the timer
    // starts with the first interval.
    explicit TFormMainOxel(const QStringList& args = {}, QWidget* parent = nullptr);
    ~TFormMainOxel() override;

    // ---- The polling loop: PollTick posts a tick (the timer's); TimerekTimer runs one now and
    // shows its result before it returns.
    void TimerekTimer();
    QTimer* Timerek() const { return timerek_; }

    // ---- Connection
    // The start's connection: the version read, then the connection search (not with --port).
    void StartConnection();
    // "Połącz": the search over the listed ports, only while no version code is known.
    void MnIDeviceConnectClick();
    // "COM ...": the port window; on OK the chosen port becomes the current one.
    void MnIDeviceCOM_XClick();

    // ---- Menu items
    void MnIHelpAboutClick();
    void MnIFileSaveAsClick();
    void MnIFileLoadCnfClick();
    void MnIFilePrintSchClick();
    void MnIFileFirmInfoClick();
    // Loads a configuration file into the record and offers to write it (the load of "Wczytaj
    // ustawienia z pliku..." after the file choice); false when the file could not be read.
    bool LoadConfigurationFile(const QString& path);
    // Saves the controller's configuration (read again first) to path; false with a message.
    bool SaveConfigurationFile(const QString& path);

    // A click on the fuel state (status panel or the readings page's "G"): the work type it sends.
    void FuelClick(bool rightButton);

    // ---- Pages
    TPageControl* PgCMain() const { return pgCMain_; }
    TPageControl* PgCKnf() const { return pgCKnf_; }
    QWidget* Sheet(const QString& name) const;
    // Shows a main page, then (if allowed) the sheet inside it, as a window menu item does.
    bool SwitchToWindowItem(const QString& mainSheet, const QString& innerSheet = {});
    oxel::ui::TReadingsPage& Readings() const { return *readings_; }
    oxel::ui::TConfigPage& Config() const { return *config_; }

    // ---- State
    oxel::TLink& Link() const { return *link_; }
    bool LinkOk() const;
    const std::string& DataFolder() const { return dataFolder_; }
    const std::string& SettingsFile() const { return settingsFile_; }

    // ---- Seams
    // The ports the connection search goes over (the system's list unless replaced).
    std::function<std::vector<platform::PortInfo>()> PortList;
    // The file dialogs (empty: cancelled); unset: the system's dialogs in the data folder.
    std::function<QString()> ChooseSavePath;
    std::function<QString()> ChooseOpenPath;
    // The screen's size for the start's check (unset: the window's screen).
    std::function<QSize()> ScreenSize;
    // The time the connection search waits on a port before the version read (ms).
    int SearchWaitMs = 1000;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // FMainOxelBuild.cpp
    void BuildPages();
    void BuildMenu();
    void BuildStatusBar();
    void BuildLanguage();
    void RefreshCodeTexts();
    QAction* Action(const char* name) const;
    QLabel* Panel(const char* name) const;

    void FormShow();
    void PollTick();
    void ApplyTick(const oxel::TTickResult& r);
    void ShowStatus(const oxel::TTickResult& r);
    oxel::TPollPlan Plan() const;
    // The page that fills the visible sheet (innermost first), or nullptr.
    oxel::TOxelPage* VisiblePage() const;
    std::vector<oxel::TOxelPage*> Pages() const;
    void SaveSettings();
    void ShowVersionMismatch();
    // The configuration write of the file load: model first, then the configuration page's write.
    void WriteLoadedConfiguration();

    // The record, the protocol manager and the link that hosts them, in this order.
    oxel::TZefroData record_;
    std::unique_ptr<oxel::TDataManager> manager_;
    std::unique_ptr<oxel::TLink> link_;

    std::vector<std::string> args_;
    std::string portArgument_;
    std::string dataFolder_;
    std::string settingsFile_;
    bool shownOnce_ = false;
    bool closing_ = false;
    bool connectionStarted_ = false;
    bool versionBoxShown_ = false;
    bool blinkPhase_ = false;
    uint8_t fuelState_ = 0;

    TPageControl* pgCMain_ = nullptr;
    TPageControl* pgCKnf_ = nullptr;
    oxel::ui::TReadingsPage* readings_ = nullptr;
    oxel::ui::TConfigPage* config_ = nullptr;
    oxel::ui::TSchemaSheet* schema_ = nullptr;
    QHash<QString, oxel::TOxelPage*> pages_;  // by sheet name
    langui::TLanguageMenu* languageMenu_ = nullptr;
    QTimer* timerek_ = nullptr;
    QHash<QString, QWidget*> sheets_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QLabel*> panels_;
};
