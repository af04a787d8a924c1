#pragma once
// TFamilyProfile: what sets one firmware family of this generation apart from the other, in one
// place. The older family (version codes 0x14 and 0x15) and the current one (0x30) each have one
// profile: the transfer sequences of the configuration, the status block's decoding and poll kind,
// the flags the window's gating table reads, the kind of configuration page, where the
// autocalibration flag comes from, the nominal reducer temperature, and the features that came with
// a later code or revision. This header and FamilyProfile.cpp are the only place where
// family-specific decisions live; the rest of the program asks the profile of the connected
// controller (ProfileOf) instead of comparing version codes.

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/ZefroData.h"

enum EPollKind : int;
class TDataManager;
namespace protocol {
struct TConfigField;
}

// Features that came with a later version code or revision letter. A profile lists, per feature,
// the codes and the first revision that have it; a feature it does not list, the family lacks.
enum class EFeature : uint8_t {
    Always,  // every code and revision of the family (a step without a gate)

    // ---- Older family
    PressureSensorByVariant,  // 0x14: the hardware variant names the pressure sensor, not parameter 28
    AlwaysStartOnGas,         // "Always start on gas" (byte parameter 29) on the page and in the write
    RpmWireParam,             // "RPM wire not connected" (byte parameter 30) in the write
    RpmWireForcesSource,      // the page's RPM wire box forces the RPM source type while ticked

    // ---- Current family
    OptionByte,                  // byte parameter 37 as the controller keeps it (before: model at idle only)
    ReturnByGasTempAndLoad,      // byte parameter 43
    CutOffPreinjectionPressure,  // byte parameter 44
    InjectorCorrections,         // the gas injector table (0x93) and the readings page's corrections
    CorrectionVariants,          // byte parameters 45 and 46
    ManifoldCorrections,         // the manifold-pressure correction table (0x97 / 0x98)
    TemplateModel,     // the template points, the adaptation switch (byte 31) and the markers with the Model2
                       // read
    ModelAdaptation,   // the Model2 adaptation box, the map page's model and adaptation buttons
    CutOffEnrichment,  // word parameters 18 and 19, byte parameters 49 and 50
    InjSystemFromController,  // read-only value 38 names the petrol injection system
    BuildSuffix,              // identification byte 6 is a build number (else none, 255)
    MapPages,                 // the maps are read in pages (0xD6 / 0xD7) and cleared with 0xDE
    StoredMap,                // the stored map of 40 pressure bins (0xDC / 0xDD) and its coverage
    StoredMapCalculation,     // the model may be calculated from the stored map
    StoredMapWrite,           // the stored map's first table can be written (0xDF)
    ModelFromIdlePoints,      // a new model built from the idle points
    WorkPressure,             // the controller determines the working pressure (byte parameter 30)
    WorkPressureMeasurement,  // ... by its own measurement (work type 9, read-only values 34 and 35)
};

// One row of a profile's feature table: the feature from the revision letter FromRevision on (0:
// every revision), for one version code of the family (0: every code).
struct TFeatureGate {
    EFeature Feature;
    uint8_t Code = 0;
    char FromRevision = 0;
};

// One transfer of a configuration read or write sequence.
enum class EConfigStep : uint8_t {
    ByteParam,     // 0x07 / 0x08, Number = parameter
    WordParam,     // 0x51 / 0x52, Number = parameter
    ChannelCount,  // 0x40 28: InjHW
    BaseBlock,     // 0x03 / 0x04
    ConfigBlock,   // 0xD8 / 0xD9
    Thresholds,    // 0x35 and 0x36: the level-sensor thresholds
    CalParam,      // 0x12 / 0x16, Number = calibration parameter (not a configuration field)
    GasInjTable,   // 0x93: the gas injector table
};

