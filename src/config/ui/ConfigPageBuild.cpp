// Construction of the configuration page: one row per control, bound to its configuration key.

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <utility>

#include "config/InjectorTables.h"
#include "config/ui/ConfigPage.h"
#include "protocol/ConfigFields.h"

namespace {

// The group boxes the rows go into. kGroups gives each one its name and caption, and Build places
// them on the two tabs.
enum class EGroup : uint8_t { Engine, Gas, Switch, Options, Lambda, Return, Times };
enum class EKind : uint8_t { List, Check, Text };

// One control of the page. Check rows become a bare check box. List and text rows get a panel with
// a label, the control, and either an extra widget or a spacer.
struct TControlRow {
    EGroup Group;
    EKind Kind;
    const char* Control;
    const char* Key;
    const char* Caption;
    const char* Label = nullptr;  // the caption's label, when it has a name of its own
    const char* Panel = nullptr;  // the row's panel, when it has a name of its own
};

using G = EGroup;
using K = EKind;

// The page in reading order. Lists fill from the value list of their key.
// clang-format off
const TControlRow kRows[] = {
    {G::Engine, K::List, "CmBKnfInjCount", "InjSW", "Ilość cylindrów"},
    {G::Engine, K::Text, "EdtKnfCubicCapacity", "EngineCubicCapacity", "Pojemność skokowa [cm3]"},
    {G::Engine, K::Text, "EdtKnfPower", "Power", "Moc [kW]"},
    {G::Engine, K::List, "CmBKnfEngineType", "EngineType", "Typ silnika"},
    {G::Engine, K::List, "CmBKnfInjSystemType", "InjSystemType", "Typ układu wtryskowego"},
    {G::Gas, K::List, "CmBKnfInjType", "InjTypeName", "Wtryskiwacze gazowe"},
    {G::Gas, K::List, "CmBKnfNozzleSize", "NozzleSize", "Dysze [mm]"},
    {G::Gas, K::List, "CmBKnfRedType", "RedType", "Reduktor"},
    {G::Gas, K::List, "CmBKnfPressureSensorType", "PressureSensorType", "Czujnik ciśnienia", "LblKnfN1",
     "PnlKnfPressureSensprType"},
    {G::Gas, K::List, "CmBKnfLevelSensorType", "ReserveType", "Czujnik poziomu gazu"},
    {G::Switch, K::List, "CmBKnfSwitchTemp", "T", "Temperatura przełączenia [°C]"},
    {G::Switch, K::List, "CmBKnfSwitchRPM", "RPM", "Obroty przełączenia [obr/min]"},
    {G::Switch, K::List, "CmBKnfRPMSource", "RPMsource", "Sygnał obrotów"},
    {G::Switch, K::List, "CmBKnfRPMSourceType", "RPMSourceType", "Pobór obrotów"},
    {G::Switch, K::Check, "ChBKnfRPMNotConnected", "RPMWireNotConnect", "Przewód obrotów nie podłączony"},
    {G::Lambda, K::Check, "ChBKnfLambda", "LambdaOn", "Podłączona sonda LAMBDA"},
    {G::Lambda, K::List, "CmBKnfLambdaType", "LambdaType", "typ sondy", "LblKnfLambdaType"},
    {G::Lambda, K::Check, "ChBKnfMicroInjection", "MicroInjection", "Silnik z dotryskami benzyny"},
    {G::Lambda, K::List, "CmBKnfMicroInjectionTime", "MicroInjectionTime", "Maksymalny czas dotrysku [ms]"},
    {G::Options, K::Check, "ChBKnfNoSequential", "NoSeqential", "Niesekwencyjny wtrysk benzyny"},
    {G::Options, K::Check, "ChBKnfSemiGasControl", "SemiGasControl", "Półsekwencyjne sterowanie gazem"},
    {G::Options, K::Check, "ChBKnfHemiEngine", "HemiEngine", "Silnik HEMI"},
    {G::Options, K::Check, "ChBKnfTuningMode", "TuningMode", "Silnik tuningowany lub doładowany"},
    {G::Options, K::Check, "ChBKnfPetrolInjPlusControl", "PetrolInjPlusControl", "Wtryskiwacze benzynowe sterowane plusem"},
    {G::Options, K::Check, "ChBKnfExternalEmulator", "ExternalEmulator", "Zewnętrzny emulator wtryskiwaczy benzynowych"},
    {G::Options, K::Check, "ChBKnfMasterMode", "MasterMode", "MASTER MODE"},
    {G::Options, K::Check, "ChBKnfAlwaysStartOnGas", "AlwaysStartOnGas", "Always start on gas"},
    {G::Return, K::List, "CmBKnfLowPT", "LowPT", "Minimalne ciśnienie gazu [bar]"},
    {G::Return, K::List, "CmBKnfLowPD", "LowPD", "Czas niskiego ciśnienia [s]"},
    {G::Times, K::List, "CmBKnfPostValveDelay", "PostValveDelay", "Wcześniejsze otwarcie zaworów [s]"},
    {G::Times, K::List, "CmBKnfEmulatorSwitchDelay", "EmulatorSwitchDelay", "Opóźnienie przełączania emulatorów [s]"},
    {G::Times, K::Text, "EdtKnfIdleHotTb", "IdleHotTb", "Czas wtrysku na gorącym biegu jałowym [ms]"},
};
// clang-format on

struct TGroupInfo {
    // The group this entry describes, matched against the rows' Group when the boxes are built.
    EGroup Group;
    const char* Name;
    const char* Caption;
};

// clang-format off
const TGroupInfo kGroups[] = {
    {G::Engine, "GrBKnfEngine", "Dane silnika"},
    {G::Gas, "GrBKnfGas", "Instalacja gazowa"},
    {G::Switch, "GrBKnfSwitch", "Przełączanie na gaz"},
    {G::Options, "GrBKnfOptions", "Opcje"},
    {G::Lambda, "GrBKnfLambda", "Sonda lambda i dotryski"},
    {G::Return, "GrBKnfReturn", "Powrót na benzynę przy niskim ciśnieniu"},
    {G::Times, "GrBKnfTimes", "Czasy"},
};
// clang-format on

// Column widths of a row: the control, and the button or note beside some controls.
constexpr int kControlWidth = 140;
// The extras' column. Rows without an extra still reserve it so controls line up. In groups
// without extras it is given to the control instead.
constexpr int kExtraWidth = 85;
// Groups whose rows keep a column free for the extras, and the controls that have one.
constexpr EGroup kGroupsWithExtras[] = {G::Engine, G::Gas, G::Times};
// The controls that get a button or note beside them in Build. No spacer is added for these rows,
// because their extra fills the column.
constexpr std::string_view kControlsWithExtras[] = {"EdtKnfPower", "CmBKnfInjSystemType",
                                                    "CmBKnfLevelSensorType", "EdtKnfIdleHotTb"};

// True when the value is found in any container or array, using std::begin and std::end.
template <typename C, typename V>
bool Contains(const C& c, const V& v) {
    return std::find(std::begin(c), std::end(c), v) != std::end(c);
}

// "CmBKnfSwitchTemp" -> "KnfSwitchTemp": the common part of a control's related names.
QString Suffix(const char* control) { return QString::fromLatin1(control).mid(3); }

}  // namespace

