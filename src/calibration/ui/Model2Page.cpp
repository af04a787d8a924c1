/*
 * Builds and runs the Model2 calibration page: a fixed-width column with the "Model", "Korekty"
 * and "Adaptacja" tabs, the pressure and idle-time parameters and the action buttons, beside a
 * TModel2Chart with its "Max" slider and value toggle. Read runs a job on the link, then Fill
 * copies the link's record into the lists and boxes, and ShowView puts the derived view (curve,
 * template, slope and shift positions, bank correction) into the controls and the chart. Steppers,
 * idle spins, chart edits and the settings boxes change curve_ or the controls and call
 * MarkEdited. The filling_ flag keeps changes made by code from counting as user edits. Write
 * collects Values() into a job that writes and reads back, then refills the page the same way Read
 * does. Every optional callback member is tested before it is called.
 */
#include "calibration/ui/Model2Page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "calibration/InjectorHints.h"
#include "calibration/MapCalculation.h"
#include "calibration/ModelTexts.h"
#include "calibration/ModelTransfers.h"
#include "calibration/ui/Model2Chart.h"
#include "calibration/ui/PageParts.h"
#include "config/ui/CaptureIdleTime.h"
#include "config/ui/WorkingPressureWindow.h"
#include "protocol/ConfigFields.h"
#include "protocol/FamilyProfile.h"
#include "session/link/Link.h"
#include "settings/AppConfig.h"
#include "settings/LangText.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"

namespace cal = calibration;

namespace {

QString Str(const std::string& s) { return QString::fromStdString(s); }
std::string Std(const QString& s) { return s.toStdString(); }
// std::lround rounds halves away from zero, so 23.5 gives 24 and -2.5 gives -3.
int Rounded(double v) { return static_cast<int>(std::lround(v)); }

// The slope stepper's range, matching the "(-40%, +70%)" caption placed beside it.
constexpr int kSlopeMin = -40, kSlopeMax = 70;   // percent
constexpr int kShiftMin = -40, kShiftMax = 60;   // tenths of a ms
// The idle spins hold tenths of a ms, so ShowIdleSpins multiplies by 10 and IdleSpinChanged
// divides by 10: 300 is 30.0 ms of Tb and 350 is 35.0 ms of Tg.
constexpr int kIdleXMax = 300, kIdleYMax = 350;  // tenths of a ms
constexpr int kMaxMin = 10, kMaxMax = 25;        // the trackbar "Max", ms
// Passed to Model2StandardSettings as the end of the Tb axis the standard model is built for.
constexpr double kTbAxisEnd = 25.0;              // the chart's Tb axis, ms
constexpr int kControlsWidth = 400;              // the column beside the chart
// Tested against the record's Markers in Fill to show or hide the info1_ label.
constexpr uint16_t kMarkerIdleAutocal = 0x0004;  // an idle autocalibration was completed
// Converts the controller's ticks to ms. For example 374 ticks / 187 = 2.0 ms. OperatingPoint,
// FillLists and CaptureIdleTime all use it.
constexpr double kTicksPerMs = 187.0;

// The correction variants in list order; below revision D the RPM list offers the first two.
constexpr const char* kCorrectionTypes[] = {"BRAK", "Standard", "Mała", "Duża"};
// Without CorrectionVariants only "BRAK" and "Standard" are offered, and the choice comes from a
// CMActive bit rather than from RPMCorType.
constexpr int kOldRpmTypes = 2;
// Indexes into kCorrectionTypes, picked from GasTempSensorInFlow whenever the stored Tgas type is
// not used: in flow gives "Standard", otherwise "Mała".
constexpr int kTgasInFlow = 1;     // "Standard"
constexpr int kTgasNotInFlow = 2;  // "Mała"

// Gives the label a Qt object name, so it can be found with findChild by that name.
QLabel* Label(const char* text, const char* name, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QWidget* Panel(const char* name, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

// The petrol and gas times of the active injectors, mean in ms; nothing while the engine stands.
std::optional<cal::TPointMs> OperatingPoint(const TZefroData& d) {
    // Clamping to MaxCylinders keeps the loop inside the per-cylinder arrays, which are read from
    // index 1 to n. Example: InjSW 4 with petrol ticks summing to 1496 gives 1496 / 4 / 187 = 2.0
    // ms.
    const unsigned n = std::min<unsigned>(d.InjSW, MaxCylinders);
    if (n == 0) return std::nullopt;
    double tb = 0.0, tg = 0.0;
    for (unsigned i = 1; i <= n; ++i) {
        tb += d.PetrolTime[i];
        tg += d.GasTime[i];
    }
    // A zero petrol sum means no injection, so the chart hides the point instead of drawing one at
    // the origin.
    if (tb <= 0.0) return std::nullopt;
    return cal::TPointMs{tb / n / kTicksPerMs, tg / n / kTicksPerMs};
}

// What a job brings back; a job that never ran (offline) or threw gives the defaults: not done.
struct TJobOutcome {
    // Done is set only by a job that finished its transfers. Failed carries the message for
    // ShowWriteFailed. CopyConsumed reports that the write used the copy flag. AdviceKey is handed
    // to ShowAdvice.
    bool Done = false;
    std::string Failed;
    bool CopyConsumed = false;
    const char* AdviceKey = "";
};

}  // namespace

// Clear runs after ConnectHandlers, so its resets reach the connected handlers; it sets filling_
// so those handlers ignore them.
TModel2Page::TModel2Page(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("TbSModel2Page"));
    Build();
    ConnectHandlers();
    Clear();
}

// Lays out the left column first (tabs, parameters, button grid, advice labels), then the chart
// with its display row on the right, where it gets the stretch.
void TModel2Page::Build() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    auto* column = Panel("PnlModel2Column", this);
    column->setFixedWidth(kControlsWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);

