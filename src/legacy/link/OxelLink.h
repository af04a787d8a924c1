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

#include "comm/thread/SessionLink.h"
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

class TJobContext;

// The link's types (see linkthread::TSessionLink).
struct TLinkTraits {
    using Port = TComMultiPort;
    using Manager = TDataManager;
    using Detector = TDetector;
    using Session = oxel::TSession;
    using Context = TJobContext;
    using Snapshot = TSnapshot;
    using Plan = TPollPlan;
    using Result = TTickResult;
    static std::string PortPath(const TComMultiPort& port);
};

// What a job works with on the link thread: the session, its manager and record; Ask runs a
// question on the window's thread and waits for its answer, Progress shows progress there.
class TJobContext : public linkthread::TJobContextOf<TSession> {
public:
    using TJobContextOf::TJobContextOf;
};

// The link: the same contract as zefrocfg's session::TLink (Tick, Post, Run, Sync, TickNow,
// Snapshot, Record, Detector, Session; SetOffline, Busy, JobRunning), over oxel::TSession.
class TLink : public linkthread::TSessionLink<TLinkTraits> {
public:
    using TSessionLink::TSessionLink;
};

}  // namespace oxel
