// Oxel's main window against the simulated controller: the configuration write journey, the
// settings file, the language switch and the hand-off to the other generation's program.

#include <sys/stat.h>

#include <signal.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "LoggedFrame.h"
#include "OxelWindowFixture.h"
#include "legacy/calc/OxelConfig.h"
#include "legacy/pages/CalibrationPage.h"
#include "legacy/pages/DiagnosticsPage.h"
#include "legacy/ui/ConfigPage.h"
#include "legacy/ui/LevelSensor.h"
#include "legacy/ui/UiLogic.h"
#include "settings/AppConfig.h"
#include "settings/IniFile.h"
#include "widgets/PageControl.h"

namespace {

using oxeltest::OxelWindowFixture;

std::vector<int> Bytes(const std::string& logged) {
    std::vector<int> out;
    for (size_t at = 2; at + 2 <= logged.size(); at += 3)
        out.push_back(std::stoi(logged.substr(at, 2), nullptr, 16));
    return out;
}

class OxelWindow : public OxelWindowFixture {
protected:
    template <class T>
    T* Find(const char* name) const {
        return window_->findChild<T*>(name);
    }
};

// A write sends back, unchanged, every value the user did not touch: the parameters and the
// basic configuration frame carry what was read, only the edited temperature differs.
TEST_F(OxelWindow, ConfigurationWriteSendsEveryUntouchedValueBack) {
    StartSim();
    TFormMainOxel& w = Open();
    Connect();
    const oxel::TZefroData before = w.Link().Record();
    Find<QAction>("MnIWindowConfig")->trigger();
    ASSERT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet("TbSConfig"));

    auto* temperature = Find<QComboBox>("CmBKnfNomTred");
    ASSERT_GE(temperature->currentIndex(), 0) << "the simulator's temperature has no item";
    const int edited = temperature->currentIndex() == 0 ? 1 : 0;
    temperature->setCurrentIndex(edited);
    const size_t from = Requests().size();
    Find<QPushButton>("BtnKnfWrite")->click();
    EXPECT_TRUE(shown_.empty()) << shown_.front().Text.toStdString();

    std::map<int, int> params;
    std::vector<int> base;
    const std::vector<std::string> requests = Requests();
    for (size_t i = from; i < requests.size(); ++i) {
        const std::vector<int> b = Bytes(requests[i]);
        if (b.size() == 5 && b[1] == 0x08) params[b[2]] = b[3];
        if (b.size() == 8 && b[1] == 0x04) base = b;
    }
    const std::map<int, int> expected = {
        {2, before.InjType},
        {1, before.Param1High << 4 | before.LambdaType},
        {3, before.LowPressDelay},
        {4, before.LowPressThreshold},
        {7, before.NonSequential ? 1 : 0},
        {8, before.PreinjectionOff ? 1 : 0},
        {9, before.PreinjectionLevel},
    };
    EXPECT_EQ(params, expected);
    ASSERT_EQ(base.size(), 8u) << "no basic configuration frame";
    EXPECT_EQ(base[2], oxel::TemperatureItems()[static_cast<size_t>(edited)].Code);
    EXPECT_EQ((base[3] << 8 | base[4]) & 0x3FFF, before.SwitchRpm & 0x3FFF);
    EXPECT_EQ(base[5], (1 << before.InjCount) - 1);
    EXPECT_EQ(base[6],
              before.RpmSource << 5 | (before.Cng ? 1 : 0) << 4 | before.LevelSensor << 2 | before.InjKind);
    // Read back: the controller holds the new temperature and nothing else changed.
    const oxel::TZefroData& after = w.Link().Record();
    EXPECT_EQ(after.SwitchTemp, oxel::TemperatureItems()[static_cast<size_t>(edited)].Code);
    EXPECT_EQ(after.InjCount, before.InjCount);
    EXPECT_EQ(after.LowPressThreshold, before.LowPressThreshold);
}

