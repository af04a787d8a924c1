#pragma once
// The Model2 chart "ChtModel2": the model points with their curve, the extension line, the idle
// points, the template curve and the live operating point, and the editing of the model points with
// the mouse (right click adds, left drags, Ctrl+left deletes) and with the keyboard on the selected
// point. The edits themselves follow the rules of calibration/ChartEdit.h; this widget maps the
// mouse and the keys to them and keeps the undo history of its points.

#include <QColor>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

#include "calibration/ChartEdit.h"
#include "calibration/ModelPoints.h"

class QChart;
class QGraphicsSimpleTextItem;
class QLabel;
class QLineSeries;
class QScrollArea;
class QScatterSeries;
class QTimer;
class QValueAxis;
class TModel2ChartView;

class TModel2Chart : public QWidget {
    Q_OBJECT
public:
    explicit TModel2Chart(QWidget* parent = nullptr);

    // The drawn model points (ms), ordered by X. Keeps the selection while its index still exists
    // and the undo history (ClearUndo starts a new one).
    void SetPoints(const std::vector<calibration::TPointMs>& points);
    std::vector<calibration::TPointMs> Points() const { return points_; }
    void SetExtension(const calibration::TLine& line);
    void SetIdlePoints(const calibration::TPointMs& p1, const calibration::TPointMs& p2, bool shown);
    void SetTemplate(const std::vector<calibration::TPointMs>& points);  // empty: none
    // The points calculated from the maps (empty: none).
    void SetCalculated(const std::vector<calibration::TPointMs>& points);
    int CalculatedCount() const;
    void SetOperatingPoint(std::optional<calibration::TPointMs> point);  // none: hidden
    void SetValuesVisible(bool visible);                                 // "Widoczne wartosci"
    QStringList ValueMarks() const;  // the value marks shown, "Tb; Tg" each (none when hidden)
    // "Max": the Tb range (10..25 ms) the scroll box shows at once; the chart widens to match.
    void SetMaxMs(int ms);
    void SetEditable(bool editable);  // false: no edits

    int Selected() const { return selected_; }
    // Selects point index (-1: none) and shows the marker on it, taking the keyboard.
    void Select(int index);
    // Selects the point whose stretch holds x; nothing without points.
    void SelectNearest(double x);
    void Undo();
    void ClearUndo() { undo_.Clear(); }

    // The selection marker: shown while a point is selected; its fill blinks white and red.
    bool MarkerShown() const;
    QColor MarkerColor() const;
    // Where a chart value lies in the plot widget (the view's viewport), and that widget: the mouse
    // is read there.
    // The hidden status panel "PnlModelKeyboardStatus": marker, focus and selection.
    QString StatusText() const;
    QPoint PixelOf(const calibration::TPointMs& value) const;
    QWidget* Plot() const;

signals:
    void Edited();           // a point added, moved or deleted
    void DragStarted();      // polling pauses
    void DragEnded();        // polling resumes
    void WriteRequested();   // Enter in the keyboard mode
    void RevertRequested();  // Escape in the keyboard mode

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TValue {
        double X = -1;
        double Y = -1;
    };
    TValue ValueAt(QPointF pos) const;

    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);
    // After a press or a release: picks a point when none is selected (or for Ctrl+left), shows
    // the selection and carries out a pending delete.
    void ReleaseHandling(double x, Qt::MouseButton button, bool ctrl);
    // A right click at (x, y): a new point when there is room, a beep when twenty are there.
    void AddAt(double x, double y);
    void Commit(const std::vector<calibration::TPointMs>& before);
    void EndDrag();
    void ShowSelection();
    void HideMarker();
    void Redraw();
    void PlaceValues();
    void ShowStatus();
    // The chart's width in its scroll box for the "Max" range.
    void FitToBox();

    QScrollArea* box_ = nullptr;
    TModel2ChartView* view_ = nullptr;
    QChart* chart_ = nullptr;
    QValueAxis* axisX_ = nullptr;
    QLineSeries* model_ = nullptr;
    QLineSeries* extension_ = nullptr;
    QLineSeries* template_ = nullptr;
    QScatterSeries* idle_ = nullptr;
    QScatterSeries* calculated_ = nullptr;
    QScatterSeries* operating_ = nullptr;
    QScatterSeries* marker_ = nullptr;
    QTimer* blink_ = nullptr;
    QLabel* status_ = nullptr;
    std::vector<QGraphicsSimpleTextItem*> valueMarks_;
    bool valuesShown_ = false;

    std::vector<calibration::TPointMs> points_;
    calibration::TUndoStack<std::vector<calibration::TPointMs>> undo_;
    int selected_ = -1;
    int pendingDelete_ = -1;
    bool editable_ = true;
    bool markerRed_ = false;
    int maxMs_ = 25;

    // A left press on a point may become a drag once the mouse has moved far enough.
    bool pressedOnPoint_ = false;
    bool dragging_ = false;
    bool dragPushed_ = false;
    QPointF pressPos_;
    std::vector<calibration::TPointMs> dragBefore_;
};
