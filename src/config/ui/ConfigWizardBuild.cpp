// Construction of the wizard's steps: one row per control of the pages that edit the
// configuration, bound to its configuration key, in the order the installer reads them.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

#include "config/InjectorTables.h"
#include "config/Wizard.h"
#include "config/ui/ConfigWizard.h"
#include "config/ui/WizardLiveDisplays.h"
#include "widgets/PageControl.h"

namespace {

using config::EWizardPage;

// How BuildStepPage treats each kind. Section, Bevel, Panel and End only shape the layout and
// never get a unit label. Check, List and Number open a new grid row. Beside, Button and Note take
// the next free column of the row opened last, so on each page they must follow an entry that
// opened one.
enum class EKind : uint8_t {
    Section,  // a bold line over the rows that follow
    List,     // label, list, unit
    Check,    // a box across the row, or before the controls Beside it
    Number,   // label, whole number, unit
    Beside,   // a list on the row of the control above
    Button,   // a button on the row of the control above
    Note,     // a label on the row of the control above, filled by the wizard
    Panel,    // the rows that follow, up to End, sit in a panel of their own (shown and hidden as one)
    End,      // the end of the panel
    Bevel,    // a line across the step
};

// One entry of kRows. BuildStepPage walks the whole table for each page and keeps only the entries
// whose Page matches, so the table's order within a page is the order of rows and columns on
// screen.
struct TRow {
    EWizardPage Page;
    EKind Kind;
    // Every other part of the wizard finds this widget with findChild by this name. The label and
    // unit names are also derived from it by dropping its first three letters.
    const char* Control;  // objectName
    // List, Number and Beside entries all carry a key, because BuildStepPage hands it to fields_
    // without a check. A Check entry without one gets a plain QCheckBox that fields_ does not
    // hold.
    const char* Key;      // configuration key (nullptr: not bound)
    const char* Caption;
    // When set, a label with this text goes into the next column after the control. This holds
    // even on Beside entries, where it can carry words between two lists, as "i obciążenie
    // (benzyna) >" does.
    const char* Unit = nullptr;
    // Without it the name is LabelName(Control) plus "Unit"; for example "CmBConfNomTred" gives
    // "LblConfNomTredUnit".
    const char* UnitName = nullptr;  // the unit label's name when it is not Lbl...Unit
};

using K = EKind;
using P = EWizardPage;

// clang-format off
const TRow kRows[] = {
    {P::Engine, K::List, "CmBConfInjCount", "InjSW", "Ilość wtryskiwaczy"},
    {P::Engine, K::Number, "YEdConfCubicCap", "EngineCubicCapacity", "Pojemność skokowa", "[cm3]"},
    {P::Engine, K::List, "CmBConfInjSystemType", "InjSystemType", "Typ układu wtryskowego"},
    {P::Engine, K::Button, "BtnConfCheckInjSystem", nullptr, "Wykryj"},
    {P::Engine, K::Note, "LblConfSysInj", nullptr, ""},
    {P::Engine, K::Note, "LblConfSysInj2", nullptr, ""},
    {P::Engine, K::List, "CmBConfEngineType", "EngineType", "Typ silnika"},
    {P::Engine, K::Number, "YEdConfPower", "Power", "Moc", "[kW]"},
    {P::Engine, K::Note, "LblConfPowerHP", nullptr, ""},
    {P::Engine, K::List, "CmBConfNozzles", "NozzleSize", "Zamontowane dysze", "[mm]"},
    {P::Engine, K::Note, "LblConfSugNozzle", nullptr, ""},

    {P::GasElements, K::List, "CmBConfInjType", "InjTypeName", "Typ wtryskiwaczy gazowych"},
    {P::GasElements, K::Button, "SpBConfPhotoInj", nullptr, "Zdjęcie"},
    {P::GasElements, K::List, "CmBConfPressSensType", "PressureSensorType", "Typ czujnika ciśnienia"},
    {P::GasElements, K::Button, "SpBConfPhotoPress", nullptr, "Zdjęcie"},
    {P::GasElements, K::Check, "ChBConfPressSensInFlow", "GasTempSensorInFlow", "Czujnik temperatury gazu w przepływie"},
    {P::GasElements, K::List, "CmBConfLevSensType", "ReserveType", "Typ czujnika poziomu gazu"},
    {P::GasElements, K::Button, "BtnConfLevSensConfig", nullptr, "Konfiguracja..."},
    {P::GasElements, K::List, "CmBConfRPMSourceType", "RPMSourceType", "Źródło impulsów obrotów"},
    {P::GasElements, K::List, "CmBConfRPMSource", "RPMsource", "Typ układu zapłonowego"},
    {P::GasElements, K::Check, "ChBConfRPMNotConnected", "RPMWireNotConnect", "Przewód obrotów nie podłączony"},
    {P::GasElements, K::Check, "ChBConfLambda", nullptr, "Podłączona sonda LAMBDA"},
    {P::GasElements, K::Panel, "PnlConfLambdaTypeVal", nullptr, ""},
    {P::GasElements, K::List, "CmBConfLambdaType", "LambdaType", "Typ"},
    {P::GasElements, K::End, nullptr, nullptr, ""},
    {P::GasElements, K::List, "CmBConfRedType", "RedType", "Typ reduktora"},
    {P::GasElements, K::Button, "SpBConfPhotoRed", nullptr, "Zdjęcie"},

    {P::Switching, K::Section, "LblConfSwToGas", nullptr, "Przełączenie na gaz"},
    {P::Switching, K::List, "CmBConfNomTred", "T", "Temperatura przełączenia", "[°C]"},
    {P::Switching, K::Check, "ChBConfRaisingTswitching", "RisingT", "Podwyższanie temperatury przełączenia, gdy Tgaz<10°C"},
    {P::Switching, K::List, "CmBConfNomRPM", "RPM", "Obroty przełączenia", "[obr/min]"},
    {P::Switching, K::List, "CmBConfEmulatorSwitchDelay", "EmulatorSwitchDelay", "Czas załączania pojedynczego emulatora", "[sekund]"},
    {P::Switching, K::Check, "ChBConfGasInjectorsHeating", "GasInjHeating", "Rozgrzewanie wtryskiwaczy gazowych dla Tred<"},
    {P::Switching, K::Beside, "CmBConfMinTredForGasInjctorsHeatingProcess", "MinTredForGasInjHeating", "", "[°C]"},
    {P::Switching, K::Check, "ChBConfFuelOverlap", "FuelOverlap", "Nakładanie faz"},
    {P::Switching, K::Beside, "CmBConfFuelOverlapCycles", "MaxCyclesMixedFuel", "", "[cykli]"},
    {P::Switching, K::Beside, "CmBConfFuelOverlapTime", "MaxTimeMixedFuel", "", "[ms]"},
    {P::Switching, K::Panel, "PnlConfSwitchToPetrol", nullptr, ""},
    {P::Switching, K::Section, "LblConfSwToPetrol", nullptr, "Przełącz na benzynę gdy:"},
    {P::Switching, K::List, "CmBConfLowPressThreshold", "LowPT", "ciśnienie mniejsze od", "[bara]"},
    {P::Switching, K::List, "CmBConfLowPressDelay", "LowPD", "przez", "[sekund]"},
    {P::Switching, K::Check, "ChBConfTuningMode", "TuningMode", "Wtryskiwacze benzynowe ciągle otwarte"},
    {P::Switching, K::End, nullptr, nullptr, ""},
    {P::Switching, K::Section, "LblConfSwToPetrolAuto", nullptr, "Przełącz na benzynę z automatycznym powrotem na gaz gdy:"},
    {P::Switching, K::Check, "ChBConfLowRPMReturnToPetrol", "RPM<", "RPM <"},
    {P::Switching, K::Beside, "CmBConfLowRPMReturnToPetrol", "RPM<val", ""},
    {P::Switching, K::Check, "ChBConfHighRPMReturnToPetrol", "RPM>", "RPM >"},
    {P::Switching, K::Beside, "CmBConfHighRPMReturnToPetrol", "RPM>val", ""},
    {P::Switching, K::Check, "ChBConfHighLoadReturnToPetrol", "LoadP>", "Obciążenie (benzyna)>"},
    {P::Switching, K::Beside, "CmBConfHighLoadReturnToPetrol", "LoadP>val", ""},
    {P::Switching, K::Check, "ChBConfLowTgasReturnToPetrol", "Tgas<", "Tgaz <"},
    {P::Switching, K::Beside, "CmBConfLowTgasReturnToPetrol", "Tgas<val", "", "i obciążenie (benzyna) >"},
    {P::Switching, K::Beside, "CmBConfHighLoadPetrolForTgasReturnToPetrol", "Tgas<&Load_Lval", "", "[%]", "LblConfHighLoadPetrolForTgasReturnToPetrol"},
    {P::Switching, K::Check, "ChBConfLowTredAndHighLoadReturnToPetrol", "Tred<&Load", "Tred <"},
    {P::Switching, K::Beside, "CmBConfLowTredForTredLoadReturnToPetrol", "Tred<&Load_Tredval", "", "i obciążenie (benzyna) >", "LblBConfLowTredForTredLoadReturnToPetrolUnit"},
    {P::Switching, K::Beside, "CmBConfHighLoadPetrolForTredReturnToPetrol", "Tred<&Load_Lval", "", "[%]", "LblConfHighLoadPetrolForTredReturnToPetrol"},

    {P::Advanced, K::Check, "ChBConfNonSequential", "NoSeqential", "Niesekwencyjny wtrysk benzyny"},
    {P::Advanced, K::Check, "ChBConfMicroInjection", "MicroInjection", "Silnik z dotryskami benzyny"},
    {P::Advanced, K::Beside, "CmBConfMicroInjTime", "MicroInjectionTime", "", "[ms]"},
    {P::Advanced, K::Check, "ChBConfPetrolInjPlusControl", "PetrolInjPlusControl", "Wtryskiwacze benzynowe sterowane plusem"},
    {P::Advanced, K::Check, "ChBConfExternalEmulator", "ExternalEmulator", "Zewnętrzny emulator wtryskiwaczy benzynowych"},
    {P::Advanced, K::Bevel, "BvlConfAdvanced2", nullptr, ""},
    {P::Advanced, K::Panel, "PnlConfSemiSeqGasControl", nullptr, ""},
    {P::Advanced, K::Check, "ChBConfSemiSeqGasControl", "SemiGasControl", "Półsekwencyjne sterowanie gazem"},
    {P::Advanced, K::Note, "LblConfSemiSeqGasControl", nullptr, "(SAMOCHODY BEZ OBD)"},
    {P::Advanced, K::End, nullptr, nullptr, ""},
    {P::Advanced, K::Bevel, "BvlConfAdvanced3", nullptr, ""},
    {P::Advanced, K::Check, "ChBConfCapTieEnabled", "CapTieEnabled", "Pomiar z przerwaniami"},
    {P::Advanced, K::Check, "ChBConfMasterMode", "MasterMode", "MASTER MODE"},
    {P::Advanced, K::Check, "ChBConfHemiEngine", "HemiEngine", "Silnik HEMI"},
    {P::Advanced, K::Check, "ChBConfAlwaysStartOnGas", "AlWorkOnGas", "Zawsze start na gazie"},
    {P::Advanced, K::Check, "ChBConfPreinjectionProcessDuringCutOff", "PreinjectionProcessDuringCutOff", "Kontrola ciśnienia na cut-off"},
    {P::Advanced, K::Beside, "CmBConfPressurePreinjectionProcessDuringCutOff", "MinPressDuringCuttOffForPreinjections", "", "[bar]"},
    {P::Advanced, K::Check, "ChBConfEnrichmentDuringCutOffForLowRPM", "PreinjectionsDuringCutOffForLowRPMEnabled", "Wzbogacanie na cut-off o wtrysk"},
    {P::Advanced, K::Beside, "CmBConfInjTimeForEnrichmentDuringCutOff", "InjTimeForEnrichmentDuringCutOff", "", "[ms] do", "LblConfInjTimeForEnrichmentDuringCutOff"},
    {P::Advanced, K::Beside, "CmBConfMaxRpmForEnrichmentDuringCutOff", "MaxRpmForEnrichmentDuringCutOff", "", "[obr/min]"},
    {P::Advanced, K::Check, "ChBConfMazdaIgnitionTypeCorr", "MazdaIgnitionTypeCorrEnabled", "Korekta dla zapłonu typu Mazda"},
    {P::Advanced, K::Beside, "CmBConfMazdaEnrichmentPercentage", "MazdaEnrichmentPercentage", "", "[%]", "LblConfMazdaCorrectionUnit"},
    {P::Advanced, K::Panel, "PnlConfPostValveDelay", nullptr, ""},
    {P::Advanced, K::List, "CmBConfPostValveDelay", "PostValveDelay", "Czas wcześniejszego otwarcia zaworów gazowych", "[sekund]"},
    {P::Advanced, K::End, nullptr, nullptr, ""},
    // Kept in the layout but never shown (see kHidden).
    {P::Advanced, K::Section, "LblConfAdvSkip", nullptr, "Pomiń"},
    {P::Advanced, K::Check, "ChBConfPreinjectionMode1", nullptr, "Tryb wtrysków wstępnych 1"},
    {P::Advanced, K::Check, "ChBConfSwitchSeqPetrol", nullptr, "Sekwencyjne przełączanie na benzynę"},
};

// Controls in the layout that never show; the last one is also disabled.
constexpr const char* kHidden[] = {"ChBConfCapTieEnabled",     "ChBConfAlwaysStartOnGas", "LblConfAdvSkip",
                                   "ChBConfPreinjectionMode1", "LblConfSysInj",           "LblConfSysInj2",
                                   "ChBConfSwitchSeqPetrol"};

// The steps: sheet, caption, the group's name and caption.
struct TStep {
    // The tab's objectName, given to TPageControl::AddSheet together with Caption.
    const char* Sheet;
    const char* Caption;
    // The group box's objectName. The AutoCal entry has none, and Build puts nothing on that
    // sheet.
    const char* Group;
    const char* GroupCaption;
    // BuildStepPage adds the summary only when this is non-null, while BuildVerify adds the Verify
    // one without checking.
    const char* Memo;  // the summary beside it, when it has one
};
// Build adds one tab per entry in this order. So an entry's index is the sheet's index in sheets_
// and the page number BuildStepPage filters kRows by. BuildVerify and BuildFinish read entries 4
// and 6 directly, so those positions must stay Verify and Finish.
const TStep kSteps[config::WizardPageCount] = {
    {"TbSConfEngine", "Silnik", "GrBConfCarData", " Wprowadź dane samochodu ", nullptr},
    {"TbSConfGasElements", "Instalacja", "GrBConfGasElements", " Wprowadź dane o elementach instalacji gazowej ", "MemConfGasDetails"},
    {"TbSConfSwitching", "Przełączanie", "GrBConfSwitching", " Konfiguracja sterownika - Warunki przełączania ", "MemConfSwitchDetails"},
    {"TbSConfAdvanced", "Zaawansowane", "GrBConfAdvanced", " Konfiguracja sterownika - Zaawansowana ", "MemConfAdvDetails"},
    {"TbSConfVerify", "Weryfikacja", "GrBConfVerify", " Weryfikacja ustawień ", "MemConfVerifyDetails"},
    {"TbSConfAutoCal", "Autokalibracja", nullptr, nullptr, nullptr},
    {"TbSConfFinish", "Koniec", "GrBConfFinish", " Gotowe ", nullptr},
};
// clang-format on

QString Str(const char* text) { return QString::fromUtf8(text); }

// Lists of codes whose items the wizard adds itself (the edition's injectors and sensors).
bool IsCodeList(const char* key) {
    // Compared as string_view, so the text is matched rather than the pointer. A null key is not
    // allowed here.
    const std::string_view k = key;
    return k == "InjTypeName" || k == "PressureSensorType";
}

// Every label gets an objectName because the rules find labels by name to enable them or read
// their text. One such name is "Lbl" plus a list's name after its first three letters.
QLabel* Label(const QString& name, const char* caption, QWidget* parent) {
    auto* label = new QLabel(Str(caption), parent);
    label->setObjectName(name);
    return label;
}

// The read-only summary beside a step, in its panel ("MemConfGasDetails" in
// "PnlConfGasDetailsResize"), at most 340 pixels wide.
QPlainTextEdit* Memo(const char* name, QWidget* sheet) {
    auto* panel = new QWidget(sheet);
    // For example, "MemConfGasDetails" drops "Mem" and becomes "PnlConfGasDetailsResize".
    panel->setObjectName(QStringLiteral("Pnl") + Str(name).mid(3) + QStringLiteral("Resize"));
    // Between 260 and 340 pixels the panel follows the sheet's width, and the group beside it,
    // added with stretch 1, takes the rest.
    panel->setMinimumWidth(260);
    panel->setMaximumWidth(340);
    auto* memo = new QPlainTextEdit(panel);
    memo->setObjectName(Str(name));
    // Read-only, so the user can select and scroll the summary but cannot edit it.
    memo->setReadOnly(true);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    // Only the memo is returned; callers reach the panel through parentWidget() to put it in the
    // sheet's layout.
    return memo;
}

// The steps' tab pictures: the step's number in a green disc.
QIcon StepIcon(int number) {
    // The picture is 20 by 20 pixels on a transparent background, so only the disc shows on the
    // tab.
    constexpr int kSize = 20;
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 128, 64));
    // The disc is inset one pixel on each side, 18 pixels across, so the antialiased edge is not
    // clipped at the pixmap's border.
    painter.drawEllipse(1, 1, kSize - 2, kSize - 2);
    painter.setPen(Qt::white);
    QFont bold = painter.font();
    bold.setBold(true);
    bold.setPixelSize(12);
    painter.setFont(bold);
    // The number is centered over the whole pixmap, which is also the disc's center.
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(number));
    return QIcon(picture);
}