// The settings file: a stored port number below 2 means port 1, and the file says so after the
// window closed; a read-only file is told and left as it was.
TEST_F(OxelWindow, SettingsFilePortNumberAndReadOnlyFile) {
    const settings::TFolders folders = oxel::ui::DecideOxelFolders(settings::CurrentFolderInputs(
        QApplication::applicationDirPath().toStdString(),
        QFileInfo(QApplication::applicationFilePath()).fileName().toStdString()));
    ASSERT_EQ(std::filesystem::path(folders.SettingsFile).filename(), "ZefroG3.INI");
    std::filesystem::create_directories(folders.SettingsFolder);
    const std::string file = folders.SettingsFile;
    const auto writeSettings = [&file] {
        if (std::filesystem::exists(file))
            std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        std::ofstream(file) << "[Settings]\r\nComMultiPort=0\r\nLanguage=PL\r\n";
    };
    writeSettings();
    StartSim();
    Open();
    EXPECT_EQ(AppConfig().PortNumber(), 1);
    window_->close();
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(settings::IniFile(file).ReadInteger("Settings", "ComMultiPort", -1), 1);
    window_.reset();

    writeSettings();
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    Open();
    window_->close();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Text, "INI file read only");
    EXPECT_EQ(shown_[0].Caption, "Error!");
    EXPECT_EQ(settings::IniFile(file).ReadInteger("Settings", "ComMultiPort", -1), 0);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::filesystem::remove(file);
}

// Every caption, list item and menu item of the window's own parts, as shown.
std::vector<QString> Captions(const QWidget& window) {
    std::vector<QString> out;
    const auto skip = [](const QObject* o) {
        for (; o; o = o->parent())
            if (dynamic_cast<const oxel::TCalibrationPage*>(o) ||
                dynamic_cast<const oxel::TDiagnosticsPage*>(o))
                return true;
        return false;
    };
    for (const QObject* o : window.findChildren<QObject*>()) {
        if (skip(o)) continue;
        // The device panel shows the port and version, not a caption.
        if (auto* label = qobject_cast<const QLabel*>(o);
            label && label->objectName() != "PnlStatusDeviceInfo")
            out.push_back(label->text());
        if (auto* button = qobject_cast<const QAbstractButton*>(o)) out.push_back(button->text());
        if (auto* group = qobject_cast<const QGroupBox*>(o)) out.push_back(group->title());
        if (auto* action = qobject_cast<const QAction*>(o)) out.push_back(action->text());
        if (auto* tabs = qobject_cast<const QTabWidget*>(o))
            for (int i = 0; i < tabs->count(); ++i)
                if (!skip(tabs->widget(i))) out.push_back(tabs->tabText(i));
        if (auto* list = qobject_cast<const QComboBox*>(o))
            for (int i = 0; i < list->count(); ++i) out.push_back(list->itemText(i));
    }
    return out;
}

// A switch to English or Turkish leaves no Polish caption: none with a letter only Polish has,
// and none of the Polish window's worded captions except names that no language translates (and
// "Gaz", which is Turkish as well).
TEST_F(OxelWindow, LanguageSwitchLeavesNoPolishCaption) {
    StartSim();
    Open();
    Connect();
    std::set<QString> polish;
    for (const QString& text : Captions(*window_))
        if (text.contains(QRegularExpression("[A-Za-zÀ-ž]{3,}"))) polish.insert(text);
    const std::set<QString> names = {"LPG",     "CNG",       "MATRIX", "REG",      "VALTEK",
                                     "ZAVOLI",  "QUARZ JET", "TAURUS", "ZRV NIVO", "AEB 1050",
                                     "COM ...", "---",       "Gaz"};
    for (const char* item : {"MnILangEnglish", "MnILangTurkish"}) {
        SCOPED_TRACE(item);
        shown_.clear();
        window_->findChild<QAction*>(item)->trigger();
        ASSERT_TRUE(shown_.empty()) << shown_.front().Text.toStdString();
        for (const QString& text : Captions(*window_)) {
            EXPECT_FALSE(text.contains(QRegularExpression("[ąćęłńśźżóĄĆĘŁŃŚŹŻÓ]"))) << text.toStdString();
            EXPECT_TRUE(!polish.contains(text) || names.contains(text)) << text.toStdString();
        }
    }
}

// A language file of the other program (its own file version) is refused with the manager's
// message, and the window keeps its language.
TEST_F(OxelWindow, LanguageFileOfTheOtherProgramIsRefused) {
    StartSim();
    Open();
    LM().LangFolder = LM().LangFolder.parent_path();  // where the other program's files are
    window_->findChild<QAction*>("MnILangEnglish")->trigger();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].Text.startsWith("Incorrect file version")) << shown_[0].Text.toStdString();
    EXPECT_EQ(LM().CurrentCode(), "PL");
    EXPECT_EQ(Find<QAction>("MnIWindowConfig")->text(), "&Konfiguracja");
}

