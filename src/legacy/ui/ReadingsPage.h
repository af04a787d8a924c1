#pragma once
// Oxel's readings page "Odczyty (F2)": petrol and gas bars per injector, the averages or one
// injector's times on two seven-segment displays, RPM, system pressure, reducer and gas
// temperatures with the switch-over temperature in effect, lambda, battery and the fuel state.

#include <QWidget>
#include <array>
#include <functional>

#include "legacy/pages/OxelPage.h"

class QComboBox;
class QFrame;
class QLabel;
class TDigitalDisplay;
class TLevelBar;

namespace oxel::ui {

class TReadingsPage : public QWidget, public TOxelPage {
public:
    static constexpr int MaxInjectors = 8;

    explicit TReadingsPage(QWidget* parent = nullptr);

    // A reconnection: the injector choice ("strAvg", then "strInj" 1..count) and as many bars.
    void Rebuild(int injectorCount);
    // Shows the record's live values; blinkPhase: the waiting fuel state's blink.
    void Show(const TZefroData& d, bool blinkPhase);

    void Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown) override;
    void Clear() override;
    void LanguageChanged() override;

    // A click on the "G" label (right: the right button).
    std::function<void(bool right)> OnFuelClick;

    int InjectorCount() const { return injectorCount_; }
    // The chosen injector (0: the averages).
    int ChosenInjector() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceMarkers();

    int injectorCount_ = 0;
    bool blink_ = false;
    QComboBox* cmbInj_;
    std::array<QLabel*, MaxInjectors> injLabels_{};
    std::array<TLevelBar*, MaxInjectors> petrolBars_{};
    std::array<TLevelBar*, MaxInjectors> gasBars_{};
    QLabel* injMarker_;
    TDigitalDisplay* dgdPetrol_;
    TDigitalDisplay* dgdGas_;
    TDigitalDisplay* dgdRpm_;
    QLabel* lblPressure_;
    QLabel* lblReducerTemp_;
    QLabel* lblGasTemp_;
    QLabel* lblSwitchTemp_;
    QLabel* lblBattery_;
    QFrame* pnlLambda_;
    TDigitalDisplay* dgdLambda_;
    QFrame* lambdaBar_;
    QLabel* lambdaMarker_;
    QLabel* pnlFuel_;
    QLabel* lblGasSwitch_;
    uint8_t lambdaRaw_ = 0;
    uint8_t lambdaType_ = 0;
};

}  // namespace oxel::ui