    tabs_ = new QTabWidget(column);
    tabs_->setObjectName(QStringLiteral("PgCModel2"));
    // The tab builders parent their panels to tabs_, so it must exist before they run.
    modelTab_ = BuildModelTab();
    correctionsTab_ = BuildCorrectionsTab();
    adaptationTab_ = BuildAdaptationTab();
    tabs_->addTab(modelTab_, QStringLiteral("Model"));
    tabs_->addTab(correctionsTab_, QStringLiteral("Korekty"));
    tabs_->addTab(adaptationTab_, QStringLiteral("Adaptacja"));
    columnLayout->addWidget(tabs_);
    columnLayout->addWidget(BuildParams());

    auto* buttons = new QGridLayout;
    const auto button = [column](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), column);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    defaultButton_ = button("BtBModel2Default", "Ustawienia standardowe");
    loadButton_ = button("BtBModel2LoadFile", "Wczytaj model z pliku...");
    readButton_ = button("BtBModel2Read", "Odczytaj");
    writeButton_ = button("BtBModel2Write", "Zapisz");
    newModelButton_ = button("SpBModel2SetNewModel", "Ustal nowy model");
    buttons->addWidget(defaultButton_, 0, 0);
    buttons->addWidget(loadButton_, 0, 1);
    buttons->addWidget(readButton_, 1, 0);
    buttons->addWidget(writeButton_, 1, 1);
    // "Ustal nowy model" spans both grid columns of the third row.
    buttons->addWidget(newModelButton_, 2, 0, 1, 2);
    columnLayout->addLayout(buttons);

    // Bold advice text, set and kept only through ShowAdvice so that LanguageChanged can re-show
    // it from its key.
    advice_ = Label("", "LblModel2Advice", column);
    advice_->setWordWrap(true);
    QFont bold = advice_->font();
    bold.setBold(true);
    advice_->setFont(bold);
    columnLayout->addWidget(advice_);
    // Stays hidden until Fill sees the idle autocalibration bit in the record's Markers.
    info1_ = Label("Wykonano autokalibrację biegu jałowego.", "LblModel2Info1", column);
    info1_->setWordWrap(true);
    info1_->setVisible(false);
    columnLayout->addWidget(info1_);
    columnLayout->addStretch(1);
    outer->addWidget(column);

    // The chart, the trackbar "Max" and "Widoczne wartosci" under it.
    auto* right = new QVBoxLayout;
    chart_ = new TModel2Chart(this);
    chart_->setMinimumSize(300, 250);
    // Stretch 1 gives the chart all the spare height above the "Max" row.
    right->addWidget(chart_, 1);
    auto* display = new QHBoxLayout;
    display->addWidget(Label("Max", "LblModel2Max", this));
    max_ = new QSlider(Qt::Horizontal, this);
    max_->setObjectName(QStringLiteral("TrBModel2Max"));
    max_->setRange(kMaxMin, kMaxMax);
    // Starts at 25 ms, the same value the chart's maxMs_ starts with, so slider and chart agree
    // before the first move.
    max_->setValue(kMaxMax);
    display->addWidget(max_, 1);
    showValues_ = new QCheckBox(QStringLiteral("Widoczne wartosci"), this);
    showValues_->setObjectName(QStringLiteral("ChBModel2ShowValues"));
    display->addWidget(showValues_);
    right->addLayout(display);
    outer->addLayout(right, 1);
}

