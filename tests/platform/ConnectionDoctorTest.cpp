// The connection doctor's checks: adapters from a fake /sys, holders and grabbers from a fake and
// the real /proc, open errors from real pseudo-terminals.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Pty.h"
#include "platform/ConnectionDoctor.h"

namespace fs = std::filesystem;
using platform::EDoctorFinding;

namespace {

// A folder standing in for the system's /sys or /proc, removed at the end.
class FakeTree {
public:
    FakeTree() {
        std::string templ = (fs::temp_directory_path() / "zefro-doctor-XXXXXX").string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("no temporary folder");
        root_ = templ;
    }
    ~FakeTree() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string Root() const { return root_.string(); }
    void File(const std::string& name, const std::string& text) const {
        fs::create_directories((root_ / name).parent_path());
        std::ofstream(root_ / name) << text;
    }
    void Folder(const std::string& name) const { fs::create_directories(root_ / name); }
    void Link(const std::string& name, const std::string& target) const {
        fs::create_directories((root_ / name).parent_path());
        fs::create_symlink(target, root_ / name);
    }

private:
    fs::path root_;
};

std::vector<int> Pids(const std::vector<platform::TProcessInfo>& processes) {
    std::vector<int> pids;
    for (const auto& p : processes) pids.push_back(p.Pid);
    return pids;
}

}  // namespace

