// Recovery from disturbed replies: polls zefrosim at 9600 baud (paced) for a while on a clean line
// and then on a line where 0.5 % of the replies are dropped, 0.5 % corrupted, 0.5 % late and 0.5 %
// preceded by stray bytes (--percent: another share for each kind, up to two decimals). Prints the time from
// each fault (the step of a tick in which the link went down) to the next successful readings exchange (a
// poll cycle that fetched the main readings), and the rate of readings exchanges against the clean run.
//
// Tick patterns, run every 200 ms on the schedule of a repeating timer (a tick that overruns is
// followed at once by the next):
//   tick    the main window's readings-page tick: the detector's probe while the link is down,
//           PollCycle(1), the identification bytes, the version check, the bootloader probe while
//           the link is down, otherwise the manifold reading
//   simple  PollCycle(1) and the manifold reading
//
// Usage: bench_fault_recovery [--seconds N] [--pattern tick|simple] [--seed N] [--percent P] [--log FILE]
// (--log: the simulator's frame log of the disturbed run)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SimProcess.h"
#include "comm/ComMultiPort.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "protocol/detector/Detector.h"
#include "session/Connection.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(200);

enum class EPattern { Tick, Simple };

struct TRun {
    double Seconds = 0;
    int Readings = 0;                // successful readings exchanges
    int Faults = 0;                  // the link went down while it was up
    int Attempts = 0;                // reconnections tried
    int VersionFailures = 0;         // reconnections that failed at the version request
    int Unrecovered = 0;             // faults still open at the end
    std::vector<double> RecoveryMs;  // fault to the next readings exchange
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class TPoller {
public:
    TPoller(TComMultiPort& port, EPattern pattern) : port_(port), manager_(port, data_), pattern_(pattern) {
        detector_.SetDetectedDevices({TDetectedDevice::ddZefro30, TDetectedDevice::ddBootloader40});
    }

    void Connect() {
        session::Connect(manager_, 1);
        Observe();
    }

    void Tick() {
        if (pattern_ == EPattern::Tick && !manager_.Link.LinkOk) detector_.Probe(port_);
        Poll();
        if (pattern_ == EPattern::Tick) {
            manager_.ReadIdentification();
            Observe();
            if (data_.FirmwareVersion != 0) manager_.CheckVersion();
            Observe();
            if (!manager_.Link.LinkOk) {
                manager_.ProbeBootloader();
                return;
            }
        }
        manager_.Link.JustConnected = false;
        manager_.ReadManifold();
        Observe();
    }

    TRun& Result() { return run_; }

private:
    void Poll() {
        const bool fetches = !manager_.Link.LastCycleFailed;
        const bool reconnects = !manager_.Link.LinkOk;
        const bool ok = session::PollCycle(manager_, PollMainReadings);
        if (reconnects) {
            ++run_.Attempts;
            if (!manager_.Link.LinkOk && data_.FirmwareVersion == 0) ++run_.VersionFailures;
        }
        if (ok && fetches) {
            ++run_.Readings;
            if (!healthy_ && faultAt_) run_.RecoveryMs.push_back(Ms(Clock::now() - *faultAt_));
            healthy_ = true;
            faultAt_.reset();
        }
        Observe();
    }

    // A step that left the link down while it was up is a fault.
    void Observe() {
        if (healthy_ && !manager_.Link.LinkOk) {
            healthy_ = false;
            faultAt_ = Clock::now();
            ++run_.Faults;
        }
    }

    TComMultiPort& port_;
    TZefroData data_;
    TDataManager manager_;
    TDetector detector_;
    EPattern pattern_;
    bool healthy_ = false;
    std::optional<Clock::time_point> faultAt_;
    TRun run_;
};

bool RunOnce(const std::string& simulatorPath, const std::vector<std::string>& args, double seconds,
             EPattern pattern, TRun& run) {
    sim::SimProcess simulator;
    std::string error;
    if (!simulator.Start(simulatorPath, args, error)) {
        std::fprintf(stderr, "cannot start the simulator: %s\n", error.c_str());
        return false;
    }
    TComMultiPort port;
    ConfigureSharedPort(port);
    port.SetDevicePath(simulator.PortPath());
    TPoller poller(port, pattern);
    poller.Connect();

    // The schedule of a repeating timer: each firing sets the next one interval later, or an
    // interval after the firing when the timer fell behind.
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto next = start;
    while (Clock::now() < end) {
        std::this_thread::sleep_until(next);
        const auto fired = Clock::now();
        next += kTick;
        if (next < fired) next = fired + kTick;
        poller.Tick();
    }
    run = poller.Result();
    run.Seconds = Ms(Clock::now() - start) / 1000.0;
    run.Unrecovered = run.Faults - static_cast<int>(run.RecoveryMs.size());
    simulator.Stop();
    return true;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 120;
    EPattern pattern = EPattern::Tick;
    std::string seed = "1";
    std::string log;
    std::string percent = "0.5";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--seconds") {
            seconds = std::atof(value.c_str());
        } else if (option == "--pattern" && (value == "tick" || value == "simple")) {
            pattern = value == "tick" ? EPattern::Tick : EPattern::Simple;
        } else if (option == "--seed") {
            seed = value;
        } else if (option == "--percent") {
            percent = value;
        } else if (option == "--log") {
            log = value;
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--seconds N] [--pattern tick|simple] [--seed N] [--percent P] [--log FILE]\n",
                argv[0]);
            return 2;
        }
    }
    const std::string simulatorPath = sim::DefaultSimulatorPath(argv[0]);
    const std::vector<std::string> clean{"--seed", seed};
    std::vector<std::string> faulty = clean;
    for (const char* fault : {"drop", "corrupt", "late", "stray"})
        faulty.insert(faulty.end(), {"--fault", std::string(fault) + ":" + percent});
    if (!log.empty()) faulty.insert(faulty.end(), {"--log", log});

    TRun cleanRun, faultyRun;
    if (!RunOnce(simulatorPath, clean, seconds, pattern, cleanRun)) return 1;
    if (!RunOnce(simulatorPath, faulty, seconds, pattern, faultyRun)) return 1;

    const double cleanRate = cleanRun.Readings / cleanRun.Seconds;
    const double faultyRate = faultyRun.Readings / faultyRun.Seconds;
    std::printf(
        "pattern            %s, a tick every 200 ms, seed %s, each fault on %s %% of the replies\n",
        pattern == EPattern::Tick ? "tick (the main window's readings page)" : "simple (poll + manifold)",
        seed.c_str(), percent.c_str());
    std::printf("clean line         %.1f s, %d readings (%.2f/s), %d faults\n", cleanRun.Seconds,
                cleanRun.Readings, cleanRate, cleanRun.Faults);
    std::printf("disturbed line     %.1f s, %d readings (%.2f/s, %.0f %% of the clean rate)\n",
                faultyRun.Seconds, faultyRun.Readings, faultyRate,
                cleanRate > 0 ? 100.0 * faultyRate / cleanRate : 0.0);
    std::printf(
        "faults             %d (%d still open at the end); reconnections tried %d, %d of them failed "
        "at the version request\n",
        faultyRun.Faults, faultyRun.Unrecovered, faultyRun.Attempts, faultyRun.VersionFailures);
    const auto& r = faultyRun.RecoveryMs;
    std::printf(
        "fault to readings  median %.0f ms, 90th percentile %.0f ms, worst %.0f ms (target: 90th "
        "percentile < 1500 ms, worst < 3000 ms)\n",
        Percentile(r, 0.5), Percentile(r, 0.9), r.empty() ? 0.0 : *std::max_element(r.begin(), r.end()));
    return 0;
}