QWidget* TModel2Page::BuildModelTab() {
    auto* tab = Panel("TbSModel2Model", tabs_);
    auto* layout = new QVBoxLayout(tab);

    auto* controls = Panel("PnlModel2ModelControls", tab);
    auto* grid = new QGridLayout(controls);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each stepper is a number spin whose value changes go to SlopeStepped or ShiftStepped.
    const auto stepper = [controls](const char* name, int min, int max) {
        QSpinBox* spin = calui::NumberSpin(name, min, max, controls);
        // Only the arrows step it: the keys stay with the chart.
        spin->setFocusPolicy(Qt::NoFocus);
        return spin;
    };
    // Read-only fields that show the slope and shift as text. Only code sets them, and the shift
    // text is parsed back in SlopeStepped, Values, FitToCalculated and SetNewModel.
    const auto text = [controls](const char* name) {
        auto* edit = new QLineEdit(controls);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setMaximumWidth(60);
        edit->setAlignment(Qt::AlignRight);
        return edit;
    };
    grid->addWidget(Label("Nachylenie [%]", "LblModel2Mult", controls), 0, 0);
    slopeText_ = text("EdtModel2Mult");
    grid->addWidget(slopeText_, 0, 1);
    slope_ = stepper("UpDModel2Mult", kSlopeMin, kSlopeMax);
    grid->addWidget(slope_, 0, 2);
    grid->addWidget(Label("(-40%, +70%)", "LblModel2MultRange", controls), 0, 3);
    grid->addWidget(Label("Przesunięcie [ms]", "LblModel2Offset", controls), 1, 0);
    shiftText_ = text("EdtModel2Offset");
    grid->addWidget(shiftText_, 1, 1);
    shift_ = stepper("UpDModel2Offset", kShiftMin, kShiftMax);
    grid->addWidget(shift_, 1, 2);
    // Its state goes to every slope and shift step and into Values. Fill checks it when the
    // record's MarkerNoIdlePoints bit is clear.
    withIdlePoints_ = new QCheckBox(QString::fromUtf8("Z punktami biegu jałowego"), controls);
    withIdlePoints_->setObjectName(QStringLiteral("ChBModel2WithIdlePoints"));
    grid->addWidget(withIdlePoints_, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    layout->addWidget(controls);

    // idleBlock_ is shown only while "Używaj modelu dla biegu jałowego" is ticked; the toggle
    // handler, Fill, LoadFromFile and LoadStandardSettings keep that tie.
    auto* idlePanel = Panel("PnlModel2WithIdlePoints", tab);
    auto* idleLayout = new QVBoxLayout(idlePanel);
    idleLayout->setContentsMargins(0, 0, 0, 0);
    useOnIdle_ = new QCheckBox(QString::fromUtf8("Używaj modelu dla biegu jałowego"), idlePanel);
    useOnIdle_->setObjectName(QStringLiteral("ChBModel2UseOnIdleModel"));
    idleLayout->addWidget(useOnIdle_);
    idleBlock_ = new QGroupBox(QString::fromUtf8("Punkty biegu jałowego"), idlePanel);
    idleBlock_->setObjectName(QStringLiteral("GrBModel2IdlePoints"));
    auto* idleGrid = new QGridLayout(idleBlock_);
    idleGrid->addWidget(Label("Tb [0,1 ms]", "LblModel2IdleX", idleBlock_), 0, 1);
    idleGrid->addWidget(Label("Tg [0,1 ms]", "LblModel2IdleY", idleBlock_), 0, 2);
    // clang-format off
    constexpr struct { const char* Label; const char* LabelName; const char* X; const char* Y; } kIdleRows[] = {
        {"P1 - Punkt pracy bez obciążenia",       "LblModel2P1", "UpDModel2P1X", "UpDModel2P1Y"},
        {"P2 - Punkt pracy z pełnym obciążeniem", "LblModel2P2", "UpDModel2P2X", "UpDModel2P2Y"},
    };
    // clang-format on
    for (size_t i = 0; i < 2; ++i) {
        // Row 0 holds the Tb/Tg headers, so P1 goes on row 1 and P2 on row 2. idleSpins_ is laid
        // out P1X, P1Y, P2X, P2Y: i = 1 fills spins 2 and 3.
        const int r = static_cast<int>(i) + 1;
        QLabel* label = Label(kIdleRows[i].Label, kIdleRows[i].LabelName, idleBlock_);
        label->setWordWrap(true);
        idleGrid->addWidget(label, r, 0);
        idleSpins_[2 * i] = calui::NumberSpin(kIdleRows[i].X, 0, kIdleXMax, idleBlock_);
        idleSpins_[2 * i + 1] = calui::NumberSpin(kIdleRows[i].Y, 0, kIdleYMax, idleBlock_);
        idleGrid->addWidget(idleSpins_[2 * i], r, 1);
        idleGrid->addWidget(idleSpins_[2 * i + 1], r, 2);
    }
    idleGrid->setColumnStretch(0, 1);
    idleLayout->addWidget(idleBlock_);
    layout->addWidget(idlePanel);
    layout->addStretch(1);
    return tab;
}

QWidget* TModel2Page::BuildCorrectionsTab() {
    auto* tab = Panel("TbSModel2Corrections", tabs_);
    auto* layout = new QVBoxLayout(tab);
    auto* panel = Panel("PnlModel2CorControls", tab);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto* lists = new QGridLayout;
    // Both lists start with all four variants; FillLists later cuts the RPM list to two for older
    // revisions.
    const auto list = [panel](const char* name) {
        auto* box = new QComboBox(panel);
        box->setObjectName(QString::fromLatin1(name));
        for (const char* item : kCorrectionTypes) box->addItem(QString::fromUtf8(item));
        return box;
    };
    lists->addWidget(Label("Korekta na Tgaz", "LblModel2TgasCorrectionType", panel), 0, 0);
    tgasCorrection_ = list("CmBModel2TgasCorrectionType");
    lists->addWidget(tgasCorrection_, 0, 1);
    lists->addWidget(Label("Korekta na RPM", "LblModel2RPMCorrectionType", panel), 1, 0);
    rpmCorrection_ = list("CmBModel2RPMCorrectionType");
    // Keeps the four full RPM texts. While the list holds only two items, FillLists rebuilds it
    // from these.
    for (size_t i = 0; i < rpmTexts_.size(); ++i) rpmTexts_[i] = QString::fromUtf8(kCorrectionTypes[i]);
    lists->addWidget(rpmCorrection_, 1, 1);
    lists->setColumnStretch(2, 1);
    panelLayout->addLayout(lists);

    // BuildBankCorrection fills bank with its controls. The page keeps the percent spin, the
    // offset field and the mask boxes, whose "tag" property is the bit ShowView and Values use.
    calui::TBankCorrectionControls bank;
    panelLayout->addWidget(calui::BuildBankCorrection(QString::fromUtf8("Korekta dla banków"),
                                                      QStringLiteral("Model2"), bank, panel));
    correction_ = bank.Percent;
    correctionOffset_ = bank.Offset;
    mask_ = bank.Mask;
    layout->addWidget(panel);
    layout->addStretch(1);
    return tab;
}

QWidget* TModel2Page::BuildAdaptationTab() {
    auto* tab = Panel("TbSModel2Adaptation", tabs_);
    auto* layout = new QVBoxLayout(tab);
    auto* panel = Panel("PnlModel2AdaptControls", tab);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    adaptation_ = new QCheckBox(QStringLiteral("Adaptacja"), panel);
    adaptation_->setObjectName(QStringLiteral("ChBModel2Adaptation"));
    panelLayout->addWidget(adaptation_);
    // Red warning. UpdateAdaptationControls shows it only when the controller has the adaptation
    // feature and its stored map is incomplete.
    adaptMapIncomplete_ = Label("UWAGA: Mapa benzyny niekompletna!", "LblModel2AdaptMapIncomplete", panel);
    adaptMapIncomplete_->setStyleSheet(QStringLiteral("color: rgb(255,0,0); font-weight: bold;"));
    adaptMapIncomplete_->setVisible(false);
    panelLayout->addWidget(adaptMapIncomplete_);
    auto* description = new QPlainTextEdit(panel);
    description->setObjectName(QStringLiteral("MemModel2AdaptationDescription"));
    description->setReadOnly(true);
    panelLayout->addWidget(description, 1);
    layout->addWidget(panel, 1);
    return tab;
}

QWidget* TModel2Page::BuildParams() {
    auto* panel = Panel("PnlModel2Params", this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->addWidget(Label("Ciśnienie robocze [bar]", "LblConfWorkPressure", panel), 0, 0);
    workPressure_ = new QComboBox(panel);
    workPressure_->setObjectName(QStringLiteral("CmBConfWorkPressure"));
    // Only the first Offered items are added, so combo row i stands for Items[i]. A row FillLists
    // finds past the combo's count shows no selection.
    const protocol::TValueList& pressures = *protocol::ValueListOf("WorkPress");
    for (int i = 0; i < pressures.Offered; ++i)
        workPressure_->addItem(
            common::DecimalText(QString::fromUtf8(pressures.Items[static_cast<size_t>(i)].Text)));
    grid->addWidget(workPressure_, 0, 1);
    // The controller determines the working pressure into the list (asking to switch to gas first).
    auto* determine = new QPushButton(QStringLiteral("Wyznacz"), panel);
    determine->setObjectName(QStringLiteral("BtnConfWorkPressure"));
    determine->setAutoDefault(false);
    // The combo is passed along so the determined pressure can be put into it.
    connect(determine, &QPushButton::clicked, this,
            [this] { config::DetermineAndConfirmWorkPressure(link_, workPressure_, this); });
    grid->addWidget(determine, 0, 2);
    grid->addWidget(Label("Czas wtrysku na biegu jałowym [ms]", "LblConfIdleHotTb", panel), 1, 0);
    idleTime_ = new QComboBox(panel);
    idleTime_->setObjectName(QStringLiteral("CmBConfIdleHotTb"));
    // Editable, so a time can be typed. Its text changes mark the page edited, and Values parses
    // the text with DecimalOr.
    idleTime_->setEditable(true);
    grid->addWidget(idleTime_, 1, 1);
    // The controller's idle petrol time into the list (asking to run on petrol at hot idle first).
    auto* capture = new QPushButton(QStringLiteral("Ustal"), panel);
    capture->setObjectName(QStringLiteral("BtnConfIdleHotTb"));
    capture->setAutoDefault(false);
    connect(capture, &QPushButton::clicked, this, [this] { CaptureIdleTime(); });
    grid->addWidget(capture, 1, 2);
    grid->setColumnStretch(0, 1);
    return panel;
}

void TModel2Page::ConnectHandlers() {
    // The handlers compare the new position with slopeAt_ and shiftAt_ to know how many steps to
    // apply and in which direction.
    connect(slope_, &QSpinBox::valueChanged, this, [this](int position) { SlopeStepped(position); });
    connect(shift_, &QSpinBox::valueChanged, this, [this](int position) { ShiftStepped(position); });
    for (QSpinBox* spin : idleSpins_)
        connect(spin, &QSpinBox::valueChanged, this, [this] { IdleSpinChanged(); });
    // Idle points on the chart depend on this box, so the curve is redrawn as well as marked
    // edited.
    connect(useOnIdle_, &QCheckBox::toggled, this, [this](bool on) {
        idleBlock_->setVisible(on);
        ShowCurve();
        MarkEdited();
    });
    // Settings that need no redraw only raise the modified flag; Values reads their state at Write
    // time.
    const auto marked = [this] { MarkEdited(); };
    connect(withIdlePoints_, &QCheckBox::toggled, this, marked);
    for (QComboBox* box : {tgasCorrection_, rpmCorrection_, workPressure_})
        connect(box, &QComboBox::currentIndexChanged, this, marked);
    connect(idleTime_, &QComboBox::editTextChanged, this, marked);
    connect(correction_, &QSpinBox::valueChanged, this, marked);
    connect(correctionOffset_, &QLineEdit::textEdited, this, marked);
    for (QCheckBox* box : mask_) connect(box, &QCheckBox::toggled, this, marked);
    connect(adaptation_, &QCheckBox::toggled, this, marked);
    // Opening "Adaptacja" reads the map, so the box's rule sees the stored map as it is now.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (updatingAdaptation_ || locked_ || tabs_->widget(index) != adaptationTab_ || !ReadMap) return;
        ReadMap();
        UpdateAdaptationControls();
    });
    connect(readButton_, &QPushButton::clicked, this, [this] { Read(); });
    connect(writeButton_, &QPushButton::clicked, this, [this] { Write(); });
    connect(defaultButton_, &QPushButton::clicked, this, [this] { LoadStandardSettings(); });
    connect(newModelButton_, &QPushButton::clicked, this, [this] { SetNewModel(); });
    // ChooseModelFile, when set, replaces the file dialog. An empty path means the choice was
    // cancelled and nothing loads.
    connect(loadButton_, &QPushButton::clicked, this, [this] {
        if (locked_ || !ReadModelFile) return;
        const QString path =
            ChooseModelFile
                ? ChooseModelFile()
                : QFileDialog::getOpenFileName(
                      this, QString(), QString::fromStdString(AppConfig().DataFolder),
                      QString::fromStdString(lang::Text("strFilterSettings", "Ustawienia (*.ddf)")));
        if (!path.isEmpty()) LoadFromFile(path);
    });
    connect(max_, &QSlider::valueChanged, this, [this](int ms) { chart_->SetMaxMs(ms); });
    connect(showValues_, &QCheckBox::toggled, this, [this](bool on) { chart_->SetValuesVisible(on); });
    // Point edits on the chart are model changes; polling waits while a point is dragged.
    connect(chart_, &TModel2Chart::Edited, this, [this] {
        curve_.Points = chart_->Points();
        copyFlag_ = true;
        MarkEdited();
    });
    // Remembers whether polling ran, so DragEnded restores that state instead of always turning
    // polling on.
    connect(chart_, &TModel2Chart::DragStarted, this, [this] {
        pollWasActive_ = PollTimerActive && PollTimerActive();
        if (SetPollTimerActive) SetPollTimerActive(false);
    });
    connect(chart_, &TModel2Chart::DragEnded, this, [this] {
        if (SetPollTimerActive) SetPollTimerActive(pollWasActive_);
    });
    // Enter writes only after the user agrees to save; the copy flag is raised first so the write
    // carries the points.
    connect(chart_, &TModel2Chart::WriteRequested, this, [this] {
        if (dialogs::AskSaveChanges() != dialogs::EModalResult::Yes) return;
        copyFlag_ = true;
        Write();
    });
    // Escape re-reads the controller's model, then selects the point nearest the old selection's
    // X. Example: point 2 at X 6.5 selected; after the read, SelectNearest(6.5) picks the point
    // whose stretch holds 6.5. Nothing is reselected when the read fails or no point was selected.
    connect(chart_, &TModel2Chart::RevertRequested, this, [this] {
        const int selected = chart_->Selected();
        const std::vector<cal::TPointMs> before = chart_->Points();
        if (!Read() || selected < 0 || selected >= static_cast<int>(before.size())) return;
        if (!chart_->Points().empty()) chart_->SelectNearest(before[static_cast<size_t>(selected)].X);
    });
}

