// The configuration page offscreen against zefrosim: read, edit, write and read back; the page's
// own rules on a filled page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "TestApp.h"
#include "comm/SharedPort.h"
#include "config/ui/ConfigPage.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"
#include "widgets/Dialogs.h"

namespace {

QApplication& App() { return testsupport::App("config_window_tests"); }

class ConfigPageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // Dialogs are answered here instead of shown: each request's text is appended to asked and
        // the reply is whatever answer holds at that moment, No unless a test changes it first.
        dialogs::SetDialogAnswerer([this](const dialogs::TDialogRequest& r) {
            asked.push_back(r.Text.toStdString());
            return answer;
        });
    }
    void TearDown() override {
        // Removing the answerer first keeps later tests from calling back into this fixture after
        // it is destroyed; statePath stays empty when no state was given, and unlink on it then
        // just fails.
        dialogs::SetDialogAnswerer({});
        sim.Stop();
        for (const auto& f : {logPath, statePath}) ::unlink(f.c_str());
    }
    void Start(std::vector<std::string> args, const std::string& state = {}) {
        // The temp directory and process id keep parallel test processes apart; within one process
        // every test reuses the same two file names.
        const std::string base = ::testing::TempDir() + "zefrosim-configpage-" + std::to_string(::getpid());
        logPath = base + ".log";
        // The log is always requested because Requests counts its lines; the state file is written
        // and passed only when the test gives state text.
        args.insert(args.end(), {"--no-pace", "--log", logPath});
        if (!state.empty()) {
            statePath = base + ".ini";
            std::ofstream(statePath) << state;
            args.insert(args.end(), {"--state", statePath});
        }
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        // The link and page are created only after a successful connection, and the page's hooks
        // are installed before any test calls Read or Write.
        Reconnect();
        link = std::make_unique<session::TLink>(port, manager);
        page = std::make_unique<TConfigPage>(*link);
        // The page asks whether polling runs and switches it through these hooks; each switch is
        // recorded, so a test can check that Read and Write pause polling and then resume it,
        // giving {false, true}.
        page->PollTimerActive = [this] { return pollActive; };
        page->SetPollTimerActive = [this](bool on) {
            pollActive = on;
            pollCalls.push_back(on);
        };
        page->SetModified = [this](bool on) { modified = on; };
    }
    void Reconnect() {
        // Emptying data and clearing LinkOk makes Connect do a full connection again, so values
        // seen afterwards come from the controller, not from the record that was just written.
        data = TZefroData{};
        manager.Link.LinkOk = false;
        ASSERT_TRUE(session::Connect(manager, 1));
    }
    size_t Requests() const {
        std::ifstream in(logPath);
        size_t n = 0;
        // Counts log lines starting with "> "; comparing the count before and after a call shows
        // whether that call sent any request.
        for (std::string line; std::getline(in, line);) n += line.rfind("> ", 0) == 0 ? 1 : 0;
        return n;
    }
    template <typename T>
    T* Child(const char* name) {
        // A missing child fails the current test but still returns null, so the caller must not
        // rely on it.
        auto* child = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QComboBox* Combo(const char* name) { return Child<QComboBox>(name); }
    QCheckBox* Box(const char* name) { return Child<QCheckBox>(name); }
    void Select(const char* name, const char* text) {
        QComboBox* box = Combo(name);
        // findText matches the displayed text exactly; -1 means the list does not offer that text,
        // and the ASSERT then ends the test.
        const int i = box->findText(QString::fromUtf8(text));
        ASSERT_GE(i, 0) << name << " " << text;
        box->setCurrentIndex(i);
    }
    std::string Selected(const char* name) { return Combo(name)->currentText().toStdString(); }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::unique_ptr<session::TLink> link;
    std::unique_ptr<TConfigPage> page;
    std::string logPath, statePath;
    // Starts true, as if polling was running before the page took over.
    bool pollActive = true;
    std::vector<bool> pollCalls;
    bool modified = false;
    std::vector<std::string> asked;
    dialogs::EModalResult answer = dialogs::EModalResult::No;
};