// "CmBConfNomRPM" -> "LblConfNomRPM": the label of a control.
QString LabelName(const char* control) { return QStringLiteral("Lbl") + Str(control).mid(3); }

}  // namespace

// The order of steps matters here. The tabs must exist before the pages are built into sheets_.
// Every page must exist before kHidden and the disabled box are looked up by name.
// AlignLabelColumns runs last because it reads the grids the page builders register in
// labelGrids_.
void TConfigWizard::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    steps_ = new TPageControl(this);
    steps_->setObjectName(QStringLiteral("PgCConfWizard"));
    for (const TStep& step : kSteps) {
        sheets_.push_back(steps_->AddSheet(Str(step.Sheet), Str(step.Caption)));
        // Right after AddSheet, count() is the new tab's number counted from one. So the first
        // tab's icon shows 1, and its index is count() minus one.
        steps_->setTabIcon(steps_->count() - 1, StepIcon(steps_->count()));
    }
    // Stretch 1 gives the tabs all the height that the navigation bar below does not take.
    outer->addWidget(steps_, 1);

    // The navigation bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PnlConfiguratorButtons"));
    auto* buttons = new QHBoxLayout(bar);
    // The navigation buttons share one look: they are not auto-default and are at least 110 pixels
    // wide.
    const auto button = [bar, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(Str(caption), bar);
        b->setObjectName(Str(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
        buttons->addWidget(b);
        return b;
    };
    prev_ = button("BtnConfWizPrev", "<  &WSTECZ  ");
    next_ = button("BtnConfWizNext", "  &DALEJ  >");
    next_->setDefault(true);
    buttons->addStretch(1);
    // Starts as the first of the seven steps listed in kSteps.
    counter_ = Label(QStringLiteral("PnlConfWizPageNum"), "(1/7)", bar);
    buttons->addWidget(counter_);
    buttons->addStretch(1);
    read_ = button("BtnConfReadConfig", "ODCZYTAJ");
    write_ = button("BtnConfWriteConfig", "ZAPISZ");
    outer->addWidget(bar);

    // The Engine page goes through BuildEngine, which adds its own groups above the car data and
    // builds page 0's rows inside.
    BuildEngine(sheets_[0]);
    // Pages from 1 up to Advanced are plain row pages built from kRows. The AutoCal sheet between
    // Verify and Finish gets nothing here.
    for (int page = 1; page <= static_cast<int>(EWizardPage::Advanced); ++page)
        BuildStepPage(page, sheets_[static_cast<size_t>(page)]);
    BuildVerify(sheets_[static_cast<size_t>(EWizardPage::Verify)]);
    // The interrupts box is hidden, so the write always switches them on.
    for (const char* name : kHidden) findChild<QWidget*>(QString::fromLatin1(name))->hide();
    // findChild's result is used without a check, so the box must exist; the last Advanced entries
    // of kRows create it.
    findChild<QWidget*>(QStringLiteral("ChBConfSwitchSeqPetrol"))->setEnabled(false);
    BuildFinish(sheets_[static_cast<size_t>(EWizardPage::Finish)]);
    AlignLabelColumns();
}

// For each page, this finds the widest single-column widget in column 0 across every grid that
// page registered, then gives that width to column 0 of all the page's grids as a minimum. For
// example, labels 150 and 210 pixels wide, one in a panel and one in the group, leave both first
// columns 210 pixels wide.
void TConfigWizard::AlignLabelColumns() {
    // A step's panels have grids of their own: their first columns take the widest label of the
    // step, so that the lists of the step line up.
    for (int page = 0; page < config::WizardPageCount; ++page) {
        int widest = 0;
        for (const auto& [p, grid] : labelGrids_) {
            if (p != page) continue;
            for (int i = 0; i < grid->count(); ++i) {
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                // Widgets spanning several columns, such as sections, panels and bevel lines, are
                // left out. Check boxes sit alone in column 0 and count just like labels.
                if (column == 0 && columns == 1 && grid->itemAt(i)->widget())
                    widest = std::max(widest, grid->itemAt(i)->widget()->sizeHint().width());
            }
        }
        // A page with no widget in column 0 keeps widest at 0, which leaves its grids' first
        // columns as they are.
        for (const auto& [p, grid] : labelGrids_)
            if (p == page) grid->setColumnMinimumWidth(0, widest);
    }
}

// Builds one page's group from kRows using a small state machine. grid and parent say where rows
// go, and row is the last row used in that grid. stepRow remembers the panel's row in the group's
// grid, and column is the next free column of the current row.
QWidget* TConfigWizard::BuildStepPage(int page, QWidget* sheet) {
    const TStep& step = kSteps[page];
    auto* layout = new QHBoxLayout(sheet);
    auto* group = new QGroupBox(Str(step.GroupCaption), sheet);
    group->setObjectName(Str(step.Group));
    auto* stepGrid = new QGridLayout(group);
    // Starts in the group's own grid; a Panel entry switches to that panel's grid and End switches
    // back.
    QGridLayout* grid = stepGrid;
    QWidget* parent = group;
    // Rows are pre-incremented, so -1 makes the first row 0.
    int row = -1;
    int stepRow = -1;
    int column = 0;
    for (const TRow& r : kRows) {
        if (static_cast<int>(r.Page) != page) continue;
        QWidget* control = nullptr;
        switch (r.Kind) {
            case EKind::Panel: {
                auto* panel = new QWidget(group);
                panel->setObjectName(Str(r.Control));
                // The panel takes a whole row of the group's grid, seven columns wide, so all its
                // rows show and hide together.
                stepGrid->addWidget(panel, ++row, 0, 1, 7);
                // Saved so End can resume numbering below the panel in the group's grid.
                stepRow = row;
                grid = new QGridLayout(panel);
                grid->setContentsMargins(0, 0, 0, 0);
                // Column 6 takes the spare width, so columns 0 to 5 keep their natural widths. The
                // grid the loop ends in gets the same setting after the loop.
                grid->setColumnStretch(6, 1);
                // Registered now, because the panel's grid is left behind at End and would
                // otherwise never reach labelGrids_.
                labelGrids_.emplace_back(page, grid);
                parent = panel;
                // Each panel's grid numbers its own rows from 0.
                row = -1;
                continue;
            }
            // Panels do not nest: End always returns to the group's grid at the panel's row, so
            // the next row goes below the panel.
            case EKind::End:
                grid = stepGrid;
                parent = group;
                row = stepRow;
                continue;
            case EKind::Bevel: {
                auto* line = new QFrame(group);
                line->setObjectName(Str(r.Control));
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Sunken);
                // The line spans all seven columns of the grid it is placed in.
                grid->addWidget(line, ++row, 0, 1, 7);
                continue;
            }
            case EKind::Section: {
                QLabel* section = Label(Str(r.Control), r.Caption, parent);
                QFont bold = section->font();
                bold.setBold(true);
                section->setFont(bold);
                // Sections span six columns, leaving the stretching column 6 free.
                grid->addWidget(section, ++row, 0, 1, 6);
                continue;
            }
            case EKind::Check:
                // A box with a key is made and held by fields_. Without a key, as with
                // ChBConfLambda, it is a plain box that fields_ does not hold.
                control = r.Key ? static_cast<QWidget*>(fields_.AddCheck(r.Key, r.Control, r.Caption, parent))
                                : new QCheckBox(Str(r.Caption), parent);
                // The name is set again here so that both branches end with the table's name.
                control->setObjectName(Str(r.Control));
                grid->addWidget(control, ++row, 0);
                // A Beside or Note after a box starts at column 1. For example, ChBConfFuelOverlap
                // sits at 0, its cycles list at 1, "[cykli]" at 2, the time list at 3 and "[ms]"
                // at 4.
                column = 1;
                break;
            case EKind::List:
            case EKind::Number:
                // The caption goes into a label at column 0 named by LabelName; the rules use that
                // name to enable the label together with its list.
                grid->addWidget(Label(LabelName(r.Control), r.Caption, parent), ++row, 0);
                // Numbers, code lists and plain lists come from three different fields_ methods,
                // and IsCodeList decides the list kind from the key.
                if (r.Kind == EKind::Number)
                    control = fields_.AddNumber(r.Key, r.Control, parent);
                else if (IsCodeList(r.Key))
                    control = fields_.AddCodeList(r.Key, r.Control, parent);
                else
                    control = fields_.AddList(r.Key, r.Control, parent);
                grid->addWidget(control, row, 1);
                // Column 2 is for the unit or whatever follows on the row. For example,
                // CmBConfInjSystemType has no unit, so its Button lands at 2 and its two Notes at
                // 3 and 4.
                column = 2;
                break;
            case EKind::Beside:
                control = fields_.AddList(r.Key, r.Control, parent);
                // A Beside entry is always a plain list from fields_, placed in the next free
                // column of the row above.
                grid->addWidget(control, row, column++);
                break;
            case EKind::Button: {
                auto* button = new QPushButton(Str(r.Caption), parent);
                button->setObjectName(Str(r.Control));
                button->setAutoDefault(false);
                grid->addWidget(button, row, column++);
                break;
            }
            // A Note starts with its caption, often empty, and is filled later by name, as
            // ShowEngineNotes does with LblConfPowerHP and LblConfSugNozzle.
            case EKind::Note: grid->addWidget(Label(Str(r.Control), r.Caption, parent), row, column++); break;
        }
        // Only Check, List, Number, Beside, Button and Note entries reach this point; the other
        // kinds continue the loop earlier.
        if (r.Unit) {
            // For example, "CmBConfPostValveDelay" yields "LblConfPostValveDelayUnit", a name the
            // emulator rule hides.
            const QString unitName = r.UnitName ? Str(r.UnitName) : LabelName(r.Control) + "Unit";
            grid->addWidget(Label(unitName, r.Unit, parent), row, column++);
        }
    }
    // Every page in kRows closes its panels, so this is the group's grid, registered alongside the
    // panel grids.
    grid->setColumnStretch(6, 1);
    labelGrids_.emplace_back(page, grid);
    // The Installation page gets the live readings below its rows, across six columns.
    if (page == static_cast<int>(EWizardPage::GasElements)) {
        liveInstallation_ = new TWizardLiveDisplays(TWizardLiveDisplays::EKind::Installation, group);
        grid->addWidget(liveInstallation_, ++row, 0, 1, 6);
    }
    // The stretch below the last row keeps the rows at the top of the group.
    grid->setRowStretch(row + 1, 1);
    layout->addWidget(group, 1);
    // The Engine entry has no memo, so page 0's group stands alone on its container.
    if (step.Memo) {
        memos_.push_back(Memo(step.Memo, sheet));
        layout->addWidget(memos_.back()->parentWidget());
    }
    // The group is returned, and BuildEngine reaches its container through parentWidget().
    return group;
}

