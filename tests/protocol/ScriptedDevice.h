#pragma once
// A serial device for protocol tests: every write is recorded and handed to a responder that
// queues the bytes the "controller" sends back. Reads return what is queued at once; an empty
// queue reads as a time-out (success, short count), so tests never wait.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/SerialDevice.h"

namespace prototest {

struct ScriptedLine {
    std::deque<uint8_t> Input;                 // bytes waiting to be read
    std::vector<uint8_t> AfterOpen;            // bytes that arrive just after each open
    std::vector<std::vector<uint8_t>> Writes;  // every frame written, in order
    std::function<void(const std::vector<uint8_t>& request, std::deque<uint8_t>& input)> Responder;
    bool Opened = false;
    bool FailOpen = false;
    int Opens = 0;
    int Reads = 0;

    void Queue(const std::vector<uint8_t>& bytes) { Input.insert(Input.end(), bytes.begin(), bytes.end()); }
};

class ScriptedDevice final : public platform::SerialDevice {
public:
    explicit ScriptedDevice(std::shared_ptr<ScriptedLine> line) : line_(std::move(line)) {}
    bool Open(const std::string&, platform::OsError& err) override {
        if (line_->FailOpen) {
            err.Code = 2;
            err.Text = "no such port";
            return false;
        }
        ++line_->Opens;
        line_->Opened = true;
        line_->Input.clear();  // a fresh open starts with an empty input, as the driver purges it
        line_->Queue(line_->AfterOpen);
        return true;
    }
    void Close() override { line_->Opened = false; }
    bool IsOpen() const override { return line_->Opened; }
    bool GetState(platform::Dcb&) override { return line_->Opened; }
    bool SetState(const platform::Dcb&) override { return line_->Opened; }
    bool SetTimeouts(const platform::CommTimeouts&) override { return line_->Opened; }
    bool Read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) override {
        bytesRead = 0;
        if (!line_->Opened) return false;
        ++line_->Reads;
        while (bytesRead < count && !line_->Input.empty()) {
            buffer[bytesRead++] = line_->Input.front();
            line_->Input.pop_front();
        }
        return true;
    }
    bool Write(const uint8_t* buffer, uint32_t count, uint32_t& written) override {
        written = 0;
        if (!line_->Opened) return false;
        std::vector<uint8_t> frame(buffer, buffer + count);
        line_->Writes.push_back(frame);
        if (line_->Responder) line_->Responder(frame, line_->Input);
        written = count;
        return true;
    }

private:
    std::shared_ptr<ScriptedLine> line_;
};

}  // namespace prototest
