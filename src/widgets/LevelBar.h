#pragma once
// TLevelBar: a horizontal bar that fills in proportion to its value, like a progress bar without
// text. Setting a value only schedules a repaint of the columns whose colour changes (Qt coalesces
// them), so a page that refreshes sixteen bars five times a second paints little or nothing.

#include <QColor>
#include <QWidget>

class TLevelBar : public QWidget {
public:
    explicit TLevelBar(QWidget* parent = nullptr);

    int value() const { return value_; }
    int maximum() const { return maximum_; }
    void setValue(int value);
    void setMaximum(int maximum);
    void SetFillColor(const QColor& color);

    QSize sizeHint() const override { return {120, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect Inner() const;             // inside the border
    int FillWidth(int value) const;  // filled columns of Inner() for a value

    int value_ = 0;
    int maximum_ = 100;
    QColor fill_{0, 120, 215};
};
