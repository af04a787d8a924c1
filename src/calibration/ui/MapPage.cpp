/*
 * Implements the map sheet of the calibration window: the side panel of buttons and counters, the
 * chart with its load labels, and the handlers behind them. Every controller transfer goes through
 * link_. Run waits for the job's result, while Post (used only by AutoRead) returns at once and
 * delivers the result to a completion callback. Each read lands in read_, and ShowRead redraws the
 * chart, the point counts, the file label and the coverage from it. Programmatic changes of the
 * range combo run under filling_ so they never reach RangeChosen. Every action that talks to the
 * controller (SaveMapFile writes only a local file) returns at once while locked_ is set.
 */
#include "calibration/ui/MapPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "calibration/MapFile.h"
#include "calibration/ModelTransfers.h"
#include "calibration/ui/MapChart.h"
#include "protocol/FamilyProfile.h"
#include "protocol/readings/Conversions.h"
#include "session/link/Link.h"
#include "settings/AppConfig.h"
#include "settings/AtomicFile.h"
#include "settings/IniFile.h"
#include "settings/LangText.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"

namespace cal = calibration;

namespace {

// Passes the message key and the built-in Polish text to lang::Text and turns the result into a
// QString for the widgets.
QString Text(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

// clang-format off
// "Zbieraj w zakresie:": the collection range, index = byte parameter 19.
constexpr const char* kRanges[cal::MapRangeCount] = {
    "~1500 (1250-1750)", "~2000 (1750-2250)", "~2500 (2250-2750)", "~3000 (2750-3250)",
    "~3500 (3250-3750)", "~4000 (3750-4250)", "~4500 (4250-4750)", "~5000 (4750-5250)",
};

// The load labels under the chart, low to high load from the left (sensor code 1 the other way).
constexpr struct { const char* Key; const char* Text; } kLoadLabels[] = {
    {"strMapLoadLow",  "Małe"},
    {"strMapLoadMid",  "Średnie"},
    {"strMapLoadHigh", "Duże"},
};
// clang-format on

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    // The caption is read as UTF-8 because it carries Polish letters. The object name is plain
    // Latin1 and identifies the widget.
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QCheckBox* Check(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QCheckBox(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* Label(const char* name, const char* caption, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The decimal separator of the user's locale: map files are written with it.
char LocaleSeparator() {
    // Any separator other than a comma falls back to '.', so a locale whose decimal point is some
    // third character still yields a point in the file.
    const QString point = QLocale::system().decimalPoint();
    return point == QStringLiteral(",") ? ',' : '.';
}

}  // namespace

// Build runs before ConnectHandlers, so the index set by FillRanges and the ticks set during
// building fire no handlers. ShowRead then draws the empty read_.
TMapPage::TMapPage(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlCalMap"));
    Build();
    ConnectHandlers();
    ShowRead();
}

void TMapPage::Build() {
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("PnlCalMapButtons"));
    auto* form = new QVBoxLayout(side);
    form->setContentsMargins(4, 4, 4, 4);

    form->addWidget(Label("LblCalMapRPMRange", "Zbieraj w zakresie:", side));
    range_ = new QComboBox(side);
    range_->setObjectName(QStringLiteral("CmBCalMapRPMRange"));
    // Filled before any handler is connected; the first fill selects index 2 ("~2500") because the
    // empty combo reports -1.
    FillRanges();
    form->addWidget(range_);

    auto* counts = new QGridLayout;
    counts->addWidget(Label("LblCalMapPetrol", "BENZYNA", side), 0, 0);
    petrolCount_ = Label("LblCalMapPetrolCount", "0", side);
    counts->addWidget(petrolCount_, 0, 1);
    counts->addWidget(Label("LblCalMapLPG", "LPG", side), 1, 0);
    gasCount_ = Label("LblCalMapLPGCount", "0", side);
    counts->addWidget(gasCount_, 1, 1);
    rpm_ = Label("DgDCalMapRPM", "0 rpm", side);
    pressure_ = Label("DgDCalMapPressure", "0,00 bar", side);
    for (QLabel* display : {rpm_, pressure_}) {
        display->setAlignment(Qt::AlignCenter);
        display->setAutoFillBackground(true);
        display->setFrameShape(QFrame::Panel);
        display->setFrameShadow(QFrame::Sunken);
        display->setMinimumWidth(90);
    }
    counts->addWidget(rpm_, 2, 0);
    counts->addWidget(pressure_, 2, 1);
    form->addLayout(counts);

    readButton_ = Button("BtnCalMapRead", "&Odczytaj", side);
    autoRead_ = Check("ChkCalMapAutoRefresh", "Auto odczyty", side);
    // Ticked by default; AutoRead returns without posting while this box is unticked.
    autoRead_->setChecked(true);
    petrolClear_ = Button("BtnCalMapPetrolClear", "Kasuj MAPĘ Benzyny", side);
    gasClear_ = Button("BtnCalMapLPGClear", "Kasuj MAPĘ LPG", side);
    calculate_ = Button("BtnCalMapCalculate", "Oblicz nastawy", side);
    setModel_ = Button("BtnCalMapSetModel", "Ustaw model", side);
    clearCalculated_ = Button("BtnCalMapClearCalculations", "Wyczyść nastawy", side);
    clearTemplate_ = Button("BtnCalMapClearAdaptationTemplateClear", "Kasuj WZORZEC", side);
    loadStored_ = Button("BtnCalMapLoadFromFile", "Wczytaj z pliku...", side);
    saveAs_ = Button("BtnCalMapSaveAs", "Zapisz jako ...", side);
    loadFile_ = Button("BtnCalMapLoad", "Odczytaj z pliku ...", side);
    // Hidden but still connected. Options() treats the hidden MapG3 box as unticked, whatever its
    // check state.
    saveAs_->hide();
    loadFile_->hide();
    swapAxes_ = Check("ChBCalMapChangeAxies", "Zamień osie", side);
    mapG3_ = Check("ChBMapG3Visible", "MapG3", side);
    mapG3_->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{readButton_, autoRead_, petrolClear_, gasClear_,
                                                      calculate_, setModel_, clearCalculated_, clearTemplate_,
                                                      loadStored_, saveAs_, loadFile_, swapAxes_, mapG3_})
        form->addWidget(w);

    form->addSpacing(8);
    form->addWidget(Label("LblCalMapCoverageCaption", "Pokrycie ciśnień:", side));
    coverageBar_ = new TMapCoverageBar(side);
    form->addWidget(coverageBar_);
    // The coverage text and the load labels come from the language's messages (their order follows
    // the sensor), so the language file addresses them by key, not by name.
    coverage_ = new QLabel(side);
    coverage_->setWordWrap(true);
    form->addWidget(coverage_);
    form->addStretch(1);
    side->setFixedWidth(250);

    auto* right = new QVBoxLayout;
    fileLabel_ = Label("LblCalMapFile", "", this);
    fileLabel_->hide();
    right->addWidget(fileLabel_);
    chart_ = new TMapChart(this);
    right->addWidget(chart_, 1);
    auto* loads = new QHBoxLayout;
    // loadLabels_ and kLoadLabels both hold three entries. The built-in texts placed here are
    // replaced by ShowLoadLabels at the end of Build, in the sensor's order.
    for (size_t i = 0; i < loadLabels_.size(); ++i) {
        loadLabels_[i] = new QLabel(QString::fromUtf8(kLoadLabels[i].Text), this);
        loads->addWidget(loadLabels_[i], 1, Qt::AlignCenter);
    }
    right->addLayout(loads);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(side);
    layout->addLayout(right, 1);
    ShowLoadLabels();
}

void TMapPage::FillRanges() {
    // The previous guard is restored rather than reset to false, so a call made while filling_ is
    // already set keeps the outer guard. clear() drops the index to -1 and emits
    // currentIndexChanged, which the guard stops from sending a range.
    const bool was = filling_;
    filling_ = true;
    const int current = range_->currentIndex();
    range_->clear();
    for (const char* r : kRanges) range_->addItem(QString::fromLatin1(r));
    range_->setCurrentIndex(current < 0 ? 2 : current);
    filling_ = was;
}

void TMapPage::ConnectHandlers() {
    // Each connection uses this as its context, so the lambdas are disconnected when the page is
    // destroyed.
    connect(readButton_, &QPushButton::clicked, this, [this] { ReadMap(); });
    connect(petrolClear_, &QPushButton::clicked, this, [this] { ClearPetrolMap(); });
    connect(gasClear_, &QPushButton::clicked, this, [this] { ClearGasMap(); });
    // Both buttons run the same calculation; only the fit flag passed on to ShowCalculated
    // differs.
    connect(calculate_, &QPushButton::clicked, this, [this] { Calculate(false); });
    connect(setModel_, &QPushButton::clicked, this, [this] { Calculate(true); });
    connect(clearCalculated_, &QPushButton::clicked, this, [this] {
        // Hooks may be left empty, so each one is checked before it is called.
        if (ClearCalculated) ClearCalculated();
    });
    connect(clearTemplate_, &QPushButton::clicked, this, [this] { ClearTemplate(); });
    connect(swapAxes_, &QCheckBox::toggled, this, [this](bool on) { chart_->SetSwapped(on); });
    connect(mapG3_, &QCheckBox::toggled, this, [this] { ShowRead(); });
    // currentIndexChanged also fires on setCurrentIndex from code. The filling_ check keeps Enter,
    // Fill and FillRanges from sending the range back to the controller and asking the clearing
    // question.
    connect(range_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_) RangeChosen(index);
    });
    connect(loadStored_, &QPushButton::clicked, this, [this] {
        // A set hook replaces the file dialog; an empty path in either case means nothing was
        // chosen.
        const QString path =
            ChooseConfigFile ? ChooseConfigFile()
                             : QFileDialog::getOpenFileName(this, QString(),
                                                            QString::fromStdString(AppConfig().DataFolder),
                                                            Text("strFilterSettings", "Ustawienia (*.ddf)"));
        if (!path.isEmpty()) LoadStoredMapFromFile(path);
    });
    connect(saveAs_, &QPushButton::clicked, this, [this] {
        const QString path =
            ChooseMapFileToSave ? ChooseMapFileToSave()
                                : QFileDialog::getSaveFileName(this, QString(),
                                                               QString::fromStdString(AppConfig().DataFolder),
                                                               Text("strFilterMap", "Zefro map (*.dmf)"));
        // ".dmf" is appended unless the path already ends with it, compared case-sensitively:
        // "trip" becomes "trip.dmf", and "trip.DMF" becomes "trip.DMF.dmf".
        if (!path.isEmpty()) SaveMapFile(path.endsWith(QStringLiteral(".dmf")) ? path : path + ".dmf");
    });
    connect(loadFile_, &QPushButton::clicked, this, [this] {
        const QString path =
            ChooseMapFileToOpen ? ChooseMapFileToOpen()
                                : QFileDialog::getOpenFileName(this, QString(),
                                                               QString::fromStdString(AppConfig().DataFolder),
                                                               Text("strFilterMap", "Ustawienia (*.dmf)"));
        if (!path.isEmpty()) LoadMapFile(path);
    });
}

