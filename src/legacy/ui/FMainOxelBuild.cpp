// The main window's parts built from tables: pages, menus, status bar and the language menu.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "legacy/pages/CalibrationPage.h"
#include "legacy/pages/DiagnosticsPage.h"
#include "legacy/ui/ConfigPage.h"
#include "legacy/ui/FMainOxel.h"
#include "legacy/ui/ReadingsPage.h"
#include "legacy/ui/SchemaSheet.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "settings/ui/LangPictures.h"
#include "settings/ui/LanguageMenu.h"
#include "widgets/PageControl.h"

namespace {

// Converts the tables' literals from UTF-8, since captions and fallback texts hold Polish letters;
// object names and shortcuts are plain ASCII and are read with fromLatin1 instead.
QString Str(const char* text) { return QString::fromUtf8(text); }

// The main pages in tab order.
struct TSheetRow {
    const char* Name;
    const char* Caption;
};
// The order here is PgCMain's tab order; each Name is the key in sheets_ and pages_, and the
// window items' MainSheet strings must match these names.
constexpr TSheetRow kSheets[] = {
    {"TbSMeasure", "Odczyty (F2)"},        {"TbSConfig", "Konfiguracja (F3)"},
    {"TbSCalibration", "Kalibracja (F4)"}, {"TbSSchema", "Schemat (F5)"},
    {"TbSDiagnostic", "Diagnostyka (F6)"},
};

// EMenu values index kMenus, kMenuNames and BuildMenu's local menus array, so the three must keep
// the same order and length.
enum EMenu { MFile, MDevice, MLanguage, MWindow, MHelp };
constexpr const char* kMenus[] = {"&Plik", "&Urządzenie", "&Język", "Okno", "Pomoc"};
constexpr const char* kMenuNames[] = {"MnIFile", "MnIDevice", "MnILang", "MnIWindow", "MnIHelp"};

// Bits of TMenuRow::Flags: an FSeparator row gets a separator action and skips shortcut,
// visibility and handler; an FHidden row is built and connected but not visible.
enum EFlags : uint8_t { FNone = 0, FHidden = 1, FSeparator = 2 };

// A row with a Handler calls that member when triggered; a row with a MainSheet is a window item;
// rows with neither, such as the exit and size items, are connected by name after the loop.
struct TMenuRow {
    EMenu Menu;
    const char* Name;
    const char* Caption;
    const char* Shortcut;
    uint8_t Flags;
    void (TFormMainOxel::*Handler)();
    const char* MainSheet;  // window items: the page to show
    // For "TbSCalibration" the index goes to TCalibrationPage::ShowSheet; for any other page it
    // picks the widget at that index in PgCKnf.
    int InnerSheet;         // and the sheet inside it (-1: none)
};

// clang-format off
constexpr TMenuRow kMenuRows[] = {
    {MFile, "MnIFilePrintSch", "Drukuj schemat...", "Ctrl+P", FNone, &TFormMainOxel::MnIFilePrintSchClick, nullptr, -1},
    {MFile, "MnIFileSaveAs", "Zapisz konfigurację jako...", "Ctrl+S", FNone, &TFormMainOxel::MnIFileSaveAsClick, nullptr, -1},
    {MFile, "MnIFileLoadCnf", "Wczytaj ustawienia z pliku...", "Ctrl+O", FNone, &TFormMainOxel::MnIFileLoadCnfClick, nullptr, -1},
    {MFile, "MnIFileFirmInfo", "Karta montażu", "", FHidden, &TFormMainOxel::MnIFileFirmInfoClick, nullptr, -1},
    {MFile, "MnIFileSep1", "", "", FSeparator, nullptr, nullptr, -1},
    {MFile, "MnIFileExit", "&Koniec", "Alt+F4", FNone, nullptr, nullptr, -1},
    {MDevice, "MnIDeviceConnect", "Połącz", "Ctrl+R", FNone, &TFormMainOxel::MnIDeviceConnectClick, nullptr, -1},
    {MDevice, "MnIDeviceCOM_X", "COM ...", "Alt+0", FNone, &TFormMainOxel::MnIDeviceCOM_XClick, nullptr, -1},
    {MWindow, "MnIWindowFullScreen", "Pełny rozmiar", "", FNone, nullptr, nullptr, -1},
    {MWindow, "MnIWindowRestoreScreen", "Przywróć rozmiar", "", FNone, nullptr, nullptr, -1},
    {MWindow, "MnIWindowSep1", "", "", FSeparator, nullptr, nullptr, -1},
    {MWindow, "MnIWindowMeasure", "O&dczyty", "F2", FNone, nullptr, "TbSMeasure", -1},
    {MWindow, "MnIWindowConfig", "&Konfiguracja", "F3", FNone, nullptr, "TbSConfig", -1},
    {MWindow, "MnIWindowCalibration", "Kali&bracja", "F4", FNone, nullptr, "TbSCalibration", -1},
    {MWindow, "MnIWindowSchema", "Sc&hemat", "F5", FNone, nullptr, "TbSSchema", -1},
    {MWindow, "MnIWindowDiagnostic", "D&iagnostyka", "F6", FNone, nullptr, "TbSDiagnostic", -1},
    {MWindow, "MnIWindowSep2", "", "", FSeparator, nullptr, nullptr, -1},
    {MWindow, "MnIWindowCalAuto", "Autokalibracja", "F8", FNone, nullptr, "TbSCalibration", oxel::TCalibrationPage::SheetAutocal},
    {MWindow, "MnIWindowCalModel", "Modelowanie", "F9", FNone, nullptr, "TbSCalibration", oxel::TCalibrationPage::SheetModel},
    {MWindow, "MnIWindowCalMap", "Mapa", "F10", FNone, nullptr, "TbSCalibration", oxel::TCalibrationPage::SheetMap},
    {MWindow, "MnIWindowSep3", "", "", FSeparator, nullptr, nullptr, -1},
    {MWindow, "MnIWindowCnfBasic", "Konfiguracja podstawowa", "F11", FNone, nullptr, "TbSConfig", 0},
    {MWindow, "MnIWindowCnfAdv", "Konfiguracja zaawansowana", "F12", FNone, nullptr, "TbSConfig", 1},
    {MHelp, "MnIHelpAbout", "O programie...", "F1", FNone, &TFormMainOxel::MnIHelpAboutClick, nullptr, -1},
};
// clang-format on

// The languages of the Language menu, in menu order: code and caption.
struct TLanguageRow {
    const char* Code;
    const char* Caption;
};
// Each Code is looked up with FindLanguage, and the found language's MenuItem becomes the item's
// object name.
constexpr TLanguageRow kLanguageRows[] = {
    {"PL", "Polski"}, {"EN", "Angielski"}, {"LT", "Litewski"}, {"RU", "Rosyjski"},
    {"CZ", "Czeski"}, {"DE", "Niemiecki"}, {"TR", "Turecki"},  {"HR", "Chorwacki"},
};

// The status panels with a fixed text (shown by the tick's rules).
struct TPanelRow {
    const char* Name;
    const char* Key;
    const char* Text;
    const char* Style;
};
// Key is the language text key and Text its fallback for lang::Text; both panels start hidden and
// RefreshCodeTexts re-texts them.
constexpr TPanelRow kPanels[] = {
    {"PnlStatusVer", "strVerError", "Niekompatybilność wersji", "color: rgb(255,0,0); font-weight: bold;"},
    {"PnlStatus", "strComError", " Błąd w komunikacji", "color: rgb(255,0,0); font-weight: bold;"},
};

// A click on a label calls back with the button.
class TClickFilter : public QObject {
public:
    // The filter is parented to the label it watches, so Qt deletes it together with that label.
    TClickFilter(QObject* parent, std::function<void(bool right)> click)
        : QObject(parent), click_(std::move(click)) {}

protected:
    // Only a mouse press is consumed: the callback gets true for the right button and false for
    // any other, and returning true keeps the press from the label; every other event goes to the
    // base filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
        click_(static_cast<QMouseEvent*>(event)->button() == Qt::RightButton);
        return true;
    }

private:
    std::function<void(bool right)> click_;
};

}  // namespace

