/*
 * A tab widget whose sheets are plain widgets found by object name. It remembers the sheet last
 * shown, so the Changing hook can refuse a switch, which is undone by switching back, and Changed
 * hears only the switches that stand.
 */
#include "app/PageControl.h"

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, &TPageControl::CurrentChanged);
}

QWidget* TPageControl::AddSheet(const QString& name, const QString& caption) {
    auto* sheet = new QWidget;
    sheet->setObjectName(name);
    const bool first = count() == 0;
    addTab(sheet, caption);
    if (first) shown_ = sheet;
    return sheet;
}

QWidget* TPageControl::Sheet(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (widget(i)->objectName() == name) return widget(i);
    return nullptr;
}

// Returns false for a sheet not in the control. Otherwise it returns true only if that sheet is
// current afterwards, which a refusing Changing hook prevents.
bool TPageControl::SwitchTo(QWidget* sheet) {
    const int index = indexOf(sheet);
    if (index < 0) return false;
    if (sheet == currentWidget()) return true;
    setCurrentIndex(index);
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
    // Only a shown sheet that is still in the control may veto. reverting_ swallows the
    // currentChanged that setCurrentWidget raises, so the revert is not taken as a new switch.
    if (Changing && shown_ && indexOf(shown_) >= 0 && !Changing(shown_, entered)) {
        reverting_ = true;
        setCurrentWidget(shown_);
        reverting_ = false;
        return;
    }
    shown_ = entered;
    if (Changed) Changed(entered);
}