// ---- What the controller is

bool TMapPage::Family30() const {
    // False when the firmware version has no profile, which sends Calculate down the older
    // family's calculation.
    const TZefroData& d = link_.Record();
    const TFamilyProfile* profile = ProfileOf(d.FirmwareVersion);
    return profile && profile->Has(EFeature::MapPages, d);
}

bool TMapPage::Turbo() const { return link_.Record().EngineType == 1; }

cal::TMapReadOptions TMapPage::Options() const {
    cal::TMapReadOptions o;
    o.SensorCode = link_.Record().PressureSensorType;
    o.Turbo = Turbo();
    // A second table is requested only when the MapG3 box is both ticked and visible.
    o.SecondTable = mapG3_->isChecked() && !mapG3_->isHidden();
    return o;
}

// ---- TPage

void TMapPage::Enter() {
    // The job stores byte parameter 19 in the record's MapRPMRange and returns it. A value at or
    // beyond MapRangeCount falls back to index 2. filling_ keeps this selection from being sent
    // again or from asking to clear the maps.
    if (locked_) return;
    const uint8_t range = link_.Run(
        [](session::TJobContext& c) { return c.Data().MapRPMRange = c.Manager().ReadByteParam(19); });
    filling_ = true;
    range_->setCurrentIndex(range < cal::MapRangeCount ? range : 2);
    filling_ = false;
    ReadMap();
}

