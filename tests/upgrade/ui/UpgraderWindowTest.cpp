// The firmware update from the main window against zefrosim, the window offscreen: the menu item
// opens the upgrader, the update backs the controller's settings up before the first erase and
// afterwards writes them back through the file load, so the controller holds what it held before;
// a backup that cannot be written and a No to going on erase nothing.
//
// ZEFRO_RENDER_DIR=<folder> writes the window before, during and after the update as PNG files;
// ZEFRO_UPGRADER_LANG=EN shows it in English (with the window's section drafted here).

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "UpgradeFiles.h"
#include "config/ConfigFile.h"
#include "config/ConfigFileTransfers.h"
#include "config/ui/ConfigFileActions.h"
#include "settings/IniFile.h"
#include "settings/LangManager.h"
#include "upgrade/ui/FUpgrader.h"
#include "upgrade/ui/UpgradeStart.h"

namespace {

using testsupport::EModalResult;
using testsupport::TDialogRequest;

// The settings as a file holds them (the sections after "Info", which names the firmware).
std::string SettingsText(const TZefroData& data) {
    settings::IniFile ini;
    config::SaveConfigFile(ini, data, {}, '.');
    const std::string text = ini.Text();
    return text.substr(text.find("[Config]"));
}

std::string ControllerSettings(TFormMain& w) {
    return SettingsText(w.Link().Run([](session::TJobContext& c) {
        config::ReadForFile(c.Manager());
        return c.Data();
    }));
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t FirstFrom(const std::vector<std::string>& lines, size_t from, const std::string& prefix) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

// The questions, as the program words them.
QString Lang(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}
QString SaveQuestion() { return Lang("strQuestUpdSaveSettings", "Czy zapisać teraz konfigurację do pliku?"); }
QString GoOnQuestion() {
    return Lang("strQuestUpdWithoutBackup", "Aktualizacja skasuje ustawienia sterownika. Czy kontynuować?");
}
QString RestoreQuestion() {
    return Lang("strQuestUpdRestoreBackup",
                "Czy wpisać do sterownika ustawienia odczytane przed aktualizacją?");
}

// The English window as the language file would have it.
constexpr char kDraftEN[] =
    "[FormUpgrader]=Controller firmware update\nLblComm=&COMM:\nBtnOpen=&Open\nBtBConnect=Connect\n"
    "PnlBootloaderVer=Bootloader Version:\nPnlFirmwareVer=Device Version:\nBtnLoadData=Open &file ...\n"
    "LblFileName=File name: \nLblDescDevice=Device:\nLblDescFile=File:\nBtnUpdate=Update firmware\n"
    "LblProgress=Progress\nBtnClose=Close\n\n";

class UpgraderWindow : public testsupport::MainWindowFixture {
protected:
    QTemporaryDir folder_;
    std::string upg_;
    std::string state_;

    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(folder_.isValid());
        upg_ = folder_.filePath("new.upg").toStdString();
        const std::vector<uint8_t> file = upgradetest::MakeFile({4, 0x30, 'F', "09:08:07", "Jan 02 2015"});
        std::ofstream(upg_, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // An UPDATE controller whose settings are not the factory's.
        state_ = folder_.filePath("car.ini").toStdString();
        std::ofstream(state_) << "[ident]\n1 = 4\n[config]\nT = 88\nRPM = 22440\n";
    }
    void TearDown() override {
        upgradeui::SetUpgraderWindowRunner({});
        MainWindowFixture::TearDown();
    }

    TFormMain& OpenOnSim() {
        StartSim({"--fw", "30", "--rev", "F", "--engine", "off", "--state", state_, "--log", log_});
        TFormMain& w = Open();
        w.TimerekTimer();
        if (qgetenv("ZEFRO_UPGRADER_LANG") == "EN") {
            QFile file(QStringLiteral(ZEFRO_LANG_DIR "/_EN.lang"));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray text = file.readAll();
            text.insert(text.indexOf("[Strings]"), kDraftEN);
            EXPECT_TRUE(
                LM().LoadLanguageData("EN", "_EN.lang", std::string_view(text.constData(), text.size())));
        }
        return w;
    }

    static void Render(QWidget& window, const char* stage) {
        const QByteArray dir = qgetenv("ZEFRO_RENDER_DIR");
        if (dir.isEmpty()) return;
        const QByteArray lang =
            qgetenv("ZEFRO_UPGRADER_LANG").isEmpty() ? "PL" : qgetenv("ZEFRO_UPGRADER_LANG");
        window.grab().save(QString::fromLatin1(dir + "/upgrader-" + lang.toLower() + "-" + stage + ".png"));
    }
};

TEST_F(UpgraderWindow, MenuOpensTheUpdateThatBacksUpBeforeErasingAndRestoresAfter) {
    TFormMain& w = OpenOnSim();
    const std::string data = folder_.filePath("data/").toStdString();
    w.ConfigFiles().DataFolder = [data] { return data; };
    std::vector<config::TFileDifference> differences;
    w.ConfigFiles().ConfirmLoad = [&](const QString&, const std::vector<config::TFileDifference>& d) {
        differences = d;
        return true;
    };
    answer_ = [](const TDialogRequest& r) {
        // The save offer before the window is declined; everything else goes on.
        return r.Text.contains(SaveQuestion()) ? EModalResult::No : EModalResult::Yes;
    };
    const std::string before = ControllerSettings(w);

    bool opened = false;
    size_t clickedAt = 0;
    upgradeui::SetUpgraderWindowRunner([&](TFormUpgrader& u) {
        opened = true;
        EXPECT_TRUE(u.findChild<QWidget*>("CmBCommNo")->isHidden());
        EXPECT_EQ(u.findChild<QLineEdit*>("EdtDescDevice")->text(), "30F (10:24:31 Feb 17 2013)");
        u.ChooseFile = [this] { return QString::fromStdString(upg_); };
        u.findChild<QPushButton*>("BtnLoadData")->click();
        EXPECT_EQ(u.findChild<QLineEdit*>("EdtDescFile")->text(), "30F (09:08:07 Jan 02 2015)");
        ASSERT_TRUE(u.findChild<QPushButton*>("BtnUpdate")->isEnabled());
        Render(u, "before");
        // The window paints while the update runs: one look halfway.
        auto* bar = u.findChild<QProgressBar*>("PrBProgram");
        QTimer look;
        bool looked = false;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!looked && bar->value() > 0 && bar->value() < 100) {
                looked = true;
                Render(u, "during");
            }
        });
        look.start(5);
        clickedAt = Lines(log_).size();
        u.findChild<QPushButton*>("BtnUpdate")->click();
        look.stop();
        EXPECT_TRUE(u.Updated());
        EXPECT_EQ(u.findChild<QProgressBar*>("PrBProgram")->value(), 100);
        EXPECT_EQ(u.findChild<QLineEdit*>("EdtDescDevice")->text(), "30F (09:08:07 Jan 02 2015)");
        Render(u, "after");
    });
    w.findChild<QAction*>("MnIDeviceUpgradeFirmware")->trigger();
    ASSERT_TRUE(opened);

    // One backup, holding the settings from before; written before the first erase: the settings
    // were read after the click and before the erase, and the erase brings the factory's back.
    const auto backups = FilesIn(config::BackupFolder(data));
    ASSERT_GE(backups.size(), 1u);
    const std::vector<std::string> log = Lines(log_);
    const size_t erase = FirstFrom(log, clickedAt, "> BC E3");
    ASSERT_LT(erase, log.size());
    EXPECT_LT(FirstFrom(log, clickedAt, "> C0 "), erase) << "the settings are read before the erase";
    // The load showed what the update had changed, and wrote the backup back.
    EXPECT_FALSE(differences.empty());
    EXPECT_EQ(ControllerSettings(w), before);
    EXPECT_TRUE(w.Timerek()->isActive());
    EXPECT_TRUE(w.Timer1()->isActive());
}