struct TConfigStep {
    EConfigStep Kind;
    uint8_t Number = 0;
    EFeature Needs = EFeature::Always;  // the step runs only where the controller has the feature
    // A parameter read without this feature is taken as ForcedValue, whatever the reply says.
    EFeature ForcedWithout = EFeature::Always;
    uint8_t ForcedValue = 0;
};

// Where the configuration of the family is edited.
enum class EConfigPageKind : uint8_t {
    Page,    // the configuration page "Konfiguracja (F3)"
    Wizard,  // the configuration wizard "Asystent konfiguracji (F3)"
};

// What the nominal reducer temperature of the readings page is.
enum class ENominalTred : uint8_t {
    SwitchTemperature,  // the switch-over temperature T, lowered by a warm gas, never below 40
    ReadOnlyValue33,    // the low byte of read-only value 33
};

// The flags the window's gating table reads for one version code.
struct TGatingRow {
    bool Old = false;  // the older family
    bool F15 = false;  // its later code, 0x15
    bool F30 = false;  // the current family
};

struct TFirmwareCode {
    uint8_t Code;
    TGatingRow Gating;
};

struct TFamilyProfile {
    const char* Name;                      // "14/15", "30"
    std::span<const TFirmwareCode> Codes;  // the version codes of the family
    uint8_t FieldFamily;                   // its rows of the configuration field table (protocol::EFamily)
    EConfigPageKind ConfigPage;

    // ---- Configuration transfers (run by TDevData)
    std::span<const TConfigStep> ReadSteps;   // the block read decides the result; a failed one stops
    std::span<const TConfigStep> WriteSteps;  // every value from the record; the first failure stops
    // The record takes T, RPM, InjSW, FuelType and ReserveType only when the base block got through.
    bool SwitchValuesNeedBlock;
    bool ReadBackAfterWrite;  // the write ends with a read of the whole configuration

    // ---- Identification
    uint8_t LastIdentByte;   // identification bytes 0 to this one are read
    char LastKnownRevision;  // letters A to this one are known, later ones announced; 0: not checked

    // ---- Live readings
    EPollKind StatusPollKind;  // the PollCycle kind that reads the status block
    // Decodes a status block reply (byte 0 the sync byte) into the record.
    void (*DecodeStatus)(TZefroData& data, std::span<const uint8_t> reply);
    // The autocalibration flag of the calibration logic for this tick, from flag as it was; may read
    // the status block and set WorkType.
    bool (*AutocalFlag)(TDataManager& manager, bool flag);
    ENominalTred NominalTred;
    bool EngineLoadFromController;  // the petrol load pie shows read-only value 31

    std::span<const TFeatureGate> Features;

    // The controller of the record has the feature (its code and revision letter, compared upper-cased).
    bool Has(EFeature feature, const TZefroData& data) const;
    // Some code and revision of the family has the feature.
    bool Offers(EFeature feature) const;
    // The revision letter is one the family knows (meaningful when LastKnownRevision is set).
    bool KnowsRevision(const TZefroData& data) const;
    // The gating flags of a version code of the family (the first code's for any other).
    TGatingRow GatingOf(uint8_t firmwareVersion) const;
};

// The profile of a version code; nullptr with no controller identified (0) and for a code this
// program does not serve.
const TFamilyProfile* ProfileOf(uint8_t firmwareVersion);
// The profile whose pages the window offers: the connected family's, and while no controller is
// identified the current family's; nullptr for a code this program does not serve.
const TFamilyProfile* PagesProfileOf(uint8_t firmwareVersion);
// Both profiles, the older family first.
std::span<const TFamilyProfile* const> FamilyProfiles();
const TFamilyProfile& OlderFamilyProfile();
const TFamilyProfile& CurrentFamilyProfile();

// The connected controller has the feature (false without a profile).
bool HasFeature(const TZefroData& data, EFeature feature);

// The rows of the configuration field table a step carries for a family of the table (none for a
// calibration parameter and the gas injector table).
std::vector<const protocol::TConfigField*> StepFields(const TConfigStep& step, uint8_t fieldFamily);
