/*
 * A modal dialog for the level sensor: the state LED's colour, four threshold sliders and the
 * sensor's present voltage. On each show the application triggers, it reads the sensor settings
 * over the link and fills the colour and, when the link is up and the reserve type has a threshold
 * set, the sliders. A timer then polls the voltage in the background, one read at a time. A change
 * helper watches the main panel and marks the window modified, which highlights the save button.
 * Saving or writing factory settings runs a job on the link, waits for its result and clears the
 * mark only on success; closing with unsaved changes asks whether to save first.
 */
#include "config/ui/LevelSensorWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>

#include "config/LevelSensor.h"
#include "session/link/Link.h"
#include "settings/LangManager.h"
#include "settings/ui/LangWidgets.h"
#include "widgets/ChangeHelper.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"
#include "widgets/Page.h"

namespace {

// Interval of the voltage poll; a tick is skipped while the previous read is still outstanding.
constexpr int kTimerMs = 500;
constexpr int kThresholdMin = 1;
// Each threshold is written as one byte, so the slider stops at 255.
constexpr int kThresholdMax = 255;
constexpr int kPageStep = 10;
constexpr int kSliderWidth = 220;
constexpr int kLedSize = 14;

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 200, 0);

QString Str(const std::string& text) { return QString::fromStdString(text); }

QLabel* Caption(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The Window colour only shows because Swatch turns on autoFillBackground.
void Paint(QFrame* swatch, QColor colour) {
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
}

// A coloured square: the colour swatch of the state LED and the LEDs beside the sliders.
QFrame* Swatch(const QString& name, QColor colour, QWidget* parent) {
    auto* swatch = new QFrame(parent);
    swatch->setObjectName(name);
    swatch->setFrameShape(QFrame::Box);
    swatch->setFixedSize(kLedSize, kLedSize);
    swatch->setAutoFillBackground(true);
    Paint(swatch, colour);
    return swatch;
}

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);  // Enter writes nothing to the controller
    return button;
}

}  // namespace

