// The gas injector test window offscreen against zefrosim with one slow injector: the test run
// with its grade and proposals, the copy into the stored corrections and their write, the
// watchdog's abort on a load change, the cold reducer, closing, and the lock.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "LoggedFrame.h"
#include "SimProcess.h"
#include "TestApp.h"
#include "comm/SharedPort.h"
#include "diagnostics/ui/InjectorTestWindow.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"
#include "widgets/Dialogs.h"

namespace {

QApplication& App() { return testsupport::App("injector_test_window_tests"); }

// A request as the simulator logs it.
std::string Frame(std::initializer_list<int> bytes) { return testsupport::LoggedRequest(bytes); }

// The request the tests expect once Start is clicked; kStop is the one expected after an abort, or
// after Yes to the running-test question on closing. The bytes are compared as the simulator logs
// them and are not decoded here.
const std::string kStart = Frame({0xC0, 0x92, 0x0F});
const std::string kStop = Frame({0xC0, 0x20, 0x00});

// Each test starts its own simulator process. Its log and state files are named by the process id
// and deleted in TearDown. Every modal dialog is answered by the fixture, which records the
// dialog's text in asked.
class InjectorTestWindow : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // The answerer returns the answer field, which is Cancel unless a test changes it. Tests
        // that need a different answer for each question install their own answerer.
        dialogs::SetDialogAnswerer([this](const dialogs::TDialogRequest& r) {
            asked.push_back(r.Text.toStdString());
            return answer;
        });
    }
    void TearDown() override {
        // The window is built from *link in Open, so it is reset before the link. The answerer is
        // cleared because it captures this, so no later dialog can reach a dead fixture.
        window.reset();
        link.reset();
        dialogs::SetDialogAnswerer({});
        sim.Stop();
        for (const auto& f : {logPath, statePath}) ::unlink(f.c_str());
    }
    // Four injectors, the third slow; the table holds 2, -3, 0, 5 and a stray 7 beyond them.
    void Start(std::vector<std::string> extra = {"--warm"}) {
        const std::string base = ::testing::TempDir() + "zefrosim-injtest-" + std::to_string(::getpid());
        logPath = base + ".log";
        statePath = base + ".ini";
        // Eight stored values, of which only the first four belong to injectors. The fifth value,
        // 7, must show as 0 (see the check of Table() in the first test).
        std::ofstream(statePath) << "[injectors]\ntable = 2 -3 0 5 7 0 0 0\n";
        // The default extra argument is --warm; Start({}) leaves it out, so the reducer is cold.
        // The efficiency list gives four injectors, with the third at 0.85.
        std::vector<std::string> args{"--no-pace", "--log",    logPath, "--state",
                                      statePath,   "--engine", "idle",  "--injector-efficiency",
                                      "1,1,0.85,1"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        data = TZefroData{};
        manager.Link.LinkOk = false;
        // LinkOk is cleared first, so Connect begins from an unlinked state.
        ASSERT_TRUE(session::Connect(manager, 1));
        manager.ReadLockState();
        link = std::make_unique<session::TLink>(port, manager);
    }
    void Open() {
        // The mark is taken before the window exists, so the first Requests() returns exactly what
        // the window sends while opening.
        mark = LogLines().size();
        window = std::make_unique<TFormInjTest>(*link);
        window->show();
        QApplication::processEvents();
    }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::ifstream in(logPath);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The requests since the last mark.
    std::vector<std::string> Requests() {
        // The link is synced before the log is read. Only lines beginning "> " count as requests.
        // Moving mark to the end means each call returns only requests logged since the previous
        // call.
        link->Sync();
        std::vector<std::string> out;
        const auto lines = LogLines();
        for (size_t i = mark; i < lines.size(); ++i)
            if (lines[i].rfind("> ", 0) == 0) out.push_back(lines[i]);
        mark = lines.size();
        return out;
    }
    static bool Has(const std::vector<std::string>& requests, const std::string& frame) {
        return std::find(requests.begin(), requests.end(), frame) != requests.end();
    }
    // Polls every 50 ms with qWait, which also runs the window's timers. done() is checked once
    // more after the deadline, so a success in the last interval still counts.
    bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QTest::qWait(50);
        return done();
    }
    template <typename T>
    T* Child(const QString& name) {
        auto* child = window->findChild<T*>(name);
        // A missing child is reported by name, but the test goes on.
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }
    QLabel* Result() { return Child<QLabel>(QStringLiteral("LblTestResult")); }
    std::vector<int> Table() {
        std::vector<int> v;
        for (int i = 1; i <= 8; ++i)
            v.push_back(Child<QSpinBox>(QStringLiteral("UpDCorrGasInj%1").arg(i))->value());
        return v;
    }
    std::vector<std::string> Proposals() {
        std::vector<std::string> v;
        for (int i = 1; i <= 4; ++i)
            v.push_back(
                Child<QLineEdit>(QStringLiteral("EdtCalculatedCorrCyl%1").arg(i))->text().toStdString());
        return v;
    }
    // A bold write button is the window's mark for a table changed but not yet written.
    bool WriteHighlighted() { return Child<QPushButton>(QStringLiteral("BtBWriteGasInjTab"))->font().bold(); }
    // Starts the test and waits for the controller's results.
    void RunTest() {
        window->BtnStartTestClick();
        EXPECT_TRUE(window->InjTestRunning());
        ASSERT_TRUE(WaitFor([this] { return !Result()->isHidden(); })) << "the test ends with a result";
    }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::unique_ptr<session::TLink> link;
    std::unique_ptr<TFormInjTest> window;
    std::string logPath, statePath;
    size_t mark = 0;
    std::vector<std::string> asked;
    dialogs::EModalResult answer = dialogs::EModalResult::Cancel;
};

