// The shared message dialogs: one at a time, answers of refused requests, button captions in the
// current language, and the answerer that stands in for the user.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <optional>
#include <vector>

#include "TestApp.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"

namespace {

using namespace dialogs;

class DialogsTest : public ::testing::Test {
protected:
    // Creates the test application once; the title set here is the caption expected when a request
    // passes none.
    static void SetUpTestSuite() {
        testsupport::App("app_dialog_tests");
        SetApplicationTitle("Zefro - 3.0.3.3 (+1.45)");
    }
    // Resets the answerer and the language provider so that no test inherits another's.
    void TearDown() override {
        SetDialogAnswerer({});
        lang::SetProvider({});
    }
};

// The answerer runs while the first dialog is open and makes three more requests. `asked` staying
// at 1 shows that none of them reached it. The start values, opposite to the expected ones, show
// that each nested call did return.
TEST_F(DialogsTest, RequestsWhileOneIsOpenShowNothingAndAnswerNoOrCancel) {
    int asked = 0;
    bool nestedYesNo = true;
    EModalResult nestedThreeWay = EModalResult::Yes;
    SetDialogAnswerer([&](const TDialogRequest&) {
        ++asked;
        EXPECT_TRUE(DialogOpen());
        nestedYesNo = AskYesNo("second", "");
        nestedThreeWay = AskYesNoCancel("third", "");
        ShowError("fourth");
        return EModalResult::Yes;
    });
    EXPECT_TRUE(AskYesNo("first", "Pytanie"));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(nestedYesNo);
    EXPECT_EQ(nestedThreeWay, EModalResult::Cancel);
    EXPECT_FALSE(DialogOpen());
    // The guard is released: the next request is shown again.
    SetDialogAnswerer([&](const TDialogRequest&) { return EModalResult::No; });
    EXPECT_EQ(AskYesNoCancel("again", ""), EModalResult::No);
}

TEST_F(DialogsTest, RequestCarriesKindButtonsAndCaptionOrApplicationTitle) {
    std::vector<TDialogRequest> seen;
    SetDialogAnswerer([&](const TDialogRequest& r) {
        seen.push_back(r);
        return EModalResult::Ok;
    });
    // The empty caption argument yields the application title in the recorded request.
    ShowWarning("Uwaga", "");
    EXPECT_EQ(AskSaveChanges(), EModalResult::Cancel);  // an OK to a three-way question is no choice
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Kind, EDialogKind::Warning);
    EXPECT_EQ(seen[0].Buttons, EDialogButtons::Ok);
    EXPECT_EQ(seen[0].Caption, QString("Zefro - 3.0.3.3 (+1.45)"));
    EXPECT_EQ(seen[1].Kind, EDialogKind::Confirmation);
    EXPECT_EQ(seen[1].Buttons, EDialogButtons::YesNoCancel);
    EXPECT_FALSE(seen[1].Caption.isEmpty());
}

// No answerer is set here, so a real QMessageBox opens. The timer fires inside its modal loop,
// reads the captions, makes a nested request that must answer Cancel, and clicks Yes so that
// AskYesNo returns true.
TEST_F(DialogsTest, ButtonsTakeTheLanguageTextsAndKeepTheirOwnWhereMissing) {
    lang::SetProvider([](const std::string& key) -> std::optional<std::string> {
        if (key == "SMsgDlgYes") return "Evet";
        return std::nullopt;
    });
    QStringList captions;
    EModalResult nested = EModalResult::Yes;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        captions << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        nested = AskYesNoCancel("from a timer", "");
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(AskYesNo("Czy?", "Pytanie"));
    ASSERT_EQ(captions.size(), 2);
    EXPECT_EQ(captions[0], "Evet");
    // The provider has no text for No, so that button keeps a caption of its own rather than the
    // Yes text.
    EXPECT_FALSE(captions[1].isEmpty());
    EXPECT_NE(captions[1], "Evet");
    EXPECT_EQ(nested, EModalResult::Cancel);
}

}  // namespace
