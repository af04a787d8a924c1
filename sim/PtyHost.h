#pragma once
// Hosts the controller on a pseudo-terminal: the program opens the slave side as its serial port,
// the host reads requests from the master side and writes replies, paced like a 9600-baud wire.
// It advances the controller's engine by the time that passed, applies the line faults and logs
// every frame.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "Controller.h"
#include "host/Faults.h"
#include "host/FrameLog.h"
#include "host/HostOptions.h"

namespace sim {

enum class RunEnd : uint8_t { Stopped, Vanished };

class PtyHost {
public:
    PtyHost(Controller& controller, HostOptions options, FaultPlan faults = {}, FrameLog* log = nullptr);
    ~PtyHost();
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    // Creates the pseudo-terminal; false with a message on failure.
    bool Start(std::string& error);
    const std::string& SlavePath() const { return slavePath_; }
    // Called with the new path when a vanished port comes back at the link.
    void OnNewPort(std::function<void(const std::string&)> callback) { onNewPort_ = std::move(callback); }
    // Called between requests whenever the wait for input ends, a signal's included; never while
    // a reply is on its way.
    void OnWake(std::function<void()> callback) { onWake_ = std::move(callback); }

    // Serves requests until stop becomes true (checked whenever a signal interrupts the wait).
    // A vanish fault closes the port: with a link a new port replaces it after VanishPauseMs and
    // serving goes on; without one Run returns Vanished.
    RunEnd Run(const std::atomic<bool>& stop);

private:
    // False when the port vanished.
    bool Answer(const Bytes& request, long long requestStartNs);
    void Close();

    Controller& controller_;
    HostOptions options_;
    FaultPlan faults_;
    FrameLog* log_;
    std::function<void(const std::string&)> onNewPort_;
    std::function<void()> onWake_;
    int master_ = -1;
    std::string slavePath_;
    long long lastAdvanceNs_ = 0;
};

}  // namespace sim