TEST_F(UpgraderWindow, DecliningAfterAFailedBackupErasesNothing) {
    TFormMain& w = OpenOnSim();
    // The backups' folder cannot be made: a file stands in its place.
    const std::string data = folder_.filePath("data/").toStdString();
    std::ofstream(config::BackupFolder(data)) << "x";
    w.ConfigFiles().DataFolder = [data] { return data; };
    bool askedToGoOn = false;
    answer_ = [&](const TDialogRequest& r) {
        if (r.Text.contains(GoOnQuestion())) {
            askedToGoOn = true;
            return EModalResult::No;
        }
        return r.Text.contains(SaveQuestion()) ? EModalResult::No : EModalResult::Yes;
    };
    const std::string before = ControllerSettings(w);
    upgradeui::SetUpgraderWindowRunner([&](TFormUpgrader& u) {
        u.ChooseFile = [this] { return QString::fromStdString(upg_); };
        u.findChild<QPushButton*>("BtnLoadData")->click();
        u.findChild<QPushButton*>("BtnUpdate")->click();
        EXPECT_FALSE(u.Updated());
        EXPECT_TRUE(u.findChild<QPushButton*>("BtnUpdate")->isEnabled()) << "another try stays possible";
    });
    w.findChild<QAction*>("MnIDeviceUpgradeFirmware")->trigger();
    EXPECT_TRUE(askedToGoOn);
    for (const std::string& line : Lines(log_)) {
        EXPECT_NE(line.rfind("> BC E3", 0), 0u) << "flash erased";
        EXPECT_NE(line.rfind("> BC E4", 0), 0u) << "settings erased";
    }
    // Back in its application with its settings.
    EXPECT_EQ(ControllerSettings(w), before);
}

