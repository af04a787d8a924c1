/*
 * Draws the oscilloscope picture: a black area with a 10 by 10 dark green grid, one antialiased
 * path per entry of TraceSpecs, and a legend of trace names with their newest values. Each value
 * is mapped linearly from its spec's Min..Max onto the area's height and clamped to it. Show only
 * keeps a pointer to the caller's ring with its size and next column, then schedules a repaint, so
 * the ring must stay alive while this widget may paint. Columns tells the caller how many samples
 * fit at one per pixel.
 */
#include "legacy/pages/OscTraces.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "legacy/core/OxelData.h"

namespace oxel {
namespace {

constexpr int kMargin = 4;
constexpr int kGridRows = 10;
constexpr int kGridColumns = 10;
constexpr int kLegendRowHeight = 16;

// Splits 0xRRGGBB into its channels; for example 0xFFA000 gives red 255, green 160, blue 0.
QColor ColorOf(unsigned rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

// Built once on the first call and shared; the order is both the drawing order, so later traces
// lie on top, and the legend's row order.
const std::vector<TTraceSpec>& TraceSpecs() {
    // The temperatures span the whole temperature table.
    static const double coldest = Temperature(255);
    static const double hottest = Temperature(0);
    // clang-format off
    static const std::vector<TTraceSpec> specs = {
        {"Tb [ms]",     [](const TScopeSample& s) { return s.PetrolMs; },    0, 35,   0xFF4040, 2},
        {"Tg [ms]",     [](const TScopeSample& s) { return s.GasMs; },       0, 35,   0x40A0FF, 2},
        {"Psys [bar]",  [](const TScopeSample& s) { return s.SysPressure; }, 0, 2,    0xFFFF00, 2},
        {"Pcol [bar]",  [](const TScopeSample& s) { return s.Collector; },   0, 2,    0xFF80FF, 2},
        {"TempG [°C]",  [](const TScopeSample& s) { return s.GasTemp; },     coldest, hottest, 0x00FFFF, 1},
        {"TempR [°C]",  [](const TScopeSample& s) { return s.ReducerTemp; }, coldest, hottest, 0xFFA000, 1},
        {"RPM",         [](const TScopeSample& s) { return s.Rpm; },         0, 8000, 0x40FF40, 0},
        {"U [V]",       [](const TScopeSample& s) { return s.Battery; },     0, 20,   0xFFFFFF, 1},
        {"Lambda [V]",  [](const TScopeSample& s) { return s.LambdaV; },     0, 5,    0xA0A0FF, 2},
    };
    // clang-format on
    return specs;
}

TOscTraces::TOscTraces(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PnlDgnTraces"));
    setMinimumSize(160, 120);
    // paintEvent fills the whole rectangle black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TOscTraces::Show(const std::vector<TScopeSample>* ring, int size, int next) {
    ring_ = ring;
    // A size below 1 counts as 1, which paintEvent turns into a step of 0, putting every point at
    // the left edge.
    size_ = std::max(1, size);
    next_ = next;
    update();
}

// The inner width, at least 1; a 400 pixel wide widget offers 392 columns.
int TOscTraces::Columns() const { return std::max(1, width() - 2 * kMargin); }

void TOscTraces::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRectF area(kMargin, kMargin, width() - 2 * kMargin, height() - 2 * kMargin);
    painter.setPen(QColor(0, 80, 0));
    for (int i = 0; i <= kGridRows; ++i) {
        const double y = area.top() + area.height() * i / kGridRows;
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    for (int i = 0; i <= kGridColumns; ++i) {
        const double x = area.left() + area.width() * i / kGridColumns;
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }

    const auto& specs = TraceSpecs();
    const int count = ring_ ? static_cast<int>(ring_->size()) : 0;
    // Spreads size_ columns so that column size_ - 1 lands on the right edge; an area 500 wide
    // with size 501 gives a step of exactly 1 pixel.
    const double step = size_ > 1 ? area.width() / (size_ - 1) : 0;
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TTraceSpec& spec : specs) {
        const auto yOf = [&](const TScopeSample& s) {
            // For example Psys 1.5 on 0..2 gives 0.75, three quarters up from the bottom; values
            // beyond the scale stick to the top or bottom edge.
            const double ratio = std::clamp((spec.Value(s) - spec.Min) / (spec.Max - spec.Min), 0.0, 1.0);
            return area.bottom() - ratio * area.height();
        };
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            const QPointF p(area.left() + i * step, yOf((*ring_)[i]));
            // The sweep's gap: the column the next sample takes starts a new stroke.
            if (i == 0 || i == next_)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        painter.setPen(QPen(ColorOf(spec.Rgb), 1.5));
        painter.drawPath(path);
    }

    // The legend with the newest values.
    const int newest = count == 0 ? -1 : (next_ + count - 1) % count;
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // drawText takes y as the baseline, so the first row starts one row height down.
    int y = kMargin + kLegendRowHeight;
    for (const TTraceSpec& spec : specs) {
        QString text = QString::fromUtf8(spec.Name);
        if (newest >= 0)
            text += QStringLiteral(": ") + QString::number(spec.Value((*ring_)[newest]), 'f', spec.Decimals);
        painter.setPen(ColorOf(spec.Rgb));
        painter.drawText(kMargin + 6, y, text);
        y += kLegendRowHeight;
    }
}

}  // namespace oxel
