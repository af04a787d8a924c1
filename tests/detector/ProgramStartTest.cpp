// Starting another program detached: arguments unchanged, working folder, no descriptor or child
// left behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"
#include "platform/ProgramStart.h"

namespace {

using detectortest::TempFolder;

bool AppearsWithin(const std::string& path, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::filesystem::exists(path);
}

TEST(StartDetached, PassesArgumentsUnchangedInTheWorkingFolder) {
    TempFolder folder;
    // Blanks, both quotes and shell characters reach the program as one argument each.
    const std::string name = "a file with \"double\" and 'single' quotes; $HOME * `x`";
    const std::string second = "--second";
    std::string error;
    ASSERT_TRUE(platform::StartDetached("/usr/bin/touch", {name, "--", second}, folder.Path(), error))
        << error;
    EXPECT_TRUE(AppearsWithin(folder / name, std::chrono::seconds(10)));
    EXPECT_TRUE(AppearsWithin(folder / second, std::chrono::seconds(10)));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
}

TEST(StartDetached, ReportsAProgramOrFolderThatIsNotThere) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(platform::StartDetached(folder / "missing", {}, folder.Path(), error));
    EXPECT_NE(error.find(folder / "missing"), std::string::npos) << error;

    EXPECT_FALSE(platform::StartDetached("/usr/bin/touch", {"x"}, folder / "no-such-folder", error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;

    EXPECT_FALSE(platform::StartDetached(folder.PlainFile("not-a-program"), {}, folder.Path(), error));
    EXPECT_FALSE(error.empty());
}

TEST(StartDetached, LeavesNoChildAndKeepsNoDescriptor) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);  // deliberately without close-on-exec, like a careless open
    // The program inherits the standard streams; here they go nowhere, so that nobody waits for
    // the end of this test's output while it sleeps.
    const int savedOut = ::dup(1), savedErr = ::dup(2);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    std::string error;
    const bool started = platform::StartDetached("/usr/bin/sleep", {"5"}, "", error);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    ::close(devNull);
    ASSERT_TRUE(started) << error;

    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child of this process remains";
    EXPECT_EQ(errno, ECHILD);

    // With our write end closed, the read end hangs up at once unless the program holds a copy.
    ::close(pipeFds[1]);
    pollfd p{pipeFds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 3000), 1) << "the started program keeps the descriptor";
    EXPECT_TRUE(p.revents & POLLHUP);
    ::close(pipeFds[0]);
}

TEST(ProgramFiles, RunningProgramAndWhatCountsAsAProgram) {
    const std::string self = platform::RunningProgramPath();
    EXPECT_EQ(std::filesystem::path(self).filename(), "program_start_tests");
    EXPECT_TRUE(std::filesystem::path(self).is_absolute());
    EXPECT_TRUE(platform::IsProgramFile(self));

    TempFolder folder;
    EXPECT_TRUE(platform::IsProgramFile(folder.Program("prog")));
    EXPECT_TRUE(platform::IsProgramFile(folder.Link("link", "prog")));
    EXPECT_FALSE(platform::IsProgramFile(folder.PlainFile("text")));
    EXPECT_FALSE(platform::IsProgramFile(folder.Folder("dir")));
    EXPECT_FALSE(platform::IsProgramFile(folder.Link("dangling", "gone")));
    EXPECT_FALSE(platform::IsProgramFile(folder / "missing"));
    EXPECT_EQ(platform::ProgramFileSuffix(), "");
}

}  // namespace
