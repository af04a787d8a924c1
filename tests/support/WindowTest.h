#pragma once
// What the window tests' fixtures share: every message box the code under test shows is answered
// by the test (answer_, Ok while it is unset) and kept in shown_ in order, and WaitFor lets the
// window's thread run until a condition holds. A fixture that overrides SetUp or TearDown calls
// these first and last.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <vector>

#include "widgets/Dialogs.h"

namespace testsupport {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialogs::SetDialogAnswerer([this](const dialogs::TDialogRequest& r) {
            shown_.push_back(r);
            return answer_ ? answer_(r) : dialogs::EModalResult::Ok;
        });
    }

    void TearDown() override { dialogs::SetDialogAnswerer({}); }

    // Processes the window's events until done() holds; false when ms pass first.
    static bool WaitFor(const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    std::vector<dialogs::TDialogRequest> shown_;
    std::function<dialogs::EModalResult(const dialogs::TDialogRequest&)> answer_;
};

}  // namespace testsupport