void TMapPage::Refresh(const session::TPageValues&) {
    const TZefroData& d = link_.Record();
    // The lamp is lime only strictly inside the chosen window: for index k = 2, 2250 < rpm < 2750,
    // which matches the label "~2500 (2250-2750)", while 2250 itself stays grey.
    const int rpm = readings::RpmFromWord(d.CalRpmWord);
    const double bar = readings::ManifoldPressure(d.PcolRaw, d.PressureSensorType);
    rpm_->setText(QStringLiteral("%1 rpm").arg(rpm));
    pressure_->setText(common::DecimalText(QString::number(bar, 'f', 2)) + QStringLiteral(" bar"));
    // Lime while the engine runs inside the chosen collection range: points are collected now.
    const int k = range_->currentIndex() < 0 ? 2 : range_->currentIndex();
    const bool collecting = rpm > 1250 + 500 * k && rpm < 1750 + 500 * k;
    QPalette palette = rpm_->palette();
    palette.setColor(QPalette::Window, collecting ? QColor(0, 255, 0) : QColor(230, 230, 230));
    rpm_->setPalette(palette);
}

void TMapPage::Fill() {
    // Takes the range from the record as it stands, with no transfer, so it shows whatever Enter
    // last read.
    const uint8_t range = link_.Record().MapRPMRange;
    filling_ = true;
    range_->setCurrentIndex(range < cal::MapRangeCount ? range : 2);
    filling_ = false;
    ShowLoadLabels();
}

