#pragma once
// A tab widget whose page changes can be vetoed: before a change is kept, Changing is asked with
// the page being left and the page being entered, while the page being left is still shown; a
// refusal keeps it. Changed runs
// after a kept change. Clicks, keys and SwitchTo all go through the same rule.

#include <QTabWidget>
#include <functional>

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Adds a sheet: an empty page with its objectName and caption.
    QWidget* AddSheet(const QString& name, const QString& caption);
    QWidget* Sheet(const QString& name) const;

    // The sheet shown now (nullptr when none).
    QWidget* ActiveSheet() const { return currentWidget(); }

    // Selects the sheet as a tab click would; true when the change was allowed (or not needed).
    bool SwitchTo(QWidget* sheet);

    // Tab visibility by sheet.
    void SetSheetVisible(QWidget* sheet, bool visible);
    bool SheetVisible(QWidget* sheet) const;
    void SetSheetEnabled(QWidget* sheet, bool enabled);

    std::function<bool(QWidget* from, QWidget* to)> Changing;
    std::function<void(QWidget* sheet)> Changed;

private:
    void CurrentChanged(int index);
    void SetCurrentQuietly(QWidget* sheet);

    QWidget* shown_ = nullptr;
    bool reverting_ = false;
};
