#include "protocol/ConfigFields.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace protocol {

namespace {

using D = TZefroData;
using S = ESource;
constexpr uint8_t O = FamilyOld;
constexpr uint8_t N = Family30;
constexpr uint8_t B = FamilyBoth;

// Order within a source follows the controller's layout.
const TConfigField kFields[] = {
    // derived channel counts
    {"InjSW", &D::InjSW, S::Derived, 0, 0, 8, B},
    {"InjHW", &D::InjHW, S::Derived, 28, 0, 8, B},

    // base block, reply of command 0x03 (firmware 0x14/0x15)
    {"T", &D::T, S::BaseBlock, 2, 0, 8, O},
    {"RPM", &D::RPM, S::BaseBlock, 3, 0, 14, O},
    {"InjType", &D::InjType, S::BaseBlock, 5, 0, 2, O},
    {"ReserveType", &D::ReserveType, S::BaseBlock, 5, 2, 2, O},
    {"FuelType", &D::FuelType, S::BaseBlock, 5, 4, 1, O},
    {"RPMsource", &D::RPMsource, S::BaseBlock, 5, 5, 2, O},
    {"EngineType", &D::EngineType, S::BaseBlock, 5, 7, 1, O},
    {"InjMask", &D::InjMask, S::BaseBlock, 6, 0, 8, O},

    // configuration block, reply of 0xD8 and request of 0xD9 (firmware 0x30)
    {"InjType", &D::InjType, S::ConfigBlock, 2, 0, 2, N},
    {"FuelType", &D::FuelType, S::ConfigBlock, 2, 4, 1, N},
    {"RPMsource", &D::RPMsource, S::ConfigBlock, 2, 5, 2, N},
    {"EngineType", &D::EngineType, S::ConfigBlock, 2, 7, 1, N},
    {"InjMask", &D::InjMask, S::ConfigBlock, 3, 0, 8, N},
    {"LambdaType", &D::LambdaType, S::ConfigBlock, 4, 0, 3, N},
    {"PetrolInjPlusControl", &D::PetrolInjPlusControl, S::ConfigBlock, 4, 3, 1, N},
    {"NoSeqential", &D::NoSeqential, S::ConfigBlock, 4, 4, 1, N},
    {"RPMSourceType", &D::RPMSourceType, S::ConfigBlock, 4, 5, 1, N},
    {"ExternalEmulator", &D::ExternalEmulator, S::ConfigBlock, 4, 6, 1, N},
    {"CapTieEnabled", &D::CapTieEnabled, S::ConfigBlock, 4, 7, 1, N},
    {"SemiGasControl", &D::SemiGasControl, S::ConfigBlock, 5, 0, 1, N},
    {"MicroInjection", &D::MicroInjection, S::ConfigBlock, 5, 1, 1, N},
    {"HemiEngine", &D::HemiEngine, S::ConfigBlock, 5, 2, 1, N},
    {"TuningMode", &D::TuningMode, S::ConfigBlock, 5, 3, 1, N},
    {"MasterMode", &D::MasterMode, S::ConfigBlock, 5, 7, 1, N},
    {"T", &D::T, S::ConfigBlock, 6, 0, 8, N},
    {"RPM", &D::RPM, S::ConfigBlock, 7, 0, 14, N},
    {"InjTypeName", &D::InjTypeName, S::ConfigBlock, 9, 0, 8, N},
    {"EngineCubicCapacity", &D::EngineCubicCapacity, S::ConfigBlock, 10, 0, 16, N},
    {"Power", &D::Power, S::ConfigBlock, 12, 0, 16, N},
    {"IdleHotTb", &D::IdleHotTb, S::ConfigBlock, 14, 0, 16, N},
    {"InjSystemType", &D::InjSystemType, S::ConfigBlock, 16, 0, 8, N},
    {"RedType", &D::RedType, S::ConfigBlock, 17, 0, 8, N},
    {"NozzleSize", &D::NozzleSize, S::ConfigBlock, 18, 0, 8, N},
    {"EmulatorSwitchDelay", &D::EmulatorSwitchDelay, S::ConfigBlock, 19, 0, 16, N},
    {"PostValveDelay", &D::PostValveDelay, S::ConfigBlock, 21, 0, 16, N},
    {"LowPD", &D::LowPD, S::ConfigBlock, 23, 0, 8, N},
    {"LowPT", &D::LowPT, S::ConfigBlock, 24, 0, 8, N},
    {"MicroInjectionTime", &D::MicroInjectionTime, S::ConfigBlock, 25, 0, 8, N},
    {"PressureSensorType", &D::PressureSensorType, S::ConfigBlock, 26, 0, 8, N},

    // byte parameters
    {"LambdaType", &D::LambdaType, S::ByteParam, 1, 0, 4, B},
    {"InjTypeName", &D::InjTypeName, S::ByteParam, 2, 0, 8, B},
    {"LowPD", &D::LowPD, S::ByteParam, 3, 0, 8, B},
    {"LowPT", &D::LowPT, S::ByteParam, 4, 0, 8, B},
    {"PetrolInjPlusControl", &D::PetrolInjPlusControl, S::ByteParam, 5, 0, 1, B},
    {"NoSeqential", &D::NoSeqential, S::ByteParam, 7, 0, 1, B},
    {"RPMSourceType", &D::RPMSourceType, S::ByteParam, 8, 0, 1, B},
    {"NozzleSize", &D::NozzleSize, S::ByteParam, 10, 0, 8, B},
    {"RedType", &D::RedType, S::ByteParam, 11, 0, 8, B},
    {"InjSystemType", &D::InjSystemType, S::ByteParam, 12, 0, 8, B},
    {"SemiGasControl", &D::SemiGasControl, S::ByteParam, 16, 0, 1, B},
    {"MicroInjection", &D::MicroInjection, S::ByteParam, 17, 0, 1, B},
    {"HemiEngine", &D::HemiEngine, S::ByteParam, 18, 0, 1, B},
    {"MapRPMRange", &D::MapRPMRange, S::ByteParam, 19, 0, 8, B},
    {"ExternalEmulator", &D::ExternalEmulator, S::ByteParam, 20, 0, 1, B},
    {"TuningMode", &D::TuningMode, S::ByteParam, 21, 0, 1, B},
    {"PanelLED", &D::PanelLED, S::ByteParam, 22, 0, 1, B},
    {"MicroInjectionTime", &D::MicroInjectionTime, S::ByteParam, 23, 0, 8, B},
    {"MasterMode", &D::MasterMode, S::ByteParam, 27, 0, 1, B},
    {"PressureSensorType", &D::PressureSensorType, S::ByteParam, 28, 0, 8, B},
    {"AlwaysStartOnGas", &D::AlwaysStartOnGas, S::ByteParam, 29, 0, 1, O},
    {"LoadP>val", &D::LoadPgtVal, S::ByteParam, 29, 0, 8, N},
    {"RPMWireNotConnect", &D::RPMWireNotConnect, S::ByteParam, 30, 0, 1, O},
    {"WorkPress", &D::WorkPress, S::ByteParam, 30, 0, 8, N},
    {"RPM<", &D::RPMlt, S::ByteParam, 31, 0, 1, N},
    {"RPM>", &D::RPMgt, S::ByteParam, 31, 1, 1, N},
    {"LoadP>", &D::LoadPgt, S::ByteParam, 31, 2, 1, N},
    {"PreinjMode", &D::PreinjMode, S::ByteParam, 31, 3, 1, N},
    {"AlWorkOnGas", &D::AlWorkOnGas, S::ByteParam, 31, 4, 1, N},
    {"RisingT", &D::RisingT, S::ByteParam, 31, 5, 1, N},
    {"AdaptationMode", &D::AdaptationMode, S::ByteParam, 31, 6, 1, N},
    {"Tgas<", &D::Tgaslt, S::ByteParam, 31, 7, 1, N},
    {"GasTempSensorInFlow", &D::GasTempSensorInFlow, S::ByteParam, 32, 0, 1, N},
    {"ReserveType", &D::ReserveType, S::ByteParam, 33, 0, 8, N},
    {"Param34", &D::Param34, S::ByteParam, 34, 0, 8, N},
    {"Tgas<val", &D::TgasltVal, S::ByteParam, 35, 0, 8, N},
    {"UseOnIdleModel", &D::UseOnIdleModel, S::ByteParam, 37, 0, 1, N},
    {"Tred<&Load", &D::TredltAndLoad, S::ByteParam, 37, 2, 1, N},
    {"RPMWireNotConnect", &D::RPMWireNotConnect, S::ByteParam, 37, 3, 1, N},
    {"FuelOverlap", &D::FuelOverlap, S::ByteParam, 37, 4, 1, N},
    {"GasInjHeating", &D::GasInjHeating, S::ByteParam, 37, 5, 1, N},
    {"PreinjectionProcessDuringCutOff", &D::PreinjectionProcessDuringCutOff, S::ByteParam, 37, 6, 1, N},
    {"Tred<&Load_Tredval", &D::TredltAndLoad_Tredval, S::ByteParam, 38, 0, 8, N},
    {"Tred<&Load_Lval", &D::TredltAndLoad_Lval, S::ByteParam, 39, 0, 8, N},
    {"MaxCyclesMixedFuel", &D::MaxCyclesMixedFuel, S::ByteParam, 40, 0, 8, N},
    {"MinTredForGasInjHeating", &D::MinTredForGasInjHeating, S::ByteParam, 42, 0, 8, N},
    {"Tgas<&Load_Lval", &D::TgasltAndLoad_Lval, S::ByteParam, 43, 0, 8, N},
    {"MinPressDuringCuttOffForPreinjections", &D::MinPressDuringCuttOffForPreinjections, S::ByteParam, 44, 0, 8, N},
    {"TgasCorType", &D::TgasCorType, S::ByteParam, 45, 0, 8, N},
    {"RPMCorType", &D::RPMCorType, S::ByteParam, 46, 0, 8, N},
    {"MazdaEnrichmentPercentage", &D::MazdaEnrichmentPercentage, S::ByteParam, 49, 0, 8, N},
    {"PreinjectionsDuringCutOffForLowRPMEnabled", &D::PreinjectionsDuringCutOffForLowRPMEnabled, S::ByteParam, 50, 0, 1, N},
    {"MazdaIgnitionTypeCorrEnabled", &D::MazdaIgnitionTypeCorrEnabled, S::ByteParam, 50, 1, 1, N},

    // word parameters
    {"Power", &D::Power, S::WordParam, 6, 0, 16, B},
    {"EngineCubicCapacity", &D::EngineCubicCapacity, S::WordParam, 7, 0, 16, B},
    {"IdleHotTb", &D::IdleHotTb, S::WordParam, 8, 0, 16, B},
    {"EmulatorSwitchDelay", &D::EmulatorSwitchDelay, S::WordParam, 9, 0, 16, B},
    {"PostValveDelay", &D::PostValveDelay, S::WordParam, 10, 0, 16, B},
    {"RPM<val", &D::RPMltVal, S::WordParam, 11, 0, 16, N},
    {"RPM>val", &D::RPMgtVal, S::WordParam, 12, 0, 16, N},
    {"Markers", &D::Markers, S::WordParam, 14, 0, 16, N},
    {"MaxTimeMixedFuel", &D::MaxTimeMixedFuel, S::WordParam, 16, 0, 16, N},
    {"MaxRpmForEnrichmentDuringCutOff", &D::MaxRpmForEnrichmentDuringCutOff, S::WordParam, 18, 0, 16, N},
    {"InjTimeForEnrichmentDuringCutOff", &D::InjTimeForEnrichmentDuringCutOff, S::WordParam, 19, 0, 16, N},

    // level-sensor threshold sets
    {"PW0", &D::PW0, S::Thresholds1, 2, 0, 8, B},
    {"PW1", &D::PW1, S::Thresholds1, 3, 0, 8, B},
    {"PW2", &D::PW2, S::Thresholds1, 4, 0, 8, B},
    {"PW3", &D::PW3, S::Thresholds1, 5, 0, 8, B},
    {"0900", &D::Thr0900, S::Thresholds2, 2, 0, 8, B},
    {"0901", &D::Thr0901, S::Thresholds2, 3, 0, 8, B},
    {"0902", &D::Thr0902, S::Thresholds2, 4, 0, 8, B},
    {"0903", &D::Thr0903, S::Thresholds2, 5, 0, 8, B},
};

bool InFamily(const TConfigField& f, uint8_t family) { return (f.Families & family) != 0; }

uint32_t WidthMask(uint8_t bits) { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u); }

