// zefrosim over its pseudo-terminal: the frame log, a state in and its settings out, faults
// repeated by seed, a vanishing port that comes back at its link, and the bootloader mode.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "SimProcess.h"
#include "host/HostOptions.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// The program's side of the line, plainly: raw mode, one request, a reply read to a deadline.
class Line {
public:
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and cfmakeraw
    // turns off echo and line editing so each byte passes unchanged. If open fails, fd_ stays -1
    // and Open() reports false.
    explicit Line(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        termios t{};
        ::tcgetattr(fd_, &t);
        cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    ~Line() {
        if (fd_ >= 0) ::close(fd_);
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    bool Open() const { return fd_ >= 0; }

    // Up to n bytes within the time; stops early on a hang-up (the port went away).
    Bytes Transact(Bytes request, size_t n, std::chrono::milliseconds within = 400ms) {
        // The checksum is the low byte of the sum of all bytes. For C0 01 01 the sum is 0xC2, and
        // C0 D8 D8 sums to 0x270, giving 70, as the frame log test expects.
        uint32_t sum = 0;
        for (uint8_t b : request) sum += b;
        request.push_back(static_cast<uint8_t>(sum));
        if (::write(fd_, request.data(), request.size()) < 0) hungUp_ = true;
        Bytes out;
        // One deadline covers the whole exchange, not each read. Because a read takes up to 64
        // bytes at once, the result can hold more than n bytes.
        const auto end = std::chrono::steady_clock::now() + within;
        while (out.size() < n && !hungUp_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            // A poll timeout or error ends the wait with whatever has arrived.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            uint8_t buf[64];
            const ssize_t got = ::read(fd_, buf, sizeof buf);
            if (got <= 0) {
                // A hang-up is taken from POLLHUP, end of file or EIO, which a terminal reports
                // once its other side closes. A read that merely finds no data leaves hungUp_
                // false, and the loop polls again.
                hungUp_ = (p.revents & POLLHUP) || got == 0 || errno == EIO;
                continue;
            }
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    bool HungUp() const { return hungUp_; }

private:
    int fd_ = -1;
    bool hungUp_ = false;
};

// The fixture owns the simulator process for one test, and Start fails the test if the program
// cannot be launched.
class SimPty : public testing::Test {
protected:
    sim::SimProcess simulator;
    void Start(const std::vector<std::string>& args) {
        std::string error;
        ASSERT_TRUE(simulator.Start(ZEFROSIM_PATH, args, error)) << error;
    }
    // The process id in the name keeps concurrent test runs from sharing files.
    static std::string TempPath(const char* name) {
        return testing::TempDir() + "zefrosim-" + std::to_string(::getpid()) + "-" + name;
    }
};

// The log marks each request with ">" and each reply with "<", checksum included. The block
// request that firmware 14 leaves unanswered must still appear in the log.
TEST_F(SimPty, LogsEveryFrameOnALineOfItsOwn) {
    const std::string log = TempPath("frames.log");
    Start({"--no-pace", "--fw", "14", "--log", log});
    {
        Line line(simulator.PortPath());
        ASSERT_TRUE(line.Open());
        EXPECT_EQ(line.Transact({0xC0, 0x01, 0x01}, 4).size(), 4u);
        EXPECT_TRUE(line.Transact({0xC0, 0xD8, 0xD8}, 28, 150ms).empty()) << "logged, not answered";
    }
    // The inner scope closes the line before Stop, whose result is the simulator's exit status.
    EXPECT_EQ(simulator.Stop(), 0);
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"> C0 01 01 C2", "< D0 01 14 E5", "> C0 D8 D8 70"}));
    std::remove(log.c_str());
}

// A test starts the controller with a model and reads at exit what reached it.
TEST_F(SimPty, StartsWithTheModelOfItsStateAndDumpsWhatWasWritten) {
    // The state seeds calibration value 1 and the model lines, and the dump written at exit must
    // show them together with what the requests below wrote.
    const std::string state = TempPath("model.state"), dump = TempPath("model.dump");
    std::ofstream(state) << "[controller]\nfirmware = 30\nrevision = D\n[cal]\n1 = 1229\n"
                            "[model]\npoints = 0 187 935 1309\nidle = 561 748 1122 1309\n";
    Start({"--no-pace", "--state", state, "--dump", dump});
    {
        Line line(simulator.PortPath());
        ASSERT_TRUE(line.Open());
        const Bytes points = line.Transact({0xC0, 0xD4, 0x00}, 43);
        ASSERT_EQ(points.size(), 43u);
        // Bytes 2 to 13 hold six big-endian words: 0, 187 (00 BB), 935 (03 A7), 1309 (05 1D), then
        // FFFF for each unused point.
        EXPECT_EQ(Bytes(points.begin() + 2, points.begin() + 14),
                  (Bytes{0x00, 0x00, 0x00, 0xBB, 0x03, 0xA7, 0x05, 0x1D, 0xFF, 0xFF, 0xFF, 0xFF}));
        // After the 0x96 0x00 header come the words 0 and 200 (00 C8). FF pads the request to 43
        // bytes, and Transact adds the checksum, so the dump shows "template = 0 200".
        Bytes templateLine{0xC0, 0x96, 0x00, 0x00, 0x00, 0x00, 0xC8};  // (0, 200), the rest unused
        templateLine.resize(43, 0xFF);
        EXPECT_EQ(line.Transact(templateLine, 4).size(), 4u);
        // Model parameter 2 is written as 0x005E, which is 94, and the dump must list it as
        // "[cal]2 = 94".
        EXPECT_EQ(line.Transact({0xC0, 0x16, 0x02, 0x00, 0x5E}, 4).size(), 4u);  // offset 0,5 ms
    }
    EXPECT_EQ(simulator.Stop(), 0);
    std::ifstream in(dump);
    std::set<std::string> lines;
    std::string section;
    // Each dump line is stored with its section header in front, so the lookup ties a key to its
    // section and ignores line order.
    for (std::string l; std::getline(in, l);) {
        if (l.rfind('[', 0) == 0)
            section = l;
        else
            lines.insert(section + l);
    }
    for (const char* expected : {"[cal]1 = 1229", "[cal]2 = 94", "[model]points = 0 187 935 1309",
                                 "[model]template = 0 200", "[model]idle = 561 748 1122 1309"})
        EXPECT_TRUE(lines.contains(expected)) << expected;
    std::remove(state.c_str());
    std::remove(dump.c_str());
}

// Which of 16 requests are answered, for a seed.
std::string Pattern(const std::vector<std::string>& args) {
    // Each call runs its own simulator, which ends when the call returns. A failed start returns
    // the error text, which then cannot match a second pattern.
    sim::SimProcess simulator;
    std::string error;
    if (!simulator.Start(ZEFROSIM_PATH, args, error)) return error;
    Line line(simulator.PortPath());
    std::string answered;
    for (int i = 0; i < 16; ++i)
        answered += line.Transact({0xC0, 0x01, 0x01}, 4, 120ms).size() == 4 ? 'A' : '-';
    return answered;
}

// Two runs with the same seed and a 50 percent drop rate must drop the same replies. At least one
// request must be answered and one dropped, so the fault neither stays off nor drops everything.
TEST_F(SimPty, TheSameSeedDropsTheSameReplies) {
    const auto first = Pattern({"--no-pace", "--fault", "drop:50", "--seed", "7"});
    EXPECT_EQ(first, Pattern({"--no-pace", "--fault", "drop:50", "--seed", "7"}));
    EXPECT_NE(first.find('A'), std::string::npos) << first;
    EXPECT_NE(first.find('-'), std::string::npos) << first;
}

// With vanish:100 the first request is still answered, and then the port goes away.
TEST_F(SimPty, AVanishedPortComesBackAtItsLink) {
    const std::string link = TempPath("port");
    Start({"--no-pace", "--link", link, "--fault", "vanish:100"});
    {
        Line line(link);
        ASSERT_TRUE(line.Open());
        EXPECT_EQ(line.Transact({0xC0, 0x01, 0x01}, 4).size(), 4u) << "the reply before the port vanishes";
        // The reply to this second request is not expected. What matters is that the line sees the
        // hang-up.
        line.Transact({0xC0, 0x01, 0x01}, 4, 300ms);
        EXPECT_TRUE(line.HungUp());
    }
    // The wait is half a second longer than the simulator's vanish pause, so the link points at
    // the new port before it is opened again.
    std::this_thread::sleep_for(std::chrono::milliseconds(sim::VanishPauseMs + 500));
    Line again(link);
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(again.Transact({0xC0, 0x01, 0x01}, 4).size(), 4u) << "vanishes only once";
    EXPECT_EQ(simulator.Stop(), 0);
    // Stopping the simulator must also delete the link it made.
    EXPECT_NE(::access(link.c_str(), F_OK), 0) << "the link is removed at the end";
}

// With no link to bring the port back at, the simulator ends after the port vanishes, with exit
// status 3.
TEST_F(SimPty, WithoutALinkAVanishedPortEndsTheSimulator) {
    Start({"--no-pace", "--fault", "vanish:100"});
    Line line(simulator.PortPath());
    EXPECT_EQ(line.Transact({0xC0, 0x01, 0x01}, 4).size(), 4u) << "the reply before the port vanishes";
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(simulator.Stop(), 3);
}

// In bootloader mode a normal C0 request gets no reply, while the BC request gets a 6-byte reply
// beginning BD.
TEST_F(SimPty, BootloaderModeAnswersOnlyTheBootloader) {
    Start({"--no-pace", "--bootloader"});
    Line line(simulator.PortPath());
    EXPECT_TRUE(line.Transact({0xC0, 0x01, 0x01}, 4, 150ms).empty());
    const Bytes reply = line.Transact({0xBC, 0xE1, 0xE1}, 6);
    ASSERT_EQ(reply.size(), 6u);
    EXPECT_EQ(reply[0], 0xBD);
}

// The version is byte 2 of the 4-byte reply, or 0 when no full reply came.
TEST_F(SimPty, SigUsr1SwitchesToTheOtherFirmwareAndBack) {
    Start({"--no-pace", "--fw", "13", "--switch-fw", "30"});
    Line line(simulator.PortPath());
    ASSERT_TRUE(line.Open());
    auto version = [&] {
        const Bytes r = line.Transact({0xC0, 0x01, 0x01}, 4);
        return r.size() == 4 ? r[2] : 0;
    };
    EXPECT_EQ(version(), 0x13);
    for (uint8_t expected : {0x30, 0x13}) {
        ASSERT_EQ(::kill(simulator.Pid(), SIGUSR1), 0);
        // The switch comes between two requests; one already waiting is answered first.
        uint8_t seen = version();
        // Up to ten more requests are allowed until the switch shows, since one answered before
        // the signal takes effect is still valid.
        for (int tries = 0; seen != expected && tries < 10; ++tries) seen = version();
        EXPECT_EQ(seen, expected);
    }
    EXPECT_EQ(simulator.Stop(), 0);
}

TEST_F(SimPty, PacedRepliesTakeTheirWireTime) {
    Start({});
    Line line(simulator.PortPath());
    const auto start = std::chrono::steady_clock::now();
    // At 9600 baud with ten bits per byte, 27 bytes take 270 / 9600 s, about 28 ms, and 25 ms
    // leaves room for timer granularity.
    ASSERT_EQ(line.Transact({0xC0, 0x05, 0x05}, 27).size(), 27u);
    // 27 bytes at 9600 baud are about 28 ms; no upper bound is asserted.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);
}

}  // namespace
