#pragma once
// TConfigPage: the configuration page "Konfiguracja (F3)" of firmware 0x14/0x15 with its tabs
// "Podstawowa" and "Zaawansowana". Its lists fill themselves from the value lists of the
// configuration field table and select by value; writing hands the selections to the core write.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "config/ConfigWrite.h"
#include "widgets/Page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
namespace session {
class TLink;
}

class TConfigPage : public QWidget, public TPage {
public:
    explicit TConfigPage(session::TLink& link, QWidget* parent = nullptr);

    // Entered: unless the controller is locked, reads the configuration (polling paused) and
    // fills the page, or clears it when the read fails.
    void Enter() override;
    // With changes: asks whether to write them first.
    bool CanLeave(bool modified) override;
    void Fill() override;   // controls from the record (after a read)
    void Clear() override;  // controls cleared (no controller / locked)
    void SetLocked(bool locked) override { locked_ = locked; }
    bool Read();            // the read button's action: reads the configuration, fills or clears the page
    bool Write() override;  // the write button's action: refused with a message when a needed list is empty

    // The injector models offered, by code (at creation: the edition's list).
    void SetInjectorCodes(std::span<const uint8_t> codes);
    // The count list for the hardware's channels (InjHW 0 leaves it).
    void RebuildCountList(uint8_t injHW);
    // The page's current choices, as the write takes them.
    config::TConfigChoices Choices() const;

    // ---- Hooks of the main window and of the other pages (each may stay empty)
    std::function<void(bool)> SetPollTimerActive;
    std::function<bool()> PollTimerActive;
    std::function<void(bool)> SetModified;  // the change marker
    std::function<void(bool)> LambdaShown;  // lambda panels of other pages
    std::function<void(uint8_t code, const QString& info)> PressureSensorChanged;
    std::function<void()> OpenLevelSensorWindow;          // called with polling stopped
    std::function<void(uint8_t code)> LoadStandardModel;  // after "yes" to the injector question
    std::function<void()> WriteFactoryConfiguration;      // the factory-configuration button
    std::function<void(int ms)> Wait;                     // the idle capture's settle time

private:
    struct TListControl {
        QComboBox* Box;
        const char* Key;
        QLabel* Label;
    };

    void Build();
    QComboBox* List(const char* key) const;
    QCheckBox* Check(const char* key) const;
    void FillInjectorList();
    void ConnectHandlers();

    void Edited();
    // The controls whose state follows other controls (lambda, micro-injection, emulator, ...).
    void UpdateDependentControls();
    void UpdateLambda();
    void UpdateMicroInjection();
    void UpdateExternalEmulator();
    void UpdateRpmWire();
    void UpdateLevelSensorButton();
    void UpdateHorsePower();
    void UpdateSuggestedNozzle();
    void PressureSensorChosen();
    void InjectorChosen();
    void CaptureIdleTime();
    void DetectInjSystem();
    void OpenLevelSensor();
    void ShowIdleTime(uint16_t ticks);
    // Reads the configuration (and byte 22, as entering the page does) with polling paused, then
    // fills the page, or clears it when the read failed.
    bool Load(bool withByte22);

    session::TLink& link_;
    std::vector<TListControl> lists_;
    std::vector<std::pair<QCheckBox*, const char*>> checks_;
    std::vector<uint8_t> injectorCodes_;
    bool filling_ = false;
    bool locked_ = false;

    QTabWidget* tabs_ = nullptr;
    QComboBox* injType_ = nullptr;
    QRadioButton* lpg_ = nullptr;
    QRadioButton* cng_ = nullptr;
    QLineEdit* capacity_ = nullptr;
    QLineEdit* power_ = nullptr;
    QLineEdit* idleTime_ = nullptr;
    QLabel* horsePower_ = nullptr;
    QLabel* suggestedNozzle_ = nullptr;
    QCheckBox* lambda_ = nullptr;
    QPushButton* levelSensorButton_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* factoryButton_ = nullptr;
};
