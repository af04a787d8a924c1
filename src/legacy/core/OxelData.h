#pragma once
// The previous generation's device record and the conversions that turn its raw values into what
// the pages show. The record has a layout of its own, smaller than the current generation's; every
// field is filled by one command of the command table (OxelCommands.cpp).

#include <array>
#include <cstdint>
#include <string>

namespace oxel {

// The only version code this program serves.
constexpr uint8_t CompatibleVersion = 0x13;

// Fuel states (bits 7-5 of byte 10 of the readings, high nibble of the status byte).
enum EFuelState : uint8_t { FuelPetrol = 3, FuelWaiting = 4, FuelGas = 5 };

// Work types of command 0x20.
enum EWorkType : uint8_t { WorkNormal = 0, WorkAutocalibration = 3 };

struct TZefroData {
    // ---- Identification (0x01, 0x02, 0x53)
    uint8_t Version = 0;      // firmware version code
    std::string CompileTime;  // 8 characters
    std::string CompileDate;  // 11 characters
    std::string Revision;     // the revision letter (one character), empty before it is read
    uint8_t IdentByte2 = 0;   // second identity byte

    // ---- Configuration (0x03 and its 0x07 reads)
    uint8_t SwitchTemp = 0;         // switch-over temperature code
    uint16_t SwitchRpm = 0;         // switch-over RPM code (14 bits as read)
    uint8_t Channels = 0;           // 0, 4, 6 or 8
    uint8_t InjCount = 0;           // 3, 4, 5, 6 or 8, never above Channels
    uint8_t RpmSource = 0;          // 2 bits
    bool Cng = false;               // 1 bit
    uint8_t LevelSensor = 0;        // 2 bits: 0 "Rezerwa", 1 "ZRV NIVO", 2 "AEB 1050", 3 "0-90"
    uint8_t InjKind = 0;            // 2 bits
    uint8_t LambdaType = 0;         // parameter 1, low nibble (0: none)
    uint8_t Param1High = 0;         // parameter 1, high nibble (kept as read)
    uint8_t InjType = 0;            // parameter 2: item of the injector type list
    uint8_t LowPressDelay = 0;      // parameter 3
    uint8_t LowPressThreshold = 0;  // parameter 4
    uint8_t Param5 = 0;             // parameter 5
    bool NonSequential = false;     // parameter 7 bit 0
    bool PreinjectionOff = false;   // parameter 8 bit 0
    uint8_t PreinjectionLevel = 0;  // parameter 9

    // ---- Model (0x10, 0x11)
    double Mult = 0;
    double Offset = 0;
    std::array<int, 4> P{};  // segment points, whole ms
    std::array<int, 4> E{};  // enrichments, whole %

    // ---- Live values (0x05, 0x06)
    uint8_t SysPressure = 0;
    uint8_t ReducerTemp = 0;
    uint8_t GasTemp = 0;
    uint8_t Battery = 0;
    uint8_t LevelReading = 0;
    uint8_t Lambda = 0;
    uint16_t RpmCode = 0;
    uint8_t FuelState = 0;
    bool GasSwitch = false;
    std::array<uint16_t, 8> PetrolTime{};
    std::array<uint16_t, 8> GasTime{};

    // ---- Other reads
    uint8_t Collector = 0;                   // 0x22
    uint16_t CalibrationRpm = 0;             // 0x50
    uint8_t CalStatus = 0;                   // 0x21 byte 2 low nibble
    uint8_t StatusFuel = 0;                  // 0x21 byte 2 high nibble
    std::array<uint16_t, 3> StatusWords{};   // 0x21 bytes 3..8
    uint8_t CalProgress = 0;                 // 0x21 byte 10
    uint8_t StatusByte = 0;                  // 0x21 byte 11
    std::array<uint8_t, 16> TroubleCodes{};  // 0x13 bytes 2..17

    // What a reconnection to a controller of another version clears: everything except the
    // version code, the model and the channel and injector counts.
    void ClearForeign();
};

// ---- Conversions, raw to shown
double PressureBar(uint8_t raw);   // (raw * 1.0628 - 10.84) / 100; 0 for raw 0
double Temperature(uint8_t raw);   // the temperature table indexed by 255 - raw
double BatteryVolts(uint8_t raw);  // raw * 5 / 256 / 0.215
double SensorVolts(uint8_t raw);   // raw * 5 / 256
double InjectionMs(uint16_t raw);  // raw / 187
int Rpm(uint16_t raw);             // round(120 / (raw / 187 / 1000)); 0 for raw 0
double LambdaVolts(uint8_t raw, uint8_t lambdaType);
double AveragePetrolMs(const TZefroData& d);  // mean of the first InjCount petrol times (0 when none)
double AverageGasMs(const TZefroData& d);

// ---- Texts as the pages show them ("0" for a raw 0 where the rule says so)
std::string PressureText(uint8_t raw);     // "%.2f"
std::string TemperatureText(uint8_t raw);  // "%.1f"
std::string BatteryText(uint8_t raw);      // "%.1f"
std::string InjectionText(uint16_t raw);   // "%.2f", "0.00" for 0
std::string VersionText(uint8_t version);  // high nibble "." low nibble ("0.0" for none)

}  // namespace oxel
