#include "lock/FHaslo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "protocol/Secrets.h"
#include "session/link/Link.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "settings/ui/LangWidgets.h"
#include "widgets/Dialogs.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QLineEdit* PasswordEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    // Typed characters show as "*" (the style's own mask character otherwise).
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    edit->setMaxLength(lock::MaxPasswordLength);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMinimumWidth(140);
    return edit;
}

QLabel* Label(const char* name, const char* text, QLineEdit* buddy, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

QPushButton* Button(const char* name, const char* key, const char* text, const char* hint, QWidget* parent) {
    auto* button = new QPushButton(Q(lang::Text(key, text)), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

lock::TPassword FromText(const QString& text) {
    lock::TPassword password;
    // Anything but the digits the field lets through only has to fail the digit check.
    for (const QChar c : text) password.Append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    return password;
}

// The field's text as a password, without changing the field.
lock::TPassword Peek(const QLineEdit* edit) { return FromText(edit->text()); }

// The field's text as a password, taken out of the field. setText (unlike clear) also drops the
// field's undo history, which holds every typed character. Our copy of the text then is, as far
// as Qt lets us see, the only holder of the field's former buffer, and it is overwritten in place
// before it is released (were it still shared, writing would detach it, and only our copy would
// be overwritten). What Qt freed without overwriting (the undo history, the validator's and the
// input method's copies) is beyond our reach.
lock::TPassword Take(QLineEdit* edit) {
    QString text = edit->text();
    edit->setText(QString());
    lock::TPassword password = FromText(text);
    protocol::SecureClear(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    return password;
}

std::function<void(TFrmHaslo&)>& Runner() {
    static std::function<void(TFrmHaslo&)> runner;
    return runner;
}

}  // namespace

TFrmHaslo::TFrmHaslo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmHaslo"));
    setWindowTitle(QStringLiteral("Blokowanie urządzenia"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    yEdHaslo_ = PasswordEdit("YEdHaslo", this);
    yEdPotwierdzHaslo_ = PasswordEdit("YEdPotwierdzHaslo", this);
    lblHaslo_ = Label("LblHaslo", "Hasło", yEdHaslo_, this);
    lblPotwierdzHaslo_ = Label("LblPotwierdzHaslo", "Potwierdź", yEdPotwierdzHaslo_, this);
    btBOK_ = Button("BtBOK", "strOK", "OK", "Zmień hasło użytkownika", this);
    btBOK_->setDefault(true);
    btBAnuluj_ = Button("BtBAnuluj", "strCancel", "Anuluj", "Anuluj zmiany", this);
    connect(btBOK_, &QPushButton::clicked, this, [this] { BtBOKClick(); });
    connect(btBAnuluj_, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    fields->addWidget(lblHaslo_, 0, 0);
    fields->addWidget(yEdHaslo_, 0, 1);
    fields->addWidget(lblPotwierdzHaslo_, 1, 0);
    fields->addWidget(yEdPotwierdzHaslo_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btBOK_);
    buttons->addWidget(btBAnuluj_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    langui::ApplyWindowSection(LM(), this);
}

void TFrmHaslo::Prepare(lock::ELockMode mode, int minimum) {
    yEdHaslo_->setText(QString());
    yEdPotwierdzHaslo_->setText(QString());
    minimum_ = minimum;
    mode_ = mode;
    const bool confirm = mode == lock::ELockMode::Lock;
    lblPotwierdzHaslo_->setVisible(confirm);
    yEdPotwierdzHaslo_->setVisible(confirm);
    setWindowTitle(Q(lock::TitleText(mode)));
    yEdHaslo_->setFocus();
}

void TFrmHaslo::BtBOKClick() {
    const lock::EPasswordCheck check =
        lock::CheckPassword(mode_, Peek(yEdHaslo_), Peek(yEdPotwierdzHaslo_), minimum_);
    if (check == lock::EPasswordCheck::Ok) {
        accept();
        return;
    }
    const lock::TMessage message = lock::CheckMessage(check, mode_, minimum_);
    dialogs::ShowMessageDialog(Q(message.Text), Q(message.Caption), dialogs::EDialogKind::Warning,
                               dialogs::EDialogButtons::Ok);
    (check == lock::EPasswordCheck::Mismatch ? yEdPotwierdzHaslo_ : yEdHaslo_)->setFocus();
}

lock::TPassword TFrmHaslo::TakePassword() {
    lock::TPassword password = Take(yEdHaslo_);
    Take(yEdPotwierdzHaslo_);
    return password;
}

namespace lockui {

void SetPasswordWindowRunner(std::function<void(TFrmHaslo&)> runner) { Runner() = std::move(runner); }

bool AskPassword(lock::ELockMode mode, int minimum, lock::TPassword& password, QWidget* parent) {
    TFrmHaslo window(parent);
    window.Prepare(mode, minimum);
    bool confirmed = false;
    if (Runner()) {
        window.show();
        Runner()(window);
        confirmed = window.result() == QDialog::Accepted;
    } else {
        confirmed = window.exec() == QDialog::Accepted;
    }
    password = window.TakePassword();
    return confirmed;
}

bool SendPassword(session::TLink& link, lock::ELockMode mode, const lock::TPassword& password) {
    uint32_t code = 0;
    if (!lock::PasswordValue(password, code)) {
        const lock::TMessage message = lock::NotANumberMessage(mode);
        dialogs::ShowMessageDialog(Q(message.Text), Q(message.Caption), dialogs::EDialogKind::Warning,
                                   dialogs::EDialogButtons::Ok);
        return false;
    }
    // The job refers to the code here, which outlives it (Run waits), and the code is overwritten
    // afterwards. The copies the protocol manager's calls make on the link thread's stack are
    // plain values the program cannot reach.
    link.Run([&code, mode](session::TJobContext& c) {
        return mode == lock::ELockMode::Lock ? c.Manager().Lock(code) : c.Manager().Unlock(code);
    });
    protocol::SecureClear(&code, sizeof code);
    return true;
}

bool AskAndSend(session::TLink& link, lock::ELockMode mode, QWidget* parent) {
    lock::TPassword password;
    if (!AskPassword(mode, lock::MinPasswordLength, password, parent)) return false;
    return SendPassword(link, mode, password);
}

}  // namespace lockui
