/*
 * Sends the bootloader's commands over the bound port and checks their replies. A command builds a
 * request frame, sets the reply length, writes, may wait, and reads a sync-led reply whose last
 * byte is the sum of the others. Acknowledged covers commands with one parameter byte and an
 * echoed code. Every command except the reset traces its reply through TraceLine, and one shared
 * instance serves all callers.
 */
#include "upgrade/Bootloader40DataManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "comm/ComMultiPort.h"
#include "protocol/Commands.h"
#include "protocol/Frame.h"
#include "protocol/Secrets.h"

namespace upgrade {
namespace {

constexpr size_t kShortReply = 4;
constexpr size_t kVersionReply = 6;

// The log rendering of bytes, and how many of them it shows (the rest is a hidden secret).
size_t ShownBytes(const std::string& logged) {
    if (logged.empty()) return 0;
    // Counts blank-separated words. A trailing "****" counts as a word but stands for hidden
    // bytes: "1 2 ****" gives 3 words and 2 shown bytes.
    const size_t words = static_cast<size_t>(std::count(logged.begin(), logged.end(), ' ')) + 1;
    return logged.ends_with("****") ? words - 1 : words;
}

}  // namespace

bool ReceiveReply(TComMultiPort& port, uint8_t sync, int attempts, std::span<uint8_t> buffer) {
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    // A reply needs at least the sync byte and the sum byte.
    if (buffer.size() < 2) return false;
    bool synced = false;
    for (int i = 0; i < attempts && !synced; ++i) {
        uint8_t first = 0;
        uint32_t got = 0;
        synced = port.Read(&first, 1, got) && got == 1 && first == sync;
    }
    if (!synced) return false;
    buffer[0] = sync;
    const auto rest = static_cast<uint32_t>(buffer.size() - 1);
    uint32_t got = 0;
    if (!port.Read(buffer.data() + 1, rest, got) || got != rest) return false;
    if (protocol::Checksum(buffer.first(buffer.size() - 1)) != buffer.back()) {
        std::fill(buffer.begin(), buffer.end(), uint8_t{0});
        return false;
    }
    return true;
}

std::string TraceLine(std::span<const uint8_t> decimal, const char* separator, std::span<const uint8_t> hex) {
    const std::string decimalLogged = protocol::RequestLogText(decimal);
    // Only as many bytes are printed in decimal as the log rendering shows, so hidden bytes stay
    // hidden in both halves.
    const size_t shown = ShownBytes(decimalLogged);
    std::string line;
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0) line += ' ';
        line += std::to_string(decimal[i]);
    }
    if (shown < decimal.size()) line += " ****";
    line += separator;
    line += protocol::RequestLogText(hex);
    return line;
}

void TBootloader40Manager::Bind(TComMultiPort* port, TTrace trace, TWait wait) {
    port_ = port;
    trace_ = std::move(trace);
    wait_ = std::move(wait);
}

bool TBootloader40Manager::PortOpen() const { return port_ != nullptr && port_->IsOpen(); }

void TBootloader40Manager::Trace(const std::string& line) const {
    if (trace_) trace_(line);
}

void TBootloader40Manager::Wait(int ms) const {
    if (ms <= 0) return;
    if (wait_)
        wait_(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool TBootloader40Manager::Exchange(EBootCommand code, std::span<const uint8_t> params,
                                    std::span<uint8_t> reply, int waitMs) {
    std::fill(reply.begin(), reply.end(), uint8_t{0});
    if (!PortOpen()) return false;
    const std::vector<uint8_t> request =
        protocol::RequestFrame(protocol::BootRequestLead, static_cast<uint8_t>(code), params);
    port_->ExpectReply(static_cast<uint32_t>(reply.size()));
    protocol::WriteFrame(*port_, request);
    // The wait sits between write and read, so the controller can finish its in-command sleep
    // before the reply is collected.
    Wait(waitMs);
    return ReceiveReply(*port_, protocol::BootReplySync, BootSyncAttempts, reply);
}

bool TBootloader40Manager::Acknowledged(EBootCommand code, uint8_t param) {
    if (!PortOpen()) return false;
    std::array<uint8_t, kShortReply> reply{};
    const uint8_t params[] = {param};
    // Only erasing block 0 gets the long wait; erasing block 1 and all other commands read at
    // once.
    const int waitMs = code == EBootCommand::FlashMassErase && param == 0 ? FlashBlock0EraseMs : 0;
    const bool ok = Exchange(code, params, reply, waitMs);
    // The reply is traced even on failure, when it holds zeros or what a short read left.
    Trace(TraceLine(reply, " - ", reply));
    // Byte 1 must echo the command code, such as 0xE3 for a flash erase.
    return ok && reply[1] == static_cast<uint8_t>(code);
}

bool TBootloader40Manager::ReadBootloaderVersion() {
    if (!PortOpen()) return false;
    std::array<uint8_t, kVersionReply> reply{};
    const uint8_t params[] = {static_cast<uint8_t>(EBootCommand::ReadVersion)};
    const bool ok = Exchange(EBootCommand::ReadVersion, params, reply);
    // Taken from the reply whether or not the exchange succeeded.
    version_ = {reply[2], reply[3], reply[4]};
    Trace(TraceLine(reply, "- ", reply));
    return ok && reply[1] == static_cast<uint8_t>(EBootCommand::ReadVersion);
}

bool TBootloader40Manager::InitProgramming() { return Acknowledged(EBootCommand::InitProgramming, 0); }

bool TBootloader40Manager::FlashMassErase(uint8_t block) {
    return Acknowledged(EBootCommand::FlashMassErase, block);
}

bool TBootloader40Manager::EepromMassErase() { return Acknowledged(EBootCommand::EepromMassErase, 0); }

bool TBootloader40Manager::ProgramBlock(std::span<const uint8_t> data, bool header) {
    // A block must be exactly 36 bytes; any other size fails before any I/O.
    if (!PortOpen() || data.size() != 36) return false;
    std::array<uint8_t, kShortReply> reply{};
    const bool ok = Exchange(EBootCommand::ProgramBlock, data, reply, HeaderBlockMs);
    Trace(TraceLine(reply, " - ", reply));
    // Byte 2 zero means the block was accepted; a header block also needs byte 1 equal to
    // HeaderReplyCode.
    return ok && reply[2] == 0 && (!header || reply[1] == HeaderReplyCode);
}

uint8_t TBootloader40Manager::SetWriteDefaults(uint8_t flag) {
    if (!PortOpen()) return 0;
    std::array<uint8_t, kShortReply> reply{};
    const uint8_t params[] = {flag};
    const bool ok = Exchange(EBootCommand::SetWriteDefaults, params, reply);
    Trace(TraceLine(reply, " - ", reply));
    // Byte 2 is returned only when the reply echoes the command; any failure returns 0.
    return ok && reply[1] == static_cast<uint8_t>(EBootCommand::SetWriteDefaults) ? reply[2] : 0;
}

bool TBootloader40Manager::ResetDevice() {
    if (!PortOpen()) return false;
    const uint8_t params[] = {0};
    const std::vector<uint8_t> request = protocol::RequestFrame(
        protocol::BootRequestLead, static_cast<uint8_t>(EBootCommand::ResetDevice), params);
    uint32_t written = 0;
    // No reply length is set and nothing is read: only the full write counts.
    return port_->Write(request.data(), static_cast<uint32_t>(request.size()), written) &&
           written == request.size();
}

TBootloader40Manager& Bootloader40Manager() {
    // Built on the first call and shared by every caller after that.
    static TBootloader40Manager manager;
    return manager;
}

}  // namespace upgrade