TEST(ConnectionDoctor, AdaptersAreTtysWithAHardwareDevice) {
    const struct {
        const char* Name;
        std::vector<std::string> Folders;                        // under class/tty
        std::vector<std::pair<std::string, std::string>> Files;  // name, content
        std::vector<std::string> Expected;
        // clang-format off
    } cases[] = {
        {"virtual consoles only", {"tty0/subsystem", "tty1"}, {}, {}},
        {"a USB adapter", {"tty1", "ttyUSB0/device"}, {}, {"/dev/ttyUSB0"}},
        {"an empty legacy slot", {"ttyS0/device", "ttyS1/device"}, {{"ttyS0/type", "0\n"}, {"ttyS1/type", "4\n"}},
         {"/dev/ttyS1"}},
        {"no tty class at all (an odd or unreadable /sys)", {}, {}, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        FakeTree sys;
        for (const auto& f : c.Folders) sys.Folder("class/tty/" + f);
        for (const auto& [name, text] : c.Files) sys.File("class/tty/" + name, text);
        EXPECT_EQ(platform::SerialAdapters(sys.Root()), c.Expected) << c.Name;
        const auto findings = platform::CheckAdapters({sys.Root(), "/proc"});
        EXPECT_EQ(findings.size(), c.Expected.empty() ? 1u : 0u) << c.Name;
        if (!findings.empty()) {
            EXPECT_EQ(findings[0].Kind, EDoctorFinding::NoAdapter) << c.Name;
        }
    }
}

TEST(ConnectionDoctor, BusyPortNamesItsHoldersAndTheKnownGrabbersRunning) {
    FakeTree proc;
    // 100 holds the adapter, 200 is ModemManager holding it too, 300 is brltty holding something
    // else, 400 an ordinary program, 500 an entry without its comm, "self" no process, and a number no
    // process has.
    proc.File("100/comm", "minicom\n");
    proc.Link("100/fd/3", "/dev/ttyUSB0");
    proc.File("200/comm", "ModemManager\n");
    proc.Link("200/fd/0", "/dev/null");
    proc.Link("200/fd/7", "/dev/ttyUSB0");
    proc.File("300/comm", "brltty\n");
    proc.Link("300/fd/4", "/dev/ttyUSB1");
    proc.File("400/comm", "bash\n");
    proc.Folder("500/fd");
    proc.File("600/fd", "a file where a folder should be");
    proc.Link("self", "100");
    proc.File("99999999999999999999/comm", "ModemManager\n");

    const auto finding = platform::DiagnoseOpenError("/dev/ttyUSB0", EBUSY, {"/sys", proc.Root()});
    EXPECT_EQ(finding.Kind, EDoctorFinding::PortBusy);
    EXPECT_EQ(finding.Port, "/dev/ttyUSB0");
    ASSERT_EQ(finding.Holders.size(), 2u);
    EXPECT_EQ(finding.Holders[0].Pid, 100);
    EXPECT_EQ(finding.Holders[0].Command, "minicom");
    EXPECT_EQ(finding.Holders[1].Command, "ModemManager");
    EXPECT_EQ(Pids(finding.Grabbers), (std::vector<int>{200, 300}));
    EXPECT_EQ(platform::GrabberStopCommand("brltty").empty(), false);
    EXPECT_TRUE(platform::GrabberStopCommand("minicom").empty());
    // A /proc that is not there finds nobody and fails nothing.
    EXPECT_TRUE(platform::PortHolders("/dev/ttyUSB0", proc.Root() + "/missing").empty());
}

TEST(ConnectionDoctor, OpenErrorsOfRealTerminalsAndWhatEachOneTells) {
    testsupport::Pty free;
    EXPECT_EQ(platform::OpenError(free.Path()), 0);

    // Another opener holds the port exclusively (the program's own way of holding it).
    testsupport::Pty held;
    const int holder = ::open(held.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(platform::OpenError(held.Path()), EBUSY);
    // The real /proc names this test among the holders.
    const auto busy = platform::DiagnoseOpenError(held.Path(), EBUSY);
    EXPECT_EQ(busy.Kind, EDoctorFinding::PortBusy);
    const auto pids = Pids(busy.Holders);
    EXPECT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());
    ::close(holder);

    EXPECT_EQ(platform::OpenError("/nonexistent/ttyUSB9"), ENOENT);
    FakeTree plain;
    plain.File("notatty", "x");
    const int notTty = platform::OpenError(plain.Root() + "/notatty");
    EXPECT_EQ(notTty, ENOTTY);

    const struct {
        int Code;
        EDoctorFinding Kind;
        // clang-format off
    } cases[] = {
        {EACCES, EDoctorFinding::NoPermission},
        {EPERM,  EDoctorFinding::NoPermission},
        {EBUSY,  EDoctorFinding::PortBusy},
        {ENOENT, EDoctorFinding::PortMissing},
        {ENOTTY, EDoctorFinding::OpenFailed},
        {EIO,    EDoctorFinding::OpenFailed},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto f = platform::DiagnoseOpenError(free.Path(), c.Code);
        EXPECT_EQ(f.Kind, c.Kind) << c.Code;
        EXPECT_EQ(f.Code, c.Code);
        if (c.Kind == EDoctorFinding::OpenFailed) {
            EXPECT_FALSE(f.Text.empty()) << c.Code;
        }
    }
}

TEST(ConnectionDoctor, PermissionFindingNamesTheGroupThatOwnsThePort) {
    const group* dialout = ::getgrnam("dialout");
    FakeTree dev;
    dev.File("ttyUSB0", "");
    const std::string port = dev.Root() + "/ttyUSB0";
    if (!dialout || ::chown(port.c_str(), static_cast<uid_t>(-1), dialout->gr_gid) != 0)
        GTEST_SKIP() << "no dialout group this user can give a file to";
    const auto finding = platform::DiagnoseOpenError(port, EACCES);
    EXPECT_EQ(finding.Kind, EDoctorFinding::NoPermission);
    EXPECT_EQ(finding.Group, "dialout");
    // Whoever runs this is not listed in dialout, so no new login would help.
    EXPECT_FALSE(finding.GroupNeedsNewLogin);
    // A port that vanished meanwhile has no group to name, and fails nothing.
    EXPECT_TRUE(platform::DiagnoseOpenError(dev.Root() + "/gone", EACCES).Group.empty());
}

// Root opens any terminal whatever its mode: run this one as an ordinary user
// (runuser -u nobody -- platform_tests) to see the real error.
TEST(ConnectionDoctor, APortTheUserMayNotOpenIsNoPermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens any terminal; run as an ordinary user";
    testsupport::Pty pty;
    ASSERT_EQ(::chmod(pty.Path().c_str(), 0), 0);
    const int code = platform::OpenError(pty.Path());
    EXPECT_EQ(code, EACCES);
    EXPECT_EQ(platform::DiagnoseOpenError(pty.Path(), code).Kind, EDoctorFinding::NoPermission);
}
