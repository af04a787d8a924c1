#pragma once
// TZefroData: everything the program knows about the connected controller, in one plain record.
// The commands decode their replies into it and encode their requests from it; pages read it.
// Zero at start. Per-cylinder arrays have nine entries and are used from index 1 to 8.
//
// Configuration fields carry the names of their configuration-file keys. Keys that are not C++
// names are spelled out: "<" is "lt", ">" is "gt", "&" is "And", a leading digit gains "Thr"
// (RPM< is RPMlt, RPM>val is RPMgtVal, Tred<&Load_Lval is TredltAndLoad_Lval, 0900 is Thr0900).
// The configuration field table (ConfigFields.h) gives every field with its real key.

#include <cstdint>
#include <string>

inline constexpr int MaxCylinders = 8;
inline constexpr int TroubleCodeBytes = 16;
inline constexpr int ModelPointCount = 20;
inline constexpr int MapG3Rows = 40;
inline constexpr int CorrectionCount = 20;

// Firmware version codes this program serves.
inline constexpr uint8_t FirmwareOld14 = 0x14;
inline constexpr uint8_t FirmwareOld15 = 0x15;
inline constexpr uint8_t Firmware30 = 0x30;

// Lock states reported by the controller.
inline constexpr uint8_t LockStateUnlocked = 0xF0;
inline constexpr uint8_t LockStateLocked = 0x0F;

struct TModelPoint {
    int32_t X = 0;  // petrol time, ticks of 1/187 ms; 65535 = not in use
    int32_t Y = 0;  // gas time, same unit
};

struct TZefroData {
    // --- Link and identification
    uint8_t BootloaderVersion = 0;
    uint8_t FirmwareVersion = 0;  // 0 = no controller identified
    uint8_t LockState = 0;        // 0xF0 unlocked, 0x0F locked, anything else: unknown
    std::string CompileTime;      // 8 characters from command 0x02
    std::string CompileDate;      // 11 characters from command 0x02
    std::string RevisionLetter;   // identification byte 0 as text, as the controller sent it
    uint8_t Variant = 0;          // identification byte 1
    uint8_t IdentByte2 = 0;
    uint8_t IdentByte3 = 0;
    uint8_t IdentByte4 = 0;
    bool UsaFlag = false;
    uint8_t UnusedIdentByte = 0;  // nothing writes it; printed in the version text
    uint8_t AutocalState = 0;     // identification byte 5 (firmware 0x30)
    uint8_t BuildSuffix = 0;      // identification byte 6 (firmware 0x30); 255 = none

    // --- Status block (command 0x21) and calibration speed (command 0x50)
    uint8_t CalState = 0;      // low nibble of byte 2
    uint8_t CalProgress = 0;   // byte 10
    uint16_t StatusWordA = 0;  // firmware 0x14/0x15: bytes 3-4
    uint16_t StatusWordB = 0;  // firmware 0x14/0x15: bytes 5-6
    uint8_t StatusByte = 0;    // firmware 0x14/0x15: byte 11
    uint16_t CalTimeA = 0;     // firmware 0x30: bytes 3-4, ticks
    uint16_t StatusWordC = 0;  // firmware 0x30: bytes 5-6
    uint16_t CalTimeB = 0;     // firmware 0x30: bytes 7-8, ticks
    uint8_t CalByte = 0;       // firmware 0x30: byte 9
    uint16_t CalRpmWord = 0;

    // --- Configuration
    uint8_t FuelType = 0;
    uint16_t EngineCubicCapacity = 0;
    uint16_t Power = 0;
    uint8_t InjSystemType = 0;
    uint8_t EngineType = 0;
    uint8_t NozzleSize = 0;
    uint8_t InjTypeName = 0;
    uint8_t InjType = 0;
    uint8_t PressureSensorType = 0;
    uint8_t GasTempSensorInFlow = 0;
    uint8_t ReserveType = 0;
    uint8_t PanelLED = 0;
    uint8_t RedType = 0;
    uint8_t RPMsource = 0;
    uint8_t RPMSourceType = 0;
    uint8_t WorkPress = 0;
    uint16_t IdleHotTb = 0;
    uint8_t LambdaType = 0;
    uint8_t T = 0;
    uint16_t RPM = 0;
    uint16_t EmulatorSwitchDelay = 0;
    uint16_t PostValveDelay = 0;
    uint8_t LowPT = 0;
    uint8_t LowPD = 0;
    uint8_t NoSeqential = 0;
    uint8_t SemiGasControl = 0;
    uint8_t MicroInjection = 0;
    uint8_t MicroInjectionTime = 0;
    uint8_t HemiEngine = 0;
    uint8_t TuningMode = 0;
    uint8_t PetrolInjPlusControl = 0;
    uint8_t ExternalEmulator = 0;
    uint8_t MasterMode = 0;
    uint8_t CapTieEnabled = 0;
    uint8_t AlwaysStartOnGas = 0;
    uint8_t RPMlt = 0;    // RPM<
    uint8_t RPMgt = 0;    // RPM>
    uint8_t LoadPgt = 0;  // LoadP>
    uint8_t PreinjMode = 0;
    uint8_t AlWorkOnGas = 0;
    uint8_t RisingT = 0;
    uint8_t AdaptationMode = 0;
    uint8_t Tgaslt = 0;      // Tgas<
    uint16_t RPMltVal = 0;   // RPM<val
    uint16_t RPMgtVal = 0;   // RPM>val
    uint8_t LoadPgtVal = 0;  // LoadP>val
    uint8_t TgasltVal = 0;   // Tgas<val
    uint16_t Markers = 0;
    uint8_t UseOnIdleModel = 0;
    uint8_t TredltAndLoad = 0;  // Tred<&Load
    uint8_t RPMWireNotConnect = 0;
    uint8_t FuelOverlap = 0;
    uint8_t GasInjHeating = 0;
    uint8_t PreinjectionProcessDuringCutOff = 0;
    uint8_t TredltAndLoad_Tredval = 0;  // Tred<&Load_Tredval
    uint8_t TredltAndLoad_Lval = 0;     // Tred<&Load_Lval
    uint8_t MinTredForGasInjHeating = 0;
    uint8_t MaxCyclesMixedFuel = 0;
    uint16_t MaxTimeMixedFuel = 0;
    uint8_t MinPressDuringCuttOffForPreinjections = 0;
    uint8_t TgasltAndLoad_Lval = 0;  // Tgas<&Load_Lval
    uint8_t TgasCorType = 0;
    uint8_t RPMCorType = 0;
    uint8_t PreinjectionsDuringCutOffForLowRPMEnabled = 0;
    uint8_t MazdaIgnitionTypeCorrEnabled = 0;
    uint16_t MaxRpmForEnrichmentDuringCutOff = 0;
    uint16_t InjTimeForEnrichmentDuringCutOff = 0;
    int8_t MazdaEnrichmentPercentage = 0;
    uint8_t MapRPMRange = 0;
    uint8_t Param34 = 0;  // byte parameter 34 of firmware 0x30, kept as read

