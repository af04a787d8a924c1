// The password window offscreen, and the device menu's "Zablokuj" and "Odblokuj" in the main window
// against the simulated controller, with its frame log.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "TestApp.h"
#include "lock/FHaslo.h"
#include "protocol/ZefroData.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"

namespace {

using dialogs::EModalResult;
using dialogs::TDialogRequest;
using lock::ELockMode;

// Looks a field up by its object name and returns null when the window has no such QLineEdit, so
// every caller depends on the names the window gives its fields.
QLineEdit* Edit(QWidget& window, const char* name) { return window.findChild<QLineEdit*>(name); }

// Types into the window's fields as a user would (the fields' own rules apply) and clicks "OK".
void TypeAndConfirm(TFrmHaslo& window, const QString& password, const QString& confirmation) {
    // QTest::keyClicks sends one key event per character, so the field's own filtering applies as
    // it would for a user, unlike setText; the nine-digit test below shows letters being dropped
    // this way.
    QTest::keyClicks(Edit(window, "YEdHaslo"), password);
    // The confirmation field is hidden in the unlock mode, so the confirmation is typed only when
    // the window shows it and is ignored in unlock cases.
    if (!Edit(window, "YEdPotwierdzHaslo")->isHidden())
        QTest::keyClicks(Edit(window, "YEdPotwierdzHaslo"), confirmation);
    // click() runs the OK handler synchronously, so the window's checks and any warning have
    // already happened when this returns.
    window.findChild<QPushButton*>("BtBOK")->click();
}

// Fixture for the window on its own: every message the window would show goes to the answerer set
// below, not to a modal box that would block the test.
class PasswordWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::App("lock_window_tests"); }
    void SetUp() override {
        // Records each request in shown_ and answers Ok, so a test can count the messages and
        // check their kind, buttons, caption and text.
        dialogs::SetDialogAnswerer([this](const TDialogRequest& r) {
            shown_.push_back(r);
            return EModalResult::Ok;
        });
    }
    // Removes the answerer, whose lambda captures this fixture, so that no later dialog writes
    // into a destroyed vector.
    void TearDown() override { dialogs::SetDialogAnswerer({}); }
    std::vector<TDialogRequest> shown_;
};

TEST_F(PasswordWindow, OkClosesOnlyOnAPasswordThatPassesAndPointsAtTheFieldToCorrect) {
    const struct {
        ELockMode Mode;
        const char* Password;
        const char* Confirmation;
        bool Closes;
        const char* Caption;  // of the message, when one is shown
        const char* Text;
        const char* Focus;  // the field to correct
        // clang-format off
    } cases[] = {
        {ELockMode::Lock,   "123",  "123",  false, "Za krótkie hasło",
         "Hasło jest za krótkie. Minimalna liczba znaków: 4.\nSpróbuj ponownie.", "YEdHaslo"},
        {ELockMode::Lock,   "1234", "1234", true,  nullptr, nullptr, nullptr},
        {ELockMode::Lock,   "1234", "1243", false, "Błędne potwierdzenie hasła",
         "Hasło i jego potwierdzenie różnią się.\nSpróbuj ponownie.", "YEdPotwierdzHaslo"},
        {ELockMode::Unlock, "123",  "",     false, "Za krótkie hasło",
         "Hasło jest za krótkie. Minimalna liczba znaków: 4.\nSpróbuj ponownie.", "YEdHaslo"},
        {ELockMode::Unlock, "1234", "",     true,  nullptr, nullptr, nullptr},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Names the case in any failure, since all cases run inside one test.
        SCOPED_TRACE(std::string(c.Password) + " / " + c.Confirmation);
        // shown_ lives for the whole test, so it is cleared before each case.
        shown_.clear();
        TFrmHaslo window;
        window.Prepare(c.Mode, lock::MinPasswordLength);
        window.show();
        TypeAndConfirm(window, c.Password, c.Confirmation);
        // The result is Accepted only when the checks pass; a refused password leaves the dialog
        // open.
        EXPECT_EQ(window.result() == QDialog::Accepted, c.Closes);
        EXPECT_EQ(window.isVisible(), !c.Closes);
        if (c.Closes) {
            EXPECT_TRUE(shown_.empty());
            continue;
        }
        // A refusal shows exactly one warning with a single OK button; for "123" against a minimum
        // of 4, the text has 4 filled in.
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].Kind, dialogs::EDialogKind::Warning);
        EXPECT_EQ(shown_[0].Buttons, dialogs::EDialogButtons::Ok);
        EXPECT_EQ(shown_[0].Caption.toStdString(), c.Caption);
        EXPECT_EQ(shown_[0].Text.toStdString(), c.Text);
        // After the warning the window focuses the field to correct: the password field when it is
        // too short, the confirmation field when the two differ.
        ASSERT_NE(window.focusWidget(), nullptr);
        EXPECT_EQ(window.focusWidget()->objectName().toStdString(), c.Focus);
    }
}

