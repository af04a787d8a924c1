#pragma once
// The readings page: what the installer watches while the engine runs. Digital displays of speed,
// pressures, temperatures and lambda, the supply voltage, the petrol and gas injection times per
// cylinder with their loads, the switch-panel replica and the gas injector corrections, refreshed
// from the device record after each successful poll.

#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "session/PollPlan.h"
#include "widgets/Page.h"

class QComboBox;
class QFrame;
class QLabel;
class TLevelBar;
namespace session {
class TLink;
}
class TDigitalDisplay;

namespace readingspage {
class TInjectionPanel;
class TSwitchPanel;
struct TPie;
}  // namespace readingspage

class TReadingsPage : public QWidget, public TPage {
public:
    explicit TReadingsPage(session::TLink& link, QWidget* parent = nullptr);

    // Entered: the layout for the injectors the record has now (a configuration read or write may
    // have changed them) and the pressure sensor's rows.
    void Enter() override;

    // After a successful poll while the page is shown: every control from the record (costs a
    // few controller reads: configuration byte 24, the overload and load values, and by sensor
    // and firmware the pressure and nominal-temperature values).
    // From the record and what the tick read for the page besides it.
    void Refresh(const session::TPageValues& values) override;
    // After a connection, on resize and when the injector count changes: the injector choice,
    // the bars of the active injectors and the proportional layout.
    void RebuildLayout(bool resetSelector);
    // When the page is entered.
    void RefreshPressureSensorLayout();
    // The pressure sensor the configuration names ("Czujnik ciśnienia: TX-20/30").
    void SetPressureSensorInfo(const QString& text);
    // After a fuel-lamp click, and as part of Refresh.
    void RefreshSwitchPanel();
    // Shows the lock banner instead of the navigation panel.
    void SetLocked(bool locked) override;
    // Colours every control by its role from the edition's palette (done at creation; again after
    // the edition is applied).
    void ApplyColors();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateLeftColumn();
    void CreateRightColumn();
    void LayOut();
    void LayOutLeftColumn(int fontPixels);
    void LayOutRightColumn(int fontPixels);
    void FillSelector(bool reset);
    void UpdateMarkers();
    void RefreshDisplays();
    void RefreshLambda();
    void RefreshInjection();
    void RefreshCorrections();
    void ColorDisplay(TDigitalDisplay* display);

    session::TLink& link_;
    int fontPixels_ = 12;

    // Left column
    QFrame* speedPanel_ = nullptr;
    QLabel* rpmCaption_ = nullptr;
    TDigitalDisplay* rpm_ = nullptr;
    TLevelBar* rpmBar_ = nullptr;
    std::array<QLabel*, 4> captions_{};          // Psys, Pcol, Tred, Tgaz
    std::array<TDigitalDisplay*, 4> sensors_{};  // the same order
    TLevelBar* psysBar_ = nullptr;
    QLabel* nominalCaption_ = nullptr;
    QLabel* nominal_ = nullptr;
    QFrame* lambdaPanel_ = nullptr;
    QLabel* lambdaCaption_ = nullptr;
    QLabel* lean_ = nullptr;
    QLabel* rich_ = nullptr;
    QFrame* lambdaBar_ = nullptr;
    QLabel* lambdaMarker_ = nullptr;
    TDigitalDisplay* lambda_ = nullptr;
    QLabel* pressureSensor_ = nullptr;
    QLabel* vbatCaption_ = nullptr;
    QLabel* vbat_ = nullptr;
    QLabel* vbatUnit_ = nullptr;
    readingspage::TSwitchPanel* switchPanel_ = nullptr;
    QFrame* sideBar1_ = nullptr;
    QFrame* sideBar2_ = nullptr;

    // Right column
    QFrame* navPanel_ = nullptr;
    QLabel* selectorCaption_ = nullptr;
    QComboBox* selector_ = nullptr;
    QLabel* lockBanner_ = nullptr;
    readingspage::TInjectionPanel* petrol_ = nullptr;
    readingspage::TInjectionPanel* gas_ = nullptr;
    QFrame* corrPanel_ = nullptr;
    QLabel* corrCaption_ = nullptr;
    std::array<QLabel*, 8> corrections_{};

    session::TPageValues values_;  // what the last tick read for the page besides the record
    bool petrolPieFull_ = false;
    int injectors_ = 0;
};