// A controller of the other generation on the line: the program starts its sibling with
// "/nologo" and the port, and closes; whether the controller is there at the start (the version
// box says it does not fit first) or replaces this generation's one while connected (the line goes
// quiet while it is swapped).
TEST_F(OxelWindow, OtherGenerationHandsOffAndCloses) {
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "at the start" : "while connected");
        shown_.clear();
        if (atStart)
            StartSim({}, "30");
        else
            StartSim({"--switch-fw", "30"});
        const std::filesystem::path folder = link_ + "-programs";
        std::filesystem::create_directories(folder);
        const std::filesystem::path sibling = folder / "zefrocfg-3.0.3.3";
        std::ofstream(sibling) << "#!/bin/sh\n";
        std::filesystem::permissions(sibling, std::filesystem::perms::owner_all);
        TFormMainOxel& w = Open();
        if (atStart) {
            ASSERT_EQ(shown_.size(), 1u);
            EXPECT_EQ(shown_[0].Caption, "Niezgodna wersja");
        } else {
            Connect();
            EXPECT_TRUE(shown_.empty());
        }
        std::string started;
        std::vector<std::string> startArgs;
        w.Link().Detector().SetProgramPath((folder / "Oxel-1.3.0.0").string(), folder.string());
        w.Link().Run([&](oxel::TJobContext& c) {
            c.Session.StartProgram = [&](const std::string& program, const std::vector<std::string>& args,
                                         const std::string&, std::string&) {
                started = program;
                startArgs = args;
                return true;
            };
            return 0;
        });
        if (!atStart) {
            ASSERT_EQ(::kill(sim_.Pid(), SIGUSR1), 0);
        }
        for (int i = 0; i < 100 && w.isVisible(); ++i) w.TimerekTimer();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(started, sibling.string());
        EXPECT_NE(std::find(startArgs.begin(), startArgs.end(), "/nologo"), startArgs.end());
        const auto port = std::find(startArgs.begin(), startArgs.end(), "--port");
        ASSERT_NE(port, startArgs.end());
        ASSERT_NE(port + 1, startArgs.end());
        EXPECT_EQ(*(port + 1), link_);
        window_.reset();
        sim_.Stop();
        std::filesystem::remove_all(folder);
    }
}

}  // namespace

namespace {

// The requests sent after the first from of the frame log, as their command bytes in order.
std::vector<int> Commands(const std::vector<std::string>& requests, size_t from) {
    std::vector<int> out;
    for (size_t i = from; i < requests.size(); ++i) out.push_back(Bytes(requests[i])[1]);
    return out;
}

// A click on the fuel state panel sends the work type of the state it shows and the button.
TEST_F(OxelWindow, FuelPanelClickSendsTheWorkType) {
    StartSim();
    TFormMainOxel& w = Open();
    Connect();
    auto* panel = Find<QLabel>("PnlStatusFuel");
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        const uint8_t expected =
            oxel::ui::FuelClickWorkType(w.Link().Record().FuelState, button == Qt::RightButton);
        const size_t from = Requests().size();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(panel, &press);
        w.Link().Sync();
        const std::vector<std::string> sent = Requests();
        ASSERT_EQ(sent.size(), from + 1);
        EXPECT_EQ(sent[from], testsupport::LoggedRequest({0xC0, 0x20, expected}));
    }
}

