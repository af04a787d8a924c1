// The small windows: the about window over a prepared controller, the port window with a
// pseudo-terminal's path, the splash and the picture window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

#include "FakeController.h"
#include "JpegTestSupport.h"
#include "Pty.h"
#include "TestApp.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"
#include "widgets/FAbout.h"
#include "widgets/FPicture.h"
#include "widgets/SelectComPort.h"
#include "widgets/Winetka.h"

namespace {

// Each test gets a fresh folder under the temp directory with a random suffix, removed again in
// TearDown.
class SmallWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::App("smallwin_window_tests"); }
    void SetUp() override {
        folder =
            std::filesystem::temp_directory_path() / ("smallwin-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The dialog answerer and the language text provider are process-wide; resetting them here
        // keeps one test's stubs from answering in the next.
        dialogs::SetDialogAnswerer({});
        lang::SetProvider({});
        std::filesystem::remove_all(folder);
    }
    // Binary mode keeps "\r\n" line ends exactly as written.
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // Texts of a language: key -> text; any other key is missing.
    static void UseTexts(std::map<std::string, std::string> texts) {
        // texts is captured by value, so the provider stays valid after UseTexts returns.
        lang::SetProvider([texts](const std::string& key) -> std::optional<std::string> {
            const auto found = texts.find(key);
            if (found == texts.end()) return std::nullopt;
            return found->second;
        });
    }
    template <typename T>
    static T* Child(QWidget& window, const char* name) {
        // A missing child records a non-fatal failure naming it, and the null pointer is still
        // returned.
        T* child = window.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    std::filesystem::path folder;
};

// ---- About window

class AboutWindowTest : public SmallWindowsTest {
protected:
    // Prepares the fake controller so that ReadAboutDevice over the manager yields the device
    // version, compilation time and serial the tests expect.
    void SetUp() override {
        SmallWindowsTest::SetUp();
        auto& c = *link.Controller;
        c.Firmware = 0x30;
        // The ident's first byte becomes the data's RevisionLetter when the window reads the
        // controller.
        c.Ident = {'E', 0, 2, 1, 3, 0, 5};
        c.Values[26] = 100;  // not a USA controller
        const std::string compiled = "12:34:56Dec 13 2026";
        // The block holds time then date; the window shows date then time.
        c.Blocks[0x02] = std::vector<uint8_t>(compiled.begin(), compiled.end());
        c.MemWords[84] = 0x0C05;
        c.MemWords[88] = 0x86A1;
        c.MemWords[90] = 0x0001;
        // The port is opened and the link marked good so the manager exchanges frames with the
        // fake controller.
        link.Port->Open();
        manager.Link.LinkOk = true;
        // A nonzero firmware version stands for a known controller; the test without a controller
        // sets it to 0.
        data.FirmwareVersion = 0x30;
        about.LangFolder = folder.string();
        // ReadDevice is called when the window is shown, so each show reads the controller again.
        about.ReadDevice = [this] { return ReadAboutDevice(manager); };
    }
    QString Text(const char* name) { return Child<QLabel>(about, name)->text(); }

    prototest::FakeLink link;
    TZefroData data;
    TDataManager manager{*link.Port, data};
    TFormAbout about;
};

TEST_F(AboutWindowTest, ShowsTheVersionTextsAndTheControllersTextsReadAgain) {
    about.show();
    EXPECT_EQ(about.objectName(), "FormAbout");
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Informacje o programie"));
    EXPECT_EQ(Text("verFileVersion"), "3.0.3.3");
    EXPECT_EQ(Text("verInternalName"), QString::fromStdString(ProgramVersionInfo().InternalName()));
    EXPECT_EQ(Text("verProductName"), QString::fromStdString(ProgramVersionInfo().ProductName() + " " +
                                                             ProgramVersionInfo().FileDescription()));
    EXPECT_EQ(Text("verDeviceVersion"), "0010230E STAND [3-5] ");
    EXPECT_EQ(Text("verCompilationTime"), "Dec 13 2026 12:34:56");
    EXPECT_EQ(Text("verSN"), "00001030512");
    EXPECT_EQ(data.RevisionLetter, "E");
    EXPECT_EQ(Child<QLabel>(about, "ImgIco")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(Child<QLabel>(about, "ImgIco")->pixmap().isNull());
    EXPECT_EQ(Child<QPushButton>(about, "BtnOK")->text(), "OK");
    EXPECT_FALSE(Child<QLabel>(about, "ImageLogo")->isVisible());  // no logo file
}

TEST_F(AboutWindowTest, WithoutAControllerNothingIsSentAndAllThreeAreUnknown) {
    UseTexts({{"strUnknown", "unknown"}});
    data.FirmwareVersion = 0;
    // Empties the codes sent so far, so the later check sees only what showing the window sent.
    link.TakeCodes();
    about.show();
    EXPECT_TRUE(link.TakeCodes().empty());
    for (const char* name : {"verDeviceVersion", "verCompilationTime", "verSN"})
        EXPECT_EQ(Text(name), "unknown");
    EXPECT_EQ(Text("verFileVersion"), "3.0.3.3");
}

TEST_F(AboutWindowTest, ClickOnTheIconCopiesFiveTranslatedLinesAndSaysSo) {
    UseTexts({{"strInfoCopiedToClipboard", "Copied."}});
    about.show();
    Child<QLabel>(about, "LblFileVersion")->setText("Program version:");  // as a language file sets it
    std::vector<dialogs::TDialogRequest> shown;
    dialogs::SetDialogAnswerer([&](const dialogs::TDialogRequest& request) {
        shown.push_back(request);
        return dialogs::EModalResult::Ok;
    });
    // A left click on the icon label copies the texts to the clipboard and shows an information
    // dialog.
    QTest::mouseClick(Child<QLabel>(about, "ImgIco"), Qt::LeftButton);
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 5) << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines[0], Text("verProductName"));
    EXPECT_EQ(lines[1], "Program version: 3.0.3.3");
    // Captions not changed on the window keep their Polish defaults.
    EXPECT_EQ(lines[2], "Z dnia: " + Text("verInternalName"));
    EXPECT_EQ(lines[3],
              QString::fromUtf8("Odczytana wersja urządzenia: 0010230E STAND [3-5]  Dec 13 2026 12:34:56"));
    EXPECT_EQ(lines[4], "SN: 00001030512");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Kind, dialogs::EDialogKind::Information);
    EXPECT_EQ(shown[0].Text, "Copied.");
    // The information dialog takes the window title as its caption.
    EXPECT_EQ(shown[0].Caption, about.windowTitle());
}

