#pragma once
// The idle autocalibration as the program follows it. The controller runs the procedure; the
// program starts and stops it with work types, reads its progress from the status block and
// decides from it what the page shows and when the run is over. Family 14/15 runs one phase of 19
// steps; family 30 runs without and then with an electrical load and reports idle points from
// which the program builds the model.

#include <cstdint>
#include <string>

#include "calibration/ModelPoints.h"
#include "protocol/ZefroData.h"

class TDataManager;

namespace calibration {

// Work types (the fuel-switch command's mode byte) of the procedure.
inline constexpr uint8_t WorkTypeNormal = 0;           // ends the procedure
inline constexpr uint8_t WorkTypeGas = 2;              // switch to gas
inline constexpr uint8_t WorkTypeAutocal = 3;          // autocalibration
inline constexpr uint8_t WorkTypeAutocalStart = 6;     // family 30: starts the phase without load
inline constexpr uint8_t WorkTypeAutocalContinue = 7;  // family 30: continues with the load on

// Whether the procedure runs: the calibration logic's flag with one of its work types.
bool AutocalRunning(bool flag, uint8_t workType);

// ---- Family 14/15

inline constexpr int OldAutocalSteps = 19;  // the progress bar's maximum

enum class EOldAutocalEnd : uint8_t {
    Running,
    Succeeded,  // "strCalInfo_OK"
    Failed,     // the controller's error state: "strCalInfo_ERR"
};

struct TOldAutocalView {
    int Progress = 0;          // the progress bar
    bool ReducerCold = false;  // "TEMP. REDUKTORA" "< 50 °C"
    EOldAutocalEnd End = EOldAutocalEnd::Running;
    bool OfferMaps = false;  // ended with the full step count: offer the map collection
};
TOldAutocalView OldAutocalView(uint8_t state, uint8_t step);

// ---- Family 30

enum class EAutocalStep : uint8_t {
    Start,
    WaitConditions,
    ProgressWithoutLoad,
    WaitLoad,
    ProgressWithLoad,
    Result,
};

enum class EAutocalEvent : uint8_t {
    None,
    Finished,       // state 9: the model from the idle points, then the writes
    Failed,         // state 10: the controller gave up
    NozzleVerdict,  // state 11: finished; the nozzle verdict decides whether the model is built
};

struct TAutocalGauges {
    int WithoutLoad = 0;  // 4 x InjSW + 4
    int WithLoad = 0;     // 4 x InjSW + 1
};
TAutocalGauges AutocalGauges(uint8_t injSW);

struct TAutocalView {
    bool StepKnown = false;  // false: the shown step stays as it is
    EAutocalStep Step = EAutocalStep::Start;
    int Progress = 0;  // the shown gauge's position
    EAutocalEvent Event = EAutocalEvent::None;
    std::string StepLine;  // phase:state:step/gauges (second time - first time = difference)
};
// What the status block of the record says, for InjSW active injectors.
TAutocalView AutocalView(const TZefroData& data);

// The idle points measured by the run: the status block's phase byte (1 without load only).
inline int MeasuredIdlePoints(const TZefroData& data) { return data.CalByte; }

// ---- Device sequences (on the link thread)

// Byte parameter 31 read into the record, the adaptation bit set or cleared, written back.
bool SetAdaptation(TDataManager& manager, bool on);

// Family 30: the markers with the wizard's progress bits 0 and 1 set, then bits set and cleared as
// asked, sent as word parameter 14; the record keeps them.
inline constexpr uint16_t MarkerWizardBits = 0x0003;
inline constexpr uint16_t MarkerAutocalDone = 0x0004;
bool SendMarkers(TDataManager& manager, uint16_t set, uint16_t clear);

// Family 30 start after the idle time was captured: the markers without "autocalibration done",
// adaptation off, the idle time sent (word parameter 8; the record keeps it).
bool PrepareAutocal30(TDataManager& manager, uint16_t idleHotTb);
// Family 30 start proper: work type 3, the state taken as 0, work type 6; identification item 5 is
// read again so that the next poll sees the run.
bool StartAutocal30(TDataManager& manager);
// The end of a run: work type 0 and identification item 5 read again.
void EndAutocal(TDataManager& manager);

// The configuration as the controller holds it, read and written back (the wizard's write at the
// end of a run). Lists whose items read back on fewer bits than they hold (the switch speed) send
// the full value of the item that matches. False when the read or the write failed.
bool WriteConfigurationAsHeld(TDataManager& manager);

// ---- Nozzle diagnostic ("DYSZE")

struct TNozzleDiagnostic {
    TPointMs P1, P2;
    TPointMs P0;  // (0, the injector's recommended offset)
    TPointMs PS;  // the mean of P1 and P2
    double A = 0.0;
    double B = 0.0;
};
TNozzleDiagnostic NozzleDiagnostic(const TPointMs& p1, const TPointMs& p2, double recommendedOffset);
// The question's text and what goes on the clipboard (the ten values, TAB separated).
std::string NozzleDiagnosticText(const TNozzleDiagnostic& n);
std::string NozzleDiagnosticClipboard(const TNozzleDiagnostic& n);

}  // namespace calibration
