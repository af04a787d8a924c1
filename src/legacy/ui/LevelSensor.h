#pragma once
// TFrmConfigLevelSensor: the level sensor thresholds window of Oxel. Four sliders, one per
// threshold, set from the controller's words when the window opens; moving one writes the
// thresholds, "Wpisz ustawienia fabryczne" writes the defaults and resets the sliders.

#include <QDialog>
#include <array>

#include "legacy/calc/OxelConfig.h"

class QLabel;
class QSlider;

namespace oxel {
class TLink;
}

namespace oxel::ui {

class TFrmConfigLevelSensor : public QDialog {
public:
    // The window takes the loaded language file's "[FrmConfigLevelSensor]" section.
    TFrmConfigLevelSensor(TLink& link, int sensorType, QWidget* parent = nullptr);

    // Sets the sliders from the controller's words; false when the read failed.
    bool ReadFromController();
    // Writes the sliders' thresholds; the failed step or "".
    std::string WriteSliders();
    // "Wpisz ustawienia fabryczne".
    std::string WriteFactory();

    TThresholdSteps Steps() const;
    QSlider* Slider(int index) const { return sliders_[static_cast<size_t>(index)]; }

private:
    void SetSteps(const TThresholdSteps& steps);
    void ShowValues();
    std::string Write(const TThresholdSteps& steps);

    TLink& link_;
    int sensorType_;
    bool quiet_ = false;
    std::array<QSlider*, 4> sliders_{};
    std::array<QLabel*, 4> values_{};
};

}  // namespace oxel::ui