TEST_F(AboutWindowTest, LogoComesFromTheJpegNamedDataRegAndADamagedOneIsLeftOut) {
    // A 56x26 JPEG: the logo label keeps its 280x128 size while its pixmap keeps the picture's own
    // size.
    WriteFile("_data.reg", settingstest::MakeJpeg(56, 26, 200, 30, 30));
    about.show();
    QLabel* logo = Child<QLabel>(about, "ImageLogo");
    EXPECT_TRUE(logo->isVisible());
    EXPECT_EQ(logo->size(), QSize(280, 128));
    EXPECT_EQ(logo->pixmap().size(), QSize(56, 26));

    TFormAbout other;
    other.ReadDevice = [] { return TAboutDevice{}; };
    other.LangFolder = folder.string();
    // A file that does not decode as a picture leaves the logo label hidden.
    WriteFile("_data.reg", "not a picture");
    other.show();
    EXPECT_FALSE(Child<QLabel>(other, "ImageLogo")->isVisible());
}

// The window is made per click, after the language was loaded: it takes its section as it is made.
TEST_F(AboutWindowTest, ShowsTheLanguageLoadedBeforeItWasMade) {
    TLM& languages = LM();
    languages.LangFolder = folder;
    // The "[FormAbout]" line gives the window title; each other key names a child whose text it
    // sets.
    WriteFile("_EN.lang",
              "FileVersion=3.0.3.3\r\n"
              "[FormAbout]=About the program\r\n"
              "LblFileVersion=Program version:\r\n"
              "LblDeviceVersion=Device version read:\r\n"
              "BtnOK=Close\r\n");
    ASSERT_TRUE(languages.LoadLanguage("EN"));
    TFormAbout late;
    late.ReadDevice = [] { return TAboutDevice{}; };
    late.LangFolder = folder.string();
    late.show();
    EXPECT_EQ(late.windowTitle(), "About the program");
    EXPECT_EQ(Child<QLabel>(late, "LblFileVersion")->text(), "Program version:");
    EXPECT_EQ(Child<QLabel>(late, "LblDeviceVersion")->text(), "Device version read:");
    EXPECT_EQ(Child<QPushButton>(late, "BtnOK")->text(), "Close");
    // Polish again: the next window shows the Polish file's texts.
    WriteFile("_PL.lang", "FileVersion=3.0.3.3\r\n[FormAbout]=Informacje o programie\r\nBtnOK=OK\r\n");
    ASSERT_TRUE(languages.LoadLanguage("PL"));
    TFormAbout again;
    again.ReadDevice = [] { return TAboutDevice{}; };
    again.LangFolder = folder.string();
    again.show();
    EXPECT_EQ(again.windowTitle(), QString::fromUtf8("Informacje o programie"));
    EXPECT_EQ(Child<QPushButton>(again, "BtnOK")->text(), "OK");
}

