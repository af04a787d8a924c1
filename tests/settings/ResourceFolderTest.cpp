// Where the programs find lang/ and docs/: in a build tree, in an installed tree and in neither.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "settings/ResourceFolder.h"

using settingstest::TempFolder;

namespace {

// One layout: the files to create, the folder the program runs from, and the folder ResourceFolder
// must return; a lang folder beside the program wins, then ../share/zefrocfg when it has a lang
// folder, else the program's own folder.
struct TLayoutCase {
    const char* Name;
    std::vector<std::string> Files;  // made inside the temporary folder
    const char* ProgramFolder;       // relative to the temporary folder
    const char* Expected;            // relative to the temporary folder
};

// clang-format off
const TLayoutCase kLayouts[] = {
    {"build tree",            {"build/bin/lang/_PL.lang"},                         "build/bin",   "build/bin"},
    {"installed tree",        {"usr/share/zefrocfg/lang/_PL.lang"},                "usr/bin",     "usr/share/zefrocfg"},
    {"own folder wins",       {"usr/bin/lang/_EN.lang", "usr/share/zefrocfg/lang/_PL.lang"},
                                                                                   "usr/bin",     "usr/bin"},
    {"neither: own folder",   {"usr/bin/zefrocfg"},                                "usr/bin",     "usr/bin"},
    {"a file named lang",     {"usr/bin/lang", "usr/share/zefrocfg/lang/_PL.lang"}, "usr/bin",    "usr/share/zefrocfg"},
    {"share without lang",    {"usr/share/zefrocfg/docs/user-guide.md"},           "usr/bin",     "usr/bin"},
};
// clang-format on

TEST(ResourceFolder, FollowsTheLayoutAroundTheProgram) {
    for (const TLayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.Name);
        TempFolder root;
        // Only the paths matter; in "a file named lang" the plain file usr/bin/lang does not count
        // as a lang folder.
        for (const std::string& file : c.Files) root.Write(file, "x");
        // The program folder may hold no file, so it is made here.
        std::filesystem::create_directories(root / c.ProgramFolder);
        EXPECT_EQ(settings::ResourceFolder(root / c.ProgramFolder), root / c.Expected);
    }
}

TEST(ResourceFolder, AcceptsAFolderWithATrailingSeparator) {
    TempFolder root;
    root.Write("opt/zefro/share/zefrocfg/lang/_PL.lang", "x");
    std::filesystem::create_directories(root / "opt/zefro/bin");
    // The trailing "/" must not change the result.
    EXPECT_EQ(settings::ResourceFolder((root / "opt/zefro/bin").string() + "/"),
              root / "opt/zefro/share/zefrocfg");
}

}  // namespace
