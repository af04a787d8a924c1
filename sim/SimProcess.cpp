#include "SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// How long the simulator may take to print its port, and to exit after SIGTERM, on a loaded
// machine or in a sanitizer build.
constexpr auto kStartTime = std::chrono::seconds(10);
constexpr auto kStopTime = std::chrono::seconds(5);

// Between fork and exec only async-signal-safe calls: the starting program may have other threads.
[[noreturn]] void ExecChild(int out, int report, int parent, char* const* argv, long maxFd) {
#if defined(__linux__)
    // Killed when the starting thread ends; a starter that ended before this call sends no
    // signal any more, so the child gives up at once.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
#else
    (void)parent;
#endif
    if (out == STDOUT_FILENO ? ::fcntl(out, F_SETFD, 0) != 0 : ::dup2(out, STDOUT_FILENO) < 0) {
        ::_exit(127);
    }
    // Nothing else of the starting program: not its ports, pseudo-terminals or other pipes (a
    // held pipe of the test runner keeps the runner waiting). The report pipe closes on exec.
#if defined(__linux__)
    if (report > 3 && ::close_range(3, static_cast<unsigned>(report) - 1, 0) == 0 &&
        ::close_range(static_cast<unsigned>(report) + 1, ~0U, 0) == 0)
        maxFd = 0;
#endif
    for (long fd = 3; fd < maxFd; ++fd)
        if (fd != report) ::close(static_cast<int>(fd));
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv);
    const int failure = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &failure, sizeof failure);
    ::_exit(127);
}

}  // namespace

SimProcess::~SimProcess() { Stop(); }

bool SimProcess::Start(const std::string& program, const std::vector<std::string>& args, std::string& error) {
    Stop();
    portPath_.clear();
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> strings{program};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    long maxFd = ::sysconf(_SC_OPEN_MAX);
    if (maxFd <= 0 || maxFd > 65536) maxFd = 65536;

    std::array<int, 2> out{};
    std::array<int, 2> report{};
    if (::pipe2(out.data(), O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (::pipe2(report.data(), O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) ExecChild(out[1], report[1], parent, argv.data(), maxFd);
    ::close(out[1]);
    ::close(report[1]);
    if (pid < 0) {
        error = program + ": " + std::strerror(errno);
        ::close(out[0]);
        ::close(report[0]);
        return false;
    }
    pid_ = pid;
    out_ = out[0];

    // End of file on the report pipe: the exec succeeded.
    int failure = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        error = program + ": " + std::strerror(failure);
        Stop();
        return false;
    }

    // The first line is the port.
    const auto deadline = Clock::now() + kStartTime;
    std::string line;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{out_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char c = 0;
        const ssize_t n = ::read(out_, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) break;
        if (c == '\n') {
            portPath_ = line;
            return true;
        }
        line += c;
    }
    error = "the simulator printed no port";
    Stop();
    return false;
}

int SimProcess::Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = Clock::now() + kStopTime;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno != EINTR)) break;
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DefaultSimulatorPath(const std::string& besideProgram) {
    if (const char* env = std::getenv("ZEFROSIM")) return env;
    std::error_code ec;
    const auto self = std::filesystem::canonical(besideProgram, ec);
    const auto dir = ec ? std::filesystem::path(besideProgram).parent_path() : self.parent_path();
    return (dir / "zefrosim").string();
}

}  // namespace sim
