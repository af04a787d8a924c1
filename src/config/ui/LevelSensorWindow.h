#pragma once
// TFrmConfigLevelSensor: the level-sensor window "Konfiguracja wskaźnika pełnego wskazania". It
// sets the colour of the switch panel's state LED and the four thresholds at which the panel's
// level LEDs light (the set the record's ReserveType uses), and shows the level sensor's voltage
// live. Opened modally with the main window's polling stopped; it talks to the controller through
// jobs on the link and reads the link's snapshot.

#include <QDialog>

#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class TChangeHelper;
namespace config {
struct TLevelReading;
}
namespace session {
class TLink;
}

class TFrmConfigLevelSensor : public QDialog {
public:
    // The window takes the loaded language file's "[FrmConfigLevelSensor]" section as it is made.
    explicit TFrmConfigLevelSensor(session::TLink& link, QWidget* parent = nullptr);

    // "Zapisz": the colour and the thresholds of the record's type written; true when the controller
    // confirmed them (a failure is reported and keeps the changed mark).
    bool BtnKnfLSSaveClick();
    // "Wpisz ustawienia fabryczne": the factory colour and thresholds shown and written.
    void BtnKnfLSDefaultClick();
    // One tick of TimerLevelSensor: a read of the level posted on the link (nothing without a link).
    void TimerLevelSensorTimer();

    bool Modified() const;

    // Closing (Escape, "Anuluj", the window's close) asks first when the mark is set: Yes saves and
    // closes, No closes, Cancel keeps the window.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void FormShow();
    void ShowLedColour();
    void UpdateLabels();
    void ShowModified(bool modified);
    void StopTimer();
    void ShowLevel(const config::TLevelReading& reading);

    session::TLink& link_;
    TChangeHelper* changeHelper_ = nullptr;
    QTimer* timer_ = nullptr;
    bool reading_ = false;     // a posted level read has not come back yet
    bool linkAtShow_ = false;  // the link was up when the window opened

    QWidget* mainPanel_ = nullptr;
    QComboBox* colour_ = nullptr;
    QFrame* colourSwatch_ = nullptr;
    QFrame* thresholdsPanel_ = nullptr;
    std::array<QSlider*, 4> sliders_{};  // slider 0 (bottom) to 3 (top)
    std::array<QLabel*, 4> values_{};
    QLineEdit* actualLevel_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};
