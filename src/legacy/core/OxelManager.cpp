/*
 * Runs the previous generation's protocol. Each command is looked up in the command table, framed,
 * sent and read back as one fixed-length transaction, then decoded into the shared record. Command
 * also keeps the link state: LinkOk follows each reply and the controller's version, and
 * ReportFailure counts at most one failure per poll cycle. PollCycle reconnects after a failed
 * cycle by reading version, model, configuration and identity, and otherwise reads the live values
 * or the status; the named command methods only pack their arguments and call Command.
 */
#include "legacy/core/OxelManager.h"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

#include "comm/ComMultiPort.h"
#include "legacy/core/OxelCommands.h"
#include "protocol/Frame.h"
#include "settings/LangText.h"

namespace oxel {
namespace {

constexpr uint8_t kRequestLead = 0xC0;
constexpr uint8_t kReplySync = 0xD0;
constexpr uint8_t kVersionCode = 0x01;

std::array<uint8_t, 2> Address(uint16_t address) {
    return {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
}

}  // namespace

// Code 0x01 without arguments is framed from lead 0xC0, code 0x01 and the single argument byte
// 0x01.
std::vector<uint8_t> Request(uint8_t code, std::span<const uint8_t> args) {
    // A command without arguments repeats its code in their place.
    const uint8_t echo[] = {code};
    return protocol::RequestFrame(kRequestLead, code, args.empty() ? std::span<const uint8_t>(echo) : args);
}

TDataManager::TDataManager(TComMultiPort& port, TZefroData& data) : port_(port), data_(data) {}

bool TDataManager::Transact(std::span<const uint8_t> request, std::span<uint8_t> reply) {
    port_.ExpectReply(static_cast<uint32_t>(reply.size()));
    protocol::WriteFrame(port_, request);
    const bool ok = protocol::ReadFrame(port_, kReplySync, reply);
    // A lost or bad reply leaves zeros, so every decoder sees the same empty reply on failure.
    if (!ok) std::fill(reply.begin(), reply.end(), uint8_t{0});
    return ok;
}

void TDataManager::ReportFailure() {
    // The flag makes FailedCycles count failed cycles rather than failed commands; PollCycle
    // clears it at the start of each cycle.
    if (!Link.CycleFailed) {
        Link.CycleFailed = true;
        ++Link.FailedCycles;
    }
}

bool TDataManager::Command(uint8_t code, std::span<const uint8_t> args, std::span<uint8_t> replyOut) {
    const TCommand* command = FindCommand(code);
    if (command == nullptr) throw std::invalid_argument("no such command");
    if (args.size() != command->ArgCount) throw std::invalid_argument("wrong argument count");
    // One buffer sized for the longest reply serves every command; reply views its first
    // ReplyLength bytes, so zeroing the buffer below zeroes the reply too.
    std::array<uint8_t, MaxReplyLength> buffer{};
    const std::span<uint8_t> reply = std::span<uint8_t>(buffer).first(command->ReplyLength);
    const bool ok = Transact(Request(code, args), reply);
    // The link is up while replies arrive from a controller of the one compatible version. The
    // version request is what establishes that version, so it is judged by the code it brought.
    const bool versionRequest = code == kVersionCode;
    // reply[2] is read before any zeroing below; after a failed transfer it is already 0, so
    // LinkOk drops.
    const uint8_t version = versionRequest ? reply[2] : data_.Version;
    Link.LinkOk = ok && version == CompatibleVersion;
    if (!ok) ReportFailure();
    // No latch: a failed reply (or one from a controller this program does not serve) is decoded
    // as zeros at once. The version request keeps a foreign code, so that it can be named.
    if (!Link.LinkOk && !(versionRequest && ok)) buffer.fill(0);
    if (command->Decode) command->Decode(data_, args, reply);
    if (!replyOut.empty())
        std::copy_n(reply.begin(), std::min(reply.size(), replyOut.size()), replyOut.begin());
    return versionRequest ? ok : Link.LinkOk;
}

bool TDataManager::ReadVersion() { return Command(0x01); }

bool TDataManager::ReadCompileInfo() { return Command(0x02); }

bool TDataManager::ReadConfiguration() {
    bool ok = Command(0x03);
    // ok stands on the right of && so that every parameter is still read after an earlier failure.
    for (uint8_t index : ConfigParamOrder) ok = ReadParam(index) && ok;
    return ok;
}

bool TDataManager::WriteBase(uint8_t temp, uint16_t rpm, uint8_t mask, uint8_t flags) {
    const uint8_t args[] = {temp, static_cast<uint8_t>(rpm >> 8), static_cast<uint8_t>(rpm), mask, flags};
    return Command(0x04, args);
}

bool TDataManager::ReadLive() {
    bool ok = Command(0x05);
    // Command(0x06) stands first so it still runs when 0x05 failed.
    if (data_.InjCount >= 4) ok = Command(0x06) && ok;
    return ok;
}

bool TDataManager::ReadParam(uint8_t index) {
    const uint8_t args[] = {index};
    return Command(0x07, args);
}

bool TDataManager::WriteParam(uint8_t index, uint8_t value) {
    const uint8_t args[] = {index, value};
    return Command(0x08, args);
}

bool TDataManager::ReadModel() { return Command(0x10); }

bool TDataManager::WriteModel() {
    std::array<uint8_t, 20> args{};
    EncodeModel(data_, args);
    return Command(0x11, args);
}

bool TDataManager::ReadTroubleCodes() { return Command(0x13); }

bool TDataManager::ClearTroubleCodes() { return Command(0x14); }

bool TDataManager::WriteInjectorProfile() { return Command(0x15, InjectorProfileArgs); }

bool TDataManager::DiagnosticMode(uint8_t value) {
    const uint8_t args[] = {value};
    return Command(0x18, args);
}

bool TDataManager::SetWorkType(uint8_t workType) {
    const uint8_t args[] = {workType};
    const bool ok = Command(0x20, args);
    // A failed or foreign reply leaves the last acknowledged work type in place.
    if (ok) Link.WorkType = workType;
    return ok;
}

bool TDataManager::ReadStatus() { return Command(0x21); }

bool TDataManager::ReadCollector() { return Command(0x22); }

bool TDataManager::ReadMemoryWord(uint16_t address, uint16_t& value) {
    std::array<uint8_t, 7> reply{};
    const bool ok = Command(0x31, Address(address), reply);
    // The word sits at reply bytes 4 and 5, high byte first; a failed read has zeroed them, so
    // value becomes 0.
    value = static_cast<uint16_t>(reply[4] << 8 | reply[5]);
    return ok;
}

bool TDataManager::WriteMemoryWord(uint16_t address, uint16_t value) {
    const uint8_t args[] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return Command(0x32, args);
}

bool TDataManager::ReadServiceByte(uint16_t address, uint8_t& value) {
    std::array<uint8_t, 6> reply{};
    const bool ok = Command(0x33, Address(address), reply);
    value = reply[4];
    return ok;
}

bool TDataManager::WriteMemoryByte(uint16_t address, uint8_t value) {
    const uint8_t args[] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), value};
    return Command(0x34, args);
}

