#pragma once
// Oxel's main window against the simulated previous-generation controller: the simulator on a link
// path with its frame log, the window opened on it with the test driving the ticks, and every
// message box answered by the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LoggedFrame.h"
#include "SimProcess.h"
#include "TestApp.h"
#include "WindowTest.h"
#include "comm/SharedPort.h"
#include "legacy/ui/FMainOxel.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"

namespace oxeltest {

using dialogs::EModalResult;
using dialogs::TDialogRequest;

class OxelWindowFixture : public testsupport::WindowTest {
protected:
    static void SetUpTestSuite() { testsupport::App("oxel_window_tests"); }

    void SetUp() override {
        WindowTest::SetUp();
        SharedPort().Close();
        SharedPort().SetDevicePath({});
        const std::string stem = "/tmp/oxel-ui-test-" + std::to_string(::getpid());
        link_ = stem + "-link";
        log_ = stem + ".log";
        // A settings folder of the test's own: cases run side by side and each writes its file.
        config_ = stem + "-config";
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_));
        std::remove(log_.c_str());
    }

    void TearDown() override {
        window_.reset();
        sim_.Stop();
        SharedPort().Close();
        SharedPort().SetDevicePath({});
        LM().SetCurrentCode("PL");
        std::remove(link_.c_str());
        std::remove(log_.c_str());
        std::filesystem::remove_all(config_);
        WindowTest::TearDown();
    }

    // The simulator of a previous-generation controller (or of firmware) with its frame log.
    void StartSim(std::vector<std::string> args = {}, const char* firmware = "13") {
        args.insert(args.begin(), {"--fw", firmware});
        args.insert(args.end(), {"--no-pace", "--link", link_, "--log", log_});
        std::string error;
        ASSERT_TRUE(sim_.Start(ZEFROSIM_PATH, args, error)) << error;
    }

    // Opens the window on the simulator's link and lets its start-up connection finish; the test
    // drives the ticks itself.
    // screen: the screen's size the start's check sees (empty: the real one).
    TFormMainOxel& Open(QStringList args = {}, QSize screen = {}) {
        args << "--port" << QString::fromStdString(link_);
        window_ = std::make_unique<TFormMainOxel>(args);
        window_->Timerek()->stop();
        if (screen.isValid()) window_->ScreenSize = [screen] { return screen; };
        window_->show();
        window_->Link().Sync();
        QApplication::processEvents();  // the first show's version check
        window_->Timerek()->stop();
        return *window_;
    }

    // Ticks until the link is up and the record filled (a reconnection brings it).
    void Connect() {
        for (int i = 0; i < 5 && !window_->LinkOk(); ++i) window_->TimerekTimer();
        window_->TimerekTimer();
        ASSERT_TRUE(window_->LinkOk());
        ASSERT_EQ(window_->Link().Record().Version, 0x13);
    }

    // The requests of the frame log ("> C0 04 ..."), in order.
    std::vector<std::string> Requests() const { return testsupport::LoggedRequests(log_); }

    sim::SimProcess sim_;
    std::string link_;
    std::string log_;
    std::string config_;
    std::unique_ptr<TFormMainOxel> window_;
};

}  // namespace oxeltest
