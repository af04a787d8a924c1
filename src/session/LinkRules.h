#pragma once
// How the link's state reads to the user: the status notices and the lock classification.

#include <cstdint>
#include <functional>
#include <string>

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

// The version-mismatch message (caption: the text of "strInfoVerTitle"): this program's product
// version and the controller's version code, with the current language's texts.
std::string VersionMismatchText(const std::function<std::string(const std::string& key)>& text,
                                const std::string& productVersion, const std::string& deviceCode);

}  // namespace session
