/*
 * Shows the points of a model on a chart inside a horizontal scroll box and lets the user edit
 * them: the model polyline together with a template, an extension line, idle points, calculated
 * points, the operating point and a blinking marker on the selected point. The page feeds data in
 * through the Set functions. The user changes points_ with the mouse (a right click adds, a left
 * drag moves, Ctrl+left deletes an inner point) or with keys on the selected point. Each change
 * pushes the earlier points for Ctrl+Z, redraws and emits Edited. Value marks are separate text
 * items that PlaceValues repositions after the points or the plot area change. FitToBox widens the
 * chart for a Max below the axis end, and DragStarted, DragEnded, WriteRequested and
 * RevertRequested let the page react.
 */
#include "calibration/ui/Model2Chart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>

#include "widgets/Common.h"

namespace cal = calibration;

// The chart view hands its mouse to the chart's editing.
class TModel2ChartView : public QChartView {
public:
    using QChartView::QChartView;
    // Each callback gets the raw event for every button before the base class handles it.
    std::function<void(QMouseEvent*)> Pressed;
    std::function<void(QMouseEvent*)> Moved;
    std::function<void(QMouseEvent*)> Released;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (Pressed) Pressed(event);
        QChartView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (Moved) Moved(event);
        QChartView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (Released) Released(event);
        QChartView::mouseReleaseEvent(event);
    }
};

namespace {

// The pixel rules count from a plotting area that starts 20 px from the chart's left and reach 3 px
// below the area's top: this chart's area is placed the same way before they apply.
constexpr double kRuleLeft = 20.0;
constexpr double kRuleTop = 3.0;

// The lowest Max that SetMaxMs accepts, in ms.
constexpr int kMinMaxMs = 10;
// The part of the chart's width that does not stretch with the Tb range (axis labels, margins).
constexpr int kFixedWidth = 34;
// The selected point's marker switches between white and red at this interval.
constexpr int kBlinkMs = 400;

const QColor kMarkerWhite(Qt::white);
const QColor kMarkerRed(Qt::red);

QList<QPointF> ToList(const std::vector<cal::TPointMs>& points) {
    QList<QPointF> list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const cal::TPointMs& p : points) list.append(QPointF(p.X, p.Y));
    return list;
}

// A value mark: Tb and Tg in hundredths (the points come in ticks of 1/187 ms, so 3.50267 would be
// printed otherwise), with the language's decimal separator.
QString ValueText(const cal::TPointMs& p) {
    // Rounding to hundredths turns 3.50267 into 3.5, which QString::number prints as "3.5" before
    // the language's separator is applied.
    const auto text = [](double v) {
        return common::DecimalText(QString::number(std::round(v * 100.0) / 100.0));
    };
    return text(p.X) + QStringLiteral("; ") + text(p.Y);
}

// The gap between a value mark and its point, in pixels.
constexpr double kValueGap = 6.0;

// True for an index that is neither the first nor the last point, the only points that may be
// deleted. With 3 points only index 1 is inner, and -1 never is.
bool Inner(const std::vector<cal::TPointMs>& points, int index) {
    return index > 0 && static_cast<size_t>(index) + 1 < points.size();
}

}  // namespace

