#pragma once
// The shared message dialogs: information, warning, error, yes/no and yes/no/cancel, in the
// current language. Only one is open at a time: a request while one is open shows nothing
// (a yes/no question then counts as No, a three-way question as Cancel).

#include <QString>

class QWidget;
#include <functional>

namespace dialogs {

enum class EDialogKind { Information, Warning, Error, Confirmation };
enum class EDialogButtons { Ok, YesNo, YesNoCancel };
enum class EModalResult { None, Ok, Yes, No, Cancel };

// What a dialog would show.
struct TDialogRequest {
    EDialogKind Kind = EDialogKind::Information;
    EDialogButtons Buttons = EDialogButtons::Ok;
    QString Text;
    QString Caption;  // after the empty-caption rule: the application title
};

// Shows one dialog (or, with an answerer set, asks it) and returns the modal result; None when
// another dialog is already open.
EModalResult ShowMessageDialog(const QString& text, const QString& caption, EDialogKind kind,
                               EDialogButtons buttons);

void ShowInfo(const QString& text, const QString& caption = {});
void ShowWarning(const QString& text, const QString& caption = {});
void ShowError(const QString& text, const QString& caption = {});
// True when the answer is Yes.
bool AskYesNo(const QString& text, const QString& caption = {});
// Yes, No or Cancel.
EModalResult AskYesNoCancel(const QString& text, const QString& caption = {});
// The save-changes question: Yes write first, No discard, Cancel stay.
EModalResult AskSaveChanges();

// The application title, the caption of dialogs asked for without one. Unset: the application's
// display name.
void SetApplicationTitle(const QString& title);
// The application title as dialogs use it (the display name while none is set).
QString CurrentApplicationTitle();

// The window a box belongs to when no window is active (the main window); boxes are centred on it.
void SetDialogOwner(QWidget* owner);

// Whether a dialog is open now.
bool DialogOpen();

// Test seam: when set, it is called in place of showing a box (inside the one-dialog guard) and
// its answer is the dialog's result. An empty function shows real boxes again.
using TDialogAnswerer = std::function<EModalResult(const TDialogRequest&)>;
void SetDialogAnswerer(TDialogAnswerer answerer);

}  // namespace dialogs
