// Oxel's language files against Oxel: each loads with Oxel's file version, every message key that
// Oxel's sources and the shared windows it shows ask for has a text in each, and the three files
// have the same keys and controls.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LangSources.h"
#include "OxelVersion.h"
#include "settings/LangManager.h"

namespace {

namespace fs = std::filesystem;

// Language files are read from this folder as "_" plus the code plus ".lang", so "PL" becomes
// "_PL.lang".
const fs::path kOxelLangDir = fs::path(ZEFRO_LANG_DIR) / "oxel";
const fs::path kSources = ZEFRO_SOURCE_DIR;
constexpr const char* kCodes[] = {"PL", "EN", "TR"};

// The shared windows and reports Oxel shows, by source file.
constexpr const char* kSharedSources[] = {
    "records/CardReport.cpp",  "records/SchemaReport.cpp", "records/Printing.cpp",
    "records/ui/FirmInfo.cpp", "widgets/FAbout.cpp",       "widgets/SelectComPort.cpp",
    "widgets/DoctorText.cpp",  "widgets/Dialogs.cpp",      "widgets/Page.cpp",
    "widgets/Common.cpp",
};

// Collects the keys used in Oxel's own sources under "legacy", then scans each shared source's
// text into the same map. The result maps each key to the source that asked for it.
langcheck::TKeyUses OxelKeys() {
    langcheck::TKeyUses keys = langcheck::ScanKeys(kSources / "legacy", {});
    for (const char* source : kSharedSources) {
        std::ifstream in(kSources / source);
        std::stringstream text;
        text << in.rdbuf();
        langcheck::ScanText(text.str(), source, keys);
    }
    return keys;
}

// The read is checked with EXPECT rather than ASSERT. A file that fails to read is reported with
// its code, and the test goes on with the empty file it gets back.
langcheck::TLangFile File(const char* code) {
    langcheck::TLangFile file;
    EXPECT_TRUE(langcheck::ReadLangFile(kOxelLangDir / ("_" + std::string(code) + ".lang"), file)) << code;
    return file;
}

// Each file must start with a BOM and load when the manager expects Oxel's file version. Changing
// only FileVersion to the other program's version must then make the same load fail.
TEST(OxelLangFiles, EachLoadsWithOxelsFileVersion) {
    for (const char* code : kCodes) {
        SCOPED_TRACE(code);
        const langcheck::TLangFile file = File(code);
        EXPECT_TRUE(file.HasBom);
        TLM languages;
        languages.FileVersion = oxel::FileVersion;
        languages.LangFolder = kOxelLangDir;
        std::string error;
        // Keeps the last error text so that a failed load prints why; the second argument is
        // ignored.
        languages.OnError = [&error](const std::string& text, const std::string&) { error = text; };
        EXPECT_TRUE(languages.LoadLanguage(code)) << error;
        // The other program's version is refused.
        languages.FileVersion = "3.0.3.3";
        EXPECT_FALSE(languages.LoadLanguage(code));
    }
}

TEST(OxelLangFiles, EveryKeyOxelAsksForHasATextInEachFile) {
    const langcheck::TKeyUses keys = OxelKeys();
    // Guards against a scan that finds nothing, which would let the loop below pass without
    // checking anything.
    for (const char* known : {"strSaveCnf", "strInfoVerTitle", "strKrtTitle", "SMsgDlgOK"})
        EXPECT_TRUE(keys.count(known)) << "the source scan did not find " << known;
    for (const char* code : kCodes) {
        const langcheck::TLangFile file = File(code);
        for (const auto& [key, source] : keys) {
            const auto it = file.Texts.find(key);
            // A key counts as missing if it is absent from [Strings] or if its text is empty.
            EXPECT_TRUE(it != file.Texts.end() && !it->second.empty())
                << code << " [Strings] " << key << ": no text (asked for in " << source << ")";
        }
    }
}

// Polish is the reference. The keys are gathered in each map's iteration order and compared as
// whole lists. The equal window count, together with finding every Polish window in the other
// file, rules out extra windows there. Within a window, only the Polish controls are looked up,
// and each must have the same number of values.
TEST(OxelLangFiles, TheFilesHaveTheSameKeysAndControls) {
    const langcheck::TLangFile polish = File("PL");
    for (const char* code : {"EN", "TR"}) {
        SCOPED_TRACE(code);
        const langcheck::TLangFile other = File(code);
        std::vector<std::string> keys, otherKeys;
        for (const auto& [key, text] : polish.Texts) keys.push_back(key);
        for (const auto& [key, text] : other.Texts) otherKeys.push_back(key);
        EXPECT_EQ(keys, otherKeys);
        ASSERT_EQ(polish.Controls.size(), other.Controls.size());
        for (const auto& [window, controls] : polish.Controls) {
            const auto it = other.Controls.find(window);
            ASSERT_NE(it, other.Controls.end()) << window;
            for (const auto& [control, values] : controls) {
                const auto found = it->second.find(control);
                ASSERT_NE(found, it->second.end()) << window << " " << control;
                EXPECT_EQ(found->second.size(), values.size()) << window << " " << control;
            }
        }
    }
}

}  // namespace
