// The frame and transaction layer of TDataManager: reply reading with the latch, failure
// accounting, the poll cycle with its reconnection, Connect and the bootloader probe.

#include "protocol/DataManager.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "comm/SharedPort.h"
#include "protocol/DevData.h"
#include "protocol/FamilyProfile.h"

using protocol::ECommand;

namespace {

// Bootloader probe: BC E1 E1 7E (the code twice), answered by six bytes starting with 0xBD.
constexpr uint8_t kBootProbeCode = 0xE1;
constexpr size_t kBootReplyLength = 6;
// Before a reconnection asks for the version, the line must have been quiet for this many
// character times, waiting no longer than the limit.
constexpr uint32_t kQuietCharacters = 3;
constexpr uint32_t kQuietLimitMs = 100;
// Stored trouble codes are the last eight of the sixteen bytes.
constexpr int kStoredCodesFirst = 8;

}  // namespace

TDataManager::TDataManager(TComMultiPort& port, TZefroData& data)
    : port_(port), data_(data) {}


bool TDataManager::ReadReply(uint8_t* buffer, size_t length) {
    // Latch: once the link is lost, a burst fails at once until the next reconnection.
    if (data_.FirmwareVersion != 0 && !Link.LinkOk) {
        std::fill(buffer, buffer + length, uint8_t{0});
        return false;
    }
    Link.LinkOk = protocol::ReadFrame(port_, protocol::ReplySync, std::span<uint8_t>(buffer, length));
    return Link.LinkOk;
}

bool TDataManager::ReportResult(bool ok) {
    if (ok) return false;
    if (!Link.CycleFailed) {
        Link.CycleFailed = true;
        ++Link.FailedCycles;
    }
    // One failing cycle keeps the record's values; from the second on the zeros are decoded.
    return Link.FailedCycles < 2;
}

TReply TDataManager::Transact(ECommand command, std::initializer_list<uint8_t> args) {
    return Transact(command, args.begin(), args.size());
}

TReply TDataManager::Transact(ECommand command, const uint8_t* args, size_t count) {
    const auto& spec = protocol::CommandSpec(command);
    const std::vector<uint8_t> request = protocol::BuildRequest(spec, std::span<const uint8_t>(args, count));
    port_.ExpectReply(spec.ReplyLength);
    protocol::WriteFrame(port_, request);

    TReply reply;
    reply.Ok = ReadReply(reply.Bytes.data(), spec.ReplyLength);
    if (!Link.LinkOk) reply.Bytes.fill(0);
    reply.Decode = !ReportResult(reply.Ok);
    return reply;
}

void TDataManager::Reconnect() {
    Link.RevisionKnown = true;
    Link.RevisionNewer = false;  // a flag of the previous controller must not outlive it
    port_.Close();
    port_.Open();
    // After a failure the rest of the burst went out blind, and the controller may still be
    // answering it: let the line fall quiet, so that none of those replies passes for (or spoils)
    // the version reply.
    port_.DiscardUntilQuiet(kQuietCharacters, kQuietLimitMs);
    ReadVersion();
    CheckVersion();
    if (!Link.LinkOk) return;
    Link.JustConnected = true;
    ReadLockState();
    ReadIdentification();
    // A family that checks its revision letters reads the letter again. Only a letter that arrived
    // says anything about the hardware: a failed read is no newer revision. It leaves the link
    // down, and the next cycle reconnects and asks again.
    const TFamilyProfile* profile = ProfileOf(data_.FirmwareVersion);
    if (profile && profile->LastKnownRevision != 0) {
        if (!ReadIdentByte(0)) return;
        if (!data_.RevisionLetter.empty()) {
            Link.RevisionKnown = profile->KnowsRevision(data_);
            Link.RevisionNewer = !Link.RevisionKnown;
        }
    }
    TDevData(data_, *this).ReadConfiguration();
    ReadModelBlock();
    ReadTroubleCodes();
    if (std::any_of(data_.TroubleCodes + kStoredCodesFirst, data_.TroubleCodes + TroubleCodeBytes,
                    [](uint8_t b) { return b != 0; }))
        Link.TroubleCodesPending = true;
}

bool TDataManager::PollCycle(int kind) {
    Link.CycleFailed = false;
    try {
        if (!Link.LinkOk) {
            try {
                Reconnect();
            } catch (const std::exception&) {
                // No such port, or a busy one: the device counts as absent.
                data_.FirmwareVersion = 0;
            }
            // A reconnection that leaves the link down (no port, no answer, an incompatible
            // controller) is a failed cycle, even when no single transaction failed.
            if (!Link.LinkOk) ReportResult(false);
        }
        if (!Link.LastCycleFailed) {
            switch (kind) {
                case PollMainReadings: ReadMainReadings(); break;
                case PollStatusOld: ReadStatusOld(); break;
                case PollStatus30: ReadStatus30(); break;
                default: break;
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    Link.LastCycleFailed = Link.CycleFailed;
    if (!Link.CycleFailed) Link.FailedCycles = 0;
    return !Link.LastCycleFailed;
}

bool TDataManager::Connect(int portNumber) {
    data_.FirmwareVersion = 0;
    try {
        port_.Close();
        port_.SetComDevice(static_cast<uint8_t>(portNumber));
    } catch (const std::exception&) {
        // The poll's reconnection tries the port again and counts the device as absent.
    }
    return PollCycle(PollNothing);
}

bool TDataManager::ProbeBootloader() {
    data_.BootloaderVersion = 0;
    const uint8_t code[] = {kBootProbeCode};
    protocol::WriteFrame(port_, protocol::RequestFrame(protocol::BootRequestLead, kBootProbeCode, code));
    std::array<uint8_t, kBootReplyLength> reply{};
    const bool ok = protocol::ReadFrame(port_, protocol::BootReplySync, reply);
    if (ok) data_.BootloaderVersion = reply[2];
    return ok;
}

TDataManager& DataManager() {
    static TDataManager manager(SharedPort(), ZefroData());
    return manager;
}
