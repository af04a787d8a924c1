// The shipped language files against the program: every file loads, every message key the
// sources ask for has a text, and every named control that shows text in a window that exists has
// its line in the window's section, in every file.

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LangControls.h"
#include "LangSources.h"
#include "LangWindows.h"
#include "Version.h"
#include "settings/LangManager.h"
#include "settings/ui/LangPictures.h"
#include "settings/ui/LangWidgets.h"

namespace {

namespace fs = std::filesystem;
using langcheck::EShown;
using langcheck::TLangFile;

// Both folders come from macros the build defines.
const fs::path kLangDir = ZEFRO_LANG_DIR;
const fs::path kSourceDir = ZEFRO_SOURCE_DIR;
// Folders of the sources whose keys are not this program's: the previous generation's program
// ships files of its own version.
const std::vector<std::string> kOtherPrograms = {"legacy"};

// Code is the part between the leading underscore and ".lang": "_EN.lang" gives "EN".
struct TShipped {
    std::string Name;  // "_EN.lang"
    std::string Code;  // "EN"
    TLangFile File;
};

const std::vector<TShipped>& Shipped() {
    // The folder is read once, on first use, and shared by every test. A file that ReadLangFile
    // cannot read is left out of the list.
    static const std::vector<TShipped> files = [] {
        std::vector<TShipped> out;
        for (const auto& entry : fs::directory_iterator(kLangDir)) {
            const std::string name = entry.path().filename().string();
            // Seven characters is the shortest name with a code: "_" plus one letter plus ".lang".
            // For "_EN.lang" (8 characters) the substring starts at 1 and is 8 − 6 = 2 long.
            if (entry.path().extension() != ".lang" || name.size() < 7 || name[0] != '_') continue;
            TShipped shipped{name, name.substr(1, name.size() - 6), {}};
            if (langcheck::ReadLangFile(entry.path(), shipped.File)) out.push_back(std::move(shipped));
        }
        // Sorting by name makes front() the same reference file on every run and platform.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
        return out;
    }();
    return files;
}

const langcheck::TKeyUses& Keys() {
    // The scan runs once and maps each key to a source that asks for it; the folders in
    // kOtherPrograms are not scanned.
    static const langcheck::TKeyUses keys = langcheck::ScanKeys(kSourceDir, kOtherPrograms);
    return keys;
}

// Q turns Qt text into std::string for map lookups and gtest messages.
std::string Q(const QString& text) { return text.toStdString(); }

TEST(LangFiles, TheThreeLanguagesAreShipped) {
    std::set<std::string> codes;
    for (const auto& file : Shipped()) codes.insert(file.Code);
    for (const char* code : {"PL", "EN", "TR"})
        EXPECT_TRUE(codes.count(code)) << "lang/_" << code << ".lang is missing";
}

TEST(LangFiles, EveryFileLoadsThroughTheLanguageManagerWithoutAnError) {
    for (const auto& file : Shipped()) {
        EXPECT_TRUE(file.File.HasBom)
            << file.Name << " has no UTF-8 byte-order mark: it would be read in its code page";
        // The first line must name the program's own file version exactly.
        EXPECT_EQ(file.File.FirstLine, std::string("FileVersion=") + zefro::FileVersion) << file.Name;
        TLM lm;
        lm.LangFolder = kLangDir;
        std::vector<std::string> errors;
        // Errors are collected rather than ending the load, so each one becomes its own failure
        // under the file's name.
        lm.OnError = [&](const std::string& text, const std::string&) { errors.push_back(text); };
        EXPECT_TRUE(lm.LoadLanguage(file.Code)) << file.Name;
        for (const auto& error : errors) ADD_FAILURE() << file.Name << ": " << error;
        EXPECT_EQ(lm.CurrentCode(), file.Code);
        // The parser's answer for a key agrees with the file: no text is lost on the way.
        for (const auto& [key, value] : file.File.Texts) {
            // Only keys with a non-empty text are compared with what the manager returns.
            if (!value.empty()) {
                EXPECT_EQ(lm.LangText(key), value) << file.Name << " [Strings] " << key;
            }
        }
    }
}

#ifdef ZEFRO_BUILT_LANG_DIR
// The build draws each language's wiring schema where the language manager looks for it.
TEST(LangFiles, EveryShippedLanguageHasASchemaPictureTheProgramCanShow) {
    // The application object is set up before any picture is loaded.
    langcheck::EnsureApplication();
    for (const auto& file : Shipped()) {
        TLM lm;
        lm.LangFolder = ZEFRO_BUILT_LANG_DIR;
        // Only the current code is set, not a loaded file: the picture path is built from it.
        lm.SetCurrentCode(file.Code);
        QImage picture;
        EXPECT_TRUE(langui::LoadLangPicture(lm, picture, "schema", ".jpg"))
            << lm.LangPicturePath("schema", ".jpg").string() << " is missing or cannot be decoded";
        // The schema must be at least 1600 pixels wide and wider than it is tall.
        EXPECT_GE(picture.width(), 1600) << file.Code;
        EXPECT_GT(picture.width(), picture.height()) << file.Code << ": the schema prints landscape";
    }
}
#endif

TEST(LangFiles, KeyScanFindsLookupsTablesAndNothingInComments) {
    langcheck::TKeyUses keys;
    langcheck::ScanText(
        "auto a = lang::Text(\"strAlpha\", \"x\");\n"
        "QString b = Lang(\n    \"keyOnNextLine\", \"y\");\n"
        "constexpr Row rows[] = {{\"PnlX\", \"strFromTable\"}};\n"
        "// lang::Text(\"strInComment\", \"\")\n"
        "/* \"strInBlock\" */ label->setText(\"Start\"); dm.LangText(\"SMsgDlgOK\"); \"err37\"; \"error\"; "
        "\"strange\";\n"
        "QString c = Text(\"LblPictureClose\", \"z\"); std::string d = info.Text(\"ProductName\") + "
        "Text(\"FileVersion\");\n",
        "x.cpp", keys);
    langcheck::TKeyUses built;
    // A key built from "err" and two numbers expands to a set of keys; the checks below expect 32
    // of them, err00 and err37 in and err38 out, which fits a first digit of 0 to 3 and a second
    // of 0 to 7.
    langcheck::ScanText("std::string key = \"err\" + std::to_string(g - 1) + std::to_string(b - 1);\n",
                        "y.cpp", built);
    std::set<std::string> found;
    for (const auto& [key, file] : keys) found.insert(key);
    EXPECT_EQ(found, (std::set<std::string>{"strAlpha", "keyOnNextLine", "strFromTable", "SMsgDlgOK", "err37",
                                            "LblPictureClose"}));
    EXPECT_EQ(built.size(), 32u);
    EXPECT_TRUE(built.count("err00") && built.count("err37") && !built.count("err38"));
}

TEST(LangFiles, EveryKeyTheProgramAsksForHasATextInEveryFile) {
    // Keys the program is known to ask for: if the scan misses them, the scan is broken.
    for (const char* known : {"strComError", "strVerError", "SMsgDlgOK"})
        EXPECT_TRUE(Keys().count(known)) << "the source scan did not find " << known;
    std::cout << "[ keys     ] " << Keys().size() << " keys asked for in " << kSourceDir.string() << ":";
    for (const auto& [key, file] : Keys()) std::cout << ' ' << key;
    std::cout << '\n';
    for (const auto& file : Shipped())
        for (const auto& [key, source] : Keys()) {
            // A key with no line and a key whose line is empty both fail.
            const auto it = file.File.Texts.find(key);
            EXPECT_TRUE(it != file.File.Texts.end() && !it->second.empty())
                << file.Name << " [Strings] " << key << ": no text (asked for in " << source << ")";
        }
}

TEST(LangFiles, EveryFileHasTheSameKeysAndControls) {
    ASSERT_FALSE(Shipped().empty());
    // The first file by name is the reference, and each other file is compared with it in both
    // directions, so an extra entry and a missing one are both reported.
    const TLangFile& first = Shipped().front().File;
    for (const auto& other : Shipped()) {
        auto keysOf = [](const TLangFile& f) {
            std::set<std::string> keys;
            for (const auto& [key, value] : f.Texts) keys.insert(key);
            return keys;
        };
        auto controlsOf = [](const TLangFile& f) {
            std::set<std::string> names;
            for (const auto& [section, controls] : f.Controls)
                for (const auto& [name, values] : controls) names.insert("[" + section + "] " + name);
            // A window caption counts as the entry "[Section]=", so a caption only some files have
            // shows up here too.
            for (const auto& [section, caption] : f.Captions) names.insert("[" + section + "]=");
            return names;
        };
        // The key sets and the control sets go through one checking body, labelled by name in the
        // messages.
        for (const auto& [name, set] :
             {std::pair{"key", std::pair{keysOf(first), keysOf(other.File)}},
              std::pair{"control", std::pair{controlsOf(first), controlsOf(other.File)}}}) {
            for (const auto& item : set.first)
                EXPECT_TRUE(set.second.count(item))
                    << other.Name << " lacks the " << name << " " << item << " of " << Shipped().front().Name;
            for (const auto& item : set.second)
                EXPECT_TRUE(set.first.count(item))
                    << Shipped().front().Name << " lacks the " << name << " " << item << " of " << other.Name;
        }
    }
}

// Whether the file's lines for a control can give it what it shows now.
std::string Missing(const std::map<std::string, std::vector<std::string>>& controls,
                    const langcheck::TShownText& shown) {
    // For a list the code fills itself, the only fault is a "^" line under any of its names,
    // because the file's items would then take the list's place.
    if (shown.Kind == EShown::List && shown.FilledByCode) {
        for (const QString& name : shown.Names) {
            const auto it = controls.find(Q(name));
            if (it != controls.end() &&
                std::find(it->second.begin(), it->second.end(), "^") != it->second.end())
                return "has a list, but the code fills this list itself; the file's items would replace them";
        }
        return {};
    }
    // The first of the control's names found in the file decides; names the file lacks are
    // skipped, and if none is found the fall-through message below is returned.
    for (const QString& name : shown.Names) {
        const auto it = controls.find(Q(name));
        if (it == controls.end()) continue;
        const auto& values = it->second;
        auto isHint = [](const std::string& v) { return !v.empty() && v.front() == '|'; };
        switch (shown.Kind) {
            case EShown::Hint:
                if (std::any_of(values.begin(), values.end(), isHint)) return {};
                return "no hint line (Name=|hint)";
            case EShown::Caption:
                if (std::any_of(values.begin(), values.end(),
                                [&](const auto& v) { return !isHint(v) && !v.empty(); }))
                    return {};
                return "no caption line";
            case EShown::List: {
                // The reverse search finds the last "^"; base() points just after it, or at
                // begin() when there is none. For {"a", "^", "x", "|h"} the items start at "x",
                // and only "x" counts, because hint lines are left out.
                const auto clear = std::find(values.rbegin(), values.rend(), "^").base();
                if (clear == values.begin()) return "no list (a \"^\" line followed by one line per item)";
                const auto items =
                    std::count_if(clear, values.end(), [&](const auto& v) { return !isHint(v); });
                // A "^" as the last line leaves no items and gets the same message as no "^" at
                // all.
                if (items == 0) return "no list (a \"^\" line followed by one line per item)";
                // The items take the values of the items they replace, one for one.
                if (shown.CarriesValues && items != shown.Texts.size())
                    return "the list has " + std::to_string(items) + " items, the window's list " +
                           std::to_string(shown.Texts.size()) +
                           ": each item carries a value, so both need as many";
                return {};
            }
        }
    }
    // No name was found in the section, so the message says which kind of line is missing.
    return shown.Kind == EShown::Hint ? "no hint line (Name=|hint)" : "no line";
}

TEST(LangFiles, EveryNamedControlThatShowsTextHasItsLineInEveryFile) {
    langcheck::TLangWindows windows;
    // The windows are built by TLangWindows, so an empty list means none was compiled into the
    // test.
    ASSERT_FALSE(windows.Windows().empty()) << "no window was built into the test";
    size_t checked = 0;
    for (const auto& window : windows.Windows()) {
        const auto shownTexts = langcheck::CollectShownTexts(window.Root);
        checked += shownTexts.size();
        std::cout << "[ controls ] " << Q(window.Label) << " [" << Q(window.Section)
                  << "]: " << shownTexts.size() << " texts\n";
        for (const auto& file : Shipped()) {
            const std::string section = Q(window.Section);
            if (window.CheckCaption) {
                // Only windows marked CheckCaption need a "[Section]=..." caption line.
                EXPECT_TRUE(file.File.Captions.count(section))
                    << file.Name << " [" << section << "]: no caption line \"[" << section << "]=...\"";
            }
            const auto found = file.File.Controls.find(section);
            // A section the file lacks is treated as empty, so each control of that window still
            // fails with its own message.
            static const std::map<std::string, std::vector<std::string>> none;
            const auto& controls = found == file.File.Controls.end() ? none : found->second;
            for (const auto& shown : shownTexts) {
                const std::string missing = Missing(controls, shown);
                EXPECT_TRUE(missing.empty())
                    << file.Name << " [" << section << "] " << Q(shown.Names.join(u" or ")) << ": " << missing
                    << " (" << Q(window.Label) << ", " << Q(shown.ControlClass) << " shows \""
                    << Q(shown.Texts.join(u" | ")) << "\")";
            }
        }
    }
    EXPECT_GT(checked, 0u);
    // Lines for controls that no window of this build has: windows still to come, or stale names.
    std::map<std::string, std::set<std::string>> known;
    for (const auto& window : windows.Windows())
        for (QObject* object : window.Root->findChildren<QObject*>())
            known[Q(window.Section)].insert(Q(object->objectName()));
    for (const auto& [section, controls] : Shipped().front().File.Controls) {
        if (!known.count(section)) continue;
        std::string unknown;
        for (const auto& [name, values] : controls)
            if (!known[section].count(name)) unknown += ' ' + name;
        if (!unknown.empty())
            std::cout << "[ unknown  ] " << Shipped().front().Name << " [" << section
                      << "] names no control of this build:" << unknown << '\n';
    }
}

// The Polish file restores what the program shows built in: its translated lists name the same
// items in the same order, so every item gets back its own text with its value.
TEST(LangFiles, ThePolishFileListsTheBuiltInItems) {
    const auto polish =
        std::find_if(Shipped().begin(), Shipped().end(), [](const auto& f) { return f.Code == "PL"; });
    ASSERT_NE(polish, Shipped().end());
    langcheck::TLangWindows windows;
    size_t lists = 0;
    for (const auto& window : windows.Windows()) {
        const auto section = polish->File.Controls.find(Q(window.Section));
        if (section == polish->File.Controls.end()) continue;
        for (const auto& shown : langcheck::CollectShownTexts(window.Root)) {
            // Only lists whose items carry values and that the code does not fill are compared
            // with the Polish file.
            if (shown.Kind != EShown::List || !shown.CarriesValues || shown.FilledByCode) continue;
            const auto lines = section->second.find(Q(shown.Names.front()));
            if (lines == section->second.end()) continue;
            // Every line after the last "^" must equal the built-in items, in the same order.
            const auto clear = std::find(lines->second.rbegin(), lines->second.rend(), "^").base();
            std::vector<std::string> built;
            for (const QString& text : shown.Texts) built.push_back(Q(text));
            EXPECT_EQ(std::vector<std::string>(clear, lines->second.end()), built) << Q(shown.Names.front());
            ++lists;
        }
    }
    EXPECT_GT(lists, 0u);
}

// Loading a file into the open windows gives each control the file's text: the names resolve and
// each kind of control takes its line.
TEST(LangFiles, LoadingAFileGivesTheOpenWindowsItsTexts) {
    langcheck::TLangWindows windows;
    langui::TQtLangWindows targets;
    size_t compared = 0;
    for (const auto& file : Shipped()) {
        TLM lm;
        lm.LangFolder = kLangDir;
        // The manager applies the loaded texts to the live Qt windows through targets.
        lm.Windows = &targets;
        ASSERT_TRUE(lm.LoadLanguage(file.Code)) << file.Name;
        for (const auto& window : windows.Windows()) {
            auto* top = qobject_cast<QWidget*>(window.Root);
            // Only windows the manager reaches by name (a page built alone is not one).
            if (!top || !top->isWindow() || top->objectName() != window.Section) continue;
            const auto section = file.File.Controls.find(Q(window.Section));
            if (section == file.File.Controls.end()) continue;
            for (const auto& shown : langcheck::CollectShownTexts(window.Root)) {
                // Lists are left out here, because their items were checked against the file
                // above.
                if (shown.Kind == EShown::List) continue;
                const auto lines = section->second.find(Q(shown.Names.front()));
                if (lines == section->second.end()) continue;
                std::string expected;
                // The last matching line wins. For a hint that is the last line starting with '|',
                // without the bar; for a caption, the last line without one. With {"Start",
                // "|Begins"} the caption is "Start" and the hint "Begins".
                for (const auto& value : lines->second)
                    if ((shown.Kind == EShown::Hint) == (!value.empty() && value.front() == '|'))
                        expected = shown.Kind == EShown::Hint ? value.substr(1) : value;
                ++compared;
                // Only the control's first text is compared.
                EXPECT_EQ(Q(shown.Texts.front()), expected)
                    << file.Name << " [" << Q(window.Section) << "] " << Q(shown.Names.front());
            }
            // A window with a caption line must show it as its title once the file is loaded.
            if (window.CheckCaption && file.File.Captions.count(Q(window.Section))) {
                EXPECT_EQ(Q(top->windowTitle()), file.File.Captions.at(Q(window.Section))) << file.Name;
            }
        }
    }
    // With no comparison made, the test would pass without checking anything.
    EXPECT_GT(compared, 0u) << "no window took a file";
}

}  // namespace
