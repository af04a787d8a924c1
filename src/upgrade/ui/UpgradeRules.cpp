#include "upgrade/ui/UpgradeRules.h"

#include <cctype>

namespace upgradeui {

TQueryDecision DecideQuery(const TQueryRead& read) {
    TQueryDecision d;
    d.Possible = read.Answered && read.Variant == kUpdateVariant;
    d.InBootloader = !read.Answered && read.BootloaderProbed && read.BootloaderVersion != 0;
    d.Possible = d.Possible || d.InBootloader;
    d.ShowImpossible = !d.Possible;
    // Only the application can be sent into its bootloader, and not while it runs on gas.
    if (!d.InBootloader) d.Possible = d.Possible && read.SwitchState < kFirstGasState;
    return d;
}

bool ReminderDue(bool checked, bool answered, uint8_t variant, const std::string& revisionLetter) {
    if (!checked || !answered || variant != kUpdateVariant) return false;
    std::string upper = revisionLetter;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return upper < "F";
}

}  // namespace upgradeui
