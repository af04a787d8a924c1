#pragma once
// Putting a controller back into its factory state, one procedure per firmware family, run on the
// link thread with polling paused. Each fills the device record with the family's factory values
// and sends them the way the pages do (configuration, level sensor, model, corrections, maps),
// then clears the trouble codes, asks for the lock state and writes the controller's memory cells
// of injector drive profiles and level thresholds. No step waits for the one before: a transfer
// the controller does not confirm is noted and the procedure goes on, so the result names every
// part that did not arrive. The confirmation question and the refresh of the pages are the
// caller's.

#include <cstdint>
#include <string>
#include <vector>

#include "calibration/MapTransfers.h"
#include "calibration/ModelSettings.h"

class TDataManager;
class TDevData;

namespace config {

// What the windows decide for the factory settings.
struct TFactoryChoices {
    // Items of the injector-count list as the hardware offers them (CountItemsForHardware); the
    // factory count is the last one. 0: an empty list (0x30: InjSW and InjMask 0; 0x14/0x15: the
    // configuration write is refused for want of a count).
    int CountListItems = 0;
    // 0x14/0x15: the code of the first item of the page's injector list.
    uint8_t FirstInjectorCode = 0;
    // 0x30: the wizard's box "Pomiar z przerwaniami" (flags B bit 7).
    bool CapTieEnabled = false;
    // 0x30: the last autocalibration reported one idle point (the model's nozzle advice).
    bool OneIdlePoint = false;
    // 0x30: the map page's "MapG3" is ticked and shown (the map read takes the second table).
    bool SecondStoredTable = false;
};

// Pages the caller refreshes from the record afterwards.
enum EFactoryRefresh : uint32_t {
    RefreshConfiguration = 1u << 0,  // 0x14/0x15: the configuration page (the reset menu reads it again)
    RefreshWizard = 1u << 1,         // 0x30: the wizard from the record, its tabs up to step 6
    RefreshModel = 1u << 2,          // the model sheet of the family (Model1Fields / the record)
    RefreshCorrections = 1u << 3,    // 0x30: the correction sheets from the record
    RefreshMaps = 1u << 4,           // the map sheet (0x30: Maps, the range list at MapRPMRange)
    RefreshLevelSensor = 1u << 5,    // PanelLED and the thresholds of the record
    RefreshLockState = 1u << 6,      // LockState as the controller answered it
};

struct TFactoryResult {
    bool Ran = false;                   // false: not this family, or no link; nothing was sent
    std::vector<std::string> Failed;    // every transfer not confirmed, in order ("08 1E WorkPress")
    std::string MissingKey;             // 0x14/0x15: the list the configuration write missed
    uint32_t Refresh = 0;               // EFactoryRefresh bits
    calibration::TModel1Fields Model1;  // 0x14/0x15: the model page's fields as written
    calibration::TMapRead Maps;         // 0x30: the map read after clearing
    const char* AdviceKey = "";         // 0x30: the nozzle advice after the model's read-back

    bool Ok() const { return Ran && Failed.empty() && MissingKey.empty(); }
};

// The factory count: the count of the last item of a list of that many items (2, 3, 4, 5 items ->
// 4, 5, 6, 8); 0 for an empty list.
uint8_t FactoryInjectorCount(int countListItems);
// The factory injector of a current-family controller, by its IdentByte4.
uint8_t FactoryInjector30(uint8_t identByte4);

// Firmware 0x14/0x15: the configuration page's factory values and its write (with the read-back),
// the level sensor, the Model1 standard model, both map counts cleared, the trouble codes cleared,
// the lock state, and the memory cells with the five cells of this family. While the settings are
// locked only the lock state and the memory cells go out.
TFactoryResult WriteDefaultConfiguration145(TDevData& dev, TDataManager& manager,
                                            const TFactoryChoices& choices);
// Firmware 0x30: the level sensor, the record's factory values sent parameter by parameter with the
// working pressure's and the gas sensor's corrections on the way, the block, the later revisions'
// parameters, the markers, the maps cleared and read with the collection range, the standard model,
// the corrections, the injector table, the trouble codes, the lock state and the memory cells.
// While the settings are locked the level sensor, corrections, maps, model, injector table and
// trouble codes are left out.
TFactoryResult WriteDefaultConfiguration30(TDevData& dev, TDataManager& manager,
                                           const TFactoryChoices& choices);

}  // namespace config