bool TModel2Page::NewRevision() const { return HasFeature(link_.Record(), EFeature::CorrectionVariants); }

// ---- Showing

void TModel2Page::ShowCurve() {
    // Sends curve_ and template_ to the chart; the idle points are drawn only while useOnIdle_ is
    // ticked. The spins are left as they are.
    chart_->SetPoints(curve_.Points);
    chart_->SetExtension(curve_.Extension);
    chart_->SetIdlePoints(curve_.P1, curve_.P2, useOnIdle_->isChecked());
    chart_->SetTemplate(template_);
}

void TModel2Page::ShowIdleSpins() {
    // Saves and restores filling_, so this can run inside ShowView (already filling) and from the
    // steppers (not filling). In both cases setting the first spin does not make IdleSpinChanged
    // rebuild P1 and P2 from spins not yet updated. Example: P1.X 2.35 becomes 23.5 and rounds to
    // spin 24.
    const bool was = filling_;
    filling_ = true;
    const double values[] = {curve_.P1.X, curve_.P1.Y, curve_.P2.X, curve_.P2.Y};
    for (size_t i = 0; i < idleSpins_.size(); ++i) idleSpins_[i]->setValue(Rounded(values[i] * 10.0));
    filling_ = was;
}

// Spin values are set under filling_ so the step handlers do not re-apply them as clicks. slopeAt_
// and shiftAt_ then take the view's positions, so the next user step counts from there.
void TModel2Page::ShowView(const cal::TModel2View& v) {
    filling_ = true;
    curve_ = v.Curve;
    template_ = v.Template;
    slope_->setValue(v.SlopePosition);
    slopeText_->setText(Str(v.SlopeText));
    shift_->setValue(v.ShiftPosition);
    shiftText_->setText(common::DecimalText(Str(v.ShiftText)));
    slopeAt_ = v.SlopePosition;
    shiftAt_ = v.ShiftPosition;
    correction_->setValue(v.CorrectionPercent);
    correctionOffset_->setText(common::DecimalText(Str(v.CorrectionOffsetText)));
    // A bank box is ticked when its tag bit is set in the view's mask.
    for (QCheckBox* box : mask_) box->setChecked((v.CorrectionMask & box->property("tag").toInt()) != 0);
    ShowIdleSpins();
    filling_ = false;
    ShowCurve();
}

