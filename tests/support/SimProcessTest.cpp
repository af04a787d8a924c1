// The simulator launcher: a simulator never outlives the program that started it, and holds none
// of that program's descriptors (a held pipe of the test runner keeps the runner waiting for
// output long after the test ended).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "SimProcess.h"

namespace {

using namespace std::chrono_literals;

// A process that is gone or only waits to be reaped (a container's init may never reap it).
bool Running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] != 'Z';
}

std::string Target(const std::string& link) {
    std::error_code ec;
    return std::filesystem::read_symlink(link, ec).string();
}

TEST(SimProcess, TheSimulatorDiesWithAStarterKilledBySigkill) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        ::close(report[0]);
        sim::SimProcess simulator;
        std::string error;
        const int pid = simulator.Start(ZEFROSIM_PATH, {"--no-pace"}, error) ? simulator.Pid() : -1;
        if (::write(report[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    int simulator = -1;
    const bool reported = ::read(report[0], &simulator, sizeof simulator) == sizeof simulator;
    ::close(report[0]);
    const bool ranBefore = reported && simulator > 0 && Running(simulator);
    ::kill(starter, SIGKILL);
    ::waitpid(starter, nullptr, 0);
    ASSERT_TRUE(ranBefore) << "the starter did not start a simulator";
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (Running(simulator) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(Running(simulator));
    if (Running(simulator)) ::kill(simulator, SIGKILL);  // it would hold the runner's output pipe
}

TEST(SimProcess, TheSimulatorHoldsNoneOfTheStartersDescriptors) {
    int held[2];
    ASSERT_EQ(::pipe(held), 0);  // inheritable, as the test runner's output pipe is
    const std::string readEnd = Target("/proc/self/fd/" + std::to_string(held[0]));
    sim::SimProcess simulator;
    std::string error;
    ASSERT_TRUE(simulator.Start(ZEFROSIM_PATH, {"--no-pace"}, error)) << error;
    int descriptors = 0;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(simulator.Pid()) + "/fd")) {
        ++descriptors;
        EXPECT_NE(Target(fd.path().string()), readEnd) << "descriptor " << fd.path().filename();
    }
    EXPECT_GT(descriptors, 0);
    ::close(held[0]);
    ::close(held[1]);
}

}  // namespace