bool TDataManager::ReadCalibrationRpm() { return Command(0x50); }

bool TDataManager::ReadIdent(uint8_t index) {
    const uint8_t args[] = {index};
    return Command(0x53, args);
}

bool TDataManager::PollCycle(EPollKind kind) {
    Link.CycleFailed = false;
    try {
        // While the link is down the port is reopened first; failures of Close or Open are
        // swallowed so the cycle still goes on to its reads.
        if (!Link.LinkOk) {
            // The port may have gone (an adapter pulled out): reopen it, whatever that says.
            try {
                port_.Close();
                port_.Open();
            } catch (const std::exception&) {
            }
        }
        // After a failed cycle, and on the first cycle, the cycle is a reconnection instead of a
        // readings poll.
        if (Link.LastCycleFailed) {
            ReadVersion();
            // A version other than 0x13 keeps only the version, the model and the counts, via
            // ClearForeign.
            if (data_.Version != CompatibleVersion) {
                data_.ClearForeign();
                // No controller this program serves: the cycle failed even when every reply arrived.
                ReportFailure();
            } else {
                Link.JustConnected = true;
                ReadModel();
                ReadConfiguration();
                ReadIdent(0);
                ReadIdent(1);
            }
        } else if (kind == PollReadings) {
            ReadLive();
        }
        // The status read runs on status cycles whether or not this cycle reconnected.
        if (kind == PollStatus) ReadStatus();
    } catch (const std::exception&) {
        // An exception, such as a code missing from the table, ends the cycle without updating
        // LastCycleFailed or FailedCycles.
        return false;
    }
    // A failed cycle makes the next one a reconnection; a clean one resets the failure count.
    Link.LastCycleFailed = Link.CycleFailed;
    if (!Link.CycleFailed) Link.FailedCycles = 0;
    return !Link.CycleFailed;
}

bool TDataManager::CheckVersion() {
    Link.LinkOk = data_.Version == CompatibleVersion;
    return Link.LinkOk;
}

std::string TDataManager::VersionMismatchText(uint8_t version, const std::string& productVersion) {
    // Version 0x13 shows as [1.3], after the product version in its own brackets.
    return lang::Text("strInfoProgVer", "Program w wersji") + " [" + productVersion + "] " +
           lang::Text("strInfoVer", "nie obsługuje sterownika w wersji") + " [" + VersionText(version) + "]";
}

}  // namespace oxel
