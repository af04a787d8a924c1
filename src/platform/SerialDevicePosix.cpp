// termios implementation of the serial device. The descriptor stays non-blocking; every wait is a
// ppoll() against a monotonic deadline, so a read ends the moment its last byte arrives and never
// later than its time-out allows. (VMIN/VTIME are not used: their 100 ms steps cannot express
// the time-outs the protocol needs.)

#include "SerialDevice.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

using Nanos = int64_t;

Nanos Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanos{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

constexpr Nanos Millis(uint64_t ms) { return static_cast<Nanos>(ms) * 1'000'000; }

struct BaudEntry {
    uint32_t Rate;
    speed_t Speed;
};

// The rates a termios driver can be asked for by constant. Windows-only rates (14400, 56000,
// 128000, 256000) have no constant and cannot be set here.
// clang-format off
constexpr BaudEntry BaudTable[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
};
// clang-format on

std::optional<speed_t> SpeedOf(uint32_t rate) {
    for (const auto& e : BaudTable)
        if (e.Rate == rate) return e.Speed;
    return std::nullopt;
}

uint32_t RateOf(speed_t speed) {
    for (const auto& e : BaudTable)
        if (e.Speed == speed) return e.Rate;
    return 0;
}

void SleepUntil(Nanos deadline) {
    const timespec ts{static_cast<time_t>(deadline / 1'000'000'000),
                      static_cast<long>(deadline % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Waits for the descriptor until the deadline (nullopt: no deadline). Returns 1 when ready,
// 0 at the deadline, -1 when the device failed or hung up.
int WaitFor(int fd, short events, std::optional<Nanos> deadline) {
    for (;;) {
        timespec ts{};
        timespec* timeout = nullptr;
        if (deadline) {
            const Nanos left = *deadline - Now();
            if (left <= 0) return 0;
            ts.tv_sec = static_cast<time_t>(left / 1'000'000'000);
            ts.tv_nsec = static_cast<long>(left % 1'000'000'000);
            timeout = &ts;
        }
        pollfd p{fd, events, 0};
        const int r = ppoll(&p, 1, timeout, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) return 0;
        if (p.revents & events) return 1;
        if (p.revents & POLLHUP) errno = EIO;
        return -1;
    }
}

class PosixSerialDevice final : public SerialDevice {
public:
    ~PosixSerialDevice() override { Close(); }

    bool Open(const std::string& path, OsError& err) override {
        Close();
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            err = LastOsError();
            return false;
        }
        auto fail = [&](int code) {
            ::close(fd);
            err = OsError{code, std::strerror(code)};
            return false;
        };
        if (!::isatty(fd)) return fail(ENOTTY);
        // Exclusive like a Windows port: flock keeps out every other opener that asks (root
        // included), TIOCEXCL every other non-root opener.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(EBUSY);
        ::ioctl(fd, TIOCEXCL);
        // Binary mode, as a Windows port always is: no line editing, echo or character
        // translation; receiver on; modem control lines ignored.
        termios t{};
        if (::tcgetattr(fd, &t) != 0) return fail(errno);
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &t);
        // A freshly opened Windows port starts with empty buffers; whatever waited on the line
        // (the tail of a late reply) is not the next reply.
        ::tcflush(fd, TCIOFLUSH);
        fd_ = fd;
        byteNs_ = 0;
        return true;
    }

    void Close() override {
        if (fd_ < 0) return;
        // Drop the exclusive flag first: it belongs to the terminal, not to this descriptor, and
        // would otherwise outlive the close while another process holds the terminal open.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
        lineFreeAt_ = 0;
        aheadBegin_ = aheadEnd_ = 0;
    }

    bool IsOpen() const override { return fd_ >= 0; }

    bool GetState(Dcb& dcb) override {
        termios t{};
        if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0) return Fail(EBADF);
        dcb.BaudRate = RateOf(cfgetospeed(&t));
        switch (t.c_cflag & CSIZE) {
            case CS5: dcb.ByteSize = 5; break;
            case CS6: dcb.ByteSize = 6; break;
            case CS7: dcb.ByteSize = 7; break;
            default: dcb.ByteSize = 8; break;
        }
        if (!(t.c_cflag & PARENB))
            dcb.Parity = 0;
        else if (t.c_cflag & CMSPAR)
            dcb.Parity = (t.c_cflag & PARODD) ? 3 : 4;
        else
            dcb.Parity = (t.c_cflag & PARODD) ? 1 : 2;
        dcb.StopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
        return true;
    }

    bool SetState(const Dcb& dcb) override {
        termios t{};
        if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0) return Fail(EBADF);
        const auto speed = SpeedOf(dcb.BaudRate);
        if (!speed || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > 4 || dcb.StopBits == 1 ||
            dcb.StopBits > 2)
            return Fail(EINVAL);
        cfsetispeed(&t, *speed);
        cfsetospeed(&t, *speed);
        static constexpr tcflag_t Sizes[] = {CS5, CS6, CS7, CS8};
        t.c_cflag = (t.c_cflag & ~CSIZE) | Sizes[dcb.ByteSize - 5];
        t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
        static constexpr tcflag_t Parities[] = {0, PARENB | PARODD, PARENB, PARENB | PARODD | CMSPAR,
                                                PARENB | CMSPAR};
        t.c_cflag |= Parities[dcb.Parity];
        if (dcb.StopBits == 2)
            t.c_cflag |= CSTOPB;
        else
            t.c_cflag &= ~CSTOPB;
        if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
        // Start bit, data bits, parity bit, stop bits.
        const unsigned bits = 1u + dcb.ByteSize + (dcb.Parity != 0 ? 1u : 0u) + (dcb.StopBits == 2 ? 2u : 1u);
        byteNs_ = Nanos{1'000'000'000} * bits / dcb.BaudRate;
        return true;
    }

    bool SetTimeouts(const CommTimeouts& timeouts) override {
        if (fd_ < 0) return Fail(EBADF);
        timeouts_ = timeouts;
        return true;
    }

    bool Read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) override {
        bytesRead = 0;
        if (fd_ < 0) return Fail(EBADF);
        if (count == 0) return true;
        const auto& to = timeouts_;
        const bool noTotal = to.ReadTotalTimeoutConstant == 0 && to.ReadTotalTimeoutMultiplier == 0;
        // MAXDWORD interval with no total time-out: take what is there and return at once.
        const bool immediate = noTotal && to.ReadIntervalTimeout == MaxDword;
        const bool useInterval = to.ReadIntervalTimeout != 0 && to.ReadIntervalTimeout != MaxDword;
        std::optional<Nanos> total;
        if (!noTotal)
            total =
                Now() + Millis(to.ReadTotalTimeoutConstant + uint64_t{to.ReadTotalTimeoutMultiplier} * count);
        Nanos lastByte = 0;
        for (;;) {
            // Nothing yet while our own request is still on the line: the reply cannot end before
            // the request has left and all its characters have followed, so one sleep covers it.
            if (!immediate && bytesRead == 0 && byteNs_ > 0 && lineFreeAt_ > Now()) {
                Nanos until = lineFreeAt_ + byteNs_ * std::max(count, lineReply_) + byteNs_ / 16;
                if (total) until = std::min(until, *total);
                lineFreeAt_ = 0;
                lineReply_ = 0;
                SleepUntil(until);
            }
            const ssize_t n = Take(buffer + bytesRead, count - bytesRead);
            if (n > 0) {
                bytesRead += static_cast<uint32_t>(n);
                if (bytesRead == count) return true;
                lastByte = Now();
                // The bytes still missing cannot arrive faster than the line carries them: wait
                // for all but the last one without waking per byte (never past a time-out).
                if (byteNs_ > 0 && count - bytesRead > 1) {
                    Nanos until = lastByte + byteNs_ * (count - bytesRead - 1);
                    if (total) until = std::min(until, *total);
                    if (useInterval) until = std::min(until, lastByte + Millis(to.ReadIntervalTimeout));
                    SleepUntil(until);
                }
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            if (immediate) return true;
            std::optional<Nanos> deadline = total;
            if (useInterval && bytesRead > 0) {
                const Nanos gap = lastByte + Millis(to.ReadIntervalTimeout);
                deadline = deadline ? std::min(*deadline, gap) : gap;
            }
            const int w = WaitFor(fd_, POLLIN, deadline);
            if (w == 0) return true;
            if (w < 0) return false;
        }
    }

    void ExpectReply(uint32_t bytes) override { nextReply_ = bytes; }

    bool Write(const uint8_t* buffer, uint32_t count, uint32_t& bytesWritten) override {
        bytesWritten = 0;
        if (fd_ < 0) return Fail(EBADF);
        lineReply_ = std::exchange(nextReply_, 0);
        const auto& to = timeouts_;
        std::optional<Nanos> deadline;
        if (to.WriteTotalTimeoutConstant != 0 || to.WriteTotalTimeoutMultiplier != 0)
            deadline = Now() + Millis(to.WriteTotalTimeoutConstant +
                                      uint64_t{to.WriteTotalTimeoutMultiplier} * count);
        while (bytesWritten < count) {
            const ssize_t n = ::write(fd_, buffer + bytesWritten, count - bytesWritten);
            if (n > 0) {
                bytesWritten += static_cast<uint32_t>(n);
                lineFreeAt_ = std::max(lineFreeAt_, Now()) + byteNs_ * n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            const int w = WaitFor(fd_, POLLOUT, deadline);
            if (w == 0) return true;
            if (w < 0) return false;
        }
        return true;
    }

private:
    // Up to count received bytes: first those read ahead, else whatever the terminal holds (one
    // system call fetches a whole reply even when it is read in two parts, as the driver's own
    // queue does on Windows).
    ssize_t Take(uint8_t* buffer, uint32_t count) {
        if (aheadBegin_ == aheadEnd_) {
            const ssize_t n = ::read(fd_, ahead_.data(), ahead_.size());
            if (n <= 0) return n;
            aheadBegin_ = 0;
            aheadEnd_ = static_cast<size_t>(n);
        }
        const size_t n = std::min<size_t>(count, aheadEnd_ - aheadBegin_);
        std::copy_n(ahead_.data() + aheadBegin_, n, buffer);
        aheadBegin_ += n;
        return static_cast<ssize_t>(n);
    }

    static bool Fail(int code) {
        errno = code;
        return false;
    }

    int fd_ = -1;
    CommTimeouts timeouts_{};
    Nanos byteNs_ = 0;                  // time one character takes on the line; 0 while the rate is unknown
    Nanos lineFreeAt_ = 0;              // when the last character written will have left the line
    std::array<uint8_t, 512> ahead_{};  // received, not yet handed to a reader
    size_t aheadBegin_ = 0, aheadEnd_ = 0;
    uint32_t nextReply_ = 0;  // reply length announced for the next request written
    uint32_t lineReply_ = 0;  // reply length of the request on the line, when announced
};

}  // namespace

std::unique_ptr<SerialDevice> CreateSerialDevice() { return std::make_unique<PosixSerialDevice>(); }

std::string NumberedPortPath(unsigned number) {
    return "/dev/ttyS" + std::to_string(number > 0 ? number - 1 : 0);
}

OsError LastOsError() {
    const int code = errno;
    return OsError{code, std::strerror(code)};
}

std::string OpenFailureAdvice(const OsError& err) {
    if (err.Code == EACCES || err.Code == EPERM)
        return "Your user may not use this port. Add it to the port's group (usually \"dialout\": "
               "sudo usermod -aG dialout $USER), then log out and in again.";
    return {};
}

}  // namespace platform
