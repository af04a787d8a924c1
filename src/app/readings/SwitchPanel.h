#pragma once
// The replica of the driver's switch panel on the readings page: the "G" letter, the state LED,
// four level LEDs and the reserve LED, lit from the device record.

#include <QColor>
#include <QFrame>
#include <array>
#include <optional>

class QLabel;
struct TZefroData;

namespace readingspage {

// A round LED of one colour.
class TLed : public QWidget {
public:
    explicit TLed(QWidget* parent = nullptr);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_{Qt::darkGray};
};

class TSwitchPanel : public QFrame {
public:
    explicit TSwitchPanel(QWidget* parent = nullptr);

    // Panel and state-LED colours of the palette (the state colour by the LED-panel choice).
    void ApplyColors(bool panelLed);
    // State LED, "G" letter and level LEDs from the record; run on every refresh.
    void Refresh(const TZefroData& record);
    // The palette slot the state LED shows, none before the first refresh.
    std::optional<int> StateSlot() const { return stateSlot_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* letterG_ = nullptr;
    TLed* state_ = nullptr;
    std::array<TLed*, 4> level_{};
    TLed* reserve_ = nullptr;
    std::optional<int> stateSlot_;
};

}  // namespace readingspage
