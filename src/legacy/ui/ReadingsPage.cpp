/*
 * Builds the live readings page and refreshes it from a device record. The left group holds one
 * row of petrol and gas level bars per injector, a combo box that picks the averages or one
 * injector, and seven-segment displays for the chosen times. The right group holds RPM, labelled
 * engine values, a lambda panel that can be hidden, a fuel state panel, and a clickable "G" label.
 * Tick drives the page: after a fresh connection it rebuilds the injector rows from the record's
 * count, then Show pushes every value into the widgets. Two markers sit outside any layout, so
 * PlaceMarkers positions them by hand after each rebuild, combo change, new record and lambda bar
 * resize.
 */
#include "legacy/ui/ReadingsPage.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cstdio>

#include "legacy/ui/UiLogic.h"
#include "settings/LangText.h"
#include "widgets/DigitalDisplay.h"
#include "widgets/LevelBar.h"

namespace oxel::ui {

namespace {

// The bars' full scale: 20 ms of injection in ticks of 1/187 ms.
constexpr int kBarMaximum = 20 * 187;
// Also the lambda marker's height, so the marker fills its bar from top to bottom.
constexpr int kLambdaBarHeight = 16;
// Width of both markers; PlaceMarkers subtracts it so a marker never runs past its bar's end.
constexpr int kMarkerWidth = 4;
const QColor kPetrolColour(200, 0, 0);
const QColor kGasColour(0, 140, 0);

// Looks up a language text by key, handing lang::Text the Polish built-in text along with it.
QString Lang(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

// "%.2f" whatever the locale.
QString Fixed2(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return QString::fromLatin1(text);
}

// Formats a 24-bit colour as a stylesheet hex string padded to six digits, e.g. 0x008000 gives
// "#008000" rather than "#8000".
QString Rgb(uint32_t rgb) { return QString("#%1").arg(rgb, 6, 16, QLatin1Char('0')); }

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    return label;
}

// A sunken, right-aligned value field that starts at "0"; Show overwrites its text on every
// refresh.
QLabel* Value(QWidget* parent, const char* name) {
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(70);
    return label;
}

// A seven-segment display at least 48 pixels high that starts at "0.00"; the RPM display replaces
// that with "0".
TDigitalDisplay* Display(QWidget* parent, const char* name, int minWidth) {
    auto* display = new TDigitalDisplay(parent);
    display->setObjectName(name);
    display->setMinimumSize(minWidth, 48);
    display->SetCaption(QStringLiteral("0.00"));
    return display;
}

}  // namespace

TReadingsPage::TReadingsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("PnlOdczyty");
    auto* outer = new QHBoxLayout(this);

    // Injection times: one row per injector with its petrol and gas bar.
    auto* times = new QGroupBox(QString::fromUtf8("Czasy wtrysku [ms]"), this);
    times->setObjectName("GrBOdcInjTimes");
    auto* grid = new QGridLayout(times);
    grid->addWidget(Caption(times, "LblOdcPetrolBars", "Benzyna"), 0, 1);
    grid->addWidget(Caption(times, "LblOdcGasBars", "Gaz"), 0, 2);
    // All MaxInjectors rows are built once here; Rebuild only shows or hides them, so these
    // pointers stay valid for the page's life.
    for (int i = 0; i < MaxInjectors; ++i) {
        injLabels_[i] = new QLabel(QString::number(i + 1), times);
        injLabels_[i]->setObjectName(QString("LblOdcInj%1").arg(i + 1));
        petrolBars_[i] = new TLevelBar(times);
        petrolBars_[i]->setObjectName(QString("PrBOdcPetrol%1").arg(i + 1));
        gasBars_[i] = new TLevelBar(times);
        gasBars_[i]->setObjectName(QString("PrBOdcGas%1").arg(i + 1));
        for (TLevelBar* bar : {petrolBars_[i], gasBars_[i]}) {
            bar->setMaximum(kBarMaximum);
            bar->setMinimumWidth(140);
        }
        petrolBars_[i]->SetFillColor(kPetrolColour);
        gasBars_[i]->SetFillColor(kGasColour);
        grid->addWidget(injLabels_[i], i + 1, 0);
        grid->addWidget(petrolBars_[i], i + 1, 1);
        grid->addWidget(gasBars_[i], i + 1, 2);
    }
    // A child of the group box but not in the grid, so PlaceMarkers can set its geometry in the
    // group box's coordinates, the same ones the bars use; it stays hidden until an injector is
    // chosen.
    injMarker_ = new QLabel(times);
    injMarker_->setObjectName("ShpOdcInjMarker");
    injMarker_->setStyleSheet("background: rgb(0,0,255);");
    injMarker_->setFixedWidth(kMarkerWidth);
    injMarker_->hide();
    cmbInj_ = new QComboBox(times);
    cmbInj_->setObjectName("CmbOdcInjDisplay");
    grid->addWidget(cmbInj_, MaxInjectors + 1, 0, 1, 3);
    dgdPetrol_ = Display(times, "DgDOdcPetrol", 120);
    dgdGas_ = Display(times, "DgDOdcGas", 120);
    grid->addWidget(dgdPetrol_, MaxInjectors + 2, 1);
    grid->addWidget(dgdGas_, MaxInjectors + 2, 2);
    // Stretch on the empty row below keeps the rows packed at the top.
    grid->setRowStretch(MaxInjectors + 3, 1);
    // The bars take the width; the numbers keep theirs.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    outer->addWidget(times, 3);
    // A new choice moves the marker at once; the two displays follow only at the next Show.
    connect(cmbInj_, &QComboBox::currentIndexChanged, this, [this] { PlaceMarkers(); });

