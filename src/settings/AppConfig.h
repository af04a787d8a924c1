#pragma once
// TAppConfig: the per-user settings file (port number and path, language code) and the two
// folders the program uses: the settings folder and the data folder of the file dialogs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class TComMultiPort;
class TLM;

namespace settings {

// What the folder decision looks at; read from the environment by CurrentFolderInputs() and
// injected by tests.
struct TFolderInputs {
    std::filesystem::path ProgramFolder;  // folder of the program file
    std::string ProgramFileName;          // "zefrocfg.exe" on Windows, "zefrocfg" elsewhere
    std::string ConfigHome;               // Linux: $XDG_CONFIG_HOME; Windows: the local application data
    std::string Home;                     // Linux: $HOME; unused on Windows
    std::string Documents;                // the user's documents folder when known
    bool ProgramSubfolder = true;         // settings go to ConfigHome/<program name>/ (not on Windows)
};

struct TFolders {
    std::string SettingsFolder;  // with a trailing separator
    std::string SettingsFile;    // full path
    std::string DataFolder;      // with a trailing separator
};

// The settings file's name: the program file's name with its extension letters replaced by "INI";
// a name without an extension gets ".INI" appended.
std::string SettingsFileName(const std::string& programFileName);
// The program's name without extension ("zefrocfg").
std::string ProgramName(const std::string& programFileName);
// Settings in ConfigHome (or Home/.config) + program name, data in Documents (or Home/Documents)
// + editionFolderName + " Data"; without those, the program's folder and its "Data" folder.
TFolders DecideFolders(const TFolderInputs& inputs, const std::string& editionFolderName);

// The documents folder named by a user-dirs.dirs text (XDG_DOCUMENTS_DIR="$HOME/Documents"),
// "$HOME" replaced by home; empty when the text names none.
std::string DocumentsFromUserDirs(const std::string& userDirsText, const std::string& home);

// The inputs of this process: environment variables, the user-dirs file, and the program file
// given by the caller (the program knows its own path and name).
TFolderInputs CurrentFolderInputs(const std::filesystem::path& programFolder,
                                  const std::string& programFileName);

}  // namespace settings

class TAppConfig {
public:
    // Shows an error text with its caption (the shared message boxes of the windows).
    using MessageHook = std::function<void(const std::string& text, const std::string& caption)>;

    TComMultiPort* SettingsPort = nullptr;
    std::string SettingsFolder;
    std::string SettingsFile;
    std::string DataFolder;
    std::string DefaultLanguage = "EN";
    MessageHook OnMessage;

    // Keeps the port and the language manager (whose current code is loaded and saved), takes
    // the folders and creates the data folder (one level; a failure is ignored).
    void InitSettings(TComMultiPort& port, TLM& languages, const settings::TFolders& folders);
    // Port number, port path and language code from the settings file.
    void LoadSettings();
    // Writes port number, port path and language code; reports an uncreatable or read-only file.
    void SaveSettings();
    // Sets the port's number (below 2, or above 255, counts as 1); reopens it when asked or when
    // it was open. Port errors are swallowed.
    void SetPortNumber(int number, bool reopen);
    uint8_t PortNumber() const;

private:
    void Message(const std::string& text) const;
    TLM* languages_ = nullptr;
};

// The program's one settings object.
TAppConfig& AppConfig();
