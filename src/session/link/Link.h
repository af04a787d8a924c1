#pragma once
// TLink: the session on a thread of its own. The windows never touch the port, the protocol
// manager or the record the session fills: they read the latest snapshot (a copy of the record and
// the link state taken after every tick and every job) and post jobs. Ticks and jobs run on the
// link thread one after another, in the order posted; a job that needs the user's answer halfway
// asks through a blocking call to the window's thread, which stays live meanwhile.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "comm/thread/LinkThread.h"
#include "protocol/DataManager.h"
#include "protocol/ZefroData.h"
#include "protocol/detector/Detector.h"
#include "session/Session.h"

class TComMultiPort;

namespace session {

class TLink;

// What the windows see of the link, as the last tick or job left it.
struct TSnapshot {
    TZefroData Record;
    TLinkState Link;
    std::string PortPath;
};

// What a job works with on the link thread.
class TJobContext {
public:
    TJobContext(TSession& session, TLink& link) : Session(session), link_(link) {}
    TSession& Session;
    TDataManager& Manager() { return Session.Manager(); }
    TZefroData& Data() { return Session.Data(); }
    // Runs question on the window's thread and waits for its answer.
    template <class F>
    auto Ask(F question) -> decltype(question());
    // Shows progress on the window's thread without waiting; a fresh snapshot goes first.
    void Progress(std::function<void()> show);

private:
    TLink& link_;
};

class TLink : public linkthread::TLinkThread {
public:
    using TJob = std::function<void(TJobContext&)>;

    TLink(TComMultiPort& port, TDataManager& manager, QObject* parent = nullptr);
    ~TLink() override;
    TLink(const TLink&) = delete;
    TLink& operator=(const TLink&) = delete;

    // Set before the first tick; used on the link thread afterwards.
    TDetector& Detector() { return detector_; }
    TSession& Session() { return session_; }

    const TSnapshot& Snapshot() const { return *snapshot_; }
    const TZefroData& Record() const { return snapshot_->Record; }

    // Offline, Busy and JobRunning: see linkthread::TLinkThread.

    // Runs a tick with the plan; done gets its result on the window's thread after the snapshot.
    void Tick(const TPollPlan& plan, std::function<void(const TTickResult&)> done);
    // Posts a job; done runs on the window's thread after the snapshot.
    void Post(TJob job, std::function<void()> done = {});

    // Runs a job and returns its result once it is done (a job that throws returns a
    // value-initialised result). The window keeps painting and its timers run meanwhile; keys and
    // clicks wait until the job is done.
    template <class F>
    auto Run(F job) -> decltype(job(std::declval<TJobContext&>())) {
        return WaitFor([&] {
            TJobContext context(session_, *this);
            return job(context);
        });
    }
    // Waits like Run until everything posted before is done: the snapshot is current then.
    void Sync() {
        Run([](TJobContext&) {});
    }
    // A tick now, waited for like Run.
    TTickResult TickNow(const TPollPlan& plan);

private:
    std::function<void()> Capture() override;

    TComMultiPort& port_;
    TDataManager& manager_;
    TDetector detector_;
    TSession session_;
    std::shared_ptr<const TSnapshot> snapshot_;
};

template <class F>
auto TJobContext::Ask(F question) -> decltype(question()) {
    return link_.Ask(std::move(question));
}

}  // namespace session
