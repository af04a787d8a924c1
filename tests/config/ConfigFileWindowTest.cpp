// Settings files through the main window against zefrosim: "Zapisz konfigurację jako..." then a
// file with three values changed by hand loaded back with "Wczytaj ustawienia z pliku...": the
// dialog lists exactly those three, the backup of the controller is on disk before the first write,
// and afterwards the controller differs from before in those three values only. A broken file is
// refused naming its key, and nothing reaches the controller.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "calibration/ui/Model2Page.h"
#include "config/ConfigFile.h"
#include "config/ConfigFileTransfers.h"
#include "config/ui/ConfigFileActions.h"
#include "session/link/Link.h"
#include "settings/IniFile.h"

namespace {

using ConfigFileWindow = testsupport::MainWindowFixture;
using testsupport::EModalResult;
using testsupport::TDialogRequest;

// What the controller holds now, as a file would have it.
TZefroData ControllerNow(TFormMain& w) {
    return w.Link().Run([](session::TJobContext& c) {
        config::ReadForFile(c.Manager());
        return c.Data();
    });
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

// Requests that change the controller's settings (writes of parameters, blocks, tables, points).
int Writes(const std::string& log) {
    static const std::set<std::string> kWrites = {"08", "52", "16", "D9", "04", "37", "38", "D1", "D3",
                                                  "DA", "98", "D5", "96", "C1", "94", "DF", "32", "34"};
    std::ifstream in(log);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("> C0 ", 0) == 0 && kWrites.count(line.substr(5, 2))) ++n;
    return n;
}

TEST_F(ConfigFileWindow, SaveThenLoadAFileChangedInThreePlaces) {
    StartSim({"--fw", "30", "--rev", "F", "--engine", "off", "--log", log_});
    TFormMain& w = Open();
    w.TimerekTimer();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("car.ddf").toStdString();
    TConfigFileActions& files = w.ConfigFiles();
    files.DataFolder = [&folder] { return folder.path().toStdString() + "/data/"; };
    files.ChooseSavePath = [&path] { return QString::fromStdString(path); };
    files.ChooseLoadPath = [&path] { return QString::fromStdString(path); };
    answer_ = [](const TDialogRequest&) { return EModalResult::Yes; };

    const TZefroData before = ControllerNow(w);
    Item("MnIFileSaveAs")->trigger();
    ASSERT_TRUE(std::filesystem::exists(path));
    {
        settings::IniFile ini(path);
        ini.WriteInteger("Config", "EngineCubicCapacity", before.EngineCubicCapacity == 1598 ? 1599 : 1598);
        ini.WriteInteger("Config", "Power", before.Power == 85 ? 86 : 85);
        ini.WriteString("Model", "CorrectionOffset", "0,25");
        ASSERT_TRUE(ini.Save());
    }

    std::vector<config::TFileDifference> shown;
    files.ConfirmLoad = [&shown](const QString&, const std::vector<config::TFileDifference>& d) {
        shown = d;
        return true;
    };
    // The timers stop right before the first write: the backup must be on disk by then.
    const std::filesystem::path backups = config::BackupFolder(folder.path().toStdString() + "/data/");
    bool backupBeforeWrite = false;
    const auto setTimers = files.SetTimersActive;
    files.SetTimersActive = [&](bool active) {
        if (!active) backupBeforeWrite = FilesIn(backups).size() == 1;
        if (setTimers) setTimers(active);
    };
    shown_.clear();
    Item("MnIFileLoadCnf")->trigger();
    // Only the word that the file is in the controller.
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, dialogs::EDialogKind::Information) << shown_[0].Text.toStdString();

    std::set<std::string> keys;
    for (const config::TFileDifference& d : shown) keys.insert(d.Key);
    EXPECT_EQ(keys, (std::set<std::string>{"EngineCubicCapacity", "Power", "CorrectionOffset"}));
    EXPECT_TRUE(backupBeforeWrite);

    // The controller now differs from before in exactly those three values.
    const TZefroData after = ControllerNow(w);
    std::set<std::string> changed;
    for (const config::TFileDifference& d :
         config::FileDifferences(before, after, config::LayoutOf(before), ','))
        changed.insert(d.Key);
    EXPECT_EQ(changed, keys);
    EXPECT_EQ(after.Power, before.Power == 85 ? 86 : 85);