// Looks up actions_ by object name; an unknown name gives nullptr. The map holds the menu title
// actions, items, separators and language items.
QAction* TFormMainOxel::Action(const char* name) const { return actions_.value(QString::fromLatin1(name)); }

QLabel* TFormMainOxel::Panel(const char* name) const { return panels_.value(QString::fromLatin1(name)); }

// Order matters: the sheets and their layouts come first because each page is added to
// Sheet(...)->layout(), and link_ must already exist since the pages take *link_.
void TFormMainOxel::BuildPages() {
    pgCMain_ = new TPageControl(this);
    pgCMain_->setObjectName("PgCMain");
    setCentralWidget(pgCMain_);
    for (const TSheetRow& row : kSheets) {
        QWidget* sheet = pgCMain_->AddSheet(row.Name, Str(row.Caption));
        sheets_.insert(row.Name, sheet);
        // The page widgets below are placed through this vertical layout, with 4-pixel margins.
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(4, 4, 4, 4);
    }
    readings_ = new oxel::ui::TReadingsPage(Sheet("TbSMeasure"));
    Sheet("TbSMeasure")->layout()->addWidget(readings_);
    readings_->OnFuelClick = [this](bool right) { FuelClick(right); };
    config_ = new oxel::ui::TConfigPage(*link_, Sheet("TbSConfig"));
    Sheet("TbSConfig")->layout()->addWidget(config_);
    // pgCKnf_ comes from the configuration page, so it is set only after config_ is built; window
    // items with an inner index switch through it.
    pgCKnf_ = config_->PgCKnf();
    // When the configuration page reports an injector count, the readings page is rebuilt for that
    // many injectors.
    config_->OnInjectorCount = [this](int count) { readings_->Rebuild(count); };
    auto* calibration = new oxel::TCalibrationPage(*link_, Sheet("TbSCalibration"));
    Sheet("TbSCalibration")->layout()->addWidget(calibration);
    schema_ = new oxel::ui::TSchemaSheet(Sheet("TbSSchema"));
    Sheet("TbSSchema")->layout()->addWidget(schema_);
    auto* diagnostics = new oxel::TDiagnosticsPage(*link_, Sheet("TbSDiagnostic"));
    Sheet("TbSDiagnostic")->layout()->addWidget(diagnostics);
    // The lambda reads dataFolder_ on each call, so a later change to the folder is seen by both
    // pages' Files() helpers.
    const auto folder = [this] { return QString::fromStdString(dataFolder_); };
    calibration->Files().DataFolder = folder;
    diagnostics->Files().DataFolder = folder;
    pages_.insert("TbSMeasure", readings_);
    pages_.insert("TbSConfig", config_);
    pages_.insert("TbSCalibration", calibration);
    pages_.insert("TbSDiagnostic", diagnostics);

    // On a tab change the page is found by the shown sheet's object name; a sheet without an entry
    // in pages_, such as the schema sheet, gets no Enter call.
    pgCMain_->Changed = [this](QWidget* sheet) {
        if (oxel::TOxelPage* page = pages_.value(sheet->objectName())) page->Enter();
    };
}

