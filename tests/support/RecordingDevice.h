/*
 * Wraps the platform's own serial device and forwards every call to it. Along the way it counts
 * SetState and SetTimeouts calls and keeps the last settings passed, in a DeviceCalls that the
 * test also holds. Because the counts sit behind a shared_ptr, the test can read them even after
 * the port that owns this device is gone.
 */
#pragma once
// The real serial device with a count of what reached it, to see which property changes push
// settings to the driver.

#include <memory>

#include "platform/SerialDevice.h"

namespace testsupport {

// Counts start at zero. The record is made before the call is forwarded, so a call the real device
// rejects is still counted.
struct DeviceCalls {
    int SetState = 0;
    int SetTimeouts = 0;
    platform::CommTimeouts LastTimeouts{};
    platform::Dcb LastState{};
};

class RecordingDevice final : public platform::SerialDevice {
public:
    explicit RecordingDevice(std::shared_ptr<DeviceCalls> calls)
        : real_(platform::CreateSerialDevice()), calls_(std::move(calls)) {}
    bool Open(const std::string& path, platform::OsError& err) override { return real_->Open(path, err); }
    void Close() override { real_->Close(); }
    bool IsOpen() const override { return real_->IsOpen(); }
    bool GetState(platform::Dcb& dcb) override { return real_->GetState(dcb); }
    bool SetState(const platform::Dcb& dcb) override {
        ++calls_->SetState;
        calls_->LastState = dcb;
        return real_->SetState(dcb);
    }
    bool SetTimeouts(const platform::CommTimeouts& t) override {
        ++calls_->SetTimeouts;
        calls_->LastTimeouts = t;
        return real_->SetTimeouts(t);
    }
    bool Read(uint8_t* b, uint32_t n, uint32_t& got) override { return real_->Read(b, n, got); }
    bool Write(const uint8_t* b, uint32_t n, uint32_t& put) override { return real_->Write(b, n, put); }

private:
    std::unique_ptr<platform::SerialDevice> real_;
    std::shared_ptr<DeviceCalls> calls_;
};

}  // namespace testsupport
