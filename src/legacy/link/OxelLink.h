#pragma once
// The previous generation's session and its link thread. oxel::TSession runs the protocol steps of
// one tick of the main window's poll (the generation probe and hand-off, the manifold pressure,
// the page's reads, the poll cycle, the status poll of a running autocalibration) and returns what
// happened; oxel::TLink hosts it on a thread of its own like zefrocfg's link: the windows read the
// latest snapshot and post jobs.

#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "legacy/core/OxelData.h"
#include "legacy/core/OxelManager.h"
#include "protocol/detector/Detector.h"

class TComMultiPort;

namespace oxel {

// What a tick reads beyond the connection, by the page shown.
struct TPollPlan {
    bool AutocalibrationPage = false;  // the calibration speed (0x50) and no readings poll
    bool MapPage = false;              // the calibration speed (0x50) after the manifold pressure
};

struct TTickResult {
    bool HandedOff = false;      // a controller of another generation went to its program: close
    std::string HandOffError;    // its program could not be started
    bool LinkOk = false;
    bool JustConnected = false;  // a reconnection completed: the pages rebuild and fill
    bool PollOk = false;         // the readings poll went well: the pages refresh
    bool StatusPollOk = false;   // the status poll of a running autocalibration went well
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
    TDataManager& Manager() { return manager_; }
    TZefroData& Data() { return manager_.Data(); }
    TTickResult Tick(const TPollPlan& plan);
    TProgramStarter StartProgram;  // empty: the platform's detached start

private:
    TComMultiPort& port_;
    TDataManager& manager_;
    TDetector& detector_;
};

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

private:
    TLink& link_;
};

// The link: the same contract as zefrocfg's session::TLink (Tick, Post, Run, Sync, Busy,
// JobRunning, Snapshot, Record, SetOffline), over oxel::TSession.
class TLink : public QObject {
public:
    using TJob = std::function<void(TJobContext&)>;
    TLink(TComMultiPort& port, TDataManager& manager, QObject* parent = nullptr);
    ~TLink() override;

    TDetector& Detector();
    TSession& Session();
    const TSnapshot& Snapshot() const;
    const TZefroData& Record() const;
    void SetOffline(bool offline);
    bool Busy() const;
    bool JobRunning() const;
    void Tick(const TPollPlan& plan, std::function<void(const TTickResult&)> done);
    void Post(TJob job, std::function<void()> done = {});
    template <class F>
    auto Run(F job) -> decltype(job(std::declval<TJobContext&>()));
    void Sync();
    TTickResult TickNow(const TPollPlan& plan);
};

}  // namespace oxel