// Reformats the decimal texts for the new language under filling_, so the idle time's
// editTextChanged does not mark the page modified.
void TModel2Page::LanguageChanged() {
    const bool was = filling_;
    filling_ = true;
    for (QLineEdit* text : {shiftText_, correctionOffset_}) text->setText(common::DecimalText(text->text()));
    idleTime_->setEditText(common::DecimalText(idleTime_->currentText()));
    filling_ = was;
    // The advice is looked up again from its key, so it follows the new language.
    if (adviceKey_) ShowAdvice(adviceKey_);
}

void TModel2Page::ShowAdvice(const char* key) {
    adviceKey_ = key;
    advice_->clear();
    advice_->setText(calui::AdviceText(key));
}

void TModel2Page::FillLists(const TZefroData& d) {
    // The RPM list is rebuilt from its full texts (as the language left them) for every read.
    if (rpmCorrection_->count() == static_cast<int>(std::size(kCorrectionTypes)))
        for (int i = 0; i < rpmCorrection_->count(); ++i)
            rpmTexts_[static_cast<size_t>(i)] = rpmCorrection_->itemText(i);
    rpmCorrection_->clear();
    const int rpmItems = NewRevision() ? static_cast<int>(std::size(kCorrectionTypes)) : kOldRpmTypes;
    for (int i = 0; i < rpmItems; ++i) rpmCorrection_->addItem(rpmTexts_[static_cast<size_t>(i)]);
    if (NewRevision()) {
        // The stored types count from 1, so TgasCorType 1 selects index 0 ("BRAK"). A stored 0
        // gives index -1, which leaves the list with no selection.
        tgasCorrection_->setCurrentIndex(d.TgasCorType - 1);
        rpmCorrection_->setCurrentIndex(d.RPMCorType - 1);
    } else {
        // Bit 0x04 of CMActive selects "Standard" for RPM; the Tgas list follows where the gas
        // temperature sensor sits.
        rpmCorrection_->setCurrentIndex((d.CMActive & 0x04) != 0 ? 1 : 0);
        tgasCorrection_->setCurrentIndex(d.GasTempSensorInFlow != 0 ? kTgasInFlow : kTgasNotInFlow);
    }
    const protocol::TValueList& pressures = *protocol::ValueListOf("WorkPress");
    const int row = protocol::FindListRow(pressures, d.WorkPress);
    workPressure_->setCurrentIndex(row < workPressure_->count() ? row : -1);
    // Idle ticks to ms with two decimals: 374 ticks shows "2.00" in the language's decimal form.
    idleTime_->setEditText(common::DecimalText(Str(cal::Fixed(d.IdleHotTb / kTicksPerMs, 2))));
}

