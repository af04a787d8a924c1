// The working-pressure window offscreen against zefrosim: the item of the controller's value on
// opening, "Zaakceptuj i kontynuuj" writing the selected item, and "Wyznacz" with the question, the
// measured item in the list and the warning for a pressure below the list; the Model2 page's
// "Wyznacz".

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "TestApp.h"
#include "calibration/ui/Model2Page.h"
#include "comm/SharedPort.h"
#include "config/ui/WorkingPressureWindow.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"
#include "widgets/Dialogs.h"

namespace {

using Requests = std::vector<std::string>;

// Each test starts the simulator from a state file, connects, reads byte parameter 30 into the
// record and shows the window. Dialogs never appear: the answerer records each question's text in
// asked and replies with answer. Since() returns only the requests sent after mark.
class WorkPressureWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::App("config_workpressure_window_tests");
        // The answerer reads answer on every question, so a test may change it between clicks, as
        // the second half of DetermineAsksThenMeasuresIntoTheList does with No.
        dialogs::SetDialogAnswerer([this](const dialogs::TDialogRequest& r) {
            asked.push_back(r.Text.toStdString());
            // The wait cursor is up only after the installer said yes.
            cursorWhileAsked = QApplication::overrideCursor() != nullptr;
            return answer;
        });
    }
    // The window is destroyed before the link it was built on, and both before the simulator
    // stops. Resetting the answerer to an empty function keeps later tests from reaching this
    // fixture.
    void TearDown() override {
        window.reset();
        link.reset();
        dialogs::SetDialogAnswerer({});
        sim.Stop();
        for (const auto& f : {logPath, statePath}) ::unlink(f.c_str());
    }
    // Revision D, the working pressure 1.20 bar (123) and the reducer at reducerBar.
    void Start(int workPress, double reducerBar = 1.2) {
        // The process id in the name keeps two test processes from sharing the simulator's log and
        // state files.
        const std::string base = ::testing::TempDir() + "zefrosim-wpwindow-" + std::to_string(::getpid());
        logPath = base + ".log";
        statePath = base + ".ini";
        // The state file sets byte 30 to the stored working pressure and the reducer pressure the
        // simulator measures. For example, Start(123, 0.4) writes "30 = 123" and "reducer_bar =
        // 0.4".
        std::ofstream(statePath) << "[bytes]\n30 = " << workPress
                                 << "\n[engine]\nmode = idle\nwarm = 1\nreducer_bar = " << reducerBar << "\n";
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH,
                              {"--no-pace", "--rev", "D", "--log", logPath, "--state", statePath}, error))
            << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        ASSERT_TRUE(session::Connect(manager, 1));
        link = std::make_unique<session::TLink>(port, manager);
        // The record holds the controller's working pressure, as the configuration read leaves it.
        link->Run([](session::TJobContext& c) { return c.Manager().ReadByteParam(30); });
        window = std::make_unique<TFormWorkingPressure>(*link);
        window->show();
        // Requests from the connection and this first read are counted here, so Since() reports
        // only what the window sends.
        mark = Logged().size();
    }
    Requests Logged() const {
        std::ifstream in(logPath);
        Requests requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5, line.size() - 5 - 3));
        return requests;
    }
    Requests Since() {
        link->Sync();
        const Requests all = Logged();
        // The min keeps begin() + mark within the log if it holds fewer lines than mark.
        Requests got(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
        mark = all.size();
        return got;
    }
    QComboBox* List() { return window->findChild<QComboBox*>(QStringLiteral("CmBWorkPressure")); }
    QString Selected() { return List()->currentText(); }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::unique_ptr<session::TLink> link;
    std::unique_ptr<TFormWorkingPressure> window;
    std::string logPath, statePath;
    size_t mark = 0;
    std::vector<std::string> asked;
    bool cursorWhileAsked = false;
    dialogs::EModalResult answer = dialogs::EModalResult::Yes;
};

