#pragma once
// A pseudo-terminal pair for tests: the port under test opens Path(); the test plays the device on
// the master side, writing bytes exactly when it wants them to arrive.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& Path() const { return path_; }
    void Send(const std::vector<uint8_t>& bytes);
    // Everything the port has written so far.
    std::vector<uint8_t> Received();
    // A descriptor on the slave side, to look at the line settings the port pushed.
    int SlaveFd() const { return slave_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace testsupport
