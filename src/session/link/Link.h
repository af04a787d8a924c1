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

#include "comm/thread/SessionLink.h"
#include "protocol/DataManager.h"
#include "protocol/ZefroData.h"
#include "protocol/detector/Detector.h"
#include "session/Session.h"

class TComMultiPort;

namespace session {

class TJobContext;

// What the windows see of the link, as the last tick or job left it.
struct TSnapshot {
    TZefroData Record;
    TLinkState Link;
    std::string PortPath;
};

// The link's types (see linkthread::TSessionLink).
struct TLinkTraits {
    using Port = TComMultiPort;
    using Manager = TDataManager;
    using Detector = TDetector;
    using Session = session::TSession;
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

// The session on the link thread: Tick, Post, Run, Sync, TickNow, Snapshot, Record, Detector,
// Session; Offline, Busy and JobRunning: see linkthread::TLinkThread.
class TLink : public linkthread::TSessionLink<TLinkTraits> {
public:
    using TSessionLink::TSessionLink;
};

}  // namespace session
