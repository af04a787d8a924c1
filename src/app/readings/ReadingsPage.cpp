/*
 * Builds and drives the readings page. The constructor creates the left column (speed, four sensor
 * displays, lambda, supply voltage, switch panel) and the right column (injector selector, lock
 * banner, petrol and gas injection panels, correction boxes), colours them and lays them out.
 * Refresh stores the tick's extra values in values_ and redraws every group from link_.Record(),
 * so it must run after the record is updated. All geometry is computed by hand in LayOut from the
 * page size, with one font size derived from the height. Refresh re-runs LayOut only when the
 * lambda or correction panel changes visibility.
 */
#include "app/readings/ReadingsPage.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <algorithm>
#include <span>

#include "app/readings/InjectionPanel.h"
#include "app/readings/PageColors.h"
#include "app/readings/PageLogic.h"
#include "app/readings/SwitchPanel.h"
#include "protocol/FamilyProfile.h"
#include "protocol/readings/ColorRules.h"
#include "protocol/readings/Conversions.h"
#include "protocol/readings/TextForms.h"
#include "session/link/Link.h"
#include "settings/LangText.h"
#include "widgets/DigitalDisplay.h"
#include "widgets/LevelBar.h"

using namespace readingspage;

namespace {

// Pixel spacing shared by both columns: Margin at the page edges and Gap between neighbouring
// controls. DisplayAspect is the width-to-height ratio handed to DisplaySize for every digital
// display.
constexpr int Margin = 8;
constexpr int Gap = 6;
constexpr double DisplayAspect = 3.2;
const QColor PetrolColor(208, 52, 36);
const QColor GasColor(0, 128, 0);
const QColor SpeedColor(32, 72, 160);
const QColor PressureColor(0, 128, 128);

// Holds the object name of a sensor's caption, its built-in caption text and the object name of
// its display. The order of SensorControls must match the Psys..Tgaz indices below, which
// RefreshDisplays and LayOutLeftColumn use to address captions_ and sensors_.
struct TSensorControl {
    const char* Caption;
    const char* CaptionText;
    const char* Display;
};
// Psys, Pcol, Tred, Tgaz: two rows of two.
// clang-format off
constexpr TSensorControl SensorControls[] = {
    {"LblOdcPsys", "Ciśnienie [bar]", "DgDOdcPsys"},
    {"LblOdcPcol", "Podciśnienie [bar]", "DgDOdcPcol"},
    {"LblOdcTred", "Temp. reduktora [°C]", "DgDOdcTred"},
    {"LblOdcTgaz", "Temp. gazu [°C]", "DgDOdcTgaz"},
};
// clang-format on
enum { Psys, Pcol, Tred, Tgaz };

// Object names and texts handed to TInjectionPanel for the petrol side and, below, the gas side;
// each ends with the colour constant of its fuel.
const TInjectionSideNames PetrolSide{
    "PnlOdcPetrol",         "LblOdcPetrol", "BENZYNA [ms]", "DgDOdcPetrol",        "ChtOdcWskTb",
    "Obciążenie (Benzyna)", "PrBOdcPetrol", "LblOdcWskTb",  "PnlOdcInjMarkPetrol", PetrolColor};
const TInjectionSideNames GasSide{
    "PnlOdcLPG",        "LblOdcLPG", "LPG [ms]",    "DgDOdcLPG",        "ChtOdcWskTg",
    "Obciążenie (Gaz)", "PrBOdcLPG", "LblOdcWskTg", "PnlOdcInjMarkLPG", GasColor};

// Captions go through fromUtf8 because the built-in texts contain non-ASCII characters; object
// names are plain ASCII, so fromLatin1 is enough for them.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Every display shows "0" until the first Refresh; lambda_ replaces this with a two-decimal
// caption.
TDigitalDisplay* MakeDisplay(QWidget* parent, const char* name) {
    auto* display = new TDigitalDisplay(parent);
    display->setObjectName(QString::fromLatin1(name));
    display->SetCaption(QStringLiteral("0"));
    // The page's displays: rounded plates with slightly thinner strokes than the default.
    display->SetRounded(true);
    display->SetWeight(70);
    return display;
}

// maximum is the bar's full-scale value: SpeedBarMaxRpm for the rpm bar, and PressureBarMaxRaw for
// the system-pressure bar, which receives the raw record value without conversion.
TLevelBar* MakeBar(QWidget* parent, const char* name, int maximum, const QColor& color) {
    auto* bar = new TLevelBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMaximum(maximum);
    bar->SetFillColor(color);
    return bar;
}

QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    return panel;
}

