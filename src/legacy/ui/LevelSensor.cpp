/*
 * A dialog that edits a level sensor's four thresholds, one slider each. Slider ranges come from
 * ThresholdStepRange for the sensor type and index, and the labels show ThresholdBytes of the
 * current steps. Reads and writes run as jobs through link_.Run. quiet_ keeps slider changes made
 * by code from writing back to the controller.
 */
#include "legacy/ui/LevelSensor.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "legacy/link/OxelLink.h"
#include "settings/LangManager.h"
#include "settings/ui/LangWidgets.h"
#include "widgets/Page.h"

namespace oxel::ui {

TFrmConfigLevelSensor::TFrmConfigLevelSensor(TLink& link, int sensorType, QWidget* parent)
    : QDialog(parent), link_(link), sensorType_(sensorType) {
    setObjectName("FrmConfigLevelSensor");
    setWindowTitle(QString::fromUtf8("Konfiguracja czujnika poziomu"));
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(QString::fromUtf8("Próg %1").arg(i + 1), this);
        caption->setObjectName(QString("LblLevel%1").arg(i + 1));
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QString("TrBLevel%1").arg(i + 1));
        const TStepRange range = ThresholdStepRange(sensorType, i);
        slider->setRange(range.Min, range.Max);
        // Without tracking, valueChanged fires on release or on setValue; any change updates all
        // four labels and, unless quiet_, writes all four steps at once.
        slider->setTracking(false);  // a write when the slider is let go, not on every step
        slider->setMinimumWidth(240);
        auto* value = new QLabel(this);
        value->setObjectName(QString("LblLevelValue%1").arg(i + 1));
        value->setMinimumWidth(40);
        grid->addWidget(caption, i, 0);
        grid->addWidget(slider, i, 1);
        grid->addWidget(value, i, 2);
        sliders_[static_cast<size_t>(i)] = slider;
        values_[static_cast<size_t>(i)] = value;
        connect(slider, &QSlider::valueChanged, this, [this] {
            ShowValues();
            if (!quiet_) WriteSliders();
        });
    }
    auto* factory = new QPushButton(QString::fromUtf8("Wpisz ustawienia fabryczne"), this);
    factory->setObjectName("BtnLevelFactory");
    auto* close = new QPushButton(QStringLiteral("OK"), this);
    close->setObjectName("BtnLevelClose");
    grid->addWidget(factory, 4, 0, 1, 2);
    grid->addWidget(close, 4, 2);
    connect(factory, &QPushButton::clicked, this, [this] { WriteFactory(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    ShowValues();
    langui::ApplyWindowSection(LM(), this);
}

TThresholdSteps TFrmConfigLevelSensor::Steps() const {
    TThresholdSteps steps{};
    for (size_t i = 0; i < steps.size(); ++i) steps[i] = sliders_[i]->value();
    return steps;
}

void TFrmConfigLevelSensor::SetSteps(const TThresholdSteps& steps) {
    // quiet_ turns each setValue into a label refresh only. ShowValues runs again afterwards
    // because setValue with an unchanged value emits nothing.
    quiet_ = true;
    for (size_t i = 0; i < steps.size(); ++i) sliders_[i]->setValue(steps[i]);
    quiet_ = false;
    ShowValues();
}

void TFrmConfigLevelSensor::ShowValues() {
    const std::array<uint8_t, 4> bytes = ThresholdBytes(sensorType_, Steps());
    for (size_t i = 0; i < values_.size(); ++i) values_[i]->setText(QString::number(bytes[i]));
}

// SetSteps runs even when the read fails, so the sliders then take whatever ReadThresholds left in
// the value-initialized steps.
bool TFrmConfigLevelSensor::ReadFromController() {
    TThresholdSteps steps{};
    const int type = sensorType_;
    const bool ok =
        link_.Run([type, &steps](TJobContext& c) { return ReadThresholds(c.Manager(), type, steps); });
    SetSteps(steps);
    return ok;
}

// An empty string from WriteThresholds means success; otherwise the failed step is shown with
// ShowWriteFailed and returned.
std::string TFrmConfigLevelSensor::Write(const TThresholdSteps& steps) {
    const int type = sensorType_;
    const std::string failed =
        link_.Run([type, steps](TJobContext& c) { return WriteThresholds(c.Manager(), type, steps); });
    if (!failed.empty()) ShowWriteFailed(failed);
    return failed;
}

std::string TFrmConfigLevelSensor::WriteSliders() { return Write(Steps()); }

// The sliders are reset quietly first, so the only write is this single write of value-initialized
// steps.
std::string TFrmConfigLevelSensor::WriteFactory() {
    SetSteps(TThresholdSteps{});
    return Write(TThresholdSteps{});
}

}  // namespace oxel::ui
