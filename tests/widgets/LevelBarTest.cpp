// A bar repaints only the columns whose colour changes: after any run of values the screen must
// show exactly what a whole repaint draws.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "TestApp.h"
#include "widgets/LevelBar.h"

namespace {

QApplication& App() { return testsupport::App("widgets_bar_tests"); }

TEST(LevelBar, ValueChangesLeaveTheScreenAsAWholeRepaintWould) {
    App();
    QWidget window;
    window.resize(200, 40);
    auto* bar = new TLevelBar(&window);
    bar->setGeometry(10, 10, 150, 18);
    bar->setMaximum(1000);
    bar->SetFillColor(QColor(200, 0, 0));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Up, down, within one column, to both ends, beyond the maximum and below zero.
    const int values[] = {500, 200, 201, 1000, 0, 999, 1, 5000, -3, 333};
    for (int value : values) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        QApplication::processEvents();
        const QImage onScreen =
            window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QImage whole(window.size(), QImage::Format_RGB32);
        window.render(&whole);
        EXPECT_EQ(onScreen.copy(bar->geometry()), whole.copy(bar->geometry()));
    }
}

}  // namespace
