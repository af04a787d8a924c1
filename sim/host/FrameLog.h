#pragma once
// The frame log: one line per frame, written and flushed at once.
//   > C0 01 01 C2    a request received (whole, checksum verified)
//   < D0 01 30 01    bytes sent in answer (after any fault changed them)

#include <cstdio>
#include <string>

#include "SimFrame.h"

namespace sim {

class FrameLog {
public:
    FrameLog() = default;
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // path "-" is standard error. False with a message when the file cannot be opened.
    bool Open(const std::string& path, std::string& error);
    void Request(const Bytes& frame) { Write('>', frame); }
    void Reply(const Bytes& frame) { Write('<', frame); }
    static std::string Line(char direction, const Bytes& frame);

private:
    void Write(char direction, const Bytes& frame);
    std::FILE* file_ = nullptr;
    bool owned_ = false;
};

}  // namespace sim
