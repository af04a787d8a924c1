/*
 * Works out why a serial port could not be used by reading /sys and /proc under roots the caller
 * passes in. DiagnoseOpenError maps an open's error number to a finding kind and, depending on
 * that kind, adds the owning group (FillGroup), the processes holding the port (PortHolders) or
 * the known grabbers that are running (RunningGrabbers). Both process scans go through
 * ForEachProcess. OpenError supplies the error number by opening the port the way the program
 * does, and CheckAdapters reports NoAdapter when SerialAdapters finds nothing. Filesystem calls
 * use error_code overloads, so an unreadable entry ends or skips a loop instead of throwing.
 */
#include "platform/ConnectionDoctor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/PortList.h"
#include "platform/SerialDevice.h"

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace fs = std::filesystem;
namespace {

// clang-format off
const std::vector<TPortGrabber> kGrabbers = {
    {"ModemManager", "sudo systemctl disable --now ModemManager"},
    {"brltty",       "sudo systemctl mask --now brltty-udev.service brltty.service"},
};
// clang-format on

std::string FirstLine(const fs::path& file) {
    // A file that cannot be opened gives an empty line.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool IsPid(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Calls visit(pid, folder) for every process folder under procRoot; unreadable entries are skipped.
template <class F>
void ForEachProcess(const std::string& procRoot, F visit) {
    std::error_code ec;
    // A failed open or a failed step sets ec, and the loop ends quietly.
    fs::directory_iterator it(procRoot, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Digits only, and a number an int holds (a fake tree may have anything).
        int pid = 0;
        const char* last = name.data() + name.size();
        if (!IsPid(name)) continue;
        // A digit run too long for an int, such as 99999999999, gives result_out_of_range and is
        // skipped.
        const std::from_chars_result number = std::from_chars(name.data(), last, pid);
        if (number.ec != std::errc() || number.ptr != last) continue;
        visit(pid, it->path());
    }
}

#ifndef _WIN32
// The name of the group that owns the device, and whether the user is listed in it but this
// login's groups (taken when it started) lack it.
void FillGroup(const std::string& path, TDoctorFinding& finding) {
    struct stat st {};
    // stat follows symbolic links, so a /dev/serial/by-id path reports the group of the device it
    // points to.
    if (::stat(path.c_str(), &st) != 0) return;
    const group* g = ::getgrgid(st.st_gid);
    // Without a group entry, Group stays empty and nothing else is filled.
    if (!g || !g->gr_name) return;
    finding.Group = g->gr_name;
    const passwd* user = ::getpwuid(::getuid());
    if (!user || !user->pw_name) return;
    // The user counts as listed through their primary group or through the group's member list.
    bool listed = user->pw_gid == st.st_gid;
    for (char** member = g->gr_mem; !listed && member && *member; ++member)
        listed = std::strcmp(*member, user->pw_name) == 0;
    // A user who is not listed leaves GroupNeedsNewLogin false, because a new login would not help
    // them.
    if (!listed) return;
    // A call with size 0 returns the number of supplementary groups; a negative result is treated
    // as none.
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    // The effective group is checked as well, since the supplementary list need not contain it,
    // and a failed getgroups (count -1) searches nothing.
    const bool inLogin = ::getegid() == st.st_gid ||
                         std::find(groups.begin(), groups.begin() + std::max(count, 0), st.st_gid) !=
                             groups.begin() + std::max(count, 0);
    finding.GroupNeedsNewLogin = !inLogin;
}
#else
void FillGroup(const std::string&, TDoctorFinding&) {}
#endif

}  // namespace

const std::vector<TPortGrabber>& KnownPortGrabbers() { return kGrabbers; }

std::string GrabberStopCommand(const std::string& command) {
    for (const TPortGrabber& g : kGrabbers)
        if (command == g.Command) return g.StopCommand;
    return {};
}

std::vector<std::string> SerialAdapters(const std::string& sysRoot) {
#ifdef _WIN32
    (void)sysRoot;
    std::vector<std::string> paths;
    for (const PortInfo& port : ListSerialPorts()) paths.push_back(port.Path);
    return paths;
#else
    std::vector<std::string> paths;
    std::error_code ec;
    fs::directory_iterator it(fs::path(sysRoot) / "class" / "tty", ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // A separate error code for each entry means one bad entry is skipped without ending the
        // whole scan.
        std::error_code entryError;
        if (!fs::exists(it->path() / "device", entryError)) continue;
        // Legacy 8250 slots without hardware still list a device; their "type" is 0.
        const fs::path type = it->path() / "type";
        if (fs::exists(type, entryError) && FirstLine(type) == "0") continue;
        paths.push_back("/dev/" + it->path().filename().string());
    }
    // The list is sorted so it does not depend on the order the directory is read.
    std::sort(paths.begin(), paths.end());
    return paths;
#endif
}

int OpenError(const std::string& path) {
    auto device = CreateSerialDevice();
    OsError err;
    // A failed open that reports code 0 is returned as EIO, so a caller never mistakes the failure
    // for success.
    if (!device->Open(path, err)) return err.Code != 0 ? err.Code : EIO;
    device->Close();
    return 0;
}

std::vector<TProcessInfo> PortHolders(const std::string& path, const std::string& procRoot) {
    std::error_code ec;
    // If the path cannot be resolved, target stays empty and only the literal path is compared.
    const fs::path target = fs::canonical(path, ec);
    std::vector<TProcessInfo> holders;
    ForEachProcess(procRoot, [&](int pid, const fs::path& folder) {
        std::error_code fdError;
        fs::directory_iterator it(folder / "fd", fdError), end;
        for (; !fdError && it != end; it.increment(fdError)) {
            std::error_code linkError;
            const fs::path link = fs::read_symlink(it->path(), linkError);
            if (linkError) continue;
            // Both forms are matched; for example, a /dev/serial/by-id path also matches a
            // descriptor that links to the tty it resolves to.
            if (link == fs::path(path) || (!target.empty() && link == target)) {
                holders.push_back({pid, FirstLine(folder / "comm")});
                // Returning after the first matching descriptor lists each process once, however
                // many descriptors it holds on the port.
                return;
            }
        }
    });
    std::sort(holders.begin(), holders.end(), [](const auto& a, const auto& b) { return a.Pid < b.Pid; });
    return holders;
}

std::vector<TProcessInfo> RunningGrabbers(const std::string& procRoot) {
    std::vector<TProcessInfo> running;
    ForEachProcess(procRoot, [&](int pid, const fs::path& folder) {
        const std::string command = FirstLine(folder / "comm");
        // A process counts as a grabber exactly when its comm has a stop command.
        if (!GrabberStopCommand(command).empty()) running.push_back({pid, command});
    });
    std::sort(running.begin(), running.end(), [](const auto& a, const auto& b) { return a.Pid < b.Pid; });
    return running;
}

TDoctorFinding DiagnoseOpenError(const std::string& path, int code, const TDoctorRoots& roots) {
    TDoctorFinding finding;
    finding.Port = path;
    finding.Code = code;
    switch (code) {
        case EACCES:
        case EPERM:
            finding.Kind = EDoctorFinding::NoPermission;
            // FillGroup does nothing on Windows, so Group stays empty there.
            FillGroup(path, finding);
            break;
        case EBUSY:
            finding.Kind = EDoctorFinding::PortBusy;
            finding.Holders = PortHolders(path, roots.Proc);
            finding.Grabbers = RunningGrabbers(roots.Proc);
            break;
        case ENOENT:
        case ENODEV:
        case ENXIO: finding.Kind = EDoctorFinding::PortMissing; break;
        default:
            finding.Kind = EDoctorFinding::OpenFailed;
            // Any other error number is kept in Code and described by the system's text.
            finding.Text = std::strerror(code);
            break;
    }
    return finding;
}

std::vector<TDoctorFinding> CheckAdapters(const TDoctorRoots& roots) {
    // A single adapter is enough to give an empty list.
    if (!SerialAdapters(roots.Sys).empty()) return {};
    TDoctorFinding finding;
    // Port stays empty, because no port is concerned.
    finding.Kind = EDoctorFinding::NoAdapter;
    return {finding};
}

}  // namespace platform
