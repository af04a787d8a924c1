#pragma once
// TSessionLink: a program's session hosted on the link thread, written once for every program. It
// owns the detector and the session, keeps the latest snapshot for the windows, and offers ticks
// and jobs over TLinkThread's queue. A program names its types in a traits struct:
//   Port, Manager, Detector, Session, Context, Snapshot, Plan, Result
//   static std::string PortPath(const Port&)   (so this header needs no port header)
// The session is built from (Port&, Manager&, Detector&); Session::Tick(Plan) returns a Result; the
// snapshot has the fields Record, Link and PortPath, taken from Manager::Data(), Manager::Link and
// the port. Context is the program's job context (a TJobContextOf<Session>).

#include <functional>
#include <memory>
#include <utility>

#include "comm/thread/LinkThread.h"

namespace linkthread {

// What a job works with on the link thread: the session, its manager and record, and the window's
// thread for questions and progress.
template <class SessionT>
class TJobContextOf {
public:
    TJobContextOf(SessionT& session, TLinkThread& link) : Session(session), link_(link) {}
    SessionT& Session;
    decltype(auto) Manager() { return Session.Manager(); }
    decltype(auto) Data() { return Session.Data(); }
    // Runs question on the window's thread and waits for its answer.
    template <class F>
    auto Ask(F question) -> decltype(question()) {
        return link_.Ask(std::move(question));
    }
    // Shows progress on the window's thread without waiting; a fresh snapshot goes first.
    void Progress(std::function<void()> show) { link_.Progress(std::move(show)); }

private:
    TLinkThread& link_;
};

template <class Traits>
class TSessionLink : public TLinkThread {
public:
    using PortT = typename Traits::Port;
    using ManagerT = typename Traits::Manager;
    using ContextT = typename Traits::Context;
    using SnapshotT = typename Traits::Snapshot;
    using PlanT = typename Traits::Plan;
    using ResultT = typename Traits::Result;
    using TJob = std::function<void(ContextT&)>;

    TSessionLink(PortT& port, ManagerT& manager, QObject* parent = nullptr)
        : TLinkThread(parent),
          port_(port),
          manager_(manager),
          session_(port, manager, detector_),
          snapshot_(std::make_shared<const SnapshotT>()) {
        // What the session holds before the first tick (settings may have named the port).
        Capture()();
        Start();
    }
    ~TSessionLink() override { Stop(); }

    // Set before the first tick; used on the link thread afterwards.
    typename Traits::Detector& Detector() { return detector_; }
    typename Traits::Session& Session() { return session_; }

    const SnapshotT& Snapshot() const { return *snapshot_; }
    const auto& Record() const { return snapshot_->Record; }

    // Offline, Busy and JobRunning: see TLinkThread.

    // Runs a tick with the plan; done gets its result on the window's thread after the snapshot.
    void Tick(const PlanT& plan, std::function<void(const ResultT&)> done) {
        auto result = std::make_shared<ResultT>();
        Enqueue([this, plan, result] { *result = session_.Tick(plan); },
                [result, done = std::move(done)] {
                    if (done) done(*result);
                },
                false);
    }
    // Posts a job; done runs on the window's thread after the snapshot.
    void Post(TJob job, std::function<void()> done = {}) {
        Enqueue(
            [this, job = std::move(job)] {
                ContextT context(session_, *this);
                job(context);
            },
            std::move(done), true);
    }
    // Runs a job and returns its result once it is done (a job that throws returns a
    // value-initialised result). The window keeps painting and its timers run meanwhile; keys and
    // clicks wait until the job is done.
    template <class F>
    auto Run(F job) -> decltype(job(std::declval<ContextT&>())) {
        return WaitFor([&] {
            ContextT context(session_, *this);
            return job(context);
        });
    }
    // Waits like Run until everything posted before is done: the snapshot is current then.
    void Sync() {
        Run([](ContextT&) {});
    }
    // A tick now, waited for like Run.
    ResultT TickNow(const PlanT& plan) {
        return Run([&plan](ContextT& c) { return c.Session.Tick(plan); });
    }

private:
    std::function<void()> Capture() override {
        auto snapshot = std::make_shared<SnapshotT>();
        snapshot->Record = manager_.Data();
        snapshot->Link = manager_.Link;
        snapshot->PortPath = Traits::PortPath(port_);
        // Installed on the window's thread; the link only reads snapshot_ there.
        return [this, snapshot = std::shared_ptr<const SnapshotT>(std::move(snapshot))] {
            snapshot_ = snapshot;
        };
    }

    PortT& port_;
    ManagerT& manager_;
    typename Traits::Detector detector_;
    typename Traits::Session session_;
    std::shared_ptr<const SnapshotT> snapshot_;
};

}  // namespace linkthread