    // Engine and gas system.
    auto* engine = new QGroupBox(QString::fromUtf8("Silnik i instalacja"), this);
    engine->setObjectName("GrBOdcEngine");
    auto* form = new QGridLayout(engine);
    int row = 0;
    form->addWidget(Caption(engine, "LblOdcRPM", "Obroty [obr/min]"), row++, 0, 1, 2);
    dgdRpm_ = Display(engine, "DgDOdcRPM", 160);
    dgdRpm_->SetCaption(QStringLiteral("0"));
    form->addWidget(dgdRpm_, row++, 0, 1, 2);
    // Each call puts a caption and a value field on the current row and advances row, so the order
    // of the calls below is the order on screen.
    const auto addValue = [&](const char* captionName, const char* caption, const char* valueName) {
        form->addWidget(Caption(engine, captionName, caption), row, 0);
        QLabel* value = Value(engine, valueName);
        form->addWidget(value, row++, 1);
        return value;
    };
    lblPressure_ = addValue("LblOdcPressureCaption", "Ciśnienie w układzie [bar]", "LblOdcPressure");
    lblReducerTemp_ = addValue("LblOdcReducerTempCaption", "Temp. reduktora [°C]", "LblOdcReducerTemp");
    lblGasTemp_ = addValue("LblOdcGasTempCaption", "Temp. gazu [°C]", "LblOdcGasTemp");
    lblSwitchTemp_ = addValue("LblOdcSwitchTempCaption", "Temp. przełączenia [°C]", "LblOdcSwitchTemp");
    lblBattery_ = addValue("LblOdcBatteryCaption", "Napięcie akumulatora [V]", "LblOdcBattery");

    // Lambda: shown only with a lambda type set.
    pnlLambda_ = new QFrame(engine);
    pnlLambda_->setObjectName("PnlOdcLambda");
    auto* lambda = new QGridLayout(pnlLambda_);
    lambda->setContentsMargins(0, 0, 0, 0);
    lambda->addWidget(Caption(pnlLambda_, "LblOdcLambda", "Sonda lambda [V]"), 0, 0);
    dgdLambda_ = Display(pnlLambda_, "DgDOdcLambda", 100);
    lambda->addWidget(dgdLambda_, 0, 1);
    lambdaBar_ = new QFrame(pnlLambda_);
    lambdaBar_->setObjectName("ShpOdcLambdaBar");
    lambdaBar_->setFixedHeight(kLambdaBarHeight);
    lambdaBar_->setStyleSheet(
        "QFrame#ShpOdcLambdaBar { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #3060ff, "
        "stop:0.5 #30c030, stop:1 #ff3030); border: 1px solid gray; }");
    lambda->addWidget(lambdaBar_, 1, 0, 1, 2);
    // A child of the bar, placed with move rather than by a layout; the event filter catches the
    // bar's resizes so it can be placed again.
    lambdaMarker_ = new QLabel(lambdaBar_);
    lambdaMarker_->setObjectName("ShpOdcLambdaMarker");
    lambdaMarker_->setStyleSheet("background: black;");
    lambdaMarker_->setGeometry(0, 0, kMarkerWidth, kLambdaBarHeight);
    lambdaBar_->installEventFilter(this);
    form->addWidget(pnlLambda_, row++, 0, 1, 2);
    // Stays hidden until Show sees a lambda type with a nonzero divisor.
    pnlLambda_->hide();

