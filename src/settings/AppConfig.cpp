/*
 * Works out where the settings file and the data folder live, using environment variables, the
 * user-dirs file and the program's own folder and name. It then reads and writes the port number,
 * port path and language code in that file. CurrentFolderInputs gathers the inputs, DecideFolders
 * turns them into paths, and InitSettings hands the result, the port and the language manager to
 * the one TAppConfig. InitSettings must run before LoadSettings and SaveSettings, which skip the
 * port or language parts while those pointers are null.
 */
#include "settings/AppConfig.h"

#include <cctype>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <system_error>

#include "comm/ComMultiPort.h"
#include "settings/AtomicFile.h"
#include "settings/IniFile.h"
#include "settings/LangManager.h"

namespace settings {
namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kPortKey = "ComMultiPort";
constexpr const char* kPortPathKey = "PortPath";
constexpr const char* kLanguageKey = "Language";

// Appending an empty component adds the trailing separator: "/home/u/.config/zefrocfg" becomes
// "/home/u/.config/zefrocfg/".
std::string WithSeparator(const std::filesystem::path& folder) { return (folder / "").string(); }

// True only for a dot followed by exactly three letters, with at least one character before the
// dot. "zefrocfg.exe" (size 12, dot at index 8) passes; ".exe", "a.ex" and "zefrocfg.ex1" do not.
bool HasLetterExtension(const std::string& name) {
    if (name.size() < 5 || name[name.size() - 4] != '.') return false;
    for (size_t i = name.size() - 3; i < name.size(); ++i)
        if (!std::isalpha(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

// Both branches give the same form: "zefrocfg.exe" keeps "zefrocfg." and gets "INI", while
// "zefrocfg" gets ".INI"; either way the result is "zefrocfg.INI".
std::string SettingsFileName(const std::string& programFileName) {
    if (HasLetterExtension(programFileName))
        return programFileName.substr(0, programFileName.size() - 3) + "INI";
    return programFileName + ".INI";
}

std::string ProgramName(const std::string& programFileName) {
    return HasLetterExtension(programFileName) ? programFileName.substr(0, programFileName.size() - 4)
                                               : programFileName;
}

// ConfigHome wins; Home/.config is used only with ProgramSubfolder, and only then is the program
// name added. For example, Linux with HOME=/home/u and no XDG_CONFIG_HOME gives
// /home/u/.config/zefrocfg/. On Windows an empty LOCALAPPDATA falls back to the program folder.
TFolders DecideFolders(const TFolderInputs& in, const std::string& editionFolderName) {
    TFolders out;
    std::filesystem::path configBase;
    if (!in.ConfigHome.empty())
        configBase = in.ConfigHome;
    else if (!in.Home.empty() && in.ProgramSubfolder)
        configBase = std::filesystem::path(in.Home) / ".config";
    if (!configBase.empty() && in.ProgramSubfolder) configBase /= ProgramName(in.ProgramFileName);
    out.SettingsFolder = WithSeparator(configBase.empty() ? in.ProgramFolder : configBase);

    // An empty Documents falls back to Home/Documents, even when the user-dirs file named no
    // folder; only without both does the data go to the program's Data folder.
    std::filesystem::path documents;
    if (!in.Documents.empty())
        documents = in.Documents;
    else if (!in.Home.empty())
        documents = std::filesystem::path(in.Home) / "Documents";
    out.DataFolder = documents.empty() ? WithSeparator(in.ProgramFolder / "Data")
                                       : WithSeparator(documents / (editionFolderName + " Data"));
    out.SettingsFile = out.SettingsFolder + SettingsFileName(in.ProgramFileName);
    return out;
}

// Lines are scanned in order and the first whose first non-blank text is the key decides, so a
// line starting with '#' never matches. With home "/home/u", XDG_DOCUMENTS_DIR="$HOME/Docs" loses
// its quotes and becomes "/home/u/Docs".
std::string DocumentsFromUserDirs(const std::string& userDirsText, const std::string& home) {
    std::istringstream lines(userDirsText);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(lines, line)) {
        // Drops the carriage return of a CRLF file, so that the closing quote is the last
        // character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // Only an absolute path counts; "$HOME/" alone means "no documents folder".
        if (value.empty() || value.front() != '/' || value == home + "/") return {};
        return value;
    }
    return {};
}

// Windows takes LOCALAPPDATA and USERPROFILE\Documents with no program subfolder and leaves Home
// empty; elsewhere Home, XDG_CONFIG_HOME and XDG_DOCUMENTS_DIR come from the environment.
TFolderInputs CurrentFolderInputs(const std::filesystem::path& programFolder,
                                  const std::string& programFileName) {
    TFolderInputs in;
    in.ProgramFolder = programFolder;
    in.ProgramFileName = programFileName;
#ifdef _WIN32
    in.ConfigHome = Environment("LOCALAPPDATA");
    const std::string profile = Environment("USERPROFILE");
    if (!profile.empty()) in.Documents = (std::filesystem::path(profile) / "Documents").string();
    in.ProgramSubfolder = false;
#else
    in.Home = Environment("HOME");
    in.ConfigHome = Environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is dropped, so both the settings folder and the user-dirs lookup
    // fall back to Home/.config.
    if (!in.ConfigHome.empty() && in.ConfigHome.front() != '/') in.ConfigHome.clear();
    in.Documents = Environment("XDG_DOCUMENTS_DIR");
    if (in.Documents.empty() && !in.Home.empty()) {
        const std::filesystem::path config = in.ConfigHome.empty()
                                                 ? std::filesystem::path(in.Home) / ".config"
                                                 : std::filesystem::path(in.ConfigHome);
        std::string userDirs;
        if (ReadWholeFile(config / "user-dirs.dirs", userDirs))
            in.Documents = DocumentsFromUserDirs(userDirs, in.Home);
    }
#endif
    return in;
}

}  // namespace settings

// Only pointers are kept, so the port and the language manager must outlive this object.
void TAppConfig::InitSettings(TComMultiPort& port, TLM& languages, const settings::TFolders& folders) {
    SettingsPort = &port;
    languages_ = &languages;
    SettingsFolder = folders.SettingsFolder;
    SettingsFile = folders.SettingsFile;
    DataFolder = folders.DataFolder;
    std::error_code ec;
    const std::filesystem::path data(DataFolder);
    // One level only: the documents folder itself is not made.
    if (!std::filesystem::exists(data, ec)) std::filesystem::create_directory(data, ec);
}

void TAppConfig::LoadSettings() {
    const settings::IniFile ini{std::filesystem::path(SettingsFile)};
    // Without a stored path the port keeps the one it has (a path given on the command line).
    if (SettingsPort && ini.ValueExists(settings::kSection, settings::kPortPathKey))
        SettingsPort->SetDevicePath(ini.ReadString(settings::kSection, settings::kPortPathKey, ""));
    SetPortNumber(ini.ReadInteger(settings::kSection, settings::kPortKey, 1), false);
    // DefaultLanguage is set by ApplyEdition, so the edition must be applied before loading for
    // its language to be the fallback here.
    const std::string fallback = DefaultLanguage.empty() ? std::string("EN") : DefaultLanguage;
    const std::string code = ini.ReadString(settings::kSection, settings::kLanguageKey, fallback);
    if (languages_) languages_->SetCurrentCode(code);
}

void TAppConfig::SaveSettings() {
    const std::filesystem::path file(SettingsFile);
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    if (existed) {
        const auto permissions = std::filesystem::status(file, ec).permissions();
        // Only the owner's write bit is checked; a file without it is not touched and is reported
        // instead.
        if ((permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
            Message("INI file read only");
            return;
        }
    } else {
        // A new file may need its whole folder chain, such as ~/.config/zefrocfg/; a failure here
        // surfaces when saving.
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    settings::IniFile ini(file);
    ini.WriteInteger(settings::kSection, settings::kPortKey, PortNumber());
    if (SettingsPort) ini.WriteString(settings::kSection, settings::kPortPathKey, SettingsPort->DevicePath());
    if (languages_) ini.WriteString(settings::kSection, settings::kLanguageKey, languages_->CurrentCode());
    if (!ini.Save()) Message(existed ? "INI file read only" : "Cannot create INI file");
}

void TAppConfig::SetPortNumber(int number, bool reopen) {
    if (!SettingsPort) return;
    // Values 2 to 255 are kept; 0, 1, negatives and anything above 255 become 1, so the cast to
    // uint8_t never truncates (300 becomes 1).
    if (number < 2 || number > 255) number = 1;
    try {
        // Read before the device changes, so a port that was open is reopened on its new number.
        const bool wasOpen = SettingsPort->IsOpen();
        SettingsPort->SetComDevice(static_cast<uint8_t>(number));
        if (reopen || wasOpen) SettingsPort->Open();
    } catch (const std::exception&) {
        // The connection logic reports a missing or busy port.
    }
}

uint8_t TAppConfig::PortNumber() const { return SettingsPort ? SettingsPort->ComDevice() : 1; }

void TAppConfig::Message(const std::string& text) const {
    // Without a hook the message is dropped; the caption is always "Error!".
    if (OnMessage) OnMessage(text, "Error!");
}

TAppConfig& AppConfig() {
    static TAppConfig config;
    return config;
}
