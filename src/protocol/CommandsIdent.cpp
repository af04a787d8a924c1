// Identification, version texts and the lock commands of TDataManager.

#include <array>
#include <cstdio>
#include <string>

#include "protocol/DataManager.h"
#include "protocol/FamilyProfile.h"
#include "protocol/Secrets.h"

using protocol::ECommand;

namespace {

// Read-only value that tells a USA controller (below the limit, with identification byte 3 set).
constexpr uint8_t kUsaValueIndex = 26;
constexpr uint16_t kUsaValueLimit = 95;
constexpr uint8_t kNoBuildSuffix = 255;
// Identification bytes every controller answers; a family may have more.
constexpr uint8_t kCommonIdentBytes = 5;
constexpr uint16_t kSerialWordC = 84;
constexpr uint16_t kSerialWordLow = 88;
constexpr uint16_t kSerialWordHigh = 90;

constexpr std::array<const char*, 5> kVariantNames{"STAND", "TURBO", "POWER", "MULTI", "UPDATE"};

std::string VariantName(uint8_t variant) {
    return variant < kVariantNames.size() ? kVariantNames[variant] : "-";
}

// A number in decimal, with a leading zero below 10.
std::string TwoDigits(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}

// Stores identification byte index into its field.
void StoreIdentByte(TZefroData& data, uint8_t index, uint8_t value) {
    switch (index) {
        case 0:
            data.RevisionLetter = value == 0 ? std::string() : std::string(1, static_cast<char>(value));
            break;
        case 1: data.Variant = value; break;
        case 2: data.IdentByte2 = value; break;
        case 3: data.IdentByte3 = value; break;
        case 4: data.IdentByte4 = value; break;
        case 5: data.AutocalState = value; break;
        case 6: data.BuildSuffix = HasFeature(data, EFeature::BuildSuffix) ? value : kNoBuildSuffix; break;
        default: break;
    }
}

}  // namespace

bool TDataManager::ReadVersion() {
    data_.FirmwareVersion = 0;
    const TReply r = Transact(ECommand::Version);
    if (r.Decode) data_.FirmwareVersion = r.Byte(2);
    return r.Ok;
}

bool TDataManager::ReadIdentByte(uint8_t index) {
    if (data_.FirmwareVersion == 0 && !Link.LinkOk) return false;
    const TReply r = Transact(ECommand::IdentByte, {index});
    if (r.Decode) StoreIdentByte(data_, index, r.Byte(2));
    return r.Ok;
}

void TDataManager::ReadIdentification() {
    const TFamilyProfile* profile = ProfileOf(data_.FirmwareVersion);
    const uint8_t last = profile ? profile->LastIdentByte : kCommonIdentBytes - 1;
    for (uint8_t i = 0; i <= last; ++i) ReadIdentByte(i);
    // A failed read of the value must not mark the controller as a USA one.
    bool usa = false;
    if (data_.IdentByte3 != 0) {
        const TReply r = Transact(ECommand::ReadValue, {kUsaValueIndex});
        usa = r.Ok && r.Word(2) < kUsaValueLimit;
    }
    data_.UsaFlag = usa;
}

bool TDataManager::ReadCompileInfo() {
    const TReply r = Transact(ECommand::CompileInfo);
    if (r.Decode) {
        const auto* text = reinterpret_cast<const char*>(r.Bytes.data());
        data_.CompileTime.assign(text + 2, 8);
        data_.CompileDate.assign(text + 10, 11);
    }
    return r.Ok;
}

bool TDataManager::CheckVersion() {
    bool compatible = false;
    if (Link.LinkOk) {
        if (data_.FirmwareVersion == 0) ReadVersion();
        ReadIdentByte(0);
        compatible = IsCompatibleFirmware(data_.FirmwareVersion);
    }
    Link.LinkOk = compatible;
    return compatible;
}

std::string TDataManager::VersionCodeText() const {
    return std::to_string(data_.FirmwareVersion >> 4) + std::to_string(data_.FirmwareVersion & 0x0F);
}