// The window is shown first and Prepare runs twice on it, so switching the mode must reset the
// title and the confirmation's visibility in both directions.
TEST_F(PasswordWindow, EachModeShowsItsTitleAndOnlyTheLockAsksForAConfirmation) {
    TFrmHaslo window;
    window.show();
    window.Prepare(ELockMode::Lock, 4);
    EXPECT_EQ(window.windowTitle().toStdString(), "Blokowanie urządzenia");
    EXPECT_FALSE(Edit(window, "YEdPotwierdzHaslo")->isHidden());
    EXPECT_FALSE(window.findChild<QLabel*>("LblPotwierdzHaslo")->isHidden());
    window.Prepare(ELockMode::Unlock, 4);
    EXPECT_EQ(window.windowTitle().toStdString(), "Odblokowanie urządzenia");
    EXPECT_TRUE(Edit(window, "YEdPotwierdzHaslo")->isHidden());
    EXPECT_TRUE(window.findChild<QLabel*>("LblPotwierdzHaslo")->isHidden());
    // Prepare leaves the focus on the password field.
    EXPECT_EQ(window.focusWidget(), Edit(window, "YEdHaslo"));
}

TEST_F(PasswordWindow, FieldsTakeNineDigitsMaskedAndGiveThePasswordUpOnce) {
    TFrmHaslo window;
    window.Prepare(ELockMode::Lock, 4);
    window.show();
    QLineEdit* password = Edit(window, "YEdHaslo");
    // Letters, "-" and the space are dropped and typing stops after nine digits: "12ab34-5678
    // 90123" gives "123456789".
    QTest::keyClicks(password, "12ab34-5678 90123");
    EXPECT_EQ(password->text(), "123456789");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(Edit(window, "YEdPotwierdzHaslo"), "123456789");
    // TakePassword hands the text over as a lock::TPassword; the loop below checks that both
    // fields are emptied and have no undo history left.
    const lock::TPassword taken = window.TakePassword();
    EXPECT_EQ(taken.View(), "123456789");
    // Nothing of it stays in the window, not even for undo.
    for (const char* name : {"YEdHaslo", "YEdPotwierdzHaslo"}) {
        EXPECT_TRUE(Edit(window, name)->text().isEmpty()) << name;
        EXPECT_FALSE(Edit(window, name)->isUndoAvailable()) << name;
    }
    // A new prompt starts empty.
    QTest::keyClicks(password, "5555");
    // Text typed after the take is cleared by the next Prepare, whichever mode it sets.
    window.Prepare(ELockMode::Unlock, 4);
    EXPECT_TRUE(password->text().isEmpty());
}

TEST_F(PasswordWindow, APromptReturnsWhatWasTypedAndWhetherItWasConfirmed) {
    for (const bool confirm : {true, false}) {
        // The runner stands in for showing the window modally: it gets the prepared window, types
        // and clicks, and AskPassword returns whether OK or Cancel closed it.
        lockui::SetPasswordWindowRunner([confirm](TFrmHaslo& window) {
            QTest::keyClicks(Edit(window, "YEdHaslo"), "4321");
            if (confirm)
                window.findChild<QPushButton*>("BtBOK")->click();
            else
                window.findChild<QPushButton*>("BtBAnuluj")->click();
        });
        lock::TPassword password;
        EXPECT_EQ(lockui::AskPassword(ELockMode::Unlock, 4, password), confirm);
        // The typed text comes back in both cases, so a caller must use the return value, not the
        // password, to detect a cancel.
        EXPECT_EQ(password.View(), "4321");
    }
    // The runner is global state; resetting it keeps later tests on the default.
    lockui::SetPasswordWindowRunner({});
}

// The main window on the simulator, which logs every frame.
class LockJourney : public testsupport::MainWindowFixture {
protected:
    // Resets the runner before the base teardown, because Choose installs one that captures a
    // password.
    void TearDown() override {
        lockui::SetPasswordWindowRunner({});
        MainWindowFixture::TearDown();
    }

    // The device menu's item, answered with the password (and the same confirmation).
    void Choose(const char* item, const QString& password) {
        // Installs a runner that types the same text as password and confirmation, then fires the
        // menu action, whose prompt goes through that runner.
        lockui::SetPasswordWindowRunner(
            [password](TFrmHaslo& window) { TypeAndConfirm(window, password, password); });
        // Triggering a disabled action does nothing, so the item's state is asserted first.
        ASSERT_TRUE(Item(item)->isEnabled()) << item;
        Item(item)->trigger();
    }

    // Reads the simulator's frame log and keeps the lines that start with "> " followed by the
    // prefix, the requests sent with that command.
    std::vector<std::string> Requests(const std::string& prefix) const {
        std::vector<std::string> found;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> " + prefix, 0) == 0) found.push_back(line);
        return found;
    }