// Finds the combo of a configuration key by a linear search over lists_. It returns nullptr for an
// unknown key, and the callers use the result without checking.
QComboBox* TConfigPage::List(const char* key) const {
    for (const auto& l : lists_)
        if (std::string_view(l.Key) == key) return l.Box;
    return nullptr;
}

// Finds the check box of a configuration key in the same way, returning nullptr when no check row
// has that key.
QCheckBox* TConfigPage::Check(const char* key) const {
    for (const auto& [box, k] : checks_)
        if (std::string_view(k) == key) return box;
    return nullptr;
}

// Builds all widgets from kRows and kGroups. lists_, checks_ and the edit pointers are filled
// here, and the page's other methods rely on them, so this runs before anything else in the
// constructor.
void TConfigPage::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PgCKnf"));
    outer->addWidget(tabs_, 1);

    // Group boxes, each a column of rows.
    std::vector<std::pair<EGroup, QGroupBox*>> boxes;
    for (const auto& g : kGroups) {
        auto* box = new QGroupBox(QString::fromUtf8(g.Caption));
        box->setObjectName(QString::fromLatin1(g.Name));
        new QVBoxLayout(box);
        boxes.emplace_back(g.Group, box);
    }
    // Returns the box of a group. A group with no entry in kGroups falls back to the first box.
    const auto boxOf = [&](EGroup group) {
        for (auto& [g, b] : boxes)
            if (g == group) return b;
        return boxes.front().second;
    };

    for (const TControlRow& row : kRows) {
        auto* layout = boxOf(row.Group)->layout();
        // Check rows have no panel and no separate label: the caption is the check box's own text.
        if (row.Kind == EKind::Check) {
            auto* box = new QCheckBox(QString::fromUtf8(row.Caption));
            box->setObjectName(QString::fromLatin1(row.Control));
            layout->addWidget(box);
            checks_.emplace_back(box, row.Key);
            continue;
        }
        auto* panel = new QWidget;
        // Panel and label names come from the row when it gives one. Otherwise they are built from
        // the control's name, for example "CmBKnfSwitchTemp" gives "PnlKnfSwitchTemp" and
        // "LblKnfSwitchTemp".
        panel->setObjectName(row.Panel ? QString::fromLatin1(row.Panel) : "Pnl" + Suffix(row.Control));
        auto* line = new QHBoxLayout(panel);
        line->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(QString::fromUtf8(row.Caption), panel);
        label->setObjectName(row.Label ? QString::fromLatin1(row.Label) : "Lbl" + Suffix(row.Control));
        label->setWordWrap(true);
        line->addWidget(label, 1);
        QWidget* control = nullptr;
        if (row.Kind == EKind::List) {
            auto* combo = new QComboBox(panel);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(8);
            // lists_ keeps the order of kRows, which is also the order Fill and Choices walk.
            lists_.push_back({combo, row.Key, label});
            // Only the first Offered items of a key's value list are added, and never more than
            // the list holds. InjSW stays empty here, because RebuildCountList fills it from the
            // controller's hardware.
            if (const auto* list = protocol::ValueListOf(row.Key);
                list && std::string_view(row.Key) != "InjSW")
                for (size_t i = 0; i < list->Offered && i < list->Items.size(); ++i)
                    combo->addItem(QString::fromUtf8(list->Items[i].Text), list->Items[i].Value);
            control = combo;
        } else {
            auto* edit = new QLineEdit(panel);
            // The three text rows are told apart by key and kept in their members, which the
            // page's other methods use directly.
            if (std::string_view(row.Key) == "EngineCubicCapacity") capacity_ = edit;
            if (std::string_view(row.Key) == "Power") power_ = edit;
            if (std::string_view(row.Key) == "IdleHotTb") idleTime_ = edit;
            control = edit;
        }
        control->setObjectName(QString::fromLatin1(row.Control));
        // Groups without extras give their controls the extras' column too.
        const bool extras = Contains(kGroupsWithExtras, row.Group);
        // In groups with extras the control is 140 wide. In other groups it also takes the extras'
        // column and its spacing, for example 140 + 85 + 6 = 231 when the spacing is 6.
        control->setFixedWidth(extras ? kControlWidth : kControlWidth + kExtraWidth + line->spacing());
        line->addWidget(control);
        // Rows in groups with extras that have no extra of their own get an empty column of the
        // same width, so the controls stay aligned.
        if (extras && !Contains(kControlsWithExtras, std::string_view(row.Control)))
            line->addSpacing(kExtraWidth + line->spacing());
        // The label becomes the buddy of its control, so the label's mnemonic focuses the control.
        label->setBuddy(control);
        layout->addWidget(panel);
    }
    // These lookups run only after every row exists, because List and Check search lists_ and
    // checks_.
    injType_ = List("InjTypeName");
    lambda_ = Check("LambdaOn");

    // Fuel choice at the head of the engine data.
    auto* fuel = new QWidget;
    fuel->setObjectName(QStringLiteral("PnlKnfFuel"));
    auto* fuelLine = new QHBoxLayout(fuel);
    fuelLine->setContentsMargins(0, 0, 0, 0);
    auto* fuelLabel = new QLabel(QStringLiteral("Paliwo"), fuel);
    fuelLabel->setObjectName(QStringLiteral("LblKnfFuel"));
    auto* fuelChoice = new QWidget(fuel);
    // The fuel buttons share a box as wide as a control, followed by the extras' spacing, so they
    // line up with the rows below.
    fuelChoice->setFixedWidth(kControlWidth);
    auto* fuelChoiceLine = new QHBoxLayout(fuelChoice);
    fuelChoiceLine->setContentsMargins(0, 0, 0, 0);
    lpg_ = new QRadioButton(QStringLiteral("LPG"), fuelChoice);
    lpg_->setObjectName(QStringLiteral("RBtKnfLPG"));
    cng_ = new QRadioButton(QStringLiteral("CNG"), fuelChoice);
    cng_->setObjectName(QStringLiteral("RBtKnfCNG"));
    fuelChoiceLine->addWidget(lpg_);
    fuelChoiceLine->addWidget(cng_);
    fuelLine->addWidget(fuelLabel, 1);
    fuelLine->addWidget(fuelChoice);
    fuelLine->addSpacing(kExtraWidth + fuelLine->spacing());
    // Inserted at index 0, the fuel choice comes before every engine row.
    qobject_cast<QVBoxLayout*>(boxOf(EGroup::Engine)->layout())->insertWidget(0, fuel);

    // Extras beside their rows.
    const auto appendTo = [](QWidget* control, QWidget* extra) {
        control->parentWidget()->layout()->addWidget(extra);
        extra->setParent(control->parentWidget());
        extra->setFixedWidth(kExtraWidth);
    };
    horsePower_ = new QLabel;
    horsePower_->setObjectName(QStringLiteral("LblKnfPowerHP"));
    appendTo(power_, horsePower_);
    auto* detect = new QPushButton(QStringLiteral("Wykryj"));
    detect->setObjectName(QStringLiteral("BtnKnfCheckInjSystem"));
    appendTo(List("InjSystemType"), detect);
    levelSensorButton_ = new QPushButton(QStringLiteral("Konfiguracja"));
    levelSensorButton_->setObjectName(QStringLiteral("BtnKnfLevelSensorConfig"));
    appendTo(List("ReserveType"), levelSensorButton_);
    auto* capture = new QPushButton(QStringLiteral("Ustal"));
    capture->setObjectName(QStringLiteral("BtnKnfIdleHotTb"));
    appendTo(idleTime_, capture);

    auto* nozzleRow = new QWidget;
    nozzleRow->setObjectName(QStringLiteral("PnlKnfSuggestedNozzle"));
    auto* nozzleLine = new QHBoxLayout(nozzleRow);
    nozzleLine->setContentsMargins(0, 0, 0, 0);
    auto* nozzleCaption = new QLabel(QStringLiteral("Sugerowane dysze:"), nozzleRow);
    nozzleCaption->setObjectName(QStringLiteral("LblKnfSuggestedNozzleCaption"));
    suggestedNozzle_ = new QLabel(nozzleRow);
    suggestedNozzle_->setObjectName(QStringLiteral("LblKnfSuggestedNozzle"));
    suggestedNozzle_->setFixedWidth(kControlWidth);
    nozzleLine->addWidget(nozzleCaption, 1);
    nozzleLine->addWidget(suggestedNozzle_);
    nozzleLine->addSpacing(kExtraWidth + nozzleLine->spacing());
    auto* gasLayout = qobject_cast<QVBoxLayout*>(boxOf(EGroup::Gas)->layout());
    // The suggestion row is inserted directly after the nozzle size row, inside the gas group.
    gasLayout->insertWidget(gasLayout->indexOf(List("NozzleSize")->parentWidget()) + 1, nozzleRow);

    // A final stretch in each group keeps its rows at the top when the box is taller than its
    // contents.
    for (auto& [g, b] : boxes) qobject_cast<QVBoxLayout*>(b->layout())->addStretch(1);

    // Tabs: the engine and switch-over on the left, the gas equipment on the right.
    // Each tab holds one panel with its controls: the main window's change tracker watches them.
    const auto tabPanel = [](const char* sheetName, const char* panelName) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(sheetName));
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new QWidget(sheet);
        panel->setObjectName(QString::fromLatin1(panelName));
        sheetLayout->addWidget(panel);
        return std::pair{sheet, panel};
    };
    const auto [basic, basicPanel] = tabPanel("TbSKnfBasic", "PnlKnfBase");
    auto* basicGrid = new QGridLayout(basicPanel);
    basicGrid->setContentsMargins(4, 4, 4, 4);
    basicGrid->addWidget(boxOf(EGroup::Engine), 0, 0);
    basicGrid->addWidget(boxOf(EGroup::Switch), 1, 0);
    // The gas group spans both rows of the right column, beside the engine and switch-over groups.
    basicGrid->addWidget(boxOf(EGroup::Gas), 0, 1, 2, 1);
    basicGrid->setColumnStretch(0, 1);
    basicGrid->setColumnStretch(1, 1);
    tabs_->addTab(basic, QStringLiteral("Podstawowa"));

    const auto [advanced, advancedPanel] = tabPanel("TbSKnfAdvanced", "PnlKnfAdvance");
    auto* advancedGrid = new QGridLayout(advancedPanel);
    advancedGrid->setContentsMargins(4, 4, 4, 4);
    advancedGrid->addWidget(boxOf(EGroup::Options), 0, 0);
    advancedGrid->addWidget(boxOf(EGroup::Times), 1, 0);
    advancedGrid->addWidget(boxOf(EGroup::Lambda), 0, 1);
    advancedGrid->addWidget(boxOf(EGroup::Return), 1, 1);
    advancedGrid->setColumnStretch(0, 1);
    advancedGrid->setColumnStretch(1, 1);
    tabs_->addTab(advanced, QStringLiteral("Zaawansowana"));

    // The page's buttons.
    auto* buttons = new QHBoxLayout;
    // The page's buttons sit below the tabs. Their handlers are connected later, in
    // ConnectHandlers.
    readButton_ = new QPushButton(QStringLiteral("Odczytaj ustawienia"), this);
    readButton_->setObjectName(QStringLiteral("BtnKnfRead"));
    writeButton_ = new QPushButton(QStringLiteral("Zapisz ustawienia"), this);
    writeButton_->setObjectName(QStringLiteral("BtnKnfWrite"));
    factoryButton_ = new QPushButton(QString::fromUtf8("Zapisz konfigurację fabryczną"), this);
    factoryButton_->setObjectName(QStringLiteral("BtnKnfFactory"));
    buttons->addWidget(readButton_);
    buttons->addWidget(writeButton_);
    buttons->addStretch(1);
    buttons->addWidget(factoryButton_);
    outer->addLayout(buttons);
}

void TConfigPage::FillInjectorList() {
    const bool wasFilling = filling_;
    filling_ = true;
    const QVariant current = injType_->currentData();
    injType_->clear();
    for (uint8_t code : injectorCodes_)
        if (const auto* row = config::FindInjector(code))
            injType_->addItem(QString::fromUtf8(row->Name), code);
    injType_->setCurrentIndex(current.isValid() ? injType_->findData(current) : -1);
    filling_ = wasFilling;
}
