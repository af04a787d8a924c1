#include "PtyHost.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sim {
namespace {

constexpr long long ByteNs = 10LL * 1'000'000'000 / 9600;  // 10 bits a byte at 9600 baud
// A request whose bytes stop arriving for this long is abandoned.
constexpr long long StaleFrameNs = 100'000'000;
// While no program has the port open the master reports a hang-up; look again this often.
constexpr long HangupPollNs = 10'000'000;
constexpr long long VanishDrainNs = 200'000'000;

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

void SleepUntil(long long ns) {
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Waits up to ns with the blocked signals let through; false when stop was asked for.
bool Pause(long long ns, const std::atomic<bool>& stop) {
    sigset_t none;
    sigemptyset(&none);
    const long long end = NowNs() + ns;
    while (!stop.load()) {
        const long long left = end - NowNs();
        if (left <= 0) return true;
        timespec ts{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
        ::ppoll(nullptr, 0, &ts, &none);
    }
    return false;
}

bool WriteAll(int fd, const uint8_t* data, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

PtyHost::PtyHost(Controller& controller, HostOptions options, FaultPlan faults, FrameLog* log)
    : controller_(controller), options_(std::move(options)), faults_(std::move(faults)), log_(log) {}

PtyHost::~PtyHost() { Close(); }

void PtyHost::Close() {
    if (!options_.LinkPath.empty()) ::unlink(options_.LinkPath.c_str());
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

bool PtyHost::Start(std::string& error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char* name = ::ptsname(master_);
    if (!name) {
        error = std::string("ptsname: ") + std::strerror(errno);
        return false;
    }
    slavePath_ = name;
    // Raw mode makes the line byte-transparent before the program opens it; the setting stays
    // with the terminal. The host keeps no descriptor on the slave: one would keep the exclusive
    // mode the program sets in force after the program closes the port, and an ordinary user
    // could not open it again.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    termios t{};
    ::tcgetattr(slave, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    ::tcsetattr(slave, TCSANOW, &t);
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (!options_.LinkPath.empty()) {
        ::unlink(options_.LinkPath.c_str());
        if (::symlink(name, options_.LinkPath.c_str()) != 0) {
            error = "cannot link " + options_.LinkPath + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

RunEnd PtyHost::Run(const std::atomic<bool>& stop) {
    FrameAssembler assembler(&Controller::RequestLength);
    sigset_t none;
    sigemptyset(&none);
    long long frameStart = 0, lastByte = 0;
    lastAdvanceNs_ = NowNs();
    while (!stop.load()) {
        // A signal that came while a request was answered is taken here: the wait below would
        // report input that is ready before it, and leave the signal pending.
        sigset_t held;
        ::pthread_sigmask(SIG_SETMASK, &none, &held);
        ::pthread_sigmask(SIG_SETMASK, &held, nullptr);
        if (stop.load()) break;
        if (onWake_) onWake_();
        pollfd p{master_, POLLIN, 0};
        timespec tick{0, 50'000'000};
        const int r = ::ppoll(&p, 1, assembler.Pending() ? &tick : nullptr, &none);
        if (r < 0) {
            if (errno == EINTR) continue;
            return RunEnd::Stopped;
        }
        const long long now = NowNs();
        if (assembler.Pending() && now - lastByte > StaleFrameNs) assembler.Reset();
        if (r == 0) continue;
        if (!(p.revents & POLLIN)) {
            // Hang-up: no program has the port open.
            if (!Pause(HangupPollNs, stop)) break;
            continue;
        }
        uint8_t buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            if (!assembler.Pending()) frameStart = now;
            lastByte = now;
            const auto request = assembler.Feed(buf[i]);
            if (!request || Answer(*request, frameStart)) continue;
            // The port vanishes once the last reply had time to be read; closing the master at once
            // would throw away what the program has not read yet.
            if (!Pause(VanishDrainNs, stop)) return RunEnd::Stopped;
            Close();
            assembler.Reset();
            if (options_.LinkPath.empty()) return RunEnd::Vanished;
            if (!Pause(static_cast<long long>(VanishPauseMs) * 1'000'000, stop)) return RunEnd::Stopped;
            std::string error;
            if (!Start(error)) return RunEnd::Vanished;
            if (onNewPort_) onNewPort_(slavePath_);
            break;
        }
    }
    return RunEnd::Stopped;
}

bool PtyHost::Answer(const Bytes& request, long long requestStartNs) {
    const long long now = NowNs();
    controller_.Advance(
        static_cast<uint32_t>(std::min<long long>((now - lastAdvanceNs_) / 1'000'000, 3'600'000)));
    lastAdvanceNs_ += (now - lastAdvanceNs_) / 1'000'000 * 1'000'000;
    if (log_) log_->Request(request);
    const auto reply = controller_.Handle(request);
    if (!reply) return true;
    FaultOutcome out = faults_.Apply(*reply);
    // Bytes sent while the program has the port closed are lost on a real line; the
    // pseudo-terminal would keep them for the next opener.
    pollfd p{master_, POLLOUT, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) out.Wire.clear();
    const long long delayNs = static_cast<long long>(out.DelayMs) * 1'000'000;
    if (!out.Wire.empty()) {
        if (!options_.Pace) {
            if (delayNs) SleepUntil(NowNs() + delayNs);
            WriteAll(master_, out.Wire.data(), out.Wire.size());
        } else {
            // The request's last byte reaches the controller one wire time after its first; each
            // reply byte leaves the wire one byte time after the one before.
            long long t =
                std::max(NowNs(), requestStartNs + static_cast<long long>(request.size()) * ByteNs) + delayNs;
            for (uint8_t byte : out.Wire) {
                t += ByteNs;
                SleepUntil(t);
                if (!WriteAll(master_, &byte, 1)) break;
            }
        }
        if (log_) log_->Reply(out.Wire);
    }
    return !out.Vanish;
}

}  // namespace sim