TModel2Chart::TModel2Chart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChtModel2"));
    setFocusPolicy(Qt::ClickFocus);

    chart_ = new QChart;
    chart_->setTitle(QStringLiteral("Model"));
    chart_->legend()->hide();
    chart_->setMargins(QMargins(4, 4, 4, 4));

    template_ = new QLineSeries(chart_);
    template_->setName(QStringLiteral("MOD_ADAPT (Template)"));
    QPen templatePen(QColor(0, 90, 220));
    templatePen.setStyle(Qt::DotLine);
    templatePen.setWidth(2);
    template_->setPen(templatePen);

    extension_ = new QLineSeries(chart_);
    extension_->setName(QStringLiteral("Przedluzenie"));
    QPen extensionPen(QColor(128, 128, 128));
    extensionPen.setStyle(Qt::DashLine);
    extension_->setPen(extensionPen);

    model_ = new QLineSeries(chart_);
    model_->setName(QStringLiteral("MOD_POINTS (Model)"));
    model_->setPen(QPen(QColor(200, 0, 0), 2));
    model_->setPointsVisible(true);
    model_->setMarkerSize(8);

    idle_ = new QScatterSeries(chart_);
    idle_->setName(QStringLiteral("P1, P2"));
    idle_->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    idle_->setMarkerSize(11);
    idle_->setColor(QColor(230, 140, 0));
    idle_->setBorderColor(QColor(120, 70, 0));
    // Hidden until SetIdlePoints shows it.
    idle_->setVisible(false);

    // The points calculated from the maps, which "Ustaw model" bends the model through.
    calculated_ = new QScatterSeries(chart_);
    calculated_->setName(QStringLiteral("MOD_CALC (Obliczone)"));
    calculated_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    calculated_->setMarkerSize(7);
    calculated_->setColor(QColor(30, 80, 210));
    calculated_->setBorderColor(QColor(10, 40, 120));
    calculated_->setVisible(false);

    operating_ = new QScatterSeries(chart_);
    operating_->setName(QStringLiteral("Tb/Tg"));
    operating_->setMarkerSize(10);
    operating_->setColor(QColor(0, 170, 0));
    operating_->setBorderColor(QColor(0, 90, 0));
    operating_->setVisible(false);

    marker_ = new QScatterSeries(chart_);
    marker_->setName(QStringLiteral("MOD_CHANGE (Wybrany)"));
    marker_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    marker_->setMarkerSize(13);
    marker_->setColor(kMarkerWhite);
    marker_->setBorderColor(Qt::black);
    // Hidden until a point is selected. Its fill colour is what the blink timer switches.
    marker_->setVisible(false);

    axisX_ = new QValueAxis(chart_);
    axisX_->setRange(0, cal::Model2AxisX);
    // The value marks are scene items that are not tied to the series, so they are repositioned
    // whenever the plot area moves or resizes.
    connect(chart_, &QChart::plotAreaChanged, this, [this] { PlaceValues(); });
    // Ticks sit every 1 ms from 0. FitToBox widens the interval when the chart is too narrow for
    // one label per ms.
    axisX_->setTickType(QValueAxis::TicksDynamic);
    axisX_->setTickAnchor(0);
    axisX_->setTickInterval(1);
    axisX_->setLabelFormat(QStringLiteral("%d"));
    axisX_->setTitleText(QStringLiteral("Tb [ms]"));
    auto* axisY = new QValueAxis(chart_);
    axisY->setRange(0, cal::ChartAxisY);
    axisY->setTickCount(8);
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->setTitleText(QStringLiteral("Tg [ms]"));
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY, Qt::AlignLeft);
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{template_, extension_, model_, idle_, calculated_,
                                                          operating_, marker_}) {
        chart_->addSeries(s);
        s->attachAxis(axisX_);
        s->attachAxis(axisY);
    }

    // The chart sits in a scroll box: a "Max" below 25 ms widens it, and the rest of the Tb axis is
    // scrolled to.
    box_ = new QScrollArea(this);
    box_->setFrameShape(QFrame::NoFrame);
    box_->setFocusPolicy(Qt::NoFocus);
    // Not resizable, because FitToBox sets the view's size itself and the box scrolls when the
    // view is wider than it.
    box_->setWidgetResizable(false);
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A resize of the viewport reaches eventFilter, which refits the chart.
    box_->viewport()->installEventFilter(this);
    view_ = new TModel2ChartView(chart_);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking lets moves without a button reach MouseMove, so the cursor changes over
    // points.
    view_->viewport()->setMouseTracking(true);
    view_->Pressed = [this](QMouseEvent* e) { MousePress(e); };
    view_->Moved = [this](QMouseEvent* e) { MouseMove(e); };
    view_->Released = [this](QMouseEvent* e) { MouseRelease(e); };
    box_->setWidget(view_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box_);
    setMinimumSize(300, 250);

    // The editing state for a look while debugging; never shown to the user.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("PnlModelKeyboardStatus"));
    status_->hide();
    ShowStatus();

    blink_ = new QTimer(this);
    blink_->setInterval(kBlinkMs);
    // Each timeout flips the marker's colour. ShowSelection restarts it from white.
    connect(blink_, &QTimer::timeout, this, [this] {
        markerRed_ = !markerRed_;
        marker_->setColor(markerRed_ ? kMarkerRed : kMarkerWhite);
    });
}

// ---- What the page shows

void TModel2Chart::SetPoints(const std::vector<cal::TPointMs>& points) {
    // The page's points replace the current ones without an undo step. A pending Ctrl+click
    // deletion is dropped, and a selection past the new end is cleared.
    points_ = points;
    pendingDelete_ = -1;
    if (selected_ >= static_cast<int>(points_.size())) {
        selected_ = -1;
        HideMarker();
    }
    Redraw();
}

