#include "protocol/DevData.h"

#include <array>
#include <cmath>
#include <span>

#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "protocol/ModelParams.h"

namespace {

enum class EStep : uint8_t {
    ByteParam, WordParam, ChannelCount, BaseBlock, ConfigBlock, Thresholds, CalParam, GasInjTable
};

struct TReadStep {
    EStep Kind;
    uint8_t Number = 0;      // parameter number
    char MinRevision = 0;    // the step runs from this revision letter on (0: always)
    char ForceBelow = 0;     // below this revision the parameter is taken as ForcedValue
    uint8_t ForcedValue = 0;
};

using S = EStep;

// Firmware 0x14/0x15. The base block read decides the result; a failed block read stops.
const TReadStep kReadOld[] = {
    {S::ChannelCount}, {S::BaseBlock},
    {S::ByteParam, 2}, {S::ByteParam, 8}, {S::WordParam, 7}, {S::WordParam, 6}, {S::ByteParam, 12},
    {S::WordParam, 8}, {S::ByteParam, 11}, {S::ByteParam, 10}, {S::WordParam, 9}, {S::WordParam, 10},
    {S::ByteParam, 3}, {S::ByteParam, 4}, {S::ByteParam, 7}, {S::ByteParam, 16}, {S::ByteParam, 17},
    {S::ByteParam, 23}, {S::ByteParam, 18}, {S::ByteParam, 21}, {S::ByteParam, 5}, {S::ByteParam, 20},
    {S::ByteParam, 27}, {S::ByteParam, 19}, {S::ByteParam, 1}, {S::ByteParam, 28}, {S::ByteParam, 29},
    {S::ByteParam, 30}, {S::Thresholds}, {S::ByteParam, 22},
};

// Firmware 0x30. The configuration block read decides the result; a failed block read stops.
const TReadStep kRead30[] = {
    {S::ByteParam, 34}, {S::ByteParam, 33}, {S::ChannelCount}, {S::ConfigBlock},
    {S::Thresholds}, {S::ByteParam, 35}, {S::WordParam, 11}, {S::WordParam, 12}, {S::ByteParam, 31},
    {S::ByteParam, 29}, {S::WordParam, 14}, {S::ByteParam, 32},
    {S::ByteParam, 37, 0, 'C', 1},  // below revision C the controller uses the model at idle only
    {S::CalParam, 74}, {S::ByteParam, 42}, {S::ByteParam, 40}, {S::WordParam, 16},
    {S::ByteParam, 38}, {S::ByteParam, 39}, {S::ByteParam, 19},
    {S::ByteParam, 43, 'D'}, {S::ByteParam, 44, 'D'}, {S::GasInjTable, 0, 'D'}, {S::ByteParam, 45, 'D'},
    {S::ByteParam, 46, 'D'},
    {S::WordParam, 18, 'F'}, {S::WordParam, 19, 'F'}, {S::ByteParam, 49, 'F'}, {S::ByteParam, 50, 'F'},
};

// Writes take every value from the record, where the page or the wizard put the user's edits.
// Firmware 0x14/0x15: the injector code, the base block, then the parameters; then a read-back.
const TReadStep kWriteOld[] = {
    {S::ByteParam, 2}, {S::BaseBlock},
    {S::ByteParam, 3}, {S::ByteParam, 4}, {S::ByteParam, 7}, {S::ByteParam, 16}, {S::ByteParam, 17},
    {S::ByteParam, 23}, {S::ByteParam, 18}, {S::ByteParam, 21}, {S::ByteParam, 5}, {S::ByteParam, 20},
    {S::ByteParam, 1}, {S::WordParam, 7}, {S::WordParam, 6}, {S::ByteParam, 10}, {S::ByteParam, 11},
    {S::ByteParam, 12}, {S::WordParam, 9}, {S::WordParam, 8}, {S::WordParam, 10}, {S::ByteParam, 8},
    {S::ByteParam, 27}, {S::ByteParam, 28},
};
// Firmware 0x15 only: parameters that came with later revisions.
const TReadStep kWrite15[] = {{S::ByteParam, 29, 'D'}, {S::ByteParam, 30, 'E'}};

// Firmware 0x30: the correction activity, the options, the block, then the remaining values.
const TReadStep kWrite30[] = {
    {S::CalParam, 74}, {S::ByteParam, 32}, {S::ByteParam, 35}, {S::ByteParam, 43}, {S::ByteParam, 31},
    {S::ByteParam, 37}, {S::ByteParam, 44}, {S::ByteParam, 42}, {S::ByteParam, 38}, {S::ByteParam, 39},
    {S::ConfigBlock},
    {S::WordParam, 11}, {S::WordParam, 12}, {S::ByteParam, 29}, {S::ByteParam, 33}, {S::ByteParam, 40},
    {S::WordParam, 16}, {S::WordParam, 19}, {S::WordParam, 18}, {S::ByteParam, 49}, {S::ByteParam, 50},
};

// Masks of the option word Markers, by index.
constexpr std::array<uint16_t, 16> kMarkerMasks{0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
                                                0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000};

uint8_t FamilyForAccess(const TZefroData& data) {
    const uint8_t family = protocol::FamilyOf(data.FirmwareVersion);
    if (family == protocol::FamilyNone) return protocol::FamilyBoth;
    return family;
}

}  // namespace

