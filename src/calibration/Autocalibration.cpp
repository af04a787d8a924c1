/*
 * Follows the controller-run idle autocalibration from the program's side: pure view functions
 * turn status-block bytes into what the page shows, and device sequences drive the run through a
 * TDataManager. For family 30 a run is PrepareAutocal30 (markers, adaptation off, idle time), then
 * StartAutocal30, then AutocalView on each poll until an event appears, then EndAutocal and
 * WriteConfigurationAsHeld. Family 14/15 uses OldAutocalView instead. NozzleDiagnostic and its two
 * text forms describe the line through the recommended offset and the mean of two idle points.
 */
#include "calibration/Autocalibration.h"

#include <algorithm>
#include <cstdio>

#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"

namespace calibration {
namespace {

constexpr uint8_t kAdaptationParam = 31;
constexpr uint8_t kAdaptationBit = 0x40;
constexpr uint8_t kMarkersParam = 14;
constexpr uint8_t kIdleTimeParam = 8;
constexpr uint8_t kAutocalIdentItem = 5;
constexpr double kTicksPerMs = 187.0;

// Controller states of family 14/15.
constexpr uint8_t kOldReducerCold = 1;
constexpr uint8_t kOldFinished = 7;
constexpr uint8_t kOldError = 8;

// Controller states of family 30.
enum : uint8_t {
    kWaitStart = 0,
    kArmed = 1,
    kWaitLoad = 2,
    kWaitConditions = 3,
    kProgressFirst = 4,
    kProgressLast = 8,
    kFinished = 9,
    kError = 10,
    kNozzleVerdict = 11,
};

}  // namespace

// Both must hold: a set flag with work type 0 or 2 counts as not running.
bool AutocalRunning(bool flag, uint8_t workType) {
    return flag && (workType == WorkTypeAutocal || workType == WorkTypeAutocalStart ||
                    workType == WorkTypeAutocalContinue);
}

// Example: state 7 at step 12 gives Progress 12 and Succeeded without maps; state 3 at step 25
// gives Progress 19, Succeeded and OfferMaps.
TOldAutocalView OldAutocalView(uint8_t state, uint8_t step) {
    TOldAutocalView v;
    v.Progress = std::min<int>(step, OldAutocalSteps);
    v.ReducerCold = state == kOldReducerCold;
    const bool fullCount = step >= OldAutocalSteps;
    // Below the full count only states 7 and 8 end the run; otherwise End stays Running.
    if (!fullCount && state != kOldFinished && state != kOldError) return v;
    v.End = state == kOldError ? EOldAutocalEnd::Failed : EOldAutocalEnd::Succeeded;
    v.OfferMaps = fullCount && state != kOldError;
    return v;
}

// Example: InjSW 2 gives WithoutLoad 12 and WithLoad 9.
TAutocalGauges AutocalGauges(uint8_t injSW) { return {4 * injSW + 4, 4 * injSW + 1}; }

TAutocalView AutocalView(const TZefroData& data) {
    TAutocalView v;
    const uint8_t state = data.CalState;
    const uint8_t phase = data.CalByte;
    const TAutocalGauges gauges = AutocalGauges(data.InjSW);
    const double first = data.CalTimeA / kTicksPerMs;
    const double second = data.CalTimeB / kTicksPerMs;
    // snprintf truncates the line rather than overflowing if the values are unusually wide.
    char line[96];
    // Example: phase 1, state 5, progress 40, InjSW 2, CalTimeA 935 and CalTimeB 1122 ticks give
    // "1:5:40/12/9 (6.00-5.00=1.00)".
    std::snprintf(line, sizeof line, "%d:%d:%d/%d/%d (%.2f-%.2f=%.2f)", phase, state, data.CalProgress,
                  gauges.WithoutLoad, gauges.WithLoad, second, first, second - first);
    v.StepLine = line;
    v.Progress = data.CalProgress;
    const auto show = [&v](EAutocalStep step) {
        v.StepKnown = true;
        v.Step = step;
    };
    switch (state) {
        case kWaitStart:
        case kArmed: show(EAutocalStep::Start); break;
        case kWaitLoad: show(EAutocalStep::WaitLoad); break;
        case kWaitConditions: show(EAutocalStep::WaitConditions); break;
        case kFinished: v.Event = EAutocalEvent::Finished; break;
        case kError: v.Event = EAutocalEvent::Failed; break;
        case kNozzleVerdict: v.Event = EAutocalEvent::NozzleVerdict; break;
        default:
            // States 4 to 8 show a progress step only for phase 1 or 2; any other phase, and any
            // unlisted state, leaves StepKnown false so the page keeps its step.
            if (state < kProgressFirst || state > kProgressLast) break;
            if (phase == 1) show(EAutocalStep::ProgressWithoutLoad);
            if (phase == 2) show(EAutocalStep::ProgressWithLoad);
            break;
    }
    return v;
}

bool SetAdaptation(TDataManager& manager, bool on) {
    TZefroData& data = manager.Data();
    // The byte is read before the link check so that the write keeps every other bit as the
    // controller holds it; the write goes out only if that read left the link up.
    const uint8_t switches = manager.ReadByteParam(kAdaptationParam);
    if (!manager.Link.LinkOk) return false;
    data.AdaptationMode = on ? 1 : 0;
    // Example: switches 0x05 with on gives 0x45; 0x45 with off gives 0x05.
    const auto value = static_cast<uint8_t>(on ? switches | kAdaptationBit : switches & ~kAdaptationBit);
    return manager.WriteByteParam(kAdaptationParam, value);
}

bool SendMarkers(TDataManager& manager, uint16_t set, uint16_t clear) {
    TZefroData& data = manager.Data();
    // clear is applied last, so it wins over both set and the wizard bits; e.g. Markers 0x0004
    // with clear 0x0004 becomes 0x0003. The record keeps the new value even if the write fails.
    data.Markers = static_cast<uint16_t>((data.Markers | MarkerWizardBits | set) & ~clear);
    return manager.WriteWordParam(kMarkersParam, static_cast<int16_t>(data.Markers));
}

bool PrepareAutocal30(TDataManager& manager, uint16_t idleHotTb) {
    // Each step runs only if the previous one succeeded; a failure leaves the later ones unsent.
    if (!SendMarkers(manager, 0, MarkerAutocalDone)) return false;
    if (!SetAdaptation(manager, false)) return false;
    manager.Data().IdleHotTb = idleHotTb;
    return manager.WriteWordParam(kIdleTimeParam, static_cast<int16_t>(idleHotTb));
}

bool StartAutocal30(TDataManager& manager) {
    if (!manager.SwitchFuel(WorkTypeAutocal)) return false;
    // State 0 maps to the Start step in AutocalView, so the page does not show a stale state from
    // an earlier run before the next poll.
    manager.Data().CalState = kWaitStart;
    const bool started = manager.SwitchFuel(WorkTypeAutocalStart);
    // The re-read runs whether or not work type 6 was accepted, and its result is not used.
    manager.ReadIdentByte(kAutocalIdentItem);
    return started;
}

void EndAutocal(TDataManager& manager) {
    manager.SwitchFuel(WorkTypeNormal);
    manager.ReadIdentByte(kAutocalIdentItem);
}

bool WriteConfigurationAsHeld(TDataManager& manager) {
    TZefroData& data = manager.Data();
    TDevData dev(data, manager);
    if (!dev.ReadConfiguration()) return false;
    if (const protocol::TValueList* speeds = protocol::ValueListOf("RPM");
        speeds && speeds->CompareBits > 0) {
        // Example: CompareBits 8 gives mask 0xFF; a read-back RPM of 0x34 matches the item 0x1234,
        // and the first matching item's full value is sent. With no match the read value stays.
        const uint32_t mask = (1u << speeds->CompareBits) - 1;
        for (const protocol::TListItem& item : speeds->Items)
            if ((static_cast<uint32_t>(item.Value) & mask) == (data.RPM & mask)) {
                data.RPM = static_cast<uint16_t>(item.Value);
                break;
            }
    }
    return dev.WriteConfiguration();
}

TNozzleDiagnostic NozzleDiagnostic(const TPointMs& p1, const TPointMs& p2, double recommendedOffset) {
    TNozzleDiagnostic n;
    n.P1 = p1;
    n.P2 = p2;
    n.P0 = {0.0, recommendedOffset};
    n.PS = {(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2};
    // P0.X is 0, so A is the slope from P0 to PS and B comes out equal to P0.Y. Example: P1 (2;4),
    // P2 (4;6), offset 1 give PS (3;5), A 1.33, B 1. A PS at X 0 gives A 0.
    n.A = n.PS.X == 0 ? 0.0 : (n.PS.Y - n.P0.Y) / n.PS.X;
    n.B = n.P0.Y - n.A * n.P0.X;
    return n;
}

std::string NozzleDiagnosticText(const TNozzleDiagnostic& n) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Skopiowa do schowka?\r\n\r\nP1=(%.2f;%.2f) P2=(%.2f;%.2f) P0=(%.2f;%.2f) PS=(%.2f;%.2f) "
                  "a=%.2f b=%.2f",
                  n.P1.X, n.P1.Y, n.P2.X, n.P2.Y, n.P0.X, n.P0.Y, n.PS.X, n.PS.Y, n.A, n.B);
    return text;
}

std::string NozzleDiagnosticClipboard(const TNozzleDiagnostic& n) {
    char text[256];
    // Three decimals here against two in the question's text, so the clipboard keeps more
    // precision.
    std::snprintf(text, sizeof text, "%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f", n.P1.X,
                  n.P1.Y, n.P2.X, n.P2.Y, n.P0.X, n.P0.Y, n.PS.X, n.PS.Y, n.A, n.B);
    return text;
}

}  // namespace calibration
