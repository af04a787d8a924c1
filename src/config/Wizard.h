#pragma once
// The configuration wizard's own rules (firmware 0x30), without windows: its pages, which
// navigation buttons a page allows, the progress it records in the controller's markers, the page
// it starts on, and the item a return-to-petrol list takes when its box is ticked with nothing
// chosen.

#include <cstdint>
#include <string>

namespace config {

enum class EWizardPage : uint8_t { Engine, GasElements, Switching, Advanced, Verify, AutoCal, Finish };
inline constexpr int WizardPageCount = 7;
inline constexpr int WizardLastPage = WizardPageCount - 1;

struct TWizardButtons {
    bool Prev = false;   // "WSTECZ"
    bool Next = false;   // "DALEJ"
    bool Read = false;   // "ODCZYTAJ"
    bool Write = false;  // "ZAPISZ"
};
TWizardButtons WizardButtons(int page);

// "(%d/%d)": the page number and the page count.
std::string WizardPageCounter(int page);

// The controller's markers with the wizard's progress: bit 0 beyond page 3, bit 1 beyond page 4.
uint16_t WizardMarkers(uint16_t markers, int wizardLevel);

// The page shown at start: the autocalibration when the configuration was verified (bit 1) and no
// autocalibration was completed (bit 2); otherwise the page as it is, limited to the level.
int WizardStartPage(uint16_t markers, int page, int wizardLevel);

// "DALEJ" from page: the level it raises the wizard to (the next tab becomes visible).
int WizardLevelAfterNext(int page, int wizardLevel);

// The closing page's labels: the warning without a completed autocalibration, else the three
// closing labels.
inline bool AutocalDone(uint16_t markers) { return (markers & 0x0004) != 0; }

// Which row a return-to-petrol list takes when its box is ticked and it has none.
enum class EDefaultRow : uint8_t { First, Last };

}  // namespace config
