// Oxel's link: a tick and a job run on the link thread in the order posted, their results come on
// the window's thread after the snapshot, and the snapshot shows what the session read.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "legacy/link/OxelLink.h"

namespace {

// One application object is built on the first call and reused after that, since Qt allows one per
// process; argc and argv are static because QCoreApplication keeps referring to them.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "oxel_link_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// This is true on the thread that owns the application, the thread on which results are expected
// to arrive.
bool OnWindowThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

TEST(OxelLink, RunsTicksAndJobsOnItsThreadAndPublishesWhatTheyRead) {
    App();
    sim::SimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, {"--fw", "13", "--no-pace"}, error)) << error;
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(sim.PortPath());
    oxel::TZefroData data;
    oxel::TDataManager manager(port, data);
    // The link holds the port and the manager it was given, so it is destroyed before them at the
    // end.
    auto link = std::make_unique<oxel::TLink>(port, manager);

    std::vector<std::string> done;
    bool jobOnLink = false;
    bool connected = false;
    link->Post(
        [&](oxel::TJobContext& c) {
            // This is recorded inside the job, so the test can prove the job ran away from the
            // window's thread.
            jobOnLink = !OnWindowThread();
            c.Session.Port().Open();
            c.Manager().ReadVersion();
        },
        [&] {
            done.push_back("job");
            EXPECT_EQ(link->Record().Version, 0x13) << "the snapshot comes before the result";
        });
    // The tick is posted after the job, so its result must come second.
    link->Tick({}, [&](const oxel::TTickResult& r) {
        done.push_back("tick");
        connected = r.JustConnected && OnWindowThread();
    });
    EXPECT_TRUE(link->Busy());
    EXPECT_TRUE(link->JobRunning());
    // No result has been delivered yet, since both pieces of work are still pending.
    EXPECT_TRUE(done.empty());

    // TickNow returns its own result directly; by the time it returns, the earlier job and tick
    // have run and their results came in the order they were posted.
    const oxel::TTickResult second = link->TickNow({});
    EXPECT_EQ(done, (std::vector<std::string>{"job", "tick"}));
    EXPECT_TRUE(jobOnLink);
    EXPECT_TRUE(connected);
    EXPECT_TRUE(second.PollOk);
    EXPECT_FALSE(link->Busy());
    EXPECT_NE(link->Record().RpmCode, 0);
    EXPECT_TRUE(link->Snapshot().Link.LinkOk);
    EXPECT_EQ(link->Snapshot().PortPath, sim.PortPath());
    EXPECT_EQ(link->Run([](oxel::TJobContext& c) { return c.Data().Version; }), 0x13);

    // The link is destroyed first, while the port it uses is still open and the simulator is still
    // running.
    link.reset();
    port.Close();
    sim.Stop();
}

}  // namespace
