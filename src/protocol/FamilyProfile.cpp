/*
 * Defines the two family profiles as constant tables: version codes, read and write step
 * sequences, feature gates, status decoders and autocalibration hooks, together with the lookups
 * over them. ProfileOf picks the profile whose code list holds a firmware code. Has decides a
 * feature for a record by scanning the profile's gates against its code and revision. TDevData
 * runs the step tables in order, and StepFields maps a step to its rows in the configuration field
 * table so that a failed transfer can be named by its keys. The profiles refer to the
 * namespace-scope arrays through spans.
 */
#include "protocol/FamilyProfile.h"

#include <algorithm>
#include <array>

#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"

namespace {

using S = EConfigStep;
using F = EFeature;

// AutocalFlagOld compares Link.WorkType with this value, and AutocalFlag30 sets it when the
// controller reports a calibration.
constexpr uint8_t kWorkTypeAutocal = 3;  // the fuel-switch work type of a running autocalibration
// AutocalFlag30 treats both of these CalState values as the controller not calibrating.
constexpr uint8_t kCalStateNone = 0, kCalStateDone = 10;
// Read-only value 28, the hardware's channels: the number of the InjHW row.
constexpr uint8_t kChannelCountValue = 28;

// ---- Status block (command 0x21), 13 bytes: byte 2 and byte 10 mean the same in both families.

uint8_t Byte(std::span<const uint8_t> reply, size_t i) { return i < reply.size() ? reply[i] : uint8_t{0}; }
// Big-endian: bytes 0x12 then 0x34 give 0x1234. An index past the reply's end reads 0, so a short
// reply yields zeros and no out-of-range access.
uint16_t Word(std::span<const uint8_t> reply, size_t i) {
    return static_cast<uint16_t>(Byte(reply, i) << 8 | Byte(reply, i + 1));
}

void DecodeStatusCommon(TZefroData& data, std::span<const uint8_t> reply) {
    // The low nibble of byte 2 is CalState and the high nibble SwitchState; for example, 0xA3
    // gives CalState 3 and SwitchState 10.
    data.CalState = Byte(reply, 2) & 0x0F;
    data.SwitchState = static_cast<uint8_t>(Byte(reply, 2) >> 4);
    data.CalProgress = Byte(reply, 10);
}

// ================================================================ older family: 0x14, 0x15

// clang-format off
constexpr TFirmwareCode kOldCodes[] = {
    {FirmwareOld14, {.Old = true}},
    {FirmwareOld15, {.Old = true, .F15 = true}},
};
// clang-format on

// clang-format off
// The base block read decides the result.
constexpr TConfigStep kReadOld[] = {
    {S::ChannelCount}, {S::BaseBlock},
    {S::ByteParam, 2}, {S::ByteParam, 8}, {S::WordParam, 7}, {S::WordParam, 6}, {S::ByteParam, 12},
    {S::WordParam, 8}, {S::ByteParam, 11}, {S::ByteParam, 10}, {S::WordParam, 9}, {S::WordParam, 10},
    {S::ByteParam, 3}, {S::ByteParam, 4}, {S::ByteParam, 7}, {S::ByteParam, 16}, {S::ByteParam, 17},
    {S::ByteParam, 23}, {S::ByteParam, 18}, {S::ByteParam, 21}, {S::ByteParam, 5}, {S::ByteParam, 20},
    {S::ByteParam, 27}, {S::ByteParam, 19}, {S::ByteParam, 1}, {S::ByteParam, 28}, {S::ByteParam, 29},
    {S::ByteParam, 30}, {S::Thresholds}, {S::ByteParam, 22},
};

// The injector code, the base block, then the parameters; the read-back follows.
constexpr TConfigStep kWriteOld[] = {
    {S::ByteParam, 2}, {S::BaseBlock},
    {S::ByteParam, 3}, {S::ByteParam, 4}, {S::ByteParam, 7}, {S::ByteParam, 16}, {S::ByteParam, 17},
    {S::ByteParam, 23}, {S::ByteParam, 18}, {S::ByteParam, 21}, {S::ByteParam, 5}, {S::ByteParam, 20},
    {S::ByteParam, 1}, {S::WordParam, 7}, {S::WordParam, 6}, {S::ByteParam, 10}, {S::ByteParam, 11},
    {S::ByteParam, 12}, {S::WordParam, 9}, {S::WordParam, 8}, {S::WordParam, 10}, {S::ByteParam, 8},
    {S::ByteParam, 27}, {S::ByteParam, 28},
    {S::ByteParam, 29, F::AlwaysStartOnGas}, {S::ByteParam, 30, F::RpmWireParam},
};
// clang-format on

// clang-format off
constexpr TFeatureGate kOldFeatures[] = {
    {F::PressureSensorByVariant, FirmwareOld14},
    {F::AlwaysStartOnGas, FirmwareOld15, 'D'},
    {F::RpmWireParam, FirmwareOld15, 'E'},
    // The box acts everywhere but on a 0x15 from before the wire parameter.
    {F::RpmWireForcesSource, FirmwareOld14},
    {F::RpmWireForcesSource, FirmwareOld15, 'E'},
};
// clang-format on

void DecodeStatusOld(TZefroData& data, std::span<const uint8_t> reply) {
    DecodeStatusCommon(data, reply);
    // In this family, bytes 3 to 8 are three status words and byte 11 a status byte; family 30
    // reads the same positions into other fields.
    data.StatusWordA = Word(reply, 3);
    data.StatusWordB = Word(reply, 5);
    data.CalRpmWord = Word(reply, 7);
    data.StatusByte = Byte(reply, 11);
}

// The work type the program itself sent tells.
bool AutocalFlagOld(TDataManager& manager, bool /*flag*/) {
    // The incoming flag is ignored; the result follows WorkType alone, which AutocalFlag30 sets to
    // the autocalibration value when the current family reports one.
    return manager.Link.WorkType == kWorkTypeAutocal;
}

// ================================================================ current family: 0x30

constexpr TFirmwareCode k30Codes[] = {
    {Firmware30, {.F30 = true}},
};

// clang-format off
// The configuration block read decides the result.
constexpr TConfigStep kRead30[] = {
    {S::ByteParam, 34}, {S::ByteParam, 33}, {S::ChannelCount}, {S::ConfigBlock},
    {S::Thresholds}, {S::ByteParam, 35}, {S::WordParam, 11}, {S::WordParam, 12}, {S::ByteParam, 31},
    {S::ByteParam, 29}, {S::WordParam, 14}, {S::ByteParam, 32},
    // Without the option byte the controller uses the model at idle only.
    {S::ByteParam, 37, F::Always, F::OptionByte, 1},
    {S::CalParam, 74}, {S::ByteParam, 42}, {S::ByteParam, 40}, {S::WordParam, 16},
    {S::ByteParam, 38}, {S::ByteParam, 39}, {S::ByteParam, 19},
    {S::ByteParam, 43, F::ReturnByGasTempAndLoad}, {S::ByteParam, 44, F::CutOffPreinjectionPressure},
    {S::GasInjTable, 0, F::InjectorCorrections},
    {S::ByteParam, 45, F::CorrectionVariants}, {S::ByteParam, 46, F::CorrectionVariants},
    {S::WordParam, 18, F::CutOffEnrichment}, {S::WordParam, 19, F::CutOffEnrichment},
    {S::ByteParam, 49, F::CutOffEnrichment}, {S::ByteParam, 50, F::CutOffEnrichment},
};

// The correction activity, the options, the block, then the remaining values. Parameters of later
// revisions go only to the revisions that read them: the record holds nothing of them before, and
// zeros would overwrite what the controller keeps.
constexpr TConfigStep kWrite30[] = {
    {S::CalParam, 74}, {S::ByteParam, 32}, {S::ByteParam, 35}, {S::ByteParam, 43, F::ReturnByGasTempAndLoad},
    {S::ByteParam, 31}, {S::ByteParam, 37}, {S::ByteParam, 44, F::CutOffPreinjectionPressure},
    {S::ByteParam, 42}, {S::ByteParam, 38}, {S::ByteParam, 39},
    {S::ConfigBlock},
    {S::WordParam, 11}, {S::WordParam, 12}, {S::ByteParam, 29}, {S::ByteParam, 33}, {S::ByteParam, 40},
    {S::WordParam, 16},
    {S::WordParam, 19, F::CutOffEnrichment}, {S::WordParam, 18, F::CutOffEnrichment},
    {S::ByteParam, 49, F::CutOffEnrichment}, {S::ByteParam, 50, F::CutOffEnrichment},
};
// clang-format on

// clang-format off
constexpr TFeatureGate k30Features[] = {
    {F::RpmWireForcesSource},
    {F::MapPages},
    {F::ModelFromIdlePoints},
    {F::WorkPressure},
    {F::OptionByte, 0, 'C'},
    {F::ReturnByGasTempAndLoad, 0, 'D'},
    {F::CutOffPreinjectionPressure, 0, 'D'},
    {F::InjectorCorrections, 0, 'D'},
    {F::CorrectionVariants, 0, 'D'},
    {F::TemplateModel, 0, 'D'},
    {F::BuildSuffix, 0, 'D'},
    {F::StoredMap, 0, 'D'},
    {F::WorkPressureMeasurement, 0, 'D'},
    {F::ModelAdaptation, 0, 'E'},
    {F::StoredMapCalculation, 0, 'E'},
    {F::CutOffEnrichment, 0, 'F'},
    {F::InjSystemFromController, 0, 'F'},
    {F::StoredMapWrite, 0, 'F'},
    {F::ManifoldCorrections, 0, 'G'},
};
// clang-format on

void DecodeStatus30(TZefroData& data, std::span<const uint8_t> reply) {
    DecodeStatusCommon(data, reply);
    // Bytes 3 to 9 here fill CalTimeA, StatusWordC, CalTimeB and CalByte in place of the older
    // family's words.
    data.CalTimeA = Word(reply, 3);
    data.StatusWordC = Word(reply, 5);
    data.CalTimeB = Word(reply, 7);
    data.CalByte = Byte(reply, 9);
}

// The controller says whether it calibrates: identification byte 5, and when that is undecided
// the calibration state of the status block.
bool AutocalFlag30(TDataManager& manager, bool flag) {
    // States 0 and 1 are decided without a transfer; any other state costs a status read before
    // the answer.
    constexpr uint8_t kAutocalIdle = 0, kAutocalStarting = 1;
    TZefroData& data = manager.Data();
    switch (data.AutocalState) {
        case kAutocalIdle: return false;
        case kAutocalStarting: manager.Link.WorkType = kWorkTypeAutocal; return true;
        default:
            manager.ReadStatus30();
            // The CalState tested here is the record's value after ReadStatus30. For example,
            // state 5 gives true and sets WorkType, while states 0 or 10 return the caller's flag
            // unchanged.
            if (data.CalState == kCalStateNone || data.CalState == kCalStateDone) return flag;
            manager.Link.WorkType = kWorkTypeAutocal;
            return true;
    }
}

// ================================================================ the profiles

const TFamilyProfile kOld{
    .Name = "14/15",
    .Codes = kOldCodes,
    .FieldFamily = protocol::FamilyOld,
    .ConfigPage = EConfigPageKind::Page,
    .ReadSteps = kReadOld,
    .WriteSteps = kWriteOld,
    .SwitchValuesNeedBlock = true,
    .ReadBackAfterWrite = true,
    .LastIdentByte = 4,
    .LastKnownRevision = 0,
    .StatusPollKind = PollStatusOld,
    .DecodeStatus = DecodeStatusOld,
    .AutocalFlag = AutocalFlagOld,
    .NominalTred = ENominalTred::SwitchTemperature,
    .EngineLoadFromController = false,
    .Features = kOldFeatures,
};

// The current family keeps no read-back after a write and applies the switch values whether or not
// a block got through.
const TFamilyProfile k30{
    .Name = "30",
    .Codes = k30Codes,
    .FieldFamily = protocol::Family30,
    .ConfigPage = EConfigPageKind::Wizard,
    .ReadSteps = kRead30,
    .WriteSteps = kWrite30,
    .SwitchValuesNeedBlock = false,
    .ReadBackAfterWrite = false,
    .LastIdentByte = 6,
    .LastKnownRevision = 'F',
    .StatusPollKind = PollStatus30,
    .DecodeStatus = DecodeStatus30,
    .AutocalFlag = AutocalFlag30,
    .NominalTred = ENominalTred::ReadOnlyValue33,
    .EngineLoadFromController = true,
    .Features = k30Features,
};

// ProfileOf returns the first profile whose code list holds the code; the two code lists share no
// code.
constexpr std::array<const TFamilyProfile*, 2> kProfiles{&kOld, &k30};

bool ServesCode(const TFamilyProfile& p, uint8_t code) {
    return std::any_of(p.Codes.begin(), p.Codes.end(),
                       [&](const TFirmwareCode& c) { return c.Code == code; });
}

}  // namespace

