/*
 * Turns the tab widget's currentChanged signal into a veto check. CurrentChanged keeps the page
 * last shown in shown_ and flips back to it while Changing decides. Only after that does it move
 * on and call Changed.
 */
#include "widgets/PageControl.h"

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, &TPageControl::CurrentChanged);
}

QWidget* TPageControl::AddSheet(const QString& name, const QString& caption) {
    auto* sheet = new QWidget;
    sheet->setObjectName(name);
    const bool first = count() == 0;
    addTab(sheet, caption);
    // The first sheet added becomes the current tab, so it is recorded as the shown one.
    if (first) shown_ = sheet;
    return sheet;
}

QWidget* TPageControl::Sheet(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (widget(i)->objectName() == name) return widget(i);
    return nullptr;
}

bool TPageControl::SwitchTo(QWidget* sheet) {
    const int index = indexOf(sheet);
    if (index < 0) return false;
    if (sheet == currentWidget()) return true;
    setCurrentIndex(index);
    // setCurrentIndex runs CurrentChanged at once; when Changing refuses, the old sheet is current
    // again and this returns false.
    return currentWidget() == sheet;
}

void TPageControl::SetSheetVisible(QWidget* sheet, bool visible) {
    const int index = indexOf(sheet);
    if (index >= 0) setTabVisible(index, visible);
}

bool TPageControl::SheetVisible(QWidget* sheet) const {
    const int index = indexOf(sheet);
    return index >= 0 && isTabVisible(index);
}

void TPageControl::SetSheetEnabled(QWidget* sheet, bool enabled) {
    const int index = indexOf(sheet);
    if (index >= 0) setTabEnabled(index, enabled);
}

void TPageControl::CurrentChanged(int index) {
    if (reverting_) return;
    QWidget* entered = index >= 0 ? widget(index) : nullptr;
    if (entered == shown_) return;
    const int left = shown_ ? indexOf(shown_) : -1;
    // A page whose tab is hidden or no longer present is left without asking Changing.
    if (Changing && left >= 0 && isTabVisible(left)) {
        // The page being left stays on screen while Changing decides (it may ask the user), so
        // nothing of the new page is shown or polled before the change is allowed.
        SetCurrentQuietly(shown_);
        if (!Changing(shown_, entered)) return;
        SetCurrentQuietly(entered);
    }
    shown_ = entered;
    if (Changed) Changed(entered);
}

void TPageControl::SetCurrentQuietly(QWidget* sheet) {
    // reverting_ makes CurrentChanged ignore the signals these programmatic switches emit.
    reverting_ = true;
    setCurrentWidget(sheet);
    reverting_ = false;
}
