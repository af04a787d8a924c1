// The main window's pages, menu, status bar and timers, built from tables.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/FMain.h"
#include "app/SchemaPage.h"
#include "app/readings/FuelLamp.h"
#include "app/readings/ReadingsPage.h"
#include "calibration/ui/CorrectionsPage.h"
#include "calibration/ui/MapPage.h"
#include "calibration/ui/Model1Page.h"
#include "calibration/ui/Model2Page.h"
#include "config/ui/ConfigFileActions.h"
#include "config/ui/ConfigPage.h"
#include "diagnostics/ui/AdvancedPage.h"
#include "diagnostics/ui/InjectorTestWindow.h"
#include "diagnostics/ui/OscReplay.h"
#include "diagnostics/ui/OscilloscopePage.h"
#include "diagnostics/ui/TroubleCodesPage.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "records/CardReport.h"
#include "records/SchemaReport.h"
#include "records/ui/FirmInfo.h"
#include "settings/Editions.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "settings/ui/LanguageMenu.h"
#include "widgets/PageControl.h"

namespace {

// How long the status bar tells that the oscilloscope's recording cannot be written.
constexpr int kOscStatusMs = 30000;

// ---- Pages: which page control, the sheet's objectName and caption, in tab order.
enum EPageControl : uint8_t { PcMain, PcCalibration, PcDiagnostics };

struct TPageRow {
    EPageControl Control;
    const char* Name;
    const char* Caption;
};

// clang-format off
constexpr TPageRow kPages[] = {
    {PcMain, "TbSMeasure", "Odczyty (F2)"},
    {PcMain, "TbSConfig", "Konfiguracja (F3)"},
    {PcMain, "TbSConfigurator", "Asystent konfiguracji (F3)"},
    {PcMain, "TbSCalibration", "Kalibracja (F4)"},
    {PcMain, "TbSSchema", "Schemat (F5)"},
    {PcMain, "TbSDiagnostic", "Diagnostyka (F6)"},
    {PcMain, "TbSRecords", "Ewidencja (F7)"},
    {PcMain, "TbSTests", "TESTY"},
    {PcCalibration, "TbSCalAuto", "Autokalibracja (F8)"},
    {PcCalibration, "TbSCalModel", " Model1"},
    {PcCalibration, "TbSCalModel2", "Model2 (F9)"},
    {PcCalibration, "TbSCalMap", "Mapa (F10)"},
    {PcCalibration, "TbSCalCorrections", "Korekty (F11)"},
    {PcCalibration, "TbSCalAdaptation", "Adaptacja"},
    {PcDiagnostics, "TbSDgnOscyloskop", "Oscyloskop (Shift+F8)"},
    {PcDiagnostics, "TbSDgnErrorCodes", "Kody błędów (Shift+F9)"},
    {PcDiagnostics, "TbSDgnAdvance", "Zaawansowana"},
};
// clang-format on

// ---- Menu. Menus by index; a row is an item, a separator (no caption) or a submenu's entry.
enum EMenu : uint8_t { MFile, MDevice, MLang, MWindow, MHelp, MCalAutoPages, MenuCount };

struct TMenuDef {
    const char* Name;
    const char* Caption;
};

// clang-format off
constexpr TMenuDef kMenus[MenuCount] = {
    {"MenuFile", "&Plik"},   {"MenuDevice", "&Urządzenie"}, {"MenuLang", "&Język"},
    {"MenuWindow", "&Okno"}, {"MenuHelp", "Pomo&c"},        {"MnIWindowCalAutoPages", "wizard pages"},
};
// clang-format on

enum EItemFlag : uint8_t {
    FNone = 0,
    FHidden = 1,
    FDisabled = 2,
    FSeparator = 4,
    FSubmenu = 8,
    FCheckable = 16
};

struct TMenuRow {
    EMenu Menu;
    const char* Name;
    const char* Caption;
    const char* Shortcut;
    uint8_t Flags;
    void (TFormMain::*Handler)();  // nullptr: the feature that owns the item connects to it
    const char* MainSheet;         // window items: the main page to show
    const char* InnerSheet;        // and the sheet inside it
    const char* AltMainSheet;      // when the inner sheet's tab is hidden: the page instead
    const char* AltInnerSheet;
};

// clang-format off
constexpr TMenuRow kMenuRows[] = {
    {MFile, "MnIFilePrintSch", "Drukuj schemat...", "Ctrl+P", FNone, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MFile, "MnIFileSaveAs", "Zapisz konfigurację jako...", "Ctrl+S", FNone, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MFile, "MnIFileLoadCnf", "Wczytaj ustawienia z pliku...", "Ctrl+O", FNone, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MFile, "MnIFileFirmInfo", "Karta montażu...   (stare!)", "", FHidden | FDisabled, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MFile, "MnIFileSep1", "", "", FSeparator, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MFile, "MnIFileExit", "&Koniec", "Alt+F4", FNone, &TFormMain::MnIFileExitClick, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceConnect", "Połącz", "Ctrl+R", FNone, &TFormMain::MnIDeviceConnectClick, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceCOM_X", "COM ...", "Alt+0", FNone, &TFormMain::MnIDeviceCOM_XClick, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceStart", "&Start", "F9", FHidden | FDisabled, &TFormMain::MnIDeviceStartClick, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceStop", "&Stop", "", FHidden | FDisabled, &TFormMain::MnIDeviceStopClick, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceSep1", "", "", FSeparator, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceLock", "Zablokuj", "", FNone, &TFormMain::MnIDeviceLockClick, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceUnlock", "Odblokuj", "", FNone, &TFormMain::MnIDeviceUnlockClick, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceReset", "Przywróć ustawienia fabryczne / Reset", "", FNone, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceSep2", "", "", FSeparator, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceUpgradeFirmware", "Aktualizacja sterownika...", "", FNone, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MDevice, "MnIDeviceUpgradeInfo", "Przypomnienie o aktualizacji", "", FCheckable, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowFullScreen", "Pełny rozmiar", "", FNone, &TFormMain::MnIWindowFullScreenClick, nullptr, nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowRestoreScreen", "Przywróć rozmiar", "", FHidden, &TFormMain::MnIWindowRestoreScreenClick, nullptr, nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowSep1", "", "", FSeparator, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowMeasure", "O&dczyty ", "F2", FNone, nullptr, "TbSMeasure", nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowConfig", "&Konfiguracja", "F3", FNone, nullptr, "TbSConfig", nullptr, nullptr, nullptr},
    {MWindow, "MnIConfigurator", "Asystent &konfiguracji", "F3", FNone, nullptr, "TbSConfigurator", nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowCalAutoPages", "", "", FSubmenu | FHidden, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MCalAutoPages, "MnICalAutoPage1", "wizard page 1", "Alt+1", FNone, nullptr, "TbSConfigurator", "TbSConfEngine", nullptr, nullptr},
    {MCalAutoPages, "MnICalAutoPage2", "wizard page 2", "Alt+2", FNone, nullptr, "TbSConfigurator", "TbSConfGasElements", nullptr, nullptr},
    {MCalAutoPages, "MnICalAutoPage3", "wizard page 3", "Alt+3", FNone, nullptr, "TbSConfigurator", "TbSConfSwitching", nullptr, nullptr},
    {MCalAutoPages, "MnICalAutoPage4", "wizard page 4", "Alt+4", FNone, nullptr, "TbSConfigurator", "TbSConfAdvanced", nullptr, nullptr},
    {MCalAutoPages, "MnICalAutoPage5", "wizard page 5", "Alt+5", FNone, nullptr, "TbSConfigurator", "TbSConfVerify", nullptr, nullptr},
    {MCalAutoPages, "MnICalAutoPage6", "wizard page 6", "Alt+6", FNone, nullptr, "TbSConfigurator", "TbSConfAutoCal", nullptr, nullptr},
    {MCalAutoPages, "MnICalAutoPage7", "wizard page 7", "Alt+7", FNone, nullptr, "TbSConfigurator", "TbSConfFinish", nullptr, nullptr},
    {MWindow, "MnIWindowCalibration", "Kali&bracja", "F4", FNone, nullptr, "TbSCalibration", nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowSchema", "Sc&hemat", "F5", FNone, nullptr, "TbSSchema", nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowDiagnostic", "D&iagnostyka", "F6", FNone, nullptr, "TbSDiagnostic", nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowSep2", "", "", FSeparator, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowRecords", "Ewidencja", "F7", FHidden | FDisabled, nullptr, "TbSRecords", nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowSep3", "", "", FSeparator, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowCnfBasic", "Konfiguracja podstawowa", "Ctrl+F8", FNone, nullptr, "TbSConfig", "TbSKnfBasic", nullptr, nullptr},
    {MWindow, "MnIWindowCnfAdv", "Konfiguracja zaawansowana", "Ctrl+F9", FNone, nullptr, "TbSConfig", "TbSKnfAdvanced", nullptr, nullptr},
    {MWindow, "MnIWindowSep4", "", "", FSeparator, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowCalAuto", "Autokalibracja", "F8", FNone, nullptr, "TbSCalibration", "TbSCalAuto", "TbSConfigurator", "TbSConfAutoCal"},
    {MWindow, "MnIWindowCalModel", "Modelowanie", "F9", FNone, nullptr, "TbSCalibration", "TbSCalModel", "TbSCalibration", "TbSCalModel2"},
    {MWindow, "MnIWindowCalMap", "Mapa", "F10", FNone, nullptr, "TbSCalibration", "TbSCalMap", nullptr, nullptr},
    {MWindow, "MnIWindowCalCorrections", "Korekty", "F11", FHidden | FDisabled, nullptr, "TbSCalibration", "TbSCalCorrections", nullptr, nullptr},
    {MWindow, "MnIWindowSep5", "", "", FSeparator, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MWindow, "MnIWindowDgnOscyloskop", "Oscyloskop", "Shift+F8", FNone, nullptr, "TbSDiagnostic", "TbSDgnOscyloskop", nullptr, nullptr},
    {MWindow, "MnIWindowDgnTroubleCodes", "Kody błędów", "Shift+F9", FNone, nullptr, "TbSDiagnostic", "TbSDgnErrorCodes", nullptr, nullptr},
    {MWindow, "MnIWindowDgnAdvanced", "Zaawansowana", "Shift+F10", FNone, nullptr, "TbSDiagnostic", "TbSDgnAdvance", nullptr, nullptr},
    {MHelp, "MnIHelpAbout", "O programie...", "F1", FNone, &TFormMain::MnIHelpAboutClick, nullptr, nullptr, nullptr, nullptr},
    {MHelp, "MnIHelpDocs", "Dokumentacja", "", FNone, &TFormMain::MnIHelpDocsClick, nullptr, nullptr, nullptr, nullptr},
    {MHelp, "MnIHelpProtocolTrace", "Zapis protokołu…", "", FNone, &TFormMain::MnIHelpProtocolTraceClick, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on

// ---- Status bar notices, left to right after the copyright line (the fuel lamp sits between
// the lock notice and the device text).
struct TPanelRow {
    const char* Name;
    const char* Key;  // language key of the text; nullptr: fixed
    const char* Text;
    const char* Style;
};

// clang-format off
constexpr TPanelRow kPanels[] = {
    {"PnlStatus", "strComError", "Urządzenie niepodłączone", "color: rgb(255,0,0); font-weight: bold;"},
    {"PnlStatusVer", "strVerError", "Niekompatybilność wersji", "color: rgb(255,0,0); font-weight: bold;"},
    {"PnlStatusLock", nullptr, "Urządzenie zablokowane", "color: rgb(0,0,0); font-weight: bold;"},
};
// clang-format on

QString Str(const char* text) { return QString::fromUtf8(text); }

// The installation card: the File menu's item and the records page's button (both hidden as
// delivered) open the window, made on first use, filled from the controller's settings; the
// wizard's "RAPORT Z MONTAŻU..." (hidden as delivered too) previews the card's report as the
// window holds it.
void ConnectFirmInfo(QWidget* main, QAction* item, QWidget* recordsSheet, session::TLink& link) {
    auto window = [main, &link] {
        auto* card = main->findChild<TFrmFirmInfo*>(QStringLiteral("FrmFirmInfo"));
        if (!card) {
            card = new TFrmFirmInfo(main);
            card->ControllerRecord = [&link] { return link.Snapshot().Record; };
        }
        return card;
    };
    auto open = [window] { window()->exec(); };
    QObject::connect(item, &QAction::triggered, main, open);
    auto* button = new QPushButton(Str("Karta montażu"), recordsSheet);
    button->setObjectName(QStringLiteral("BtnEwiKartaMontazu"));
    QObject::connect(button, &QPushButton::clicked, main, open);
    if (auto* report = main->findChild<QPushButton*>(QStringLiteral("BtnConfReport")))
        QObject::connect(report, &QPushButton::clicked, main, [main, window] {
            TFrmFirmInfo* card = window();
            card->FormShow();
            records::PreviewCardReport(card->ReportCard(), main);
        });
}

}  // namespace

void TFormMain::BuildPages() {
    pgCMain_ = new TPageControl(this);
    pgCMain_->setObjectName("PgCMain");
    setCentralWidget(pgCMain_);
    pgCCalibration_ = new TPageControl;
    pgCCalibration_->setObjectName("PgCCalibration");
    pgCDiagnostyka_ = new TPageControl;
    pgCDiagnostyka_->setObjectName("PgCDiagnostyka");
    TPageControl* controls[] = {pgCMain_, pgCCalibration_, pgCDiagnostyka_};
    for (const TPageRow& row : kPages)
        sheets_.insert(Str(row.Name), controls[row.Control]->AddSheet(Str(row.Name), Str(row.Caption)));

    auto host = [](QWidget* sheet, QWidget* content) {
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    };
    host(pgCMain_->Sheet("TbSCalibration"), pgCCalibration_);
    host(pgCMain_->Sheet("TbSDiagnostic"), pgCDiagnostyka_);
    BuildConfigPage([&host](QWidget* sheet, QWidget* content) { host(sheet, content); });
    // The Model1 sheet: polling waits for its jobs and drags (as for the configuration page), its
    // edits mark the window.
    auto* model1 = new TModel1Page(*link_);
    host(Sheet("TbSCalModel"), model1);
    model1->SetPollTimerActive = configPage_->SetPollTimerActive;
    model1->PollTimerActive = configPage_->PollTimerActive;
    model1->SetModified = [this](bool modified) { SetModified(modified); };
    model1->IsModified = [this] { return Modified(); };
    SetPage("TbSCalModel", model1);
    // The Model2 sheet the same way; its write waits while an autocalibration runs.
    auto* model2 = new TModel2Page(*link_);
    host(Sheet("TbSCalModel2"), model2);
    model2->SetPollTimerActive = configPage_->SetPollTimerActive;
    model2->PollTimerActive = configPage_->PollTimerActive;
    model2->SetModified = [this](bool modified) { SetModified(modified); };
    model2->IsModified = [this] { return Modified(); };
    model2->AutocalBusy = [this] { return autocalActive_; };
    SetPage("TbSCalModel2", model2);
    // The corrections sheet the same way.
    auto* corrections = new TCorrectionsPage(*link_);
    host(Sheet("TbSCalCorrections"), corrections);
    corrections->SetPollTimerActive = configPage_->SetPollTimerActive;
    corrections->PollTimerActive = configPage_->PollTimerActive;
    corrections->SetModified = [this](bool modified) { SetModified(modified); };
    SetPage("TbSCalCorrections", corrections);
    BuildMapPage(model1, model2, host);
    BuildAutocalPages(model2, host);
    readings_ = new TReadingsPage(*link_);
    host(pgCMain_->Sheet("TbSMeasure"), readings_);
    SetPage("TbSMeasure", readings_);
    lamp_ = new TFuelLamp(*link_, this);
    connect(lamp_, &TFuelLamp::FuelSwitched, readings_, [this] { readings_->RefreshSwitchPanel(); });
    // Fuel-lamp clicks wait while the controller runs its autocalibration.
    lamp_->AutocalBusy = [this] {
        const TLinkState& link = link_->Snapshot().Link;
        const uint8_t work = link.WorkType;
        return link.LinkOk && autocalActive_ && (work == 3 || work == 6 || work == 7);
    };
    // The trouble-code sheet: polling waits for its reads.
    auto* troubleCodes = new TTroubleCodesPage(*link_);
    host(Sheet("TbSDgnErrorCodes"), troubleCodes);
    troubleCodes->SetPollTimerActive = configPage_->SetPollTimerActive;
    troubleCodes->PollTimerActive = configPage_->PollTimerActive;
    SetPage("TbSDgnErrorCodes", troubleCodes);
    // The advanced sheet: polling waits for its reads; its times follow the readings page's
    // injector choice.
    auto* advanced = new TAdvancedPage(*link_);
    host(Sheet("TbSDgnAdvance"), advanced);
    advanced->SetPollTimerActive = configPage_->SetPollTimerActive;
    advanced->PollTimerActive = configPage_->PollTimerActive;
    if (auto* injectors = readings_->findChild<QComboBox*>(QStringLiteral("CmbOdcInjDisplay")))
        advanced->SelectedInjector = [injectors] { return injectors->currentIndex(); };
    advanced->OpenInjectorTest = [this] { TFormInjTest::Open(*link_, this); };
    SetPage("TbSDgnAdvance", advanced);
    // The oscilloscope sheet: its samples follow the readings page's injector choice; a recording that
    // cannot be written is told on the status bar.
    auto* oscilloscope = new TOscilloscopePage(*link_);
    host(Sheet("TbSDgnOscyloskop"), oscilloscope);
    oscilloscope->SetPollTimerActive = configPage_->SetPollTimerActive;
    if (auto* injectors = readings_->findChild<QComboBox*>(QStringLiteral("CmbOdcInjDisplay")))
        oscilloscope->InjectorSelection = [injectors] { return std::max(0, injectors->currentIndex()); };
    oscilloscope->ShowStatus = [this](const QString& text) { statusBar()->showMessage(text, kOscStatusMs); };
    SetPage("TbSDgnOscyloskop", oscilloscope);
    // "Otwórz zapis...": a recording read back into the stopped sheet (a child of the sheet).
    new TOscReplay(*oscilloscope);
    // A diagnostics sheet chosen while the diagnostics page shows is entered: the trouble codes are
    // read, the emulator state too.
    pgCDiagnostyka_->Changed = [this](QWidget* sheet) {
        if (pgCMain_->ActiveSheet() == Sheet("TbSDiagnostic")) EnterSheet(sheet);
    };
}

void TFormMain::BuildConfigFiles() {
    configFiles_ = std::make_unique<TConfigFileActions>(*link_, this);
    configFiles_->SetTimersActive = [this](bool active) {
        configPage_->SetPollTimerActive(active);
        // The map timer runs only while the map sheet shows.
        const bool mapShown = pgCMain_->ActiveSheet() == Sheet("TbSCalibration") &&
                              pgCCalibration_->ActiveSheet() == Sheet("TbSCalMap");
        if (active && mapShown)
            timerMapa_->start();
        else
            timerMapa_->stop();
    };
    configFiles_->TimersActive = configPage_->PollTimerActive;
    configFiles_->ResetModified = [this] { ShowModified(false); };
    // A file written into the controller: its configuration is read back and every page shows it.
    configFiles_->Refresh = [this] {
        link_->Run([](session::TJobContext& c) { TDevData(c.Data(), c.Manager()).ReadConfiguration(); });
        for (TPage* page : pages_) page->Fill();
        EnterSheet(VisibleSheet());
        ShowModified(false);
    };
    // A settings file's model written from a model sheet is a file written into the controller too.
    if (auto* model1 = Sheet("TbSCalModel")->findChild<TModel1Page*>())
        model1->BackupBeforeFileWrite = [this] { return configFiles_->Backup(); };
    if (auto* model2 = Sheet("TbSCalModel2")->findChild<TModel2Page*>())
        model2->BackupBeforeFileWrite = [this] { return configFiles_->Backup(); };
    // The Model2 sheet's "Wczytaj model z pliku..." reads the model of the same files.
    if (auto* model2 = Sheet("TbSCalModel2")->findChild<TModel2Page*>())
        model2->ReadModelFile = [this](const QString& path) -> std::optional<TModel2Page::TModelFile> {
            const std::optional<config::TConfigFileLoad> load = configFiles_->LoadModel(path);
            if (!load) return std::nullopt;
            return TModel2Page::TModelFile{load->Record, load->HasModelPoints};
        };
    // The factory settings: the reset menu and the configuration page's button.
    configFiles_->FirstInjectorCode = [] {
        const auto& codes = CustomParameters().InjectorCodes;
        return codes.empty() ? uint8_t{0} : codes.front();
    };
    configPage_->WriteFactoryConfiguration = [this] { configFiles_->FactoryReset(); };
    // Yes to the injector-change question: the standard model, written. The model is read first, so
    // the bank correction goes back as the controller has it.
    if (auto* model1 = Sheet("TbSCalModel")->findChild<TModel1Page*>())
        configPage_->LoadStandardModel = [model1](uint8_t) {
            if (!model1->Read()) return;
            model1->LoadStandardSettings();
            model1->Write();
        };
    connect(Action("MnIDeviceReset"), &QAction::triggered, this, [this] { configFiles_->FactoryReset(); });
    connect(Action("MnIFileSaveAs"), &QAction::triggered, this, [this] { configFiles_->SaveAsClicked(); });
    connect(Action("MnIFileLoadCnf"), &QAction::triggered, this, [this] { configFiles_->LoadClicked(); });
}

void TFormMain::BuildMapPage(TModel1Page* model1, TModel2Page* model2,
                             const std::function<void(QWidget*, QWidget*)>& host) {
    auto* map = new TMapPage(*link_);
    host(Sheet("TbSCalMap"), map);
    map->SetPollTimerActive = configPage_->SetPollTimerActive;
    map->PollTimerActive = configPage_->PollTimerActive;
    // The calculated points go to the model sheet of the family, which is shown first (entering
    // it reads the model) and then takes them.
    map->ShowCalculated = [this, model1, model2](const std::vector<calibration::TPointMs>& points, bool fit) {
        if (SheetShown("TbSCalModel2")) {
            SwitchToWindowItem("TbSCalibration", "TbSCalModel2");
            model2->SetCalculated(points);
            if (fit) model2->FitToCalculated();
        } else {
            SwitchToWindowItem("TbSCalibration", "TbSCalModel");
            model1->SetCalculated(points);
            if (fit) model1->FitToCalculated();
        }
    };
    map->RefreshModel1 = [model1] { model1->Fill(); };
    map->ClearCalculated = [model1, model2] {
        model1->SetCalculated({});
        model2->SetCalculated({});
    };
    map->ShowMapSheet = [this] { SwitchToWindowItem("TbSCalibration", "TbSCalMap"); };
    // A model write that changed the model offers to clear the gas map collected with the old one;
    // queued, since the write may be part of leaving the sheet.
    const auto offer = [map] {
        QMetaObject::invokeMethod(
            map, [map] { map->OfferGasMapClear(); }, Qt::QueuedConnection);
    };
    model1->ModelWritten = offer;
    model2->ModelWritten = offer;
    // Adaptation: the map page's model buttons follow the Model2 page, whose tab "Adaptacja" reads
    // the map when opened; its corrections tab shows in the advanced view ("Widok zaawansowany").
    model2->ShowAdapting = [map](bool adapting) { map->SetAdapting(adapting); };
    model2->ReadMap = [map] { map->ReadMap(); };
    model2->AdvancedView = [this] {
        const auto* box = findChild<QCheckBox*>(QStringLiteral("ChBAdvancedView"));
        return box != nullptr && box->isChecked();
    };
    connect(timerMapa_, &QTimer::timeout, map, [this, map] {
        if (pgCMain_->ActiveSheet() == Sheet("TbSCalibration") &&
            pgCCalibration_->ActiveSheet() == Sheet("TbSCalMap"))
            map->AutoRead();
    });
    SetPage("TbSCalMap", map);
}

void TFormMain::BuildConfigPage(const std::function<void(QWidget*, QWidget*)>& host) {
    configPage_ = new TConfigPage(*link_);
    host(Sheet("TbSConfig"), configPage_);
    configPage_->SetInjectorCodes(CustomParameters().InjectorCodes);
    configPage_->SetPollTimerActive = [this](bool active) {
        if (active)
            timerek_->start();
        else
            timerek_->stop();
    };
    configPage_->PollTimerActive = [this] { return timerek_->isActive(); };
    configPage_->SetModified = [this](bool modified) { SetModified(modified); };
    configPage_->PressureSensorChanged = [this](uint8_t, const QString& info) {
        readings_->SetPressureSensorInfo(info);
    };
    SetPage("TbSConfig", configPage_);
}

void TFormMain::BuildMenu() {
    QMenu* menus[MenuCount] = {};
    for (int m = 0; m < MenuCount; ++m) {
        if (m == MCalAutoPages) continue;
        menus[m] = menuBar()->addMenu(Str(kMenus[m].Caption));
        menus[m]->setObjectName(kMenus[m].Name);
        menus[m]->menuAction()->setObjectName(QString("%1Item").arg(kMenus[m].Name));
    }
    connect(menus[MDevice], &QMenu::aboutToShow, this, &TFormMain::MenuDeviceClick);

    for (const TMenuRow& row : kMenuRows) {
        QMenu* menu = menus[row.Menu];
        QAction* action = nullptr;
        if (row.Flags & FSeparator) {
            action = menu->addSeparator();
        } else if (row.Flags & FSubmenu) {
            menus[MCalAutoPages] = menu->addMenu(Str(kMenus[MCalAutoPages].Caption));
            menus[MCalAutoPages]->setObjectName("MnIWindowCalAutoPagesMenu");
            action = menus[MCalAutoPages]->menuAction();
        } else {
            action = menu->addAction(Str(row.Caption));
            // Shortcuts also work while their menu is closed or hidden.
            addAction(action);
        }
        action->setObjectName(row.Name);
        actions_.insert(Str(row.Name), action);
        if (*row.Shortcut) action->setShortcut(QKeySequence(Str(row.Shortcut)));
        action->setVisible(!(row.Flags & FHidden));
        action->setCheckable(row.Flags & FCheckable);
        action->setEnabled(!(row.Flags & FDisabled));
        if (row.Handler) {
            const auto handler = row.Handler;
            connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        } else if (row.MainSheet) {
            const TMenuRow* r = &row;
            connect(action, &QAction::triggered, this, [this, r] {
                const bool innerHidden = r->InnerSheet && r->AltMainSheet && !SheetShown(r->InnerSheet);
                if (innerHidden)
                    SwitchToWindowItem(r->AltMainSheet, r->AltInnerSheet);
                else
                    SwitchToWindowItem(r->MainSheet, r->InnerSheet);
            });
        }
    }

    // One item per language, shown by the edition's mask; the language menu switches them.
    languageMenu_ = new langui::TLanguageMenu(LM(), this, this);
    languageMenu_->CreateItems(menus[MLang]);
    languageMenu_->Attach(menus[MLang]);
    languageMenu_->ShowItemsOfMask(CustomParameters().LanguageMask);
    ConnectLanguageHooks();
    // "Drukuj schemat...": the preview of the schema page's picture, printed or saved as PDF there.
    connect(Action("MnIFilePrintSch"), &QAction::triggered, this, [this] {
        const auto* schema = Sheet("TbSSchema")->findChild<app::TSchemaPage*>();
        records::PreviewSchemaReport(schema ? schema->Picture() : QImage(), this);
    });
    // The update reminder starts as the edition has it; a click toggles it.
    Action("MnIDeviceUpgradeInfo")->setChecked(CustomParameters().UpgradeReminderChecked);
    ConnectFirmInfo(this, Action("MnIFileFirmInfo"), Sheet("TbSRecords"), *link_);
}

void TFormMain::BuildStatusBar() {
    auto* field = new QLabel(this);
    field->setObjectName("StatusField");
    field->setText(QString::fromUtf8("Copyright © %1")
                       .arg(QString::fromStdString(TCustomParameters::EditionName(BuildEdition(), false))));
    // The notices on the right keep their room; the line gives way on a narrow window.
    field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(field, 1);
    for (const TPanelRow& row : kPanels) {
        auto* panel = new QLabel(this);
        panel->setObjectName(row.Name);
        panel->setText(row.Key ? QString::fromStdString(lang::Text(row.Key, row.Text)) : Str(row.Text));
        panel->setStyleSheet(Str(row.Style));
        panel->setVisible(false);
        statusBar()->addPermanentWidget(panel);
        panels_.insert(Str(row.Name), panel);
    }
    Panel("PnlStatus")->setVisible(true);
    statusBar()->addPermanentWidget(lamp_);
    auto* info = new QLabel("----", this);
    info->setObjectName("PnlStatusDeviceInfo");
    panels_.insert(info->objectName(), info);
    statusBar()->addPermanentWidget(info);
}

void TFormMain::RefreshPanelTexts() {
    for (const TPanelRow& row : kPanels)
        if (row.Key) Panel(row.Name)->setText(QString::fromStdString(lang::Text(row.Key, row.Text)));
}

void TFormMain::BuildTimers() {
    timerek_ = new QTimer(this);
    timerek_->setObjectName("Timerek");
    timerek_->setInterval(200);
    connect(timerek_, &QTimer::timeout, this, &TFormMain::PollTick);
    timerMapa_ = new QTimer(this);
    timerMapa_->setObjectName("TimerMapa");
    timerMapa_->setInterval(5000);  // the map page reads its map on each timeout
    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(60000);  // the update reminder counts its minutes on each timeout
}
