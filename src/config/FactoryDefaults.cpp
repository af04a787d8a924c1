#include "config/FactoryDefaults.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <span>

#include "calibration/Corrections.h"
#include "calibration/DeviceSteps.h"
#include "calibration/Model2Write.h"
#include "calibration/ModelTexts.h"
#include "calibration/ModelTransfers.h"
#include "config/ConfigWrite.h"
#include "config/InjectorTables.h"
#include "config/LevelSensor.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "protocol/FamilyProfile.h"
#include "protocol/ModelParams.h"

namespace config {

namespace cal = calibration;

namespace {

using S = cal::EDeviceStep;

// ---- Memory cells: three injector drive profiles (36 to 71) and the level thresholds (100 to 107)

enum class EWidth : uint8_t { Byte, Word };

struct TCell {
    uint16_t Address;
    EWidth Width;
    uint16_t Value;
};

constexpr EWidth B = EWidth::Byte;
constexpr EWidth W = EWidth::Word;

// clang-format off
constexpr TCell kCells[] = {
    {36, W, 561},   {38, B, 37},  {39, B, 15},  {40, B, 0},   {41, B, 0},   {42, W, 19800},
    {44, B, 0},     {45, B, 255}, {46, W, 374}, {48, W, 935}, {50, B, 37},  {51, B, 22},
    {52, B, 0},     {53, B, 0},   {54, W, 21063},
    {56, B, 0},     {57, B, 255}, {58, W, 374}, {60, W, 935}, {62, B, 50},  {63, B, 20},
    {64, B, 0},     {65, B, 0},   {66, W, 21064},
    {68, B, 0},     {69, B, 255}, {70, W, 374},
    {100, B, 200},  {101, B, 143}, {102, B, 92}, {103, B, 40},
    {104, B, 21},   {105, B, 47},  {106, B, 61}, {107, B, 72},
};

// The older family's own cells after them.
constexpr TCell kOldCells[] = {
    {114, W, 512},  {116, W, 512}, {118, W, 1000}, {120, W, 0}, {122, B, 1},
};
// clang-format on

// ---- Factory values

// The counts of the injector-count list, in item order.
constexpr uint8_t kCounts[] = {3, 4, 5, 6, 8};

struct TVariantInjector {
    uint8_t IdentByte4;
    uint8_t Code;
};
// clang-format off
constexpr TVariantInjector kVariantInjectors[] = {
    {2, 22},  {12, 22}, {20, 22}, {21, 22},  // TARMIX SKYLON IG3(E2)
    {3, 11},  {5, 11},  {14, 11}, {18, 11},  // TARMIX IG1,IG2 (3ohms)
    {4, 5},                                  // QUARZ JET
    {6, 14},                                 // NXGAS (3ohms)
    {8, 10},                                 // SOLVAR (3ohms)
    {11, 7},                                 // TAURUS
    {15, 17},                                // Vorin-mono (3ohms)
    {19, 2},                                 // VALTEK (3ohms)
};
// clang-format on
constexpr uint8_t kOtherVariantInjector = 0;  // MATRIX (5ohms)

struct TDefault {
    const char* Key;
    int32_t Value;
};

// The configuration page of the older family, as the factory settings leave it (the count and the
// injector are the lists' own items).
// clang-format off
constexpr TDefault kPageDefaults[] = {
    {"EngineType", 0},          {"EngineCubicCapacity", 0},   {"Power", 66},
    {"InjSystemType", 0},       {"IdleHotTb", 0},             {"FuelType", 0},
    {"RedType", 0},             {"NozzleSize", 21},           {"RPMsource", 0},
    {"RPMSourceType", 0},       {"ReserveType", 1},           {"T", 100},
    {"RPM", 56100},             {"EmulatorSwitchDelay", 500}, {"PostValveDelay", 500},
    {"LowPT", 57},              {"LowPD", 4},                 {"MicroInjectionTime", 150},
    {"NoSeqential", 0},         {"MicroInjection", 0},        {"SemiGasControl", 0},
    {"HemiEngine", 0},          {"TuningMode", 0},            {"MasterMode", 0},
    {"PetrolInjPlusControl", 0}, {"ExternalEmulator", 0},     {"LambdaType", 0},
    {"PressureSensorType", 2},  {"AlwaysStartOnGas", 0},
};
// clang-format on

// What goes out on the way through the current family's values.
enum class EThen : uint8_t {
    Nothing,
    SendWorkPressure,  // byte 30 and the gas-pressure corrections rebuilt for it
    ResetGasTemp,      // the gas-temperature corrections of the sensor's location, then byte 32
};

struct TRecordDefault {
    const char* Key;
    int32_t Value;
    EThen Then = EThen::Nothing;
};

// The current family's values in the order they are taken (the count, the injector and its class
// come first, from the controller's hardware and variant).
// clang-format off
constexpr TRecordDefault kRecordDefaults30[] = {
    {"RPM", 56100}, {"T", 100}, {"MicroInjectionTime", 150},
    {"RPMsource", 0}, {"EngineType", 0}, {"FuelType", 0}, {"ReserveType", 1},
    {"LowPD", 5}, {"LowPT", 57},
    {"NoSeqential", 0}, {"SemiGasControl", 0}, {"HemiEngine", 0}, {"PetrolInjPlusControl", 0},
    {"ExternalEmulator", 0}, {"MicroInjection", 1}, {"LambdaType", 0},
    {"EngineCubicCapacity", 0}, {"Power", 66}, {"NozzleSize", 15}, {"RedType", 0}, {"InjSystemType", 1},
    {"EmulatorSwitchDelay", 500},
    {"WorkPress", 104, EThen::SendWorkPressure},
    {"GasTempSensorInFlow", 1, EThen::ResetGasTemp},
    {"IdleHotTb", 0}, {"PostValveDelay", 500}, {"RPMSourceType", 0}, {"MasterMode", 0},
    {"PressureSensorType", 3},
    {"RPM<", 0}, {"RPM>", 0}, {"LoadP>", 0}, {"PreinjMode", 0}, {"AdaptationMode", 0}, {"AlWorkOnGas", 0},
    {"Tgas<", 0}, {"RisingT", 1}, {"TuningMode", 1},
    {"RPM<val", 400}, {"RPM>val", 8000}, {"LoadP>val", 90}, {"Tgas<val", 195},
    {"UseOnIdleModel", 1}, {"PreinjectionProcessDuringCutOff", 1},
    {"Tred<&Load", 0}, {"RPMWireNotConnect", 0}, {"FuelOverlap", 0}, {"GasInjHeating", 0},
    {"Tred<&Load_Tredval", 77}, {"Tred<&Load_Lval", 50}, {"MinTredForGasInjHeating", 156},
    {"MaxTimeMixedFuel", 748}, {"MaxCyclesMixedFuel", 1},
    {"MinPressDuringCuttOffForPreinjections", 226}, {"Tgas<&Load_Lval", 50},
    {"InjTimeForEnrichmentDuringCutOff", 748}, {"MaxRpmForEnrichmentDuringCutOff", 2500},
    {"MazdaEnrichmentPercentage", 0}, {"PreinjectionsDuringCutOffForLowRPMEnabled", 0},
    {"MazdaIgnitionTypeCorrEnabled", 0},
};

// The values after the record is filled: the options, the block, the return conditions, the
// correction activity and the cut-off preinjection values.
constexpr cal::TDeviceStep kOptions30[] = {
    {S::WriteByteParam, 37, "UseOnIdleModel PreinjectionProcessDuringCutOff"},
    {S::WriteByteParam, 38, "Tred<&Load_Tredval"},
    {S::WriteByteParam, 39, "Tred<&Load_Lval"},
    {S::WriteWordParam, 16, "MaxTimeMixedFuel"},
    {S::WriteByteParam, 40, "MaxCyclesMixedFuel"},
    {S::WriteByteParam, 42, "MinTredForGasInjHeating"},
};
constexpr cal::TDeviceStep kReturns30[] = {
    {S::WriteByteParam, 35, "Tgas<val"},
    {S::WriteWordParam, 11, "RPM<val"},
    {S::WriteWordParam, 12, "RPM>val"},
    {S::WriteByteParam, 31, "RPM< RPM> LoadP> PreinjMode AlWorkOnGas RisingT AdaptationMode Tgas<"},
    {S::WriteByteParam, 29, "LoadP>val"},
    {S::WriteByteParam, 33, "ReserveType"},
    {S::WriteCalParam,  74, "CMActive"},
    {S::WriteByteParam, 44, "MinPressDuringCuttOffForPreinjections"},
    {S::WriteByteParam, 43, "Tgas<&Load_Lval"},
};
// The cut-off enrichment (a later revision).
constexpr cal::TDeviceStep kEnrichment30[] = {
    {S::WriteByteParam, 50, "PreinjectionsDuringCutOffForLowRPMEnabled MazdaIgnitionTypeCorrEnabled"},
    {S::WriteWordParam, 19, "InjTimeForEnrichmentDuringCutOff"},
    {S::WriteWordParam, 18, "MaxRpmForEnrichmentDuringCutOff"},
    {S::WriteByteParam, 49, "MazdaEnrichmentPercentage"},
};
// clang-format on

constexpr cal::TDeviceStep kWorkPress{S::WriteByteParam, 30, "WorkPress"};
constexpr cal::TDeviceStep kGasTempInFlow{S::WriteByteParam, 32, "GasTempSensorInFlow"};
constexpr cal::TDeviceStep kMarkers{S::WriteWordParam, 14, "Markers"};

constexpr uint8_t kCorrectionsActive30 = cal::ActiveGasPressure | cal::ActiveGasTemp;
constexpr uint8_t kMapRange30 = 2;  // ~2500 rpm
// The map-clear selectors, in order: petrol, gas, petrol with the template, the gas stored table.
constexpr uint8_t kMapClears[] = {1, 2, 3, 4};
constexpr double kModelAxisEnd = 25.0;  // ms; the standard model's last point

// A request's bytes after the lead byte and what it carries: "32 00 24 memory".
std::string Named(std::initializer_list<int> bytes, const char* what) {
    std::string name;
    char text[4];
    for (int b : bytes) {
        std::snprintf(text, sizeof text, "%02X ", b & 0xFF);
        name += text;
    }
    return name + what;
}

// Runs transfers one after another whatever became of the one before, and keeps the names of those
// the controller did not confirm.
class TRun {
public:
    TRun(TDataManager& manager, TFactoryResult& result) : manager_(manager), result_(result) {}