// "Zapisz konfigurację jako..." reads the controller again and saves what it holds; "Wczytaj
// ustawienia z pliku..." shows the file's values and, when the user agrees, writes the model and
// then the configuration; when not, nothing is sent.
TEST_F(OxelWindow, ConfigurationFileSaveAndLoad) {
    StartSim();
    TFormMainOxel& w = Open();
    Connect();
    const std::string path = link_ + ".ddf";
    w.ChooseSavePath = [&path] { return QString::fromStdString(path); };
    size_t from = Requests().size();
    w.MnIFileSaveAsClick();
    const std::vector<int> reads = Commands(Requests(), from);
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0], 0x10);
    EXPECT_EQ(reads[1], 0x03);
    const oxel::TZefroData saved = w.Link().Record();
    settings::IniFile file{std::filesystem::path(path)};
    EXPECT_EQ(file.ReadInteger("Config", "InjSW", -1), saved.InjCount);
    EXPECT_EQ(file.ReadString("Info", "SoftVer", ""), "1.3.0.0");

    // The file asks for another switch-over temperature ("30").
    const uint8_t other = oxel::TemperatureItems()[0].Code;
    ASSERT_NE(other, saved.SwitchTemp);
    file.WriteFloat("Config", "T", other);
    ASSERT_TRUE(file.Save());
    w.ChooseOpenPath = [&path] { return QString::fromStdString(path); };
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        answer_ = [agree](const dialogs::TDialogRequest&) {
            return agree ? dialogs::EModalResult::Yes : dialogs::EModalResult::No;
        };
        shown_.clear();
        from = Requests().size();
        w.MnIFileLoadCnfClick();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].Caption, "Zapis ustawień");
        EXPECT_EQ(Find<QComboBox>("CmBKnfNomTred")->currentIndex(), 0);
        const std::vector<int> sent = Commands(Requests(), from);
        if (!agree) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        const auto model = std::find(sent.begin(), sent.end(), 0x11);
        const auto base = std::find(sent.begin(), sent.end(), 0x04);
        ASSERT_NE(model, sent.end());
        ASSERT_NE(base, sent.end());
        EXPECT_LT(model, base);
        EXPECT_EQ(w.Link().Record().SwitchTemp, other);
    }
    std::filesystem::remove(path);
}

}  // namespace

namespace {

// A controller that stops answering mid-session: the write says where it stopped and the page
// keeps the user's choice, so it can be written again.
TEST_F(OxelWindow, FailedWriteKeepsTheChoices) {
    StartSim();
    TFormMainOxel& w = Open();
    Connect();
    Find<QAction>("MnIWindowConfig")->trigger();
    auto* temperature = Find<QComboBox>("CmBKnfNomTred");
    const int edited = temperature->currentIndex() == 0 ? 1 : 0;
    temperature->setCurrentIndex(edited);
    ASSERT_EQ(::kill(sim_.Pid(), SIGSTOP), 0);
    const bool written = w.Config().BtnKnfWriteClick();
    ::kill(sim_.Pid(), SIGCONT);
    EXPECT_FALSE(written);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, dialogs::EDialogKind::Error);
    EXPECT_FALSE(shown_[0].Text.endsWith(": ")) << "the failed step is named";
    EXPECT_EQ(temperature->currentIndex(), edited);
}

}  // namespace

namespace {

// The level sensor window: a slider let go writes both threshold words of the sensor type (high
// byte first) and then diagnostic mode 0; the factory button writes the defaults and resets it.
TEST_F(OxelWindow, LevelSensorThresholdsWritten) {
    StartSim();
    TFormMainOxel& w = Open();
    Connect();
    oxel::ui::TFrmConfigLevelSensor window(w.Link(), 1, &w);
    ASSERT_TRUE(window.ReadFromController());
    const auto written = [this](size_t from) {
        const std::vector<std::string> sent = Requests();
        return std::vector<std::string>(sent.begin() + static_cast<long>(from), sent.end());
    };
    size_t from = Requests().size();
    window.Slider(0)->setValue(2);  // two steps of 5 below 200
    EXPECT_EQ(written(from), (std::vector<std::string>{
                                 testsupport::LoggedRequest({0xC0, 0x32, 0, 106, 190, 143}),
                                 testsupport::LoggedRequest({0xC0, 0x32, 0, 108, 92, 40}),
                                 testsupport::LoggedRequest({0xC0, 0x18, 0}),
                             }));
    from = Requests().size();
    window.WriteFactory();
    EXPECT_EQ(window.Slider(0)->value(), 0);
    EXPECT_EQ(written(from), (std::vector<std::string>{
                                 testsupport::LoggedRequest({0xC0, 0x32, 0, 106, 200, 143}),
                                 testsupport::LoggedRequest({0xC0, 0x32, 0, 108, 92, 40}),
                                 testsupport::LoggedRequest({0xC0, 0x18, 0}),
                             }));
    EXPECT_TRUE(shown_.empty());
}

}  // namespace