    // The fuel state and the gas switch "G".
    auto* fuelRow = new QHBoxLayout;
    pnlFuel_ = new QLabel(engine);
    pnlFuel_->setObjectName("PnlOdcFuel");
    pnlFuel_->setAlignment(Qt::AlignCenter);
    pnlFuel_->setMinimumHeight(36);
    pnlFuel_->setAutoFillBackground(true);
    lblGasSwitch_ = new QLabel(QStringLiteral("G"), engine);
    lblGasSwitch_->setObjectName("LblOdcGasSwitch");
    lblGasSwitch_->setAlignment(Qt::AlignCenter);
    lblGasSwitch_->setMinimumSize(36, 36);
    lblGasSwitch_->setCursor(Qt::PointingHandCursor);
    // A label has no click signal; eventFilter turns its button presses into OnFuelClick calls.
    lblGasSwitch_->installEventFilter(this);
    fuelRow->addWidget(pnlFuel_, 1);
    fuelRow->addWidget(lblGasSwitch_);
    form->addLayout(fuelRow, row++, 0, 1, 2);
    form->setRowStretch(row, 1);
    outer->addWidget(engine, 2);

    // Rebuild(0) leaves the combo with the average entry alone and hides every row; Clear then
    // shows a default-constructed record so all widgets start from one state.
    Rebuild(0);
    Clear();
}

void TReadingsPage::Rebuild(int injectorCount) {
    // Counts outside 0..MaxInjectors are clamped, e.g. 12 gives 8 and -1 gives 0.
    injectorCount_ = std::clamp(injectorCount, 0, MaxInjectors);
    const int chosen = cmbInj_->currentIndex();
    // Stops clear and addItem from firing currentIndexChanged for each intermediate index;
    // PlaceMarkers runs once at the end instead.
    QSignalBlocker quiet(cmbInj_);
    cmbInj_->clear();
    cmbInj_->addItem(Lang("strAvg", "średni"));
    const QString inj = Lang("strInj", "Wtryskiwacz");
    for (int i = 1; i <= injectorCount_; ++i) cmbInj_->addItem(QString("%1 %2").arg(inj).arg(i));
    // The former choice survives only if the new count still has it: with injector 5 chosen and a
    // new count of 4, the choice falls back to the averages at index 0.
    cmbInj_->setCurrentIndex(chosen > 0 && chosen <= injectorCount_ ? chosen : 0);
    for (int i = 0; i < MaxInjectors; ++i) {
        const bool shown = i < injectorCount_;
        injLabels_[i]->setVisible(shown);
        petrolBars_[i]->setVisible(shown);
        gasBars_[i]->setVisible(shown);
    }
    PlaceMarkers();
}

// An empty combo reports -1, which becomes 0, so callers never index with -1.
int TReadingsPage::ChosenInjector() const { return std::max(0, cmbInj_->currentIndex()); }

// Rebuilding with the same count re-reads the combo's translated texts and keeps the current
// choice.
void TReadingsPage::LanguageChanged() { Rebuild(injectorCount_); }

void TReadingsPage::Clear() {
    TZefroData none;
    Show(none, false);
}

void TReadingsPage::Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown) {
    // A new connection may bring a different injector count, so the rows and the combo are rebuilt
    // before the record is shown.
    if (result.JustConnected) Rebuild(snapshot.Record.InjCount);
    // The fuel panel blinks while waiting, whichever tick brought the state.
    blink_ = !blink_;
    // The phase flips even while the page is hidden. The record is shown after a successful poll,
    // or whenever the link is down.
    if (shown && (result.PollOk || !result.LinkOk)) Show(snapshot.Record, blink_);
}

