/*
 * Draws a bordered bar whose inner part fills from the left in proportion to value over maximum,
 * and repaints only the changed columns when the value moves.
 */
#include "widgets/LevelBar.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace {
const QColor Background(0xfb, 0xfb, 0xf8);
const QColor Border(0x6b, 0x6b, 0x6b);
}  // namespace

TLevelBar::TLevelBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TLevelBar::setValue(int value) {
    // Values are clamped to 0..maximum; for example, with 100 inner columns and maximum 100, going
    // from 30 to 50 repaints only columns 30 to 49.
    value = std::clamp(value, 0, maximum_);
    if (value == value_) return;
    const int before = FillWidth(value_);
    const int after = FillWidth(value);
    value_ = value;
    if (before == after) return;
    const QRect inner = Inner();
    update(
        QRect(inner.left() + std::min(before, after), inner.top(), std::abs(after - before), inner.height()));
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

QRect TLevelBar::Inner() const { return rect().adjusted(1, 1, -1, -1); }

int TLevelBar::FillWidth(int value) const {
    // The product is taken in long long, so a wide bar times a large value cannot overflow int.
    return static_cast<int>(static_cast<long long>(Inner().width()) * value / maximum_);
}

void TLevelBar::paintEvent(QPaintEvent*) {
    // Qt clips the painter to the region asked for, so an update of a few columns fills only those.
    QPainter p(this);
    p.setPen(Border);
    p.setBrush(Background);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = Inner();
    const int width = FillWidth(value_);
    if (width > 0) p.fillRect(QRect(inner.left(), inner.top(), width, inner.height()), fill_);
}
