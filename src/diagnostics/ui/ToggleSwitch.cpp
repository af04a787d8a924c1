/*
 * Draws a checkable button as a rounded track with a round knob, the knob's side and the track's
 * colour following the checked state. SetColors only stores the two colours and asks for a
 * repaint; paintEvent reads them on each paint.
 */
#include "diagnostics/ui/ToggleSwitch.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>

// Default colours: a grey track when off, a green one when on.
TToggleSwitch::TToggleSwitch(QWidget* parent) : QAbstractButton(parent), off_(160, 160, 160), on_(0, 160, 0) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TToggleSwitch::SetColors(const QColor& off, const QColor& on) {
    off_ = off;
    on_ = on;
    update();
}

QSize TToggleSwitch::sizeHint() const { return {58, 28}; }

void TToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(2, 3, -2, -3);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? on_ : off_;
    // A disabled switch shows the same light grey whichever state it is in, so only the knob's
    // side tells the state.
    if (!isEnabled()) fill = QColor(200, 200, 200);
    p.setPen(QPen(fill.darker(140), 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);

    // The knob is 4 pixels taller than the track, so it overhangs it by 2 on every side: at the
    // size hint 58 by 28 the track is 54 by 22 at (2, 3) and the knob is 26 wide, standing at x 0
    // when off and at 56 - 26 + 2 = 32 when on, touching the widget's right edge.
    const qreal knob = std::max<qreal>(6, track.height() + 4);
    const qreal x = isChecked() ? track.right() - knob + 2 : track.left() - 2;
    const QRectF knobRect(x, track.center().y() - knob / 2, knob, knob);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(isDown() ? QColor(225, 225, 225) : QColor(250, 250, 250));
    p.drawEllipse(knobRect);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}
