#pragma once
// TLinkThread: the mechanics of a link thread, written once for every program's link. Work (ticks
// and jobs) runs on a thread of its own, one item after another in the order posted; after each
// item the link takes a copy of what the session holds (the snapshot) and hands it to the window's
// thread, which installs it before the item's result runs there. A job may ask the window's thread
// a question and wait for the answer. The program's link derives from it, says how a snapshot is
// taken and installed (Capture), and keeps its own session, job context and snapshot type.

#include <QObject>
#include <QThread>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace linkthread {

class TLinkThread : public QObject {
public:
    explicit TLinkThread(QObject* parent = nullptr);
    // The derived link calls Stop() first in its own destructor (Capture and the work it posted use
    // its members); this only stops a thread still running.
    ~TLinkThread() override;
    TLinkThread(const TLinkThread&) = delete;
    TLinkThread& operator=(const TLinkThread&) = delete;

    // Offline: nothing reaches the controller, ever. Work is not run; results are the defaults and
    // the snapshot stays as the last work left it.
    void SetOffline(bool offline) { offline_ = offline; }
    bool Offline() const { return offline_; }

    // A tick or a job is queued or running.
    bool Busy() const { return pending_ > 0; }
    // A job is queued or running (polling waits for it).
    bool JobRunning() const { return jobs_ > 0; }

    // On the link thread: runs call on the window's thread and waits for it. While the link stops,
    // call is not run (a question gets no answer), so the link thread always ends.
    void RunOnGui(const std::function<void()>& call);
    // On the link thread: question's answer from the window's thread (a value-initialised one while
    // the link stops).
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
    // On the link thread: a fresh snapshot goes to the window's thread, then show runs there; no wait.
    void Progress(std::function<void()> show);

protected:
    // Starts the thread: the derived link's constructor calls it once its members exist.
    void Start();
    // Stops the thread; work still queued is dropped, results not yet delivered are dropped.
    void Stop();
    bool Stopping() const { return stopping_; }

    // On the link thread (and once on the window's thread at the start): a copy of what the
    // session holds now, as a call that installs it on the window's thread.
    virtual std::function<void()> Capture() = 0;

    // Queues work (a job when job is set); done runs on the window's thread after the snapshot.
    // Work that throws ends there; its result stays the default and the link goes on.
    void Enqueue(std::function<void()> work, std::function<void()> done, bool job);
    // Queues work as a job and waits for it in a local event loop that excludes user input: the
    // window paints and its timers run, keys and clicks wait until it is done.
    void Wait(std::function<void()> work);
    // Wait for work that returns a value: value-initialised when the work threw or did not run.
    template <class F>
    auto WaitFor(F work) -> decltype(work()) {
        using R = decltype(work());
        if constexpr (std::is_void_v<R>) {
            Wait([&] { work(); });
        } else {
            std::optional<R> result;
            Wait([&] { result.emplace(work()); });
            return result ? std::move(*result) : R{};
        }
    }

private:
    // On the link thread: hands install to the window's thread, then runs then there.
    void Publish(std::function<void()> install, std::function<void()> then);

    QThread thread_;
    QObject* worker_ = nullptr;
    int pending_ = 0;
    int jobs_ = 0;
    bool started_ = false;
    bool stopping_ = false;
    bool offline_ = false;
};

}  // namespace linkthread
