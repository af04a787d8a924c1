// Language files: the first-line checks, sections and windows, hints, lists, texts, code pages.

#include <gtest/gtest.h>

#include <set>

#include "SettingsTestSupport.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"

using settingstest::TempFolder;

namespace {

// Open windows with a set of named controls; records what the manager applies.
class FakeWindows final : public ILangWindows {
public:
    // Names of the windows reported as open.
    std::set<std::string, std::less<>> Open;
    // Control names accepted in any window; hints and texts for other names are refused.
    std::set<std::string, std::less<>> Controls;
    std::vector<std::string> Calls;

    bool HasWindow(std::string_view window) override { return Open.count(window) > 0; }
    void SetCaption(std::string_view window, const std::string& caption) override {
        Calls.push_back(std::string(window) + ".Caption=" + caption);
    }
    void SetCharset(std::string_view, int) override {}
    // An unknown control returns false and leaves no call in the log.
    bool SetHint(std::string_view window, std::string_view control, const std::string& hint) override {
        if (!Controls.count(control)) return false;
        Calls.push_back(std::string(window) + "." + std::string(control) + ".Hint=" + hint);
        return true;
    }
    bool SetText(std::string_view window, std::string_view control, const std::string& value) override {
        if (!Controls.count(control)) return false;
        Calls.push_back(std::string(window) + "." + std::string(control) + "=" + value);
        return true;
    }
    void SetStatusFieldCharset(int) override {}
};

class LangManagerTest : public ::testing::Test {
protected:
    LangManagerTest() {
        lm.LangFolder = folder.Path();
        lm.FileVersion = "3.0.3.3";
        lm.Windows = &windows;
        // Every reported error must carry the caption Error.
        lm.OnError = [this](const std::string& text, const std::string& caption) {
            errors.push_back(text);
            EXPECT_EQ(caption, "Error");
        };
        windows.Open = {"FormMain"};
        windows.Controls = {"CmbKnfInjType", "LblOdcVbat", "BtnStart"};
    }

    TempFolder folder;
    FakeWindows windows;
    TLM lm;
    std::vector<std::string> errors;
};

// The first line must carry the manager's FileVersion. The combo list repeats its key, and a value
// starting with | is a hint whose || parts form the detail. The line without '=' must cause
// neither a call nor an error.
constexpr const char* kEnglish =
    "FileVersion=3.0.3.3\r\n"
    "Foo=Bar\r\n"
    "[FormMain]=Gas controller\r\n"
    "CmbKnfInjType=^\r\n"
    "CmbKnfInjType=One\r\n"
    "CmbKnfInjType=Two\r\n"
    "LblOdcVbat=|Short||Line 1||Line 2\r\n"
    "BtnStart=|Only a hint\r\n"
    "NoSuchControl=|Hint||Detail\r\n"
    "no name part\r\n"
    "[FormInjTest]\r\n"
    "strInjTest=Injector test\r\n"
    "[Strings]\r\n"
    "strComError=No connection\r\n"
    "strEmpty=\r\n";

// The section header value becomes the window caption, and each repeated combo line is set in
// order. Hints reach only existing controls, so NoSuchControl gives no call.
TEST_F(LangManagerTest, WindowSectionsGoToTheirControlsAndTheRestBecomesTexts) {
    folder.Write("_EN.lang", kEnglish);
    ASSERT_TRUE(lm.LoadLanguage("EN"));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(lm.CurrentCode(), "EN");
    EXPECT_EQ(windows.Calls, (std::vector<std::string>{
                                 "FormMain.Caption=Gas controller",
                                 "FormMain.CmbKnfInjType=^",
                                 "FormMain.CmbKnfInjType=One",
                                 "FormMain.CmbKnfInjType=Two",
                                 "FormMain.LblOdcVbat.Hint=Short",
                                 "FormMain.BtnStart.Hint=Only a hint",
                             }));
    // Detail parts are joined with CRLF. A hint without || parts has an empty detail.
    EXPECT_EQ(lm.LangHintDetail("LblOdcVbat"), "Line 1\r\nLine 2");
    EXPECT_EQ(lm.LangHintDetail("BtnStart"), "");
    EXPECT_EQ(lm.LangHintDetail("NoSuchControl"), "");

    // Before the first section, in a window that is not open, and in [Strings]: texts.
    EXPECT_EQ(lm.LangText("Foo"), "Bar");
    // FormInjTest is not open, so its lines become texts. Lookup ignores case, and a missing or
    // empty text gives "!_" followed by the key.
    EXPECT_EQ(lm.LangText("strInjTest"), "Injector test");
    EXPECT_EQ(lm.LangText("strcomerror"), "No connection");
    EXPECT_EQ(lm.LangText("strMissing"), "!_strMissing");
    EXPECT_EQ(lm.LangText("strEmpty"), "!_strEmpty");
    // Window lines are not texts.
    EXPECT_EQ(lm.LangText("CmbKnfInjType"), "!_CmbKnfInjType");
}

// Before any language is loaded, lang::Text returns the given default. Afterwards it returns the
// loaded text, and an empty value counts as absent for Has.
TEST_F(LangManagerTest, TheManagerAnswersTheProgramsTextLookups) {
    EXPECT_EQ(lang::Text("strComError", "Błąd komunikacji"), "Błąd komunikacji");
    folder.Write("_EN.lang", kEnglish);
    ASSERT_TRUE(lm.LoadLanguage("EN"));
    EXPECT_EQ(lang::Text("strComError", "Błąd komunikacji"), "No connection");
    EXPECT_TRUE(lang::Has("Foo"));
    EXPECT_FALSE(lang::Has("strEmpty"));
}

// A wrong version, a missing version line, an empty file and a missing file are each reported
// once. None of them replaces the loaded English texts or code.
TEST_F(LangManagerTest, AWrongFirstLineIsRejectedAndThePreviousLanguageStays) {
    folder.Write("_EN.lang", kEnglish);
    ASSERT_TRUE(lm.LoadLanguage("EN"));
    folder.Write("_DE.lang", "FileVersion=3.0.3.2\r\nstrComError=Keine Verbindung\r\n");
    folder.Write("_IT.lang", "strComError=Nessuna connessione\r\n");
    folder.Write("_FR.lang", "");

    EXPECT_FALSE(lm.LoadLanguage("DE"));
    EXPECT_FALSE(lm.LoadLanguage("IT"));
    EXPECT_FALSE(lm.LoadLanguage("FR"));
    EXPECT_FALSE(lm.LoadLanguage("NL"));
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Incorrect file version: _DE.lang\r\n\r\n(expected: 3.0.3.3, but found: 3.0.3.2)",
                          "Incorrect file structure: _IT.lang",
                          "Incorrect file structure: _FR.lang",
                          "File not found:\r\n" + (folder / "_NL.lang").string(),
                      }));
    EXPECT_EQ(lm.CurrentCode(), "EN");
    EXPECT_EQ(lm.LangText("strComError"), "No connection");
}

