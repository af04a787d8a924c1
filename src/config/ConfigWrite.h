#pragma once
// Writing the controller configuration from the user's choices. The page (firmware 0x14/0x15) and
// the wizard (firmware 0x30) hand their selections over by configuration-file key; these
// functions put them into the device record by the rules of each family and run the family's
// transfer sequence (TDevData::WriteConfiguration), with the injector drive profile in front.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ZefroData.h"

class TDataManager;
class TDevData;

namespace config {

struct TConfigChoices {
    // Key -> value for every list with a selection (the stored value of the item, InjTypeName the
    // injector code, InjSW the count 3..8), every check box (0 or 1) and every number field
    // (TextToWord / TextToTicks). A list without a selection is left out.
    std::map<std::string, int32_t, std::less<>> Values;

    // Firmware 0x30 only.
    bool CapTieShown = true;       // the interrupts box is shown; when hidden CapTieEnabled is on
    int RpmCorrectionVariant = 0;  // the wizard's RPM correction variant
    // Runs the gas-temperature correction reset of the corrections (ask, TgasCorType, table) for
    // the sensor location; empty: nothing is reset.
    std::function<void(bool inFlow, bool changed)> GasTempCorrectionReset;
};

enum class EWriteOutcome {
    Written,        // every transfer succeeded (0x14/0x15: and the read-back)
    Failed,         // a transfer failed: the write stopped there (FailedStep names it)
    NotSent,        // no link, settings locked or not this family: nothing was exchanged
    MissingChoice,  // a list the write needs has no selection: nothing was exchanged
};

struct TWriteResult {
    EWriteOutcome Outcome = EWriteOutcome::NotSent;
    std::string MissingKey;   // the key of the list without a selection
    std::string FailedStep;   // the transfer that failed (command bytes and keys)
    bool ReadBackOk = false;  // 0x14/0x15: the configuration was read back after the write
};

// Lists the 0x14/0x15 write cannot do without (no default is defined for them).
bool RequiredForOldWrite(std::string_view key);
// The keys the 0x14/0x15 write takes from the page's choices, each with its rule for no choice.
std::vector<std::string_view> OldWriteRuleKeys();
// The keys the 0x14/0x15 write computes from others: InjMask from the count, InjType from the
// injector's class.
std::span<const std::string_view> OldDerivedKeys();

// Firmware 0x14/0x15, from the configuration page; ends with the read-back of the configuration.
TWriteResult WriteOldConfiguration(TDevData& dev, TDataManager& manager, const TConfigChoices& choices);
// Firmware 0x30, from the wizard.
TWriteResult WriteConfiguration30(TDevData& dev, TDataManager& manager, const TConfigChoices& choices);

// Whole number of a text field: 0 when the text is not a number, limited to 0..65535.
int32_t TextToWord(std::string_view text);
// A decimal text (comma or point) in ms as ticks of 1/187 ms, rounded; 0 when not a number,
// limited to 0..65535.
int32_t TextToTicks(std::string_view text);
// A decimal text (comma or point); 0.0 when not a number.
double TextToDouble(std::string_view text);

}  // namespace config