void TMapPage::Clear() {
    // Resets the read to its default state and forgets the file, so the chart, counts and coverage
    // go blank together.
    read_ = cal::TMapRead{};
    filePath_.clear();
    ShowRead();
}

// Only stored here; each action checks the flag when it runs.
void TMapPage::SetLocked(bool locked) { locked_ = locked; }

void TMapPage::LanguageChanged() {
    ShowRead();
    ShowLoadLabels();
}

// ---- Reading

bool TMapPage::ReadMap() {
    // The wait cursor brackets the synchronous read and is restored before anything is shown.
    // filePath_ is cleared because the maps now come from the controller, not from a file.
    if (locked_) return false;
    const cal::TMapReadOptions options = Options();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    read_ = link_.Run([options](session::TJobContext& c) { return cal::ReadMaps(c.Manager(), options); });
    QApplication::restoreOverrideCursor();
    filePath_.clear();
    ShowRead();
    return read_.Ok;
}

void TMapPage::AutoRead() {
    // Skips the read while locked, while a background read is already pending, while "Auto
    // odczyty" is off, or while the link runs another job. autoReading_ stays set until the
    // completion runs, so at most one background read is outstanding.
    if (locked_ || autoReading_ || !autoRead_->isChecked() || link_.JobRunning()) return;
    autoReading_ = true;
    const cal::TMapReadOptions options = Options();
    auto result = std::make_shared<cal::TMapRead>();
    // The window outlives the link's results: its closing waits for the link and turns it offline.
    link_.Post([options, result](session::TJobContext& c) { *result = cal::ReadMaps(c.Manager(), options); },
               [this, result] {
                   // Clearing the flag first lets the next timer tick post again; the result is
                   // copied from the shared_ptr held by both the job and the completion.
                   autoReading_ = false;
                   read_ = *result;
                   filePath_.clear();
                   ShowRead();
               });
}

void TMapPage::ShowRead() {
    // An index of -1 is clamped to 0 before the cast to the range byte.
    const uint8_t range = static_cast<uint8_t>(std::max(0, range_->currentIndex()));
    // The stored map is passed only when it was actually read; otherwise the chart gets nullptr
    // and draws no bins.
    chart_->Show(read_.Petrol, read_.Gas, range, read_.StoredRead ? &read_.Stored : nullptr, Turbo());
    ShowCounts();
    fileLabel_->setVisible(!filePath_.isEmpty());
    fileLabel_->setText(filePath_);
    coverageBar_->SetCoverage(cal::EvaluateDriveCoverage(read_.Petrol, read_.Gas, range, Turbo()));
    coverage_->setText(CoverageText());
}

