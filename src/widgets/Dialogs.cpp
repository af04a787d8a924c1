/*
 * Every message box passes through ShowMessageDialog, one at a time. A depth counter refuses a
 * request while another box or answerer is running and returns None. A request carries kind,
 * buttons, text and caption. The caption falls back to the set title and then to the application
 * display name. When an answerer is set, it receives the request in place of a real box. ShowBox
 * parents the QMessageBox on the active window or the stored owner, translates the standard button
 * captions, beeps, and maps the pressed button to EModalResult.
 */
#include "widgets/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <string>

#include "settings/LangText.h"

namespace dialogs {
namespace {

int& Depth() {
    // The number of dialogs open now; only TDepthGuard changes it.
    static int depth = 0;
    return depth;
}

QString& ApplicationTitle() {
    static QString title;
    return title;
}

TDialogAnswerer& Answerer() {
    static TDialogAnswerer answerer;
    return answerer;
}

// Language keys of the buttons by their standard role.
struct TButtonKey {
    // Buttons the box does not hold are skipped, because box.button returns null for them.
    QMessageBox::StandardButton Button;
    const char* Key;
};
// clang-format off
constexpr TButtonKey kButtonKeys[] = {
    {QMessageBox::Ok, "SMsgDlgOK"},           {QMessageBox::Cancel, "SMsgDlgCancel"},
    {QMessageBox::Abort, "SMsgDlgAbort"},     {QMessageBox::Retry, "SMsgDlgRetry"},
    {QMessageBox::Ignore, "SMsgDlgIgnore"},   {QMessageBox::Yes, "SMsgDlgYes"},
    {QMessageBox::No, "SMsgDlgNo"},           {QMessageBox::YesToAll, "SMsgDlgYesToAll"},
    {QMessageBox::NoToAll, "SMsgDlgNoToAll"},
};
// clang-format on

QMessageBox::Icon IconOf(EDialogKind kind) {
    switch (kind) {
        case EDialogKind::Information: return QMessageBox::Information;
        case EDialogKind::Warning: return QMessageBox::Warning;
        case EDialogKind::Error: return QMessageBox::Critical;
        case EDialogKind::Confirmation: return QMessageBox::Question;
    }
    // Reached only for a value outside the listed cases.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(EDialogButtons buttons) {
    switch (buttons) {
        case EDialogButtons::Ok: return QMessageBox::Ok;
        case EDialogButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case EDialogButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

EModalResult ResultOf(int button) {
    switch (button) {
        case QMessageBox::Ok: return EModalResult::Ok;
        case QMessageBox::Yes: return EModalResult::Yes;
        case QMessageBox::No: return EModalResult::No;
        case QMessageBox::Cancel: return EModalResult::Cancel;
        // Any other button, Abort or Retry for example, maps to None.
        default: return EModalResult::None;
    }
}

QPointer<QWidget>& Owner() {
    // A QPointer, so a destroyed owner reads as null and the box gets no parent.
    static QPointer<QWidget> owner;
    return owner;
}

EModalResult ShowBox(const TDialogRequest& request) {
    // A box raised by a timer while no window is active still sits on the program's window.
    QWidget* owner = QApplication::activeWindow();
    if (owner == nullptr) owner = Owner();
    QMessageBox box(IconOf(request.Kind), request.Caption, request.Text, ButtonsOf(request.Buttons), owner);
    for (const TButtonKey& entry : kButtonKeys) {
        if (QAbstractButton* button = box.button(entry.Button)) {
            // Qt's own caption is the fallback when the language has no text for the key.
            const std::string framework = button->text().toStdString();
            button->setText(QString::fromStdString(lang::Text(entry.Key, framework)));
        }
    }
    QApplication::beep();
    // exec runs a nested event loop; timers and other events keep firing until the box closes.
    const int answer = box.exec();
    return ResultOf(answer);
}

// Keeps the depth raised while a dialog is open.
class TDepthGuard {
public:
    TDepthGuard() { ++Depth(); }
    ~TDepthGuard() { --Depth(); }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;
};

}  // namespace

EModalResult ShowMessageDialog(const QString& text, const QString& caption, EDialogKind kind,
                               EDialogButtons buttons) {
    // A second request, raised for example by a timer inside the open box's loop, is refused with
    // None; AskYesNo then reads it as No.
    if (Depth() != 0) return EModalResult::None;
    // The guard also covers the answerer, so a box requested from inside an answerer is refused.
    TDepthGuard guard;
    TDialogRequest request;
    request.Kind = kind;
    request.Buttons = buttons;
    request.Text = text;
    const QString title =
        ApplicationTitle().isEmpty() ? QApplication::applicationDisplayName() : ApplicationTitle();
    // An empty caption takes the set title, or the application display name when no title is set.
    request.Caption = caption.isEmpty() ? title : caption;
    if (Answerer()) {
        // A copy: the answerer may replace itself while it runs.
        const TDialogAnswerer answerer = Answerer();
        return answerer(request);
    }
    return ShowBox(request);
}

void ShowInfo(const QString& text, const QString& caption) {
    ShowMessageDialog(text, caption, EDialogKind::Information, EDialogButtons::Ok);
}

void ShowWarning(const QString& text, const QString& caption) {
    ShowMessageDialog(text, caption, EDialogKind::Warning, EDialogButtons::Ok);
}

void ShowError(const QString& text, const QString& caption) {
    ShowMessageDialog(text, caption, EDialogKind::Error, EDialogButtons::Ok);
}

bool AskYesNo(const QString& text, const QString& caption) {
    // Only Yes gives true; No, None and any other result give false.
    return ShowMessageDialog(text, caption, EDialogKind::Confirmation, EDialogButtons::YesNo) ==
           EModalResult::Yes;
}

EModalResult AskYesNoCancel(const QString& text, const QString& caption) {
    const EModalResult r =
        ShowMessageDialog(text, caption, EDialogKind::Confirmation, EDialogButtons::YesNoCancel);
    // A closed box (Esc) and a refused request both count as Cancel.
    return (r == EModalResult::Yes || r == EModalResult::No) ? r : EModalResult::Cancel;
}

EModalResult AskSaveChanges() {
    // Both texts come from the language keys, with the built-in wording as fallback.
    const QString text = QString::fromStdString(
        lang::Text("strQuestWriteChangedData", "Dane zostały zmienione. Czy zapisać zmiany?"));
    const QString caption = QString::fromStdString(lang::Text("strConfirmDataSave", "Zapis danych"));
    return AskYesNoCancel(text, caption);
}

// Used only when no window is active at the moment a box is shown.
void SetDialogOwner(QWidget* owner) { Owner() = owner; }

void SetApplicationTitle(const QString& title) { ApplicationTitle() = title; }

QString CurrentApplicationTitle() {
    // The same fallback that ShowMessageDialog uses for an empty caption.
    return ApplicationTitle().isEmpty() ? QApplication::applicationDisplayName() : ApplicationTitle();
}

// True while a box or the answerer is running, including inside the nested loop of exec.
bool DialogOpen() { return Depth() != 0; }

void SetDialogAnswerer(TDialogAnswerer answerer) { Answerer() = std::move(answerer); }

}  // namespace dialogs
