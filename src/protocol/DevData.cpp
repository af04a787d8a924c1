/*
 * Implements TDevData, the accessor that reads and writes the device record's configuration fields
 * by key, and runs the configuration transfers. Get and Set look a key up in the field table,
 * limited to the connected family's rows, then go through GetFieldValue and SetFieldValue.
 * ReadConfiguration and WriteConfiguration walk the profile's ReadSteps or WriteSteps in order.
 * Each skips steps whose Needs feature the controller lacks and hands the others to the data
 * manager. DevData() hands out one shared instance bound to ZefroData() and DataManager().
 */
#include "protocol/DevData.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "protocol/Commands.h"
#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "protocol/FamilyProfile.h"
#include "protocol/ModelParams.h"

namespace {

using S = EConfigStep;

// Masks of the option word Markers, by index.
constexpr std::array<uint16_t, 16> kMarkerMasks{0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020,
                                                0x0040, 0x0080, 0x0100, 0x0200, 0x0400, 0x0800,
                                                0x1000, 0x2000, 0x4000, 0x8000};

// The rows of the field table a key may name: the connected family's, any without a controller.
uint8_t FamilyForAccess(const TZefroData& data) {
    // ProfileOf gives nullptr both for code 0 and for a code no profile serves, so both cases
    // reach the FamilyBoth rows.
    const TFamilyProfile* profile = ProfileOf(data.FirmwareVersion);
    return profile ? profile->FieldFamily : uint8_t{protocol::FamilyBoth};
}

}  // namespace

// A key missing from these rows reads as 0, the same as a field that holds 0, so callers cannot
// tell the two apart from the result.
int32_t ConfigValue(const TZefroData& data, std::string_view key) {
    const auto* f = protocol::FindConfigField(key, FamilyForAccess(data));
    return f ? protocol::GetFieldValue(data, f->Field) : 0;
}

int32_t TDevData::Get(std::string_view key) const { return ConfigValue(data_, key); }

bool TDevData::Set(std::string_view key, int32_t value) {
    // The lookup uses the same rows as Get, so Set rejects exactly the keys that Get reads as 0
    // for being unknown.
    const auto* f = protocol::FindConfigField(key, FamilyForAccess(data_));
    if (f == nullptr) return false;
    protocol::SetFieldValue(data_, f->Field, value);
    return true;
}

// Only bit 0 of the field counts: a field of 0 gives true, 1 gives false, and 2 gives true.
bool TDevData::GetInverted(std::string_view key) const { return ((Get(key) ^ 1) & 1) != 0; }

// true stores 0 and false stores 1; the result is Set's, so it is false for an unknown key.
bool TDevData::SetInverted(std::string_view key, bool value) { return Set(key, (value ? 1 : 0) ^ 1); }

double TDevData::IdleHotTbMs() const { return data_.IdleHotTb / protocol::TicksPerMs; }

void TDevData::SetIdleHotTbMs(double ms) {
    // Rounds to the nearest tick, halves away from zero. The mask keeps the low 16 bits, so a
    // negative time of -1 tick is stored as 65535.
    data_.IdleHotTb = static_cast<uint16_t>(std::lround(ms * protocol::TicksPerMs) & 0xFFFF);
}

// DecodeStatusOld fills StatusWordA and StatusWordB from status bytes 3 to 6.
double TDevData::StatusWordAMs() const { return data_.StatusWordA / protocol::TicksPerMs; }
double TDevData::StatusWordBMs() const { return data_.StatusWordB / protocol::TicksPerMs; }

void TDevData::SetMarkerBit(int index) {
    // An index outside 0..15 is ignored without notice; mask i equals 1 << i.
    if (index >= 0 && index < static_cast<int>(kMarkerMasks.size()))
        data_.Markers = static_cast<uint16_t>(data_.Markers | kMarkerMasks[static_cast<size_t>(index)]);
}

void TDevData::ClearMarkerBit(int index) {
    if (index >= 0 && index < static_cast<int>(kMarkerMasks.size()))
        data_.Markers = static_cast<uint16_t>(data_.Markers & ~kMarkerMasks[static_cast<size_t>(index)]);
}

bool TDevData::MarkerBit(int index) const {
    // An out-of-range index reads as false.
    return index >= 0 && index < static_cast<int>(kMarkerMasks.size()) &&
           (data_.Markers & kMarkerMasks[static_cast<size_t>(index)]) != 0;
}

bool TDevData::ReadConfiguration() {
    if (data_.LockState != LockStateUnlocked) return false;
    const TFamilyProfile* profile = ProfileOf(data_.FirmwareVersion);
    if (profile == nullptr) return false;

    bool blockOk = false;
    for (const TConfigStep& step : profile->ReadSteps) {
        // A step without a gate has Needs = Always, which always passes.
        if (!profile->Has(step.Needs, data_)) continue;
        switch (step.Kind) {
            case S::ByteParam:
                manager_.ReadByteParam(step.Number);
                // ForcedWithout defaults to Always, so only gated steps are forced. For example,
                // family 30's parameter 37 step stores 1 on a controller before revision C,
                // whatever the reply said.
                if (!profile->Has(step.ForcedWithout, data_))
                    protocol::StoreByteParam(data_, step.Number, step.ForcedValue);
                break;
            case S::WordParam: manager_.ReadWordParam(step.Number); break;
            case S::ChannelCount: manager_.ReadChannelCount(); break;
            case S::BaseBlock:
                // A failed block read ends the sequence at once: later steps do not run, and the
                // record keeps whatever the earlier steps stored.
                blockOk = manager_.ReadBaseBlock();
                if (!blockOk) return false;
                break;
            case S::ConfigBlock:
                blockOk = manager_.ReadConfigBlock();
                if (!blockOk) return false;
                break;
            case S::Thresholds: manager_.ReadLevelThresholds(); break;
            case S::CalParam: manager_.ReadCalParam(step.Number); break;
            case S::GasInjTable: manager_.ReadGasInjTable(); break;
        }
    }
    // Only the block steps set blockOk, so the outcome of the other reads never reaches the
    // result. A sequence with no block step would return false.
    return blockOk;
}