// Called on every poll for the same few labels, so comparing first means an unchanged colour costs
// no palette change.
void SetTextColor(QLabel* label, const QColor& color) {
    if (label->palette().color(QPalette::WindowText) == color) return;  // a new palette repolishes
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// Sets the pixel size and boldness together, so a call without bold clears any boldness set
// earlier.
void SetFontPixels(QWidget* w, int pixels, bool bold = false) {
    QFont f = w->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    w->setFont(f);
}

// A caption at the page's text size, smaller where its text would not fit the width.
void FitCaption(QLabel* label, int pixels, int width) {
    // Tries sizes from pixels downward one at a time and keeps the first whose text fits within
    // width minus 2. The loop stops at 8, so a text too long for every size ends at 8 pixels.
    // Example: pixels 15, width 112, text 120 wide at 15 and 110 at 14: 15 fails (120 > 110), 14
    // fits.
    QFont f = label->font();
    f.setBold(true);
    for (f.setPixelSize(pixels); f.pixelSize() > 8; f.setPixelSize(f.pixelSize() - 1))
        if (QFontMetrics(f).horizontalAdvance(label->text()) <= width - 2) break;
    label->setFont(f);
}

// Drops entry 0 of a record table and copies the following entries in order, so table[1] becomes
// out[0]; the page reads per-cylinder values from index 1.
std::array<uint32_t, 8> Cylinders(const uint32_t (&table)[MaxCylinders + 1]) {
    std::array<uint32_t, 8> out{};
    std::copy(std::begin(table) + 1, std::end(table), out.begin());
    return out;
}

QString Lang(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

}  // namespace

// Order matters: ApplyColors reaches the side bars, the lambda labels, the switch panel and every
// TDigitalDisplay among the children, so all of them must exist first. SetLocked(false) shows the
// navigation panel, and RebuildLayout(true) fills the selector from the record and places
// everything.
TReadingsPage::TReadingsPage(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlOdcMain"));  // the main panel inside the sheet TbSMeasure
    setAutoFillBackground(true);
    CreateLeftColumn();
    CreateRightColumn();
    ApplyColors();
    SetLocked(false);
    RebuildLayout(true);
}

// Sensor captions, displays and the voltage labels are parented to the page itself, not to a
// panel, so LayOutLeftColumn positions them in page coordinates.
void TReadingsPage::CreateLeftColumn() {
    speedPanel_ = MakePanel(this, "PnlOdcSpeed");
    rpmCaption_ = MakeLabel(speedPanel_, "LblOdcRPM", "RPM");
    rpm_ = MakeDisplay(speedPanel_, "DgDOdcRPM");
    rpmBar_ = MakeBar(speedPanel_, "PrBOdcRPM", SpeedBarMaxRpm, SpeedColor);

    for (size_t i = 0; i < sensors_.size(); ++i) {
        captions_[i] = MakeLabel(this, SensorControls[i].Caption, SensorControls[i].CaptionText);
        sensors_[i] = MakeDisplay(this, SensorControls[i].Display);
    }
    psysBar_ = MakeBar(this, "PrBOdcPsys", PressureBarMaxRaw, PressureColor);
    pressureSensor_ = MakeLabel(this, "LblOdcPSTInfo", "");
    nominalCaption_ = MakeLabel(this, "LblOdcTNomRedCaption", "Nominalna [°C]:");
    nominal_ = MakeLabel(this, "LblOdcTNomRed", "0");

    // Everything lambda-related lives in this panel, so RefreshLambda can hide the whole group
    // with one call when the record's LambdaType is 0.
    lambdaPanel_ = new QFrame(this);
    lambdaPanel_->setObjectName(QStringLiteral("PnlOdcLambda"));
    lambdaCaption_ = MakeLabel(lambdaPanel_, "LblOdcLambda", "Sonda LAMBDA");
    lean_ = MakeLabel(lambdaPanel_, "LblOdcLambdaLean", "UBOGA");
    rich_ = MakeLabel(lambdaPanel_, "LblOdcLambdaRich", "BOGATA");
    // rich_ gets the same rectangle as lean_. Right alignment puts its word at the far end of the
    // scale, while lean_ sits at the start.
    rich_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lambdaBar_ = new QFrame(lambdaPanel_);
    lambdaBar_->setObjectName(QStringLiteral("PnlOdcBarLambda"));
    lambdaBar_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lambdaBar_->setStyleSheet(QStringLiteral(
        "#PnlOdcBarLambda { border: 1px solid #6b6b6b; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 #f3f0c8, stop:0.45 #cfe9c4, stop:0.55 #cfe9c4, stop:1 #f3d0c0); }"));
    // The marker is a child of the bar, so the x that LambdaMarkerLeft returns is measured from
    // the bar's left edge.
    lambdaMarker_ = new QLabel(lambdaBar_);
    lambdaMarker_->setObjectName(QStringLiteral("LblOdcLambdaPnl"));
    lambdaMarker_->setToolTip(QStringLiteral("Aktualna wartość Lambda"));
    lambdaMarker_->setStyleSheet(QStringLiteral("background: #202020; border-radius: 2px;"));
    lambda_ = MakeDisplay(lambdaPanel_, "DgDOdcLambda");
    lambda_->SetCaption(QStringLiteral("0.00"));

    vbatCaption_ = MakeLabel(this, "LblOdcVbatCaption", "Napięcie zasilania");
    vbat_ = MakeLabel(this, "LblOdcVbat", "0.0");
    vbat_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    vbatUnit_ = MakeLabel(this, "LblOdcVbatUnit", "V");
    switchPanel_ = new TSwitchPanel(this);

    // Thin separators: sideBar1_ stands between the columns and sideBar2_ between the petrol and
    // gas panels. Both get their colour from ApplyColors.
    sideBar1_ = new QFrame(this);
    sideBar1_->setObjectName(QStringLiteral("PnlB1"));
    sideBar2_ = new QFrame(this);
    sideBar2_->setObjectName(QStringLiteral("PnlB2"));
    for (QFrame* bar : {sideBar1_, sideBar2_}) bar->setAutoFillBackground(true);
}

// The navigation panel and the lock banner occupy the same rectangle, and SetLocked decides which
// one is visible.
void TReadingsPage::CreateRightColumn() {
    navPanel_ = MakePanel(this, "PnlOdcNavTwtr");
    selectorCaption_ = MakeLabel(navPanel_, "LblOdcInjDisplay", "Czasy wtrysku:");
    selector_ = new QComboBox(navPanel_);
    selector_->setObjectName(QStringLiteral("CmbOdcInjDisplay"));
    // Changing the selected injector only moves the panel markers here; the displayed times follow
    // at the next Refresh, which reads currentIndex.
    connect(selector_, &QComboBox::currentIndexChanged, this, [this] { UpdateMarkers(); });

    lockBanner_ = MakeLabel(this, "PnlOdcDevLock", "URZĄDZENIE ZABLOKOWANE");
    lockBanner_->setAlignment(Qt::AlignCenter);
    lockBanner_->setStyleSheet(
        QStringLiteral("background: #ffe14d; color: #c00000; border: 2px solid #c00000; font-weight: bold;"));

    petrol_ = new TInjectionPanel(PetrolSide, this);
    gas_ = new TInjectionPanel(GasSide, this);

    corrPanel_ = MakePanel(this, "PnlOdcGasInjCorr");
    corrPanel_->setToolTip(QStringLiteral("Korekty sterownika dla wtryskiwaczy gazowych"));
    corrCaption_ = MakeLabel(corrPanel_, "LblOdcGasInjCorrCaption", "Korekty wtryskiwaczy:");
    // All eight boxes always exist; RebuildLayout hides those past the injector count.
    for (size_t k = 0; k < corrections_.size(); ++k) {
        const QString name = QStringLiteral("LblOdcGasInjCorr") + QString::number(k + 1);
        corrections_[k] = new QLabel(QStringLiteral("0%"), corrPanel_);
        corrections_[k]->setObjectName(name);
        corrections_[k]->setAlignment(Qt::AlignCenter);
        corrections_[k]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        corrections_[k]->setToolTip(QString::number(k + 1));
    }
    // The corrections panel starts hidden; RefreshCorrections shows it when the record has the
    // InjectorCorrections feature.
    corrPanel_->hide();
}

// findChildren searches recursively, so displays inside the injection panels get the same fill,
// border and digit colours. ColorDisplay may later replace a display's fill per reading.
void TReadingsPage::ApplyColors() {
    const auto fill = [](QWidget* w, int slot) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, SlotColor(slot));
        w->setPalette(pal);
    };
    fill(this, PalPanelBackground);
    fill(sideBar1_, PalSideBars);
    fill(sideBar2_, PalSideBars);
    for (QLabel* l : {lean_, rich_}) SetTextColor(l, SlotColor(PalLambdaLabels));
    for (TDigitalDisplay* display : findChildren<TDigitalDisplay*>()) {
        display->SetColorFill(SlotColor(PalDisplayFill));
        display->SetDigitsBorder(SlotColor(PalDigitBorder));
        display->SetDigitsColor(SlotColor(PalDigits));
    }
    // The state LED's base colour depends on the record's PanelLED flag, so this reads the current
    // record.
    switchPanel_->ApplyColors(link_.Record().PanelLED != 0);
}