// Each top menu's menuAction is stored under its kMenuNames entry, so Action("MnIDevice") returns
// that menu's title action.
void TFormMainOxel::BuildMenu() {
    QMenu* menus[std::size(kMenus)];
    for (size_t i = 0; i < std::size(kMenus); ++i) {
        menus[i] = menuBar()->addMenu(Str(kMenus[i]));
        menus[i]->setObjectName(kMenuNames[i]);
        menus[i]->menuAction()->setObjectName(kMenuNames[i]);
        actions_.insert(kMenuNames[i], menus[i]->menuAction());
    }
    for (const TMenuRow& row : kMenuRows) {
        QMenu* menu = menus[row.Menu];
        // Separator rows still get an object name and an entry in actions_ before the row is
        // skipped.
        QAction* item = (row.Flags & FSeparator) ? menu->addSeparator() : menu->addAction(Str(row.Caption));
        item->setObjectName(row.Name);
        actions_.insert(row.Name, item);
        if (row.Flags & FSeparator) continue;
        // An empty Shortcut string leaves the item without a key; "Alt+0" and "F12" are parsed by
        // QKeySequence.
        if (*row.Shortcut) item->setShortcut(QKeySequence(QString::fromLatin1(row.Shortcut)));
        item->setVisible(!(row.Flags & FHidden));
        if (row.Handler) {
            const auto handler = row.Handler;
            connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        } else if (row.MainSheet) {
            const QString main = row.MainSheet;
            const int inner = row.InnerSheet;
            // The page switch runs first; when SwitchToWindowItem returns false or inner is -1,
            // nothing more happens. For example, F12 shows TbSConfig and then PgCKnf's widget 1,
            // while F8 shows TbSCalibration and then ShowSheet(SheetAutocal).
            connect(item, &QAction::triggered, this, [this, main, inner] {
                if (!SwitchToWindowItem(main) || inner < 0) return;
                if (main == "TbSCalibration")
                    static_cast<oxel::TCalibrationPage*>(pages_.value(main))->ShowSheet(inner);
                else
                    pgCKnf_->SwitchTo(pgCKnf_->widget(inner));
            });
        }
    }
    // The hidden card item still answers its shortcut-less call; the item only stays out of sight.
    connect(Action("MnIFileExit"), &QAction::triggered, this, &QWidget::close);
    // The two size items are wired straight to QWidget's maximize and restore slots.
    connect(Action("MnIWindowFullScreen"), &QAction::triggered, this, &QWidget::showMaximized);
    connect(Action("MnIWindowRestoreScreen"), &QAction::triggered, this, &QWidget::showNormal);
    // The port item names the current port.
    connect(menus[MDevice], &QMenu::aboutToShow, this, [this] {
        // The text is rebuilt each time the Device menu opens, so a port path P reads "COM ...
        // (P)" from the link's current snapshot.
        Action("MnIDeviceCOM_X")
            ->setText(QString("COM ... (%1)").arg(QString::fromStdString(link_->Snapshot().PortPath)));
    });

    // The languages Oxel offers.
    languageMenu_ = new langui::TLanguageMenu(LM(), this, this);
    // Each item is made checkable and put in actions_ before Attach hands the filled menu to
    // languageMenu_.
    for (const TLanguageRow& row : kLanguageRows) {
        const TLanguage* language = FindLanguage(row.Code);
        auto* item = menus[MLanguage]->addAction(Str(row.Caption));
        item->setObjectName(
            QString::fromUtf8(language->MenuItem.data(), static_cast<qsizetype>(language->MenuItem.size())));
        item->setCheckable(true);
        actions_.insert(item->objectName(), item);
    }
    languageMenu_->Attach(menus[MLanguage]);
}