namespace {

// A connection fills the pages for the controller's hardware: the readings page's choice and bars
// follow the injector count, the count list offers what the channels allow.
TEST_F(OxelWindow, ConnectionLaysOutThePagesForTheInjectors) {
    for (const char* cylinders : {"4", "6", "8"}) {
        SCOPED_TRACE(cylinders);
        StartSim({"--cylinders", cylinders});
        TFormMainOxel& w = Open();
        Connect();
        const oxel::TZefroData& d = w.Link().Record();
        EXPECT_EQ(Find<QComboBox>("CmbOdcInjDisplay")->count(), d.InjCount + 1);
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ(Find<QWidget>(QString("PrBOdcPetrol%1").arg(i).toLatin1())->isHidden(), i > d.InjCount)
                << i;
        auto* counts = Find<QComboBox>("CmbKnfInjCount");
        std::vector<int> offered;
        for (int i = 0; i < counts->count(); ++i) offered.push_back(counts->itemText(i).toInt());
        EXPECT_EQ(offered, oxel::InjectorCountsOffered(d.Channels));
        EXPECT_EQ(counts->currentText().toInt(), d.InjCount);
        window_.reset();
        sim_.Stop();
    }
}

// The window menu's function keys: F2 to F6 the pages, F8 to F10 the calibration sheets, F11 and
// F12 the configuration sheets.
TEST_F(OxelWindow, WindowMenuItemsShowTheirSheets) {
    StartSim();
    TFormMainOxel& w = Open();
    struct Item {
        const char* Name;
        const char* Shortcut;
        const char* Page;
        int Inner;
    };
    const Item items[] = {
        {"MnIWindowSchema", "F5", "TbSSchema", -1},
        {"MnIWindowCalModel", "F9", "TbSCalibration", oxel::TCalibrationPage::SheetModel},
        {"MnIWindowCalMap", "F10", "TbSCalibration", oxel::TCalibrationPage::SheetMap},
        {"MnIWindowCalAuto", "F8", "TbSCalibration", oxel::TCalibrationPage::SheetAutocal},
        {"MnIWindowCnfAdv", "F12", "TbSConfig", 1},
        {"MnIWindowCnfBasic", "F11", "TbSConfig", 0},
        {"MnIWindowDiagnostic", "F6", "TbSDiagnostic", -1},
        {"MnIWindowMeasure", "F2", "TbSMeasure", -1},
    };
    auto* calibration = w.Sheet("TbSCalibration")->findChild<oxel::TCalibrationPage*>();
    ASSERT_NE(calibration, nullptr);
    for (const Item& item : items) {
        SCOPED_TRACE(item.Name);
        QAction* action = Find<QAction>(item.Name);
        EXPECT_EQ(action->shortcut().toString(), item.Shortcut);
        action->trigger();
        EXPECT_EQ(w.PgCMain()->ActiveSheet(), w.Sheet(item.Page));
        if (item.Inner < 0) continue;
        if (std::string(item.Page) == "TbSConfig")
            EXPECT_EQ(w.PgCKnf()->currentIndex(), item.Inner);
        else
            EXPECT_EQ(calibration->CurrentSheet(), item.Inner);
    }
}

// " Błąd w komunikacji" shows while the controller does not answer and goes when it answers again.
TEST_F(OxelWindow, CommunicationErrorPanelFollowsTheLink) {
    StartSim();
    TFormMainOxel& w = Open();
    Connect();
    auto* panel = Find<QLabel>("PnlStatus");
    EXPECT_TRUE(panel->isHidden());
    ASSERT_EQ(::kill(sim_.Pid(), SIGSTOP), 0);
    w.TimerekTimer();
    ::kill(sim_.Pid(), SIGCONT);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->text(), " Błąd w komunikacji");
    for (int i = 0; i < 5 && !w.LinkOk(); ++i) w.TimerekTimer();
    w.TimerekTimer();
    EXPECT_TRUE(panel->isHidden());
}

}  // namespace

namespace {

// The start's screen check: below 800 x 600 the program says so and ends, unless "/W" comes first.
TEST_F(OxelWindow, SmallScreenEndsTheProgramUnlessW) {
    struct Case {
        QStringList Args;
        QSize Screen;
        bool Refused;
    };
    const Case cases[] = {
        {{}, {640, 480}, true},
        {{"/W"}, {640, 480}, false},
        {{"/nologo", "/W"}, {640, 480}, true},
        {{}, {800, 600}, false},
    };
    StartSim();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString() + " " + std::to_string(c.Screen.width()));
        shown_.clear();
        Open(c.Args, c.Screen);
        EXPECT_EQ(window_->isVisible(), !c.Refused);
        ASSERT_EQ(shown_.size(), c.Refused ? 1u : 0u);
        if (c.Refused) {
            EXPECT_EQ(shown_[0].Text, QString::fromUtf8("Za mała rozdzielczość ekranu (Min: 800x600)."));
        }
        window_.reset();
    }
}

}  // namespace