// ---- Refresh

void TReadingsPage::Refresh(const session::TPageValues& values) {
    // values_ must be stored first, because the helpers below read Value13, Value15, Value33 and
    // the load inputs from it.
    values_ = values;
    RefreshSwitchPanel();
    RefreshDisplays();
    RefreshLambda();
    RefreshInjection();
    RefreshCorrections();
}

void TReadingsPage::RefreshSwitchPanel() { switchPanel_->Refresh(link_.Record()); }

// Only displays whose object name has a colour rule change; the others keep the fill from
// ApplyColors. The rule is evaluated on a view of the record, with Value33 from the latest tick
// added.
void TReadingsPage::ColorDisplay(TDigitalDisplay* display) {
    const auto rule = readings::ColorRuleOf(display->objectName().toStdString());
    if (!rule) return;
    const TZefroData& d = link_.Record();
    readings::TReadingsView view = readings::ViewOfRecord(d);
    view.ReadOnly33 = values_.Value33;
    display->SetColorFill(SlotColor(readings::EvaluateColorRule(*rule, view).Slot));
}

void TReadingsPage::RefreshDisplays() {
    const TZefroData& d = link_.Record();

    rpm_->SetCaption(QString::fromStdString(readings::FormatRpm(d.RpmWord)));
    // The bar saturates at SpeedBarMaxRpm, so higher speeds show a full bar rather than exceeding
    // its range.
    rpmBar_->setValue(std::min(readings::RpmFromWord(d.RpmWord), SpeedBarMaxRpm));

    psysBar_->setValue(d.PsysRaw);
    // System pressure depends on the sensor type and two tick values; the formatter also receives
    // the raw value.
    const double psys =
        readings::SystemPressure(d.PsysRaw, d.PressureSensorType, values_.Value13, values_.Value15);
    sensors_[Psys]->SetCaption(QString::fromStdString(readings::FormatSystemPressure(d.PsysRaw, psys)));
    sensors_[Pcol]->SetCaption(QString::fromStdString(
        readings::FormatPressure(readings::ManifoldPressure(d.PcolRaw, d.PressureSensorType))));
    sensors_[Tred]->SetCaption(QString::fromStdString(readings::FormatTemperature(d.TredRaw)));
    sensors_[Tgaz]->SetCaption(QString::fromStdString(readings::FormatTemperature(d.TgasRaw)));
    // The nominal temperature is clamped to 0..255 before the cast so it never wraps: -5 prints as
    // 0 and 300 as 255, not as 251 and 44.
    const int nominal =
        readings::NominalReducerTemperature(d.FirmwareVersion, d.T, d.TgasRaw, values_.Value33);
    nominal_->setText(QString::fromStdString(
        readings::FormatTemperature(static_cast<uint8_t>(std::clamp(nominal, 0, 255)))));

    // Colour rules run only after all captions are set.
    ColorDisplay(rpm_);
    for (auto* display : sensors_) ColorDisplay(display);

    vbat_->setText(QString::fromStdString(readings::FormatSupplyVoltage(d.SupplyRaw)));
    // The voltage and its unit share one colour slot chosen from the record.
    const int slot = readings::SupplyVoltageSlot(readings::ViewOfRecord(d));
    SetTextColor(vbat_, SlotColor(slot));
    SetTextColor(vbatUnit_, SlotColor(slot));
}

