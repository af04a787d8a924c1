// The settings file and the folders: defaults, the port number rule, the two save errors.

#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "settings/AppConfig.h"
#include "settings/Editions.h"
#include "settings/IniFile.h"
#include "settings/LangManager.h"

using settingstest::TempFolder;

namespace {

// A port that opens without hardware and can be told to refuse.
struct FakeDeviceState {
    // Counts every Open call, refused ones included.
    int Opens = 0;
    // When set, Open fails with error code 2 and leaves the device closed.
    bool Refuse = false;
    std::string LastPath;
};

// Read always reports zero bytes, and Write reports every byte as written. The state is held by
// reference, so it must outlive the device.
class FakeDevice final : public platform::SerialDevice {
public:
    explicit FakeDevice(FakeDeviceState& state) : state_(state) {}
    bool Open(const std::string& path, platform::OsError& err) override {
        ++state_.Opens;
        state_.LastPath = path;
        if (state_.Refuse) {
            err.Code = 2;
            err.Text = "missing";
            return false;
        }
        open_ = true;
        return true;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool GetState(platform::Dcb&) override { return true; }
    bool SetState(const platform::Dcb&) override { return true; }
    bool SetTimeouts(const platform::CommTimeouts&) override { return true; }
    // The comma expression sets got to zero and then returns true.
    bool Read(uint8_t*, uint32_t, uint32_t& got) override { return got = 0, true; }
    bool Write(const uint8_t*, uint32_t n, uint32_t& put) override { return put = n, true; }

private:
    FakeDeviceState& state_;
    bool open_ = false;
};

struct Message {
    std::string Text, Caption;
};

class AppConfigTest : public ::testing::Test {
protected:
    // The port owns a FakeDevice bound to device. That works because device is declared before
    // port, so it is constructed first and destroyed last.
    AppConfigTest() : port(std::make_unique<FakeDevice>(device)) {
        ConfigureSharedPort(port);
        // Message boxes are captured as text and caption pairs, so save errors can be checked
        // without a user interface.
        config.OnMessage = [this](const std::string& text, const std::string& caption) {
            messages.push_back({text, caption});
        };
    }

    // Appending an empty path element makes both folder strings end with a separator. The settings
    // folder is the parent of the given file.
    void Init(const std::filesystem::path& settingsFile) {
        settings::TFolders folders;
        folders.SettingsFolder = (settingsFile.parent_path() / "").string();
        folders.SettingsFile = settingsFile.string();
        folders.DataFolder = (folder / "Zefro Data" / "").string();
        config.InitSettings(port, languages, folders);
    }

