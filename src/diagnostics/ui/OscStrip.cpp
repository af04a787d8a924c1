/*
 * Paints one oscilloscope strip from the shared ring buffer, whose samples already carry their
 * screen rows. A paint first fills the background in runs of adjacent columns that have the same
 * fuel flag. It then draws each trace chosen by Traces as one polyline, limited to the dirty area
 * plus one column on either side. UpdateColumns lets the page repaint just the column that was
 * sampled.
 */
#include "diagnostics/ui/OscStrip.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPoint>

#include <algorithm>
#include <array>

#include "settings/ui/EditionWidgets.h"

using diagnostics::EOscChoice;
using diagnostics::EOscTrace;
using diagnostics::OscBufferSize;
using diagnostics::TOscTrace;

TOscStrip::TOscStrip(int strip, const diagnostics::TOscBuffer& buffer, QWidget* parent)
    : QWidget(parent), strip_(strip), buffer_(buffer) {
    // Everything is painted: no background fill beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Filters the global trace table to this strip, in the table's order. The lambda and voltage
// traces are kept only when the Choice callback picks them; with no callback, neither is drawn.
std::vector<EOscTrace> TOscStrip::Traces() const {
    std::vector<EOscTrace> traces;
    const EOscChoice choice = Choice ? Choice() : EOscChoice::None;
    for (const TOscTrace& t : diagnostics::OscTraces()) {
        if (t.Strip != strip_) continue;
        if (t.Trace == diagnostics::TrLambda && choice != EOscChoice::Lambda) continue;
        if (t.Trace == diagnostics::TrVoltage && choice != EOscChoice::Voltage) continue;
        traces.push_back(t.Trace);
    }
    return traces;
}

void TOscStrip::UpdateColumns(int first, int last) {
    // The swap means the arguments may come in either order.
    if (first > last) std::swap(first, last);
    // The rectangle runs from first-1 to last+1 (width last-first+3). For example, column 10 alone
    // repaints x 9 to 11, because the line segments into and out of column 10 cross its
    // neighbours.
    update(QRect(first - 1, 0, last - first + 3, height()));
}

void TOscStrip::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    // The background by runs of columns on the same fuel.
    const int first = std::max(0, area.left());
    const int last = std::min(area.right(), width() - 1);
    const QColor petrol = langui::ToQColor(diagnostics::OscBackgroundPetrol);
    const QColor gas = langui::ToQColor(diagnostics::OscBackgroundGas);
    for (int x = first; x <= last;) {
        // A column at or past OscBufferSize has no sample and is painted as petrol.
        const bool onGas = x < OscBufferSize && buffer_.Sample(x).GasFlag != 0;
        int end = x + 1;
        while (end <= last && (end < OscBufferSize && buffer_.Sample(end).GasFlag != 0) == onGas) ++end;
        painter.fillRect(QRect(x, 0, end - x, height()), onGas ? gas : petrol);
        x = end;
    }
    // The traces: only the columns in the area and one either side take part.
    const int from = std::clamp(first - 1, 0, OscBufferSize - 1);
    const int to = std::clamp(last + 1, 0, OscBufferSize - 1);
    // An empty span draws no traces.
    if (to < from) return;
    // The array holds one point per column of the whole ring, but only to-from+1 entries are
    // filled and drawn.
    std::array<QPoint, OscBufferSize> points;
    const auto& colors = diagnostics::OscTraces();
    for (const EOscTrace trace : Traces()) {
        const auto& rows = buffer_.Rows(trace);
        for (int x = from; x <= to; ++x)
            points[static_cast<size_t>(x - from)] = QPoint(x, rows[static_cast<size_t>(x)]);
        // Each trace is drawn 1 pixel wide in the colour from its table entry; colors is indexed
        // by the trace value.
        painter.setPen(QPen(langui::ToQColor(colors[trace].Color), 1));
        painter.drawPolyline(points.data(), to - from + 1);
    }
}