void TReadingsPage::RefreshLambda() {
    const TZefroData& d = link_.Record();
    // isVisibleTo(this) checks the panel's own state, so this works while the page itself is
    // hidden, and LayOut runs only on a change.
    const bool shown = d.LambdaType != 0;
    if (lambdaPanel_->isVisibleTo(this) != shown) {
        lambdaPanel_->setVisible(shown);
        LayOut();  // the other rows take the room
    }
    if (!shown) return;
    lambda_->SetCaption(QString::fromStdString(readings::FormatLambda(d.LambdaRaw, d.LambdaType)));
    // The marker is placed from the current bar width, so this must run after layout has sized the
    // bar; LayOutLeftColumn calls this function at its end for that reason.
    const int left =
        readings::LambdaMarkerLeft(d.LambdaType, d.LambdaRaw, lambdaBar_->width(), lambdaMarker_->width());
    lambdaMarker_->move(left, lambdaMarker_->y());
}

void TReadingsPage::RefreshInjection() {
    const TZefroData& d = link_.Record();
    const auto petrolTimes = Cylinders(d.PetrolTime);
    // The gas times come from PageGasTimes, which also takes the petrol times, values_.ComputedGas
    // and the record's Mult and Offset.
    const auto gasTimes =
        PageGasTimes(petrolTimes, Cylinders(d.GasTime), values_.ComputedGas, d.Mult, d.Offset);
    // Switch state 5 is the one treated as running on gas. Only then do the gas bars and gas time
    // show values, and the two panel titles swap colours.
    const bool onGas = d.SwitchState == 5;

    TLoadInput in;
    in.FirmwareVersion = d.FirmwareVersion;
    in.RpmWord = d.RpmWord;
    in.RPMsource = d.RPMsource;
    in.InjSW = d.InjSW;
    in.InjMask = d.InjMask;
    in.PetrolTime = petrolTimes;
    in.GasTime = gasTimes;
    in.Value9 = values_.Value9;
    in.Value10 = values_.Value10;
    in.Value31 = values_.Value31;
    // When ComputeLoads reports an invalid result, the pies and petrolPieFull_ keep the previous
    // tick's values.
    const TLoads loads = ComputeLoads(in);
    if (loads.Valid) {
        petrol_->SetPie(loads.Petrol);
        gas_->SetPie(loads.Gas);
        petrolPieFull_ = loads.Petrol.Load >= 100;
    }

    for (int k = 0; k < 8; ++k) {
        const auto i = static_cast<size_t>(k);
        petrol_->SetBar(k, petrolTimes[i]);
        gas_->SetBar(k, onGas ? gasTimes[i] : 0);
        petrol_->SetLoadText(k, loads.PetrolText[i]);
        gas_->SetLoadText(k, loads.GasText[i]);
    }
    // Runs after the loop, so it follows the bar values set above whenever the petrol pie is at
    // 100 or more.
    if (petrolPieFull_) petrol_->SetBarsFull();

    // currentIndex is -1 while the combo is empty; clamping to 0 falls back to the first entry,
    // the average.
    const int selection = std::max(0, selector_->currentIndex());
    const double petrolMs = readings::SelectedTimeMs(petrolTimes, d.InjSW, selection);
    const double gasMs = onGas ? readings::SelectedTimeMs(gasTimes, d.InjSW, selection) : 0.0;
    petrol_->Display()->SetCaption(QString::fromStdString(readings::FormatMs(petrolMs)));
    gas_->Display()->SetCaption(QString::fromStdString(readings::FormatMs(gasMs)));
    ColorDisplay(petrol_->Display());

    SetTextColor(petrol_->Title(), onGas ? QColor(Qt::black) : QColor(255, 0, 0));
    SetTextColor(gas_->Title(), onGas ? QColor(0, 128, 0) : QColor(Qt::black));
}