// Stacks three groups on the first sheet: the quick-settings buttons, the LPG/CNG choice, and the
// car data. The car data is built by BuildStepPage for page 0 on a container of its own, which
// takes the remaining height.
QWidget* TConfigWizard::BuildEngine(QWidget* sheet) {
    auto* layout = new QVBoxLayout(sheet);
    auto* quick = new QGroupBox(QStringLiteral(" Szybkie ustawienia "), sheet);
    quick->setObjectName(QStringLiteral("GrBConfQuickSettings"));
    auto* quickRow = new QHBoxLayout(quick);
    for (const auto& [name, caption] : {std::pair{"BtnConfLoadSettings", "Odczyt z pliku..."},
                                        std::pair{"BtnConfFactorySettings", "Ustawienia fabryczne"},
                                        std::pair{"BtnConfUpgrade", "Aktualizacja sterownika"},
                                        std::pair{"BtnConfDocs", "Dokumentacja..."}}) {
        auto* b = new QPushButton(Str(caption), quick);
        b->setObjectName(Str(name));
        b->setAutoDefault(false);
        quickRow->addWidget(b);
    }
    quickRow->addStretch(1);
    layout->addWidget(quick);

    auto* fuel = new QGroupBox(QStringLiteral(" Wybierz typ paliwa alternatywnego "), sheet);
    fuel->setObjectName(QStringLiteral("GrBConfFuel"));
    auto* fuelRow = new QHBoxLayout(fuel);
    // The two radio buttons share one parent, so Qt keeps them mutually exclusive; neither is
    // checked here.
    for (const auto& [name, caption] :
         {std::pair{"RdBConfFuelLPG", "LPG"}, std::pair{"RdBConfFuelCNG", "CNG"}}) {
        auto* radio = new QRadioButton(Str(caption), fuel);
        radio->setObjectName(Str(name));
        fuelRow->addWidget(radio);
    }
    fuelRow->addStretch(1);
    layout->addWidget(fuel);
    // BuildStepPage puts its own layout on the widget it receives. That is why a fresh container
    // is passed rather than the sheet, which already has a layout.
    QWidget* car = BuildStepPage(0, new QWidget(sheet));
    layout->addWidget(car->parentWidget(), 1);
    return car;
}