// Fills the boxes from the link's record under filling_, then shows the model view derived from
// the same record and re-enables chart edits.
void TModel2Page::Fill() {
    const TZefroData& d = link_.Record();
    filling_ = true;
    FillLists(d);
    // The box is ticked when the MarkerNoIdlePoints bit is clear.
    withIdlePoints_->setChecked((d.Markers & cal::MarkerNoIdlePoints) == 0);
    useOnIdle_->setChecked(d.UseOnIdleModel != 0);
    idleBlock_->setVisible(d.UseOnIdleModel != 0);
    adaptation_->setChecked(d.AdaptationMode != 0);
    info1_->setVisible((d.Markers & kMarkerIdleAutocal) != 0);
    filling_ = false;
    ShowView(cal::Model2ViewOf(d));
    chart_->SetEditable(true);
}

// Resets every control under filling_, drops the copy flag and the advice key, and hides the
// operating point, giving the page's empty state.
void TModel2Page::Clear() {
    filling_ = true;
    curve_ = {};
    template_.clear();
    for (QSpinBox* spin : {slope_, shift_, correction_}) spin->setValue(0);
    for (QSpinBox* spin : idleSpins_) spin->setValue(0);
    slopeAt_ = shiftAt_ = 0;
    for (QLineEdit* edit : {slopeText_, shiftText_, correctionOffset_}) edit->clear();
    for (QCheckBox* box : mask_) box->setChecked(false);
    adaptation_->setChecked(false);
    tgasCorrection_->setCurrentIndex(-1);
    rpmCorrection_->setCurrentIndex(-1);
    workPressure_->setCurrentIndex(-1);
    idleTime_->setEditText(common::DecimalText(QStringLiteral("0.00")));
    info1_->setVisible(false);
    advice_->clear();
    adviceKey_ = nullptr;
    filling_ = false;
    copyFlag_ = false;
    ShowCurve();
    chart_->SetOperatingPoint(std::nullopt);
}

// ---- Edits

void TModel2Page::MarkEdited() {
    // Changes made by code while filling never raise the modified flag.
    if (filling_) return;
    if (SetModified) SetModified(true);
}

// Every change to the model points goes through here: it raises the copy flag, redraws and marks
// the page edited.
void TModel2Page::ModelEdited() {
    copyFlag_ = true;
    ShowCurve();
    MarkEdited();
}

// Example: slopeAt_ 3 and a typed 7 give four Up steps; a move to 1 gives two Down steps. Each
// step also gets the offset parsed from the shift text.
void TModel2Page::SlopeStepped(int position) {
    if (filling_) return;
    // One click steps by one; a jump (typed, or page keys) is taken as that many clicks.
    const cal::EStep step = position > slopeAt_ ? cal::EStep::Up : cal::EStep::Down;
    const double offset = cal::DecimalOr(Std(shiftText_->text()));
    for (int n = std::abs(position - slopeAt_); n > 0; --n)
        cal::StepModel2Slope(curve_, offset, step, withIdlePoints_->isChecked());
    // Recording the position makes the next change count from here instead of from the previous
    // value.
    slopeAt_ = position;
    slopeText_->setText(QString::number(position));
    ShowIdleSpins();
    ModelEdited();
}

// Applies one shift step per position crossed, like SlopeStepped but with no offset.
void TModel2Page::ShiftStepped(int position) {
    if (filling_) return;
    const cal::EStep step = position > shiftAt_ ? cal::EStep::Up : cal::EStep::Down;
    for (int n = std::abs(position - shiftAt_); n > 0; --n)
        cal::StepModel2Shift(curve_, step, withIdlePoints_->isChecked());
    shiftAt_ = position;
    shiftText_->setText(common::DecimalText(Str(cal::ShiftText(position))));
    // The steps got the idle-points flag, so the idle spins are refreshed from curve_ before
    // redrawing.
    ShowIdleSpins();
    ModelEdited();
}

// Rebuilds both idle points from all four spins, tenths back to ms: spin 24 gives 2.4 ms.
void TModel2Page::IdleSpinChanged() {
    if (filling_) return;
    curve_.P1 = {idleSpins_[0]->value() / 10.0, idleSpins_[1]->value() / 10.0};
    curve_.P2 = {idleSpins_[2]->value() / 10.0, idleSpins_[3]->value() / 10.0};
    ShowCurve();
    MarkEdited();
}

// Collects what Write sends. The points are taken from the chart, and the texts are parsed with
// DecimalOr.
cal::TModel2Page TModel2Page::Values() const {
    cal::TModel2Page p;
    p.Points = chart_->Points();
    p.Shift = cal::DecimalOr(Std(shiftText_->text()));
    p.P1 = curve_.P1;
    p.P2 = curve_.P2;
    p.CorrectionPercent = correction_->value();
    p.CorrectionOffset = cal::DecimalOr(Std(correctionOffset_->text()));
    for (QCheckBox* box : mask_)
        if (box->isChecked())
            p.CorrectionMask = static_cast<uint8_t>(p.CorrectionMask | box->property("tag").toInt());
    // A list with no selection (-1) is sent as index 0.
    p.TgasCorIndex = std::max(tgasCorrection_->currentIndex(), 0);
    p.RpmCorIndex = std::max(rpmCorrection_->currentIndex(), 0);
    // The chosen pressure row is mapped through the value list, with the record's current
    // WorkPress passed in as well.
    p.WorkPress = static_cast<uint8_t>(protocol::ListValue(
        *protocol::ValueListOf("WorkPress"), workPressure_->currentIndex(), link_.Record().WorkPress));
    p.IdleTime = cal::DecimalOr(Std(idleTime_->currentText()));
    p.WithIdlePoints = withIdlePoints_->isChecked();
    p.UseOnIdleModel = useOnIdle_->isChecked();
    p.Adaptation = adaptation_->isChecked();
    // Without a WizardPassed callback, both wizard steps count as not passed.
    p.WizardPassedStep3 = WizardPassed && WizardPassed(3);
    p.WizardPassedStep4 = WizardPassed && WizardPassed(4);
    p.CopyFlag = copyFlag_;
    return p;
}

