#pragma once
// How the link's state reads to the user: the status notices and the lock classification.

#include <cstdint>

namespace session {

// How the lock state reads.
enum class ELock : uint8_t { Editable, Locked, NoInformation };
// notConnected: the "device not connected" notice is shown.
ELock ClassifyLock(uint8_t lockState, bool notConnected);

// The status notices.
struct TStatusNotices {
    bool VersionMismatch = false;  // PnlStatusVer
    bool NotConnected = false;     // PnlStatus
};
TStatusNotices StatusNoticesOf(uint8_t firmwareVersion, bool versionCheckOk, bool linkOk);

}  // namespace session