void TMapPage::ShowCounts() {
    // The style sheet is reset below the full count, so a label that was coloured returns to the
    // default colour once its map is cleared.
    const auto show = [](QLabel* label, int count, QColor colour) {
        label->setText(QString::number(count));
        // A full map in bold, in the colour of its points.
        QFont font = label->font();
        font.setBold(count >= cal::MapFullCount);
        label->setFont(font);
        label->setStyleSheet(count >= cal::MapFullCount ? QStringLiteral("color: %1").arg(colour.name())
                                                        : QString());
    };
    show(petrolCount_, read_.Petrol.Count, QColor(30, 80, 210));
    show(gasCount_, read_.Gas.Count, QColor(230, 110, 0));
}

// Recomputes the coverage from read_, as ShowRead does for the bar. The "enough" text appears only
// when all three shortfalls are zero. Otherwise %1, %2 and %3 take them in order: 3, 0 and 2 read
// "brakuje: 3 pkt. benzyny, 0 pkt. gazu, 2 przedziałów".
QString TMapPage::CoverageText() const {
    const uint8_t range = static_cast<uint8_t>(std::max(0, range_->currentIndex()));
    const cal::TDriveCoverage c = cal::EvaluateDriveCoverage(read_.Petrol, read_.Gas, range, Turbo());
    if (c.PetrolNeeded == 0 && c.GasNeeded == 0 && c.BinsNeeded == 0)
        return Text("strMapCoverageEnough",
                    "Punktów wystarczy do obliczenia nastaw (przedziały z obiema mapami: %1).")
            .arg(c.Covered);
    return Text("strMapCoverageNeeded",
                "Do obliczenia nastaw brakuje: %1 pkt. benzyny, %2 pkt. gazu, %3 przedziałów ciśnienia z "
                "obiema "
                "mapami.")
        .arg(c.PetrolNeeded)
        .arg(c.GasNeeded)
        .arg(c.BinsNeeded);
}

void TMapPage::ShowLoadLabels() {
    // Sensor code 1 runs the other way: high load on the left.
    const bool reversed = link_.Record().PressureSensorType == 1;
    for (size_t i = 0; i < loadLabels_.size(); ++i) {
        // Reversed, the index mirrors: with three labels, i = 0 takes row 2 ("Duże") and i = 2
        // takes row 0.
        const auto& row = kLoadLabels[reversed ? loadLabels_.size() - 1 - i : i];
        loadLabels_[i]->setText(Text(row.Key, row.Text));
    }
}

// ---- Clearing and the range

bool TMapPage::ClearPetrolMap() {
    if (locked_) return false;
    // The maps are read again after both success and failure, so the chart shows what the
    // controller holds. withTemplate follows the MapG3 box's tick.
    if (!dialogs::AskYesNo(Text("strQuestMapPetrolClear", "Czy skasować mapę benzyny?"))) return false;
    const bool withTemplate = mapG3_->isChecked();
    const bool ok = link_.Run(
        [withTemplate](session::TJobContext& c) { return cal::ClearPetrolMap(c.Manager(), withTemplate); });
    if (!ok) dialogs::ShowError(Text("strMapClear", "Nie udało się skasować mapy."));
    ReadMap();
    return ok;
}

// ask is false only when the caller has already asked its own question, as OfferGasMapClear does.
bool TMapPage::ClearGasMap(bool ask) {
    if (locked_) return false;
    if (ask && !dialogs::AskYesNo(Text("strQuestMapGasClear", "Czy skasować mapę gazu?"))) return false;
    const bool withTemplate = mapG3_->isChecked();
    const bool ok = link_.Run(
        [withTemplate](session::TJobContext& c) { return cal::ClearGasMap(c.Manager(), withTemplate); });
    if (!ok) dialogs::ShowError(Text("strMapClear", "Nie udało się skasować mapy."));
    ReadMap();
    return ok;
}

void TMapPage::RangeChosen(int index) {
    // The -1 emitted while the combo is cleared is ignored. The range is sent before the question,
    // so answering No keeps the new range with the old maps. ShowRead redraws at once, moving
    // points between the current and the other series.
    if (locked_ || index < 0) return;
    const auto range = static_cast<uint8_t>(index);
    link_.Run([range](session::TJobContext& c) { cal::SendMapRange(c.Manager(), range); });
    ShowRead();
    if (!dialogs::AskYesNo(Text("strQuestMapsClear", "Czy skasować obie mapy?"))) return;
    if (!link_.Run([](session::TJobContext& c) { return cal::ClearMapsForRange(c.Manager()); })) {
        dialogs::ShowError(Text("strMapClear", "Nie udało się skasować mapy."));
        return;
    }
    ReadMap();
}

