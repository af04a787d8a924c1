// The extended hint window: shown under a control's hint when the owner has a description for it,
// the ordinary tooltip otherwise; re-evaluated only when the mouse moved on both axes; hidden by
// its display time (unless the mouse rests on it), by "X", by ">>" and by the next request.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

#include "TestApp.h"
#include "widgets/ExHint.h"

namespace {

// Three buttons whose tooltips are "<name> hint". OnNeedData adds a description for every button
// except BtnPlain, so only BtnPlain keeps the ordinary tooltip.
class ExHintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::App("track_hint_tests"); }

    void SetUp() override {
        // The last position is static and outlives each TExHint. It is reset so the first request
        // of every case counts as a move.
        TExHint::ResetLastPosition();
        host_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host_.get());
        for (const char* name : {"BtnWithDetail", "BtnOtherDetail", "BtnPlain"}) {
            auto* button = new QPushButton(name);
            button->setObjectName(name);
            button->setToolTip(QString(name) + " hint");
            layout->addWidget(button);
        }
        host_->show();
        host_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
        hint_ = std::make_unique<TExHint>();
        hint_->OnNeedData = [](const QString&, QStringList& detail, THintInfo& info) {
            if (info.Control->objectName() != "BtnPlain") detail << "A longer explanation";
        };
        // Counts hides that are reported through OnClose.
        hint_->OnClose = [this](TExHint*) { ++closed_; };
    }

    void TearDown() override {
        // QToolTip is global, so a tooltip still showing would leak its text into the next case's
        // checks.
        QToolTip::hideText();
        hint_.reset();
        host_.reset();
    }

    QWidget* Control(const char* name) const { return host_->findChild<QWidget*>(name); }

    // The application's tooltip request for a control with the mouse at global.
    void Request(const char* name, QPoint global) {
        QWidget* control = Control(name);
        // Built as the application would build it: the local position is derived from the global
        // one.
        QHelpEvent event(QEvent::ToolTip, control->mapFromGlobal(global), global);
        QApplication::sendEvent(control, &event);
    }

    bool Shown() { return hint_->HintForm().isVisible(); }

    std::unique_ptr<QWidget> host_;
    std::unique_ptr<TExHint> hint_;
    int closed_ = 0;
};

}  // namespace

TEST_F(ExHintTest, DescriptionOpensTheWindowAndOtherControlsKeepTheirTooltip) {
    Request("BtnWithDetail", {100, 100});
    ASSERT_TRUE(Shown());
    THintForm& form = hint_->HintForm();
    EXPECT_EQ(form.Keyword->text(), "BtnWithDetail hint");
    EXPECT_EQ(form.Text->text(), "A longer explanation");
    // The window opens 20 pixels below the mouse: a mouse at (100, 100) gives a window at (100,
    // 120).
    EXPECT_EQ(form.pos(), QPoint(100, 120));
    EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == "BtnWithDetail hint");

    hint_->HideHint();
    Request("BtnPlain", {200, 200});
    EXPECT_FALSE(Shown());
    EXPECT_EQ(QToolTip::text(), "BtnPlain hint");

    // Once the component is gone every control shows its ordinary tooltip.
    hint_.reset();
    Request("BtnWithDetail", {300, 300});
    EXPECT_EQ(QToolTip::text(), "BtnWithDetail hint");
}

TEST_F(ExHintTest, OnlyAMoveOnBothAxesReEvaluatesAndASecondRequestHides) {
    Request("BtnWithDetail", {100, 100});
    ASSERT_TRUE(Shown());
    // Each of these moves keeps one coordinate, so it is ignored. The window stays open and the
    // last position stays (100, 100).
    Request("BtnPlain", {100, 150});  // x unchanged
    Request("BtnPlain", {150, 100});  // y unchanged
    EXPECT_TRUE(Shown());
    EXPECT_EQ(TExHint::LastPosition(), QPoint(100, 100));

    // Both coordinates change here, so the request is taken. Because a window is showing, the
    // request only hides it and the keyword label keeps its old text.
    Request("BtnOtherDetail", {150, 150});  // accepted while showing: hides, no new text
    EXPECT_FALSE(Shown());
    EXPECT_EQ(hint_->HintForm().Keyword->text(), "BtnWithDetail hint");
    Request("BtnOtherDetail", {160, 170});
    ASSERT_TRUE(Shown());
    EXPECT_EQ(hint_->HintForm().Keyword->text(), "BtnOtherDetail hint");
}

TEST_F(ExHintTest, DisplayTimeHidesUnlessTheMouseRestsOnTheWindow) {
    hint_->DisplayTime = 50;
    Request("BtnWithDetail", {100, 100});
    ASSERT_TRUE(Shown());
    // 250 ms leaves ample margin for the 50 ms display timer to fire.
    QTest::qWait(250);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(closed_, 1);

    Request("BtnWithDetail", {110, 110});
    ASSERT_TRUE(Shown());
    THintForm& form = hint_->HintForm();
    // The cursor is placed on the window and a move is sent to its border panel, so the component
    // sees the mouse resting on the window when the display time ends.
    QCursor::setPos(form.mapToGlobal(QPoint(5, 5)));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), form.mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.PanelBorder, &move);
    QTest::qWait(250);
    EXPECT_TRUE(Shown());
}

TEST_F(ExHintTest, CloseAndMoreButtons) {
    hint_->MoreButtonExist = true;
    bool hiddenFirst = false;
    QString moreKey;
    hint_->OnMoreClick = [&](QAbstractButton*, const QString& key) {
        // Records whether the window was already hidden when the callback ran, as it is while
        // CloseAfterMore keeps its default.
        hiddenFirst = !Shown();
        moreKey = key;
    };
    Request("BtnWithDetail", {100, 100});
    THintForm& form = hint_->HintForm();
    ASSERT_TRUE(form.MoreButton->isVisible());
    QTest::mouseClick(form.Closing, Qt::LeftButton);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(closed_, 1);

    Request("BtnWithDetail", {110, 110});
    QTest::mouseClick(form.MoreButton, Qt::LeftButton);
    EXPECT_TRUE(hiddenFirst);
    EXPECT_EQ(moreKey, "BtnWithDetail hint");

    hint_->CloseAfterMore = false;
    Request("BtnWithDetail", {120, 120});
    QTest::mouseClick(form.MoreButton, Qt::LeftButton);
    // With CloseAfterMore off, ">>" leaves the window open.
    EXPECT_TRUE(Shown());
}

TEST_F(ExHintTest, WindowNearTheScreenEdgeOpensOnTheOtherSideOfTheMouse) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With the mouse 5 pixels inside the bottom-right corner, the window opens to the left of and
    // above the mouse. For a 200 by 80 window with the mouse at (1019, 763), left is 1019 − 200 =
    // 819 and top is 763 + 20 − 80 − 40 = 663.
    const QPoint mouse = screen.bottomRight() - QPoint(5, 5);
    Request("BtnWithDetail", mouse);
    ASSERT_TRUE(Shown());
    const QRect window = hint_->HintForm().geometry();
    EXPECT_EQ(window.left(), mouse.x() - window.width());
    EXPECT_EQ(window.top(), mouse.y() + 20 - window.height() - 40);
}