    void Note(bool ok, const std::string& name) {
        if (!ok) result_.Failed.push_back(name);
    }
    void Note(const cal::TTransferResult& r) { Note(r.Ok, r.Failed); }
    void Step(const cal::TDeviceStep& step) { Note(cal::RunStep(manager_, step), cal::DescribeStep(step)); }
    void Steps(std::span<const cal::TDeviceStep> steps) {
        for (const cal::TDeviceStep& step : steps) Step(step);
    }
    void Cells(std::span<const TCell> cells) {
        for (const TCell& c : cells) {
            const bool word = c.Width == EWidth::Word;
            const bool ok = word ? manager_.WriteMemWord(c.Address, c.Value)
                                 : manager_.WriteMemByte(c.Address, static_cast<uint8_t>(c.Value));
            Note(ok, Named({word ? 0x32 : 0x34, c.Address >> 8, c.Address}, "memory"));
        }
    }
    // The level sensor window's factory button.
    void LevelSensor() {
        std::string failed;
        Note(WriteLevelFactory(manager_, &failed), failed);
    }
    // The trouble codes cleared and the lock state asked for as the factory settings do.
    void TroubleCodesAndLock(bool editable) {
        if (editable) Note(manager_.ClearTroubleCodes(), "14 trouble codes");
        Note(manager_.ReadLockStateParam1(), "3F 01 lock state");
    }
    // The Model2 read as the model sheet does it, with the idle points of the nozzle advice.
    void ReadModel2(bool oneIdlePoint) {
        Note(cal::ReadModel2(manager_));
        result_.AdviceKey = cal::ReadModel2Advice(manager_, oneIdlePoint).Key;
        Note(manager_.Link.LinkOk, "C0 00 P1X P1Y P2X P2Y");
    }

private:
    TDataManager& manager_;
    TFactoryResult& result_;
};

// The family's procedure may run: its controller is connected.
bool Connected(TDataManager& manager, const TFamilyProfile& family) {
    return manager.Link.LinkOk && ProfileOf(manager.Data().FirmwareVersion) == &family;
}

bool Editable(TDataManager& manager) { return manager.Data().LockState == LockStateUnlocked; }

// The Model2 sheet after its standard settings, as its write takes it.
cal::TModel2Page StandardModel2Page(const TZefroData& data) {
    const cal::TModel2Standard standard = cal::Model2StandardSettings(data.InjTypeName, kModelAxisEnd);
    constexpr int kTgasInFlow = 1, kTgasNotInFlow = 2;  // "Standard", "Mała"
    cal::TModel2Page page;
    page.Points = standard.View.Curve.Points;
    page.Shift = cal::DecimalOr(standard.View.ShiftText);
    page.P1 = standard.View.Curve.P1;
    page.P2 = standard.View.Curve.P2;
    page.CorrectionPercent = standard.View.CorrectionPercent;
    page.CorrectionOffset = cal::DecimalOr(standard.View.CorrectionOffsetText);
    page.CorrectionMask = standard.View.CorrectionMask;
    page.TgasCorIndex = data.GasTempSensorInFlow != 0 ? kTgasInFlow : kTgasNotInFlow;
    page.RpmCorIndex = 0;
    page.WorkPress = data.WorkPress;
    page.IdleTime = cal::DecimalOr(cal::Fixed(data.IdleHotTb / protocol::TicksPerMs, 2));
    page.WithIdlePoints = (data.Markers & cal::MarkerNoIdlePoints) == 0;
    page.UseOnIdleModel = standard.UseOnIdleModel;
    page.Adaptation = false;
    page.WizardPassedStep3 = (data.Markers & cal::MarkerWizardStep3) != 0;
    page.WizardPassedStep4 = (data.Markers & cal::MarkerWizardStep4) != 0;
    page.CopyFlag = true;
    return page;
}

}  // namespace

uint8_t FactoryInjectorCount(int countListItems) {
    if (countListItems < 1 || countListItems > static_cast<int>(std::size(kCounts))) return 0;
    return kCounts[countListItems - 1];
}

uint8_t FactoryInjector30(uint8_t identByte4) {
    for (const TVariantInjector& v : kVariantInjectors)
        if (v.IdentByte4 == identByte4) return v.Code;
    return kOtherVariantInjector;
}

TFactoryResult WriteDefaultConfiguration145(TDevData& dev, TDataManager& manager,
                                            const TFactoryChoices& choices) {
    TFactoryResult result;
    if (!Connected(manager, OlderFamilyProfile())) return result;
    result.Ran = true;
    result.Refresh =
        RefreshConfiguration | RefreshLevelSensor | RefreshModel | RefreshMaps | RefreshLockState;
    TZefroData& data = manager.Data();
    TRun run(manager, result);
    const bool editable = Editable(manager);

    if (editable) {
        // The configuration page with its factory values, written as its button writes it.
        TConfigChoices page;
        for (const TDefault& d : kPageDefaults) page.Values[d.Key] = d.Value;
        if (const uint8_t count = FactoryInjectorCount(choices.CountListItems); count != 0)
            page.Values["InjSW"] = count;
        page.Values["InjTypeName"] = choices.FirstInjectorCode;
        page.Values["RPMWireNotConnect"] = data.RPMWireNotConnect;  // the page's box stays as it is
        const TWriteResult written = WriteOldConfiguration(dev, manager, page);
        if (written.Outcome == EWriteOutcome::MissingChoice) result.MissingKey = written.MissingKey;
        if (written.Outcome == EWriteOutcome::Failed) run.Note(false, written.FailedStep);

        run.LevelSensor();

        // The Model1 sheet's standard settings with the bank correction cleared.
        cal::TModel1Fields model = cal::Model1StandardSettings(cal::Model1FieldsOf(data));
        model.CorrectionPercent = 0;
        model.CorrectionOffsetText = cal::Fixed(0.0, 2);
        model.CorrectionMask = 0;
        cal::StoreModel1Fields(data, model);
        run.Note(cal::WriteModel1(manager));
        result.Model1 = model;

        run.Note(cal::ClearPetrolMap(manager, false),
                 Named({0x34, 0, cal::MapCountAddress}, "petrol map count"));
        run.Note(cal::ClearGasMap(manager, false),
                 Named({0x34, 0, cal::MapCountAddress + 1}, "gas map count"));
    }
    run.TroubleCodesAndLock(editable);
    run.Cells(kCells);
    run.Cells(kOldCells);
    return result;
}

TFactoryResult WriteDefaultConfiguration30(TDevData& dev, TDataManager& manager,
                                           const TFactoryChoices& choices) {
    TFactoryResult result;
    if (!Connected(manager, CurrentFamilyProfile())) return result;
    result.Ran = true;
    result.Refresh = RefreshWizard | RefreshLevelSensor | RefreshModel | RefreshCorrections | RefreshMaps |
                     RefreshLockState;
    TZefroData& data = manager.Data();
    TRun run(manager, result);
    const bool editable = Editable(manager);

    if (editable) run.LevelSensor();

    // The record, in the order of the factory table; the injector's drive profile goes out with its
    // class, the working pressure and the gas sensor's location with their corrections.
    const uint8_t count = FactoryInjectorCount(choices.CountListItems);
    data.InjSW = count;
    data.InjMask = count == 0 ? uint8_t{0} : static_cast<uint8_t>((1u << count) - 1u);
    data.InjTypeName = FactoryInjector30(data.IdentByte4);
    const bool linkBefore = manager.Link.LinkOk;
    data.InjType = static_cast<uint8_t>(InjectorClass(manager, data.InjTypeName) & 3);
    if (linkBefore && !manager.Link.LinkOk) run.Note(false, "15 injector drive profile");
    for (const TRecordDefault& d : kRecordDefaults30) {
        dev.Set(d.Key, d.Value);
        switch (d.Then) {
            case EThen::Nothing: break;
            case EThen::SendWorkPressure:
                run.Step(kWorkPress);
                if (editable) run.Note(cal::SendPressureCorrections(manager));
                break;
            case EThen::ResetGasTemp:
                // The location counts as unchanged: no question, the variant follows it.
                if (editable) run.Note(cal::ResetGasTempCorrections(manager, true));
                run.Step(kGasTempInFlow);
                break;
        }
    }
    data.CapTieEnabled = choices.CapTieEnabled ? 1 : 0;
    data.CMActive = kCorrectionsActive30;

    run.Steps(kOptions30);
    run.Note(manager.WriteConfigBlock(), "D9 configuration block");
    run.Steps(kReturns30);
    if (HasFeature(data, EFeature::CutOffEnrichment)) run.Steps(kEnrichment30);

    data.Markers = 0;
    run.Step(kMarkers);

    if (editable) {
        for (const uint8_t clear : kMapClears)
            run.Note(manager.ClearMapData(clear), Named({0xDE, clear}, "map clear"));
        const cal::TMapReadOptions mapOptions{data.PressureSensorType, data.EngineType == 1,
                                              choices.SecondStoredTable};
        result.Maps = cal::ReadMaps(manager, mapOptions);
        run.Note(result.Maps.Ok, "31 00 C6 map read");
        run.Note(cal::SendMapRange(manager, kMapRange30), Named({0x08, cal::MapRangeParam}, "MapRPMRange"));

        // The standard model written as the Model2 sheet writes it, and read back.
        run.ReadModel2(choices.OneIdlePoint);
        run.Note(cal::WriteModel2(manager, StandardModel2Page(data)).Transfer);
        run.ReadModel2(choices.OneIdlePoint);

        // The corrections with the standard engine-speed table.
        cal::StoreTable(data.CRPM, cal::RpmStandard);
        run.Note(cal::WriteCorrections(manager));

        if (HasFeature(data, EFeature::InjectorCorrections)) {
            std::fill(std::begin(data.InjCorr), std::end(data.InjCorr), uint8_t{0});
            run.Note(manager.WriteGasInjTable(), "94 InjCorr1-InjCorr8");
        }
    }
    run.TroubleCodesAndLock(editable);
    run.Cells(kCells);
    return result;
}

}  // namespace config