void TModel2Chart::SetExtension(const cal::TLine& line) {
    extension_->replace(QList<QPointF>{{line.From.X, line.From.Y}, {line.To.X, line.To.Y}});
}

void TModel2Chart::SetIdlePoints(const cal::TPointMs& p1, const cal::TPointMs& p2, bool shown) {
    // The idle points get value marks too, so the marks are placed again.
    idle_->replace(QList<QPointF>{{p1.X, p1.Y}, {p2.X, p2.Y}});
    idle_->setVisible(shown);
    PlaceValues();
}

void TModel2Chart::SetTemplate(const std::vector<cal::TPointMs>& points) {
    template_->replace(ToList(points));
    // An empty template hides the series.
    template_->setVisible(!points.empty());
}

void TModel2Chart::SetCalculated(const std::vector<cal::TPointMs>& points) {
    calculated_->replace(ToList(points));
    calculated_->setVisible(!points.empty());
}

int TModel2Chart::CalculatedCount() const { return static_cast<int>(calculated_->count()); }

void TModel2Chart::SetOperatingPoint(std::optional<cal::TPointMs> point) {
    // The operating point is a single point, or none, which clears and hides the series.
    if (point)
        operating_->replace(QList<QPointF>{{point->X, point->Y}});
    else
        operating_->clear();
    operating_->setVisible(point.has_value());
}

void TModel2Chart::SetValuesVisible(bool visible) {
    valuesShown_ = visible;
    PlaceValues();
}

// Qt Charts prints point labels with a point for the decimals whatever the language, so the marks
// are text items of their own, placed above their points whenever the points or the plot move.
void TModel2Chart::PlaceValues() {
    struct TMark {
        cal::TPointMs Point;
        QColor Colour;
    };
    std::vector<TMark> marks;
    // With values hidden the list stays empty, and the loop below deletes every item.
    if (valuesShown_) {
        // The model points are marked in dark red, and the idle points in brown, but only while
        // their series is visible.
        for (const cal::TPointMs& p : points_) marks.push_back({p, QColor(120, 0, 0)});
        if (idle_->isVisible())
            for (const QPointF& p : idle_->points()) marks.push_back({{p.x(), p.y()}, QColor(120, 70, 0)});
    }
    // The item list grows or shrinks to the number of marks, deleting the spare items, so the
    // items are reused between calls.
    while (valueMarks_.size() > marks.size()) {
        delete valueMarks_.back();
        valueMarks_.pop_back();
    }
    while (valueMarks_.size() < marks.size()) valueMarks_.push_back(new QGraphicsSimpleTextItem(chart_));
    for (size_t i = 0; i < marks.size(); ++i) {
        QGraphicsSimpleTextItem* item = valueMarks_[i];
        item->setText(ValueText(marks[i].Point));
        item->setBrush(marks[i].Colour);
        item->setZValue(10);
        // Each mark is centred above its point, with its bottom kValueGap px above it. A 40 × 14
        // px text for a point at (200, 100) is placed at (180, 80).
        const QPointF at = chart_->mapToPosition(QPointF(marks[i].Point.X, marks[i].Point.Y), model_);
        const QRectF size = item->boundingRect();
        item->setPos(at.x() - size.width() / 2, at.y() - size.height() - kValueGap);
    }
}

// The texts of the marks as currently placed.
QStringList TModel2Chart::ValueMarks() const {
    QStringList texts;
    for (const QGraphicsSimpleTextItem* item : valueMarks_) texts << item->text();
    return texts;
}

namespace {
// The width a label of the Tb axis takes, in pixels.
constexpr double kPixelsPerLabel = 30.0;
}  // namespace

void TModel2Chart::SetMaxMs(int ms) {
    // Clamped between 10 ms and the axis end, so a Max of 5 shows as 10.
    maxMs_ = std::clamp(ms, kMinMaxMs, static_cast<int>(cal::Model2AxisX));
    FitToBox();
}

void TModel2Chart::FitToBox() {
    const QSize box = box_->viewport()->size();
    // The stretching part of the viewport's width is scaled by the axis end over maxMs_, so that 0
    // to Max fills the visible box and the rest is scrolled to. With an axis end of 25 and a 534
    // px viewport, a Max of 10 gives 500 × 25 / 10 + 34 = 1284 px.
    const int width = (box.width() - kFixedWidth) * static_cast<int>(cal::Model2AxisX) / maxMs_ + kFixedWidth;
    // The view is never narrower than the box.
    view_->resize(std::max(width, box.width()), box.height());
    // A label a millisecond needs room for two digits; a narrower chart labels every 2 or 5 ms.
    const double perMs = std::max(width, box.width()) / cal::Model2AxisX;
    axisX_->setTickInterval(perMs >= kPixelsPerLabel ? 1 : perMs * 2 >= kPixelsPerLabel ? 2 : 5);
}