void TReadingsPage::RefreshCorrections() {
    const TZefroData& d = link_.Record();
    // A visibility change triggers a relayout, because the right column gives the strip's height
    // to the injection panels when corrections are hidden.
    const bool shown = HasFeature(d, EFeature::InjectorCorrections);
    if (corrPanel_->isVisibleTo(this) != shown) {
        corrPanel_->setVisible(shown);
        LayOut();
    }
    if (!shown) return;
    // InjCorr is read from index 1, like the per-cylinder time tables.
    for (size_t k = 0; k < corrections_.size(); ++k)
        corrections_[k]->setText(QString::fromStdString(CorrectionText(d.InjCorr[k + 1])));
}

// ---- Layout

void TReadingsPage::RebuildLayout(bool resetSelector) {
    // An InjSW of 0 leaves injectors_ and the panels at their previous count. The selector is
    // still rebuilt, with only the average entry.
    const int count = link_.Record().InjSW;
    FillSelector(resetSelector);
    if (count != 0) {
        // Capped at MaxCylinders. Example: InjSW 4 gives four bars per panel and hides correction
        // boxes 5 to 8.
        injectors_ = std::min(count, MaxCylinders);
        petrol_->SetInjectorCount(injectors_);
        gas_->SetInjectorCount(injectors_);
        for (size_t k = 0; k < corrections_.size(); ++k)
            corrections_[k]->setVisible(static_cast<int>(k) < injectors_);
    }
    LayOut();
}

