#pragma once
// TAdvancedPage: the sheet "Zaawansowana" (Shift+F10) of the diagnostics page, "TESTOWANIE
// KANAŁÓW/CYLINDRÓW I ZAWORÓW". Each injector channel can be put on petrol or gas by hand, the gas
// valve output switched, the count of emergency starts on gas reset; beside the switches the petrol
// and gas time of each cylinder, the controller's internal temperatures and the injection systems it
// recognised, and at the bottom the live readings. Every switch sends its command at once; each
// refresh shows the controller's state again, so a switch the controller did not take returns.

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "diagnostics/AdvancedDiagnostics.h"
#include "widgets/Page.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TDigitalDisplay;
class TToggleSwitch;
struct TZefroData;
namespace session {
class TLink;
}

class TAdvancedPage : public QWidget, public TPage {
public:
    explicit TAdvancedPage(session::TLink& link, QWidget* parent = nullptr);

    // Entered: the channel rows for the injector count, and the page read (an unlocked controller
    // only): the switches, the valve, the emergency starts and both temperatures.
    void Enter() override;
    // A tick while the sheet shows (whatever the lock): the readings, the times, the lambda bar and
    // the values the tick read for the sheet, the injection systems among them.
    void Refresh(const session::TPageValues& values) override;
    // A connection: the channel rows for its injector count.
    void Fill() override;
    void LanguageChanged() override;

    // ---- Handlers; the switches, the two all-channel buttons, the valve and the emergency-start
    // reset act only on an unlocked controller.
    void DpSSwitchChClick();                       // any channel switch: the mask of all eight
    void BtnDngAdvEmulatorAllPetrolClick();        // all eight off, mask 00
    void BtnDngEmulatorAllGasClick();              // all eight on, mask FF
    void DpSValveClick();                          // 1 when now on, 2 when now off
    void BtnDgnAdvEmergencyStartsResetClick();     // 0 at address 1, then the page read
    void BtnDgnAdvOtherInjSystemTypeResetClick();  // whatever the lock

    // ---- Hooks of the main window (each may stay empty)
    std::function<void(bool)> SetPollTimerActive;
    std::function<bool()> PollTimerActive;
    // The readings page's injector choice: 0 the mean of the active injectors, n cylinder n.
    std::function<int()> SelectedInjector;
    // "Testy wtryskiwaczy gazowych": the gas injector test window.
    std::function<void()> OpenInjectorTest;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    QWidget* BuildChannels(QWidget* parent);
    QWidget* BuildSideColumn(QWidget* parent);
    QWidget* BuildReadings(QWidget* parent);
    void ApplyColors();
    void ApplyChannelRows(uint8_t injSW);
    void ShowReadings(const TZefroData& d, const session::TPageValues& values);
    void ShowTimes(const TZefroData& d, const session::TPageValues& values);
    void ShowLambda(const TZefroData& d);
    void PlaceLambdaMarker();
    void ShowValues(const diagnostics::TAdvancedValues& values);
    void SwitchAll(bool gas);

    session::TLink& link_;
    QWidget* body_ = nullptr;
    std::array<QWidget*, diagnostics::AdvancedChannels> rows_{};
    std::array<TToggleSwitch*, diagnostics::AdvancedChannels> switches_{};
    std::array<QLabel*, diagnostics::AdvancedChannels> petrolTimes_{};
    std::array<QLabel*, diagnostics::AdvancedChannels> gasTimes_{};
    TDigitalDisplay* petrol_ = nullptr;
    TDigitalDisplay* gas_ = nullptr;
    TToggleSwitch* valve_ = nullptr;
    QLineEdit* emergencyStarts_ = nullptr;
    QLineEdit* actualTemperature_ = nullptr;
    QLineEdit* maxTemperature_ = nullptr;
    QComboBox* actualSystem_ = nullptr;
    QComboBox* otherSystem_ = nullptr;
    QFrame* readings_ = nullptr;
    std::array<TDigitalDisplay*, 5> sensors_{};  // Psys, Pcol, Tred, Tgas, RPM
    QFrame* lambdaPanel_ = nullptr;
    QFrame* lambdaBar_ = nullptr;
    QFrame* lambdaMarker_ = nullptr;
    uint8_t lambdaType_ = 0;
    uint8_t lambdaRaw_ = 0;
    std::optional<diagnostics::TAdvancedValues> shown_;  // the values shown last
};
