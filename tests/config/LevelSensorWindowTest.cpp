// The level-sensor window offscreen against zefrosim: what opening reads and shows by sensor type,
// the frames "Zapisz" and the factory button send, the closing question, the live level, and the
// configuration page's button that opens it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "LoggedFrame.h"
#include "SimProcess.h"
#include "TestApp.h"
#include "comm/SharedPort.h"
#include "config/ui/ConfigPage.h"
#include "config/ui/LevelSensorWindow.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"
#include "widgets/Dialogs.h"

namespace {

// Called first in SetUp, so a QApplication exists before any window or page widget is built.
QApplication& App() { return testsupport::App("config_levelsensor_tests"); }

// A request as the simulator logs it.
std::string Frame(std::initializer_list<int> bytes) { return testsupport::LoggedRequest(bytes); }

// Thresholds in the controller: set 1 at 100..103, set 2 at 104..107 (slider 0 first).
constexpr const char* kThresholds = "[memory]\n100 = 0A 32 64 96 0F 50 A0 F0\n";

// Each test runs Start to launch zefrosim with a state file, connect and build the link, then Open
// to build and show the window. Cases in a loop reset window and link and stop the simulator
// themselves before the next Start, because Start reuses these members.
class LevelSensorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // Every question the window asks is recorded in asked and answered with answer, which
        // stays Cancel unless a test sets it before the action that asks.
        dialogs::SetDialogAnswerer([this](const dialogs::TDialogRequest& r) {
            asked.push_back(r.Text.toStdString());
            return answer;
        });
    }
    void TearDown() override {
        // Window, page and link are destroyed before the simulator stops, so nothing they do while
        // closing reaches a port whose other end is gone.
        window.reset();
        page.reset();
        link.reset();
        // An empty answerer is installed so later tests never call into this destroyed fixture
        // through its captured this.
        dialogs::SetDialogAnswerer({});
        sim.Stop();
        for (const auto& f : {logPath, statePath}) ::unlink(f.c_str());
    }
    // Firmware 30 keeps the sensor type in byte 33 and the LED colour in byte 22.
    void Start(int reserveType, int panelLed = 0, int identByte4 = 0) {
        // The process id in the name keeps test processes running side by side from sharing a log
        // or a state file.
        const std::string base = ::testing::TempDir() + "zefrosim-levelsensor-" + std::to_string(::getpid());
        logPath = base + ".log";
        statePath = base + ".ini";
        // The state file is written before the simulator starts, so the controller comes up with
        // this sensor type, LED colour, ident byte 4 and both threshold sets.
        std::ofstream(statePath) << "[ident]\n4 = " << identByte4 << "\n[bytes]\n33 = " << reserveType
                                 << "\n22 = " << panelLed << "\n"
                                 << kThresholds;
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, {"--no-pace", "--log", logPath, "--state", statePath}, error))
            << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        // Data and link state are reset so each Start connects from scratch, even when a loop
        // calls it again on the same fixture.
        data = TZefroData{};
        manager.Link.LinkOk = false;
        ASSERT_TRUE(session::Connect(manager, 1));
        link = std::make_unique<session::TLink>(port, manager);
    }
    void Open() {
        window = std::make_unique<TFrmConfigLevelSensor>(*link);
        // The mark is taken before show, so the first Requests() after Open returns what the
        // window sent from here on, such as the three opening reads.
        mark = LogLines().size();
        window->show();
    }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::ifstream in(logPath);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The requests since the last mark.
    std::vector<std::string> Requests() {
        // Sync first, so requests the link still holds reach the log before it is read.
        link->Sync();
        std::vector<std::string> out;
        const auto lines = LogLines();
        for (size_t i = mark; i < lines.size(); ++i)
            if (lines[i].rfind("> ", 0) == 0) out.push_back(lines[i]);
        // Moving the mark to the end makes each call return only requests not yet seen.
        mark = lines.size();
        return out;
    }
    template <typename T>
    T* Child(const QString& name) {
        auto* child = window->findChild<T*>(name);
        // A missing child is reported under its object name; the test still goes on.
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }
    // The four sliders are named TrBKnfLSThreshold0_2 to TrBKnfLSThreshold3_2, and Sliders() reads
    // them in that order.
    QSlider* Slider(int n) { return Child<QSlider>(QStringLiteral("TrBKnfLSThreshold%1_2").arg(n)); }
    std::vector<int> Sliders() {
        std::vector<int> v;
        for (int n = 0; n < 4; ++n) v.push_back(Slider(n)->value());
        return v;
    }
    QPushButton* Save() { return Child<QPushButton>(QStringLiteral("BtnKnfLSSave")); }
    // A bold Save font is the only sign of highlighting these tests check.
    bool SaveHighlighted() { return Save()->font().bold(); }
    // What a user does: a page step on slider n and the other colour.
    void Edit(int n) {
        Slider(n)->setFocus();
        QTest::keyClick(Slider(n), Qt::Key_PageUp);
        QComboBox* colour = Child<QComboBox>(QStringLiteral("CmBKnfLSColorLedState"));
        // Index 0 becomes 1 and any other index moves up one, so a panel that starts at colour 0
        // ends on red (1) and the save writes 08 16 01.
        QTest::keyClick(colour, colour->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::unique_ptr<session::TLink> link;
    std::unique_ptr<TFrmConfigLevelSensor> window;
    std::unique_ptr<TConfigPage> page;
    std::string logPath, statePath;
    size_t mark = 0;
    std::vector<std::string> asked;
    dialogs::EModalResult answer = dialogs::EModalResult::Cancel;
};

// Types 1 and 2 show set 1 (0A 32 64 96, which is 10 50 100 150), type 3 shows set 2 (0F 50 A0 F0,
// which is 15 80 160 240), and type 0 hides the panel.
TEST_F(LevelSensorFixture, OpeningReadsTheLedAndBothSetsAndShowsTheTypesSet) {
    struct Case {
        int Type;
        bool PanelShown;
        std::vector<int> Sliders;
    };
    // clang-format off
    const Case cases[] = {
        {0, false, {1, 1, 1, 1}},          // the sliders keep their start
        {1, true,  {10, 50, 100, 150}},
        {2, true,  {10, 50, 100, 150}},
        {3, true,  {15, 80, 160, 240}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        Start(c.Type, 1);
        Open();
        // Every type reads the same three: byte 0x16 (22, the LED colour) and both sets, commands
        // 35 and 36.
        EXPECT_EQ(Requests(), (std::vector<std::string>{Frame({0xC0, 0x07, 0x16}), Frame({0xC0, 0x35, 0x00}),
                                                        Frame({0xC0, 0x36, 0x00})}));
        EXPECT_EQ(Child<QComboBox>(QStringLiteral("CmBKnfLSColorLedState"))->currentIndex(), 1);
        // Colour 1 from Start paints the LED panel pure red.
        EXPECT_EQ(Child<QFrame>(QStringLiteral("PnlKnfLSLedState"))->palette().color(QPalette::Window),
                  QColor(255, 0, 0));
        EXPECT_EQ(!Child<QWidget>(QStringLiteral("PnlFormFrmConfigLevelSensorTresholds"))->isHidden(),
                  c.PanelShown);
        EXPECT_EQ(Sliders(), c.Sliders);
        EXPECT_TRUE(Save()->isEnabled());
        EXPECT_FALSE(window->Modified());
        window.reset();
        link.reset();
        sim.Stop();
    }
}

TEST_F(LevelSensorFixture, ValueLabelsShowTheSlidersVoltage) {
    Start(1);
    Open();
    QLabel* label = Child<QLabel>(QStringLiteral("LblKnfLSThreshold2_2"));
    // The label shows position × 5 / 255 to two decimals: 128 gives 2.5098, so "2.51 V"; 1 gives
    // 0.0196, so "0.02 V".
    for (const auto& [position, text] : {std::pair{128, "2.51 V"}, {255, "5.00 V"}, {1, "0.02 V"}}) {
        Slider(2)->setValue(position);
        EXPECT_EQ(label->text().toStdString(), text);
    }
}

TEST_F(LevelSensorFixture, SaveWritesTheLedAndTheSetOfTheType) {
    struct Case {
        int Type;
        std::vector<std::string> Frames;  // after a page step up on slider 1 and the colour red
    };
    // The frames show the page step on slider 1 as +10: 50 becomes 60 in set 1 (command 37) and 80
    // becomes 90 in set 2 (command 38). Type 0 writes the LED alone.
    const Case cases[] = {
        {0, {Frame({0xC0, 0x08, 0x16, 0x01})}},
        {2, {Frame({0xC0, 0x08, 0x16, 0x01}), Frame({0xC0, 0x37, 10, 60, 100, 150, 0x00})}},
        {3, {Frame({0xC0, 0x08, 0x16, 0x01}), Frame({0xC0, 0x38, 15, 90, 160, 240, 0x00})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        Start(c.Type);
        Open();
        // Drops the opening reads, so only the save's writes are compared.
        Requests();
        EXPECT_FALSE(SaveHighlighted());
        Edit(1);
        EXPECT_TRUE(window->Modified());
        EXPECT_TRUE(SaveHighlighted());
        QTest::mouseClick(Save(), Qt::LeftButton);
        EXPECT_EQ(Requests(), c.Frames);
        EXPECT_FALSE(window->Modified());
        EXPECT_FALSE(SaveHighlighted());
        // Save writes and clears the modified state, but the window stays open.
        EXPECT_TRUE(window->isVisible());
        window.reset();
        link.reset();
        sim.Stop();
    }
}

TEST_F(LevelSensorFixture, FactoryButtonWritesTheFactoryLedAndSet) {
    struct Case {
        int Type, IdentByte4;
        int Led;
        std::vector<int> Sliders;
        std::string SetFrame;
    };
    // The first case gives its set frame as logged text, 15 2F 3D 48, which are the slider values
    // 21 47 61 72. The panel starts at the expected factory colour, so the edit's flip has to be
    // undone by the button.
    const Case cases[] = {
        {3, 19, 1, {21, 47, 61, 72}, "> C0 38 15 2F 3D 48 00 C1"},
        {1, 4, 0, {200, 143, 92, 40}, Frame({0xC0, 0x37, 200, 143, 92, 40, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        Start(c.Type, c.Led, c.IdentByte4);
        Open();
        Requests();
        // The edit comes first, so the factory values must replace unsaved changes and leave
        // Modified false.
        Edit(0);
        QTest::mouseClick(Child<QPushButton>(QStringLiteral("BtnKnfLSDefault")), Qt::LeftButton);
        EXPECT_EQ(Requests(), (std::vector<std::string>{Frame({0xC0, 0x08, 0x16, c.Led}), c.SetFrame}));
        EXPECT_EQ(Child<QComboBox>(QStringLiteral("CmBKnfLSColorLedState"))->currentIndex(), c.Led);
        EXPECT_EQ(Sliders(), c.Sliders);
        EXPECT_FALSE(window->Modified());
        window.reset();
        link.reset();
        sim.Stop();
    }
}

TEST_F(LevelSensorFixture, ClosingWithChangesAsksAndFollowsTheAnswer) {
    struct Case {
        dialogs::EModalResult Answer;
        bool StaysOpen;
        size_t Writes;
    };
    // Cancel keeps the window and its timer running. No closes without writing. Yes closes after
    // two writes for type 1: the LED (08) and set 1 (37).
    const Case cases[] = {
        {dialogs::EModalResult::Cancel, true, 0},
        {dialogs::EModalResult::No, false, 0},
        {dialogs::EModalResult::Yes, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Answer));
        Start(1);
        Open();
        Requests();
        Edit(3);
        const std::vector<int> edited = Sliders();
        answer = c.Answer;
        asked.clear();
        // "Anuluj" closes through the question, as Escape does.
        QTest::mouseClick(Child<QPushButton>(QStringLiteral("BtnKnfLSCancel")), Qt::LeftButton);
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(window->isVisible(), c.StaysOpen);
        EXPECT_EQ(Child<QTimer>(QStringLiteral("TimerLevelSensor"))->isActive(), c.StaysOpen);
        // Whatever the answer, the sliders keep the edit; nothing is reloaded.
        EXPECT_EQ(Sliders(), edited);
        size_t writes = 0;
        // Each request that starts with one of the two write commands adds 1, since the bool
        // converts to 0 or 1.
        for (const auto& r : Requests()) writes += r.rfind("> C0 08", 0) == 0 || r.rfind("> C0 37", 0) == 0;
        EXPECT_EQ(writes, c.Writes);
        window.reset();
        link.reset();
        sim.Stop();
    }
    // Unchanged: closes without a question.
    Start(1);
    Open();
    asked.clear();
    // With no edit, Escape closes at once and nothing is asked.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(LevelSensorFixture, AWriteTheControllerDoesNotConfirmKeepsTheEditsAndTheWindow) {
    Start(1);
    Open();
    Edit(1);
    const std::vector<int> edited = Sliders();
    // With the simulator stopped, the save that Yes starts gets no reply. The window must then
    // report the failure, stay open and keep the edit.
    sim.Stop();
    answer = dialogs::EModalResult::Yes;
    asked.clear();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // The closing question, then the failed write naming its transfer.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].find("08 16 PanelLED"), std::string::npos) << asked[1];
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(Sliders(), edited);
}

TEST_F(LevelSensorFixture, TimerShowsTheLevelVoltageLive) {
    Start(1);
    Open();
    QLineEdit* level = Child<QLineEdit>(QStringLiteral("EdtActualLevel"));
    EXPECT_TRUE(level->text().isEmpty());
    QElapsedTimer waited;
    waited.start();
    while (level->text().isEmpty() && waited.elapsed() < 5000) QTest::qWait(50);
    // The simulated sensor of a type-1 controller reads 110 raw, in the readings and as value 21.
    EXPECT_EQ(level->text().toStdString(), "2.15");
    EXPECT_EQ(level->toolTip().toStdString(), "2.15 V");
    const auto requests = Requests();
    // The live level needs both the main readings (05 05) and value 0x15, that is 21.
    EXPECT_NE(std::find(requests.begin(), requests.end(), Frame({0xC0, 0x05, 0x05})), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(), Frame({0xC0, 0x40, 0x15})), requests.end());

    // LEVEL_SENSOR_PNG=<prefix> also writes pictures of the window as it opened and with an edit.
    if (const QString prefix = qEnvironmentVariable("LEVEL_SENSOR_PNG"); !prefix.isEmpty()) {
        // Runs only when the variable is set; the pictures are a side output and nothing checks
        // them.
        window->grab().save(prefix + "-open.png");
        Edit(2);
        window->grab().save(prefix + "-edited.png");
    }
}

TEST_F(LevelSensorFixture, WithoutALinkNothingWrites) {
    Start(1);
    // Stopped before Open, so no reads reach the window: the sliders keep their start value of 1
    // and both write buttons are disabled.
    sim.Stop();
    Open();
    EXPECT_FALSE(Save()->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(QStringLiteral("BtnKnfLSDefault"))->isEnabled());
    EXPECT_EQ(Sliders(), (std::vector<int>{1, 1, 1, 1}));
    // An edit marks the window but does not highlight a button that cannot write.
    Edit(0);
    EXPECT_TRUE(window->Modified());
    EXPECT_FALSE(SaveHighlighted());
}

TEST_F(LevelSensorFixture, ConfigPageButtonOpensTheWindowUnlessLocked) {
    Start(1);
    page = std::make_unique<TConfigPage>(*link);
    bool polling = true;
    std::vector<bool> pollCalls;
    // The page's poll timer hooks are replaced by a flag, and every switch is recorded.
    page->PollTimerActive = [&] { return polling; };
    page->SetPollTimerActive = [&](bool on) {
        polling = on;
        pollCalls.push_back(on);
    };
    auto* button = page->findChild<QPushButton*>(QStringLiteral("BtnKnfLevelSensorConfig"));
    ASSERT_NE(button, nullptr);
    // Sensor type 1 on the page enables the button; the assert makes sure the click below can open
    // the window.
    page->findChild<QComboBox*>(QStringLiteral("CmBKnfLevelSensorType"))->setCurrentIndex(1);
    ASSERT_TRUE(button->isEnabled());

    std::vector<std::string> opened;
    // The window reads the controller before it becomes the active modal window: look for it until
    // it is there.
    QTimer closer;
    closer.setInterval(10);
    // The click blocks while the modal window runs, so this timer fires inside that loop. It
    // records the window's name and the polling state while it is open, then closes it, which lets
    // click return.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        opened.push_back(modal->objectName().toStdString());
        pollCalls.push_back(polling);
        modal->close();
    });
    const auto clickAndClose = [&] {
        closer.start();
        button->click();
        // Stopped once click returns, so the timer cannot close a later window.
        closer.stop();
    };
    clickAndClose();
    EXPECT_EQ(opened, (std::vector<std::string>{"FrmConfigLevelSensor"}));
    // The first false is the page stopping polling, the second is the state the closer saw while
    // the window was open, and true is polling restored after it closed.
    EXPECT_EQ(pollCalls, (std::vector<bool>{false, false, true}));  // stopped while it was open

    opened.clear();
    pollCalls.clear();
    page->SetLocked(true);
    // When locked, the click opens nothing and leaves polling untouched, so both records stay
    // empty.
    clickAndClose();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(pollCalls.empty());
}

}  // namespace