TFrmConfigLevelSensor::TFrmConfigLevelSensor(session::TLink& link, QWidget* parent)
    : QDialog(parent), link_(link) {
    setObjectName(QStringLiteral("FrmConfigLevelSensor"));
    setWindowTitle(QStringLiteral("Konfiguracja wskaźnika pełnego wskazania"));
    setModal(true);
    Build();

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("TimerLevelSensor"));
    timer_->setInterval(kTimerMs);
    // The timer starts only in FormShow and stops when the window closes through reject.
    connect(timer_, &QTimer::timeout, this, [this] { TimerLevelSensorTimer(); });

    changeHelper_ = new TChangeHelper(this);
    changeHelper_->OnModified = [this](QObject*) {
        // Acts only on the first change after a clean state: once the helper is marked, further
        // edits call nothing.
        if (!changeHelper_->Modified()) ShowModified(true);
    };
    changeHelper_->Watch(mainPanel_);

    connect(colour_, &QComboBox::currentIndexChanged, this, [this] { ShowLedColour(); });
    // Any slider move refreshes all four voltage labels.
    for (QSlider* slider : sliders_)
        connect(slider, &QSlider::valueChanged, this, [this] { UpdateLabels(); });
    connect(defaultButton_, &QPushButton::clicked, this, [this] { BtnKnfLSDefaultClick(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { BtnKnfLSSaveClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });
    // Labels and swatch are set once here, so the window shows consistent values before FormShow
    // reads the controller.
    UpdateLabels();
    ShowLedColour();

    // Made after the language was loaded: the loaded file's section applies now.
    langui::ApplyWindowSection(LM(), this);
}

void TFrmConfigLevelSensor::Build() {
    mainPanel_ = new QWidget(this);
    mainPanel_->setObjectName(QStringLiteral("PnlFormFrmConfigLevelSensor"));

    // The state LED's colour.
    colour_ = new QComboBox(mainPanel_);
    colour_->setObjectName(QStringLiteral("CmBKnfLSColorLedState"));
    // Only the index is used: index 1 means red, and the save writes the index itself as the LED
    // value.
    colour_->addItem(QStringLiteral("NIEBIESKI"), 0);
    colour_->addItem(QStringLiteral("CZERWONY"), 1);
    colourSwatch_ = Swatch(QStringLiteral("PnlKnfLSLedState"), kBlue, mainPanel_);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(Caption("LblKnfLSColorLedState", QStringLiteral("Kolor diody stanu"), mainPanel_));
    colourRow->addStretch(1);
    colourRow->addWidget(colour_);
    colourRow->addWidget(colourSwatch_);

    defaultButton_ = Button("BtnKnfLSDefault", "Wpisz ustawienia fabryczne", mainPanel_);

    // The thresholds: from the top, green LED 4, slider 3, green LED 3, ... slider 0, the red reserve
    // LED, so that each slider sits between the two LEDs it divides.
    thresholdsPanel_ = new QFrame(mainPanel_);
    thresholdsPanel_->setObjectName(QStringLiteral("PnlFormFrmConfigLevelSensorTresholds"));
    thresholdsPanel_->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(thresholdsPanel_);
    grid->setVerticalSpacing(2);
    for (int n = 3; n >= 0; --n) {
        // Slider n sits on grid row (3 - n) * 2 + 1, e.g. slider 3 on row 1 and slider 0 on row 7,
        // with its LEDs on the even rows 0 to 6 and the reserve LED on row 8.
        const int row = (3 - n) * 2;
        grid->addWidget(Swatch(QStringLiteral("PnlKnfLSLed%1").arg(n + 1), kGreen, thresholdsPanel_), row, 0,
                        Qt::AlignCenter);
        auto* slider = new QSlider(Qt::Horizontal, thresholdsPanel_);
        slider->setObjectName(QStringLiteral("TrBKnfLSThreshold%1_2").arg(n));
        slider->setRange(kThresholdMin, kThresholdMax);
        slider->setPageStep(kPageStep);
        slider->setMinimumWidth(kSliderWidth);
        // sliders_ and values_ are indexed by threshold number, not by grid row.
        sliders_[static_cast<size_t>(n)] = slider;
        auto* value = new QLabel(thresholdsPanel_);
        value->setObjectName(QStringLiteral("LblKnfLSThreshold%1_2").arg(n));
        // Reserves room for the widest voltage text so the column does not shift as the value
        // changes.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0.00 V ")));
        values_[static_cast<size_t>(n)] = value;
        auto* low = new QLabel(QString::number(kThresholdMin), thresholdsPanel_);
        low->setObjectName(QStringLiteral("LblKnfLSMin%1_2").arg(n));
        auto* high = new QLabel(QString::number(kThresholdMax), thresholdsPanel_);
        high->setObjectName(QStringLiteral("LblKnfLSMax%1_2").arg(n));
        grid->addWidget(low, row + 1, 1);
        grid->addWidget(slider, row + 1, 2);
        grid->addWidget(high, row + 1, 3);
        grid->addWidget(value, row + 1, 4);
    }
    grid->addWidget(Swatch(QStringLiteral("PnlKnfLSLedReserve"), kRed, thresholdsPanel_), 8, 0,
                    Qt::AlignCenter);
    // Only the slider column takes extra width.
    grid->setColumnStretch(2, 1);

    // The level sensor's voltage now.
    actualLevel_ = new QLineEdit(mainPanel_);
    actualLevel_->setObjectName(QStringLiteral("EdtActualLevel"));
    actualLevel_->setReadOnly(true);
    actualLevel_->setFixedWidth(actualLevel_->fontMetrics().horizontalAdvance(QStringLiteral("00.00")) + 16);
    auto* actualRow = new QHBoxLayout;
    actualRow->addStretch(1);
    actualRow->addWidget(Caption("LblKnfLSActualLevel", QStringLiteral("Actual:"), mainPanel_));
    actualRow->addWidget(actualLevel_);
    actualRow->addWidget(Caption("LblKnfLSActualLevelUnit", QStringLiteral("[V]"), mainPanel_));

    cancelButton_ = Button("BtnKnfLSCancel", "Anuluj", mainPanel_);
    saveButton_ = Button("BtnKnfLSSave", "Zapisz", mainPanel_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);

    auto* panelLayout = new QVBoxLayout(mainPanel_);
    panelLayout->addLayout(colourRow);
    panelLayout->addWidget(defaultButton_);
    panelLayout->addWidget(thresholdsPanel_);
    panelLayout->addLayout(actualRow);
    panelLayout->addLayout(buttons);

    // The window is as wide as its panel, and as high as what the panel shows.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainPanel_);
    // SetFixedSize pins the dialog to its layout's size hint, so it shrinks or grows when the
    // thresholds panel is hidden or shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmConfigLevelSensor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only a show by the application reloads, so such events keep the user's edits.
    if (!event->spontaneous()) FormShow();
}

void TFrmConfigLevelSensor::FormShow() {
    timer_->start();
    // The read's result is not checked; the controls are filled from link_.Record() as it stands
    // after the job.
    link_.Run([](session::TJobContext& c) { return config::ReadLevelSensor(c.Manager()); });
    const TZefroData& d = link_.Record();
    colour_->setCurrentIndex(d.PanelLED != 0 ? 1 : 0);
    ShowLedColour();

    // The link state is taken once; both buttons keep this enabled state until the next show, even
    // if the link changes.
    linkAtShow_ = link_.Snapshot().Link.LinkOk;
    defaultButton_->setEnabled(linkAtShow_);
    saveButton_->setEnabled(linkAtShow_);
    // Without a link the sliders keep their positions.
    if (linkAtShow_) {
        // A set of 0 means the reserve type has no threshold set, and the sliders stay where they
        // are.
        if (const int set = config::LevelThresholdSet(d.ReserveType); set != 0) {
            const config::TLevelThresholds values = config::LevelThresholds(d, set);
            for (size_t i = 0; i < sliders_.size(); ++i) sliders_[i]->setValue(values[i]);
        }
    }
    UpdateLabels();
    // Reserve type 0 hides the thresholds panel.
    thresholdsPanel_->setVisible(d.ReserveType != 0);
    // Clearing the mark after filling makes the values just loaded the unmodified state.
    ShowModified(false);
    // The window takes the size of what it shows now (the thresholds panel may have come or gone
    // while it was being shown).
    layout()->activate();
    // activate recomputes the layout first, so adjustSize uses the size hint of the panel's
    // current visibility.
    adjustSize();
}

void TFrmConfigLevelSensor::ShowLedColour() {
    Paint(colourSwatch_, colour_->currentIndex() == 1 ? kRed : kBlue);
}

void TFrmConfigLevelSensor::UpdateLabels() {
    for (size_t i = 0; i < sliders_.size(); ++i)
        values_[i]->setText(Str(config::ThresholdVoltageText(sliders_[i]->value())));
}

bool TFrmConfigLevelSensor::Modified() const { return changeHelper_->Modified(); }

void TFrmConfigLevelSensor::ShowModified(bool modified) {
    changeHelper_->SetModified(modified);
    // Highlighted only while the link is up; a cleared mark always shows the plain button.
    common::HighlightWriteButton(saveButton_, modified && link_.Snapshot().Link.LinkOk);
}

bool TFrmConfigLevelSensor::BtnKnfLSSaveClick() {
    // currentIndex is -1 with no selection; the max turns that into 0, blue.
    const auto led = static_cast<uint8_t>(std::max(0, colour_->currentIndex()));
    config::TLevelThresholds values{};
    for (size_t i = 0; i < sliders_.size(); ++i) values[i] = static_cast<uint8_t>(sliders_[i]->value());
    // Receives the name of the step the write reports as failed, for ShowWriteFailed.
    std::string failedStep;
    const bool written = link_.Run([&](session::TJobContext& c) {
        return config::WriteLevelSensor(c.Manager(), led, values, &failedStep);
    });
    if (!written) {
        // The controller does not hold what the window shows: the mark stays.
        ShowWriteFailed(failedStep);
        return false;
    }
    ShowModified(false);
    return true;
}

void TFrmConfigLevelSensor::BtnKnfLSDefaultClick() {
    std::string failedStep;
    const bool written = link_.Run(
        [&](session::TJobContext& c) { return config::WriteLevelFactory(c.Manager(), &failedStep); });
    // The colour comes from the record after the job, while the sliders take the set's factory
    // table rather than values read back.
    const TZefroData& d = link_.Record();
    colour_->setCurrentIndex(d.PanelLED != 0 ? 1 : 0);
    ShowLedColour();
    if (const int set = config::LevelThresholdSet(d.ReserveType); set != 0) {
        const config::TLevelThresholds values = config::FactoryLevelThresholds(set);
        for (size_t i = 0; i < sliders_.size(); ++i) sliders_[i]->setValue(values[i]);
    }
    UpdateLabels();
    if (!written) ShowWriteFailed(failedStep);
    // A failed write leaves the window marked, since the controller may not hold the factory
    // values now shown.
    ShowModified(!written);
}

void TFrmConfigLevelSensor::TimerLevelSensorTimer() {
    // reading_ keeps at most one read outstanding; without a link no read is posted.
    if (reading_ || !link_.Snapshot().Link.LinkOk) return;
    reading_ = true;
    // Shared so that the job and the completion both reach the result, whichever of them finishes
    // last frees it.
    auto reading = std::make_shared<config::TLevelReading>();
    // The window may be gone when the read comes back.
    QPointer<TFrmConfigLevelSensor> self(this);
    link_.Post([reading](session::TJobContext& c) { *reading = config::ReadLevelReading(c.Manager()); },
               [self, reading] {
                   if (self.isNull()) return;
                   self->ShowLevel(*reading);
               });
}

void TFrmConfigLevelSensor::ShowLevel(const config::TLevelReading& reading) {
    // reading_ is cleared before the Ok check, so a failed read does not stop later polls.
    reading_ = false;
    if (!reading.Ok) return;
    actualLevel_->setText(Str(config::LevelVoltageText(reading.LevelRaw)));
    // The tooltip carries the Value21 voltage beside the level shown in the field.
    actualLevel_->setToolTip(Str(config::Value21VoltageText(reading.Value21)));
}

void TFrmConfigLevelSensor::reject() {
    if (Modified()) {
        switch (dialogs::AskSaveChanges()) {
            case dialogs::EModalResult::Yes:
                // A failed save keeps the window open with its mark, and nothing is lost.
                if (!BtnKnfLSSaveClick()) return;
                break;
            case dialogs::EModalResult::No: break;
            default: return;  // Cancel, or no question could be shown: the window stays
        }
    }
    // Polling stops only once the window really closes; a declined question returns above with the
    // timer still running.
    StopTimer();
    QDialog::reject();
}

void TFrmConfigLevelSensor::StopTimer() { timer_->stop(); }
