// The frame and transaction layer of TDataManager: reply reading with the latch, failure
// accounting and the bootloader probe.

#include "protocol/DataManager.h"

#include <exception>
#include <vector>

#include "comm/SharedPort.h"

using protocol::ECommand;

namespace {

// Bootloader probe: BC E1 E1 7E (the code twice), answered by six bytes starting with 0xBD.
constexpr uint8_t kBootProbeCode = 0xE1;
constexpr size_t kBootReplyLength = 6;
constexpr const char* kBootProbeName = "BootloaderProbe";

}  // namespace

TDataManager::TDataManager(TComMultiPort& port, TZefroData& data) : port_(port), data_(data) {}

void TDataManager::TraceRequest(std::span<const uint8_t> frame, const char* command) {
    tracedCommand_ = command;
    if (trace_) trace_->AddRequest(frame, command);
}

bool TDataManager::ReadReply(uint8_t* buffer, size_t length) {
    // Latch: once the link is lost, a burst fails at once until the next reconnection.
    if (data_.FirmwareVersion != 0 && !Link.LinkOk) {
        std::fill(buffer, buffer + length, uint8_t{0});
        if (trace_) trace_->AddReply({}, tracedCommand_, protocol::ETraceVerdict::NotRead);
        return false;
    }
    const std::span<uint8_t> reply(buffer, length);
    size_t received = 0;
    const protocol::EReplyVerdict verdict =
        protocol::ReadFrameVerdict(port_, protocol::ReplySync, reply, received);
    if (trace_) trace_->AddReply(reply.first(received), tracedCommand_, protocol::TraceVerdictOf(verdict));
    if (verdict == protocol::EReplyVerdict::Checksum) std::fill(reply.begin(), reply.end(), uint8_t{0});
    Link.LinkOk = verdict == protocol::EReplyVerdict::Ok;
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
    TraceRequest(request, spec.Name);
    port_.ExpectReply(spec.ReplyLength);
    protocol::WriteFrame(port_, request);

    TReply reply;
    reply.Ok = ReadReply(reply.Bytes.data(), spec.ReplyLength);
    if (!Link.LinkOk) reply.Bytes.fill(0);
    reply.Decode = !ReportResult(reply.Ok);
    return reply;
}

bool TDataManager::ProbeBootloader() {
    data_.BootloaderVersion = 0;
    const uint8_t code[] = {kBootProbeCode};
    const std::vector<uint8_t> request =
        protocol::RequestFrame(protocol::BootRequestLead, kBootProbeCode, code);
    TraceRequest(request, kBootProbeName);
    protocol::WriteFrame(port_, request);
    std::array<uint8_t, kBootReplyLength> reply{};
    size_t received = 0;
    const protocol::EReplyVerdict verdict =
        protocol::ReadFrameVerdict(port_, protocol::BootReplySync, reply, received);
    if (trace_)
        trace_->AddReply(std::span(reply).first(received), kBootProbeName, protocol::TraceVerdictOf(verdict));
    const bool ok = verdict == protocol::EReplyVerdict::Ok;
    if (ok) data_.BootloaderVersion = reply[2];
    return ok;
}

TDataManager& DataManager() {
    static TDataManager manager(SharedPort(), ZefroData());
    static const bool traced = (manager.SetTrace(&protocol::ProtocolTrace()), true);
    (void)traced;
    return manager;
}