bool TModel2Chart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_->viewport() && event->type() == QEvent::Resize) FitToBox();
    return QWidget::eventFilter(watched, event);
}

// Turning editing off ends a drag (which emits DragEnded), drops a pending deletion, the hand
// cursor and the selection.
void TModel2Chart::SetEditable(bool editable) {
    editable_ = editable;
    if (!editable_) {
        EndDrag();
        pressedOnPoint_ = false;
        pendingDelete_ = -1;
        view_->viewport()->unsetCursor();
        // No keyboard mode on a chart that cannot be edited.
        selected_ = -1;
        HideMarker();
    }
}

// ---- Selection

void TModel2Chart::Select(int index) {
    // An index out of range gives -1, which hides the marker.
    selected_ = index >= 0 && static_cast<size_t>(index) < points_.size() ? index : -1;
    ShowSelection();
}

// With no points, nothing changes.
void TModel2Chart::SelectNearest(double x) {
    if (points_.empty()) return;
    Select(cal::NearestPoint(points_, x));
}

// Shown means visible and holding a point, the state that ShowStatus reports as keyboard mode.
bool TModel2Chart::MarkerShown() const { return marker_->isVisible() && marker_->count() > 0; }

QColor TModel2Chart::MarkerColor() const { return marker_->color(); }

void TModel2Chart::ShowSelection() {
    if (selected_ < 0) {
        HideMarker();
        return;
    }
    // The marker starts white on the selected point. It takes the focus so that the keys reach
    // keyPressEvent, and the blink restarts.
    const cal::TPointMs& p = points_[static_cast<size_t>(selected_)];
    marker_->replace(QList<QPointF>{{p.X, p.Y}});
    markerRed_ = false;
    marker_->setColor(kMarkerWhite);
    marker_->setVisible(true);
    setFocus(Qt::OtherFocusReason);
    blink_->start();
    ShowStatus();
}

void TModel2Chart::HideMarker() {
    blink_->stop();
    marker_->clear();
    marker_->setVisible(false);
    ShowStatus();
}

// The marker follows the selected point only while it is shown.
void TModel2Chart::Redraw() {
    ShowStatus();
    model_->replace(ToList(points_));
    PlaceValues();
    if (MarkerShown() && selected_ >= 0) {
        const cal::TPointMs& p = points_[static_cast<size_t>(selected_)];
        marker_->replace(QList<QPointF>{{p.X, p.Y}});
    }
}

// ---- Pixels and values

TModel2Chart::TValue TModel2Chart::ValueAt(QPointF pos) const {
    // Maps the pixel as the page's chart does, from a plot area taken to begin 20 px further left
    // and 3 px further down, with cal::Model2X giving the Tb value.
    const QPointF p = chart_->mapFromScene(view_->mapToScene(pos.toPoint()));
    const QRectF area = chart_->plotArea();
    return {cal::Model2X(p.x() - area.left() + kRuleLeft, area.width()),
            cal::ChartY(p.y() - area.top() + kRuleTop, area.height())};
}

// The reverse of ValueAt: it maps a value through model_'s axes to a pixel of the view.
QPoint TModel2Chart::PixelOf(const cal::TPointMs& value) const {
    const QPointF inChart = chart_->mapToPosition(QPointF(value.X, value.Y), model_);
    return view_->mapFromScene(chart_->mapToScene(inChart));
}

// The widget that receives the chart's mouse, the viewport whose cursor changes.
QWidget* TModel2Chart::Plot() const { return view_->viewport(); }

// ---- Edits

void TModel2Chart::Commit(const std::vector<cal::TPointMs>& before) {
    // before is the state prior to the edit, and pushing it lets Ctrl+Z return there. Edited tells
    // the page that the points changed.
    undo_.Push(before);
    Redraw();
    emit Edited();
}

QString TModel2Chart::StatusText() const { return status_->text(); }

void TModel2Chart::ShowStatus() {
    // "Kbd" while the marker is shown and "Focus" while the chart has the focus, otherwise "---".
    const QString kbd = MarkerShown() ? QStringLiteral("Kbd") : QStringLiteral("---");
    const QString focus = hasFocus() ? QStringLiteral("Focus") : QStringLiteral("---");
    status_->setText(QStringLiteral("Model:%1 | Edit:%2 (%3) | Sel.point: %4  %5")
                         .arg(kbd, focus, QString::number(selected_), QString::number(selected_), QString()));
}