    // --- Trouble codes: bytes 0-7 active codes of groups 1-8, bytes 8-15 stored codes
    uint8_t TroubleCodes[TroubleCodeBytes] = {};

    // --- Injector channels
    uint8_t InjHW = 0;
    uint8_t InjSW = 0;
    uint8_t InjMask = 0;

    // --- Level sensor thresholds (commands 0x35, 0x36)
    uint8_t PW0 = 0, PW1 = 0, PW2 = 0, PW3 = 0;
    uint8_t Thr0900 = 0, Thr0901 = 0, Thr0902 = 0, Thr0903 = 0;

    // --- Stored map tables (commands 0xDC, 0xDD): 40 rows of three words each
    uint16_t MapG3[MapG3Rows][3] = {};
    uint16_t MapG3Second[MapG3Rows][3] = {};
    // How the first stored table covers the pressure range; every map read sets them anew.
    bool StoredMapComplete = false;
    bool StoredMapThreeZones = false;
    uint8_t StoredMapValidBins = 0;

    // --- Model tables and parameters
    TModelPoint ModelPoints[ModelPointCount] = {};
    TModelPoint TemplatePoints[ModelPointCount] = {};
    double Mult = 0.0;
    double Offset = 0.0;                     // ms
    int32_t P1 = 0, P2 = 0, P3 = 0, P4 = 0;  // ms
    int32_t E1 = 0, E2 = 0, E3 = 0, E4 = 0;  // percent
    double CorrectionMult = 0.0;
    double CorrectionOffset = 0.0;  // ms
    uint8_t CorrectionMask = 0;
    uint8_t CMActive = 0;
    double P1X = 0.0, P1Y = 0.0, P2X = 0.0, P2Y = 0.0;  // ms
    uint16_t CalParam83 = 0;

    // --- Corrections, percent as signed bytes
    int8_t CPS[CorrectionCount] = {};
    int8_t CPCOL[CorrectionCount] = {};
    int8_t CTG[CorrectionCount] = {};
    int8_t CRPM[CorrectionCount] = {};
    uint8_t InjCorr[MaxCylinders + 1] = {};  // the gas injector table, index 1..8 (command 0x93)

    // --- Live readings (raw values)
    uint8_t PsysRaw = 0;
    uint8_t PcolRaw = 0;
    uint8_t TredRaw = 0;
    uint8_t TgasRaw = 0;
    uint8_t SupplyRaw = 0;
    uint8_t LevelRaw = 0;
    uint8_t LambdaRaw = 0;
    uint16_t RpmWord = 0;
    uint8_t SwitchState = 0;                     // 3 petrol, 4 waiting for gas, 5 gas
    uint32_t PetrolTime[MaxCylinders + 1] = {};  // ticks of 1/187 ms, index 1..8
    uint32_t GasTime[MaxCylinders + 1] = {};
    bool PanelGFlag = false;

    // --- Injector test (commands 0x90, 0x91)
    uint32_t InjTestValues[MaxCylinders + 1] = {};  // index 1..8
    uint16_t InjTestTimes[MaxCylinders + 1] = {};   // index 1..8
    uint8_t InjTestStatus[3] = {};

    // --- Head of the configuration block write: the four flag bytes as last read
    uint8_t WriteBlockHead[4] = {};

    // Everything back to zero except FirmwareVersion and InjSW.
    void Wipe();
};

// The program's one device record.
TZefroData& ZefroData();

// True for a version code this program serves (0x14, 0x15, 0x30): one with a family profile.
bool IsCompatibleFirmware(uint8_t firmwareVersion);
// The revision letter compared in upper case as text: true when it is at least letter.
bool RevisionAtLeast(const TZefroData& data, char letter);
