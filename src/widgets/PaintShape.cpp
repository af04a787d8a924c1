#include "widgets/PaintShape.h"

#include <QPainter>
#include <algorithm>

TPaintShape::TPaintShape(QWidget* parent) : QWidget(parent) {}

void TPaintShape::SetShape(TShapeType shape) {
    if (shape_ == shape) return;
    shape_ = shape;
    update();
}

void TPaintShape::SetPen(const QPen& pen) {
    if (pen_ == pen) return;
    pen_ = pen;
    update();
}

void TPaintShape::SetBrush(const QBrush& brush) {
    if (brush_ == brush) return;
    brush_ = brush;
    update();
}

void TPaintShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    {
        // The outline lies inside the control: a pen of width w is centred w / 2 in from the edge.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(pen_);
        painter.setBrush(brush_);
        const qreal penWidth = pen_.style() == Qt::NoPen ? 0.0 : std::max(1, pen_.width());
        const QRectF box = QRectF(rect()).adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2);
        if (shape_ == TShapeType::stRoundRect) {
            // Corner ellipses a quarter of the shorter side wide.
            const qreal radius = std::min(width(), height()) / 8.0;
            painter.drawRoundedRect(box, radius, radius);
        } else {
            painter.drawRect(box);
        }
        painter.restore();
    }
    if (OnPaint) OnPaint(painter);
}
