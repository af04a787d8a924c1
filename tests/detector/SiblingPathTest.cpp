// Finding the sibling program of a generation in the program's folder.

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "protocol/detector/Detector.h"

namespace {

using detectortest::TempFolder;

// Each kind is one way Fill makes an entry; a LinkToProgram entry is a link under the bare name to
// a program named with ".bin" appended, and a DanglingLink points at "gone", which nothing ever
// creates.
enum class Kind { Program, PlainFile, Folder, LinkToProgram, DanglingLink };

struct Entry {
    const char* Name;
    Kind What;
};

// Entries are made in list order, but that order does not decide the result: the case listing
// "b-1.3" before "a-1.3" still expects "a-1.3".
void Fill(const TempFolder& folder, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        switch (e.What) {
            case Kind::Program: folder.Program(e.Name); break;
            case Kind::PlainFile: folder.PlainFile(e.Name); break;
            case Kind::Folder: folder.Folder(e.Name); break;
            case Kind::LinkToProgram:
                // The folder now holds both "Oxel-1.3" and "Oxel-1.3.bin", which both fit
                // "*-1.3*"; the case expects the link because its name sorts first.
                folder.Link(e.Name, folder.Program(std::string(e.Name) + ".bin"));
                break;
            case Kind::DanglingLink: folder.Link(e.Name, folder / "gone"); break;
        }
    }
}

// The cases expect generation 1 to find "-1.3" names, 2 "-3.0", 3 "-4.0" and 4 none, and with
// development names on, the bare names "Oxel" and "Zefro4".
TEST(SiblingPath, ChoosesAmongTheFolderEntries) {
    const struct {
        const char* Name;
        std::vector<Entry> Entries;  // the running program zefrocfg-3.0.3.3 is always there
        int Generation;
        bool Development;
        const char* Expected;  // file name in the folder, or "" for none
        // clang-format off
    } cases[] = {
        {"no match", {}, 1, false, ""},
        {"previous generation", {{"Oxel-1.3.0.0", Kind::Program}}, 1, false, "Oxel-1.3.0.0"},
        {"next generation", {{"Zefro4-4.0.2", Kind::Program}}, 3, false, "Zefro4-4.0.2"},
        {"only the running program matches", {}, 2, false, ""},
        {"another program listed first", {{"Another-3.0", Kind::Program}}, 2, false, "Another-3.0"},
        {"the running program listed first", {{"zz-3.0", Kind::Program}}, 2, false, ""},
        {"first of several in name order", {{"b-1.3", Kind::Program}, {"a-1.3", Kind::Program}}, 1, false, "a-1.3"},
        {"not executable", {{"Oxel-1.3.0.0", Kind::PlainFile}}, 1, false, ""},
        {"a folder", {{"Oxel-1.3", Kind::Folder}}, 1, false, ""},
        {"a link to a program", {{"Oxel-1.3", Kind::LinkToProgram}}, 1, false, "Oxel-1.3"},
        {"a dangling link", {{"Oxel-1.3", Kind::DanglingLink}}, 1, false, ""},
        {"pattern needs the dash", {{"Oxel1.3", Kind::Program}}, 1, false, ""},
        {"development name unwanted", {{"Oxel", Kind::Program}}, 1, false, ""},
        {"development name", {{"Oxel", Kind::Program}}, 1, true, "Oxel"},
        {"development name of generation 3", {{"Zefro4", Kind::Program}}, 3, true, "Zefro4"},
        {"development name missing", {}, 1, true, ""},
        {"development name not a program", {{"Oxel", Kind::Folder}}, 1, true, ""},
        {"pattern before development name", {{"Oxel", Kind::Program}, {"Oxel-1.3.0.0", Kind::Program}}, 1, true,
         "Oxel-1.3.0.0"},
        {"no generation", {{"Oxel-1.3.0.0", Kind::Program}}, 4, true, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A fresh folder per case keeps one case's entries out of the next.
        TempFolder folder;
        Fill(folder, c.Entries);
        TDetector detector(folder.Program("zefrocfg-3.0.3.3"));
        detector.SetUseDevelopmentExeNames(c.Development);
        // The detector returns full paths, so the expected name is joined onto the folder.
        const std::string expected = *c.Expected ? folder / c.Expected : "";
        EXPECT_EQ(detector.SiblingPath(c.Generation), expected) << c.Name;
    }
}

TEST(SiblingPath, GenerationZeroTakesTheLastResult) {
    TempFolder folder;
    folder.Program("Oxel-1.3.0.0");
    TDetector detector(folder.Program("zefrocfg-3.0.3.3"));
    EXPECT_EQ(detector.LastResult(), 0);
    // Generation 0 falls back to LastResult, which is still 0 here, so nothing is searched for.
    EXPECT_EQ(detector.SiblingPath(0), "") << "nothing found yet: no generation";
    EXPECT_EQ(detector.SiblingPath(1), folder / "Oxel-1.3.0.0");
}

TEST(SiblingPath, NeverTheRunningProgramUnderAnotherName) {
    TempFolder folder;
    folder.Program("zefrocfg-3.0.3.3");
    // Started through the plain-named link beside the versioned file.
    TDetector throughLink(folder.Link("zefrocfg", "zefrocfg-3.0.3.3"));
    EXPECT_EQ(throughLink.SiblingPath(2), "");

    // The same name in another case is taken for the running program, wherever it runs from.
    TempFolder elsewhere;
    // The second argument names the folder to search, which differs from the program's own folder.
    TDetector otherCase(elsewhere.Program("ZefroCfg-3.0.3.3"), folder.Path());
    EXPECT_EQ(otherCase.SiblingPath(2), "");

    // A development build named Zefro does not start itself either.
    TempFolder dev;
    TDetector development(dev.Program("Zefro"));
    development.SetUseDevelopmentExeNames(true);
    EXPECT_EQ(development.SiblingPath(2), "");
}

TEST(SiblingPath, FolderDefaultsToTheProgramsFolder) {
    TempFolder folder;
    // The program file is never created, so the folder is derived from the path alone.
    TDetector detector(folder / "zefrocfg-3.0.3.3");
    EXPECT_EQ(detector.ProgramFolder(), folder.Path());
    EXPECT_FALSE(TDetector().ProgramPath().empty()) << "the running test program";
}

// "*" matches any run including none and "?" exactly one character. The whole name must match, so
// ".exe.bak" fails, and "*-3.0*" on "a-3-3.0" must look past the first "-3" to match.
TEST(FilePattern, WildcardsWithoutCase) {
    const struct {
        const char* Pattern;
        const char* Name;
        bool Match;
        // clang-format off
    } cases[] = {
        {"*-1.3*", "Oxel-1.3.0.0", true},  {"*-1.3*", "-1.3", true},         {"*-1.3*", "Oxel-1.4", false},
        {"*-3.0*.exe", "ZEFRO-3.0.EXE", true}, {"*-3.0*.exe", "zefro-3.0.exe.bak", false},
        {"*-3.0*", "a-3-3.0", true},        {"?-4.0", "z-4.0", true},        {"?-4.0", "zz-4.0", false},
        {"*", "", true},                   {"a*", "", false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(MatchesFilePattern(c.Pattern, c.Name), c.Match) << c.Pattern << " " << c.Name;
}

}  // namespace
