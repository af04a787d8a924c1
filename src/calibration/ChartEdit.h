#pragma once
// Editing the model on its chart, without windows: the pixel-to-value rules of both model charts,
// the point lookups, and the edits of the Model2 points (add, move, delete, the keyboard's steps)
// and of the Model1 segment points. Every edit keeps the Model2 points ordered by X, inside the
// axes and at most twenty; an edit that would break a rule changes nothing.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "calibration/ModelPoints.h"

namespace calibration {

// The Model2 chart's axes (ms) and the controller's table size.
inline constexpr double Model2AxisX = 25.0;
inline constexpr double ChartAxisY = 35.0;
inline constexpr size_t MaxModelPoints = 20;
// An inner point keeps this far (ms) from its neighbours; a click this close (ms) hits a point.
inline constexpr double MinPointGap = 0.2;
inline constexpr double HitDistance = 0.15;
// One keyboard step (ms).
inline constexpr double KeyStep = 0.1;

// Pixel to value, px/py in the chart, width/height of its plotting area. Model2 X: -1 without a
// width, else to 0.1 ms; Y of both charts to 0.1 ms; Model1 X to whole ms.
double Model2X(double px, double width);
double ChartY(double py, double height);
int Model1X(double px, double width);

// Rounds to 0.1 ms.
double Tenths(double ms);

// The first point whose X is closer than HitDistance to x, or -1 (Y does not count).
int HitPoint(std::span<const TPointMs> points, double x);
// The point whose stretch (from the midpoint below it to the midpoint above it) holds x, searched
// from the last point down; 0 when none.
int NearestPoint(std::span<const TPointMs> points, double x);

enum class EAdd {
    Added,
    Full,     // twenty points already: the user hears a beep
    Ignored,  // no point yet, or the click hits a point
};
struct TAddResult {
    EAdd Result = EAdd::Ignored;
    int Index = -1;  // the new point's index when added
};
// A right click at (x, y): a new point in X order.
TAddResult AddPoint(std::vector<TPointMs>& points, double x, double y);

// Deletes an inner point (never the first or the last); true when deleted.
bool DeletePoint(std::vector<TPointMs>& points, int index);

// Dragging point index to (x, y): the first and the last point move only in Y; an inner point's X
// stays MinPointGap from its neighbours; a negative Y leaves Y. True when X or Y was set.
bool DragPoint(std::vector<TPointMs>& points, int index, double x, double y);

enum class EKey { Left, Right, Up, Down, Next, Previous };
struct TKeyResult {
    int Selected = -1;     // the selection after the key
    bool Changed = false;  // a point moved (the page is marked changed)
};
// One key of the keyboard mode on the selected point: Left/Right move an inner point by KeyStep
// within its gaps, Up/Down move Y by KeyStep (never below 0), Next/Previous move the selection.
TKeyResult StepKey(std::vector<TPointMs>& points, int selected, EKey key);

// Dragging Model1 segment point index (1..4 of the six curve points) to the chart's (x, y): the new
// segment position and enrichment when x lies strictly between its neighbours (point 4 may reach
// the axis end) and the base time there is not 0; nothing otherwise. mult/offset: the page's slope
// and shift. The caller clamps both to their up-downs' ranges.
struct TSegmentDrag {
    int Position = 0;    // ms
    int Enrichment = 0;  // percent
};
std::optional<TSegmentDrag> DragSegment(std::span<const TPointMs> curve, int index, int x, double y,
                                        double mult, double offset);

// The last edits of a page, newest last; Undo gives back the values before the newest edit.
template <typename T>
class TUndoStack {
public:
    explicit TUndoStack(size_t depth = 50) : depth_(depth) {}
    void Push(const T& before) {
        if (items_.size() == depth_) items_.erase(items_.begin());
        items_.push_back(before);
    }
    std::optional<T> Undo() {
        if (items_.empty()) return std::nullopt;
        T last = items_.back();
        items_.pop_back();
        return last;
    }
    void Clear() { items_.clear(); }
    bool Empty() const { return items_.empty(); }

private:
    size_t depth_;
    std::vector<T> items_;
};

}  // namespace calibration
