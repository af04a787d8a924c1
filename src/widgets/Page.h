#pragma once
// TPage: what the main window asks of the content of a sheet. The window registers one page per
// sheet and calls it as the user moves between sheets and as ticks arrive; the window itself keeps
// the menus, the firmware gating, the status bar and the unsaved-changes mark. Pages read the link's
// snapshot and talk to the controller only through jobs on the link.

#include <functional>
#include <string>

namespace session {
struct TPageValues;
}

class TPage {
public:
    virtual ~TPage() = default;

    // The sheet is entered: what it reads and shows.
    virtual void Enter() {}
    // A tick polled while the sheet shows; values: what the tick read for it besides the record.
    virtual void Refresh(const session::TPageValues& values) { (void)values; }
    // The sheet is about to be left; modified: the unsaved-changes mark is set. False keeps it.
    virtual bool CanLeave(bool modified) {
        (void)modified;
        return true;
    }
    // Writes the page's edits to the controller; true when written.
    virtual bool Write() { return false; }
    // A connection brought the controller's record: the page shows it.
    virtual void Fill() {}
    // No controller to edit (none, locked, wiped): the page's controls are cleared.
    virtual void Clear() {}
    // The controller is locked (true) or not.
    virtual void SetLocked(bool locked) { (void)locked; }
    // The program's language changed: texts the page wrote itself follow it (captions follow by
    // themselves).
    virtual void LanguageChanged() {}
};

// Stops the window's polling timer for a handler's duration and puts it back as it was.
class TPollPause {
public:
    TPollPause(const std::function<bool()>& active, const std::function<void(bool)>& setActive);
    ~TPollPause();
    TPollPause(const TPollPause&) = delete;
    TPollPause& operator=(const TPollPause&) = delete;

private:
    std::function<void(bool)> setActive_;
    bool wasActive_ = false;
};

// A write the controller did not confirm: the error names the transfer it stopped at; the page
// keeps the user's edits and its mark, so the write can be tried again.
void ShowWriteFailed(const std::string& failedStep);

// CanLeave of a page that writes: with changes, asks whether to write them. Yes writes (a write
// that fails keeps the page, so nothing is lost), No leaves, Cancel stays.
bool LeaveAfterAsking(TPage& page, bool modified);
