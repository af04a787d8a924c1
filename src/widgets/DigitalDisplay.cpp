/*
 * Draws a right-aligned seven-segment caption on a plate. The plate is painted either by the frame
 * itself or, when rounded, by a TPaintShape child that calls back into PaintCaption. The weight
 * gives unit-cell points, and ConvertPoints scales them to pixel points and a character pitch for
 * the current contents rect, slant and roundness. pixelsValid_ records whether that scaling is
 * current. Each setter returns early on an unchanged value, and on the plain plate a caption
 * change repaints only the cells whose lit segments differ.
 */
#include "widgets/DigitalDisplay.h"

#include <QMessageBox>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <algorithm>
#include <map>
#include <utility>

#include "widgets/PaintShape.h"

namespace {

// A function-local static holds the one reporter shared by every display. It starts empty, and
// empty selects the message box below.
TDigitalDisplay::RangeErrorReporter& Reporter() {
    static TDigitalDisplay::RangeErrorReporter reporter;
    return reporter;
}

void ReportRangeError(const QString& text, const QString& title) {
    if (Reporter()) {
        Reporter()(text, title);
        return;
    }
    // Without a reporter the error blocks the whole application until Ok is pressed. Whatever the
    // answer, the setter stores nothing.
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

constexpr QFrame::Shape kPlainFrame = QFrame::WinPanel;
constexpr QFrame::Shadow kPlainShadow = QFrame::Sunken;

}  // namespace

TDigitalDisplay::TDigitalDisplay(QWidget* parent) : QFrame(parent) {
    colorBorder_ = palette().color(QPalette::Shadow);
    setFrameStyle(kPlainFrame | kPlainShadow);
    // The plate and its border cover every pixel: a new caption repaints this control alone.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pixel points stay invalid here; the first resize or paint converts them for the real
    // contents rect.
    unitPoints_ = sevenseg::UnitCellPoints(weight_);
    resize(137, 42);
}

void TDigitalDisplay::SetRangeErrorReporter(RangeErrorReporter reporter) { Reporter() = std::move(reporter); }

template <typename T>
void TDigitalDisplay::Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Redraw();
}

void TDigitalDisplay::Redraw() {
    update();
    if (shape_ != nullptr) shape_->update();
}

void TDigitalDisplay::SetCaption(const QString& caption) {
    if (caption == caption_) return;
    // The rounded plate has no partial update, and stale pixel points would give wrong cell
    // bounds, so both cases repaint everything.
    if (shape_ != nullptr || !pixelsValid_) {
        caption_ = caption;
        Redraw();
        return;
    }
    // A reading that changes by one digit repaints that digit's cell, not the whole plate.
    const QRegion dirty = ChangedCells(caption_, caption);
    // The dirty region must be taken before caption_ changes, because it compares the old caption
    // with the new one.
    caption_ = caption;
    const QRect client = contentsRect();
    // Cell bounds are in client coordinates. They are moved by the contents rect's origin and
    // clipped to it, so the frame border is left alone.
    update(dirty.translated(client.topLeft()) & client);
}

QRegion TDigitalDisplay::ChangedCells(const QString& from, const QString& to) const {
    // Each cell offset maps to the segments lit in the old caption and in the new one. A cell used
    // by only one caption keeps an empty set on the other side, so it counts as changed whenever
    // it is lit.
    std::map<int, std::pair<sevenseg::SegmentSet, sevenseg::SegmentSet>> cells;
    for (const auto& glyph : sevenseg::LayoutCaption(from.toStdU16String()))
        cells[glyph.offsetCells].first |= glyph.segments;
    for (const auto& glyph : sevenseg::LayoutCaption(to.toStdU16String()))
        cells[glyph.offsetCells].second |= glyph.segments;
    QRegion dirty;
    for (const auto& [offset, segments] : cells)
        if (segments.first != segments.second) dirty += CellBounds(offset);
    return dirty;
}

QRect TDigitalDisplay::CellBounds(int offsetCells) const {
    // This is the box around every pixel point of one template cell, grown by penWidth_ + 1 on
    // each side for the outline pen. A higher offset moves the box left by whole pitches: pitch 30
    // and offset 2 shift it 60 pixels.
    int left = pixelPoints_[0].x, right = left, top = pixelPoints_[0].y, bottom = top;
    for (const sevenseg::PixelPoint& p : pixelPoints_) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const int margin = penWidth_ + 1;
    return QRect(QPoint(left, top), QPoint(right, bottom))
        .adjusted(-margin, -margin, margin, margin)
        .translated(-pitch_ * offsetCells, 0);
}

void TDigitalDisplay::SetColorFill(const QColor& color) {
    if (colorFill_ == color) return;
    colorFill_ = color;
    if (shape_ != nullptr) shape_->SetBrush(colorFill_);
    update();
}

void TDigitalDisplay::SetColorBorder(const QColor& color) {
    if (colorBorder_ == color) return;
    colorBorder_ = color;
    if (shape_ != nullptr) shape_->SetPen(QPen(colorBorder_));
    update();
}

void TDigitalDisplay::SetDigitsColor(const QColor& color) { Change(digitsColor_, color); }

