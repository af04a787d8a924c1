#pragma once
// TFrmHaslo: the device lock's password window, and the prompt that shows it. The window is made
// for one prompt and freed after it; taking the password out empties its fields, so the typed
// text lives only as long as the exchange that uses it.

#include <QDialog>
#include <functional>

#include "lock/Password.h"

class QLabel;
class QLineEdit;
class QPushButton;
namespace session {
class TLink;
}

class TFrmHaslo : public QDialog {
public:
    // The window takes the loaded language file's "[FrmHaslo]" section as it is made.
    explicit TFrmHaslo(QWidget* parent = nullptr);

    // Before each showing: both fields empty, the mode and the minimum kept, the confirmation and
    // its label shown only to lock, the mode's title, the focus in the password field.
    void Prepare(lock::ELockMode mode, int minimum);
    // "OK": a failed check shows its message and puts the focus in the field to correct, and the
    // window stays open; otherwise it closes with OK.
    void BtBOKClick();
    // What the password field holds, taken out of the window: both fields are emptied.
    lock::TPassword TakePassword();

private:
    lock::ELockMode mode_ = lock::ELockMode::Lock;
    int minimum_ = lock::MinPasswordLength;
    QLabel* lblHaslo_ = nullptr;
    QLineEdit* yEdHaslo_ = nullptr;
    QLabel* lblPotwierdzHaslo_ = nullptr;
    QLineEdit* yEdPotwierdzHaslo_ = nullptr;
    QPushButton* btBOK_ = nullptr;
    QPushButton* btBAnuluj_ = nullptr;
};

namespace lockui {

// The password prompt: the window, prepared for mode and minimum, shown modally. True when it
// closed with OK; password gets what the password field held in either case.
bool AskPassword(lock::ELockMode mode, int minimum, lock::TPassword& password, QWidget* parent = nullptr);
// Tests answer the window themselves: set, it is called with the shown window in place of its
// modal loop (empty: the window runs its own loop).
void SetPasswordWindowRunner(std::function<void(TFrmHaslo&)> runner);

// The lock or unlock command with the password's code, as a job on the link, waited for. A
// password that is no 32-bit number is refused with a message and nothing is sent. True when the
// command went to the link.
bool SendPassword(session::TLink& link, lock::ELockMode mode, const lock::TPassword& password);
// "Zablokuj" / "Odblokuj": the prompt with the minimum of four characters, then on OK the command.
// True when the command went to the link (the window's lock refresh follows).
bool AskAndSend(session::TLink& link, lock::ELockMode mode, QWidget* parent);

}  // namespace lockui