// ---- Controller

void TModel2Page::Enter() { Read(); }

bool TModel2Page::CanLeave(bool modified) { return LeaveAfterAsking(*this, modified); }

// The values argument is not used; each refresh places the operating point from the link's current
// record.
void TModel2Page::Refresh(const session::TPageValues& values) {
    (void)values;
    chart_->SetOperatingPoint(OperatingPoint(link_.Record()));
}

// Returns false when locked or when the job did not finish; the controls then keep their contents.
bool TModel2Page::Read() {
    if (locked_) return false;
    // Both are read before the job, and changed is read before SetModified(false), so ModelWritten
    // fires only if there were unsaved edits.
    const bool one = OneIdlePoint && OneIdlePoint();
    const bool changed = IsModified && IsModified();
    TJobOutcome outcome;
    {
        // The pause object lives only for this block, so whatever it does ends before the page is
        // refilled.
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        outcome = link_.Run([one](session::TJobContext& c) {
            const cal::TTransferResult r = cal::ReadModel2(c.Manager());
            if (!r.Ok) return TJobOutcome{false, r.Failed};
            return TJobOutcome{true, {}, false, cal::ReadModel2Advice(c.Manager(), one).Key};
        });
    }
    if (!outcome.Done) return false;
    copyFlag_ = false;
    Fill();
    ShowAdvice(outcome.AdviceKey);
    if (SetModified) SetModified(false);
    UpdateAdaptationControls();
    if (changed && ModelWritten) ModelWritten();
    return true;
}

bool TModel2Page::Write() {
    if (locked_) return false;
    // A beep and no write while an autocalibration is running.
    if (AutocalBusy && AutocalBusy()) {
        QApplication::beep();
        return false;
    }
    const bool one = OneIdlePoint && OneIdlePoint();
    const bool changed = IsModified && IsModified();
    TJobOutcome outcome;
    {
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        // The init-capture calls Values() when the lambda is made, so the job sends the controls
        // as they are at this moment.
        outcome = link_.Run([values = Values(), one](session::TJobContext& c) {
            const cal::TModel2WriteResult w = cal::WriteModel2(c.Manager(), values);
            // CopyConsumed is passed back even when a transfer fails, so the page drops its copy
            // flag whenever the write used it.
            if (!w.Transfer.Ok) return TJobOutcome{false, w.Transfer.Failed, w.CopyConsumed};
            const cal::TTransferResult r = cal::ReadModel2(c.Manager());
            if (!r.Ok) return TJobOutcome{false, r.Failed, w.CopyConsumed};
            return TJobOutcome{true, {}, w.CopyConsumed, cal::ReadModel2Advice(c.Manager(), one).Key};
        });
    }
    if (outcome.CopyConsumed) copyFlag_ = false;
    if (!outcome.Done) {
        // On failure the edits stay on the page and the modified flag is left as it was.
        ShowWriteFailed(outcome.Failed);
        return false;
    }
    // The read back clears the copy flag as every read does.
    copyFlag_ = false;
    Fill();
    ShowAdvice(outcome.AdviceKey);
    if (SetModified) SetModified(false);
    UpdateAdaptationControls();
    if (changed && ModelWritten) ModelWritten();
    return true;
}

// ---- Adaptation

bool TModel2Page::Adapting() const { return adaptation_->isEnabled() && adaptation_->isChecked(); }

// updatingAdaptation_ keeps the tab-change handler from reading the map while the tab is shown or
// hidden.
void TModel2Page::SetAdaptationTabAllowed(bool allowed) {
    updatingAdaptation_ = true;
    tabs_->setTabVisible(tabs_->indexOf(adaptationTab_), allowed);
    updatingAdaptation_ = false;
}

// Enables the adaptation box from the controller's features and map state, then locks the model
// editing controls while adaptation is on.
void TModel2Page::UpdateAdaptationControls() {
    const TZefroData& d = link_.Record();
    if (HasFeature(d, EFeature::ModelAdaptation)) {
        // A box already ticked stays switchable, so that adaptation can always be switched off.
        adaptation_->setEnabled(adaptation_->isChecked() || d.StoredMapComplete);
        // Shown only with the adaptation feature present; without that feature both the box and
        // the warning are off.
        adaptMapIncomplete_->setVisible(!d.StoredMapComplete);
    } else {
        adaptation_->setEnabled(false);
        adaptMapIncomplete_->setVisible(false);
    }
    // While adapting, the standard settings, "Ustal nowy model" and the chart are disabled, and
    // the "Model" tab is hidden. "Korekty" also needs the AdvancedView callback to say yes.
    const bool adapting = Adapting();
    for (QWidget* control : {static_cast<QWidget*>(defaultButton_), static_cast<QWidget*>(newModelButton_),
                             static_cast<QWidget*>(chart_)})
        control->setEnabled(!adapting);
    updatingAdaptation_ = true;
    tabs_->setTabVisible(tabs_->indexOf(modelTab_), !adapting);
    tabs_->setTabVisible(tabs_->indexOf(correctionsTab_), !adapting && AdvancedView && AdvancedView());
    updatingAdaptation_ = false;
    if (ShowAdapting) ShowAdapting(adapting);
}

// ---- The model from the maps and from the idle points

void TModel2Page::SetCalculated(const std::vector<cal::TPointMs>& points) {
    // Kept so FitToCalculated can fit the model to these points, and drawn on the chart.
    calculated_ = points;
    chart_->SetCalculated(points);
}

