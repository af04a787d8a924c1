#pragma once
// TBootloader40Manager: the commands of the controller's bootloader. Requests start with 0xBC,
// replies with 0xBD; every reply is 4 bytes except the version's 6. The manager works on the port
// it is bound to (the program's one port, already open) and never opens or configures one; a
// closed port fails every command without I/O. Commands return a result and never raise.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

class TComMultiPort;

namespace upgrade {

// One trace line; and a wait of the given milliseconds.
using TTrace = std::function<void(const std::string& line)>;
using TWait = std::function<void(int ms)>;

// Bootloader command codes.
enum class EBootCommand : uint8_t {
    ReadVersion = 0xE1,
    InitProgramming = 0xE2,
    FlashMassErase = 0xE3,
    EepromMassErase = 0xE4,
    ProgramBlock = 0xE6,
    SetWriteDefaults = 0xE8,
    ResetDevice = 0xEE,
};

// A bootloader reply may follow one stray byte, never two; the application's must come at once.
inline constexpr int BootSyncAttempts = 2;
inline constexpr int AppSyncAttempts = 1;
// Byte 1 of the reply to a file's first block, sent with the header flag.
inline constexpr uint8_t HeaderReplyCode = 0xFF;
// The controller's sleeps inside commands: after erasing flash block 0, after a header block.
inline constexpr int FlashBlock0EraseMs = 3000;
inline constexpr int HeaderBlockMs = 10;

// Reads one reply of buffer.size() bytes: up to attempts single-byte reads until one returns the
// sync byte (so attempts - 1 stray bytes are skipped), the rest in one read, then the 8-bit sum.
// The buffer starts zeroed; a sum mismatch zeroes it again, a short read keeps what arrived.
bool ReceiveReply(TComMultiPort& port, uint8_t sync, int attempts, std::span<uint8_t> buffer);

// A trace line: the bytes of decimal in decimal, then separator, then the bytes of hex as two
// upper-case hex digits each, single blanks between. Both halves go through the request log's
// rendering, so a frame that carries a secret never shows it.
std::string TraceLine(std::span<const uint8_t> decimal, const char* separator, std::span<const uint8_t> hex);

class TBootloader40Manager {
public:
    // The port and the trace to use (either may be empty), and how to wait (default: sleep).
    void Bind(TComMultiPort* port, TTrace trace, TWait wait = {});

    // BC E1 E1 7E, 6-byte reply; its bytes 2..4 become the version bytes in every case.
    bool ReadBootloaderVersion();
    // BC E2 00 9E.
    bool InitProgramming();
    // BC E3 b; block 0 waits 3000 ms before its reply is read.
    bool FlashMassErase(uint8_t block);
    // BC E4 00 A0.
    bool EepromMassErase();
    // BC E6 and 36 data bytes; waits 10 ms, then the reply must have byte 2 = 0 and, for a header
    // block, byte 1 = 0xFF.
    bool ProgramBlock(std::span<const uint8_t> data, bool header);
    // BC E8 f; reply byte 2 when the reply is right, else 0. The caller compares it with f.
    uint8_t SetWriteDefaults(uint8_t flag);
    // BC EE 00 AA; nothing is read. True when the whole request was written.
    bool ResetDevice();

    // The version bytes of the last version exchange (zeros after a failed one or a Clear).
    const std::array<uint8_t, 3>& Version() const { return version_; }
    void Clear() { version_ = {}; }

    // For the upgrader logic, which shares port, trace and waits.
    TComMultiPort* Port() const { return port_; }
    bool PortOpen() const;
    void Trace(const std::string& line) const;
    void Wait(int ms) const;

private:
    // Writes a request of code with its parameter bytes and reads a reply of replyLength bytes
    // into reply (after waitMs). False without I/O while the port is closed.
    bool Exchange(EBootCommand code, std::span<const uint8_t> params, std::span<uint8_t> reply,
                  int waitMs = 0);
    // A 4-byte reply that is right and echoes code.
    bool Acknowledged(EBootCommand code, uint8_t param);

    TComMultiPort* port_ = nullptr;
    TTrace trace_;
    TWait wait_;
    std::array<uint8_t, 3> version_{};
};

// The program's one bootloader manager.
TBootloader40Manager& Bootloader40Manager();

}  // namespace upgrade
