#pragma once
// Oxel's pages against the simulated controller: zefrosim (firmware 13) on a pseudo-terminal with
// its frame log, a real link over the shared port, the page shown offscreen with the test driving
// the ticks, every message box answered by the test and every file chosen by it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LoggedFrame.h"
#include "SimProcess.h"
#include "TestApp.h"
#include "WindowTest.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "legacy/link/OxelLink.h"
#include "legacy/pages/OxelPage.h"
#include "widgets/Dialogs.h"

namespace oxeltest {

using dialogs::EModalResult;
using dialogs::TDialogRequest;

class PagesFixture : public testsupport::WindowTest {
protected:
    static void SetUpTestSuite() { testsupport::App("oxel_pages_tests"); }

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        log_ = folder_.filePath(QStringLiteral("frames.log")).toStdString();
    }

    void TearDown() override {
        link_.reset();
        port_.Close();
        sim_.Stop();
        WindowTest::TearDown();
    }

    // The simulator with the arguments (firmware 13, unpaced, logging frames) and a link to it,
    // connected by a first tick.
    void Connect(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--fw", "13", "--no-pace", "--log", log_});
        std::string error;
        ASSERT_TRUE(sim_.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port_);
        port_.SetDevicePath(sim_.PortPath());
        link_ = std::make_unique<oxel::TLink>(port_, manager_);
        link_->Run([](oxel::TJobContext& c) { c.Session.Port().Open(); });
        ASSERT_TRUE(link_->TickNow({}).JustConnected);
    }

    // A state file in the test's folder.
    std::string StateFile(const std::string& text) {
        const std::string path = folder_.filePath(QStringLiteral("state.ini")).toStdString();
        std::ofstream(path) << text;
        return path;
    }

    // One tick with the page's plan, handed to the page as the window does.
    oxel::TTickResult Tick(oxel::TOxelPage& page, bool shown = true) {
        const oxel::TTickResult result = link_->TickNow(page.Plan());
        page.Tick(result, link_->Snapshot(), shown);
        return result;
    }

    // The requests of the frame log so far ("> C0 ..." lines).
    std::vector<std::string> Requests() const { return testsupport::LoggedRequests(log_); }
    // How many requests of the log begin with prefix ("> C0 11").
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& line : Requests()) n += line.rfind(prefix, 0) == 0;
        return n;
    }

    QTemporaryDir folder_;
    std::string log_;
    sim::SimProcess sim_;
    TComMultiPort port_;
    oxel::TZefroData data_;
    oxel::TDataManager manager_{port_, data_};
    std::unique_ptr<oxel::TLink> link_;
};

}  // namespace oxeltest
