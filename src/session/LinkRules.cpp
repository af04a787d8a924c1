/*
 * Turns the link's raw state into what the user sees: how the lock state reads, which status
 * notices show, and the version-mismatch message text.
 */
#include "session/LinkRules.h"

#include "protocol/ZefroData.h"

namespace session {

ELock ClassifyLock(uint8_t lockState, bool notConnected) {
    switch (lockState) {
        case LockStateUnlocked: return ELock::Editable;
        case LockStateLocked: return ELock::Locked;
        // TSession::ApplyLockState zeroes the lock byte before reading it, so zero means no state
        // arrived.
        case 0x00: return ELock::NoInformation;
        default: return notConnected ? ELock::NoInformation : ELock::Editable;
    }
}

TStatusNotices StatusNoticesOf(uint8_t firmwareVersion, bool versionCheckOk, bool linkOk) {
    TStatusNotices n;
    n.VersionMismatch = firmwareVersion != 0 && !versionCheckOk;
    // A mismatched but answering controller counts as connected even with the link down; firmware
    // version 0 always reads as not connected.
    n.NotConnected = !((n.VersionMismatch || linkOk) && firmwareVersion != 0);
    return n;
}

std::string VersionMismatchText(const std::function<std::string(const std::string& key)>& text,
                                const std::string& productVersion, const std::string& deviceCode) {
    return text("strInfoProgVer") + " [" + productVersion + "] " + text("strInfoVer") + " [" + deviceCode +
           "]";
}

}  // namespace session