// The Verify page holds two notes, the live verification readings, the valve toggle and the
// summary panel. The summary is added without a check because kSteps' Verify entry has a memo.
QWidget* TConfigWizard::BuildVerify(QWidget* sheet) {
    auto* layout = new QHBoxLayout(sheet);
    auto* group = new QGroupBox(Str(kSteps[4].GroupCaption), sheet);
    group->setObjectName(Str(kSteps[4].Group));
    auto* column = new QVBoxLayout(group);
    column->addWidget(
        Label(QStringLiteral("LblConfVerifyNote"), "WERYFIKACJI DOKONAJ NA WOLNYCH OBROTACH", group));
    column->addWidget(Label(QStringLiteral("LblConfVerifyNext"),
                            "Jeśli wartości są poprawne, przejdź do następnego kroku", group));
    liveVerification_ = new TWizardLiveDisplays(TWizardLiveDisplays::EKind::Verification, group);
    column->addWidget(liveVerification_);
    // The gas valve switch: ON opens the valves, OFF closes them.
    auto* valveRow = new QHBoxLayout;
    valveRow->addWidget(Label(QStringLiteral("LblConfValve"), "ZAWÓR", group));
    valve_ = new QPushButton(QStringLiteral("OFF"), group);
    valve_->setObjectName(QStringLiteral("DpSConfValve"));
    // Checkable, so the button stays down between clicks; its text starts as OFF.
    valve_->setCheckable(true);
    valve_->setAutoDefault(false);
    valve_->setMinimumWidth(90);
    valveRow->addWidget(valve_);
    valveRow->addStretch(1);
    column->addLayout(valveRow);
    column->addStretch(1);
    layout->addWidget(group, 1);
    memos_.push_back(Memo(kSteps[4].Memo, sheet));
    layout->addWidget(memos_.back()->parentWidget());
    return group;
}

