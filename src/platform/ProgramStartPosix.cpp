// Program start on POSIX: fork twice and exec with an argument vector. The intermediate child
// exits at once and is reaped here, so the started program is adopted by init (or the nearest
// subreaper) and never lingers as this program's zombie. A close-on-exec pipe carries an exec or
// chdir failure of the grandchild back to the caller; end of file on it means the exec succeeded.

#include "platform/ProgramStart.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>

namespace platform {
namespace {

enum class EStartStep : int { Fork = 1, ChangeFolder = 2, Exec = 3 };

struct StartFailure {
    int Step = 0;
    int Errno = 0;
};

// Only async-signal-safe calls from here on: the forking program may have other threads.
[[noreturn]] void ReportAndExit(int fd, EStartStep step) {
    const StartFailure failure{static_cast<int>(step), errno};
    [[maybe_unused]] const ssize_t written = ::write(fd, &failure, sizeof failure);
    ::_exit(127);
}

// Every descriptor from 3 up is closed by the exec, so the started program cannot hold the serial
// port (or anything else) of this one, even a descriptor opened without O_CLOEXEC.
void CloseOnExecFrom3(long maxFd) {
#if defined(__linux__) && defined(CLOSE_RANGE_CLOEXEC)
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    for (long fd = 3; fd < maxFd; ++fd) {
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}

std::string FailureText(const StartFailure& failure, const std::string& program, const std::string& dir) {
    const std::string reason = std::strerror(failure.Errno);
    switch (static_cast<EStartStep>(failure.Step)) {
        case EStartStep::Fork: return "Could not start " + program + ": " + reason;
        case EStartStep::ChangeFolder: return "Could not enter the folder " + dir + ": " + reason;
        case EStartStep::Exec: break;
    }
    return "Could not run " + program + ": " + reason;
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDir, std::string& error) {
    error.clear();
    // Everything the children need is prepared before the fork.
    std::vector<std::string> strings;
    strings.reserve(args.size() + 1);
    strings.push_back(program);
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const char* const dir = workingDir.empty() ? nullptr : workingDir.c_str();
    long maxFd = ::sysconf(_SC_OPEN_MAX);
    if (maxFd <= 0 || maxFd > 65536) maxFd = 65536;

    std::array<int, 2> report{};
    if (::pipe2(report.data(), O_CLOEXEC) != 0) {
        error = std::string("Could not start ") + program + ": " + std::strerror(errno);
        return false;
    }

    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("Could not start ") + program + ": " + std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();  // its own session: no signal of this program's terminal reaches it
        const pid_t grandchild = ::fork();
        if (grandchild < 0) ReportAndExit(report[1], EStartStep::Fork);
        if (grandchild > 0) ::_exit(0);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (dir && ::chdir(dir) != 0) ReportAndExit(report[1], EStartStep::ChangeFolder);
        CloseOnExecFrom3(maxFd);
        ::execv(argv[0], argv.data());
        ReportAndExit(report[1], EStartStep::Exec);
    }

    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    StartFailure failure;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        error = FailureText(failure, program, workingDir);
        return false;
    }
    return true;
}

std::string RunningProgramPath() {
#if defined(__linux__)
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
#else
    return {};
#endif
}

bool IsProgramFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;  // follows symbolic links
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::string ProgramFileSuffix() { return {}; }

}  // namespace platform