bool IsWordRow(const TConfigField& f) { return f.Bits > 8; }

// Injector count per mask.
constexpr std::array<std::pair<uint8_t, uint8_t>, 5> kMaskCounts{
    {{0x07, 3}, {0x0F, 4}, {0x1F, 5}, {0x3F, 6}, {0xFF, 8}}};
// Hardware channels per read-only value 28.
constexpr std::array<uint8_t, 4> kChannelCounts{0, 4, 6, 8};

}  // namespace

std::span<const TConfigField> ConfigFields() { return kFields; }

uint8_t FamilyOf(uint8_t firmwareVersion) {
    if (IsOldFamily(firmwareVersion)) return FamilyOld;
    if (firmwareVersion == Firmware30) return Family30;
    return FamilyNone;
}

const TConfigField* FindConfigField(std::string_view key, uint8_t family) {
    for (const auto& f : kFields)
        if (InFamily(f, family) && key == f.Key) return &f;
    return nullptr;
}

int32_t GetFieldValue(const TZefroData& data, const TFieldRef& field) {
    return std::visit([&](auto member) -> int32_t { return static_cast<int32_t>(data.*member); }, field);
}

void SetFieldValue(TZefroData& data, const TFieldRef& field, int32_t value) {
    std::visit(
        [&](auto member) {
            using V = std::remove_reference_t<decltype(data.*member)>;
            data.*member = static_cast<V>(value);
        },
        field);
}

