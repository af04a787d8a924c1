#include "PtyHost.h"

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

PtyHost::PtyHost(Controller& controller, HostOptions options)
    : controller_(controller), options_(std::move(options)) {}

PtyHost::~PtyHost() {
    if (!options_.LinkPath.empty()) ::unlink(options_.LinkPath.c_str());
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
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
    // The host keeps one descriptor on the slave so the terminal lives while no program has the
    // port open (otherwise the master would read hang-ups). It is never read: the program's
    // descriptor gets everything the master writes. Raw mode makes the line byte-transparent
    // before the program opens it.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    termios t{};
    ::tcgetattr(slave_, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    ::tcsetattr(slave_, TCSANOW, &t);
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

void PtyHost::Run(const std::atomic<bool>& stop) {
    FrameAssembler assembler(&Controller::RequestLength);
    sigset_t none;
    sigemptyset(&none);
    long long frameStart = 0, lastByte = 0;
    while (!stop.load()) {
        pollfd p{master_, POLLIN, 0};
        timespec tick{0, 50'000'000};
        const int r = ::ppoll(&p, 1, assembler.Pending() ? &tick : nullptr, &none);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        const long long now = NowNs();
        if (assembler.Pending() && now - lastByte > StaleFrameNs) assembler.Reset();
        if (r == 0 || !(p.revents & POLLIN)) continue;
        uint8_t buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            if (!assembler.Pending()) frameStart = now;
            lastByte = now;
            if (auto request = assembler.Feed(buf[i])) Answer(*request, frameStart);
        }
    }
}

void PtyHost::Answer(const Bytes& request, long long requestStartNs) {
    const auto reply = controller_.Handle(request);
    if (!reply) return;
    if (!options_.Pace) {
        WriteAll(master_, reply->data(), reply->size());
        return;
    }
    // The request's last byte reaches the controller one wire time after its first; each reply
    // byte leaves the wire one byte time after the one before.
    long long t = std::max(NowNs(), requestStartNs + static_cast<long long>(request.size()) * ByteNs);
    for (uint8_t byte : *reply) {
        t += ByteNs;
        SleepUntil(t);
        if (!WriteAll(master_, &byte, 1)) return;
    }
}

}  // namespace sim
