// Live readings and the fuel switch of TDataManager.

#include "protocol/DataManager.h"
#include "protocol/FamilyProfile.h"

using protocol::ECommand;

namespace {

// Main readings (0x05): the 13-bit petrol time of cylinder 1 shares byte 10 with the fuel state,
// the 15-bit time of cylinder 2 shares byte 12 with the panel's G flag.
constexpr uint8_t kSwitchStateShift = 5;
constexpr uint8_t kPetrol1HighMask = 0x1F;
constexpr uint8_t kPetrol2HighMask = 0x7F;
constexpr uint8_t kPanelGBit = 0x80;
constexpr int kFirstCylinderOfSecondBlock = 5;
constexpr int kCylindersPerBlock = 4;

// A cylinder without petrol injection shows no gas injection either.
void ZeroGasWithoutPetrol(TZefroData& data, int first, int last) {
    for (int k = first; k <= last; ++k)
        if (data.PetrolTime[k] == 0) data.GasTime[k] = 0;
}

void DecodeMainReadings(TZefroData& data, const TReply& r) {
    data.PsysRaw = r.Byte(2);
    data.TredRaw = r.Byte(3);
    data.TgasRaw = r.Byte(4);
    data.SupplyRaw = r.Byte(5);
    data.LevelRaw = r.Byte(6);
    data.LambdaRaw = r.Byte(7);
    data.RpmWord = r.Word(8);
    data.SwitchState = static_cast<uint8_t>(r.Byte(10) >> kSwitchStateShift);
    data.PetrolTime[1] = (uint32_t{r.Byte(10)} & kPetrol1HighMask) << 8 | r.Byte(11);
    data.PanelGFlag = (r.Byte(12) & kPanelGBit) != 0;
    data.PetrolTime[2] = (uint32_t{r.Byte(12)} & kPetrol2HighMask) << 8 | r.Byte(13);
    data.PetrolTime[3] = r.Word(14);
    data.PetrolTime[4] = r.Word(16);
    for (int k = 1; k <= kCylindersPerBlock; ++k)
        data.GasTime[k] = r.Word(18 + 2 * static_cast<size_t>(k - 1));
    ZeroGasWithoutPetrol(data, 1, kCylindersPerBlock);
}

void DecodeSecondReadings(TZefroData& data, const TReply& r) {
    for (int j = 0; j < kCylindersPerBlock; ++j) {
        const int k = kFirstCylinderOfSecondBlock + j;
        data.PetrolTime[k] = r.Word(2 + 2 * static_cast<size_t>(j));
        data.GasTime[k] = r.Word(10 + 2 * static_cast<size_t>(j));
    }
    ZeroGasWithoutPetrol(data, kFirstCylinderOfSecondBlock, MaxCylinders);
}

// The status block as a family decodes it.
bool ReadStatusAs(TDataManager& manager, const TFamilyProfile& family) {
    const TReply r = manager.Transact(ECommand::Status);
    if (r.Decode) family.DecodeStatus(manager.Data(), r.Bytes);
    return r.Ok;
}

// Work modes that belong to the wizard's automatic procedure and are not kept.
constexpr uint8_t kWizardModeA = 6;
constexpr uint8_t kWizardModeB = 7;

}  // namespace

bool TDataManager::ReadMainReadings() {
    const TReply main = Transact(ECommand::MainReadings);
    if (!main.Decode) return false;
    DecodeMainReadings(data_, main);
    if (data_.InjSW <= kCylindersPerBlock) return main.Ok;
    const TReply second = Transact(ECommand::SecondReadings);
    if (second.Decode) DecodeSecondReadings(data_, second);
    return main.Ok && second.Ok;
}

bool TDataManager::ReadStatusOld() { return ReadStatusAs(*this, OlderFamilyProfile()); }

bool TDataManager::ReadStatus30() { return ReadStatusAs(*this, CurrentFamilyProfile()); }

bool TDataManager::ReadManifold() {
    const TReply r = Transact(ECommand::Manifold);
    if (r.Decode) data_.PcolRaw = r.Byte(2);
    return r.Ok;
}

bool TDataManager::ReadCalRpm() {
    const TReply r = Transact(ECommand::CalRpm);
    if (r.Decode) data_.CalRpmWord = r.Word(2);
    return r.Ok;
}

bool TDataManager::SwitchFuel(uint8_t n) {
    const TReply r = Transact(ECommand::SwitchFuel, {n});
    if (r.Decode && n != kWizardModeA && n != kWizardModeB) Link.WorkType = n;
    return r.Ok;
}