namespace {

// How a failed transfer is named to the user: the request's command and parameter bytes and the
// configuration keys it carries ("08 03 LowPD", "04 T RPM InjMask ...").
// The command that writes a step (the parameter number follows it for numbered parameters).
protocol::ECommand WriteCommandOf(EConfigStep kind) {
    switch (kind) {
        case S::ByteParam: return protocol::ECommand::WriteByteParam;
        case S::WordParam: return protocol::ECommand::WriteWordParam;
        case S::CalParam: return protocol::ECommand::WriteCalParam;
        case S::BaseBlock: return protocol::ECommand::WriteBaseBlock;
        default: return protocol::ECommand::WriteConfigBlock;
    }
}

// For a numbered step the parameter number follows the command code; for example, byte parameter 3
// gives the write command's code, then "03", then the keys.
std::string StepName(const TConfigStep& step, uint8_t family) {
    const bool numbered = step.Kind == S::ByteParam || step.Kind == S::WordParam || step.Kind == S::CalParam;
    char code[8];
    if (numbered)
        std::snprintf(code, sizeof code, "%02X %02X", protocol::CommandSpec(WriteCommandOf(step.Kind)).Code,
                      step.Number);
    else
        std::snprintf(code, sizeof code, "%02X", protocol::CommandSpec(WriteCommandOf(step.Kind)).Code);
    std::string name = code;
    // A calibration-parameter step carries no field rows, so its name is the bytes alone.
    for (const protocol::TConfigField* f : StepFields(step, family)) name.append(" ").append(f->Key);
    return name;
}

}  // namespace

bool TDevData::WriteConfiguration(const TZefroData* before, bool* readBack, std::string* failedStep) {
    // Unlike ReadConfiguration, this also needs the link to be reported up before any transfer.
    if (!manager_.Link.LinkOk || data_.LockState != LockStateUnlocked) return false;
    const TFamilyProfile* profile = ProfileOf(data_.FirmwareVersion);
    if (profile == nullptr) return false;

    // The steps in order; the first transfer the controller does not confirm stops the write: the
    // link is down then, and every later transfer would fail without reaching it.
    bool blockWritten = false;
    // ok starts true, so a sequence whose steps are all skipped counts as written and goes on to
    // the read-back, if any.
    bool ok = true;
    for (const TConfigStep& step : profile->WriteSteps) {
        if (!profile->Has(step.Needs, data_)) continue;
        switch (step.Kind) {
            case S::ByteParam:
                ok = manager_.WriteByteParam(step.Number, protocol::ComposeByteParam(data_, step.Number));
                break;
            case S::WordParam:
                // The composed word is passed as a signed 16-bit value, so 65535 would go out as
                // -1.
                ok = manager_.WriteWordParam(
                    step.Number, static_cast<int16_t>(protocol::ComposeWordParam(data_, step.Number)));
                break;
            case S::CalParam:
                ok = manager_.WriteCalParam(step.Number, protocol::EncodeCalParam(data_, step.Number));
                break;
            case S::BaseBlock: {
                // Zero-filled, so any byte ComposeBlock leaves unset goes out as 0.
                std::array<uint8_t, 8> block{};
                protocol::ComposeBlock(data_, protocol::ESource::BaseBlock, block);
                // The write carries InjMask before the flags byte; the read reply the other way.
                ok = blockWritten = manager_.WriteBaseBlock(block[2], data_.RPM, block[6], block[5]);
                break;
            }
            case S::ConfigBlock: ok = blockWritten = manager_.WriteConfigBlock(); break;
            // ChannelCount, Thresholds and GasInjTable have no write; ok keeps true from the step
            // before.
            default: break;
        }
        if (!ok) {
            // failedStep is written only on failure; otherwise it is left as the caller gave it,
            // unless the read-back fails.
            if (failedStep != nullptr) *failedStep = StepName(step, profile->FieldFamily);
            break;
        }
    }

    // The record takes the switch values only when the controller took the base block.
    if (profile->SwitchValuesNeedBlock && !blockWritten && before != nullptr) {
        data_.T = before->T;
        data_.RPM = before->RPM;
        data_.InjSW = before->InjSW;
        data_.FuelType = before->FuelType;
        data_.ReserveType = before->ReserveType;
    }
    // Family 30 has no read-back, so its result is the outcome of the last transfer.
    if (!ok || !profile->ReadBackAfterWrite) return ok;
    // Read back what the controller now holds.
    const bool readOk = ReadConfiguration();
    if (readBack != nullptr) *readBack = readOk;
    // The read-back failure gets this fixed name, whichever read step failed.
    if (!readOk && failedStep != nullptr) *failedStep = "03 03";
    // A complete write whose read-back fails returns false.
    return readOk;
}

TDevData& DevData() {
    // Built once on first call; it only binds the two references, so every caller shares the same
    // record and manager.
    static TDevData devData(ZefroData(), DataManager());
    return devData;
}
