#pragma once
// The operating system's serial device, as seen by TComMultiPort: the part of the Windows
// communications API the component uses (CreateFile, Get/SetCommState, SetCommTimeouts,
// ReadFile, WriteFile), implemented over termios on POSIX and over Win32 on Windows.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The DCB fields the component reads and writes. Every other line setting (flow control,
// modem lines, special characters) stays as the driver has it.
struct Dcb {
    uint32_t BaudRate = 0;  // bits per second; 0 when the driver's rate has no number
    uint8_t ByteSize = 0;   // data bits, 5..8
    uint8_t Parity = 0;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t StopBits = 0;   // 0 one, 1 one and a half, 2 two
};

// Field for field the Windows COMMTIMEOUTS record, in milliseconds.
struct CommTimeouts {
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};

inline constexpr uint32_t MaxDword = 0xFFFFFFFFu;

struct OsError {
    int Code = 0;
    std::string Text;
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens the device for exclusive read and write; on failure fills err and stays closed.
    virtual bool Open(const std::string& path, OsError& err) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual bool GetState(Dcb& dcb) = 0;
    virtual bool SetState(const Dcb& dcb) = 0;
    virtual bool SetTimeouts(const CommTimeouts& timeouts) = 0;

    // One synchronous transfer under the time-outs last set, with the Windows semantics:
    // a read of n bytes ends when n bytes arrived, when ReadTotalTimeoutConstant +
    // ReadTotalTimeoutMultiplier x n ms passed, or when more than ReadIntervalTimeout ms passed
    // between two bytes after the first. A time-out is a success with a short count.
    virtual bool Read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) = 0;
    virtual bool Write(const uint8_t* buffer, uint32_t count, uint32_t& bytesWritten) = 0;

    // A hint that the next request written is answered with this many bytes, however the reply
    // is then read (the sync byte alone, then the rest). A device that paces its waits by the
    // line time can then sleep once for the whole reply. Results are the same without it.
    virtual void ExpectReply(uint32_t bytes) { (void)bytes; }
};

std::unique_ptr<SerialDevice> CreateSerialDevice();

// The device path of a numbered port: "\\.\COM<n>" on Windows, "/dev/ttyS<n-1>" on POSIX.
std::string NumberedPortPath(unsigned number);

// The text of the last OS error of the calling thread, and its code.
OsError LastOsError();

}  // namespace platform

namespace platform {
// Advice appended to an open failure the user can fix (for example missing permission);
// empty when there is none.
std::string OpenFailureAdvice(const OsError& err);
}  // namespace platform
