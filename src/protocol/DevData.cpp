#include "protocol/DevData.h"

#include <array>
#include <cstdio>
#include <string>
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
// Parameters that came with later revisions are written from the revisions that read them: the
// record holds nothing of them before, and zeros would overwrite what the controller keeps.
const TReadStep kWrite30[] = {
    {S::CalParam, 74}, {S::ByteParam, 32}, {S::ByteParam, 35}, {S::ByteParam, 43, 'D'}, {S::ByteParam, 31},
    {S::ByteParam, 37}, {S::ByteParam, 44, 'D'}, {S::ByteParam, 42}, {S::ByteParam, 38}, {S::ByteParam, 39},
    {S::ConfigBlock},
    {S::WordParam, 11}, {S::WordParam, 12}, {S::ByteParam, 29}, {S::ByteParam, 33}, {S::ByteParam, 40},
    {S::WordParam, 16}, {S::WordParam, 19, 'F'}, {S::WordParam, 18, 'F'}, {S::ByteParam, 49, 'F'},
    {S::ByteParam, 50, 'F'},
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

namespace {

// How a failed transfer is named to the user: the request's command and parameter bytes and the
// configuration keys it carries ("08 03 LowPD", "04 T RPM InjMask ...").
std::string StepName(const TReadStep& step, uint8_t family) {
    char code[16];
    protocol::ESource source = protocol::ESource::Derived;
    switch (step.Kind) {
        case S::ByteParam:
            std::snprintf(code, sizeof code, "08 %02X", step.Number);
            source = protocol::ESource::ByteParam;
            break;
        case S::WordParam:
            std::snprintf(code, sizeof code, "52 %02X", step.Number);
            source = protocol::ESource::WordParam;
            break;
        case S::CalParam: std::snprintf(code, sizeof code, "16 %02X", step.Number); break;
        case S::BaseBlock:
            std::snprintf(code, sizeof code, "04");
            source = protocol::ESource::BaseBlock;
            break;
        case S::ConfigBlock:
            std::snprintf(code, sizeof code, "D9");
            source = protocol::ESource::ConfigBlock;
            break;
        default: std::snprintf(code, sizeof code, "--"); break;
    }
    std::string name = code;
    const bool block = source == protocol::ESource::BaseBlock || source == protocol::ESource::ConfigBlock;
    for (const protocol::TConfigField& f : protocol::ConfigFields())
        if (f.Source == source && (f.Families & family) != 0 && (block || f.Number == step.Number))
            name.append(" ").append(f.Key);
    return name;
}

}  // namespace

bool TDevData::WriteConfiguration(const TZefroData* before, bool* readBack, std::string* failedStep) {
    if (!manager_.LinkOk || data_.LockState != LockStateUnlocked) return false;
    const bool old = IsOldFamily(data_.FirmwareVersion);
    if (!old && data_.FirmwareVersion != Firmware30) return false;
    const uint8_t family = FamilyForAccess(data_);

    // Runs the steps in order and stops at the first transfer the controller did not confirm:
    // the link is down then, and every later transfer would fail without reaching it.
    bool blockWritten = false;
    const auto send = [&](std::span<const TReadStep> steps) {
        for (const TReadStep& step : steps) {
            if (step.MinRevision != 0 && !RevisionAtLeast(data_, step.MinRevision)) continue;
            bool ok = true;
            switch (step.Kind) {
                case S::ByteParam:
                    ok = manager_.WriteByteParam(step.Number, protocol::ComposeByteParam(data_, step.Number));
                    break;
                case S::WordParam:
                    ok = manager_.WriteWordParam(step.Number,
                                                 static_cast<int16_t>(protocol::ComposeWordParam(data_, step.Number)));
                    break;
                case S::CalParam:
                    ok = manager_.WriteCalParam(step.Number, protocol::EncodeCalParam(data_, step.Number));
                    break;
                case S::BaseBlock: {
                    std::array<uint8_t, 8> block{};
                    protocol::ComposeBlock(data_, protocol::ESource::BaseBlock, block);
                    // The write carries InjMask before the flags byte; the read reply the other way.
                    ok = blockWritten = manager_.WriteBaseBlock(block[2], data_.RPM, block[6], block[5]);
                    break;
                }
                case S::ConfigBlock: ok = blockWritten = manager_.WriteConfigBlock(); break;
                default: break;
            }
            if (!ok) {
                if (failedStep != nullptr) *failedStep = StepName(step, family);
                return false;
            }
        }
        return true;
    };

    if (old) {
        bool ok = send(kWriteOld);
        if (ok && data_.FirmwareVersion == FirmwareOld15) ok = send(kWrite15);
        // The record takes the switch values only when the controller took the base block.
        if (!blockWritten && before != nullptr) {
            data_.T = before->T;
            data_.RPM = before->RPM;
            data_.InjSW = before->InjSW;
            data_.FuelType = before->FuelType;
            data_.ReserveType = before->ReserveType;
        }
        if (!ok) return false;
        // Read back what the controller now holds.
        const bool readOk = ReadConfiguration();
        if (readBack != nullptr) *readBack = readOk;
        if (!readOk && failedStep != nullptr) *failedStep = "03 03";
        return readOk;
    }
    return send(kWrite30);
}

TDevData& DevData() {
    static TDevData devData(ZefroData(), DataManager());
    return devData;
}
