#pragma once
// The shared operations every window uses: a page switch that behaves like a click on the tab,
// the disabling of a panel under a covering label, the highlighted write button, the shared
// pictures and the question asked before leaving a page with unsaved changes.

#include <QIcon>
#include <functional>

class QAbstractButton;
class QLabel;
class QTabWidget;
class QWidget;

namespace common {

// Asked before the page control leaves from for to; false keeps from.
using TSheetChanging = std::function<bool(QWidget* from, QWidget* to)>;
// Told after the page control has shown sheet.
using TSheetChanged = std::function<void(QWidget* sheet)>;

// Gives a plain tab widget the changing and change events of a page control. A click on a tab,
// a key and SwitchToSheet all go through them; a refused click puts the old page back. Setting
// them again replaces the previous pair.
void SetSheetChangeHandlers(QTabWidget* pages, TSheetChanging changing, TSheetChanged changed);

// Selects sheet on pages as a click on its tab would, so the page control's changing and change
// rules (unsaved-changes questions, refreshes) run. Handlers set by SetSheetChangeHandlers are
// asked before anything moves; any other tab widget decides on its own and is judged by what it
// shows afterwards. True when sheet is the shown page afterwards (also when it already was);
// false for a sheet that is not a page of pages or whose tab is hidden, and on a refusal.
bool SwitchToSheet(QTabWidget* pages, QWidget* sheet);

// Enables or disables panel; nothing when its own state already is the one asked for.
// Not deep: while disabled, the panel's parent holds one covering label (transparent, over the
// whole parent, not-allowed cursor) that the pointer finds over the disabled panel; enabling
// removes it. Deep: every control inside the panel, at any depth, takes the same state.
void SetPanelEnabled(QWidget* panel, bool enabled, bool deep);
// The covering label parent holds now, or null.
QLabel* CoveringLabel(QWidget* parent);

// On: bold caption, red text, the warning glyph; off: normal caption, the button's own text
// colour, no glyph.
void HighlightWriteButton(QAbstractButton* button, bool on);

// A picture of the shared image list; 0 is the warning glyph of highlighted write buttons.
// A null icon for any other index.
QIcon SharedImage(int index);

// A decimal text ("1.5" or "1,5") with the decimal separator of the program's language: a point in
// English, a comma in the others, as the controller's programs have always shown them.
QString DecimalText(const QString& text);

// The rule for leaving a page whose data may be unsaved: without changes leave; otherwise ask
// the save-changes question: Yes leaves when write succeeds, No leaves without writing, Cancel
// (or a question that could not be shown) stays.
bool ConfirmLeave(bool modified, const std::function<bool()>& write);

}  // namespace common
