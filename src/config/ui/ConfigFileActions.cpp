/*
 * The window's configuration-file actions: save to a .ddf file, load a file into the controller
 * after showing its differences, take a model from a file, write factory settings, and back up the
 * controller before writing. Every action first checks the lock (the factory reset excepted) and
 * that a controller of a known family is connected. Controller work runs as link jobs, and every
 * failure ends in an error dialog. Optional callbacks replace the file dialogs and confirmations
 * or notify the window, and are used only when set. Before any write the timers are paused and
 * afterwards restored to their earlier state. Every write is preceded by a backup, and a failed
 * backup stops the write.
 */
#include "config/ui/ConfigFileActions.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

#include <string>

#include "Version.h"
#include "calibration/MapTransfers.h"
#include "config/ConfigFileTransfers.h"
#include "config/FactoryDefaults.h"
#include "config/ui/ConfigFileLoadDialog.h"
#include "protocol/ConfigFields.h"
#include "protocol/DevData.h"
#include "protocol/FamilyProfile.h"
#include "session/link/Link.h"
#include "settings/AppConfig.h"
#include "settings/AtomicFile.h"
#include "settings/IniFile.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"

namespace {

// The current language's text for the key, or the built-in text.
QString Text(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

QString Str(const std::string& s) { return QString::fromStdString(s); }

// Decimal numbers go into settings files with the separator of the user's locale, as the files
// other installations exchange have always had them.
char LocaleSeparator() { return QLocale::system().decimalPoint() == QStringLiteral(",") ? ',' : '.'; }

// The compile time and date come from the record and the version from this program. The save date
// is the system locale's short date followed by its long time format.
config::TFileExtras ExtrasOf(const TZefroData& data) {
    config::TFileExtras e;
    e.CompTime = data.CompileTime;
    e.CompDate = data.CompileDate;
    e.SoftVer = zefro::FileVersion;
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    e.SaveDate = (locale.toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" ") +
                  locale.toString(now.time(), QLocale::LongFormat))
                     .toStdString();
    return e;
}

// The family a controller or a file belongs to, as the messages name it.
QString FamilyName(const TZefroData& data) {
    // Firmware without a known profile is named "?".
    const TFamilyProfile* profile = ProfileOf(data.FirmwareVersion);
    return profile ? QString::fromLatin1(profile->Name) : QStringLiteral("?");
}

}  // namespace

TConfigFileActions::TConfigFileActions(session::TLink& link, QWidget* window)
    : link_(link), window_(window) {}

// The link must be up and the firmware must map to a family profile. Every action checks this
// before touching the link.
bool TConfigFileActions::Connected() const {
    const session::TSnapshot& s = link_.Snapshot();
    return s.Link.LinkOk && ProfileOf(s.Record.FirmwareVersion) != nullptr;
}

// Builds the settings file in memory from the record and hands its text to the backup writer. The
// yyyy-MM-dd_HH-mm-ss stamp makes file names sort by time. error and written are filled by
// SaveBackup.
bool SaveRecordBackup(const TZefroData& record, const std::string& serial, const std::string& dataFolder,
                      std::string& error, std::filesystem::path* written) {
    settings::IniFile ini;
    config::SaveConfigFile(ini, record, ExtrasOf(record), LocaleSeparator());
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")).toStdString();
    return config::SaveBackup(config::BackupFolder(dataFolder), serial, stamp, ini.Text(), error, written);
}

// A set DataFolder callback takes precedence over the application's configured folder.
std::string TConfigFileActions::Folder() const { return DataFolder ? DataFolder() : AppConfig().DataFolder; }

// ---- Saving

