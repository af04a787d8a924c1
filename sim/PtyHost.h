#pragma once
// Hosts the controller on a pseudo-terminal: the program opens the slave side as its serial port,
// the host reads requests from the master side and writes replies, paced like a 9600-baud wire.

#include <atomic>
#include <string>

#include "Controller.h"

namespace sim {

struct HostOptions {
    bool Pace = true;              // bytes take their wire time at 9600 baud, 10 bits a byte
    std::string LinkPath;          // optional symlink to the slave, for a fixed name
};

class PtyHost {
public:
    PtyHost(Controller& controller, HostOptions options);
    ~PtyHost();
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    // Creates the pseudo-terminal; false with a message on failure.
    bool Start(std::string& error);
    const std::string& SlavePath() const { return slavePath_; }

    // Serves requests until stop becomes true (checked whenever a signal interrupts the wait).
    void Run(const std::atomic<bool>& stop);

private:
    void Answer(const Bytes& request, long long requestStartNs);

    Controller& controller_;
    HostOptions options_;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace sim