// The callbacks are set on languageMenu_, so BuildMenu must run first to create it.
void TFormMainOxel::BuildLanguage() {
    languageMenu_->OnSchemaPicture = [this](const QImage* schema) {
        // Oxel's language folder may leave the pictures to the folder above it.
        QImage shared;
        // When the language brings no schema picture, LangFolder is pointed at its parent for one
        // LoadLangPicture try; if that also fails, SetPicture receives nullptr. shared outlives
        // the SetPicture call, so the pointer stays valid there.
        if (!schema) {
            TLM& languages = LM();
            const std::filesystem::path own = languages.LangFolder;
            languages.LangFolder = own.parent_path();
            if (langui::LoadLangPicture(languages, shared, "schema", ".jpg")) schema = &shared;
            // The folder is restored whether or not the load succeeded, so later loads still use
            // Oxel's own folder.
            languages.LangFolder = own;
        }
        schema_->SetPicture(schema);
    };
    languageMenu_->OnCodeTexts = [this] { RefreshCodeTexts(); };
    // After a language change every page in Pages() gets LanguageChanged.
    languageMenu_->OnRefresh = [this] {
        for (oxel::TOxelPage* page : Pages()) page->LanguageChanged();
    };
}

// Permanent widgets appear in the order added: version error, communication error, fuel state,
// device info.
void TFormMainOxel::BuildStatusBar() {
    for (const TPanelRow& row : kPanels) {
        auto* panel = new QLabel(Str(row.Text), this);
        panel->setObjectName(row.Name);
        panel->setStyleSheet(Str(row.Style));
        panel->setVisible(false);
        statusBar()->addPermanentWidget(panel);
        panels_.insert(row.Name, panel);
    }
    auto* fuel = new QLabel(this);
    fuel->setObjectName("PnlStatusFuel");
    fuel->setAlignment(Qt::AlignCenter);
    fuel->setMinimumWidth(110);
    fuel->setCursor(Qt::PointingHandCursor);
    // A left click sends FuelClick(false) and a right click FuelClick(true), as the readings
    // page's fuel click does.
    fuel->installEventFilter(new TClickFilter(fuel, [this](bool right) { FuelClick(right); }));
    statusBar()->addPermanentWidget(fuel);
    panels_.insert(fuel->objectName(), fuel);
    auto* info = new QLabel(QStringLiteral("----"), this);
    info->setObjectName("PnlStatusDeviceInfo");
    statusBar()->addPermanentWidget(info);
    panels_.insert(info->objectName(), info);
}

// Requires BuildStatusBar to have created the panels, since Panel returns nullptr for a missing
// name; a missing language text falls back to the table's Polish text.
void TFormMainOxel::RefreshCodeTexts() {
    for (const TPanelRow& row : kPanels)
        Panel(row.Name)->setText(QString::fromStdString(lang::Text(row.Key, row.Text)));
}
