// The shared window helpers: the page switch through the page control's changing and change
// events, the covered disabled panel, the highlighted write button and the leave question.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <vector>

#include "TestApp.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"

namespace {

using common::SwitchToSheet;

// All tests here share one application created once for the suite. TearDown removes any scripted
// dialog answerer so it cannot answer another test's boxes.
class CommonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::App("smallwin_common_tests"); }
    void TearDown() override { dialogs::SetDialogAnswerer({}); }
};

// Counts the show events a page receives, to see whether a refused change ever showed it.
class ShowCounter : public QObject {
public:
    int Shows = 0;

protected:
    // Returning false lets the show event go on to the page, so the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++Shows;
        return false;
    }
};

// A page control of four sheets, the third one's tab hidden, with recording handlers.
class PageSwitchTest : public CommonTest {
protected:
    // The tab widget takes ownership of each sheet. The hidden third tab lets a test ask for a
    // sheet that has no visible tab. Showing the control is needed for the isVisible checks. The
    // handlers record each question with its from and to sheets and answer with allow, and also
    // record each completed change.
    void SetUp() override {
        for (const char* name : {"TbSMeasure", "TbSConfig", "TbSHidden", "TbSCalibration"}) {
            auto* sheet = new QWidget;
            sheet->setObjectName(name);
            sheet->installEventFilter(&shows);
            pages->addTab(sheet, name);
            sheets.push_back(sheet);
        }
        pages->setTabVisible(2, false);
        pages->resize(400, 300);
        pages->show();
        common::SetSheetChangeHandlers(
            pages.get(),
            [this](QWidget* from, QWidget* to) {
                asked.push_back({from, to});
                return allow;
            },
            [this](QWidget* sheet) { changed.push_back(sheet); });
        // The first sheet's initial show is not counted, so any later show is one that a switch
        // caused.
        shows.Shows = 0;
    }
    void ClickTab(int index) {
        QTabBar* bar = pages->tabBar();
        // Clicks the tab's centre, so the switch goes through the tab bar as a user's click would.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    // Held in a unique_ptr so a test can destroy the control midway.
    std::unique_ptr<QTabWidget> pages = std::make_unique<QTabWidget>();
    std::vector<QWidget*> sheets;
    std::vector<std::pair<QWidget*, QWidget*>> asked;
    std::vector<QWidget*> changed;
    ShowCounter shows;
    bool allow = true;
};

TEST_F(PageSwitchTest, AllowedSwitchAsksOnceThenShowsAndReportsTheSheet) {
    EXPECT_TRUE(SwitchToSheet(pages.get(), sheets[3]));
    ASSERT_EQ(asked.size(), 1u);
    // The question names the page shown now and the one asked for.
    EXPECT_EQ(asked[0].first, sheets[0]);
    EXPECT_EQ(asked[0].second, sheets[3]);
    EXPECT_EQ(changed, std::vector<QWidget*>{sheets[3]});
    EXPECT_EQ(pages->currentWidget(), sheets[3]);
    EXPECT_TRUE(sheets[3]->isVisible());
    // To the sheet already shown: true, and no event.
    EXPECT_TRUE(SwitchToSheet(pages.get(), sheets[3]));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(changed.size(), 1u);
}

TEST_F(PageSwitchTest, RefusedSwitchLeavesTabAndContentAndNeverShowsTheOtherSheet) {
    allow = false;
    EXPECT_FALSE(SwitchToSheet(pages.get(), sheets[1]));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabBar()->currentIndex(), 0);
    EXPECT_TRUE(sheets[0]->isVisible());
    EXPECT_FALSE(sheets[1]->isVisible());
    // Zero shows means the refused sheet was never shown, not even briefly before being put back.
    EXPECT_EQ(shows.Shows, 0);
    // The next allowed switch leaves the page that really is shown.
    allow = true;
    EXPECT_TRUE(SwitchToSheet(pages.get(), sheets[1]));
    EXPECT_EQ(asked.back().first, sheets[0]);
    EXPECT_EQ(changed, std::vector<QWidget*>{sheets[1]});
}

TEST_F(PageSwitchTest, TabClicksGoThroughTheSameEventsAndARefusedClickPutsThePageBack) {
    // With allow set, a tab click asks once and switches.
    ClickTab(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, sheets[1]);
    EXPECT_EQ(pages->currentWidget(), sheets[1]);
    allow = false;
    ClickTab(3);
    // The refused click was asked about, yet the control and its tab bar both stay on sheet 1 and
    // no change is reported.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(pages->currentWidget(), sheets[1]);
    EXPECT_EQ(pages->tabBar()->currentIndex(), 1);
    EXPECT_EQ(changed, std::vector<QWidget*>{sheets[1]});
}