void TReadingsPage::SetPressureSensorInfo(const QString& text) { pressureSensor_->setText(text); }

void TReadingsPage::Enter() {
    // Passing false keeps the selected injector if it still exists; the layout then runs again for
    // the pressure-sensor text.
    RebuildLayout(false);
    RefreshPressureSensorLayout();
}

void TReadingsPage::RefreshPressureSensorLayout() { LayOut(); }

void TReadingsPage::FillSelector(bool reset) {
    const int previous = selector_->currentIndex();
    const int count = std::min<int>(link_.Record().InjSW, MaxCylinders);
    const QString inj = Lang("strInj", "Wtryskiwacz");
    {
        // Blocking signals stops clear and each addItem from firing currentIndexChanged into
        // UpdateMarkers; the markers are updated once afterwards.
        const QSignalBlocker block(selector_);
        selector_->clear();
        selector_->addItem(Lang("strAvg", "średni"));
        for (int n = 1; n <= count; ++n) selector_->addItem(inj + QLatin1Char(' ') + QString::number(n));
        // Restores the previous choice only without reset, only when it was an injector (index
        // above 0), and only when that injector still exists. Example: injector 6 selected and
        // InjSW now 4 gives five items, so index 6 is out of range and the average (0) is chosen.
        selector_->setCurrentIndex(!reset && previous > 0 && previous < selector_->count() ? previous : 0);
    }
    UpdateMarkers();
}

void TReadingsPage::UpdateMarkers() {
    // Index 0 is the average entry, and both panels receive the same index.
    const int n = std::max(0, selector_->currentIndex());
    petrol_->SetMarker(n);
    gas_->SetMarker(n);
}

void TReadingsPage::SetLocked(bool locked) {
    lockBanner_->setVisible(locked);
    navPanel_->setVisible(!locked);
}

void TReadingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every resize recomputes all geometry and the font size.
    LayOut();
}

void TReadingsPage::LayOut() {
    // Uses one font size for the whole page: a fortieth of its height, kept within 11..20. A
    // height of 600 gives 15, 300 gives 11 and 1000 gives 20.
    fontPixels_ = std::clamp(height() / 40, 11, 20);
    LayOutLeftColumn(fontPixels_);
    LayOutRightColumn(fontPixels_);
}

