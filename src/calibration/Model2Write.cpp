/*
 * Carries the Model2 page into the controller: each group of values is copied into the manager's
 * record and then sent by RunSteps through the step descriptors above, so a step sends whatever
 * the record holds at that moment. Each stage ends the write at the first result that is not Ok,
 * which leaves the record holding values that may not have gone out.
 */
#include "calibration/Model2Write.h"

#include <algorithm>

#include "calibration/Corrections.h"
#include "calibration/DeviceSteps.h"
#include "protocol/DataManager.h"
#include "protocol/FamilyProfile.h"

namespace calibration {

namespace {

using S = EDeviceStep;

// clang-format off
constexpr TDeviceStep kMarkers{S::WriteWordParam, 14, "Markers"};
// Read first so the CMActive bits this write leaves alone keep the controller's values.
constexpr TDeviceStep kReadCMActive{S::ReadCalParam, 74, "CMActive"};
constexpr TDeviceStep kCMActive{S::WriteCalParam, 74, "CMActive"};
constexpr TDeviceStep kTgasCorType{S::WriteByteParam, 45, "TgasCorType"};
constexpr TDeviceStep kRpmCorType{S::WriteByteParam, 46, "RPMCorType"};
constexpr TDeviceStep kReadSwitches{S::ReadByteParam, 31, "AdaptationMode"};
constexpr TDeviceStep kSwitches{S::WriteByteParam, 31, "AdaptationMode"};
constexpr TDeviceStep kWorkPress{S::WriteByteParam, 30, "WorkPress"};
constexpr TDeviceStep kIdleHotTb{S::WriteWordParam, 8, "IdleHotTb"};
constexpr TDeviceStep kTemplate0{S::WriteTemplatePoints, 0, "template points 0-9"};
constexpr TDeviceStep kTemplate1{S::WriteTemplatePoints, 1, "template points 10-19"};
constexpr TDeviceStep kMult{S::WriteCalParam, 1, "Mult"};
constexpr TDeviceStep kOffset{S::WriteCalParam, 2, "Offset"};
constexpr TDeviceStep kCorrectionMult{S::WriteCalParam, 11, "CorrectionMult"};
constexpr TDeviceStep kCorrectionOffset{S::WriteCalParam, 12, "CorrectionOffset"};
constexpr TDeviceStep kCorrectionMask{S::WriteCalParam, 13, "CorrectionMask"};
constexpr TDeviceStep kPoints0{S::WriteModelPoints, 0, "model points 0-9"};
constexpr TDeviceStep kPoints1{S::WriteModelPoints, 1, "model points 10-19"};
constexpr TDeviceStep kIdlePoints{S::WriteIdlePoints, 0, "P1X P1Y P2X P2Y"};
constexpr TDeviceStep kOptionByte{S::WriteByteParam, 37, "UseOnIdleModel"};
// clang-format on

template <typename T>
void SetBits(T& value, T bits, bool on) {
    // The cast brings the promoted result of | or & back to T.
    value = static_cast<T>(on ? value | bits : value & ~bits);
}

// A list index as the variant it selects (no selection: no variant).
uint8_t VariantOf(int index) { return static_cast<uint8_t>(std::clamp(index + 1, 0, 255)); }

// The installation markers and the correction settings.
TTransferResult SendMarkersAndCorrections(TDataManager& manager, const TModel2Page& page) {
    TZefroData& data = manager.Data();
    // The wizard bits are only ever set here, never cleared.
    SetBits(data.Markers, MarkerNoIdlePoints, !page.WithIdlePoints);
    if (page.WizardPassedStep3) data.Markers |= MarkerWizardStep3;
    if (page.WizardPassedStep4) data.Markers |= MarkerWizardStep4;
    if (TTransferResult r = RunSteps(manager, {kMarkers}); !r.Ok) return r;

    // Without variants only ActiveRpm changes: index 0 is "BRAK", and any later index sets it.
    if (!HasFeature(data, EFeature::CorrectionVariants)) {
        // Only the RPM correction's switch: the list offers "BRAK" and "Standard".
        if (TTransferResult r = RunSteps(manager, {kReadCMActive}); !r.Ok) return r;
        SetBits(data.CMActive, ActiveRpm, page.RpmCorIndex > 0);
        return RunSteps(manager, {kCMActive});
    }
    // No selection (-1) sends 0, the first entry 1.
    data.TgasCorType = VariantOf(page.TgasCorIndex);
    data.RPMCorType = VariantOf(page.RpmCorIndex);
    if (TTransferResult r = RunSteps(manager, {kTgasCorType, kRpmCorType}); !r.Ok) return r;
    if (TTransferResult r = SendGasTempVariant(manager); !r.Ok) return r;
    if (TTransferResult r = SendRpmVariant(manager); !r.Ok) return r;

    // Only the template model has the adaptation switch; without it this stage succeeds here.
    if (!HasFeature(data, EFeature::TemplateModel)) return {};
    if (TTransferResult r = RunSteps(manager, {kReadSwitches}); !r.Ok) return r;
    data.AdaptationMode = page.Adaptation ? 1 : 0;
    // The byte as read, its adaptation bit from the box.
    return RunSteps(manager, {kSwitches});
}

}  // namespace

TModel2WriteResult WriteModel2(TDataManager& manager, const TModel2Page& page) {
    TZefroData& data = manager.Data();
    TModel2WriteResult result;
    // On success Transfer ends up holding the last step's result, on failure the one that stopped
    // the write.
    const auto failed = [&](const TTransferResult& r) {
        result.Transfer = r;
        return !r.Ok;
    };

    if (failed(SendMarkersAndCorrections(manager, page))) return result;

    data.WorkPress = page.WorkPress;
    data.IdleHotTb = static_cast<uint16_t>(MsToTicks(page.IdleTime));
    if (failed(RunSteps(manager, {kWorkPress, kIdleHotTb}))) return result;
    if (failed(SendPressureCorrections(manager))) return result;

    // Keeps the gas-temperature and RPM bits the record holds, adds gas pressure and clears every
    // other bit.
    data.CMActive = static_cast<uint8_t>(ActiveGasPressure | (data.CMActive & (ActiveGasTemp | ActiveRpm)));
    if (failed(RunSteps(manager, {kCMActive}))) return result;

    // Composed into a copy first, since ComposePointSet reads the stored points it replaces.
    const TModelPointSet points = ComposePointSet(page.Points, data.ModelPoints);
    std::copy(points.begin(), points.end(), std::begin(data.ModelPoints));
    // CopyConsumed is set only after both template pages were answered.
    if (page.CopyFlag && HasFeature(data, EFeature::TemplateModel)) {
        std::copy(points.begin(), points.end(), std::begin(data.TemplatePoints));
        if (failed(RunSteps(manager, {kTemplate0, kTemplate1}))) return result;
        result.CopyConsumed = true;
    }

    data.Offset = page.Shift;
    // Offset goes first because the slope is fitted about it, from the drawn page points only: (1,
    // 2) and (3, 4) with Shift 1 give (6 - 2) / 4 = 1.0.
    data.Mult = CalculateMult(page.Points, data.Offset);
    if (failed(RunSteps(manager, {kMult, kOffset}))) return result;

    // 10 percent gives 1.1, -5 gives 0.95.
    data.CorrectionMult = 1.0 + page.CorrectionPercent / 100.0;
    data.CorrectionOffset = page.CorrectionOffset;
    data.CorrectionMask = page.CorrectionMask;
    if (failed(RunSteps(manager, {kCorrectionMult, kCorrectionOffset, kCorrectionMask, kPoints0, kPoints1})))
        return result;

    data.P1X = page.P1.X;
    data.P1Y = page.P1.Y;
    data.P2X = page.P2.X;
    data.P2Y = page.P2.Y;
    if (failed(RunSteps(manager, {kIdlePoints}))) return result;

    data.UseOnIdleModel = page.UseOnIdleModel ? 1 : 0;
    // The last result is recorded as it is; the write returns the same way whether it was answered
    // or not.
    failed(RunSteps(manager, {kOptionByte}));
    return result;
}

}  // namespace calibration