// The lang folder is made to exist by writing a file into it. A code containing path parts must
// end in File not found with no texts loaded, and give no picture path when set directly.
TEST_F(LangManagerTest, ACodeThatIsNotAPlainNameReadsNoFile) {
    folder.Write("secret.lang", "FileVersion=3.0.3.3\r\nkey=value\r\n");
    folder.Write("lang/x", "");
    lm.LangFolder = folder / "lang";
    EXPECT_FALSE(lm.LoadLanguage("../secret"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("File not found:", 0), 0u);
    EXPECT_EQ(lm.LangText("key"), "!_key");
    lm.SetCurrentCode("../secret");  // as read from a settings file
    EXPECT_TRUE(lm.LangPicturePath("schema", ".jpg").empty());
}

// A saved code whose file is missing falls back to PL. If PL fails too, the code still becomes PL
// and lookups give missing markers.
TEST_F(LangManagerTest, AFailingSavedLanguageFallsBackToPolish) {
    folder.Write("_PL.lang", "FileVersion=3.0.3.3\r\nstrStart=Start PL\r\n");
    lm.SetCurrentCode("DE");
    lm.LoadCurrentOrDefault();
    EXPECT_EQ(lm.CurrentCode(), "PL");
    EXPECT_EQ(lm.LangText("strStart"), "Start PL");

    std::filesystem::remove(folder / "_PL.lang");
    TLM empty;
    empty.LangFolder = folder.Path();
    empty.SetCurrentCode("TR");
    empty.LoadCurrentOrDefault();
    EXPECT_EQ(empty.CurrentCode(), "PL");
    EXPECT_EQ(empty.LangText("strStart"), "!_strStart");
}

// A file without a byte order mark is read in the Polish code page and converted to UTF-8. A file
// with the UTF-8 mark gives the same text, and the Turkish file uses LF line endings.
TEST_F(LangManagerTest, ACodePageFileAndAUtf8FileGiveTheSameText) {
    const std::string utf8 = "Zażółć gęślą jaźń";
    // The same words in Windows-1250.
    const std::string cp1250 = "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1";
    folder.Write("_PL.lang", "FileVersion=3.0.3.3\r\nstrPhrase=" + cp1250 + "\r\n");
    ASSERT_TRUE(lm.LoadLanguage("PL"));
    EXPECT_EQ(lm.LangText("strPhrase"), utf8);

    folder.Write("_PL.lang",
                 "\xEF\xBB\xBF"
                 "FileVersion=3.0.3.3\r\nstrPhrase=" +
                     utf8 + "\r\n");
    ASSERT_TRUE(lm.LoadLanguage("PL"));
    EXPECT_EQ(lm.LangText("strPhrase"), utf8);

    // Turkish files are read in Windows-1254; a byte the code page leaves undefined is replaced.
    folder.Write("_TR.lang", "FileVersion=3.0.3.3\nstrYes=Evet \xFE\x81\n");
    ASSERT_TRUE(lm.LoadLanguage("TR"));
    EXPECT_EQ(lm.LangText("strYes"), "Evet ş\xEF\xBF\xBD");
}

}  // namespace
