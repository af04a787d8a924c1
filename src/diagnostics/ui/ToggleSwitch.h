#pragma once
// TToggleSwitch: a two-position slide switch, a checkable button drawn as a track with a knob.
// Off: the knob on the left on the off colour; on: the knob on the right on the on colour. A click
// moves it and emits clicked(); setChecked moves it without a click.

#include <QAbstractButton>
#include <QColor>

class TToggleSwitch : public QAbstractButton {
public:
    explicit TToggleSwitch(QWidget* parent = nullptr);

    void SetColors(const QColor& off, const QColor& on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole control takes the click, not only its text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QColor off_;
    QColor on_;
};
