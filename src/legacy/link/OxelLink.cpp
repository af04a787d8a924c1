#include "legacy/link/OxelLink.h"

#include <chrono>
#include <thread>

#include "comm/ComMultiPort.h"
#include "platform/PortList.h"

namespace oxel {
namespace {

// The detector's generation of the controllers this program serves.
constexpr int kOwnGeneration = 1;
constexpr int kIntervalLinkOkMs = 200;
constexpr int kIntervalLinkDownMs = 1500;
// The connection search's pause between switching to a port and asking it.
constexpr int kSearchSettleMs = 1000;

}  // namespace

int PollInterval(bool linkOk) { return linkOk ? kIntervalLinkOkMs : kIntervalLinkDownMs; }

TSession::TSession(TComMultiPort& port, TDataManager& manager, TDetector& detector)
    : port_(port), manager_(manager), detector_(detector) {}

TTickResult TSession::Tick(const TPollPlan& plan) {
    TTickResult r;
    TLinkState& link = manager_.Link;

    // A controller of another generation: hand the port over to its program.
    if (!link.LinkOk || detector_.LastResult() == 0) {
        detector_.Probe(port_);
        if (detector_.Generation() != kOwnGeneration && !detector_.SiblingPath().empty()) {
            port_.Close();
            r.HandedOff = HandOff(detector_, port_.PortPath(), r.HandOffError, kOwnGeneration, StartProgram);
            if (r.HandedOff) return r;
        }
    }

    if (link.LinkOk) manager_.ReadCollector();
    if (plan.AutocalibrationPage || plan.MapPage) manager_.ReadCalibrationRpm();
    if (!plan.AutocalibrationPage) r.PollOk = manager_.PollCycle(PollReadings);
    if (link.WorkType == WorkAutocalibration) r.StatusPollOk = manager_.PollCycle(PollStatus);

    // Each reconnection is reported once.
    r.JustConnected = link.JustConnected;
    link.JustConnected = false;
    r.LinkOk = link.LinkOk;
    r.Autocalibrating = link.WorkType == WorkAutocalibration;
    return r;
}

bool ConnectionSearch(TSession& session, const std::vector<std::string>& portPaths, const TWait& wait) {
    TDataManager& manager = session.Manager();
    if (manager.Data().Version != 0) return false;
    for (const std::string& path : portPaths) {
        try {
            session.Port().SetDevicePath(path);
            session.Port().Open();
        } catch (const std::exception&) {
            continue;
        }
        if (wait)
            wait(kSearchSettleMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kSearchSettleMs));
        manager.ReadVersion();
        if (manager.Data().Version != 0) return true;
    }
    return false;
}

bool ConnectionSearch(TSession& session, const TWait& wait) {
    std::vector<std::string> paths;
    for (const platform::PortInfo& port : platform::ListSerialPorts()) paths.push_back(port.Path);
    return ConnectionSearch(session, paths, wait);
}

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

}  // namespace oxel
