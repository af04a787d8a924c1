#pragma once
// The settings-file commands of the main window: "Zapisz konfigurację jako..." saves what the
// connected controller holds into a .ddf (keys of an existing file that the program does not know
// stay), "Wczytaj ustawienia z pliku..." validates a whole file, shows what it would change, backs
// the controller up and only then writes the file into it; the model-only load of the Model2 page
// reads the same files. Every controller exchange is a job on the link.

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigFile.h"

class QWidget;
namespace session {
class TLink;
}

// A backup of record, read from the controller whose serial text is serial, as the program saves
// settings files (the user's decimal separator, the controller's compile stamp, now), in the
// backup folder under dataFolder; false with error set when it could not be written. written:
// the file's path.
bool SaveRecordBackup(const TZefroData& record, const std::string& serial, const std::string& dataFolder,
                      std::string& error, std::filesystem::path* written = nullptr);

class TConfigFileActions {
public:
    TConfigFileActions(session::TLink& link, QWidget* window);

    void SetLocked(bool locked) { locked_ = locked; }

    // The menu items: a file chosen (ChooseSavePath / ChooseLoadPath, or a file dialog), then Save
    // or Load. Save asks before overwriting a file that exists.
    void SaveAsClicked();
    void LoadClicked();
    bool Save(const QString& path);
    bool Load(const QString& path);

    // The model of a file for the Model2 page; empty (with the reason shown) when the file cannot
    // be taken.
    std::optional<config::TConfigFileLoad> LoadModel(const QString& path);

    // "Przywróć ustawienia fabryczne / Reset" and the configuration page's factory button: behind the
    // question, a backup first (unless the settings are locked: then only the lock state and the
    // memory cells go out), then the procedure of the controller's family; every part that did not
    // arrive is named.
    bool FactoryReset();

    // Saves what the controller holds now as an automatic backup; false (with the reason shown)
    // when it could not: the caller then writes nothing into the controller.
    bool Backup();

    // ---- Hooks of the main window (each may stay empty)
    std::function<QString()> ChooseSavePath;  // empty: cancelled
    std::function<QString()> ChooseLoadPath;
    // Shows what the file changes; true writes it. Unset: the dialog TFrmConfigFileLoad asks.
    std::function<bool(const QString& path, const std::vector<config::TFileDifference>&)> ConfirmLoad;
    // Polling and the map timer stop while a file is written into the controller.
    std::function<void(bool)> SetTimersActive;
    std::function<bool()> TimersActive;
    // After a load was written: the pages show the controller's new settings.
    std::function<void()> Refresh;
    std::function<void()> ResetModified;  // after a save
    // The factory settings' choices the windows make: the first injector code of the configuration
    // page's list (unset: 0).
    std::function<uint8_t()> FirstInjectorCode;
    // The folder the backups go beside (the user's data folder); unset: the program's.
    std::function<std::string()> DataFolder;

private:
    bool Connected() const;
    std::string Folder() const;

    session::TLink& link_;
    QWidget* window_;
    bool locked_ = false;
};