    QString StatusMessage() const { return window_->statusBar()->currentMessage(); }
    // The configuration page's nominal temperature box; it is empty whenever no configuration has
    // been read.
    QString NominalTemperature() const {
        return window_->findChild<QComboBox*>("CmBConfNomTred")->currentText();
    }
};

TEST_F(LockJourney, LockWrongCodeAndUnlockAgainstTheController) {
    // The simulator writes each frame to log_, which Requests reads back.
    StartSim({"--log", log_});
    TFormMain& w = Open();
    // One timer tick connects and reads the readings and the configuration, so the link, lock
    // panel and menu items can be checked right after.
    w.TimerekTimer();
    ASSERT_TRUE(w.Link().Snapshot().Link.LinkOk);
    ASSERT_TRUE(Hidden("PnlStatusLock"));
    ASSERT_TRUE(Item("MnIDeviceLock")->isEnabled());
    ASSERT_FALSE(Item("MnIDeviceUnlock")->isEnabled());
    // Copy of the record while unlocked, compared with what comes back after the unlock.
    const TZefroData before = w.Link().Record();
    ASSERT_NE(before.T, 0);
    const QString temperature = NominalTemperature();
    ASSERT_FALSE(temperature.isEmpty());

    // A code beyond 32 bits is refused before anything is sent.
    EXPECT_FALSE(lockui::SendPassword(w.Link(), ELockMode::Lock, lock::TPassword("4294967296")));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Text.toStdString(), lang::Text("strPasswordInvalid", ""));
    // Sync waits on the link, so any frame that had been sent would already be in the log.
    w.Link().Sync();
    EXPECT_TRUE(Requests("C0 3D").empty());
    shown_.clear();

    // "Zablokuj" with 5678: its four bytes, least significant first, then the checksum.
    Choose("MnIDeviceLock", "5678");
    // 5678 is 0x162E, sent as 2E 16 00 00; the last byte is the low byte of the sum of the others:
    // C0+3D+2E+16 = 0x141, giving 41.
    EXPECT_EQ(Requests("C0 3D"), std::vector<std::string>{"> C0 3D 2E 16 00 00 41"});
    EXPECT_FALSE(Hidden("PnlStatusLock"));
    EXPECT_FALSE(Item("MnIDeviceLock")->isEnabled());
    EXPECT_TRUE(Item("MnIDeviceUnlock")->isEnabled());
    EXPECT_TRUE(StatusMessage().isEmpty());
    EXPECT_TRUE(shown_.empty());
    // Locked: the readings stay live while the configuration stays empty, tick after tick.
    for (int tick = 0; tick < 3; ++tick) {
        // Every tick while locked refreshes the readings (RpmWord nonzero) but leaves T and
        // InjMask at zero and the box empty.
        w.TimerekTimer();
        EXPECT_NE(w.Link().Record().RpmWord, 0);
        EXPECT_EQ(w.Link().Record().T, 0);
        EXPECT_EQ(w.Link().Record().InjMask, 0);
        EXPECT_TRUE(NominalTemperature().isEmpty());
    }

    // "Odblokuj" with another code: the controller stays locked, and the status bar says why.
    Choose("MnIDeviceUnlock", "1111");
    // 1111 is 0x0457: C0+3E+57+04 = 0x159, so the checksum byte is 59. The simulator refuses the
    // wrong code, so the lock panel stays.
    EXPECT_EQ(Requests("C0 3E"), std::vector<std::string>{"> C0 3E 57 04 00 00 59"});
    EXPECT_FALSE(Hidden("PnlStatusLock"));
    EXPECT_TRUE(Item("MnIDeviceUnlock")->isEnabled());
    // The refusal text for an unlock that leaves the device locked; the status bar shows it.
    EXPECT_EQ(StatusMessage().toStdString(), lock::RefusedText(ELockMode::Unlock, true));

    // "Odblokuj" with the code: editable again, and the configuration comes back.
    Choose("MnIDeviceUnlock", "5678");
    EXPECT_TRUE(Hidden("PnlStatusLock"));
    EXPECT_TRUE(Item("MnIDeviceLock")->isEnabled());
    EXPECT_FALSE(Item("MnIDeviceUnlock")->isEnabled());
    EXPECT_TRUE(StatusMessage().isEmpty());
    // The tick after the unlock reads the configuration again, so the record matches the copy
    // taken before the lock.
    w.TimerekTimer();
    const TZefroData& after = w.Link().Record();
    EXPECT_EQ(after.LockState, LockStateUnlocked);
    EXPECT_EQ(after.T, before.T);
    EXPECT_EQ(after.RPM, before.RPM);
    EXPECT_EQ(after.InjMask, before.InjMask);
    EXPECT_EQ(after.RevisionLetter, before.RevisionLetter);
    EXPECT_EQ(NominalTemperature(), temperature);
    // Reloading the configuration after the unlock does not mark the settings as changed.
    EXPECT_FALSE(w.Modified());
    EXPECT_TRUE(shown_.empty());
}

}  // namespace
