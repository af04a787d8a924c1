/*
 * Suggests a nozzle diameter from engine power, works out the petrol injection system a controller
 * uses, formats injector assignment words and captures the hot-idle petrol injection time.
 * Detection and capture act through TDataManager and return nothing while the record is not
 * unlocked. Capture runs through the caller's hooks between switching to petrol and reading the
 * live injection times.
 */
#include "config/ConfigActions.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "protocol/DataManager.h"
#include "protocol/FamilyProfile.h"
#include "protocol/readings/Conversions.h"

namespace config {

namespace {

// Example: 110 kW gives 110 x 15 / 11 = 150 hp.
constexpr double kHpPerKw = 15.0 / 11.0;  // 1.3636...

struct TNozzleTerm {
    int InjSystemIndex;
    double Offset;
};
// Offsets by injection system: semi-sequential and full-group need smaller nozzles.
constexpr TNozzleTerm kInjSystemOffsets[] = {{2, -0.1}, {3, -0.2}};
constexpr int kCounts[] = {3, 4, 5, 6, 8};
constexpr double kCngOffset = 0.1;

constexpr uint8_t kSwitchToPetrol = 5;
constexpr double kMinReducerTemperature = 50.0;
constexpr int kSettleMs = 2000;

}  // namespace

double HorsePower(double kw) { return kw * kHpPerKw; }

std::optional<double> SuggestNozzle(double powerKw, int count, int injSystemIndex, bool cng) {
    if (std::find(std::begin(kCounts), std::end(kCounts), count) == std::end(kCounts)) return std::nullopt;
    // Example: 110 kW on 4 cylinders gives 150 x 0.031 / 4 + 1.31 = 2.4725 mm, then 2.3725 mm for
    // semi-sequential (index 2).
    double mm = HorsePower(powerKw) * 0.031 / count + 1.31;
    for (const auto& term : kInjSystemOffsets)
        if (term.InjSystemIndex == injSystemIndex) mm += term.Offset;
    if (cng) mm += kCngOffset;
    return mm;
}

std::optional<int> DetectInjSystem(TDataManager& manager, std::array<uint16_t, 2>* assignment) {
    const TZefroData& data = manager.Data();
    if (data.LockState != LockStateUnlocked) return std::nullopt;
    constexpr uint8_t kInjSystemValue = 38;
    const TFamilyProfile* profile = ProfileOf(data.FirmwareVersion);
    if (profile && profile->Has(EFeature::InjSystemFromController, data))
        return manager.ReadValue(kInjSystemValue) >> 8;

    // Each assignment word holds four injectors, so the second word is read only above four.
    const int n = std::min<int>(data.InjSW, MaxCylinders);
    const uint16_t words[2] = {manager.ReadInjectorAssignment(1),
                               n > 4 ? manager.ReadInjectorAssignment(2) : uint16_t{0}};
    if (assignment) *assignment = {words[0], words[1]};
    int high = 0, low = 255;
    for (int i = 0; i < n; ++i) {
        // Injector i is nibble i % 4 of word i / 4, lowest nibble first: 0x4321 with n = 4 gives
        // 1, 2, 3, 4, so high 4 == n and low 1 make it sequential. With n = 0, high stays 0 and
        // low 255, so the result is Other.
        const int entry = words[i / 4] >> (4 * (i % 4)) & 0xF;
        high = std::max(high, entry);
        low = std::min(low, entry);
    }
    enum : int { Other = 0, Sequential = 1, SemiSequential = 2, FullGroup = 3 };
    if (high == n && low == 1) return Sequential;
    // Example: 1, 1, 2, 2 over four injectors gives high 2 and is semi-sequential. Two injectors
    // both on output 1 also land here, since this test comes before full group.
    if (high * 2 == n && low == 1) return SemiSequential;
    if (high == 1 && low == 1) return FullGroup;
    return Other;
}

std::string AssignmentText(uint16_t word) {
    std::string text = "Inj= ";
    for (int i = 0; i < 4; ++i) text += (i ? ", " : "") + std::to_string(word >> (4 * i) & 0xF);
    return text;
}

std::optional<uint16_t> CaptureIdleHotTb(TDataManager& manager, const TIdleCaptureHooks& hooks) {
    TZefroData& data = manager.Data();
    if (data.LockState != LockStateUnlocked) return std::nullopt;
    // The fuel switch comes before the question, so the engine already runs on petrol while the
    // user decides.
    manager.SwitchFuel(kSwitchToPetrol);
    if (!hooks.AskContinue || !hooks.AskContinue()) return std::nullopt;
    // The temperature check needs the controller's current readings, not whatever the record
    // holds (zeros before the first readings, which would pass for a hot reducer).
    if (!manager.ReadMainReadings()) {
        if (hooks.NoReadings) hooks.NoReadings();
        return std::nullopt;
    }
    if (readings::Temperature(data.TredRaw) < kMinReducerTemperature) {
        if (hooks.ReducerCold) hooks.ReducerCold();
        return std::nullopt;
    }
    if (hooks.Wait) hooks.Wait(kSettleMs);
    // A second read after the settle wait, so the stored time reflects the settled engine rather
    // than the readings taken before the wait.
    if (!manager.ReadMainReadings()) {
        if (hooks.NoReadings) hooks.NoReadings();
        return std::nullopt;
    }
    const double meanMs =
        readings::AverageMs(std::span<const uint32_t>(data.PetrolTime + 1, MaxCylinders), data.InjSW);
    // Example: a mean of 3.14 ms is rounded to 3.1 ms before conversion to ticks, kept to 16 bits.
    const double rounded = std::round(meanMs * 10.0) / 10.0;
    data.IdleHotTb = static_cast<uint16_t>(std::lround(rounded * readings::TicksPerMs) & 0xFFFF);
    return data.IdleHotTb;
}

}  // namespace config
