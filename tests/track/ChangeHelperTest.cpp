// The change tracker: what the user does to a watched control is reported with the control,
// what the program does to it is not; controls outside the watched panel and plain buttons say
// nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

#include "TestApp.h"
#include "widgets/ChangeHelper.h"

namespace {

// Builds a window whose watched panel holds every kind of control. A further line edit sits beside
// the panel in the window's layout, not inside it.
class ChangeHelperTest : public ::testing::Test {
protected:
    // App creates the one QApplication on the first call and never destroys it, so every case of
    // the suite shares it.
    static void SetUpTestSuite() { testsupport::App("track_helper_tests"); }

    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        panel_ = new QWidget;
        layout->addWidget(panel_);
        // The inner widget makes the controls grandchildren of panel_, so Watch has to reach below
        // the panel's direct children.
        auto* inner = new QWidget(panel_);  // controls one level down are watched too
        auto* panelLayout = new QVBoxLayout(panel_);
        panelLayout->addWidget(inner);
        auto* innerLayout = new QVBoxLayout(inner);
        edit_ = new QLineEdit;
        check_ = new QCheckBox("check");
        radio_ = new QRadioButton("radio");
        combo_ = new QComboBox;
        combo_->addItems({"a", "b", "c"});
        list_ = new QListWidget;
        list_->addItems({"x", "y"});
        slider_ = new QSlider(Qt::Horizontal);
        scroll_ = new QScrollBar(Qt::Horizontal);
        button_ = new QPushButton("write");
        toggle_ = new QToolButton;  // a photo window's toggle button
        // A checkable tool button; the tests expect its clicks to report nothing, like the plain
        // push button.
        toggle_->setCheckable(true);
        for (QWidget* w : std::initializer_list<QWidget*>{edit_, check_, radio_, combo_, list_, slider_,
                                                          scroll_, button_, toggle_})
            innerLayout->addWidget(w);
        // outside_ belongs to the window's layout, so watching panel_ never covers it.
        outside_ = new QLineEdit;
        layout->addWidget(outside_);
        // Shown so that QTest key and mouse events reach the controls.
        window_->show();

        // Keeps each reported sender in order, so tests can compare the exact sequence, duplicates
        // included.
        helper_.OnModified = [this](QObject* sender) { reported_.push_back(sender); };
    }

    std::unique_ptr<QWidget> window_;
    QWidget* panel_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QCheckBox* check_ = nullptr;
    QRadioButton* radio_ = nullptr;
    QComboBox* combo_ = nullptr;
    QListWidget* list_ = nullptr;
    QSlider* slider_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QPushButton* button_ = nullptr;
    QToolButton* toggle_ = nullptr;
    QLineEdit* outside_ = nullptr;
    TChangeHelper helper_;
    std::vector<QObject*> reported_;
};

}  // namespace

TEST_F(ChangeHelperTest, UserActionsReportTheirControlOnce) {
    helper_.Watch(panel_);
    struct Case {
        const char* What;
        QWidget* Control;
        std::function<void()> Act;
        // clang-format off
    } const cases[] = {
        {"typing", edit_, [this] { QTest::keyClick(edit_, Qt::Key_1); }},
        {"check box click", check_, [this] { QTest::keyClick(check_, Qt::Key_Space); }},
        {"radio button click", radio_, [this] { QTest::keyClick(radio_, Qt::Key_Space); }},
        {"list key", combo_, [this] { QTest::keyClick(combo_, Qt::Key_Down); }},
        {"list box click", list_,
         [this] {
             // The point is the centre of item 1's rectangle in viewport coordinates, so the click
             // changes the list's current row.
             QTest::mouseClick(list_->viewport(), Qt::LeftButton, {},
                               list_->visualItemRect(list_->item(1)).center());
         }},
        {"track bar key", slider_, [this] { QTest::keyClick(slider_, Qt::Key_Right); }},
        {"scroll bar key", scroll_, [this] { QTest::keyClick(scroll_, Qt::Key_Right); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        reported_.clear();
        c.Act();
        // Each user action must report its own control exactly once and no other.
        EXPECT_EQ(reported_, std::vector<QObject*>{c.Control});
    }
    // Each change reports again; the mark is the owner's to set.
    reported_.clear();
    // keyClicks types two characters, two separate edits, so two reports come back. The helper
    // never sets its own mark.
    QTest::keyClicks(edit_, "23");
    EXPECT_EQ(reported_.size(), 2u);
    EXPECT_FALSE(helper_.Modified());
}

TEST_F(ChangeHelperTest, ProgramChangesPlainButtonsAndUnwatchedControlsReportNothing) {
    helper_.Watch(panel_);
    // Everything from here up to the outside field is done by the program, or is a button click,
    // and none of it may report.
    edit_->setText("filled");
    check_->setChecked(true);
    radio_->setChecked(true);
    combo_->setCurrentIndex(2);
    list_->setCurrentRow(1);
    slider_->setValue(40);
    scroll_->setValue(40);
    QTest::mouseClick(button_, Qt::LeftButton);
    QTest::mouseClick(toggle_, Qt::LeftButton);
    QTest::keyClicks(outside_, "9");
    EXPECT_TRUE(reported_.empty());
}

TEST_F(ChangeHelperTest, MarkIsKeptAndResetByTheOwner) {
    // The callback sets the mark, as an owner would.
    helper_.OnModified = [this](QObject* sender) {
        reported_.push_back(sender);
        helper_.SetModified(true);
    };
    helper_.Watch(panel_);
    QTest::keyClicks(edit_, "1");
    EXPECT_TRUE(helper_.Modified());
    // A program change after the mark neither reports nor clears it; only SetModified(false) does.
    edit_->setText("after a write");
    helper_.SetModified(false);
    EXPECT_FALSE(helper_.Modified());
    QTest::keyClick(check_, Qt::Key_Space);
    EXPECT_TRUE(helper_.Modified());
}

TEST_F(ChangeHelperTest, ControlWatchedTwiceReportsTwice) {
    helper_.Watch(panel_);
    // check_ is now watched through the panel and on its own, and watches are not merged, so one
    // key press reports twice.
    helper_.Watch(check_);
    QTest::keyClick(check_, Qt::Key_Space);
    EXPECT_EQ(reported_, (std::vector<QObject*>{check_, check_}));
}