bool TMapPage::ClearTemplate() {
    if (locked_) return false;
    // The warning that adaptation will be switched off and the question are joined with a space
    // into one dialog.
    const QString question = Text("strAdaptationOffTemplateClear", "Adaptacja zostanie wyłączona.") +
                             QStringLiteral(" ") +
                             Text("strQuestAdaptationTemplateClear", "Czy skasować wzorzec?");
    if (!dialogs::AskYesNo(question)) return false;
    const bool ok = link_.Run([](session::TJobContext& c) { return cal::ClearTemplate(c.Manager()); });
    if (!ok) dialogs::ShowError(Text("strMapClear", "Nie udało się skasować mapy."));
    ReadMap();
    return ok;
}

void TMapPage::SetAdapting(bool adapting) {
    // The template and stored-map buttons need both no adaptation and the record's feature. The
    // petrol clear and "Ustaw model" buttons depend only on adapting.
    const TZefroData& d = link_.Record();
    petrolClear_->setEnabled(!adapting);
    setModel_->setEnabled(!adapting);
    clearTemplate_->setEnabled(!adapting && HasFeature(d, EFeature::TemplateModel));
    loadStored_->setEnabled(!adapting && HasFeature(d, EFeature::StoredMapWrite));
}

void TMapPage::OfferGasMapClear() {
    if (locked_) return;
    // Takes the low byte of the memory word at MapCountAddress and converts it with CountOf. A
    // count of zero or less means there is nothing to offer clearing.
    const int gasPoints = link_.Run([](session::TJobContext& c) {
        return cal::CountOf(static_cast<uint8_t>(c.Manager().ReadMemWord(cal::MapCountAddress) & 0xFF));
    });
    if (gasPoints <= 0) return;
    if (!dialogs::AskYesNo(
            Text("strQGasMapClearAfterModelChange",
                 "Model został zmieniony. Czy skasować mapę gazu zebraną dla poprzedniego modelu?")))
        return;
    // The question above already asked, so the clear runs without a second one; the map sheet is
    // then shown through the hook if it is set.
    ClearGasMap(false);
    if (ShowMapSheet) ShowMapSheet();
}

// ---- The calculation

void TMapPage::Calculate(bool fit) {
    if (locked_) return;
    // With both maps empty, they are read first. The old calculated points are cleared before
    // calculating, so a failed calculation leaves none on the model pages.
    if (read_.Petrol.Points.empty() && read_.Gas.Points.empty()) ReadMap();
    if (ClearCalculated) ClearCalculated();
    cal::TCalculated calculated;
    bool stored = false;
    if (Family30()) {
        const TZefroData& d = link_.Record();
        const TFamilyProfile* profile = ProfileOf(d.FirmwareVersion);
        // The stored-map calculation is chosen from the profile's feature, the read coverage and
        // the petrol point count. When it is chosen, the gas map is calculated against the stored
        // map, and the petrol map is not used.
        stored = cal::UseStoredMapCalculation(profile && profile->Has(EFeature::StoredMapCalculation, d),
                                              read_.Coverage, read_.Petrol.Count);
        // Model point tables 0 and 1 are read into the record before DrawnPoints takes them from
        // c.Data().
        const std::vector<cal::TPointMs> model = link_.Run([](session::TJobContext& c) {
            c.Manager().ReadModelPoints(0);
            c.Manager().ReadModelPoints(1);
            return cal::DrawnPoints(c.Data().ModelPoints);
        });
        calculated = stored ? cal::MapG3CalculateModel2(read_.Gas, read_.Stored, model)
                            : cal::MapCalculateModel2(read_.Petrol, read_.Gas, model);
    } else {
        calculated.Problem = cal::CheckMapPoints(read_.Petrol, read_.Gas);
        // The older family checks the points first and reads Model1 only if they pass. The read
        // must come before Model1ValuesOf, which takes the values from the record.
        if (calculated.Problem == cal::ECalcProblem::None) {
            link_.Run([](session::TJobContext& c) { cal::ReadModel1(c.Manager()); });
            if (RefreshModel1) RefreshModel1();
            calculated = cal::MapCalculateModel(read_.Petrol, read_.Gas, cal::Model1ValuesOf(link_.Record()));
        }
    }
    if (calculated.Problem != cal::ECalcProblem::None) {
        const QString text = Text(cal::ProblemKey(calculated.Problem), cal::ProblemText(calculated.Problem));
        // Whether the problem shows as a warning or as information depends on both the problem and
        // the stored-map choice. Either way the calculated points are not passed on.
        if (cal::ProblemIsWarning(calculated.Problem, stored))
            dialogs::ShowWarning(text);
        else
            dialogs::ShowInfo(text);
        return;
    }
    if (ShowCalculated) ShowCalculated(calculated.Points, fit);
}

