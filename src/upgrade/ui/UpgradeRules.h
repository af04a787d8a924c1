#pragma once
// The upgrade start's decisions that need no window: whether the controller can be updated (the
// update query), whether the once-a-minute reminder asks, and the message of an impossible update.

#include <cstdint>
#include <string>

namespace upgradeui {

// The controller's hardware variant that takes an update ("UPDATE").
inline constexpr uint8_t kUpdateVariant = 4;
// Work states from which the application may be left: below 4 (not waiting for gas, not on gas).
inline constexpr uint8_t kFirstGasState = 4;

// What the update query read from the line.
struct TQueryRead {
    bool Answered = false;          // the application answered its version
    uint8_t Variant = 0;            // identification byte 1
    uint8_t SwitchState = 0;        // the main readings' work state
    bool BootloaderProbed = false;  // no application answer, and the bootloader probe answered
    uint8_t BootloaderVersion = 0;
};

struct TQueryDecision {
    bool Possible = false;
    bool InBootloader = false;
    bool ShowImpossible = false;  // the warning naming the controller (or the missing link)
};

TQueryDecision DecideQuery(const TQueryRead& read);

// The reminder asks when it is checked, the controller answers with the UPDATE variant and its
// revision letter (upper case) sorts before "F".
bool ReminderDue(bool checked, bool answered, uint8_t variant, const std::string& revisionLetter);

}  // namespace upgradeui