TEST_F(PageSwitchTest, HiddenTabsForeignSheetsAndMissingControlsAreRefusedWithoutAsking) {
    QWidget stranger;
    // The hidden tab's sheet, a widget not in the control, a null sheet and a null control all
    // return false, and the question handler never runs.
    EXPECT_FALSE(SwitchToSheet(pages.get(), sheets[2]));
    EXPECT_FALSE(SwitchToSheet(pages.get(), &stranger));
    EXPECT_FALSE(SwitchToSheet(pages.get(), nullptr));
    EXPECT_FALSE(SwitchToSheet(nullptr, sheets[1]));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(PageSwitchTest, HandlersSetAgainReplaceTheFirstAndTheControlDiesCleanly) {
    int second = 0;
    // The second call replaces both handlers. It passes an empty change handler, and the first
    // pair's recorders stay empty.
    common::SetSheetChangeHandlers(pages.get(), [&](QWidget*, QWidget*) { return ++second, true; }, {});
    EXPECT_TRUE(SwitchToSheet(pages.get(), sheets[1]));
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(changed.empty());
    pages.reset();  // removing the sheets while it dies must not reach the handlers
    EXPECT_EQ(second, 1);
}

TEST_F(CommonTest, PlainTabWidgetSwitchesAsAClickWould) {
    QTabWidget pages;
    QWidget a, b;
    pages.addTab(&a, "a");
    pages.addTab(&b, "b");
    int changes = 0;
    QObject::connect(&pages, &QTabWidget::currentChanged, [&](int) { ++changes; });
    // Without handlers the switch just sets the page, which fires currentChanged once.
    EXPECT_TRUE(SwitchToSheet(&pages, &b));
    EXPECT_EQ(pages.currentWidget(), &b);
    EXPECT_EQ(changes, 1);
    // A control that puts its page back on its own is judged by what it shows.
    QObject::connect(&pages, &QTabWidget::currentChanged, [&](int index) {
        if (index == 0) pages.setCurrentIndex(1);
    });
    // The second lambda puts the page back to b, so the call returns false because b is still
    // shown.
    EXPECT_FALSE(SwitchToSheet(&pages, &a));
    EXPECT_EQ(pages.currentWidget(), &b);
    // Both tabs are removed while the counter and the lambdas' captures are still alive. Locals
    // are destroyed in reverse order: changes goes before a and b, and they go before pages. Left
    // in, their removal could change the page and run a lambda whose counter is already gone.
    pages.removeTab(1);
    pages.removeTab(0);
}

TEST_F(CommonTest, DisablingTwiceMakesOneCoverOverTheParentThatEnablingRemoves) {
    QWidget parent;
    parent.resize(300, 200);
    auto* panel = new QWidget(&parent);
    panel->setGeometry(10, 10, 120, 80);
    auto* inner = new QPushButton("x", panel);
    auto* sibling = new QPushButton("y", &parent);
    sibling->setGeometry(160, 10, 100, 30);
    parent.show();

    // Disabling twice checks that the second call adds no second cover.
    common::SetPanelEnabled(panel, false, false);
    common::SetPanelEnabled(panel, false, false);
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    ASSERT_EQ(parent.findChildren<QLabel*>().size(), 1);
    // The cover is a label over the parent with no text and the forbidden cursor, sized to the
    // parent's whole rect.
    QLabel* cover = common::CoveringLabel(&parent);
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->text().isEmpty());
    EXPECT_EQ(cover->cursor().shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(cover->geometry(), parent.rect());
    // The pointer finds the cover over the disabled panel; enabled controls stay reachable.
    EXPECT_EQ(parent.childAt(panel->geometry().center()), cover);
    // Even though the cover spans the whole parent, the enabled sibling is still what is found at
    // its own centre.
    EXPECT_EQ(parent.childAt(sibling->geometry().center()), sibling);
    // The cover follows the parent's resize.
    parent.resize(500, 400);
    EXPECT_EQ(cover->geometry(), parent.rect());

    common::SetPanelEnabled(panel, true, false);
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
    // Enabling removes the label itself rather than hiding it, so no QLabel child is left.
    EXPECT_EQ(common::CoveringLabel(&parent), nullptr);
    EXPECT_TRUE(parent.findChildren<QLabel*>().isEmpty());
    EXPECT_EQ(parent.childAt(inner->mapTo(&parent, inner->rect().center())), inner);
}

TEST_F(CommonTest, DeepDisablingReachesEveryControlAndMakesNoCover) {
    QWidget parent;
    auto* panel = new QWidget(&parent);
    auto* group = new QWidget(panel);
    auto* leaf = new QPushButton("leaf", group);
    // With the deep flag, every descendant gets WA_ForceDisabled and no cover is made.
    common::SetPanelEnabled(panel, false, true);
    EXPECT_TRUE(group->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_TRUE(leaf->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_EQ(common::CoveringLabel(&parent), nullptr);
    common::SetPanelEnabled(panel, true, true);
    EXPECT_TRUE(leaf->isEnabled());
    // Enabling with the deep flag clears the attribute again.
    EXPECT_FALSE(leaf->testAttribute(Qt::WA_ForceDisabled));
}

TEST_F(CommonTest, PanelAlreadyInTheAskedStateIsLeftAlone) {
    QWidget parent;
    auto* panel = new QWidget(&parent);
    auto* leaf = new QPushButton("leaf", panel);
    // The leaf is disabled on its own so the test can see whether the call touches it.
    leaf->setEnabled(false);
    common::SetPanelEnabled(panel, true, true);  // the panel is enabled already: nothing
    EXPECT_FALSE(leaf->isEnabled());
    // A panel disabled only through its parent is itself still enabled: disabling it covers it.
    parent.setEnabled(false);
    // The panel's isEnabled is false here only through the parent, yet the call still covers it.
    common::SetPanelEnabled(panel, false, false);
    EXPECT_NE(common::CoveringLabel(&parent), nullptr);
}

TEST_F(CommonTest, HighlightedWriteButtonIsBoldRedWithTheGlyphAndReturnsToItsOwnLook) {
    QPushButton button("Zapisz");
    const QColor normal = button.palette().color(QPalette::ButtonText);
    // Highlighting twice must still let the later call with false restore the button's first look,
    // not the highlighted one.
    common::HighlightWriteButton(&button, true);
    common::HighlightWriteButton(&button, true);
    EXPECT_TRUE(button.font().bold());
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_FALSE(button.icon().isNull());
    // Shared image 0 exists and image 1 does not.
    EXPECT_FALSE(common::SharedImage(0).isNull());
    EXPECT_TRUE(common::SharedImage(1).isNull());
    common::HighlightWriteButton(&button, false);
    EXPECT_FALSE(button.font().bold());
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), normal);
    EXPECT_TRUE(button.icon().isNull());
}

TEST_F(CommonTest, LeavingWithChangesAsksTheSaveQuestionAndFollowsTheAnswer) {
    // Each case gives the modified flag, the scripted answer and the write result. It then gives
    // whether leaving is allowed, with the expected numbers of writes and questions.
    const struct {
        bool Modified;
        dialogs::EModalResult Answer;
        bool WriteOk;
        bool Leaves;
        int Writes;
        int Questions;
        // clang-format off
    } cases[] = {
        {false, dialogs::EModalResult::Cancel, true, true, 0, 0},
        {true, dialogs::EModalResult::Yes, true, true, 1, 1},
        {true, dialogs::EModalResult::Yes, false, false, 1, 1},  // a failed write keeps the changes
        {true, dialogs::EModalResult::No, true, true, 0, 1},
        {true, dialogs::EModalResult::Cancel, true, false, 0, 1},
        {true, dialogs::EModalResult::None, true, false, 0, 1},  // closed box
    };
    // clang-format on
    for (const auto& c : cases) {
        int questions = 0;
        int writes = 0;
        dialogs::SetDialogAnswerer([&](const dialogs::TDialogRequest& request) {
            ++questions;
            // Each question must offer Yes, No and Cancel.
            EXPECT_EQ(request.Buttons, dialogs::EDialogButtons::YesNoCancel);
            return c.Answer;
        });
        // Unmodified leaves without asking. Yes writes and leaves only if the write succeeds. No
        // leaves without writing. Cancel and a closed box (None) both stay.
        const bool leaves = common::ConfirmLeave(c.Modified, [&] { return ++writes, c.WriteOk; });
        EXPECT_EQ(leaves, c.Leaves);
        EXPECT_EQ(writes, c.Writes);
        EXPECT_EQ(questions, c.Questions);
    }
    // A question that cannot be shown while another box is open counts as Cancel.
    dialogs::SetDialogAnswerer([&](const dialogs::TDialogRequest&) {
        EXPECT_FALSE(common::ConfirmLeave(true, [] { return true; }));
        return dialogs::EModalResult::Ok;
    });
    dialogs::ShowInfo("open");
}

}  // namespace
