// The main window against the simulated controller of firmware 0x14: the unsaved-changes mark of
// the configuration page (filling marks nothing, the user's edit marks it and lights the write
// button; leaving asks whether to write: Cancel stays with the edit, No leaves and sends nothing,
// Yes writes and then leaves) and the extended hint of a control described in the language file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/FMain.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "settings/LangManager.h"
#include "widgets/Dialogs.h"
#include "widgets/ExHint.h"
#include "widgets/PageControl.h"

namespace {

using dialogs::EModalResult;
using dialogs::TDialogRequest;

class MainWindowTrackTest : public testsupport::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        answer_ = [this](const TDialogRequest&) { return answerWith_; };
        StartSim({"--fw", "14", "--log", log_});
        TFormMain& w = Open();
        w.TimerekTimer();
        w.Timerek()->stop();
    }

    // Configuration writes (byte and word parameters, the base block) logged since the last call.
    std::vector<std::string> NewWrites() {
        std::ifstream log(log_);
        std::vector<std::string> writes;
        std::string line;
        size_t index = 0;
        while (std::getline(log, line))
            if (index++ >= logLines_)
                for (const char* request : {"> C0 08", "> C0 52", "> C0 04"})
                    if (line.rfind(request, 0) == 0) writes.push_back(line);
        logLines_ = index;
        return writes;
    }

    template <typename T>
    T* Child(const char* name) const {
        return window_->findChild<T*>(name);
    }

    // What the user does: selects the capacity field's text and types over it.
    void TypeCapacity(const QString& text) {
        QLineEdit* edit = Child<QLineEdit>("EdtKnfCubicCapacity");
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    QString Capacity() const { return Child<QLineEdit>("EdtKnfCubicCapacity")->text().trimmed(); }

    size_t logLines_ = 0;
    EModalResult answerWith_ = EModalResult::Cancel;
};

}  // namespace

TEST_F(MainWindowTrackTest, FillMarksNothingAndTheUsersEditMarksAndLightsTheWriteButton) {
    TFormMain& w = *window_;
    ASSERT_TRUE(DataManager().Link.LinkOk);
    // The connection filled the page's lists from the record without a mark.
    EXPECT_GE(Child<QComboBox>("CmBKnfSwitchTemp")->currentIndex(), 0);
    EXPECT_FALSE(w.Modified());
    ASSERT_TRUE(w.PgCMain()->SwitchTo(w.Sheet("TbSConfig")));
    EXPECT_FALSE(w.Modified());
    auto* write = Child<QAbstractButton>("BtnKnfWrite");
    EXPECT_FALSE(write->isEnabled());

    QTest::keyClick(Child<QComboBox>("CmBKnfSwitchTemp"), Qt::Key_Down);
    EXPECT_TRUE(w.Modified());
    EXPECT_TRUE(write->isEnabled());
    EXPECT_TRUE(write->font().bold());
    EXPECT_EQ(write->palette().color(QPalette::ButtonText), QColor(255, 0, 0));

    // The page's read button reads the controller again and clears the mark.
    QTest::mouseClick(Child<QAbstractButton>("BtnKnfRead"), Qt::LeftButton);
    EXPECT_FALSE(w.Modified());
    EXPECT_FALSE(write->font().bold());
}

TEST_F(MainWindowTrackTest, LeavingTheEditedPageFollowsTheAnswer) {
    TFormMain& w = *window_;
    TPageControl* pages = w.PgCMain();
    QWidget* config = w.Sheet("TbSConfig");
    QWidget* readings = w.Sheet("TbSMeasure");
    ASSERT_TRUE(pages->SwitchTo(config));
    const QString stored = Capacity();
    ASSERT_NE(stored, "1998");

    struct Case {
        EModalResult Answer;
        bool Leaves;
        bool Writes;
        const char* CapacityOnReturn;  // nullptr: still on the page
        // clang-format off
    } const cases[] = {
        {EModalResult::Cancel, false, false, nullptr},
        {EModalResult::No, true, false, "stored"},
        {EModalResult::Yes, true, true, "1998"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Answer));
        if (pages->ActiveSheet() != config) {
            ASSERT_TRUE(pages->SwitchTo(config));
        }
        TypeCapacity("1998");
        ASSERT_TRUE(w.Modified());
        NewWrites();
        shown_.clear();
        answerWith_ = c.Answer;

        pages->SwitchTo(readings);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].Buttons, dialogs::EDialogButtons::YesNoCancel);
        EXPECT_EQ(pages->ActiveSheet(), c.Leaves ? readings : config);
        EXPECT_EQ(!NewWrites().empty(), c.Writes);
        if (!c.Leaves) {
            EXPECT_EQ(Capacity(), "1998");  // the edit is still there
            EXPECT_TRUE(w.Modified());
            continue;
        }
        EXPECT_FALSE(w.Modified());
        // Back on the page: what the controller holds now.
        ASSERT_TRUE(pages->SwitchTo(config));
        EXPECT_EQ(Capacity(),
                  std::string(c.CapacityOnReturn) == "stored" ? stored : QString(c.CapacityOnReturn));
        EXPECT_FALSE(w.Modified());
    }
}

TEST_F(MainWindowTrackTest, ControlDescribedInTheLanguageFileShowsTheHintWindow) {
    const std::string file =
        "FileVersion=" + LM().FileVersion +
        "\n[FormMain]\nBtnKnfWrite=|Write settings||Sends the page to the controller||then reads it back\n"
        "[Strings]\nstrComError=No device\n";
    ASSERT_TRUE(LM().LoadLanguageData("EN", "_EN.lang", file));
    TExHint::ResetLastPosition();
    auto ask = [this](const char* name, QPoint global) {
        auto* control = Child<QWidget>(name);
        QHelpEvent event(QEvent::ToolTip, control->mapFromGlobal(global), global);
        QApplication::sendEvent(control, &event);
        return window_->ExHint().HintForm().isVisible();
    };
    ASSERT_TRUE(ask("BtnKnfWrite", {100, 100}));
    const THintForm& form = window_->ExHint().HintForm();
    EXPECT_EQ(form.Keyword->text(), "Write settings");
    EXPECT_EQ(form.Text->text(), "Sends the page to the controller\nthen reads it back");
    EXPECT_EQ(form.Text->width(), 300);
    // A control without a description: no window.
    EXPECT_FALSE(ask("BtnKnfRead", {200, 200}));
    EXPECT_FALSE(ask("BtnKnfRead", {210, 210}));
    // The window stores its language when it closes: leave the shipped Polish file in place.
    EXPECT_TRUE(LM().LoadLanguage("PL"));
}