void TDigitalDisplay::SetDigitsBorder(const QColor& color) { Change(digitsBorder_, color); }

bool TDigitalDisplay::InRange(int value, int max) const {
    // Both ends are allowed. With MaxItalic 100, SetItalic(100) passes, while SetItalic(101)
    // reports "[0..100]" and returns false.
    if (value >= 0 && value <= max) return true;
    ReportRangeError(QStringLiteral("Only values within range [0..%1] are allowed").arg(max),
                     QStringLiteral("Error"));
    return false;
}

void TDigitalDisplay::SetPenWidth(int width) {
    // The equality test comes first, so an unchanged value is never range-checked or reported.
    if (width == penWidth_ || !InRange(width, MaxPenWidth)) return;
    penWidth_ = width;
    Redraw();
}

void TDigitalDisplay::SetItalic(int italic) {
    if (italic == italic_ || !InRange(italic, MaxItalic)) return;
    italic_ = italic;
    ConvertPoints();
    Redraw();
}

void TDigitalDisplay::SetWeight(int weight) {
    if (weight == weight_ || !InRange(weight, MaxWeight)) return;
    weight_ = weight;
    unitPoints_ = sevenseg::UnitCellPoints(weight_);
    // Conversion waits for the next PaintCaption. Until then SetCaption takes its full-repaint
    // path.
    pixelsValid_ = false;
    Redraw();
}

void TDigitalDisplay::SetRounded(bool rounded) {
    if (rounded == rounded_) return;
    rounded_ = rounded;
    if (rounded_) {
        // No border; the corners outside the plate show the parent, as this control paints nothing.
        setFrameStyle(QFrame::NoFrame);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        // The child covers the contents rect, which grows once the frame is gone. It paints the
        // caption through OnPaint, because this widget's paintEvent returns early while rounded.
        shape_ = new TPaintShape(this);
        shape_->SetShape(TPaintShape::TShapeType::stRoundRect);
        shape_->SetPen(QPen(colorBorder_));
        shape_->SetBrush(colorFill_);
        shape_->setGeometry(contentsRect());
        shape_->OnPaint = [this](QPainter& painter) { PaintCaption(painter); };
        shape_->show();
    } else {
        delete shape_;
        shape_ = nullptr;
        setFrameStyle(kPlainFrame | kPlainShadow);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Both the frame width and the rounded flag feed ClientArea, so the points are converted again
    // after either switch.
    ConvertPoints();
    update();
}

sevenseg::CellArea TDigitalDisplay::ClientArea() const {
    const QRect client = contentsRect();
    return {client.width(), client.height(), rounded_, italic_};
}

void TDigitalDisplay::ConvertPoints() {
    const sevenseg::CellArea area = ClientArea();
    pixelPoints_ = sevenseg::ToPixels(unitPoints_, area);
    pitch_ = sevenseg::CharacterPitch(area);
    pixelsValid_ = true;
}

void TDigitalDisplay::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (shape_ != nullptr) shape_->setGeometry(contentsRect());
    ConvertPoints();
}

void TDigitalDisplay::paintEvent(QPaintEvent* event) {
    if (rounded_) return;  // the plate paints itself and the caption
    const QRect client = contentsRect();
    // Only the exposed part of the client is filled, as the opaque-paint attribute requires. The
    // translation lets PaintCaption work in client coordinates, with area moved to match.
    const QRect area = client & event->rect();
    if (!area.isEmpty()) {
        QPainter painter(this);
        painter.fillRect(area, colorFill_);
        painter.setClipRect(area);
        painter.translate(client.topLeft());
        PaintCaption(painter, area.translated(-client.topLeft()));
    }
    // A cell update clipped to the client never gets here, so the border is painted only when the
    // exposed rect reaches past the client.
    if (!client.contains(event->rect())) QFrame::paintEvent(event);  // the border
}

void TDigitalDisplay::PaintCaption(QPainter& painter, const QRect& area) {
    if (!pixelsValid_) ConvertPoints();
    painter.save();
    // A zero width is Qt's cosmetic one-pixel pen. It then takes the fill colour, so the segments
    // show no separate outline.
    QPen pen(penWidth_ < 1 ? digitsColor_ : digitsBorder_);
    pen.setWidth(penWidth_);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(digitsColor_);
    QPolygon polygon;
    for (const sevenseg::PlacedGlyph& glyph : sevenseg::LayoutCaption(caption_.toStdU16String())) {
        // The default, invalid area, which the plate's call uses, draws every cell. A valid area
        // skips the cells whose bounds miss it.
        if (area.isValid() && !area.intersects(CellBounds(glyph.offsetCells))) continue;
        const int offset = pitch_ * glyph.offsetCells;
        for (int s = 0; s < sevenseg::SegmentCount; ++s) {
            const auto segment = static_cast<sevenseg::Segment>(s);
            if (!sevenseg::Has(glyph.segments, segment)) continue;
            polygon.clear();
            for (uint8_t index : sevenseg::SegmentVertices(segment)) {
                const sevenseg::PixelPoint& p = pixelPoints_[index];
                polygon << QPoint(p.x - offset, p.y);
            }
            painter.drawPolygon(polygon);
        }
    }
    painter.restore();
}
