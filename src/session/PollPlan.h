#pragma once
// What a tick reads beyond the connection, by the page and sheet the window shows: one row of a
// table per page or sheet, so the reads of every page are decided in one place.

#include <cstdint>
#include <string_view>

#include "diagnostics/AdvancedDiagnostics.h"

namespace session {

// The page's own reads after a successful poll.
enum class EPageReads : uint8_t {
    None,
    Readings,  // the readings page: colour and pressure values, the computed-gas flag, the loads
    Advanced,  // the advanced diagnostics sheet: colour and pressure values, the sheet's values
};

struct TPollPlan {
    // The configuration page: the readings poll runs but counts as not succeeded, so no page
    // refresh and no oscilloscope sample follow.
    bool ConfigurationPage = false;
    // The wizard outside its verification and autocalibration steps: an empty poll first.
    bool EmptyPollFirst = false;
    // The autocalibration and map sheets: the calibration speed after the manifold pressure.
    bool CalibrationSpeed = false;
    // The oscilloscope samples (its measurement runs): the manifold pressure again.
    bool OscilloscopeSample = false;
    EPageReads Reads = EPageReads::None;
};

// The plan of the visible page: the main page's sheet name, the inner sheet of the calibration or
// diagnostics page, the wizard's shown step (empty when none). Pages without a row read nothing.
TPollPlan PlanFor(std::string_view page, std::string_view sheet, std::string_view wizardStep);

// What the readings page reads besides the record on each refresh.
struct TPageValues {
    uint16_t Value33 = 0;  // read-only value 33 (firmware 0x30): the colour rules' nominal reference
    uint16_t Value13 = 0;  // read-only values 13 and 15: the system pressure of sensors other than 1
    uint16_t Value15 = 0;
    bool ComputedGas = false;  // configuration byte 24 is 1: gas times from the model
    bool LoadsRead = false;    // the engine turns: the overload values were read
    uint16_t Value9 = 0;       // petrol overload mask
    uint16_t Value10 = 0;      // gas overload mask
    uint16_t Value31 = 0;      // engine load (firmware 0x30)
    // The advanced diagnostics sheet's values.
    diagnostics::TAdvancedValues Advanced;
};

}  // namespace session
