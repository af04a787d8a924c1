/*
 * Carries out the upgrader's own requests to the controller and keeps the version texts the dialog
 * shows. Every port access goes through Bootloader40Manager(), which holds the port and the trace:
 * application requests are built by protocol::RequestFrame and read back by ReceiveReply, while
 * ProgramFile builds bootloader frames itself. ReadDeviceIdentity fills FirmwareVersionText and
 * DeviceDescription, RefreshLabels turns them and the manager's last bootloader version into
 * labels, and Labels hands out a snapshot with empty descriptions shown as "-".
 */
#include "upgrade/Upgrader40Logic.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "comm/ComMultiPort.h"
#include "protocol/Commands.h"
#include "protocol/Frame.h"

namespace upgrade {
namespace {

// Application requests of the upgrader: code and parameter, and the reply's length.
constexpr uint8_t kGotoBootloader = 0xE2, kGotoBootloaderParam = 0x01;
constexpr uint8_t kFirmwareVersion = 0x01, kFirmwareVersionParam = 0x01;
constexpr uint8_t kIdentByte = 0x53, kRevisionIndex = 0x00;
constexpr uint8_t kCompileInfo = 0x02, kCompileInfoParam = 0x02;
// Short replies carry their value at byte 2; the identity reply holds the 8 time characters at
// bytes 2..9 and the 11 date characters at 10..20.
constexpr size_t kShortReply = 4, kIdentityReply = 22;
constexpr size_t kTimeLength = 8, kDateLength = 11;

// Only the low byte is printed, as two uppercase digits: 0x1A5 gives "A5".
std::string Hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%.02X", value & 0xFFu);
    return text;
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

std::string CharactersOf(std::span<const uint8_t> bytes) {
    std::string text;
    // Only 0x20 through 0x7E pass through, so bytes {0x31, 0x00} read "1?".
    for (uint8_t b : bytes) text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
    return text;
}

// Rounds the whole file's block count to the nearest: 398 bytes gives (398 + 18) / 36 = 11, plus 2
// makes 13.
int ProgressTotal(size_t size) { return static_cast<int>((size + BlockSize / 2) / BlockSize) + 2; }

void TUpgraderLogic::Bind(TComMultiPort* port, TTrace trace, TWait wait) {
    Bootloader40Manager().Bind(port, std::move(trace), std::move(wait));
}

bool TUpgraderLogic::AppExchange(uint8_t code, uint8_t param, std::span<uint8_t> reply) {
    // The buffer starts as zeros, so callers read 0 from any field the receive did not fill.
    std::fill(reply.begin(), reply.end(), uint8_t{0});
    auto& boot = Bootloader40Manager();
    if (!boot.PortOpen()) return false;
    const uint8_t params[] = {param};
    const std::vector<uint8_t> request = protocol::RequestFrame(protocol::RequestLead, code, params);
    boot.Port()->ExpectReply(static_cast<uint32_t>(reply.size()));
    protocol::WriteFrame(*boot.Port(), request);
    return ReceiveReply(*boot.Port(), protocol::ReplySync, AppSyncAttempts, reply);
}

bool TUpgraderLogic::GotoBootloader() {
    auto& boot = Bootloader40Manager();
    InBootloader = false;
    if (!boot.PortOpen()) return false;
    const uint8_t params[] = {kGotoBootloaderParam};
    const std::vector<uint8_t> request =
        protocol::RequestFrame(protocol::RequestLead, kGotoBootloader, params);
    boot.Port()->ExpectReply(kShortReply);
    uint32_t written = 0;
    const bool sent = boot.Port()->Write(request.data(), static_cast<uint32_t>(request.size()), written) &&
                      written == request.size();
    std::array<uint8_t, kShortReply> reply{};
    const bool answered = ReceiveReply(*boot.Port(), protocol::ReplySync, AppSyncAttempts, reply) &&
                          reply[1] == kGotoBootloader;
    boot.Trace(TraceLine(reply, " - ", reply));
    // Either a complete write or a reply whose byte 1 echoes 0xE2 sets the flag, so a silent
    // controller still counts as in the bootloader once the request went out.
    InBootloader = sent || answered;
    return InBootloader;
}

bool TUpgraderLogic::ReadFirmwareVersion(uint8_t& version) {
    std::array<uint8_t, kShortReply> reply{};
    const bool ok = AppExchange(kFirmwareVersion, kFirmwareVersionParam, reply);
    Bootloader40Manager().Trace(TraceLine(reply, "- ", reply));
    // Traced and copied whether or not the exchange succeeded; the return value tells the caller
    // whether byte 2 is real.
    version = reply[2];
    return ok;
}

bool TUpgraderLogic::ReadRevisionLetter(char& letter) {
    std::array<uint8_t, kShortReply> reply{};
    const bool ok = AppExchange(kIdentByte, kRevisionIndex, reply);
    Bootloader40Manager().Trace(TraceLine(reply, "- ", reply));
    letter = static_cast<char>(reply[2]);
    return ok;
}

bool TUpgraderLogic::ReadFirmwareIdentity(std::string& compileTime, std::string& compileDate) {
    std::array<uint8_t, kIdentityReply> reply{};
    const bool ok = AppExchange(kCompileInfo, kCompileInfoParam, reply);
    const std::span<const uint8_t> bytes(reply);
    auto& boot = Bootloader40Manager();
    // The trace is split into bytes 0..9 and 10..20; byte 21 is not traced.
    boot.Trace(TraceLine(bytes.subspan(0, 10), "- ", bytes.subspan(0, 10)));
    boot.Trace(TraceLine(bytes.subspan(10, 11), "- ", bytes.subspan(10, 11)));
    compileTime = CharactersOf(bytes.subspan(2, kTimeLength));
    compileDate = CharactersOf(bytes.subspan(2 + kTimeLength, kDateLength));
    return ok;
}

bool TUpgraderLogic::SendHeaderBlock(const TUpgradeFile& file, const TProgress& progress) {
    const int total = ProgressTotal(file.Bytes.size());
    if (progress) progress(0, total);
    // Progress is already at 0 when this check fails for a body shorter than one block.
    if (file.Body().size() < BlockSize) return false;
    const std::span<const uint8_t> block = file.Body().first(BlockSize);
    auto& boot = Bootloader40Manager();
    // Bytes 4..7 of the block are traced before it is sent with the header flag; progress steps to
    // 1 and back to 0 whether or not the send succeeded.
    boot.Trace(TraceLine(block.subspan(4, 4), " - ", block.subspan(4, 4)));
    const bool ok = boot.ProgramBlock(block, true);
    if (progress) progress(1, total);
    if (progress) progress(0, total);
    return ok;
}

bool TUpgraderLogic::ProgramFile(const TUpgradeFile& file, const TProgress& progress, const TShow& show) {
    auto& boot = Bootloader40Manager();
    const int total = ProgressTotal(file.Bytes.size());
    if (progress) progress(0, total);
    if (!boot.PortOpen()) return false;
    TComMultiPort& port = *boot.Port();
    const std::span<const uint8_t> body = file.Body();
    // Frame layout: lead byte, program command, the 36 block bytes, then a checksum over the first
    // 38, 39 bytes in all.
    std::vector<uint8_t> request(BlockSize + 3);
    std::array<uint8_t, kShortReply> reply{};
    int done = 0;
    // Stops at the last whole block; each block waits for its own reply before the next is sent,
    // and a failed receive ends the transfer at once.
    for (size_t at = 0; at + BlockSize <= body.size(); at += BlockSize) {
        request[0] = protocol::BootRequestLead;
        request[1] = static_cast<uint8_t>(EBootCommand::ProgramBlock);
        std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), BlockSize, request.begin() + 2);
        request.back() = protocol::Checksum(std::span<const uint8_t>(request).first(request.size() - 1));
        port.ExpectReply(kShortReply);
        protocol::WriteFrame(port, request);
        const bool ok = ReceiveReply(port, protocol::BootReplySync, BootSyncAttempts, reply);
        boot.Trace(TraceLine(std::span<const uint8_t>(request).first(4), " - ", reply));
        if (!ok) return false;
        if (reply[2] != 0) {
            if (show) show("Error-pbf", TMessageCaption::Application);
            return false;
        }
        // Steps once per block, so a 360-byte body reaches 10 of the 13 that ProgressTotal gives
        // for the 398-byte file.
        if (progress) progress(++done, total);
    }
    return true;
}

