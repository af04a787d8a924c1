/*
 * Runs one poll tick of the previous generation's session and the search for a port with a
 * controller. Tick probes for another generation's controller when the link is down or the
 * detector has no result, hands the port to that program if one is found, and otherwise runs the
 * page's reads and poll cycles on the shared manager. The connection search reopens each port in
 * turn and reads the version code.
 */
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
    // The autocalibration page skips the readings poll, so PollOk stays false there.
    if (!plan.AutocalibrationPage) r.PollOk = manager_.PollCycle(PollReadings);
    // Status is polled only while the last acknowledged work type is autocalibration.
    if (link.WorkType == WorkAutocalibration) r.StatusPollOk = manager_.PollCycle(PollStatus);

    // Each reconnection is reported once.
    r.JustConnected = link.JustConnected;
    // Cleared after copying so the next tick does not report the same reconnection.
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
        // Any non-zero code ends the search, including one other than the compatible version.
        if (manager.Data().Version != 0) return true;
    }
    return false;
}

bool ConnectionSearch(TSession& session, const TWait& wait) {
    std::vector<std::string> paths;
    for (const platform::PortInfo& port : platform::ListSerialPorts()) paths.push_back(port.Path);
    return ConnectionSearch(session, paths, wait);
}

std::string TLinkTraits::PortPath(const TComMultiPort& port) { return port.PortPath(); }

}  // namespace oxel