bool TFamilyProfile::Has(EFeature feature, const TZefroData& data) const {
    if (feature == EFeature::Always) return true;
    return std::any_of(Features.begin(), Features.end(), [&](const TFeatureGate& g) {
        // A gate matches on an equal feature, a code of 0 or the record's code, and a revision of
        // 0 or one reached. For example, 0x15 at revision D has AlwaysStartOnGas but not
        // RpmWireParam; RpmWireForcesSource there fails both its gates, while 0x14 has it at every
        // revision.
        return g.Feature == feature && (g.Code == 0 || g.Code == data.FirmwareVersion) &&
               (g.FromRevision == 0 || RevisionAtLeast(data, g.FromRevision));
    });
}

// Ignores the code and revision: family 30 offers ManifoldCorrections even though only revision G
// on has it.
bool TFamilyProfile::Offers(EFeature feature) const {
    return feature == EFeature::Always ||
           std::any_of(Features.begin(), Features.end(),
                       [&](const TFeatureGate& g) { return g.Feature == feature; });
}

bool TFamilyProfile::KnowsRevision(const TZefroData& data) const {
    // For family 30 (last known F) the letters A to F pass and G fails.
    return RevisionAtLeast(data, 'A') && !RevisionAtLeast(data, static_cast<char>(LastKnownRevision + 1));
}