int32_t TDevData::Get(std::string_view key) const {
    const auto* f = protocol::FindConfigField(key, FamilyForAccess(data_));
    return f ? protocol::GetFieldValue(data_, f->Field) : 0;
}

bool TDevData::Set(std::string_view key, int32_t value) {
    const auto* f = protocol::FindConfigField(key, FamilyForAccess(data_));
    if (f == nullptr) return false;
    protocol::SetFieldValue(data_, f->Field, value);
    return true;
}

bool TDevData::GetInverted(std::string_view key) const { return ((Get(key) ^ 1) & 1) != 0; }

bool TDevData::SetInverted(std::string_view key, bool value) { return Set(key, (value ? 1 : 0) ^ 1); }

double TDevData::IdleHotTbMs() const { return data_.IdleHotTb / protocol::TicksPerMs; }

void TDevData::SetIdleHotTbMs(double ms) {
    data_.IdleHotTb = static_cast<uint16_t>(std::lround(ms * protocol::TicksPerMs) & 0xFFFF);
}

double TDevData::StatusWordAMs() const { return data_.StatusWordA / protocol::TicksPerMs; }
double TDevData::StatusWordBMs() const { return data_.StatusWordB / protocol::TicksPerMs; }

void TDevData::SetMarkerBit(int index) {
    if (index >= 0 && index < static_cast<int>(kMarkerMasks.size()))
        data_.Markers = static_cast<uint16_t>(data_.Markers | kMarkerMasks[static_cast<size_t>(index)]);
}

void TDevData::ClearMarkerBit(int index) {
    if (index >= 0 && index < static_cast<int>(kMarkerMasks.size()))
        data_.Markers = static_cast<uint16_t>(data_.Markers & ~kMarkerMasks[static_cast<size_t>(index)]);
}

bool TDevData::MarkerBit(int index) const {
    return index >= 0 && index < static_cast<int>(kMarkerMasks.size()) &&
           (data_.Markers & kMarkerMasks[static_cast<size_t>(index)]) != 0;
}

bool TDevData::ReadConfiguration() {
    if (data_.LockState != LockStateUnlocked) return false;
    std::span<const TReadStep> steps;
    if (IsOldFamily(data_.FirmwareVersion))
        steps = kReadOld;
    else if (data_.FirmwareVersion == Firmware30)
        steps = kRead30;
    else
        return false;

    bool blockOk = false;
    for (const TReadStep& step : steps) {
        if (step.MinRevision != 0 && !RevisionAtLeast(data_, step.MinRevision)) continue;
        switch (step.Kind) {
            case S::ByteParam:
                manager_.ReadByteParam(step.Number);
                if (step.ForceBelow != 0 && !RevisionAtLeast(data_, step.ForceBelow))
                    protocol::StoreByteParam(data_, step.Number, step.ForcedValue);
                break;
            case S::WordParam: manager_.ReadWordParam(step.Number); break;
            case S::ChannelCount: manager_.ReadChannelCount(); break;
            case S::BaseBlock:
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
    return blockOk;
}

bool TDevData::WriteConfiguration(const TZefroData* before, bool* readBack) {
    if (!manager_.LinkOk || data_.LockState != LockStateUnlocked) return false;
    const bool old = IsOldFamily(data_.FirmwareVersion);
    if (!old && data_.FirmwareVersion != Firmware30) return false;

    const auto send = [&](std::span<const TReadStep> steps, bool& blockOk) {
        for (const TReadStep& step : steps) {
            if (step.MinRevision != 0 && !RevisionAtLeast(data_, step.MinRevision)) continue;
            switch (step.Kind) {
                case S::ByteParam:
                    manager_.WriteByteParam(step.Number, protocol::ComposeByteParam(data_, step.Number));
                    break;
                case S::WordParam:
                    manager_.WriteWordParam(step.Number,
                                            static_cast<int16_t>(protocol::ComposeWordParam(data_, step.Number)));
                    break;
                case S::CalParam:
                    manager_.WriteCalParam(step.Number, protocol::EncodeCalParam(data_, step.Number));
                    break;
                case S::BaseBlock: {
                    std::array<uint8_t, 8> block{};
                    protocol::ComposeBlock(data_, protocol::ESource::BaseBlock, block);
                    // The write carries InjMask before the flags byte; the read reply the other way.
                    blockOk = manager_.WriteBaseBlock(block[2], data_.RPM, block[6], block[5]);
                    if (!blockOk && before != nullptr) {
                        data_.T = before->T;
                        data_.RPM = before->RPM;
                        data_.InjSW = before->InjSW;
                        data_.FuelType = before->FuelType;
                        data_.ReserveType = before->ReserveType;
                    }
                    break;
                }
                case S::ConfigBlock: blockOk = manager_.WriteConfigBlock(); break;
                default: break;
            }
        }
    };

    bool blockOk = false;
    if (old) {
        send(kWriteOld, blockOk);
        if (data_.FirmwareVersion == FirmwareOld15) send(kWrite15, blockOk);
        // Read back what the controller now holds.
        const bool readOk = ReadConfiguration();
        if (readBack != nullptr) *readBack = readOk;
        return readOk && blockOk;
    }
    send(kWrite30, blockOk);
    return blockOk;
}

TDevData& DevData() {
    static TDevData devData(ZefroData(), DataManager());
    return devData;
}
