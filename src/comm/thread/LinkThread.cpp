/*
 * Runs queued work on a private QThread through a worker object that lives there, and carries each
 * item's snapshot and completion back to the owner's thread with queued calls on this. pending_
 * and jobs_ rise when work is posted and fall only on the owner's thread once its completion runs,
 * so Busy and JobRunning count queued, running and not yet delivered items. Once Stop begins,
 * stopping_ cuts off completions and questions.
 */
#include "comm/thread/LinkThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <exception>

namespace linkthread {

TLinkThread::TLinkThread(QObject* parent) : QObject(parent) { thread_.setObjectName(QStringLiteral("link")); }

TLinkThread::~TLinkThread() { Stop(); }

void TLinkThread::Start() {
    if (started_) return;
    started_ = true;
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    // The worker is deleted once the thread's event loop has ended.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

void TLinkThread::Stop() {
    stopping_ = true;
    if (!started_) return;
    thread_.quit();
    // A job may be waiting for an answer from this thread: let it have one and end.
    while (!thread_.wait(QDeadlineTimer(5))) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    started_ = false;
}

void TLinkThread::RunOnGui(const std::function<void()>& call) {
    QMetaObject::invokeMethod(
        this,
        [this, &call] {
            // Capturing call by reference holds because the blocking connection keeps the link
            // thread waiting until this lambda has run.
            if (!stopping_) call();
        },
        Qt::BlockingQueuedConnection);
}

void TLinkThread::Progress(std::function<void()> show) { Publish(Capture(), std::move(show)); }

void TLinkThread::Publish(std::function<void()> install, std::function<void()> then) {
    QMetaObject::invokeMethod(
        this,
        [this, install = std::move(install), then = std::move(then)] {
            if (install) install();
            if (then && !stopping_) then();
        },
        Qt::QueuedConnection);
}

void TLinkThread::Enqueue(std::function<void()> work, std::function<void()> done, bool job) {
    // Offline, the work becomes empty, but done still runs and a snapshot is still published.
    if (offline_) work = [] {};
    ++pending_;
    if (job) ++jobs_;
    QMetaObject::invokeMethod(
        worker_,
        [this, work = std::move(work), done = std::move(done), job] {
            // Work that throws (a port that vanished under it, say) ends there.
            try {
                work();
            } catch (const std::exception&) {
            }
            // Capture runs on the link thread right after the work, so the window installs the
            // state the work left before done sees it.
            Publish(Capture(), [this, done, job] {
                --pending_;
                if (job) --jobs_;
                if (done) done();
            });
        },
        Qt::QueuedConnection);
}

void TLinkThread::Wait(std::function<void()> work) {
    bool finished = false;
    QEventLoop loop;
    Enqueue(
        std::move(work),
        [&] {
            finished = true;
            loop.quit();
        },
        true);
    // The loop runs only if done has not already set finished; done quits it.
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace linkthread