TGatingRow TFamilyProfile::GatingOf(uint8_t firmwareVersion) const {
    for (const TFirmwareCode& c : Codes)
        if (c.Code == firmwareVersion) return c.Gating;
    // Any other code gets the first code's flags; this needs Codes to be non-empty, which both
    // tables are.
    return Codes.front().Gating;
}

const TFamilyProfile* ProfileOf(uint8_t firmwareVersion) {
    for (const TFamilyProfile* p : kProfiles)
        if (ServesCode(*p, firmwareVersion)) return p;
    return nullptr;
}

const TFamilyProfile* PagesProfileOf(uint8_t firmwareVersion) {
    // Code 0 maps to the current family, so its pages are offered before identification; any other
    // unserved code still gives nullptr.
    return firmwareVersion == 0 ? &k30 : ProfileOf(firmwareVersion);
}

std::span<const TFamilyProfile* const> FamilyProfiles() { return kProfiles; }
const TFamilyProfile& OlderFamilyProfile() { return kOld; }
const TFamilyProfile& CurrentFamilyProfile() { return k30; }

bool HasFeature(const TZefroData& data, EFeature feature) {
    const TFamilyProfile* p = ProfileOf(data.FirmwareVersion);
    return p != nullptr && p->Has(feature, data);
}

std::vector<const protocol::TConfigField*> StepFields(const TConfigStep& step, uint8_t fieldFamily) {
    using protocol::ESource;
    std::vector<const protocol::TConfigField*> fields;
    // A row matches when it has the source, shares a bit with the family mask, and, unless any
    // number is allowed, has the step's number.
    const auto take = [&](ESource source, bool anyNumber, uint8_t number) {
        for (const protocol::TConfigField& f : protocol::ConfigFields())
            if (f.Source == source && (f.Families & fieldFamily) != 0 && (anyNumber || f.Number == number))
                fields.push_back(&f);
    };
    switch (step.Kind) {
        case S::ByteParam: take(ESource::ByteParam, false, step.Number); break;
        case S::WordParam: take(ESource::WordParam, false, step.Number); break;
        case S::BaseBlock: take(ESource::BaseBlock, true, 0); break;
        case S::ConfigBlock: take(ESource::ConfigBlock, true, 0); break;
        case S::Thresholds:
            take(ESource::Thresholds1, true, 0);
            take(ESource::Thresholds2, true, 0);
            break;
        // The channel count step maps to the derived row numbered 28, the InjHW row.
        case S::ChannelCount: take(ESource::Derived, false, kChannelCountValue); break;
        case S::CalParam:
        // These steps have no rows, so StepName names them by their command bytes alone.
        case S::GasInjTable: break;
    }
    return fields;
}