void TReadingsPage::LayOutLeftColumn(int fp) {
    const int leftWidth = LeftColumnWidth(width());
    // The column leaves the margin on the left and half a gap toward the divider at leftWidth.
    const int colW = leftWidth - Margin - Gap / 2;
    const int x0 = Margin;
    const int capH = fp + 6;

    // Speed panel: the display on the left, caption and bar beside it.
    const int speedH = SpeedPanelHeight(height()) - Margin;
    speedPanel_->setGeometry(x0, Margin, colW, speedH);
    SetFontPixels(rpmCaption_, fp * 3 / 2, true);
    // The rpm display may take up to 62% of the column plus 15 pixels, and the panel height less
    // two gaps; the caption and bar fill the space beside it.
    const TSize rpmSize = DisplaySize(colW * 62 / 100 + 15, speedH - 2 * Gap, DisplayAspect);
    rpm_->setGeometry(Gap, (speedH - rpmSize.Height) / 2, rpmSize.Width, rpmSize.Height);
    const int sideX = Gap + rpmSize.Width + 2 * Gap;
    const int sideW = std::max(10, colW - sideX - Gap);
    const int barH = std::max(12, speedH / 3);
    // Centres the caption (two font heights), a 4-pixel space and the bar vertically. Example:
    // speedH 120 and fp 15 give barH 40, a group of 30 + 4 + 40 = 74 and groupTop 23.
    const int groupTop = std::max(0, (speedH - (fp * 2 + 4 + barH)) / 2);
    rpmCaption_->setGeometry(sideX, groupTop, sideW, fp * 2);
    rpmBar_->setGeometry(sideX, groupTop + fp * 2 + 4, sideW, barH);

    // Below: two rows of two displays, the lambda panel, then the supply voltage and the switch panel.
    const int cellW = (colW - Gap) / 2;
    const int rightX = x0 + cellW + Gap;
    const int top = Margin + speedH + Gap;
    const int avail = height() - top - Margin;
    const int smallBar = std::max(10, fp);
    // The switch panel gets 22% of the remaining height, kept within 70..170 pixels.
    const int switchH = std::clamp(avail * 22 / 100, 70, 170);
    const bool lambdaShown = lambdaPanel_->isVisibleTo(this);
    const int rows = lambdaShown ? 3 : 2;
    // This is the height the displays cannot use: one caption per display row, the pressure bar,
    // the nominal-temperature row, the switch panel and six gaps. Example: avail 500 and fp 15
    // (capH 21, smallBar 15, switchH 110), lambda shown: fixed is 63 + 15 + 21 + 110 + 36 = 245,
    // so each display may be up to 85 high.
    const int fixed = capH * rows + smallBar + capH + switchH + Gap * 6;
    const TSize disp = DisplaySize(cellW, std::max(MinDisplayHeight, (avail - fixed) / rows), DisplayAspect);
    // The rows, the lambda panel and the bottom block stand apart by equal gaps; the displays keep
    // their aspect, so on a wide window the gaps take the height they leave.
    const int blocks =
        (capH + disp.Height + 2) * 2 + smallBar + capH + (lambdaShown ? capH + disp.Height : 0);
    const int between = std::max(Gap, (avail - switchH - blocks) / rows);

    int y = top;
    // Rows 0 and 2 give indices 0,1 and 2,3: Psys and Pcol on the first row, Tred and Tgaz on the
    // second.
    for (const int row : {0, 2}) {
        for (const int col : {0, 1}) {
            const auto i = static_cast<size_t>(row + col);
            const int x = col == 0 ? x0 : rightX;
            FitCaption(captions_[i], fp, cellW);
            captions_[i]->setGeometry(x, y, cellW, capH);
            sensors_[i]->setGeometry(x, y + capH, disp.Width, disp.Height);
        }
        y += capH + disp.Height + 2;
        // Under the pressure row go the pressure bar and the sensor text. Under the temperature
        // row goes the nominal temperature, with its value ending at the display's right edge.
        if (row == 0) {
            psysBar_->setGeometry(x0, y, disp.Width, smallBar);
            SetFontPixels(pressureSensor_, std::max(9, smallBar - 2));
            pressureSensor_->setGeometry(rightX, y, cellW, smallBar);
        } else {
            SetFontPixels(nominalCaption_, fp);
            SetFontPixels(nominal_, fp, true);
            nominalCaption_->setGeometry(x0, y, cellW * 2 / 3, capH);
            nominal_->setGeometry(x0 + cellW * 2 / 3, y, disp.Width - cellW * 2 / 3, capH);
            nominal_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        y += (row == 0 ? smallBar : capH) + between;
    }

    if (lambdaShown) {
        // Lambda children use panel coordinates: the caption at top left, the scale labels and bar
        // under it in the left cell, and the lambda display in the right cell.
        lambdaPanel_->setGeometry(x0, y, colW, capH + disp.Height);
        FitCaption(lambdaCaption_, fp, cellW);
        lambdaCaption_->setGeometry(0, 0, cellW, capH);
        lambda_->setGeometry(cellW + Gap, capH, disp.Width, disp.Height);
        const int scaleH = fp + 4;
        SetFontPixels(lean_, fp * 9 / 10, true);
        SetFontPixels(rich_, fp * 9 / 10, true);
        lean_->setGeometry(0, capH, cellW, scaleH);
        rich_->setGeometry(0, capH, cellW, scaleH);
        const int lambdaBarH = std::max(12, disp.Height - scaleH - 4);
        lambdaBar_->setGeometry(0, capH + scaleH + 2, cellW, lambdaBarH);
        // The marker keeps its x here; RefreshLambda, called at the end, moves it for the new bar
        // width. Its width is a thirtieth of the cell, but at least 6 pixels.
        lambdaMarker_->setGeometry(lambdaMarker_->x(), 1, std::max(6, cellW / 30), lambdaBarH - 2);
        y += capH + disp.Height + between;
    }

    // Supply voltage on the left, switch panel on the right, both at the bottom.
    const int bottom = height() - Margin;
    // The switch panel is at most 1.5 times as wide as it is high, centred in the right cell and
    // aligned to the bottom.
    const int swW = std::min(cellW, switchH * 3 / 2);
    switchPanel_->setGeometry(rightX + (cellW - swW) / 2, bottom - switchH, swW, switchH);
    FitCaption(vbatCaption_, fp, cellW);
    // The voltage figure uses at least twice the page font or a third of the switch height, and
    // the unit box is as wide as that font size.
    const int vbatPx = std::max(fp * 2, switchH / 3);
    SetFontPixels(vbat_, vbatPx, true);
    SetFontPixels(vbatUnit_, vbatPx, true);
    vbatCaption_->setGeometry(x0, bottom - switchH, cellW, capH);
    const int unitW = vbatPx;
    vbat_->setGeometry(x0, bottom - switchH + capH, cellW - unitW - Gap, vbatPx * 3 / 2);
    vbatUnit_->setGeometry(x0 + cellW - unitW, bottom - switchH + capH, unitW, vbatPx * 3 / 2);

    // A 4-pixel separator centred on the column boundary.
    sideBar1_->setGeometry(leftWidth - 2, Margin, 4, height() - 2 * Margin);
    RefreshLambda();
}

void TReadingsPage::LayOutRightColumn(int fp) {
    // The right column starts one gap past the left column and runs to the right margin.
    const int x = LeftColumnWidth(width()) + Gap;
    const int w = width() - x - Margin;
    const int navH = fp * 2 + 8;
    int y = Margin;
    navPanel_->setGeometry(x, y, w, navH);
    lockBanner_->setGeometry(x, y, w, navH);
    SetFontPixels(lockBanner_, fp * 5 / 4, true);
    SetFontPixels(selectorCaption_, fp, true);
    SetFontPixels(selector_, fp);
    // The caption is sized to its text plus 12 pixels; the combo takes the rest, capped at 14 font
    // sizes.
    const int capW = selectorCaption_->fontMetrics().horizontalAdvance(selectorCaption_->text()) + 12;
    selectorCaption_->setGeometry(Gap, 4, capW, navH - 8);
    selector_->setGeometry(Gap + capW, 4, std::min(w - capW - 2 * Gap, fp * 14), navH - 8);
    y += navH + Gap;

    const bool corrShown = corrPanel_->isVisibleTo(this);
    const int corrH = corrShown ? fp * 2 + 10 : 0;
    // When the correction strip is shown, its height comes off the bottom first. The petrol and
    // gas panels then split the rest equally around one gap, and each panel's display is 32% of
    // its height, but at least MinDisplayHeight.
    const int panelsH = height() - y - Margin - (corrShown ? corrH + Gap : 0);
    const int eachH = (panelsH - Gap) / 2;
    const int displayH = std::max(MinDisplayHeight, eachH * 32 / 100);
    petrol_->setGeometry(x, y, w, eachH);
    petrol_->LayOut(displayH, fp);
    // sideBar2_ sits inside the gap between the two panels, one pixel in from each.
    sideBar2_->setGeometry(x, y + eachH + 1, w, Gap - 2);
    gas_->setGeometry(x, y + eachH + Gap, w, eachH);
    gas_->LayOut(displayH, fp);

    if (corrShown) {
        corrPanel_->setGeometry(x, height() - Margin - corrH, w, corrH);
        SetFontPixels(corrCaption_, fp, true);
        const int cw = corrCaption_->fontMetrics().horizontalAdvance(corrCaption_->text()) + 12;
        corrCaption_->setGeometry(Gap, 5, cw, corrH - 10);
        // Each box is one eighth of the space after the caption, less 4 pixels of spacing, and at
        // least 20 wide. All eight boxes are placed, hidden ones included.
        const int boxW = std::max(20, (w - cw - 2 * Gap) / 8 - 4);
        for (size_t k = 0; k < corrections_.size(); ++k) {
            SetFontPixels(corrections_[k], fp);
            corrections_[k]->setGeometry(Gap + cw + static_cast<int>(k) * (boxW + 4), 5, boxW, corrH - 10);
        }
    }
}
