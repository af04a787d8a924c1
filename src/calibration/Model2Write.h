#pragma once
// The controller's part of the Model2 write ("Zapisz" of the Model2 page): from the page's values
// into the record and out to the controller, in the order the controller expects, up to the
// option byte. The read back that follows is ReadModel2.

#include <vector>

#include "calibration/ModelPoints.h"
#include "calibration/ModelTransfers.h"

class TDataManager;

namespace calibration {

// What the Model2 page hands to the write.
struct TModel2Page {
    std::vector<TPointMs> Points;  // the chart's drawn model points, ms
    double Shift = 0.0;            // the shift text, ms: the new Offset
    TPointMs P1;                   // idle points, ms (a text that is not a number gives 0)
    TPointMs P2;
    int CorrectionPercent = 0;  // "Korekta dla banków": CorrectionMult = 1 + percent / 100
    double CorrectionOffset = 0.0;
    uint8_t CorrectionMask = 0;
    int TgasCorIndex = 0;  // list indices of "Korekta na Tgaz" and "Korekta na RPM"
    int RpmCorIndex = 0;
    uint8_t WorkPress = 0;           // the working pressure's value
    double IdleTime = 0.0;           // the idle-time text, ms
    bool WithIdlePoints = true;      // "Z punktami biegu jałowego"
    bool UseOnIdleModel = false;     // "Używaj modelu dla biegu jałowego"
    bool Adaptation = false;         // the adaptation box
    bool WizardPassedStep3 = false;  // the wizard's installation markers
    bool WizardPassedStep4 = false;
    bool CopyFlag = false;  // the model changed since the last read: the template takes it
};

struct TModel2WriteResult {
    TTransferResult Transfer;
    bool CopyConsumed = false;  // the template points were sent: the page clears its copy flag
};

// Markers bit 3: the model is kept without idle points.
inline constexpr uint16_t MarkerNoIdlePoints = 0x0008;
inline constexpr uint16_t MarkerWizardStep3 = 0x0001;
inline constexpr uint16_t MarkerWizardStep4 = 0x0002;

// The Model2 write on the record of the manager: the markers; the correction switch (before the
// variants) or the variants with their tables and the adaptation switch; the working pressure, the
// idle time and the pressure corrections; the correction activity; the template points when the
// copy flag asks; Mult and Offset; the bank correction and the model points; the idle points; the
// option byte. Stops at the first transfer the controller does not answer and names it.
TModel2WriteResult WriteModel2(TDataManager& manager, const TModel2Page& page);

}  // namespace calibration
