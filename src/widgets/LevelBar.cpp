#include "widgets/LevelBar.h"

#include <QPainter>
#include <algorithm>

namespace {
const QColor Background(0xfb, 0xfb, 0xf8);
const QColor Border(0x6b, 0x6b, 0x6b);
}  // namespace

TLevelBar::TLevelBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLevelBar::setValue(int value) {
    value = std::clamp(value, 0, maximum_);
    if (value == value_) return;
    value_ = value;
    update();
}

void TLevelBar::setMaximum(int maximum) {
    maximum_ = std::max(1, maximum);
    value_ = std::min(value_, maximum_);
    update();
}

void TLevelBar::SetFillColor(const QColor& color) {
    fill_ = color;
    update();
}

void TLevelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), palette().window());
    p.setPen(Border);
    p.setBrush(Background);
    p.drawRect(frame);
    const QRect inner = frame.adjusted(1, 1, 0, 0);
    const int width = static_cast<int>(static_cast<long long>(inner.width()) * value_ / maximum_);
    if (width > 0) p.fillRect(QRect(inner.left(), inner.top(), width, inner.height()), fill_);
}