void TUpgraderLogic::ReadDeviceIdentity() {
    uint8_t version = 0;
    // A failed version read resets both texts; a failed letter read returns leaving them as they
    // were.
    if (!ReadFirmwareVersion(version)) {
        FirmwareVersionText = "-";
        DeviceDescription.clear();
        return;
    }
    const std::string code = Hex2(version);
    char letter = 0;
    if (!ReadRevisionLetter(letter)) return;
    // Version 0x41 with letter 'B' gives "41B", and the description then reads "41B (time date)"
    // from the identity reply.
    FirmwareVersionText = code + (letter != 0 ? std::string(1, letter) : std::string());
    std::string compileTime, compileDate;
    if (ReadFirmwareIdentity(compileTime, compileDate))
        DeviceDescription = FirmwareVersionText + " (" + compileTime + " " + compileDate + ")";
    else
        DeviceDescription.clear();
}

void TUpgraderLogic::RefreshLabels() {
    const auto& v = Bootloader40Manager().Version();
    // Both of the first two version bytes must be nonzero: {1, 4} shows "1.4"; anything else
    // dashes both labels and drops the device description, leaving FileDescription.
    if (v[0] != 0 && v[1] != 0) {
        bootloaderLabel_ = std::to_string(v[0]) + "." + std::to_string(v[1]);
        firmwareLabel_ = FirmwareVersionText;
    } else {
        bootloaderLabel_ = "-";
        firmwareLabel_ = "-";
        DeviceDescription.clear();
    }
}

void TUpgraderLogic::ResetTexts() {
    FirmwareVersionText = "-";
    DeviceDescription.clear();
    FileDescription.clear();
    bootloaderLabel_ = "-";
    firmwareLabel_ = "-";
}

TUpgraderView TUpgraderLogic::Labels() const {
    TUpgraderView view;
    view.InBootloader = InBootloader;
    view.BootloaderVersion = bootloaderLabel_;
    view.FirmwareVersion = firmwareLabel_;
    view.DeviceDescription = OrDash(DeviceDescription);
    view.FileDescription = OrDash(FileDescription);
    return view;
}

TUpgraderLogic& UpgraderLogic() {
    static TUpgraderLogic logic;
    return logic;
}

}  // namespace upgrade