// ---- Port selection

class PortWindowTest : public SmallWindowsTest {
protected:
    void SetUp() override {
        SmallWindowsTest::SetUp();
        ConfigureSharedPort(port);  // the program's line settings, so a chosen path opens
    }
    // Runs Choose over the port's path and, once the window is up, selects the entry of path and
    // presses button; a chosen path is set on the port as the main window does.
    std::optional<std::string> ChooseWith(const std::string& path, const char* button) {
        // Choose blocks in the window until a button closes it, so selecting and clicking are
        // queued to run once its event loop starts; MatchStartsWith finds entries that carry a
        // product suffix after the path.
        QTimer::singleShot(0, &window, [this, path, button] {
            auto* list = window.findChild<QComboBox*>("CmbComPort");
            const int index = list->findText(QString::fromStdString(path), Qt::MatchStartsWith);
            EXPECT_GE(index, 0) << path;
            list->setCurrentIndex(index);
            QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
        });
        // The port's current path is passed so Choose preselects it, or appends it when not
        // listed.
        const std::optional<std::string> chosen = window.Choose(port.PortPath());
        if (chosen) port.SetDevicePath(*chosen);
        return chosen;
    }

    testsupport::Pty pty;
    TComMultiPort port;
    TFrmSelectComPort window;
};

TEST_F(PortWindowTest, ListsTheMachinesPortsAndThePtyInUseSelected) {
    UseTexts({{"strSelectPort", "Select port"}, {"strOK", "Ok"}});
    window.Fill(pty.Path());
    auto* list = Child<QComboBox>(window, "CmbComPort");
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i).toStdString());
    // Expected entries come from the machine's real port list, so the test holds on any machine;
    // the pty is appended because it is in use.
    const std::vector<TPortEntry> expected = PortEntries(platform::ListSerialPorts(), pty.Path());
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], expected[i].Text);
    EXPECT_EQ(list->currentText().toStdString(), pty.Path());
    EXPECT_EQ(window.SelectedPath(), pty.Path());
    EXPECT_EQ(window.windowTitle(), "Select port");
    EXPECT_EQ(Child<QPushButton>(window, "BtnSelectComPortOK")->text(), "Ok");
    // Texts the provider lacks keep the window's defaults.
    EXPECT_EQ(Child<QPushButton>(window, "BtnSelectComPortCancel")->text(), "Anuluj");
    EXPECT_EQ(Child<QLabel>(window, "LblCom")->text(), "COM");
}

