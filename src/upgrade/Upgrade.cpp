#include "upgrade/Upgrade.h"

namespace upgrade {

std::optional<TUpgradeFile> ParseUpgradeFile(std::span<const uint8_t>, std::string& message) {
    message = "Incompatible file format";
    return std::nullopt;
}

std::optional<TUpgradeFile> ReadUpgradeFile(const std::filesystem::path& path, std::string& message) {
    (void)path;
    message = "Incompatible file format";
    return std::nullopt;
}

void ResetTexts() {}
void SetInBootloader(bool) {}
TUpgraderView View() { return {}; }

TUpgradeResult ConnectToBootloader(TComMultiPort&, const TUpgradeHooks&) { return {}; }
TUpgradeResult OfferFile(TComMultiPort&, const TUpgradeFile&, const TUpgradeHooks&) { return {}; }
TUpgradeResult RunUpdate(TComMultiPort&, const TUpgradeFile&, const TUpgradeHooks&, bool) { return {}; }
void LeaveBootloader(TComMultiPort&, const TUpgradeHooks&) {}

}  // namespace upgrade
