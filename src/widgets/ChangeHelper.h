#pragma once
// TChangeHelper: watches the edit-type controls inside chosen panels and reports each change the
// user makes, so that a window can mark its data as unsaved and highlight its write button.
// Only user actions count: the signals hooked are the ones Qt emits for the user alone, so a page
// filling its controls from the record reports nothing. The helper never sets Modified itself;
// the owner's OnModified handler does.

#include <QObject>
#include <functional>

class QWidget;

class TChangeHelper : public QObject {
public:
    explicit TChangeHelper(QObject* parent = nullptr);

    // Hooks control and every child control at any depth. A control watched twice reports twice.
    void Watch(QWidget* control);

    // The owner's unsaved flag (false at creation).
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Called with the control the user changed.
    std::function<void(QObject* sender)> OnModified;

private:
    bool Hook(QWidget* control);
    void Report(QObject* sender);

    bool modified_ = false;
};
