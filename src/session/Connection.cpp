#include "session/Connection.h"

#include <algorithm>
#include <exception>

#include "comm/ComMultiPort.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "protocol/FamilyProfile.h"

namespace session {
namespace {

// Before a reconnection asks for the version, the line must have been quiet for this many
// character times, waiting no longer than the limit.
constexpr uint32_t kQuietCharacters = 3;
constexpr uint32_t kQuietLimitMs = 100;
// Stored trouble codes are the last eight of the sixteen bytes.
constexpr int kStoredCodesFirst = 8;

}  // namespace

void Reconnect(TDataManager& m) {
    TLinkState& link = m.Link;
    TZefroData& data = m.Data();
    TComMultiPort& port = m.Port();
    link.RevisionKnown = true;
    link.RevisionNewer = false;  // a flag of the previous controller must not outlive it
    port.Close();
    port.Open();
    // After a failure the rest of the burst went out blind, and the controller may still be
    // answering it: let the line fall quiet, so that none of those replies passes for (or spoils)
    // the version reply.
    port.DiscardUntilQuiet(kQuietCharacters, kQuietLimitMs);
    m.ReadVersion();
    m.CheckVersion();
    if (!link.LinkOk) return;
    link.JustConnected = true;
    m.ReadLockState();
    m.ReadIdentification();
    // A family that checks its revision letters reads the letter again. Only a letter that arrived
    // says anything about the hardware: a failed read is no newer revision. It leaves the link
    // down, and the next cycle reconnects and asks again.
    const TFamilyProfile* profile = ProfileOf(data.FirmwareVersion);
    if (profile && profile->LastKnownRevision != 0) {
        if (!m.ReadIdentByte(0)) return;
        if (!data.RevisionLetter.empty()) {
            link.RevisionKnown = profile->KnowsRevision(data);
            link.RevisionNewer = !link.RevisionKnown;
        }
    }
    TDevData(data, m).ReadConfiguration();
    m.ReadModelBlock();
    m.ReadTroubleCodes();
    if (std::any_of(data.TroubleCodes + kStoredCodesFirst, data.TroubleCodes + TroubleCodeBytes,
                    [](uint8_t b) { return b != 0; }))
        link.TroubleCodesPending = true;
}

bool PollCycle(TDataManager& m, int kind) {
    TLinkState& link = m.Link;
    link.CycleFailed = false;
    try {
        if (!link.LinkOk) {
            try {
                Reconnect(m);
            } catch (const std::exception&) {
                // No such port, or a busy one: the device counts as absent.
                m.Data().FirmwareVersion = 0;
            }
            // A reconnection that leaves the link down (no port, no answer, an incompatible
            // controller) is a failed cycle, even when no single transaction failed.
            if (!link.LinkOk) m.ReportResult(false);
        }
        if (!link.LastCycleFailed) {
            switch (kind) {
                case PollMainReadings: m.ReadMainReadings(); break;
                case PollStatusOld: m.ReadStatusOld(); break;
                case PollStatus30: m.ReadStatus30(); break;
                default: break;
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    link.LastCycleFailed = link.CycleFailed;
    if (!link.CycleFailed) link.FailedCycles = 0;
    return !link.LastCycleFailed;
}

bool Connect(TDataManager& m, int portNumber) {
    m.Data().FirmwareVersion = 0;
    try {
        m.Port().Close();
        m.Port().SetComDevice(static_cast<uint8_t>(portNumber));
    } catch (const std::exception&) {
        // The poll's reconnection tries the port again and counts the device as absent.
    }
    return PollCycle(m, PollNothing);
}

}  // namespace session