TEST_F(ConfigPageFixture, EditedPageWritesAndReadsBackTheSame) {
    Start({"--fw", "15", "--rev", "E"});
    // Read pauses and resumes polling once, checked through pollCalls below.
    ASSERT_TRUE(page->Read());
    EXPECT_EQ(Selected("CmBKnfSwitchRPM"), "400");  // 56100 read back in 14 bits
    EXPECT_EQ(Selected("CmBKnfSwitchTemp"), "35");
    EXPECT_EQ(pollCalls, (std::vector<bool>{false, true}));

    Select("CmBKnfSwitchTemp", "55");
    Select("CmBKnfSwitchRPM", "1400");
    Select("CmBKnfInjType", "MATRIX (2ohms)");  // no standard model to load: no question
    Select("CmBKnfNozzleSize", "2,7");
    Select("CmBKnfRedType", "ZRV LYRA");
    Select("CmBKnfLevelSensorType", "AEB 1050");
    Select("CmBKnfEngineType", "TURBO");
    Select("CmBKnfInjSystemType", "PÓŁSEKWENCYJNY");
    Select("CmBKnfRPMSource", "Obrotomierz");
    Select("CmBKnfLowPT", "0,4");
    Select("CmBKnfLowPD", "1,5");
    Select("CmBKnfPostValveDelay", "4");
    Box("ChBKnfLambda")->setChecked(true);
    Select("CmBKnfLambdaType", "5 - 0 V +");
    Box("ChBKnfMicroInjection")->setChecked(true);
    Select("CmBKnfMicroInjectionTime", "1,3");
    for (const char* name :
         {"ChBKnfHemiEngine", "ChBKnfMasterMode", "ChBKnfAlwaysStartOnGas", "ChBKnfNoSequential"})
        Box(name)->setChecked(true);
    Child<QRadioButton>("RBtKnfCNG")->setChecked(true);
    Child<QLineEdit>("EdtKnfCubicCapacity")->setText("1998");
    Child<QLineEdit>("EdtKnfPower")->setText("110");
    Child<QLineEdit>("EdtKnfIdleHotTb")->setText("2,50");
    EXPECT_TRUE(modified);
    EXPECT_TRUE(asked.empty());
    // The edited choices are kept to compare with what a fresh read shows after the write.
    const auto edited = page->Choices();

    pollCalls.clear();
    // Write goes through the same pause and resume of polling and clears the modified flag through
    // the hook.
    ASSERT_TRUE(page->Write());
    EXPECT_EQ(pollCalls, (std::vector<bool>{false, true}));
    EXPECT_FALSE(modified);

    // Reconnect empties the record and Clear empties the controls (index -1, text "0,00"), so the
    // values checked next can only come from the read.
    Reconnect();
    page->Clear();
    EXPECT_EQ(Combo("CmBKnfSwitchTemp")->currentIndex(), -1);
    EXPECT_EQ(Child<QLineEdit>("EdtKnfIdleHotTb")->text().toStdString(), "0,00");
    ASSERT_TRUE(page->Read());
    EXPECT_EQ(page->Choices().Values, edited.Values);
    EXPECT_EQ(Child<QLineEdit>("EdtKnfIdleHotTb")->text().toStdString(), "2,50");
    EXPECT_EQ(Child<QLineEdit>("EdtKnfCubicCapacity")->text().toStdString(), "1998");
    EXPECT_EQ(Child<QLabel>("LblKnfPowerHP")->text().toStdString(), "(150,0 KM)");
    EXPECT_EQ(data.InjType, 3);
}

TEST_F(ConfigPageFixture, AnEmptyNeededListRefusesTheWriteByName) {
    Start({"--fw", "15", "--rev", "D"});
    ASSERT_TRUE(page->Read());
    // Emptying the switch RPM list leaves a value the write needs unset: Write must refuse before
    // any request is logged and ask exactly one dialog that names the control's label.
    Combo("CmBKnfSwitchRPM")->setCurrentIndex(-1);
    const size_t before = Requests();
    EXPECT_FALSE(page->Write());
    EXPECT_EQ(Requests(), before);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Obroty przełączenia"), std::string::npos) << asked[0];
}