QWidget* TConfigWizard::BuildFinish(QWidget* sheet) {
    auto* layout = new QVBoxLayout(sheet);
    auto* group = new QGroupBox(Str(kSteps[6].GroupCaption), sheet);
    group->setObjectName(Str(kSteps[6].Group));
    auto* column = new QVBoxLayout(group);
    QFont large = font();
    large.setBold(true);
    // Bold and four points larger than the wizard's own font, shared by the three labels and the
    // warning.
    large.setPointSize(large.pointSize() + 4);
    for (const auto& [name, caption] :
         {std::pair{"LblConfFinish1", "KONIEC"}, std::pair{"LblConfFinish2", "Przejdź do zbierania mapy."},
          std::pair{"LblConfFinish3", "Tylko taka kalibracja zapewnia prawidłowe działanie systemu."}}) {
        QLabel* l = Label(Str(name), caption, group);
        l->setFont(large);
        l->setAlignment(Qt::AlignCenter);
        finishLabels_.push_back(l);
        column->addWidget(l);
    }
    finishWarning_ =
        Label(QStringLiteral("LblConfFinishWarnAutoCal"), "UWAGA: Nie wykonano autokalibracji!", group);
    finishWarning_->setFont(large);
    // The style sheet makes the warning's text red.
    finishWarning_->setStyleSheet(QStringLiteral("color: rgb(255,0,0)"));
    finishWarning_->setAlignment(Qt::AlignCenter);
    column->addWidget(finishWarning_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const auto& [name, caption] : {std::pair{"BtnConfCollectPetrolMap", "ZBIERZ MAPĘ BENZYNY"},
                                        std::pair{"BtnConfSaveFile", "Zapis do pliku..."}}) {
        auto* b = new QPushButton(Str(caption), group);
        b->setObjectName(Str(name));
        b->setAutoDefault(false);
        b->setMinimumSize(200, 40);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    layout->addWidget(group, 1);
    // The installation report's group is there but hidden.
    auto* car = new QGroupBox(QStringLiteral(" Dane samochodu "), sheet);
    car->setObjectName(QStringLiteral("GrBConfCarInfo"));
    auto* report = new QPushButton(QStringLiteral("RAPORT Z MONTAŻU..."), car);
    report->setObjectName(QStringLiteral("BtnConfReport"));
    (new QHBoxLayout(car))->addWidget(report);
    // Hidden before it is added, so it takes no space in the layout.
    car->hide();
    layout->addWidget(car);
    return group;
}
