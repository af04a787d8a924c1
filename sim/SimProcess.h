#pragma once
// Starts zefrosim as a child process and stops it again; for tests, benchmarks and scripts that
// need a controller on a pseudo-terminal.
//
// The simulator never outlives the program that started it: on Linux it gets SIGKILL when the
// starting thread ends (a test killed by a time-out or SIGKILL included), so start it from a
// thread that lives as long as the simulator is needed. It inherits no descriptor but standard
// input and error, and its standard output is a pipe to this object.

#include <string>
#include <vector>

namespace sim {

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Runs the simulator at program with the arguments and waits for the port's path on its first
    // output line. False with a message when it did not start.
    bool Start(const std::string& program, const std::vector<std::string>& args, std::string& error);
    const std::string& PortPath() const { return portPath_; }
    bool Running() const { return pid_ > 0; }
    int Pid() const { return pid_; }

    // Sends SIGTERM and waits (SIGKILL after a few seconds without an exit); returns the exit
    // status (-1 when it did not exit normally).
    int Stop();

private:
    int pid_ = -1;
    int out_ = -1;
    std::string portPath_;
};

// The zefrosim program built beside the running program (or named by ZEFROSIM).
std::string DefaultSimulatorPath(const std::string& besideProgram);

}  // namespace sim
