// Oxel's poll cycle against the simulated controller of the previous generation: the first cycle
// reconnects without reopening the port, the next ones read the live values, a controller that
// goes silent fails the cycle with its values at zero at once, and one that comes back is
// reconnected; a controller of another version is cleared and keeps the link down.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SimProcess.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "legacy/core/OxelManager.h"

namespace {

class OxelPoll : public ::testing::Test {
protected:
    OxelPoll() { ConfigureSharedPort(port); }
    ~OxelPoll() override {
        port.Close();
        sim.Stop();
        ::unlink(link.c_str());
    }
    void Start(const char* firmware) {
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, {"--fw", firmware, "--no-pace", "--link", link}, error))
            << error;
        port.SetDevicePath(link);
    }

    const std::string link = ::testing::TempDir() + "oxel-poll-" + std::to_string(::getpid());
    sim::SimProcess sim;
    TComMultiPort port;
    oxel::TZefroData data;
    oxel::TDataManager manager{port, data};
};

TEST_F(OxelPoll, ConnectsReadsLosesAndReconnects) {
    Start("13");
    port.Open();
    EXPECT_TRUE(manager.Link.LinkOk) << "created up, so the first cycle does not reopen the port";
    EXPECT_TRUE(manager.Link.LastCycleFailed) << "created failed, so the first cycle reconnects";

    EXPECT_TRUE(manager.PollCycle(oxel::PollReadings));
    EXPECT_TRUE(manager.Link.JustConnected);
    EXPECT_EQ(data.Version, 0x13);
    EXPECT_EQ(data.Revision, "B");
    EXPECT_NE(data.Channels, 0);
    EXPECT_NE(data.InjCount, 0);
    EXPECT_GT(data.Mult, 0.0);
    EXPECT_EQ(data.RpmCode, 0) << "a reconnection reads no live values";

    manager.Link.JustConnected = false;
    EXPECT_TRUE(manager.PollCycle(oxel::PollReadings));
    EXPECT_FALSE(manager.Link.JustConnected);
    EXPECT_NE(data.RpmCode, 0);
    EXPECT_NE(data.Battery, 0);
    EXPECT_TRUE(manager.PollCycle(oxel::PollStatus)) << "the status block after the live values";

    sim.Stop();
    EXPECT_FALSE(manager.PollCycle(oxel::PollReadings));
    EXPECT_FALSE(manager.Link.LinkOk);
    EXPECT_EQ(manager.Link.FailedCycles, 1u) << "one failed cycle, however many replies failed";
    EXPECT_EQ(data.RpmCode, 0) << "a failed reply is decoded as zeros at once";
    EXPECT_EQ(data.Battery, 0);
    EXPECT_FALSE(manager.PollCycle(oxel::PollReadings));
    EXPECT_EQ(manager.Link.FailedCycles, 2u);
    EXPECT_EQ(data.Version, 0);

    Start("13");  // the same link, a new terminal behind it: the cycle reopens the port
    EXPECT_TRUE(manager.PollCycle(oxel::PollReadings));
    EXPECT_TRUE(manager.Link.LinkOk);
    EXPECT_TRUE(manager.Link.JustConnected);
    EXPECT_EQ(manager.Link.FailedCycles, 0u);
    EXPECT_EQ(data.Version, 0x13);
}

TEST_F(OxelPoll, AControllerOfAnotherVersionIsClearedAndKeepsTheLinkDown) {
    Start("14");
    port.Open();
    data.Mult = 1.25;
    data.InjCount = 4;
    data.Collector = 9;
    data.Revision = "C";
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        EXPECT_FALSE(manager.PollCycle(oxel::PollReadings));
        EXPECT_FALSE(manager.Link.LinkOk);
        EXPECT_FALSE(manager.Link.JustConnected);
        EXPECT_EQ(data.Version, 0x14) << "the foreign code stays for the version notice";
        EXPECT_EQ(data.Mult, 1.25);
        EXPECT_EQ(data.InjCount, 4);
        EXPECT_EQ(data.Collector, 0);
        EXPECT_TRUE(data.Revision.empty());
    }
    EXPECT_FALSE(manager.CheckVersion());
}

}  // namespace