std::string TDataManager::VersionText() const {
    const std::string suffix =
        data_.BuildSuffix == kNoBuildSuffix ? std::string() : "-" + std::to_string(data_.BuildSuffix);
    return std::to_string(data_.UsaFlag ? 1 : 0) + std::to_string(data_.UnusedIdentByte) +
           std::to_string(data_.IdentByte3) + std::to_string(data_.Variant) +
           std::to_string(data_.IdentByte2) + VersionCodeText() + data_.RevisionLetter + " " +
           VariantName(data_.Variant) + " [" + std::to_string(data_.IdentByte4) + suffix + "] " +
           (data_.UsaFlag ? "USA" : "");
}

std::string TDataManager::SerialText() {
    const uint16_t w84 = ReadMemWord(kSerialWordC);
    const std::string partC = TwoDigits(w84 & 0xFFu) + TwoDigits(w84 >> 8);
    const uint16_t w88 = ReadMemWord(kSerialWordLow);
    const uint16_t w90 = ReadMemWord(kSerialWordHigh);
    const uint32_t n = (uint32_t{w90} << 16) + w88;
    char number[16];
    std::snprintf(number, sizeof number, "%05u", static_cast<unsigned>(n));
    std::string partA = number;
    if (partA.size() > 5) partA = partA.substr(partA.size() - 5);
    return partA + TwoDigits(data_.IdentByte4) + partC;
}

bool TDataManager::ReadLockState() {
    data_.LockState = 0;
    const TReply r = Transact(ECommand::LockState);
    if (r.Ok) data_.LockState = r.Byte(2);
    return r.Ok;
}

bool TDataManager::ReadLockStateParam1() {
    const TReply r = Transact(ECommand::LockStateParam1);
    if (r.Ok) data_.LockState = r.Byte(2);
    return r.Ok;
}

namespace {

// Lock and unlock carry the controller's code. Their request is built here, in one buffer of its
// own, rather than by Transact, so that the one copy of the code this layer makes is overwritten
// once it is sent. (The code argument itself is a plain value on the stack and in registers, and
// what the port's driver and the OS keep of the written bytes is out of the program's reach.)
// Otherwise these are Transact's steps in Transact's order, the trace included (which keeps the
// lead and code of these requests only, by RequestLogText's rule).
TReply SendCode(TDataManager& manager, ECommand command, uint32_t code) {
    const protocol::TCommandSpec& spec = protocol::CommandSpec(command);
    // The code travels least significant byte first.
    std::array<uint8_t, 7> request = {protocol::RequestLead,
                                      spec.Code,
                                      static_cast<uint8_t>(code),
                                      static_cast<uint8_t>(code >> 8),
                                      static_cast<uint8_t>(code >> 16),
                                      static_cast<uint8_t>(code >> 24),
                                      0};
    request.back() = protocol::Checksum(std::span<const uint8_t>(request.data(), request.size() - 1));
    manager.TraceRequest(request, spec.Name);
    manager.Port().ExpectReply(spec.ReplyLength);
    protocol::WriteFrame(manager.Port(), request);
    protocol::SecureClear(request.data(), request.size());

    TReply reply;
    reply.Ok = manager.ReadReply(reply.Bytes.data(), spec.ReplyLength);
    if (!manager.Link.LinkOk) reply.Bytes.fill(0);
    reply.Decode = !manager.ReportResult(reply.Ok);
    return reply;
}

}  // namespace

bool TDataManager::Lock(uint32_t code) {
    const TReply r = SendCode(*this, ECommand::Lock, code);
    if (r.Ok) data_.LockState = r.Byte(2);
    return r.Ok;
}

bool TDataManager::Unlock(uint32_t code) {
    const TReply r = SendCode(*this, ECommand::Unlock, code);
    if (r.Ok) data_.LockState = r.Byte(2);
    return r.Ok;
}