    // The backup holds what the controller had.
    const std::vector<std::filesystem::path> saved = FilesIn(backups);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(settings::IniFile(saved[0]).ReadInteger("Config", "Power", -1), before.Power);
}

TEST_F(ConfigFileWindow, ABrokenFileIsRefusedByKeyAndNothingIsWritten) {
    StartSim({"--fw", "30", "--rev", "F", "--engine", "off", "--log", log_});
    TFormMain& w = Open();
    w.TimerekTimer();
    QTemporaryDir folder;
    const std::string path = folder.filePath("car.ddf").toStdString();
    TConfigFileActions& files = w.ConfigFiles();
    files.DataFolder = [&folder] { return folder.path().toStdString() + "/data/"; };
    files.ChooseSavePath = [&path] { return QString::fromStdString(path); };
    files.ChooseLoadPath = [&path] { return QString::fromStdString(path); };
    bool asked = false;
    files.ConfirmLoad = [&asked](const QString&, const std::vector<config::TFileDifference>&) {
        asked = true;
        return true;
    };
    answer_ = [](const TDialogRequest&) { return EModalResult::Yes; };
    Item("MnIFileSaveAs")->trigger();
    {
        settings::IniFile ini(path);
        ini.WriteString("Config", "Power", "7x");
        ASSERT_TRUE(ini.Save());
    }
    const int writes = Writes(log_);
    shown_.clear();
    Item("MnIFileLoadCnf")->trigger();
    EXPECT_FALSE(asked);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].Text.contains(QStringLiteral("Power"))) << shown_[0].Text.toStdString();
    EXPECT_EQ(Writes(log_), writes);
    EXPECT_TRUE(FilesIn(config::BackupFolder(folder.path().toStdString() + "/data/")).empty());
}

}  // namespace

namespace {

// The older family's configuration page after a plain connection: choosing another injector and
// answering yes writes the standard model (points 5, 10, 15, 20 ms, no enrichment, slope 1.00,
// shift 1.0 ms) while the bank correction the controller had goes back unchanged.
TEST_F(ConfigFileWindow, InjectorChangeWritesTheStandardModelKeepingTheBankCorrection) {
    const std::string state = log_ + ".ini";
    std::ofstream(state) << "[cal]\n1 = 1229\n2 = 206\n3 = 748\n7 = 4506\n11 = 1147\n12 = 65442\n13 = 165\n";
    StartSim({"--fw", "15", "--engine", "off", "--log", log_, "--state", state});
    TFormMain& w = Open();
    w.TimerekTimer();
    ASSERT_TRUE(w.SwitchToSheet("TbSConfig"));
    auto* injectors = w.Sheet("TbSConfig")->findChild<QComboBox*>("CmBKnfInjType");
    ASSERT_NE(injectors, nullptr);
    const int current = injectors->currentIndex();
    answer_ = [](const TDialogRequest&) { return EModalResult::Yes; };
    injectors->setCurrentIndex(current == 0 ? 1 : 0);
    w.Link().Sync();
    std::remove(state.c_str());

    const auto params = w.Link().Run([](session::TJobContext& c) {
        std::vector<uint16_t> p;
        for (uint8_t i = 1; i <= 13; ++i) p.push_back(c.Manager().ReadCalParam(i));
        return p;
    });
    // Mult 1.00, Offset 1.0 ms, P1..P4 5..20 ms, no enrichment (x 4096), the bank correction as it was.
    const std::vector<uint16_t> want = {1024, 187,  935,  1870, 2805,  3740, 4096,
                                        4096, 4096, 4096, 1147, 65442, 165};
    EXPECT_EQ(params, want);
}

}  // namespace