void TReadingsPage::Show(const TZefroData& d, bool blinkPhase) {
    const bool onGas = d.FuelState == FuelGas;
    for (int i = 0; i < MaxInjectors; ++i) {
        // Values past full scale are cut to it, e.g. 4000 ticks shows as 3740; gas bars stay empty
        // unless the fuel state is gas.
        petrolBars_[i]->setValue(std::min<int>(d.PetrolTime[i], kBarMaximum));
        gasBars_[i]->setValue(onGas ? std::min<int>(d.GasTime[i], kBarMaximum) : 0);
    }
    const int chosen = ChosenInjector();
    // Index 0 picks the averages and index n picks the entry at n - 1. The combo never holds more
    // than injectorCount_ entries, and that count never exceeds MaxInjectors.
    const double petrol = chosen == 0 ? AveragePetrolMs(d) : InjectionMs(d.PetrolTime[chosen - 1]);
    const double gas = chosen == 0 ? AverageGasMs(d) : InjectionMs(d.GasTime[chosen - 1]);
    dgdPetrol_->SetCaption(Fixed2(petrol));
    dgdGas_->SetCaption(onGas ? Fixed2(gas) : QStringLiteral("0.00"));
    dgdRpm_->SetCaption(QString::number(Rpm(d.RpmCode)));

    lblPressure_->setText(QString::fromStdString(PressureText(d.SysPressure)));
    lblReducerTemp_->setText(QString::fromStdString(TemperatureText(d.ReducerTemp)));
    lblGasTemp_->setText(QString::fromStdString(TemperatureText(d.GasTemp)));
    const uint8_t switchCode = EffectiveSwitchTempCode(d.SwitchTemp, d.GasTemp);
    lblSwitchTemp_->setText(QString::fromStdString(TemperatureText(switchCode)));
    lblBattery_->setText(QString::fromStdString(BatteryText(d.Battery)));

    // Kept so PlaceMarkers can place the lambda marker again on a resize or combo change without
    // the record.
    lambdaType_ = d.LambdaType;
    lambdaRaw_ = d.Lambda;
    // Lambda types outside 1 to 6 have no divisor and hide the whole lambda panel.
    pnlLambda_->setVisible(LambdaDivisor(d.LambdaType) != 0);
    dgdLambda_->SetCaption(Fixed2(LambdaVolts(d.Lambda, d.LambdaType)));
    PlaceMarkers();

    const TFuelLook look = FuelLook(d.FuelState);
    // An unknown fuel state has no key and leaves the panel without text.
    pnlFuel_->setText(look.Key ? Lang(look.Key, look.BuiltIn) : QString());
    // The stylesheet is rebuilt on each call, so the waiting state's colour alternates with
    // blinkPhase from tick to tick.
    pnlFuel_->setStyleSheet(QString("QLabel#PnlOdcFuel { background: %1; color: white; font-weight: bold; }")
                                .arg(Rgb(ReadingsFuelColor(d.FuelState, blinkPhase))));
    // A nonzero GasSwitch shows the "G" in red; zero shows it in gray.
    lblGasSwitch_->setStyleSheet(d.GasSwitch ? "color: red; font-weight: bold; font-size: 18pt;"
                                             : "color: gray; font-weight: bold; font-size: 18pt;");
}

void TReadingsPage::PlaceMarkers() {
    const int chosen = ChosenInjector();
    // Only an injector that is both chosen and visible gets the marker.
    if (chosen > 0 && chosen <= injectorCount_) {
        const QRect bar = petrolBars_[chosen - 1]->geometry();
        // The marker sits 2 pixels left of the bar, one marker width out, and as tall as the bar;
        // raise keeps it above the grid's widgets.
        injMarker_->setGeometry(bar.left() - kMarkerWidth - 2, bar.top(), kMarkerWidth, bar.height());
        injMarker_->show();
        injMarker_->raise();
    } else {
        injMarker_->hide();
    }
    // Subtracting the marker's width keeps its right edge inside the bar: a 204-pixel bar leaves
    // 200 pixels of travel.
    const int freeWidth = lambdaBar_->width() - kMarkerWidth;
    lambdaMarker_->move(LambdaMarkerOffset(lambdaRaw_, lambdaType_, freeWidth), 0);
}

bool TReadingsPage::eventFilter(QObject* watched, QEvent* event) {
    // Resizes are only watched, not consumed, so the bar still gets the event.
    if (watched == lambdaBar_ && event->type() == QEvent::Resize) PlaceMarkers();
    if (watched == lblGasSwitch_ && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is consumed even when no handler is set.
        if (OnFuelClick) OnFuelClick(mouse->button() == Qt::RightButton);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace oxel::ui