    TempFolder folder;
    FakeDeviceState device;
    TComMultiPort port;
    TLM languages;
    TAppConfig config;
    std::vector<Message> messages;
};

// The edition is applied before loading, so with no settings file its default language TR applies.
// Port 6 set beforehand gives way to port 1, while the device path given on the command line is
// kept. Loading also creates the data folder.
TEST_F(AppConfigTest, WithoutAFileTheEditionsLanguageAndPortOneApply) {
    TPalette palette;
    TCustomParameters edition(palette, &config);
    edition.ApplyEdition(BuildEdition());
    port.SetComDevice(6);
    port.SetDevicePath("/dev/pts/7");  // given on the command line
    Init(folder / "cfg" / "zefrocfg.INI");
    config.LoadSettings();
    EXPECT_EQ(config.PortNumber(), 1);
    EXPECT_EQ(port.DevicePath(), "/dev/pts/7");
    EXPECT_EQ(languages.CurrentCode(), "TR");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Zefro Data"));
}

TEST_F(AppConfigTest, AStoredPortBelowTwoSelectsPortOne) {
    // Stored values 0, -4 and 1 and the non-number x all select port 1; only 7 is kept. The same
    // file is rewritten and the same config initialised again for each case.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"-4", 1}, {"1", 1}, {"7", 7}, {"x", 1}};
    for (const auto& [stored, expected] : cases) {
        Init(folder.Write("zefrocfg.INI", std::string("[Settings]\r\nComMultiPort=") + stored + "\r\n"));
        config.LoadSettings();
        EXPECT_EQ(config.PortNumber(), expected) << stored;
    }
}

// A second config built over the same folders must read back the saved port, path and language.
// The unrelated Company section must survive the save.
TEST_F(AppConfigTest, SaveWritesPortPathAndLanguageAndKeepsOtherSections) {
    const auto file = folder.Write("zefrocfg.INI", "[Company]\r\nName=Warsztat\r\n");
    Init(file);
    config.SetPortNumber(4, false);
    port.SetDevicePath("/dev/ttyUSB1");
    languages.SetCurrentCode("EN");
    config.SaveSettings();
    EXPECT_TRUE(messages.empty());

    // The second port shares the same FakeDeviceState, so its opens are counted together with the
    // first port's.
    TComMultiPort otherPort(std::make_unique<FakeDevice>(device));
    TLM otherLanguages;
    TAppConfig other;
    // The braces fill TFolders in the order settings folder, settings file, data folder.
    other.InitSettings(otherPort, otherLanguages,
                       {config.SettingsFolder, config.SettingsFile, config.DataFolder});
    other.LoadSettings();
    EXPECT_EQ(other.PortNumber(), 4);
    EXPECT_EQ(otherPort.DevicePath(), "/dev/ttyUSB1");
    EXPECT_EQ(otherLanguages.CurrentCode(), "EN");
    EXPECT_EQ(settings::IniFile(file).ReadString("Company", "Name", ""), "Warsztat");
}

// The file is made read-only before saving. Exactly one message is expected, and the file must
// keep its old content byte for byte.
TEST_F(AppConfigTest, AReadOnlyFileIsReportedAndLeftAsItWas) {
    const std::string content = "[Settings]\r\nComMultiPort=3\r\nLanguage=PL\r\n";
    const auto file = folder.Write("zefrocfg.INI", content);
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    Init(file);
    config.SetPortNumber(9, false);
    config.SaveSettings();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "INI file read only");
    EXPECT_EQ(messages[0].Caption, "Error!");
    EXPECT_EQ(settingstest::ReadFile(file), content);
}

// A plain file named blocker sits where a folder must be created, so making the settings folder
// fails.
TEST_F(AppConfigTest, AFolderThatCannotBeCreatedIsReported) {
    folder.Write("blocker", "a file where a folder should be");
    Init(folder / "blocker" / "sub" / "zefrocfg.INI");
    config.SaveSettings();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Cannot create INI file");
    EXPECT_EQ(messages[0].Caption, "Error!");
}

// While the port is open, a new number reopens it even without a reopen request, so Open is
// counted once more.
TEST_F(AppConfigTest, SetPortNumberReopensAnOpenPortAndSwallowsPortErrors) {
    config.SettingsPort = &port;
    port.Open();
    const int opensBefore = device.Opens;
    config.SetPortNumber(3, false);
    EXPECT_EQ(device.Opens, opensBefore + 1);
    EXPECT_TRUE(port.IsOpen());

    // With opens refused, the call must not throw, the port is left closed and the new number is
    // still stored.
    device.Refuse = true;
    EXPECT_NO_THROW(config.SetPortNumber(5, true));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(config.PortNumber(), 5);

    port.Close();
    device.Refuse = false;
    const int opensClosed = device.Opens;
    // On a closed port with false passed, Open is not called at all.
    config.SetPortNumber(6, false);  // closed and no reopen asked: stays closed
    EXPECT_EQ(device.Opens, opensClosed);
}

// A config home gives config home/program name/. With only a home, the settings go to
// home/.config/program name/ and the data to home/Documents/ plus the edition name and " Data".
// With nothing known, both fall back to the program folder. With the last flag false, the settings
// folder is the third input itself.
TEST(Folders, SettingsAndDataFoldersFollowTheEnvironment) {
    struct Case {
        const char* What;
        settings::TFolderInputs In;
        std::string Settings, Data;
    };
    // clang-format off
    const Case cases[] = {
        {"config home and documents",
         {"/opt/z", "zefrocfg", "/cfg", "/home/u", "/home/u/Dokumenty", true},
         "/cfg/zefrocfg/",
         "/home/u/Dokumenty/Zefro Data/"},
        {"home only",
         {"/opt/z", "zefrocfg", "", "/home/u", "", true},
         "/home/u/.config/zefrocfg/",
         "/home/u/Documents/Zefro Data/"},
        {"nothing known", {"/opt/z", "zefrocfg", "", "", "", true}, "/opt/z/", "/opt/z/Data/"},
        {"windows layout",
         {"/opt/z", "zefrocfg.exe", "/local", "", "/docs", false},
         "/local/",
         "/docs/Zefro Data/"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto folders = settings::DecideFolders(c.In, "Zefro");
        EXPECT_EQ(folders.SettingsFolder, c.Settings) << c.What;
        EXPECT_EQ(folders.DataFolder, c.Data) << c.What;
        // The file name is always zefrocfg.INI, even for an input named zefrocfg.exe.
        EXPECT_EQ(folders.SettingsFile, c.Settings + "zefrocfg.INI") << c.What;
    }
}

// $HOME is replaced by the given home. A value that is only $HOME/ and an empty file both give an
// empty result.
TEST(Folders, DocumentsFolderFromTheUserDirsFile) {
    const std::string text =
        "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n";
    EXPECT_EQ(settings::DocumentsFromUserDirs(text, "/home/u"), "/home/u/Dokumenty");
    EXPECT_EQ(settings::DocumentsFromUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/u"), "");
    EXPECT_EQ(settings::DocumentsFromUserDirs("", "/home/u"), "");
}

}  // namespace