namespace {

// "Przywróć ustawienia fabryczne / Reset" on a current-family controller with its own settings: the
// question, a backup of those settings on disk before the first write, then the factory values in
// the controller and a word that they arrived.
TEST_F(ConfigFileWindow, FactoryResetBacksUpFirstThenWritesTheFactoryValues) {
    const std::string state = log_ + ".ini";
    std::ofstream(state) << "[words]\n6 = 85\n";  // power 85 kW (configuration block bytes 12-13)
    StartSim({"--fw", "30", "--rev", "F", "--engine", "off", "--log", log_, "--state", state});
    TFormMain& w = Open();
    w.TimerekTimer();
    std::remove(state.c_str());
    QTemporaryDir folder;
    TConfigFileActions& files = w.ConfigFiles();
    files.DataFolder = [&folder] { return folder.path().toStdString() + "/data/"; };
    const std::filesystem::path backups = config::BackupFolder(folder.path().toStdString() + "/data/");
    bool backupBeforeWrite = false;
    const auto setTimers = files.SetTimersActive;
    files.SetTimersActive = [&](bool active) {
        if (!active) backupBeforeWrite = FilesIn(backups).size() == 1;
        if (setTimers) setTimers(active);
    };
    const int power = ControllerNow(w).Power;

    // No to the question: nothing at all.
    answer_ = [](const TDialogRequest&) { return EModalResult::No; };
    const int writes = Writes(log_);
    Item("MnIDeviceReset")->trigger();
    EXPECT_EQ(Writes(log_), writes);
    EXPECT_TRUE(FilesIn(backups).empty());

    answer_ = [](const TDialogRequest&) { return EModalResult::Yes; };
    shown_.clear();
    Item("MnIDeviceReset")->trigger();
    EXPECT_TRUE(backupBeforeWrite);
    ASSERT_EQ(shown_.size(), 2u);  // the question, then the word that it is done
    EXPECT_EQ(shown_[1].Kind, dialogs::EDialogKind::Information) << shown_[1].Text.toStdString();
    EXPECT_EQ(ControllerNow(w).Power, 66);
    const std::vector<std::filesystem::path> saved = FilesIn(backups);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(settings::IniFile(saved[0]).ReadInteger("Config", "Power", -1), power);
}

}  // namespace

namespace {

// The Model2 sheet's "Wczytaj model z pliku...": only the model of the file reaches the controller
// (after yes, with a backup first); a file's other values do not.
TEST_F(ConfigFileWindow, ModelFromAFileWritesOnlyTheModel) {
    StartSim({"--fw", "30", "--rev", "F", "--engine", "off", "--log", log_});
    TFormMain& w = Open();
    w.TimerekTimer();
    QTemporaryDir folder;
    const std::string path = folder.filePath("car.ddf").toStdString();
    TConfigFileActions& files = w.ConfigFiles();
    files.DataFolder = [&folder] { return folder.path().toStdString() + "/data/"; };
    files.ChooseSavePath = [&path] { return QString::fromStdString(path); };
    answer_ = [](const TDialogRequest&) { return EModalResult::Yes; };
    Item("MnIFileSaveAs")->trigger();
    const TZefroData before = ControllerNow(w);
    const int yOfPoint2 = settings::IniFile(path).ReadInteger("Model", "M2YP2", -1);
    ASSERT_GT(yOfPoint2, 0);
    {
        settings::IniFile ini(path);
        ini.WriteInteger("Model", "M2YP2", yOfPoint2 + 187);  // point 2 one millisecond richer
        ini.WriteInteger("Config", "Power", before.Power + 10);
        ASSERT_TRUE(ini.Save());
    }
    ASSERT_TRUE(w.SwitchToSheet("TbSCalibration"));
    ASSERT_TRUE(w.SwitchToSheet("TbSCalModel2"));
    auto* model2 = w.Sheet("TbSCalModel2")->findChild<TModel2Page*>();
    ASSERT_NE(model2, nullptr);
    answer_ = [](const TDialogRequest&) { return EModalResult::Yes; };
    EXPECT_TRUE(model2->LoadFromFile(QString::fromStdString(path)));

    const TZefroData after = ControllerNow(w);
    EXPECT_EQ(after.ModelPoints[2].Y, before.ModelPoints[2].Y + 187);
    EXPECT_EQ(after.ModelPoints[3].Y, before.ModelPoints[3].Y);
    EXPECT_EQ(after.Power, before.Power);
    EXPECT_EQ(FilesIn(config::BackupFolder(folder.path().toStdString() + "/data/")).size(), 1u);
}

}  // namespace