void TModel2Chart::AddAt(double x, double y) {
    const std::vector<cal::TPointMs> before = points_;
    const cal::TAddResult r = cal::AddPoint(points_, x, y);
    // A full list beeps and adds nothing. Only an added point makes an undo step, and any other
    // result changes nothing here.
    if (r.Result == cal::EAdd::Full) QApplication::beep();
    if (r.Result == cal::EAdd::Added) Commit(before);
}

void TModel2Chart::Undo() {
    // Works only while editable. A selection past the restored end is cleared, and Edited lets the
    // page take the restored points.
    if (!editable_) return;
    const auto previous = undo_.Undo();
    if (!previous) return;
    points_ = *previous;
    if (selected_ >= static_cast<int>(points_.size())) {
        selected_ = -1;
        HideMarker();
    }
    Redraw();
    emit Edited();
}

// ---- Mouse

void TModel2Chart::MousePress(QMouseEvent* event) {
    // Does nothing unless editable. A right click adds a point at the value under the cursor and,
    // once it is added, selects the point hit at that x and shows the marker.
    if (!editable_) return;
    const TValue v = ValueAt(event->position());
    if (event->button() == Qt::RightButton) {
        const size_t count = points_.size();
        AddAt(v.X, v.Y);
        // When no point was added, the selection and the marker stay as they were.
        if (points_.size() == count) return;
        selected_ = cal::HitPoint(points_, v.X);
        ReleaseHandling(v.X, Qt::RightButton, false);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // A left press selects the point hit at x, or -1 when none is hit.
    selected_ = cal::HitPoint(points_, v.X);
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl+left on an inner point marks it for deletion and runs the release handling at once,
        // which deletes it and selects the point nearest to x. Ctrl+left elsewhere waits for the
        // release, which selects the nearest point.
        if (Inner(points_, selected_)) {
            pendingDelete_ = selected_;
            selected_ = -1;
            EndDrag();
            ReleaseHandling(v.X, Qt::LeftButton, true);
        }
        return;
    }
    // A plain left press only prepares a drag: it keeps whether a point was hit, where, and the
    // points before, for a single undo step.
    pressedOnPoint_ = selected_ >= 0;
    pressPos_ = event->position();
    dragBefore_ = points_;
    dragPushed_ = false;
}

