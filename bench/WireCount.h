#pragma once
// What the benchmarks measure against: the bytes that cross the serial port, counted by a device
// that wraps the operating system's, and the time those bytes take on the wire at 9600 baud
// (ten bits a byte).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/SerialDevice.h"

namespace bench {

struct Counts {
    uint64_t Written = 0;
    uint64_t Read = 0;
};

// The operating system's device, counting the bytes that cross it.
class CountingDevice final : public platform::SerialDevice {
public:
    explicit CountingDevice(std::shared_ptr<Counts> counts)
        : real_(platform::CreateSerialDevice()), counts_(std::move(counts)) {}
    bool Open(const std::string& path, platform::OsError& err) override { return real_->Open(path, err); }
    void Close() override { real_->Close(); }
    bool IsOpen() const override { return real_->IsOpen(); }
    bool GetState(platform::Dcb& dcb) override { return real_->GetState(dcb); }
    bool SetState(const platform::Dcb& dcb) override { return real_->SetState(dcb); }
    bool SetTimeouts(const platform::CommTimeouts& t) override { return real_->SetTimeouts(t); }
    bool Read(uint8_t* b, uint32_t n, uint32_t& got) override {
        const bool ok = real_->Read(b, n, got);
        counts_->Read += got;
        return ok;
    }
    bool Write(const uint8_t* b, uint32_t n, uint32_t& put) override {
        const bool ok = real_->Write(b, n, put);
        counts_->Written += put;
        return ok;
    }

private:
    std::unique_ptr<platform::SerialDevice> real_;
    std::shared_ptr<Counts> counts_;
};

inline constexpr double kBitsPerByte = 10.0;
inline constexpr double kBaud = 9600.0;

// The wire time of the counted bytes, in ms.
inline double WireMs(const Counts& c) {
    return static_cast<double>(c.Written + c.Read) * kBitsPerByte * 1000.0 / kBaud;
}

}  // namespace bench
