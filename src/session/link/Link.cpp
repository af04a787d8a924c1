#include "session/link/Link.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <exception>

#include "comm/ComMultiPort.h"

namespace session {

void TJobContext::RunOnGui(const std::function<void()>& call) {
    // While the link stops, a question gets no answer (the default) instead of a dialog.
    QMetaObject::invokeMethod(
        &link_,
        [this, &call] {
            if (!link_.stopping_) call();
        },
        Qt::BlockingQueuedConnection);
}

void TJobContext::Progress(std::function<void()> show) { link_.Publish(link_.Take(), std::move(show)); }

TLink::TLink(TComMultiPort& port, TDataManager& manager, QObject* parent)
    : QObject(parent),
      port_(port),
      manager_(manager),
      session_(port, manager, detector_),
      snapshot_(std::make_shared<const TSnapshot>()) {
    thread_.setObjectName(QStringLiteral("link"));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    // What the session holds before the first tick (settings may have named the port).
    snapshot_ = Take();
}

TLink::~TLink() {
    stopping_ = true;
    thread_.quit();
    // A job may be waiting for an answer from this thread: let it have one and end.
    while (!thread_.wait(QDeadlineTimer(5))) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

std::shared_ptr<const TSnapshot> TLink::Take() const {
    auto snapshot = std::make_shared<TSnapshot>();
    snapshot->Record = manager_.Data();
    snapshot->Link = manager_.Link;
    snapshot->PortPath = port_.PortPath();
    return snapshot;
}

void TLink::Publish(std::shared_ptr<const TSnapshot> snapshot, std::function<void()> then) {
    QMetaObject::invokeMethod(
        this,
        [this, snapshot = std::move(snapshot), then = std::move(then)] {
            snapshot_ = snapshot;
            if (then && !stopping_) then();
        },
        Qt::QueuedConnection);
}

void TLink::Enqueue(std::function<void()> work, std::function<void()> done, bool job) {
    if (offline_) work = [] {};
    ++pending_;
    if (job) ++jobs_;
    QMetaObject::invokeMethod(
        worker_,
        [this, work = std::move(work), done = std::move(done), job] {
            // A job that throws (a port that vanished under it, say) ends there; its result stays
            // the default and the link goes on with the next one.
            try {
                work();
            } catch (const std::exception&) {
            }
            Publish(Take(), [this, done, job] {
                --pending_;
                if (job) --jobs_;
                if (done) done();
            });
        },
        Qt::QueuedConnection);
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

void TLink::Wait(const TJob& job) {
    bool finished = false;
    QEventLoop loop;
    Post(job, [&] {
        finished = true;
        loop.quit();
    });
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

TTickResult TLink::TickNow(const TPollPlan& plan) {
    return Run([&plan](TJobContext& c) { return c.Session.Tick(plan); });
}

}  // namespace session
