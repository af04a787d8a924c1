#include "session/link/Link.h"

#include "comm/ComMultiPort.h"

namespace session {

void TJobContext::Progress(std::function<void()> show) { link_.Progress(std::move(show)); }

TLink::TLink(TComMultiPort& port, TDataManager& manager, QObject* parent)
    : TLinkThread(parent),
      port_(port),
      manager_(manager),
      session_(port, manager, detector_),
      snapshot_(std::make_shared<const TSnapshot>()) {
    // What the session holds before the first tick (settings may have named the port).
    Capture()();
    Start();
}

TLink::~TLink() { Stop(); }

std::function<void()> TLink::Capture() {
    auto snapshot = std::make_shared<TSnapshot>();
    snapshot->Record = manager_.Data();
    snapshot->Link = manager_.Link;
    snapshot->PortPath = port_.PortPath();
    // Installed on the window's thread; the link only reads snapshot_ there.
    return [this, snapshot = std::shared_ptr<const TSnapshot>(std::move(snapshot))] { snapshot_ = snapshot; };
}

void TLink::Tick(const TPollPlan& plan, std::function<void(const TTickResult&)> done) {
    auto result = std::make_shared<TTickResult>();
    Enqueue([this, plan, result] { *result = session_.Tick(plan); },
            [result, done = std::move(done)] {
                if (done) done(*result);
            },
            false);
}

void TLink::Post(TJob job, std::function<void()> done) {
    Enqueue(
        [this, job = std::move(job)] {
            TJobContext context(session_, *this);
            job(context);
        },
        std::move(done), true);
}

TTickResult TLink::TickNow(const TPollPlan& plan) {
    return Run([&plan](TJobContext& c) { return c.Session.Tick(plan); });
}

}  // namespace session
