#pragma once
// The previous generation's session and its link thread. oxel::TSession runs the protocol steps of
// one tick of the main window's poll (the generation probe and hand-off, the manifold pressure,
// the page's reads, the poll cycle, the status poll of a running autocalibration) and returns what
// happened; oxel::TLink hosts it on a thread of its own like zefrocfg's link: the windows read the
// latest snapshot and post jobs.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/thread/LinkThread.h"
#include "legacy/core/OxelData.h"
#include "legacy/core/OxelManager.h"
#include "protocol/detector/Detector.h"

class TComMultiPort;

namespace oxel {

// The poll timer's interval: 200 ms while the link is up, 1500 ms otherwise.
int PollInterval(bool linkOk);

// What a tick reads beyond the connection, by the page shown.
struct TPollPlan {
    bool AutocalibrationPage = false;  // the calibration speed (0x50) and no readings poll
    bool MapPage = false;              // the calibration speed (0x50) after the manifold pressure
};

struct TTickResult {
    bool HandedOff = false;    // a controller of another generation went to its program: close
    std::string HandOffError;  // its program could not be started
    bool LinkOk = false;
    bool JustConnected = false;    // a reconnection completed: the pages rebuild and fill
    bool PollOk = false;           // the readings poll went well: the pages refresh
    bool StatusPollOk = false;     // the status poll of a running autocalibration went well
    bool Autocalibrating = false;  // the work type is 3
};

struct TSnapshot {
    TZefroData Record;
    TLinkState Link;
    std::string PortPath;
};

class TSession {
public:
    TSession(TComMultiPort& port, TDataManager& manager, TDetector& detector);
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;
    TComMultiPort& Port() { return port_; }
    TDataManager& Manager() { return manager_; }
    TZefroData& Data() { return manager_.Data(); }
    // One tick of the poll with the visible page's plan; never waits for the user.
    TTickResult Tick(const TPollPlan& plan);
    TProgramStarter StartProgram;  // empty: the platform's detached start

private:
    TComMultiPort& port_;
    TDataManager& manager_;
    TDetector& detector_;
};

// Waits the given milliseconds (the connection search's pause after switching ports).
using TWait = std::function<void(int ms)>;

// The connection search: when a version code is known, nothing. Otherwise for each port path in
// order: switch the port to it (reopening it), wait 1000 ms and read the version code; stops at
// the first port where a non-zero code arrives. True when a controller answered. wait empty: sleep.
bool ConnectionSearch(TSession& session, const std::vector<std::string>& portPaths, const TWait& wait = {});
// The same over the machine's serial ports (platform::ListSerialPorts).
bool ConnectionSearch(TSession& session, const TWait& wait = {});

class TLink;

class TJobContext {
public:
    TJobContext(TSession& session, TLink& link) : Session(session), link_(link) {}
    TSession& Session;
    TDataManager& Manager() { return Session.Manager(); }
    TZefroData& Data() { return Session.Data(); }
    // Runs question on the window's thread and waits for its answer (see session::TJobContext).
    template <class F>
    auto Ask(F question) -> decltype(question());
    // Shows progress on the window's thread without waiting; a fresh snapshot goes first.
    void Progress(std::function<void()> show);

private:
    TLink& link_;
};

// The link: the same contract as zefrocfg's session::TLink (Tick, Post, Run, Sync, Busy,
// JobRunning, Snapshot, Record, SetOffline), over oxel::TSession; the thread mechanics are
// linkthread::TLinkThread's.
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
    // SetOffline, Offline, Busy, JobRunning: linkthread::TLinkThread's.

    // Runs a tick with the plan; done gets its result on the window's thread after the snapshot.
    void Tick(const TPollPlan& plan, std::function<void(const TTickResult&)> done);
    // Posts a job; done runs on the window's thread after the snapshot.
    void Post(TJob job, std::function<void()> done = {});
    // Runs a job and returns its result once it is done (value-initialised when it threw or the
    // link is offline); the window paints meanwhile, keys and clicks wait.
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
    friend class TJobContext;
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

}  // namespace oxel