TEST_F(ConfigPageFixture, CountListFollowsTheHardwareAndAnUnlistedNozzleIsKept) {
    // The state gives six cylinders, four channels and byte 10 set to 36; 36 is no listed nozzle
    // size, so the nozzle list shows nothing, yet Write keeps 36.
    Start({"--fw", "15", "--rev", "E"}, "[controller]\ncylinders = 6\nchannels = 4\n[bytes]\n10 = 36\n");
    ASSERT_TRUE(page->Read());
    QComboBox* count = Combo("CmBKnfInjCount");
    ASSERT_EQ(count->count(), 2);
    EXPECT_EQ(count->itemText(1).toStdString(), "4");
    EXPECT_EQ(count->currentText().toStdString(), "4");  // mask of six, hardware of four
    EXPECT_EQ(Combo("CmBKnfNozzleSize")->currentIndex(), -1);
    ASSERT_TRUE(page->Write());
    EXPECT_EQ(data.NozzleSize, 36);
    // With four injectors the mask has the four lowest bits set: 0b1111 = 0x0F.
    EXPECT_EQ(data.InjMask, 0x0F);
}

TEST_F(ConfigPageFixture, PageRulesFollowTheChoices) {
    Start({"--fw", "15", "--rev", "E"});
    ASSERT_TRUE(page->Read());
    std::vector<std::string> sensorInfo;
    page->PressureSensorChanged = [&](uint8_t, const QString& info) {
        sensorInfo.push_back(info.toStdString());
    };

    // Turning lambda off hides the lambda type's container and also clears its selection to -1,
    // not just hides it.
    Box("ChBKnfLambda")->setChecked(true);
    Select("CmBKnfLambdaType", "0 - 1 V");
    EXPECT_FALSE(Combo("CmBKnfLambdaType")->parentWidget()->isHidden());
    Box("ChBKnfLambda")->setChecked(false);
    EXPECT_TRUE(Combo("CmBKnfLambdaType")->parentWidget()->isHidden());
    EXPECT_EQ(Combo("CmBKnfLambdaType")->currentIndex(), -1);

    Box("ChBKnfMicroInjection")->setChecked(false);
    EXPECT_TRUE(Combo("CmBKnfMicroInjectionTime")->parentWidget()->isHidden());
    Box("ChBKnfExternalEmulator")->setChecked(true);
    EXPECT_TRUE(Combo("CmBKnfPostValveDelay")->parentWidget()->isHidden());

    // With TX-20/30 the RPM wire box is usable: checking it forces the source type to index 0 and
    // disables that list; TX-10 then unchecks and disables the box, re-enables the list and
    // reports the new sensor through the callback.
    Select("CmBKnfPressureSensorType", "TX-20/30");
    QCheckBox* wire = Box("ChBKnfRPMNotConnected");
    Select("CmBKnfRPMSourceType", "RPM");
    wire->setChecked(true);
    EXPECT_EQ(Combo("CmBKnfRPMSourceType")->currentIndex(), 0);
    EXPECT_FALSE(Combo("CmBKnfRPMSourceType")->isEnabled());
    Select("CmBKnfPressureSensorType", "TX-10");
    EXPECT_FALSE(wire->isChecked());
    EXPECT_FALSE(wire->isEnabled());
    EXPECT_TRUE(Combo("CmBKnfRPMSourceType")->isEnabled());
    EXPECT_EQ(sensorInfo.back(), "Czujnik ciśnienia: TX-10");

    // The level sensor's button follows the type: any type but the reserve switch has thresholds.
    Select("CmBKnfLevelSensorType", "0-90");
    EXPECT_TRUE(Child<QPushButton>("BtnKnfLevelSensorConfig")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("BtnKnfFactory")->isEnabled());
    Select("CmBKnfLevelSensorType", "Rezerwa");
    EXPECT_FALSE(Child<QPushButton>("BtnKnfLevelSensorConfig")->isEnabled());
    Select("CmBKnfLevelSensorType", "0-90");
    EXPECT_TRUE(Child<QPushButton>("BtnKnfLevelSensorConfig")->isEnabled());

    // Power, injector count, system type and LPG all take part in the suggested nozzle, so each is
    // set before the label is read.
    Child<QLineEdit>("EdtKnfPower")->setText("66");
    Select("CmBKnfInjCount", "4");
    Select("CmBKnfInjSystemType", "FULLGROUP");
    Child<QRadioButton>("RBtKnfLPG")->setChecked(true);
    EXPECT_EQ(Child<QLabel>("LblKnfSuggestedNozzle")->text().toStdString(), "1,8 mm");  // 2.0 - 0.2

    // A different injector asks about the model; "yes" loads the standard model.
    std::vector<int> loaded;
    page->LoadStandardModel = [&](uint8_t code) { loaded.push_back(code); };
    // Yes makes the injector change load the standard model of the new injector, passing its code,
    // here 12 for VALTEK (1ohm).
    answer = dialogs::EModalResult::Yes;
    Select("CmBKnfInjType", "VALTEK (1ohm)");
    EXPECT_EQ(loaded, (std::vector<int>{12}));
}