void TConfigFileActions::SaveAsClicked() {
    // A locked or unconnected controller makes the click do nothing, with no message.
    if (locked_ || !Connected()) return;
    // The dialog's own overwrite question is turned off. The question below runs after the suffix
    // is added, so a name typed as "car" is checked as "car.ddf".
    QString path = ChooseSavePath
                       ? ChooseSavePath()
                       : QFileDialog::getSaveFileName(window_, QString(), Str(Folder()),
                                                      Text("strFilterSettings", "Ustawienia (*.ddf)"),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return;
    // Only a missing suffix is filled in, and any other suffix is kept.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".ddf");
    if (QFileInfo::exists(path) &&
        !dialogs::AskYesNo(Text("strQuestFileOverwrite", "Plik już istnieje. Czy go zastąpić?") +
                           QStringLiteral("\n") + path))
        return;
    Save(path);
}

bool TConfigFileActions::Save(const QString& path) {
    if (locked_ || !Connected()) return false;
    // The full configuration is read from the controller first, so the file holds values it
    // actually sent.
    const config::TReadResult read =
        link_.Run([](session::TJobContext& c) { return config::ReadForFile(c.Manager()); });
    if (!read.Ok) {
        // A file with values the controller did not send would pass for its settings.
        dialogs::ShowError(Text("strCnfNotSaved", "Ustawienia nie zostały zapisane do pliku.") +
                           QStringLiteral("\n") + Text("strCnfReadFailed", "Sterownik nie odpowiedział:") +
                           QStringLiteral(" ") + Str(read.Failed));
        return false;
    }
    settings::IniFile ini(path.toStdString());
    // The record is written after the read job has refreshed it.
    const TZefroData& data = link_.Record();
    config::SaveConfigFile(ini, data, ExtrasOf(data), LocaleSeparator());
    std::string error;
    if (!ini.Save(&error)) {
        dialogs::ShowError(Text("strCnfNotSaved", "Ustawienia nie zostały zapisane do pliku.") +
                           QStringLiteral("\n") + path + QStringLiteral("\n") + Str(error));
        return false;
    }
    // The modified mark is cleared only after the file was written.
    if (ResetModified) ResetModified();
    return true;
}

// ---- Loading

void TConfigFileActions::LoadClicked() {
    if (locked_ || !Connected()) return;
    const QString path = ChooseLoadPath
                             ? ChooseLoadPath()
                             : QFileDialog::getOpenFileName(window_, QString(), Str(Folder()),
                                                            Text("strFilterSettings", "Ustawienia (*.ddf)"));
    // A cancelled dialog returns an empty path, and nothing is loaded.
    if (!path.isEmpty()) Load(path);
}

namespace {

// Reads and validates a file for the connected controller; the reason shown when it cannot be taken.
std::optional<config::TConfigFileLoad> ReadFile(const QString& path, const TZefroData& base, bool modelOnly) {
    std::string bytes;
    if (!settings::ReadWholeFile(path.toStdString(), bytes)) {
        dialogs::ShowError(Text("strCnfFileUnreadable", "Nie można odczytać pliku:") + QStringLiteral("\n") +
                           path);
        return std::nullopt;
    }
    config::TConfigFileLoad load = config::LoadConfigFile(bytes, config::LayoutOf(base), base, modelOnly);
    // The family check comes before the general validity check, so a file for another controller
    // is reported as such and not as damaged.
    if (load.WrongFamily) {
        dialogs::ShowError(Text("strWrongConfFile", "Plik ustawień nie pasuje do tego sterownika.") +
                           QStringLiteral(" [") + Str(load.FileFamily) + QStringLiteral("]\n") +
                           Text("strCnfFileFamily", "Plik: sterownik") + QStringLiteral(" ") +
                           (load.FileFamily.empty() ? QStringLiteral("?") : Str(load.FileFamily)) +
                           QStringLiteral(", ") + Text("strCnfControllerFamily", "podłączony: sterownik") +
                           QStringLiteral(" ") + FamilyName(base));
        return std::nullopt;
    }
    if (!load.Ok) {
        const config::TFileProblem& p = load.Problem;
        dialogs::ShowError(Text("strCnfFileBad", "Plik ustawień jest uszkodzony; nic nie zostało zapisane:") +
                           QStringLiteral("\n") + path + QStringLiteral("\n[") + Str(p.Section) +
                           QStringLiteral("] ") + Str(p.Key) + QStringLiteral("=") + Str(p.Value) +
                           QStringLiteral(": ") + Str(p.What));
        return std::nullopt;
    }
    return load;
}

}  // namespace

bool TConfigFileActions::Load(const QString& path) {
    if (locked_ || !Connected()) return false;
    // base is a copy, so it stays fixed while later jobs update the link's record. Both the
    // validation and the difference list use it.
    const TZefroData base = link_.Record();
    const std::optional<config::TConfigFileLoad> load = ReadFile(path, base, false);
    if (!load) return false;
    const config::TFileLayout layout = config::LayoutOf(base);
    // The differences are worked out with the same locale separator the files use, so that numbers
    // compare as they are written.
    const std::vector<config::TFileDifference> differences =
        config::FileDifferences(base, load->Record, layout, LocaleSeparator());
    const bool confirmed =
        ConfirmLoad ? ConfirmLoad(path, differences)
                    : TConfigFileLoadDialog(path, differences, window_).exec() == QDialog::Accepted;
    if (!confirmed) return false;

    config::TLoadChoices choices;
    const TFamilyProfile* profile = ProfileOf(base.FirmwareVersion);
    // The stored-map question arises only for profiles with the StoredMapWrite feature on this
    // controller. The maps are read first to see whether there is anything to lose.
    if (profile && profile->Has(EFeature::StoredMapWrite, base)) {
        // The controller's own map goes only when the user agrees.
        calibration::TMapReadOptions options;
        options.SensorCode = base.PressureSensorType;
        // Turbo is set only when EngineType is 1.
        options.Turbo = base.EngineType == 1;
        const calibration::TMapRead map = link_.Run(
            [options](session::TJobContext& c) { return calibration::ReadMaps(c.Manager(), options); });
        // A map counts as held when the petrol map has points or any first stored bin has a valid
        // first element. Otherwise ReplaceStoredMap keeps its default.
        bool held = map.Petrol.Count > 0;
        for (const auto& bin : map.Stored.First) held = held || calibration::BinValid(bin[0]);
        if (held)
            choices.ReplaceStoredMap =
                dialogs::AskYesNo(Text("strQuestMapPetrolClear", "Czy skasować mapę benzyny?"));
    }
    // The backup comes after both confirmations and before any write. Its failure has already been
    // reported, so the load simply stops.
    if (!Backup()) return false;

    // The earlier timer state is kept and restored after the write job, whatever its result. The
    // refresh follows.
    const bool timers = TimersActive && TimersActive();
    if (SetTimersActive) SetTimersActive(false);
    // load is captured by reference and choices by value. Run hands back the job's result before
    // load goes out of scope.
    const config::TFileWriteResult result = link_.Run([&load, choices](session::TJobContext& c) {
        return config::WriteLoadedFile(c.Manager(), *load, choices);
    });
    if (SetTimersActive) SetTimersActive(timers);
    if (Refresh) Refresh();
    if (!result.Ok) {
        dialogs::ShowError(Text("strCnfNotWritten", "Ustawienia z pliku nie zostały zapisane w sterowniku:") +
                           QStringLiteral(" ") + Str(result.Failed));
        return false;
    }
    dialogs::ShowInfo(Text("strCnfWritten", "Ustawienia z pliku zostały zapisane w sterowniku."));
    return true;
}

// Reads and validates a file in model-only mode. Nothing is written to the controller and no
// backup is taken.
std::optional<config::TConfigFileLoad> TConfigFileActions::LoadModel(const QString& path) {
    if (locked_ || !Connected()) return std::nullopt;
    return ReadFile(path, link_.Record(), true);
}

// ---- Factory settings

bool TConfigFileActions::FactoryReset() {
    // Unlike the other actions, this one does not refuse a locked controller.
    if (!Connected()) return false;
    if (!dialogs::AskYesNo(Text("strWriteDefaultSettings",
                                "Do sterownika zostaną zapisane ustawienia fabryczne. Czy kontynuować?"),
                           Text("strWriteDefaultSettingsCaption", "Ustawienia fabryczne")))
        return false;
    // A locked controller's settings cannot be read (nor are they written): nothing to back up.
    if (!locked_ && !Backup()) return false;
    const TZefroData& d = link_.Record();
    config::TFactoryChoices choices;
    // The list item count follows the injector hardware. The first injector code comes from the
    // callback, or is 0 without one.
    choices.CountListItems = protocol::CountItemsForHardware(d.InjHW);
    choices.FirstInjectorCode = FirstInjectorCode ? FirstInjectorCode() : 0;
    choices.CapTieEnabled = d.CapTieEnabled != 0;
    // The file layout decides which writer runs: the family-30 one or the 145 one.
    const bool family30 = config::LayoutOf(d).Family30;
    const bool timers = TimersActive && TimersActive();
    if (SetTimersActive) SetTimersActive(false);
    const config::TFactoryResult result = link_.Run([choices, family30](session::TJobContext& c) {
        // The device wrapper is built inside the job from the job's own data and manager.
        TDevData dev(c.Data(), c.Manager());
        return family30 ? config::WriteDefaultConfiguration30(dev, c.Manager(), choices)
                        : config::WriteDefaultConfiguration145(dev, c.Manager(), choices);
    });
    if (SetTimersActive) SetTimersActive(timers);
    if (Refresh) Refresh();
    if (result.Ok()) {
        dialogs::ShowInfo(Text("strFactoryWritten", "Ustawienia fabryczne zostały zapisane w sterowniku."));
        return true;
    }
    // Each failed item goes on its own line, followed by the missing key when there is one.
    QString parts;
    for (const std::string& failed : result.Failed) parts += QStringLiteral("\n") + Str(failed);
    if (!result.MissingKey.empty()) parts += QStringLiteral("\n") + Str(result.MissingKey);
    dialogs::ShowError(
        Text("strFactoryNotWritten", "Nie wszystkie ustawienia fabryczne dotarły do sterownika:") + parts);
    return false;
}

// ---- Backups

bool TConfigFileActions::Backup() {
    // The read result, the record and the serial are taken in one job, so the backup pairs the
    // record with the serial of the same read.
    struct TRead {
        config::TReadResult Read;
        TZefroData Record;
        std::string Serial;
    };
    const TRead r = link_.Run([](session::TJobContext& c) {
        TRead read;
        read.Read = config::ReadForFile(c.Manager());
        read.Serial = c.Manager().SerialText();
        // The record is copied after the full read, so the backup holds the values just received.
        read.Record = c.Data();
        return read;
    });
    const QString notWritten =
        Text("strBackupFailed",
             "Nie udało się zapisać kopii ustawień sterownika; nic nie zostało zapisane "
             "w sterowniku.");
    // A failed read writes no file. The false return makes Load and FactoryReset stop before
    // writing.
    if (!r.Read.Ok) {
        dialogs::ShowError(notWritten + QStringLiteral("\n") + Str(r.Read.Failed));
        return false;
    }
    std::string error;
    if (!SaveRecordBackup(r.Record, r.Serial, Folder(), error)) {
        dialogs::ShowError(notWritten + QStringLiteral("\n") + Str(error));
        return false;
    }
    return true;
}