TEST_F(UpgraderWindow, ControllerWaitingInItsBootloaderIsUpdatedWithoutTheSaveQuestion) {
    // No application to read settings from: the update goes on when the user says so.
    StartSim({"--bootloader", "--log", log_});
    TFormMain& w = Open();
    w.TimerekTimer();
    const std::string data = folder_.filePath("data/").toStdString();
    w.ConfigFiles().DataFolder = [data] { return data; };
    answer_ = [](const TDialogRequest&) { return EModalResult::Yes; };
    bool opened = false;
    upgradeui::SetUpgraderWindowRunner([&](TFormUpgrader& u) {
        opened = true;
        u.ChooseFile = [this] { return QString::fromStdString(upg_); };
        u.findChild<QPushButton*>("BtnLoadData")->click();
        u.findChild<QPushButton*>("BtnUpdate")->click();
        EXPECT_TRUE(u.Updated());
        EXPECT_TRUE(u.BackupPath().empty());
    });
    w.findChild<QAction*>("MnIDeviceUpgradeFirmware")->trigger();
    ASSERT_TRUE(opened);
    std::vector<QString> texts;
    for (const TDialogRequest& r : shown_) texts.push_back(r.Text);
    const auto has = [&texts](const QString& text) {
        return std::any_of(texts.begin(), texts.end(),
                           [&text](const QString& t) { return t.contains(text); });
    };
    EXPECT_FALSE(has(SaveQuestion()));
    EXPECT_TRUE(has(GoOnQuestion()));
    EXPECT_FALSE(has(RestoreQuestion()));
    EXPECT_TRUE(
        has(Lang("strUpdFinishSuccessfully", "Oprogramowanie urządzenia zostało pomyślnie zaktualizowane.")));
    // The new firmware runs and the main window has it.
    EXPECT_TRUE(w.Link().Snapshot().Link.LinkOk);
    EXPECT_EQ(w.Link().Record().FirmwareVersion, 0x30);
}

TEST_F(UpgraderWindow, ReminderAsksAnOldUpdateControllerUntilTheUserAgreesAndTheWizardOpensTheUpdate) {
    StartSim({"--fw", "30", "--rev", "D", "--engine", "off", "--state", state_, "--log", log_});
    TFormMain& w = Open();
    w.TimerekTimer();
    w.Timerek()->start();
    const QString reminder =
        Lang("strQuestUpdateRequired", "Dla tego sterownika jest dostępna nowsza wersja");
    int asked = 0;
    bool agree = false;
    answer_ = [&](const TDialogRequest& r) {
        if (r.Text.startsWith(reminder.left(20))) {
            ++asked;
            return agree ? EModalResult::Yes : EModalResult::No;
        }
        return EModalResult::No;
    };
    bool opened = false;
    upgradeui::SetUpgraderWindowRunner([&](TFormUpgrader&) { opened = true; });
    // Unchecked: nothing is asked.
    w.findChild<QAction*>("MnIDeviceUpgradeInfo")->setChecked(false);
    emit w.Timer1()->timeout({});
    EXPECT_EQ(asked, 0);
    w.findChild<QAction*>("MnIDeviceUpgradeInfo")->setChecked(true);
    // Declined: asked again a minute later.
    emit w.Timer1()->timeout({});
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(w.Timer1()->isActive());
    agree = true;
    emit w.Timer1()->timeout({});
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(w.Timer1()->isActive());
    // The wizard's button opens the update too.
    opened = false;
    auto* button = w.findChild<QPushButton*>("BtnConfUpgrade");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(opened);
}

}  // namespace
