// Win32 implementation of the serial device: the communications API the component was designed on.

#include "SerialDevice.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {
namespace {

// Every call maps straight onto one Win32 communications call on a single handle. No OVERLAPPED
// structure is passed, so each transfer blocks until it ends, and the driver applies the read and
// write time-outs itself. ExpectReply keeps the base class's empty version, so the reply hint has
// no effect here.
class Win32SerialDevice final : public SerialDevice {
public:
    ~Win32SerialDevice() override { Close(); }

    bool Open(const std::string& path, OsError& err) override {
        // Closing first means a second Open on the same object releases the earlier handle instead
        // of leaking it.
        Close();
        // Share mode 0 asks for exclusive access, so a second open of the same port fails while
        // this handle is held.
        handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        // On failure handle_ is left at INVALID_HANDLE_VALUE, so IsOpen stays false as the
        // interface requires.
        if (handle_ == INVALID_HANDLE_VALUE) {
            err = LastOsError();
            return false;
        }
        return true;
    }

    void Close() override {
        if (handle_ == INVALID_HANDLE_VALUE) return;
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

    bool GetState(Dcb& dcb) override {
        COMMCONFIG cc{};
        DWORD size = sizeof cc;
        cc.dwSize = size;
        // The DCB comes embedded in COMMCONFIG; size is passed in and out. Fields are copied
        // unchanged because Dcb uses the Windows numbering for parity and stop bits.
        if (!GetCommConfig(handle_, &cc, &size)) return false;
        dcb.BaudRate = cc.dcb.BaudRate;
        dcb.ByteSize = cc.dcb.ByteSize;
        dcb.Parity = cc.dcb.Parity;
        dcb.StopBits = cc.dcb.StopBits;
        return true;
    }

    bool SetState(const Dcb& dcb) override {
        COMMCONFIG cc{};
        DWORD size = sizeof cc;
        cc.dwSize = size;
        GetCommConfig(handle_, &cc, &size);  // keeps every field the component does not own
        // The length is set after the read, so SetCommState always receives a valid DCBlength.
        cc.dcb.DCBlength = sizeof(DCB);
        cc.dcb.BaudRate = dcb.BaudRate;
        cc.dcb.ByteSize = dcb.ByteSize;
        cc.dcb.Parity = dcb.Parity;
        cc.dcb.StopBits = dcb.StopBits;
        return SetCommState(handle_, &cc.dcb) != 0;
    }

    bool SetTimeouts(const CommTimeouts& t) override {
        // Aggregate initialisation is positional: the order must match the declaration order of
        // COMMTIMEOUTS field for field.
        COMMTIMEOUTS ct{t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                        t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
        return SetCommTimeouts(handle_, &ct) != 0;
    }

    bool Read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) override {
        DWORD n = 0;
        const BOOL ok = ReadFile(handle_, buffer, count, &n, nullptr);
        // The count is passed on even when ReadFile fails, so the caller sees how many bytes
        // arrived; a time-out returns TRUE with a short count.
        bytesRead = n;
        return ok != 0;
    }

    bool Write(const uint8_t* buffer, uint32_t count, uint32_t& bytesWritten) override {
        DWORD n = 0;
        const BOOL ok = WriteFile(handle_, buffer, count, &n, nullptr);
        bytesWritten = n;
        return ok != 0;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<SerialDevice> CreateSerialDevice() { return std::make_unique<Win32SerialDevice>(); }

// The "\\.\" prefix lets ports above COM9 open. The number is used as given, so 0 yields COM0.
std::string NumberedPortPath(unsigned number) { return "\\\\.\\COM" + std::to_string(number); }

OsError LastOsError() {
    // The code is captured first because FormatMessageA can change the thread's last error; the
    // fallback text's second GetLastError reports FormatMessageA's own failure.
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD len = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
    OsError err{static_cast<int>(code), {}};
    if (len != 0 && text != nullptr) {
        // len excludes the terminating null, and the system text usually ends in CR LF, which
        // stays in Text.
        err.Text.assign(text, len);
        LocalFree(text);
    } else {
        err.Text =
            "Error in GetErrorString(" + std::to_string(code) + ") : " + std::to_string(GetLastError());
    }
    return err;
}

std::string OpenFailureAdvice(const OsError&) { return {}; }

}  // namespace platform
