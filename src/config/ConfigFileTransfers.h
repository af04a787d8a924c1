#pragma once
// The configuration file's exchanges with the controller, run on the link thread: reading
// everything a file holds before it is saved, writing a loaded file into the controller in the
// order the controller needs, and the automatic backup of the controller before a file or the
// factory configuration is written into it.

#include <filesystem>
#include <string>
#include <vector>

#include "config/ConfigFile.h"

class TDataManager;

namespace config {

// Reads into the manager's record what a file of the controller's layout holds: family 14/15 the
// model block, the configuration and the build texts; family 30 the build texts, the configuration,
// the model, byte parameter 22, the level thresholds, the correction tables and, from revision D,
// the per-injector corrections and the stored map. Stops at the first read that fails and names it
// (the record keeps its previous values from there on, which a file saved anyway then holds). Reads
// nothing without a link or while the settings are locked (false, named).
struct TReadResult {
    bool Ok = true;
    std::string Failed;
};
TReadResult ReadForFile(TDataManager& manager);

// What the user chose in the load dialog besides writing at all.
struct TLoadChoices {
    // Family 30 from revision F, the controller's map holds points: clear the stored petrol map and
    // write the file's stored map (true), or leave the map (false).
    bool ReplaceStoredMap = true;
};

// Writes a loaded file into the controller (the record becomes the load's, with the connected
// controller's identification and channel count kept): family 14/15 the model, the
// configuration and the level thresholds; family 30 the thresholds, byte parameter 22, word 14,
// byte 19, the configuration, the corrections, from revision D the per-injector corrections, from
// revision F the stored map as chosen (a file without a stored map leaves the controller's), and
// last the model with its read-back. Stops at the first failing transfer and names it (nothing after
// it is sent). Sends nothing without a link, while the settings are locked or for a file of another
// family (false, named). (Named apart from the configuration write's TWriteResult of
// ConfigWrite.h: two types of one name in one library would break the program.)
struct TFileWriteResult {
    bool Ok = true;
    std::string Failed;
};
TFileWriteResult WriteLoadedFile(TDataManager& manager, const TConfigFileLoad& load,
                                 const TLoadChoices& choices);

// ---- Backups

// The folder of the automatic backups: "Backups" beside the user's data folder.
std::filesystem::path BackupFolder(const std::filesystem::path& dataFolder);
// "<serial text>_<yyyy-MM-dd_HH-mm-ss>.ddf", the serial text made safe for a file name.
std::string BackupFileName(const std::string& serialText, const std::string& dateTime);
// Writes the file text of the controller's record as a new backup and keeps the newest 20 of that
// controller (by serial text). False with error set when the backup could not be written: the
// caller then writes nothing into the controller.
bool SaveBackup(const std::filesystem::path& folder, const std::string& serialText,
                const std::string& dateTime, const std::string& fileText, std::string& error,
                std::filesystem::path* written = nullptr);

}  // namespace config