namespace {

void StoreBits(TZefroData& data, const TConfigField& f, uint32_t raw) {
    const uint32_t value = (raw >> f.Shift) & WidthMask(f.Bits);
    // A signed byte field takes the byte's two's-complement value.
    if (std::holds_alternative<int8_t TZefroData::*>(f.Field))
        SetFieldValue(data, f.Field, static_cast<int8_t>(static_cast<uint8_t>(value)));
    else
        SetFieldValue(data, f.Field, static_cast<int32_t>(value));
}

uint32_t ComposeBits(const TZefroData& data, const TConfigField& f) {
    const auto value = static_cast<uint32_t>(GetFieldValue(data, f.Field));
    return (value & WidthMask(f.Bits)) << f.Shift;
}

template <typename F>
void ForEachRow(uint8_t family, ESource source, uint8_t number, F&& fn) {
    for (const auto& f : kFields)
        if (f.Source == source && f.Number == number && InFamily(f, family)) fn(f);
}

}  // namespace

void StoreByteParam(TZefroData& data, uint8_t number, uint8_t value) {
    const uint8_t family = FamilyOf(data.FirmwareVersion);
    // The 0x14 device does not report its pressure sensor; its hardware variant tells it.
    constexpr uint8_t kPressureSensorParam = 28;
    if (data.FirmwareVersion == FirmwareOld14 && number == kPressureSensorParam) {
        if (data.Variant == 0) data.PressureSensorType = 1;
        if (data.Variant == 1 || data.Variant == 2) data.PressureSensorType = 2;
        return;
    }
    ForEachRow(family, ESource::ByteParam, number, [&](const TConfigField& f) { StoreBits(data, f, value); });
}