void TModel2Chart::MouseMove(QMouseEvent* event) {
    if (!editable_) return;
    const TValue v = ValueAt(event->position());
    QWidget* plot = view_->viewport();
    // The hand cursor shows over a point and throughout a drag.
    if (cal::HitPoint(points_, v.X) >= 0 || dragging_)
        plot->setCursor(Qt::PointingHandCursor);
    else
        plot->unsetCursor();

    // A drag needs a press on a point, the left button still held and a selection. It begins after
    // the platform's drag distance and emits DragStarted once.
    if (!pressedOnPoint_ || !(event->buttons() & Qt::LeftButton) || selected_ < 0) return;
    if (!dragging_) {
        if ((event->position() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
        dragging_ = true;
        emit DragStarted();
    }
    // When cal::DragPoint refuses the move, nothing is pushed, redrawn or emitted.
    if (!cal::DragPoint(points_, selected_, v.X, v.Y)) return;
    // One drag is one step back for Ctrl+Z.
    if (!dragPushed_) {
        undo_.Push(dragBefore_);
        dragPushed_ = true;
    }
    Redraw();
    emit Edited();
}

void TModel2Chart::MouseRelease(QMouseEvent* event) {
    if (!editable_) return;
    const bool ctrlLeft = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier);
    // The release handling runs for every button. Then the drag ends and the press state is
    // forgotten.
    ReleaseHandling(ValueAt(event->position()).X, event->button(), ctrlLeft);
    EndDrag();
    pressedOnPoint_ = false;
}

void TModel2Chart::ReleaseHandling(double x, Qt::MouseButton button, bool ctrlLeft) {
    // With no points nothing can be selected.
    if (points_.empty()) {
        selected_ = -1;
        HideMarker();
        return;
    }
    // A pending deletion is carried out on a left release and, when it succeeds, becomes its own
    // undo step.
    if (button == Qt::LeftButton && pendingDelete_ >= 0) {
        const std::vector<cal::TPointMs> before = points_;
        const bool deleted = cal::DeletePoint(points_, pendingDelete_);
        pendingDelete_ = -1;
        if (deleted) Commit(before);
    }
    // The nearest point to x is selected when nothing was hit or Ctrl was held. Otherwise the hit
    // point stays selected.
    if (selected_ < 0 || ctrlLeft) selected_ = cal::NearestPoint(points_, x);
    ShowSelection();
}

void TModel2Chart::EndDrag() {
    // Only a drag that began ends here. The marker stays while the chart has the focus, so the
    // keyboard editing goes on.
    if (!dragging_) return;
    dragging_ = false;
    if (!hasFocus()) HideMarker();
    emit DragEnded();
}

// ---- Keyboard

void TModel2Chart::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Z reaches Undo even while not editable, and Undo then does nothing.
    if (event->matches(QKeySequence::Undo)) {
        Undo();
        event->accept();
        return;
    }
    // Without editing or a valid selection, the keys go to QWidget.
    if (!editable_ || selected_ < 0 || static_cast<size_t>(selected_) >= points_.size()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Only Ctrl, Shift and Alt count. Ctrl+Shift+Right is neither Ctrl alone nor Ctrl-free, so it
    // sets no step but is still accepted.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool ctrlAlone = mods == Qt::ControlModifier;
    const bool ctrl = mods & Qt::ControlModifier;

    // PageUp and Ctrl+Right go to the next point, and PageDown and Ctrl+Left to the previous one.
    // The plain arrows are handed to cal::StepKey as Right, Left, Up and Down.
    std::optional<cal::EKey> step;
    switch (event->key()) {
        case Qt::Key_PageUp: step = cal::EKey::Next; break;
        case Qt::Key_PageDown: step = cal::EKey::Previous; break;
        case Qt::Key_Right:
            if (ctrlAlone)
                step = cal::EKey::Next;
            else if (!ctrl)
                step = cal::EKey::Right;
            break;
        case Qt::Key_Left:
            if (ctrlAlone)
                step = cal::EKey::Previous;
            else if (!ctrl)
                step = cal::EKey::Left;
            break;
        case Qt::Key_Up: step = cal::EKey::Up; break;
        case Qt::Key_Down: step = cal::EKey::Down; break;
        case Qt::Key_Insert: {
            // A new point halfway to the next one, as a right click there would add it.
            if (QApplication::mouseButtons() & Qt::RightButton) break;
            const auto i = static_cast<size_t>(selected_);
            // A next point is needed. The midpoint passes through cal::Tenths, and the selection
            // goes to the point nearest the unrounded midpoint.
            if (i + 1 >= points_.size()) break;
            const double midX = (points_[i].X + points_[i + 1].X) / 2;
            const double midY = (points_[i].Y + points_[i + 1].Y) / 2;
            AddAt(cal::Tenths(midX), cal::Tenths(midY));
            SelectNearest(midX);
            break;
        }
        case Qt::Key_Delete: {
            // Skipped while the left button is held, and only an inner point is deleted. The
            // selection then goes to the point nearest the deleted one's x.
            if (QApplication::mouseButtons() & Qt::LeftButton) break;
            if (!Inner(points_, selected_)) break;
            const double x = points_[static_cast<size_t>(selected_)].X;
            const std::vector<cal::TPointMs> before = points_;
            cal::DeletePoint(points_, selected_);
            Commit(before);
            SelectNearest(x);
            break;
        }
        case Qt::Key_Return:
        // Enter asks the page to write the model.
        case Qt::Key_Enter: emit WriteRequested(); break;
        case Qt::Key_Escape: {
            // The page reads the model back; the selection stays near where it was.
            const double x = points_[static_cast<size_t>(selected_)].X;
            emit RevertRequested();
            SelectNearest(x);
            break;
        }
        // Other keys are left unaccepted for QWidget.
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    if (!step) return;
    // StepKey may move the selection, the point or both. Only a change of the points makes an undo
    // step, and ShowSelection refreshes the marker either way.
    const std::vector<cal::TPointMs> before = points_;
    const cal::TKeyResult r = cal::StepKey(points_, selected_, *step);
    selected_ = r.Selected;
    if (r.Changed) Commit(before);
    ShowSelection();
}

void TModel2Chart::focusOutEvent(QFocusEvent* event) {
    // Leaving the keyboard mode ends it as a drag's end does.
    if (!dragging_) HideMarker();
    // During a drag the marker stays, and EndDrag hides it once the focus is gone.
    QWidget::focusOutEvent(event);
}