// A stored 123 is the list's "1,20". Picking "0,90" and accepting writes one request, "08 1E 5E":
// byte 0x1E (30) set to 0x5E (94). The window then closes as accepted, and the record holds 94.
TEST_F(WorkPressureWindowFixture, OpensOnTheControllersItemAndAcceptWritesTheSelectedOne) {
    Start(123);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->count(), 14);
    EXPECT_EQ(Selected(), QStringLiteral("1,20"));
    EXPECT_TRUE(window->findChild<QPushButton*>(QStringLiteral("BtnWorkPressContinue"))->isHidden());

    List()->setCurrentIndex(2);  // "0,90", stored as 94
    window->findChild<QPushButton*>(QStringLiteral("BtnWorkPressAccept"))->click();
    EXPECT_EQ(Since(), Requests{"08 1E 5E"});
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(link->Record().WorkPress, 94);
}

// 100 is not the stored value of any item, so the list shows no selection rather than a
// neighbouring one.
TEST_F(WorkPressureWindowFixture, AValueOutsideTheListSelectsNothing) {
    Start(100);
    EXPECT_EQ(List()->currentIndex(), -1);
}

// With Yes to the one question, the exchange starts with "20 02" and ends with "20 05". Just
// before that end, the measured value is written as "08 1E 71" (113), which the list shows as
// "1,10". The wait cursor is neither up during the question nor left up afterwards.
TEST_F(WorkPressureWindowFixture, DetermineAsksThenMeasuresIntoTheList) {
    Start(151);
    EXPECT_TRUE(window->BtnWorkPressDetermineClick());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(cursorWhileAsked);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Selected(), QStringLiteral("1,10"));
    EXPECT_EQ(link->Record().WorkPress, 113);
    const Requests got = Since();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.front(), "20 02");
    EXPECT_EQ(got[got.size() - 2], "08 1E 71");
    EXPECT_EQ(got.back(), "20 05");

    // No to the question: the controller stays where it was asked, the list as it was.
    answer = dialogs::EModalResult::No;
    // Item 8 is "1,50". After No, only "20 02" goes out, no write follows, and the selection stays
    // as it was.
    List()->setCurrentIndex(8);
    EXPECT_FALSE(window->BtnWorkPressDetermineClick());
    EXPECT_EQ(Since(), Requests{"20 02"});
    EXPECT_EQ(Selected(), QStringLiteral("1,50"));
}

// A reducer at 0.4 bar measures below the lowest item. A second question carries the warning, the
// first item "0,70" is selected, and it is written as "08 1E 4C". The click still returns false.
TEST_F(WorkPressureWindowFixture, APressureBelowTheListTakesTheFirstItemWithTheWarning) {
    Start(123, 0.4);
    EXPECT_FALSE(window->BtnWorkPressDetermineClick());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], "Ciśnienie robocze jest za niskie.");
    EXPECT_EQ(Selected(), QStringLiteral("0,70"));
    const Requests got = Since();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], "08 1E 4C");
}

// Since() at the start drops what the page's construction sent. The runner hook takes the place of
// showing the window. It sees the determined "1,10", picks item 5 ("1,20") and accepts. So the
// requests run "08 1E 71", "20 05", then "08 1E 7B" (123), and the page's own list follows the
// window's choice.
TEST_F(WorkPressureWindowFixture, TheModel2PagesButtonDeterminesAndShowsTheWindow) {
    Start(151);
    TModel2Page page(*link);
    auto* button = page.findChild<QPushButton*>(QStringLiteral("BtnConfWorkPressure"));
    auto* list = page.findChild<QComboBox*>(QStringLiteral("CmBConfWorkPressure"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Wyznacz"));
    Since();
    // The determined value is offered in the window; the installer takes "1,20" there instead.
    QString offered;
    config::SetWorkPressureWindowRunner([&](TFormWorkingPressure& shown) {
        auto* windowList = shown.findChild<QComboBox*>();
        offered = windowList->currentText();
        windowList->setCurrentIndex(5);
        shown.BtnWorkPressAcceptClick();
    });
    button->click();
    // Clearing the runner restores the normal showing of the window for later tests.
    config::SetWorkPressureWindowRunner({});
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(offered, QStringLiteral("1,10"));
    EXPECT_EQ(list->currentText(), QStringLiteral("1,20"));
    const Requests got = Since();
    const auto determined = std::find(got.begin(), got.end(), "08 1E 71");
    ASSERT_NE(determined, got.end());
    ASSERT_LT(determined + 2, got.end());
    EXPECT_EQ(determined[1], "20 05");
    EXPECT_EQ(determined[2], "08 1E 7B");
}

}  // namespace