void StoreWordParam(TZefroData& data, uint8_t number, uint16_t value) {
    ForEachRow(FamilyOf(data.FirmwareVersion), ESource::WordParam, number,
               [&](const TConfigField& f) { StoreBits(data, f, value); });
}

uint8_t ComposeByteParam(const TZefroData& data, uint8_t number) {
    uint32_t value = 0;
    ForEachRow(FamilyOf(data.FirmwareVersion), ESource::ByteParam, number,
               [&](const TConfigField& f) { value |= ComposeBits(data, f); });
    return static_cast<uint8_t>(value);
}

uint16_t ComposeWordParam(const TZefroData& data, uint8_t number) {
    uint32_t value = 0;
    ForEachRow(FamilyOf(data.FirmwareVersion), ESource::WordParam, number,
               [&](const TConfigField& f) { value |= ComposeBits(data, f); });
    return static_cast<uint16_t>(value);
}

void StoreBlock(TZefroData& data, ESource block, std::span<const uint8_t> frame) {
    for (const auto& f : kFields) {
        if (f.Source != block) continue;
        const size_t last = f.Number + (IsWordRow(f) ? 1u : 0u);
        if (last >= frame.size()) continue;
        const uint32_t raw = IsWordRow(f) ? (uint32_t{frame[f.Number]} << 8) | frame[f.Number + 1]
                                          : frame[f.Number];
        StoreBits(data, f, raw);
    }
}

void ComposeBlock(const TZefroData& data, ESource block, std::span<uint8_t> frame) {
    // Bytes shared by several fields are built up from zero.
    for (const auto& f : kFields) {
        if (f.Source != block) continue;
        const size_t last = f.Number + (IsWordRow(f) ? 1u : 0u);
        if (last >= frame.size()) continue;
        frame[f.Number] = 0;
        if (IsWordRow(f)) frame[f.Number + 1] = 0;
    }
    for (const auto& f : kFields) {
        if (f.Source != block) continue;
        const size_t last = f.Number + (IsWordRow(f) ? 1u : 0u);
        if (last >= frame.size()) continue;
        const uint32_t bits = ComposeBits(data, f);
        if (IsWordRow(f)) {
            frame[f.Number] = static_cast<uint8_t>(frame[f.Number] | (bits >> 8));
            frame[f.Number + 1] = static_cast<uint8_t>(frame[f.Number + 1] | (bits & 0xFF));
        } else {
            frame[f.Number] = static_cast<uint8_t>(frame[f.Number] | bits);
        }
    }
}

uint8_t InjCountFromMask(uint8_t mask) {
    for (const auto& [m, count] : kMaskCounts)
        if (m == mask) return count;
    return 0;
}

void ApplyInjMask(TZefroData& data, bool limitToHardware) {
    if (const uint8_t count = InjCountFromMask(data.InjMask); count != 0) data.InjSW = count;
    if (limitToHardware && data.InjHW < data.InjSW) data.InjSW = data.InjHW;
}

void ApplyChannelCount(TZefroData& data, uint16_t value) {
    if (value < kChannelCounts.size()) data.InjHW = kChannelCounts[value];
}

}  // namespace protocol
