// Language files applied to real Qt windows: controls by name and kind, the language menu and
// switch, pictures, the edition's shown controls.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "JpegTestSupport.h"
#include "SettingsTestSupport.h"
#include "TestApp.h"
#include "settings/Editions.h"
#include "settings/LangManager.h"
#include "settings/ui/EditionWidgets.h"
#include "settings/ui/LangPictures.h"
#include "settings/ui/LangWidgets.h"
#include "settings/ui/LanguageMenu.h"

using settingstest::TempFolder;

namespace {

// Every test makes widgets, which Qt allows only once a QApplication exists, so the fixture calls
// this before building any control.
QApplication& App() { return testsupport::App("settings_window_tests"); }

// Makes a T owned by parent through Qt's parent-child tree and gives it the object name that
// language-file keys are matched against, so deleting the window frees it.
template <typename T, typename P>
T* Named(P* parent, const char* name) {
    auto* object = new T(parent);
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// A main window with one control of each kind the language files address.
class LangWindowsTest : public ::testing::Test {
protected:
    // Builds one FormMain window per test: two BtnStart buttons at different depths to show which
    // one a key reaches, a three-item list and a filled memo so a translation visibly replaces old
    // content, and a hidden LblPanelG that only the edition test may show. The language manager
    // and its menu are set up last, once every control exists.
    LangWindowsTest() {
        App();
        window = std::make_unique<QMainWindow>();
        window->setObjectName("FormMain");
        auto* central = new QWidget(window.get());
        window->setCentralWidget(central);
        auto* frame = Named<QFrame>(central, "PnlOdc");
        nestedButton = Named<QPushButton>(frame, "BtnStart");
        directButton = Named<QPushButton>(window.get(), "BtnStart");
        combo = Named<QComboBox>(frame, "CmbKnfInjType");
        combo->addItems({"Old 1", "Old 2", "Old 3"});
        label = Named<QLabel>(frame, "LblOdcVbat");
        memo = Named<QPlainTextEdit>(central, "MemInfo");
        memo->setPlainText("old line");
        group = Named<QGroupBox>(central, "GrBConf");
        tabs = Named<QTabWidget>(central, "PgCMain");
        // A bare nullptr cannot deduce P, hence the cast; addTab then reparents the page to the
        // tab widget, and the TbSOdc key sets the page's tab text.
        tabs->addTab(Named<QWidget>(static_cast<QWidget*>(nullptr), "TbSOdc"), "Odczyty");
        model2 = Named<QComboBox>(central, "CmBModel2RPMCorrectionType");
        langMenu = Named<QMenu>(window->menuBar(), "MenuLang");
        window->menuBar()->addMenu(langMenu);
        connectItem = Named<QAction>(window.get(), "MnIDeviceConnect");
        panelG = Named<QLabel>(frame, "LblPanelG");
        panelG->hide();

        // Files are read from the test's own temporary folder, so each test writes the _XX.lang
        // files it needs, each starting with this same FileVersion line.
        lm.LangFolder = folder.Path();
        lm.FileVersion = "3.0.3.3";
        // Only the message text is kept; tests expect the list empty, or holding one entry when a
        // language file is missing.
        lm.OnError = [this](const std::string& text, const std::string&) { errors.push_back(text); };
        menu = std::make_unique<langui::TLanguageMenu>(lm, window.get());
        // The language items are created in langMenu before the menu is attached to it; Item(code)
        // later finds them by language code.
        menu->CreateItems(langMenu);
        menu->Attach(langMenu);
    }

    TempFolder folder;
    TLM lm;
    std::vector<std::string> errors;
    std::unique_ptr<QMainWindow> window;
    // Declared after lm and window, so it is destroyed before both of them, which it was given
    // when built.
    std::unique_ptr<langui::TLanguageMenu> menu;
    QPushButton* nestedButton = nullptr;
    QPushButton* directButton = nullptr;
    QComboBox* combo = nullptr;
    QLabel* label = nullptr;
    QPlainTextEdit* memo = nullptr;
    QGroupBox* group = nullptr;
    QTabWidget* tabs = nullptr;
    QComboBox* model2 = nullptr;
    QMenu* langMenu = nullptr;
    QAction* connectItem = nullptr;
    QLabel* panelG = nullptr;
};

TEST_F(LangWindowsTest, EachKindOfControlTakesItsValue) {
    // In this file a "[Section]=value" line gives the window caption, a "^" line starts a list
    // whose repeated keys become its items, and "|" splits a hint into a tooltip and detail lines.
    folder.Write("_EN.lang",
                 "FileVersion=3.0.3.3\r\n"
                 "[FormMain]=Gas controller\r\n"
                 "CmbKnfInjType=^\r\nCmbKnfInjType=One\r\nCmbKnfInjType=Two\r\n"
                 "LblOdcVbat=|Short||Line 1||Line 2\r\n"
                 "MemInfo=^\r\nMemInfo=First\r\nMemInfo=Second\r\n"
                 "GrBConf=Configuration\r\n"
                 "TbSOdc=Readings\r\n"
                 "MnIDeviceConnect=&Connect\r\n"
                 "MenuLang=&Language\r\n"
                 "BtnStart=Start\r\n"
                 "GhostControl=Nothing\r\n"
                 "[FormInjTest]\r\n"
                 "Foo=Bar\r\n");
    ASSERT_TRUE(lm.LoadLanguage("EN"));
    EXPECT_EQ(window->windowTitle(), "Gas controller");
    // The file lists two items after "^", so the three old items are dropped rather than kept
    // beyond the new ones.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "One");
    EXPECT_EQ(combo->itemText(1), "Two");
    EXPECT_EQ(label->toolTip(), "Short");
    // Only the first |-part becomes the tooltip; the rest stays in the manager, its parts joined
    // by CRLF.
    EXPECT_EQ(lm.LangHintDetail("LblOdcVbat"), "Line 1\r\nLine 2");
    // The memo's lines come back joined by a single newline, unlike the hint detail.
    EXPECT_EQ(memo->toPlainText(), "First\nSecond");
    EXPECT_EQ(group->title(), "Configuration");
    EXPECT_EQ(tabs->tabText(0), "Readings");
    EXPECT_EQ(connectItem->text(), "&Connect");
    EXPECT_EQ(langMenu->title(), "&Language");
    // The window's own child wins over a deeper control of the same name.
    EXPECT_EQ(directButton->text(), "Start");
    EXPECT_EQ(nestedButton->text(), "");
    // The injector test window is not open: its lines are texts.
    EXPECT_EQ(lm.LangText("Foo"), "Bar");
    // GhostControl matches no control in the window and still reports no error.
    EXPECT_TRUE(errors.empty());
}

// A list filled by code carries a value in each item: a translation replaces the texts, one for
// one, and the items keep their values and the list its selection, without a signal (the choice
// did not change). Items beyond the old list have no value; a selection beyond the new list goes,
// and an empty selection stays empty.
TEST_F(LangWindowsTest, ATranslatedListKeepsItsValuesAndItsSelection) {
    combo->clear();
    for (int value : {10, 20, 30}) combo->addItem(QString("Pozycja %1").arg(value), value);
    combo->setCurrentIndex(2);
    int changes = 0;
    // Counts currentIndexChanged emissions; the translated list must keep index 2 selected without
    // firing it.
    QObject::connect(combo, &QComboBox::currentIndexChanged, [&] { ++changes; });
    // Renders each item as text=data, with "-" for an item that has no data, so one comparison
    // checks texts and values together.
    const auto items = [this] {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i) + "=" +
                       (combo->itemData(i).isValid() ? combo->itemData(i).toString() : "-");
        return out;
    };
    // Builds a FormMain section whose "^" list holds the given item texts.
    const auto file = [](std::initializer_list<const char*> values) {
        std::string text = "FileVersion=3.0.3.3\r\n[FormMain]\r\nCmbKnfInjType=^\r\n";
        for (const char* value : values) text += std::string("CmbKnfInjType=") + value + "\r\n";
        return text;
    };

    folder.Write("_EN.lang", file({"Item 10", "Item 20", "Item 30"}));
    ASSERT_TRUE(lm.LoadLanguage("EN"));
    EXPECT_EQ(items(), QStringList({"Item 10=10", "Item 20=20", "Item 30=30"}));
    EXPECT_EQ(combo->currentData().toInt(), 30);
    EXPECT_EQ(changes, 0);

    folder.Write("_TR.lang", file({"Madde 10", "Madde 20"}));
    // Two items now: items 0 and 1 keep data 10 and 20, while the old selection, index 2, no
    // longer exists, so the list shows none (-1).
    ASSERT_TRUE(lm.LoadLanguage("TR"));
    EXPECT_EQ(items(), QStringList({"Madde 10=10", "Madde 20=20"}));
    EXPECT_EQ(combo->currentIndex(), -1);

    folder.Write("_EN.lang", file({"Item 10", "Item 20", "Item 30"}));
    // Three texts again: the third item is new and so has no data ("-"), and the empty selection
    // is not restored.
    ASSERT_TRUE(lm.LoadLanguage("EN"));
    EXPECT_EQ(items(), QStringList({"Item 10=10", "Item 20=20", "Item 30=-"}));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_TRUE(errors.empty());
}

// A window made after the load (the about window is made per click) asks for its section then.
TEST_F(LangWindowsTest, AWindowOpenedAfterTheLoadTakesItsSectionWhenItAsks) {
    folder.Write("_EN.lang",
                 "FileVersion=3.0.3.3\r\n"
                 "[FormAbout]=About the program\r\n"
                 "LblSN=Serial:\r\n"
                 "ImgIco=|Icon||Click to copy\r\n"
                 "[Strings]\r\n"
                 "strUnknown=unknown\r\n");
    ASSERT_TRUE(lm.LoadLanguage("EN"));
    // Not open during the load: its lines became texts, as for any window that is not open.
    EXPECT_EQ(lm.LangText("LblSN"), "Serial:");

    QDialog about;
    about.setObjectName("FormAbout");
    auto* serial = Named<QLabel>(&about, "LblSN");
    auto* icon = Named<QLabel>(&about, "ImgIco");
    // True because the loaded file has a FormAbout section; its caption, label text and split hint
    // are applied to this dialog's controls now.
    ASSERT_TRUE(langui::ApplyWindowSection(lm, &about));
    EXPECT_EQ(about.windowTitle(), "About the program");
    EXPECT_EQ(serial->text(), "Serial:");
    EXPECT_EQ(icon->toolTip(), "Icon");
    EXPECT_EQ(lm.LangHintDetail("ImgIco"), "Click to copy");

    QDialog password;
    password.setObjectName("FrmHaslo");
    // FrmHaslo has no section in the file, so nothing is applied and the call returns false.
    EXPECT_FALSE(langui::ApplyWindowSection(lm, &password));
    // The next language's file has no such section: nothing of the last one is applied.
    folder.Write("_PL.lang", "FileVersion=3.0.3.3\r\n");
    ASSERT_TRUE(lm.LoadLanguage("PL"));
    EXPECT_FALSE(langui::ApplyWindowSection(lm, &about));
}

TEST_F(LangWindowsTest, TheEditionsMaskShowsOnlyItsLanguagesAndTheMenuChecksTheCurrentOne) {
    // 130 is 2 + 128, two bits set; the menu is expected to keep exactly the English and Turkish
    // items visible.
    menu->ShowItemsOfMask(130);
    std::vector<std::string> visible;
    for (const TLanguage& language : Languages())
        if (menu->Item(std::string(language.Code))->isVisible()) visible.emplace_back(language.MenuItem);
    EXPECT_EQ(visible, (std::vector<std::string>{"MnILangEnglish", "MnILangTurkish"}));
    EXPECT_EQ(menu->Item("TR")->text(), "Türkçe/Turkish");

    // EN is checked while TR is current, so MenuLangClick has to set the marks from the manager's
    // current code.
    lm.SetCurrentCode("TR");
    menu->Item("EN")->setChecked(true);
    menu->MenuLangClick();
    EXPECT_TRUE(menu->Item("TR")->isChecked());
    EXPECT_FALSE(menu->Item("EN")->isChecked());
}

TEST_F(LangWindowsTest, SwitchingLoadsTheLanguageKeepsTheModelTextsAndLoadsTheSchema) {
    folder.Write(
        "_TR.lang",
        "FileVersion=3.0.3.3\r\n[FormMain]\r\n"
        "CmBModel2RPMCorrectionType=^\r\n"
        "CmBModel2RPMCorrectionType=Yok\r\nCmBModel2RPMCorrectionType=Do\xF0rusal\r\n");  // Windows-1254
    // TR gets a 30x20 schema picture; PL's is cut to its first 200 bytes, so it cannot decode.
    folder.Write("_TR_schema.jpg", settingstest::MakeJpeg(30, 20, 0, 0, 255));
    folder.Write("_PL.lang", "FileVersion=3.0.3.3\r\n");
    folder.Write("_PL_schema.jpg", settingstest::MakeJpeg(30, 20, 0, 0, 255).substr(0, 200));

    std::vector<QSize> schemas;
    int refreshes = 0;
    // A null picture is recorded as an empty QSize, so each clearing shows in the list.
    menu->OnSchemaPicture = [&](const QImage* schema) {
        schemas.push_back(schema ? schema->size() : QSize());
    };
    menu->OnRefresh = [&] { ++refreshes; };

    menu->LanguageItemClick("TR");
    EXPECT_EQ(lm.CurrentCode(), "TR");
    EXPECT_EQ(menu->Model2RpmCorrectionTypes[0], "Yok");
    EXPECT_EQ(menu->Model2RpmCorrectionTypes[1], "Doğrusal");
    // The file lists two types; the third entry, absent from the file, is left as "2".
    EXPECT_EQ(menu->Model2RpmCorrectionTypes[2], "2");
    EXPECT_EQ(refreshes, 1);

    menu->LanguageItemClick("TR");  // already current: nothing happens
    EXPECT_EQ(refreshes, 1);

    // A broken schema picture clears the images; a failed load still refreshes.
    menu->LanguageItemClick("PL");
    menu->LanguageItemClick("DE");
    EXPECT_EQ(lm.CurrentCode(), "PL");
    EXPECT_EQ(refreshes, 3);
    // Trace: TR gives its 30x20 schema and refresh 1; the repeated TR does nothing; PL loads but
    // its schema fails, giving null and refresh 2; DE has no file, so the load fails with one
    // error, PL stays current, the images are cleared again and refresh 3 follows.
    EXPECT_EQ(schemas, (std::vector<QSize>{QSize(30, 20), QSize(), QSize()}));
    EXPECT_EQ(errors.size(), 1u);  // the missing German file
}

TEST_F(LangWindowsTest, AtStartUpAFailingSavedLanguageFallsBackToPolish) {
    folder.Write("_PL.lang", "FileVersion=3.0.3.3\r\n[FormMain]=Sterownik\r\n");
    // EN is set as current but no _EN.lang exists, so the switch ends on PL, whose caption reaches
    // the window.
    lm.SetCurrentCode("EN");
    menu->SwitchLanguage("EN", true);
    EXPECT_EQ(lm.CurrentCode(), "PL");
    EXPECT_EQ(window->windowTitle(), "Sterownik");
}

TEST_F(LangWindowsTest, ADamagedPictureLeavesThePictureUnchanged) {
    const std::string good = settingstest::MakeJpeg(16, 8, 255, 0, 0);
    // Cutting the last 60 bytes leaves a JPEG that cannot be decoded; "missing" has no file at
    // all.
    folder.Write("__logo.jpg", good.substr(0, good.size() - 60));
    folder.Write("_PL_photo.jpg", good);
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::green);
    EXPECT_FALSE(langui::LoadSharedPicture(lm, picture, "logo", ".jpg"));
    EXPECT_FALSE(langui::LoadSharedPicture(lm, picture, "missing", ".jpg"));
    // Both failures leave the 3x3 green picture as it was.
    EXPECT_EQ(picture.size(), QSize(3, 3));
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::green));

    ASSERT_TRUE(langui::LoadLangPicture(lm, picture, "photo", ".jpg"));
    EXPECT_EQ(picture.size(), QSize(16, 8));
    // JPEG is lossy, so the red channel is checked against a margin instead of exactly 255.
    EXPECT_GT(picture.pixelColor(8, 4).red(), 240);
}

TEST_F(LangWindowsTest, TheEditionShowsItsControls) {
    TPalette palette;
    TCustomParameters edition(palette);
    edition.ApplyEdition(BuildEdition());
    // QWidget::isVisible is true only when every ancestor is shown as well, so the window must be
    // shown before panelG can report visible.
    window->show();
    langui::ApplyControlVisibility(edition, window.get());
    EXPECT_TRUE(panelG->isVisible());
    // The low byte of the integer becomes red and the high byte blue: 0x0080FF gives red FF, green
    // 80, blue 00.
    EXPECT_EQ(langui::ToQColor(0x0080FF), QColor(0xFF, 0x80, 0x00));
}

}  // namespace
