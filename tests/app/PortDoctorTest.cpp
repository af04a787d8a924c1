// The connection doctor over real ports: the simulator silent, in its bootloader or of another
// generation; a missing and a busy port; a scan on a machine without adapters.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Pty.h"
#include "SimProcess.h"
#include "app/PortDoctor.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"

using platform::EDoctorFinding;

namespace {

class PortDoctor : public ::testing::Test {
protected:
    // The member initialiser list builds manager from port and data. Those two are declared before
    // manager, so both already exist when it is constructed.
    PortDoctor() : manager(port, data) { ConfigureSharedPort(port); }

    TComMultiPort port;
    TZefroData data;
    TDataManager manager;
};

}  // namespace

// Each case starts its own simulator and examines its port. It expects exactly one finding, or
// none for the last case, whose simulator runs with no extra options.
TEST_F(PortDoctor, WhatAnswersOnAPortThatOpens) {
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        bool Finding;
        EDoctorFinding Kind;
        const char* Version;
        // clang-format off
    } cases[] = {
        {"silent controller",       {"--fault", "drop:100"}, true,  EDoctorFinding::NoAnswer,        ""},
        {"waiting in bootloader",   {"--bootloader"},        true,  EDoctorFinding::Bootloader,      ""},
        {"previous generation",     {"--fw", "13"},          true,  EDoctorFinding::OtherGeneration, "13"},
        {"next generation",         {"--fw", "40"},          true,  EDoctorFinding::OtherGeneration, "40"},
        {"our controller after all", {},                     false, EDoctorFinding::NoAnswer,        ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        sim::SimProcess sim;
        std::string error;
        std::vector<std::string> args = c.Args;
        // Every case gets --no-pace in addition to its own options.
        args.push_back("--no-pace");
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, args, error)) << error;
        const auto findings = app::ExaminePort(manager, sim.PortPath());
        ASSERT_EQ(findings.size(), c.Finding ? 1u : 0u) << c.Name;
        if (c.Finding) {
            EXPECT_EQ(findings[0].Kind, c.Kind) << c.Name;
            EXPECT_EQ(findings[0].Port, sim.PortPath()) << c.Name;
            // For OtherGeneration the finding's text carries the version passed by --fw ("13" or
            // "40"); the other kinds leave it empty.
            EXPECT_EQ(findings[0].Text, c.Version) << c.Name;
        }
        // The doctor leaves the port closed for the next connection.
        EXPECT_FALSE(port.IsOpen()) << c.Name;
    }
}

TEST_F(PortDoctor, PortsThatDoNotOpenAndAMachineWithoutAdapters) {
    testsupport::Pty held;
    // A second descriptor on the pty takes an exclusive non-blocking flock. The port therefore
    // exists but is held, which the doctor reports as PortBusy.
    const int holder = ::open(held.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    // A /sys without serial adapters and a /proc with nobody in it.
    const std::string root = ::testing::TempDir() + "zefro-doctor-" + std::to_string(::getpid());
    // The getpid suffix keeps concurrent test processes from sharing one fake root.
    std::filesystem::create_directories(root + "/sys/class/tty/tty1");
    std::filesystem::create_directories(root + "/proc");
    const platform::TDoctorRoots roots{root + "/sys", root + "/proc"};

    // The findings come in order: the machine-wide NoAdapter first, then one finding per port in
    // the order given, the missing path before the locked pty.
    const auto findings = app::ExamineScan(manager, {"/nonexistent/ttyUSB0", held.Path()}, roots);
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0].Kind, EDoctorFinding::NoAdapter);
    EXPECT_EQ(findings[1].Kind, EDoctorFinding::PortMissing);
    EXPECT_EQ(findings[1].Port, "/nonexistent/ttyUSB0");
    EXPECT_EQ(findings[2].Kind, EDoctorFinding::PortBusy);
    EXPECT_EQ(findings[2].Port, held.Path());
    ::close(holder);
    std::filesystem::remove_all(root);
}