TEST_F(InjectorTestWindow, OneSlowInjectorIsGradedCopiedIntoTheTableAndWritten) {
    Start();
    Open();
    // The requests the window sends on opening, compared in order.
    EXPECT_EQ(Requests(), (std::vector<std::string>{Frame({0xC0, 0x93, 0x00}), Frame({0xC0, 0x90, 0x00}),
                                                    Frame({0xC0, 0x91, 0x00}), Frame({0xC0, 0x53, 0x05}),
                                                    Frame({0xC0, 0x40, 0x24})}));
    // The stored fifth value, 7, shows as 0, since the simulator has four injectors.
    EXPECT_EQ(Table(), (std::vector<int>{2, -3, 0, 5, 0, 0, 0, 0})) << "injectors 1 to 4 of the table";
    // Only the first four mask boxes are checked, one for each injector.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(Child<QCheckBox>(QStringLiteral("ChBTestActiveCylinderMask%1").arg(i))->isChecked(),
                  i <= 4);
    EXPECT_FALSE(Child<QSpinBox>(QStringLiteral("UpDCorrGasInj5"))->isEnabled());
    EXPECT_TRUE(Result()->isHidden());

    window->BtnStartTestClick();
    const auto started = Requests();
    EXPECT_TRUE(Has(started, kStart));
    EXPECT_TRUE(Has(started, Frame({0xC0, 0x22, 0x22}))) << "the watchdog's reference";
    EXPECT_EQ(Child<QPushButton>(QStringLiteral("BtnStartTest"))->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(Child<QProgressBar>(QStringLiteral("GaugeInjTest"))->isHidden());
    EXPECT_FALSE(Child<QWidget>(QStringLiteral("PnlActiveCylindersMask"))->isEnabled());
    // The result label stays hidden until the controller's results arrive.
    ASSERT_TRUE(WaitFor([this] { return !Result()->isHidden(); }));

    EXPECT_EQ(Result()->text().toStdString(), "Wtryskiwacze gazowe wymagają korekty.");
    // Only the slow third injector gets a proposal. The chart's entries are 10 for a full injector
    // and 1000/118 for the slow one. 10 divided by 1000/118 is 1.18, which the window shows as
    // 18%.
    EXPECT_EQ(Proposals(), (std::vector<std::string>{"0%", "0%", "18%", "0%"}));
    const auto* chart = window->findChild<TInjTestChart*>(QStringLiteral("ChartGasEfficiencyTest"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->Count(), 4);
    EXPECT_DOUBLE_EQ(chart->Series1()[2], 1000.0 / 118);
    EXPECT_DOUBLE_EQ(chart->Series1()[0], 10.0);
    EXPECT_EQ(Child<QPushButton>(QStringLiteral("BtnStartTest"))->text(), QStringLiteral("Start"));
    EXPECT_FALSE(window->InjTestRunning());

    // The proposal adds to the stored value; nothing is sent until the write.
    Requests();
    window->BtBCopyCorrToDeviceClick();
    // The copy adds the proposal to the stored value: 0 + 18 = 18. The other entries are
    // untouched.
    EXPECT_EQ(Table(), (std::vector<int>{2, -3, 18, 5, 0, 0, 0, 0}));
    EXPECT_TRUE(WriteHighlighted());
    EXPECT_TRUE(window->BtBWriteGasInjTabClick());
    const auto written = Requests();
    // The payload carries the four values as single bytes, with -3 as 0xFD and 18 as 0x12,
    // followed by four zeros.
    EXPECT_TRUE(Has(written, Frame({0xC0, 0x94, 0x02, 0xFD, 0x12, 0x05, 0, 0, 0, 0})))
        << "the other injectors keep their values; beyond the four, zeros";
    EXPECT_FALSE(WriteHighlighted());

    // Copied again the sum leaves the table's range: it stops at 20. Zero clears all eight.
    window->BtBCopyCorrToDeviceClick();
    // 18 + 18 = 36 lies outside the spin box's range, so the value stops at 20.
    EXPECT_EQ(Table(), (std::vector<int>{2, -3, 20, 5, 0, 0, 0, 0}));
    window->BtBClearGasInjCorrTabClick();
    EXPECT_EQ(Table(), std::vector<int>(8, 0));
    // Neither the copy nor the clear sent anything.
    EXPECT_TRUE(Requests().empty());
    window->BtBReadGasInjCorrTabClick();
    // Reading back gives the written 18, not the unwritten 20 or the cleared zeros, and it drops
    // the highlight.
    EXPECT_EQ(Table(), (std::vector<int>{2, -3, 18, 5, 0, 0, 0, 0})) << "what was written";
    EXPECT_FALSE(WriteHighlighted());
}

TEST_F(InjectorTestWindow, ALoadChangeDuringTheTestStopsItWithTheWarning) {
    // The simulator option brings a load change during the test, and the watchdog must catch it.
    Start({"--warm", "--injector-test-load", "1"});
    Open();
    window->BtnStartTestClick();
    ASSERT_TRUE(window->InjTestRunning());
    ASSERT_TRUE(WaitFor([this] { return !asked.empty(); }));
    EXPECT_EQ(asked,
              (std::vector<std::string>{
                  "UWAGA!!! Test zostal przerwany z powodu \r\nwykrycia znacznej zmiany obciążenia."}));
    const auto requests = Requests();
    // The stop is searched for only after the start, so a stop sent before the start would not
    // satisfy the check.
    const auto start = std::find(requests.begin(), requests.end(), kStart);
    ASSERT_NE(start, requests.end());
    EXPECT_TRUE(std::find(start, requests.end(), kStop) != requests.end());
    EXPECT_FALSE(window->InjTestRunning());
    EXPECT_TRUE(Result()->isHidden()) << "stopped before the results";
}

TEST_F(InjectorTestWindow, ACoolReducerRefusesTheStart) {
    // Without --warm the reducer is cold. The refusal comes before any start request.
    Start({});
    Open();
    window->BtnStartTestClick();
    EXPECT_EQ(asked,
              (std::vector<std::string>{"Temperatura reduktora jest niższa niż 60 °C. Spróbuj ponownie."}));
    EXPECT_FALSE(Has(Requests(), kStart));
    EXPECT_FALSE(window->InjTestRunning());
}

TEST_F(InjectorTestWindow, ClosingAsksWhileRunningAndAboutAChangedTable) {
    Start();
    Open();
    window->BtnStartTestClick();
    Requests();
    // No to the running-test question keeps the window open and sends no stop.
    answer = dialogs::EModalResult::No;
    window->BtnCloseClick();
    EXPECT_EQ(asked.size(), 1u) << "the running test";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Has(Requests(), kStop));
    window->close();
    EXPECT_TRUE(window->isVisible()) << "only Zamknij closes it";

    // Yes stops the test; the changed table is asked about next: Cancel keeps the window.
    window->BtBCopyCorrToDeviceClick();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Child<QSpinBox>(QStringLiteral("UpDCorrGasInj1"))->setFocus();
    QTest::keyClick(Child<QSpinBox>(QStringLiteral("UpDCorrGasInj1")), Qt::Key_Up);
    ASSERT_TRUE(window->Modified());
    asked.clear();
    int step = 0;
    dialogs::SetDialogAnswerer([&](const dialogs::TDialogRequest& r) {
        asked.push_back(r.Text.toStdString());
        // The first question, about the running test, gets Yes; the second, about the changed
        // table, gets Cancel.
        return step++ == 0 ? dialogs::EModalResult::Yes : dialogs::EModalResult::Cancel;
    });
    window->BtnCloseClick();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(Has(Requests(), kStop));
    EXPECT_TRUE(window->isVisible());

    // No closes without writing.
    dialogs::SetDialogAnswerer([](const dialogs::TDialogRequest&) { return dialogs::EModalResult::No; });
    // No to every question closes the window, and no request with the write prefix (C0 94) is
    // sent.
    window->BtnCloseClick();
    EXPECT_FALSE(window->isVisible());
    const auto closing = Requests();
    EXPECT_FALSE(std::any_of(closing.begin(), closing.end(),
                             [](const std::string& f) { return f.rfind("> C0 94", 0) == 0; }));
}

TEST_F(InjectorTestWindow, OpensModallyWithTheMainWindowHiddenMeanwhile) {
    Start();
    QWidget main;
    main.show();
    bool mainShown = true, shown = false;
    QString title;
    // Open is modal and does not return until the form closes. The timer fires inside its event
    // loop, records what is visible and closes the form.
    QTimer::singleShot(300, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TFormInjTest*>(w); form && form->isVisible()) {
                shown = true;
                title = form->windowTitle();
                mainShown = main.isVisible();
                form->BtnCloseClick();
            }
    });
    TFormInjTest::Open(*link, &main);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(mainShown);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Test wtryskiwaczy gazowych - "))) << title.toStdString();
    EXPECT_TRUE(main.isVisible()) << "shown again";
    // After Open returns, no dialog is left under the main window.
    EXPECT_EQ(main.findChild<QDialog*>(), nullptr) << "freed";
}

TEST_F(InjectorTestWindow, ALockedControllerOpensNothing) {
    Start({"--warm", "--locked"});
    QWidget main;
    main.show();
    // The mark is taken before Open, so Requests() shows that a locked controller got nothing from
    // the window.
    mark = LogLines().size();
    TFormInjTest::Open(*link, &main);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.findChild<QDialog*>(), nullptr);
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
