#pragma once
// TLink: the session on a thread of its own. The windows never touch the port, the protocol
// manager or the record the session fills: they read the latest snapshot (a copy of the record and
// the link state taken after every tick and every job) and post jobs. Ticks and jobs run on the
// link thread one after another, in the order posted; a job that needs the user's answer halfway
// asks through a blocking call to the window's thread, which stays live meanwhile.

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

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
    auto Ask(F question) -> decltype(question()) {
        using R = decltype(question());
        if constexpr (std::is_void_v<R>) {
            RunOnGui([&] { question(); });
        } else {
            R answer{};
            RunOnGui([&] { answer = question(); });
            return answer;
        }
    }
    // Shows progress on the window's thread without waiting; a fresh snapshot goes first.
    void Progress(std::function<void()> show);

private:
    void RunOnGui(const std::function<void()>& call);
    TLink& link_;
};

class TLink : public QObject {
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

    // Offline: nothing reaches the controller, ever. Ticks and jobs are not run; their results are
    // the defaults (Run returns a value-initialised result) and the snapshot stays as it is.
    void SetOffline(bool offline) { offline_ = offline; }
    bool Offline() const { return offline_; }

    // A tick or a job is queued or running.
    bool Busy() const { return pending_ > 0; }
    // A job is queued or running (polling waits for it).
    bool JobRunning() const { return jobs_ > 0; }

    // Runs a tick with the plan; done gets its result on the window's thread after the snapshot.
    void Tick(const TPollPlan& plan, std::function<void(const TTickResult&)> done);
    // Posts a job; done runs on the window's thread after the snapshot.
    void Post(TJob job, std::function<void()> done = {});

    // Runs a job and returns its result once it is done (a job that throws returns a
    // value-initialised result). The window keeps painting and its timers run meanwhile; keys and
    // clicks wait until the job is done.
    template <class F>
    auto Run(F job) -> decltype(job(std::declval<TJobContext&>())) {
        using R = decltype(job(std::declval<TJobContext&>()));
        if constexpr (std::is_void_v<R>) {
            Wait([&](TJobContext& c) { job(c); });
        } else {
            std::optional<R> result;
            Wait([&](TJobContext& c) { result.emplace(job(c)); });
            return result ? std::move(*result) : R{};
        }
    }
    // Waits like Run until everything posted before is done: the snapshot is current then.
    void Sync() {
        Run([](TJobContext&) {});
    }
    // A tick now, waited for like Run.
    TTickResult TickNow(const TPollPlan& plan);

private:
    friend class TJobContext;
    void Enqueue(std::function<void()> work, std::function<void()> done, bool job);
    void Wait(const TJob& job);
    // On the link thread: a copy of what the session holds now.
    std::shared_ptr<const TSnapshot> Take() const;
    // On the link thread: hands a snapshot to the window's thread, then runs then there.
    void Publish(std::shared_ptr<const TSnapshot> snapshot, std::function<void()> then);

    TComMultiPort& port_;
    TDataManager& manager_;
    TDetector detector_;
    TSession session_;
    QThread thread_;
    QObject* worker_ = nullptr;
    std::shared_ptr<const TSnapshot> snapshot_;
    int pending_ = 0;
    int jobs_ = 0;
    bool stopping_ = false;
    bool offline_ = false;  // the window's side is going: no more answers or results
};

}  // namespace session
