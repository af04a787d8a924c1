#pragma once
// The main window's decisions that need no window: firmware family flags and the gating table,
// the tick interval, the command-line switches and the screen-size text.
// No Qt.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/FamilyProfile.h"

namespace app {

// Family flags of a firmware version code, from the gating row of its family's profile (with no
// controller, the current family's).
struct TFamilyFlags {
    bool Old = false;                           // 0x14 or 0x15
    bool F15 = false;                           // 0x15
    bool F30 = false;                           // 0x30, and also while no controller is identified (code 0)
    bool Mid = false;                           // F15 or F30
    bool Any = false;                           // Old or F30
    std::optional<EConfigPageKind> ConfigPage;  // where the family edits its configuration
};
TFamilyFlags FamilyFlagsOf(uint8_t firmwareVersion);

// The revision letter, upper-cased, compared as text with letter (an empty letter is below all).
bool RevisionAtLeast(const std::string& revision, char letter);

// When a gated control is shown or enabled.
enum class EGateRule : uint8_t { Never, Old, F30, Mid, Any, F15RevE, F30RevC, F30RevD, F30RevF };
// What the rule decides.
enum class EGateProperty : uint8_t { Visible, Enabled, VisibleEnabled };
// What else happens to a check box when the rule does not hold.
enum class EGateSide : uint8_t { None, UntickWhenOff, TickWhenOff };

struct TGateEntry {
    const char* Name;  // objectName of the control, tab sheet or menu item
    EGateProperty Property;
    EGateRule Rule;
    EGateSide Side;
};

bool GateRuleHolds(EGateRule rule, const TFamilyFlags& flags, const std::string& revision);

// The gating table, in the order it is applied.
std::span<const TGateEntry> GatingTable();

// Where the F3 shortcut belongs after gating: on the menu item of the family's configuration page.
enum class EF3Owner : uint8_t { Unchanged, WindowConfig, Configurator };
EF3Owner F3OwnerOf(const TFamilyFlags& flags);

// The interval until the next tick, in milliseconds.
int TickIntervalMs(bool linkOk, bool configurationPageShown);

// The start switches; each argument is compared upper-cased, others are ignored.
struct TStartSwitches {
    bool Offline = false;
    bool NoConnect = false;
    bool LowResolution = false;
};
TStartSwitches ParseStartSwitches(const std::vector<std::string>& args);

// The screen is too small for the window (narrower than 800 or lower than 600 pixels).
bool ScreenTooSmall(int width, int height);
// The built-in text of the low-resolution error for a language code when the language has none.
std::string LowResolutionFallback(const std::string& languageCode);

}  // namespace app