TEST_F(PortWindowTest, OkSetsTheChosenPathOnThePortAndCancelChangesNothing) {
    window.ListPorts = [] {
        return std::vector<platform::PortInfo>{{"/dev/ttyS0", ""}, {"/dev/ttyUSB0", "FT232R USB UART"}};
    };
    port.SetDevicePath("/dev/ttyUSB0");
    // Cancel gives no path, so the port keeps its earlier one.
    EXPECT_EQ(ChooseWith("/dev/ttyS0", "BtnSelectComPortCancel"), std::nullopt);
    EXPECT_EQ(port.DevicePath(), "/dev/ttyUSB0");
    // The pty is not among the machine's ports: offered because it is in use.
    port.SetDevicePath(pty.Path());
    EXPECT_EQ(ChooseWith("/dev/ttyUSB0", "BtnSelectComPortOK"), "/dev/ttyUSB0");
    EXPECT_EQ(port.DevicePath(), "/dev/ttyUSB0");
    // With no path in use, nothing is appended and the chosen listed path becomes the port's path.
    port.SetDevicePath("");
    EXPECT_EQ(ChooseWith("/dev/ttyS0", "BtnSelectComPortOK"), "/dev/ttyS0");
    EXPECT_EQ(port.PortPath(), "/dev/ttyS0");
    // And the chosen pty opens.
    port.SetDevicePath("/dev/ttyS0");
    // Only the pty is listed now, so choosing it checks that a path from the window opens.
    window.ListPorts = [this] { return std::vector<platform::PortInfo>{{pty.Path(), ""}}; };
    EXPECT_EQ(ChooseWith(pty.Path(), "BtnSelectComPortOK"), pty.Path());
    try {
        // An open failure is turned into a test failure so the IsOpen check and Close still run.
        port.Open();
    } catch (const EComPortError& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_TRUE(port.IsOpen());
    port.Close();
}

TEST_F(PortWindowTest, OkWithAnEmptyListChoosesNothing) {
    window.ListPorts = [] { return std::vector<platform::PortInfo>{}; };
    window.Fill("");
    EXPECT_EQ(Child<QComboBox>(window, "CmbComPort")->count(), 0);
    // With no entries, no path is selected.
    EXPECT_EQ(window.SelectedPath(), std::nullopt);
}

// ---- Splash

TEST_F(SmallWindowsTest, SplashShowsTheEditionNameAtItsHeightUntilReleased) {
    TFrmWinetka* splash = ShowStartupSplash();
    ASSERT_NE(splash, nullptr);
    // A second show returns the window already shown instead of making another.
    EXPECT_EQ(ShowStartupSplash(), splash);
    EXPECT_EQ(StartupSplash(), splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->height(), 355);
    EXPECT_EQ(splash->objectName(), "FrmWinetka");
    EXPECT_EQ(splash->windowTitle(), "Uruchamianie programu...");
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(Child<QLabel>(*splash, "LblProgram")->text().isEmpty());
    EXPECT_TRUE(Child<QLabel>(*splash, "LblFirma")->isVisible());
    EXPECT_TRUE(Child<QLabel>(*splash, "ImGObrazek")->isVisible());
    // Releasing clears the window StartupSplash returns.
    ReleaseStartupSplash();
    EXPECT_EQ(StartupSplash(), nullptr);
    ReleaseStartupSplash();  // at the end of the program again: nothing
}

// ---- Picture window

class PictureWindowTest : public SmallWindowsTest {
protected:
    // Pictures are looked up in the language folder, here the test's own folder.
    void SetUp() override {
        SmallWindowsTest::SetUp();
        languages.LangFolder = folder;
        UseTexts({{"strUnknown", "?unknown?"}});
    }
    QLabel* Image() { return Child<QLabel>(picture, "ImgPicture"); }
    QLabel* Filename() { return Child<QLabel>(picture, "LblFilename"); }

    TLM languages;
    TFormPicture picture;
};

TEST_F(PictureWindowTest, ItemPictureThenNoThenUnknownText) {
    // The item's picture, and the picture LoadPicture falls back to when an item has none.
    WriteFile("___A_B_C.jpg", settingstest::MakeJpeg(32, 24, 0, 200, 0));
    WriteFile("__NO.jpg", settingstest::MakeJpeg(16, 12, 200, 0, 0));
    UseTexts({{"strUnknown", "?unknown?"}});

    EXPECT_TRUE(picture.LoadPicture(languages, "A B/C"));
    EXPECT_EQ(Image()->pixmap().size(), QSize(32, 24));
    EXPECT_TRUE(Filename()->isHidden());

    EXPECT_TRUE(picture.LoadPicture(languages, "Other"));  // no such picture: "NO"
    EXPECT_EQ(Image()->pixmap().size(), QSize(16, 12));
    EXPECT_TRUE(Filename()->isHidden());

    // Without the fallback picture, LoadPicture fails, the image is cleared and the label shows
    // the unknown text.
    std::filesystem::remove(folder / "__NO.jpg");
    EXPECT_FALSE(picture.LoadPicture(languages, "Other"));
    EXPECT_TRUE(Image()->pixmap().isNull());
    EXPECT_FALSE(Filename()->isHidden());
    EXPECT_EQ(Filename()->text(), "?unknown?");

    EXPECT_FALSE(picture.LoadPicture(languages, ""));  // nothing selected: no text either
    EXPECT_TRUE(Image()->pixmap().isNull());
    EXPECT_TRUE(Filename()->isHidden());
}

TEST_F(PictureWindowTest, LayoutShowBesideAndClosingByStripOrEscape) {
    EXPECT_EQ(picture.objectName(), "FormPicture");
    EXPECT_EQ(picture.size(), QSize(320, 260));
    EXPECT_TRUE(picture.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(picture.windowType(), Qt::Tool);
    // The image fills the top 320x240 and the closing strip the bottom 20 pixels of the 320x260
    // window.
    EXPECT_EQ(Image()->geometry(), QRect(0, 0, 320, 240));
    QLabel* strip = Child<QLabel>(picture, "LblPictureClose");
    EXPECT_EQ(strip->geometry(), QRect(0, 240, 320, 20));

    UseTexts({{"LblPictureClose", "Click to close"}});
    QWidget page;
    page.resize(600, 400);
    page.show();
    int closes = 0;
    // OnClose runs once per close, whether by clicking the strip or by Escape.
    picture.OnClose = [&] { ++closes; };
    // The given text becomes the window title; the strip's text comes from the language key
    // LblPictureClose.
    picture.ShowBeside(&page, "Typ wtryskiwaczy gazowych: A B/C");
    EXPECT_TRUE(picture.isVisible());
    EXPECT_EQ(picture.windowTitle(), "Typ wtryskiwaczy gazowych: A B/C");
    EXPECT_EQ(strip->text(), "Click to close");

    QTest::mouseClick(strip, Qt::LeftButton);
    EXPECT_FALSE(picture.isVisible());
    EXPECT_EQ(closes, 1);
    picture.ShowBeside(&page, "x");
    QTest::keyClick(&picture, Qt::Key_Escape);
    EXPECT_FALSE(picture.isVisible());
    EXPECT_EQ(closes, 2);
}

TEST_F(SmallWindowsTest, TheOnePictureWindowIsMadeAgainWhenGone) {
    QWidget owner;
    // The first call with an owner makes the one window; a later call without an owner returns the
    // same window.
    TFormPicture* first = &PictureWindow(&owner);
    EXPECT_EQ(&PictureWindow(), first);
    first->show();
    HidePictureWindow();
    EXPECT_FALSE(first->isVisible());
    // After the window is deleted, hiding does nothing and the next call makes a new window.
    delete first;
    HidePictureWindow();  // gone: nothing
    TFormPicture& again = PictureWindow(&owner);
    // A non-empty object name shows the new window was set up as the first one was.
    EXPECT_NE(again.objectName(), QString());
}

}  // namespace