// ---- Files

bool TMapPage::LoadStoredMapFromFile(const QString& path) {
    if (locked_) return false;
    // Reads keys "MapG3_0_0" to "MapG3_<StoredMapBins-1>_0" of section Map. A missing key gives 0,
    // and each value keeps its low 16 bits: 70000 becomes 4464 and -1 becomes 65535.
    const settings::IniFile ini(path.toStdString());
    std::array<uint16_t, cal::StoredMapBins> words{};
    for (int n = 0; n < cal::StoredMapBins; ++n)
        words[static_cast<size_t>(n)] =
            static_cast<uint16_t>(ini.ReadInteger("Map", "MapG3_" + std::to_string(n) + "_0", 0) & 0xFFFF);
    const cal::TStoredLoadResult result =
        link_.Run([words](session::TJobContext& c) { return cal::LoadStoredMap(c.Manager(), words); });
    // A failed clear reports only the clear error. Failed words are listed only when the clear
    // succeeded. The maps are read again in both cases.
    if (!result.Cleared)
        dialogs::ShowError(Text("strMapClear", "Nie udało się skasować mapy."));
    else if (!result.Failed.empty())
        ShowWriteFailed(result.Failed);
    ReadMap();
    return result.Cleared && result.Failed.empty();
}

bool TMapPage::SaveMapFile(const QString& path) {
    // Writes the current maps, not a new read, using the locale's decimal separator. On failure
    // the message carries the path and the writer's error text.
    const std::string text = cal::MapFileText(read_.Petrol, read_.Gas, LocaleSeparator());
    std::string error;
    if (!settings::WriteFileAtomically(path.toStdString(), text, &error)) {
        dialogs::ShowError(Text("strMapFileNotSaved", "Nie udało się zapisać pliku mapy:") +
                           QStringLiteral("\n") + path + QStringLiteral("\n") +
                           QString::fromStdString(error));
        return false;
    }
    return true;
}

bool TMapPage::LoadMapFile(const QString& path) {
    if (locked_) return false;
    QFile file(path);
    if (!file.exists()) return false;  // a file that is not there is ignored
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs::ShowError(Text("strMapFileBad", "Plik mapy nie został wczytany:") + QStringLiteral("\n") +
                           path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The parse depends on Turbo(); a parse failure shows the parser's error text under the path
    // and writes nothing.
    const cal::TMapFileLoad load =
        cal::ParseMapFile(std::string_view(bytes.constData(), bytes.size()), Turbo());
    if (!load.Ok) {
        dialogs::ShowError(Text("strMapFileBad", "Plik mapy nie został wczytany:") + QStringLiteral("\n") +
                           path + QStringLiteral("\n") + QString::fromStdString(load.Error));
        return false;
    }
    const int sensor = link_.Record().PressureSensorType;
    // Run hands back the job's result, so load is still alive while the job reads it by reference.
    const bool ok = link_.Run([&load, sensor](session::TJobContext& c) {
        return cal::WriteMapPoints(c.Manager(), load.Petrol, load.Gas, sensor);
    });
    // The file's maps are shown even when the controller write failed, and only Petrol and Gas are
    // replaced in read_. filePath_ makes the file label appear.
    read_.Petrol = load.Petrol;
    read_.Gas = load.Gas;
    filePath_ = path;
    ShowRead();
    if (!ok) dialogs::ShowError(Text("strMapNotWritten", "Mapa z pliku nie została zapisana w sterowniku."));
    return ok;
}