// A fit problem shows its warning and returns false. An unchanged fit returns true without marking
// the page edited.
bool TModel2Page::FitToCalculated() {
    if (locked_) return false;
    const cal::TModel2Fit fit =
        cal::ModelByCalculations(calculated_, chart_->Points(), cal::DecimalOr(Std(shiftText_->text())));
    if (fit.Problem != cal::ECalcProblem::None) {
        dialogs::ShowWarning(
            QString::fromStdString(lang::Text(cal::ProblemKey(fit.Problem), cal::ProblemText(fit.Problem))));
        return false;
    }
    if (!fit.Changed) return true;
    curve_.Points = fit.Points;
    ModelEdited();
    return true;
}

// Reads first, so the new model starts from the controller's stored state; a failed read stops it.
bool TModel2Page::SetNewModel(int mode) {
    if (locked_) return false;
    if (!Read()) return false;
    cal::TIdleModelInput in;
    in.Model = curve_.Points;
    bool number = false;
    // Accepts a comma as the decimal sign. Text that is not a number, such as an empty field,
    // gives an offset of 1.0.
    const double shift = QString(shiftText_->text()).replace(',', '.').toDouble(&number);
    in.Offset = number ? shift : 1.0;
    in.UseOnIdleModel = useOnIdle_->isChecked();
    in.P1 = curve_.P1;
    in.P2 = curve_.P2;
    in.Mode = mode;
    // FuelType 1 is passed on as the CNG case.
    in.Cng = link_.Record().FuelType == 1;
    const cal::TIdleModel model = cal::ModelFromIdlePoints(in);
    // When one idle point was measured, the computed P2 is written to the controller's record
    // fields and sent by a job, then shown in the spins.
    if (model.IdlePointsChanged) {
        // One idle point measured: the second one follows the first's slope, in the controller too.
        curve_.P2 = model.P2;
        const cal::TPointMs p1 = curve_.P1, p2 = curve_.P2;
        link_.Run([p1, p2](session::TJobContext& c) {
            TZefroData& d = c.Data();
            d.P1X = p1.X, d.P1Y = p1.Y, d.P2X = p2.X, d.P2Y = p2.Y;
            return c.Manager().WriteIdlePoints();
        });
        ShowIdleSpins();
    }
    curve_.Points = model.Points;
    curve_.Extension = model.Extension;
    // The steppers are set under filling_ so their handlers do not apply steps on top of the new
    // points. slopeAt_ and shiftAt_ take the new positions.
    filling_ = true;
    slope_->setValue(model.SlopeStep);
    slopeText_->setText(QString::number(model.SlopeStep));
    shift_->setValue(model.ShiftStep);
    shiftText_->setText(common::DecimalText(Str(cal::ShiftText(model.ShiftStep))));
    slopeAt_ = model.SlopeStep;
    shiftAt_ = model.ShiftStep;
    filling_ = false;
    ModelEdited();
    return true;
}

void TModel2Page::CaptureIdleTime() {
    // Needs the page unlocked and the controller's lock state unlocked; a busy autocalibration
    // also stops it silently.
    if (locked_ || link_.Record().LockState != LockStateUnlocked) return;
    if (AutocalBusy && AutocalBusy()) return;
    const std::optional<uint16_t> ticks = config::CaptureIdleTimeAsking(link_, IdleCaptureWait);
    if (!ticks) return;
    // The captured ticks become ms with two decimals, for example 374 ticks as "2.00".
    idleTime_->setEditText(common::DecimalText(Str(cal::Fixed(*ticks / kTicksPerMs, 2))));
    MarkEdited();
}

// Puts the file's record into the controls and the view. For older revisions only the RPM list is
// taken from the file.
bool TModel2Page::LoadFromFile(const QString& path) {
    if (locked_ || !ReadModelFile) return false;
    const std::optional<TModelFile> file = ReadModelFile(path);
    if (!file) return false;
    const TZefroData& d = file->Record;
    filling_ = true;
    useOnIdle_->setChecked(d.UseOnIdleModel != 0);
    idleBlock_->setVisible(d.UseOnIdleModel != 0);
    if (NewRevision()) {
        tgasCorrection_->setCurrentIndex(d.TgasCorType - 1);
        rpmCorrection_->setCurrentIndex(d.RPMCorType - 1);
    } else {
        rpmCorrection_->setCurrentIndex((d.CMActive & 0x04) != 0 ? 1 : 0);
    }
    filling_ = false;
    ShowView(cal::Model2ViewOf(d));
    // A file with model points keeps them as an edit; otherwise the standard settings replace the
    // view.
    if (file->HasModelPoints)
        ModelEdited();
    else
        LoadStandardSettings();
    // Declining leaves the loaded values on the page, marked modified, and returns false.
    if (!dialogs::AskYesNo(
            QString::fromStdString(lang::Text(
                "strSaveCnf", "Ustawienia zostały wczytane z pliku. Czy zapisać je w sterowniku?")),
            QString::fromStdString(lang::Text("strSaveCnfT", "Zapis ustawień"))))
        return false;
    // When a backup callback is set, it must succeed before the write.
    if (BackupBeforeFileWrite && !BackupBeforeFileWrite()) return false;
    return Write();
}

void TModel2Page::LoadStandardSettings() {
    if (locked_) return;
    const TZefroData& d = link_.Record();
    // The standard model comes from the injector type name and the 25 ms end of the Tb axis.
    const cal::TModel2Standard s = cal::Model2StandardSettings(d.InjTypeName, kTbAxisEnd);
    filling_ = true;
    useOnIdle_->setChecked(s.UseOnIdleModel);
    idleBlock_->setVisible(s.UseOnIdleModel);
    // The Tgas list follows the sensor placement, RPM correction goes to "BRAK", and adaptation is
    // switched off.
    tgasCorrection_->setCurrentIndex(d.GasTempSensorInFlow != 0 ? kTgasInFlow : kTgasNotInFlow);
    rpmCorrection_->setCurrentIndex(0);
    adaptation_->setChecked(false);
    filling_ = false;
    ShowView(s.View);
    // The standard settings count as a user edit, so the page is marked modified until it is
    // written.
    ModelEdited();
}