TEST_F(ConfigPageFixture, RpmWireHasNoEffectBeforeRevisionE) {
    // Same steps as the revision E test above, but before revision E checking the wire changes
    // nothing: the source type keeps RPM and stays enabled.
    Start({"--fw", "15", "--rev", "D"});
    ASSERT_TRUE(page->Read());
    Select("CmBKnfPressureSensorType", "TX-20/30");
    Select("CmBKnfRPMSourceType", "RPM");
    Box("ChBKnfRPMNotConnected")->setChecked(true);
    EXPECT_EQ(Selected("CmBKnfRPMSourceType"), "RPM");
    EXPECT_TRUE(Combo("CmBKnfRPMSourceType")->isEnabled());
}

TEST_F(ConfigPageFixture, LockedControllerLeavesThePageClearAndSendsNothing) {
    // A locked controller makes both Read and Write fail without logging a request, and the
    // controls stay cleared.
    Start({"--fw", "15", "--locked"});
    const size_t before = Requests();
    EXPECT_FALSE(page->Read());
    EXPECT_FALSE(page->Write());
    EXPECT_EQ(Requests(), before);
    EXPECT_EQ(Combo("CmBKnfSwitchTemp")->currentIndex(), -1);
}

TEST(ConfigPageOnARecord, InjectorListFollowsTheEditionAndSelectsByCode) {
    App();
    TComMultiPort port;
    TZefroData data;
    TDataManager manager(port, data);
    session::TLink link(port, manager);
    TConfigPage page(link);
    const uint8_t codes[] = {2, 28, 99, 11};  // 99 has no model
    // The page is never connected here; the list follows the given codes in order and skips 99,
    // which has no model, so four codes give three items and item 1 belongs to code 28.
    page.SetInjectorCodes(codes);
    auto* list = page.findChild<QComboBox*>(QStringLiteral("CmBKnfInjType"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(1).toStdString(), "MATRIX (2ohms)");
    data.FirmwareVersion = 0x15;
    data.InjTypeName = 11;
    data.LambdaType = 0;
    link.Sync();
    // The record reaches the page through Sync then Fill; lambda type 0 leaves the lambda type
    // container hidden.
    page.Fill();
    EXPECT_EQ(list->currentText().toStdString(), "TARMIX IG1,IG2 (3ohms)");
    EXPECT_TRUE(page.findChild<QComboBox*>(QStringLiteral("CmBKnfLambdaType"))->parentWidget()->isHidden());
    // A code the list lacks leaves no selection (-1) instead of keeping the previous one.
    data.InjTypeName = 5;  // not offered by this edition
    link.Sync();
    page.Fill();
    EXPECT_EQ(list->currentIndex(), -1);
}

}  // namespace
