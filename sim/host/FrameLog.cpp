/*
 * Writes each frame as one line: its direction character, then its bytes as space-separated
 * uppercase hex. Open uses stderr for "-" without taking ownership, so the destructor closes only
 * a file it opened itself. Write skips empty frames and does nothing while no file is open.
 */
#include "host/FrameLog.h"

#include <cerrno>
#include <cstring>

namespace sim {

FrameLog::~FrameLog() {
    if (owned_ && file_) std::fclose(file_);
}

bool FrameLog::Open(const std::string& path, std::string& error) {
    if (path == "-") {
        file_ = stderr;
        return true;
    }
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    owned_ = true;
    return true;
}

std::string FrameLog::Line(char direction, const Bytes& frame) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string line(1, direction);
    for (uint8_t b : frame) {
        line += ' ';
        // High nibble first: 0xC2 becomes "C2".
        line += Hex[b >> 4];
        line += Hex[b & 15];
    }
    return line;
}

void FrameLog::Write(char direction, const Bytes& frame) {
    if (!file_ || frame.empty()) return;
    const std::string line = Line(direction, frame) + '\n';
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

}  // namespace sim
