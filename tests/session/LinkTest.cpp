// The link thread: ticks and jobs run one after another in the order posted, on the link thread,
// and report on the window's thread after the snapshot; a job that asks the user gets the answer;
// progress arrives in order with its snapshot; a link that stops while a job waits for an answer
// ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <stdexcept>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"

namespace {

// Builds one QCoreApplication on the first call and returns that same object to every later
// caller. argc and argv are static because QCoreApplication keeps referring to them for its whole
// life.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "link_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// manager is declared after port and data because its initializer binds to both.
class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        App();
        ConfigureSharedPort(port);
    }
    // The link is reset first because the destructor body runs before any member is destroyed.
    // Without it, port.Close() and sim.Stop() would run while the link still exists.
    ~LinkTest() override {
        link.reset();
        port.Close();
        sim.Stop();
    }
    void Start() {
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH, {"--fw", "30", "--no-pace"}, error)) << error;
        port.SetDevicePath(sim.PortPath());
        link = std::make_unique<session::TLink>(port, manager);
    }
    // True on the thread that created the QCoreApplication in App(), which these tests treat as
    // the window's thread.
    static bool OnWindowThread() {
        return QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::unique_ptr<session::TLink> link;
};

TEST_F(LinkTest, TicksAndJobsRunInOrderOnTheLinkThreadAndReportOnTheWindowThread) {
    Start();
    std::vector<std::string> ran;   // written on the link thread only
    std::vector<std::string> done;  // written on the window's thread only
    bool reportsOnWindow = true;
    bool jobsOnLink = true;
    auto report = [&](const char* what) {
        reportsOnWindow = reportsOnWindow && OnWindowThread();
        done.push_back(what);
    };
    const session::TPollPlan plan = session::PlanFor("TbSMeasure", "", "");

    link->Post(
        [&](session::TJobContext& c) {
            jobsOnLink = jobsOnLink && !OnWindowThread();
            ran.push_back("connect");
            session::Connect(c.Manager(), 1);
        },
        [&] {
            report("connect");
            // The snapshot the result comes after shows the connection.
            EXPECT_EQ(link->Record().FirmwareVersion, 0x30);
        });
    bool polled = false;
    // polled becomes true if either tick reports PollOk.
    for (int i = 0; i < 2; ++i)
        link->Tick(plan, [&](const session::TTickResult& r) {
            report("tick");
            polled = polled || r.PollOk;
        });
    link->Post(
        [&](session::TJobContext& c) {
            jobsOnLink = jobsOnLink && !OnWindowThread();
            ran.push_back("switch");
            c.Manager().SwitchFuel(4);
        },
        [&] { report("switch"); });
    // Right after posting, the work is still queued and no report has reached the window's thread.
    EXPECT_TRUE(link->Busy());
    EXPECT_TRUE(link->JobRunning());
    EXPECT_TRUE(done.empty()) << "results arrive through the window's event loop";

    // After Sync the queue is empty, and every report has arrived on this thread in post order:
    // connect, tick, tick, switch.
    link->Sync();
    EXPECT_FALSE(link->Busy());
    EXPECT_FALSE(link->JobRunning());
    EXPECT_EQ(ran, (std::vector<std::string>{"connect", "switch"}));
    EXPECT_EQ(done, (std::vector<std::string>{"connect", "tick", "tick", "switch"}));
    EXPECT_TRUE(polled) << "the second tick reads the readings";
    EXPECT_TRUE(jobsOnLink);
    EXPECT_TRUE(reportsOnWindow);
    EXPECT_EQ(link->Snapshot().Link.WorkType, 4);
    EXPECT_TRUE(link->Snapshot().Link.LinkOk);
    EXPECT_EQ(link->Snapshot().PortPath, sim.PortPath());
}

TEST_F(LinkTest, AJobAsksTheUserOnTheWindowThreadAndGoesOnWithTheAnswer) {
    Start();
    // Waited for (Run), and posted while the window's thread runs its own loop.
    bool askedOnWindow = false;
    // Run blocks until the job ends and returns its value. Ask hands back 21 from the callback run
    // on the window's thread, and the job returns 21 * 2 = 42.
    const int answer = link->Run([&](session::TJobContext& c) {
        const int given = c.Ask([&] {
            askedOnWindow = OnWindowThread();
            return 21;
        });
        return given * 2;
    });
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(askedOnWindow);

    std::vector<std::string> steps;
    bool finished = false;
    // The second Ask runs only if the first callback returned true. The result adds "done" after
    // both.
    link->Post(
        [&](session::TJobContext& c) {
            if (c.Ask([&] {
                    steps.push_back("asked");
                    return true;
                }))
                c.Ask([&] { steps.push_back("told"); });
        },
        [&] {
            steps.push_back("done");
            finished = true;
        });
    // Post does not block, so the event loop is pumped in 20 ms slices for at most 10 seconds to
    // let both questions and the result through.
    QElapsedTimer clock;
    clock.start();
    while (!finished && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(steps, (std::vector<std::string>{"asked", "told", "done"}));
}

// No Start here: the job touches only Data(), so no simulated controller is needed.
TEST_F(LinkTest, ProgressArrivesInOrderWithItsSnapshotBeforeTheResult) {
    link = std::make_unique<session::TLink>(port, manager);  // no controller needed
    std::vector<int> seen;
    link->Run([&](session::TJobContext& c) {
        // Each Progress callback sees the RpmWord of its own step (1, 2, 3), not the 9 set later.
        // The 9 shows only after Run returns.
        for (uint16_t step = 1; step <= 3; ++step) {
            c.Data().RpmWord = step;
            c.Progress([&] { seen.push_back(link->Record().RpmWord); });
        }
        c.Data().RpmWord = 9;
    });
    seen.push_back(link->Record().RpmWord);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 9}));
}

TEST_F(LinkTest, AJobThatThrowsReturnsTheDefaultAndTheLinkGoesOn) {
    link = std::make_unique<session::TLink>(port, manager);
    // A throwing job makes Run return a value-initialized int (0). The link is left idle and still
    // runs the next job.
    const int thrown = link->Run([](session::TJobContext&) -> int { throw std::runtime_error("port gone"); });
    EXPECT_EQ(thrown, 0);
    EXPECT_FALSE(link->Busy());
    EXPECT_EQ(link->Run([](session::TJobContext&) { return 7; }), 7);
}

// Resetting the link while its job sleeps ends the job without running either the Ask callback or
// the result callback.
TEST_F(LinkTest, StoppingWhileAJobWaitsForAnAnswerEndsWithoutAsking) {
    Start();
    bool asked = false;
    bool reported = false;
    link->Post(
        [&](session::TJobContext& c) {
            QThread::msleep(50);  // the window's side starts stopping meanwhile
            c.Ask([&] { asked = true; });
        },
        [&] { reported = true; });
    link.reset();  // would wait forever for an answer nobody gives
    EXPECT_FALSE(asked);
    EXPECT_FALSE(reported);
}

}  // namespace
