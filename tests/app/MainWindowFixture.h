#pragma once
// The main window against the simulated controller: a fresh program's globals, the simulator on a
// link path, the window opened on it with the test driving the ticks, and every message box
// answered by the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ProgramGlobals.h"
#include "SimProcess.h"
#include "TestApp.h"
#include "WindowTest.h"
#include "app/FMain.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"
#include "widgets/PageControl.h"

namespace testsupport {

using dialogs::EModalResult;
using dialogs::TDialogRequest;

class MainWindowFixture : public WindowTest {
protected:
    static void SetUpTestSuite() { testsupport::App("app_window_tests"); }

    void SetUp() override {
        WindowTest::SetUp();
        testsupport::ResetProgramGlobals();
        const std::string stem = "/tmp/zefro-app-test-" + std::to_string(::getpid());
        link_ = stem + "-link";
        log_ = stem + ".log";
        std::remove(log_.c_str());
    }

    void TearDown() override {
        window_.reset();
        lang::SetProvider({});
        sim_.Stop();
        testsupport::ResetProgramGlobals();
        std::remove(link_.c_str());
        std::remove(log_.c_str());
        WindowTest::TearDown();
    }

    // paced: the simulator answers in the line's own time, as a controller does.
    void StartSim(std::vector<std::string> args, bool paced = false) {
        if (!paced) args.push_back("--no-pace");
        args.insert(args.end(), {"--link", link_});
        std::string error;
        ASSERT_TRUE(sim_.Start(ZEFROSIM_PATH, args, error)) << error;
    }

    // Opens the window on the simulator's link; the test drives the ticks itself.
    TFormMain& Open(QStringList args = {}) {
        args << "--port" << QString::fromStdString(link_);
        window_ = std::make_unique<TFormMain>(args);
        window_->show();
        window_->Timerek()->stop();
        window_->StartConnection();
        window_->Link().Sync();
        return *window_;
    }

    // A settings dump of the simulator (--dump), each line prefixed by its section ("[bytes]3 = 2").
    static std::set<std::string> ReadSettingsDump(const std::string& path) {
        std::set<std::string> lines;
        std::ifstream in(path);
        std::string section;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind('[', 0) == 0)
                section = line;
            else
                lines.insert(section + line);
        }
        return lines;
    }

    bool Hidden(const char* name) const { return window_->findChild<QWidget*>(name)->isHidden(); }
    QString Text(const char* name) const { return window_->findChild<QLabel*>(name)->text(); }
    QAction* Item(const char* name) const { return window_->findChild<QAction*>(name); }
    bool TabShown(const char* name) const { return window_->PgCMain()->SheetVisible(window_->Sheet(name)); }

    sim::SimProcess sim_;
    std::string link_;
    std::string log_;
    std::unique_ptr<TFormMain> window_;
};

}  // namespace testsupport
