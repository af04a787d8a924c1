#pragma once
// A plausible engine behind the controller, advanced by elapsed time: idle near 800 rpm, speed
// and load changes while driving, the reducer warming up, petrol -> waiting -> gas switching by
// the configured temperature and speed, per-cylinder petrol and gas times, pressures, maps
// collected while driving, and the procedures of Procedures.h.
//
// The car's own petrol controller keeps running on gas: it still times the petrol injections the
// controller reads, and its mixture loop trims them when the gas the model delivers is not what the
// engine needs. The gas map records those petrol times, so comparing it with the petrol map shows
// where the model is off.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/CarFaults.h"
#include "engine/Procedures.h"

namespace sim {

struct ControllerState;

enum class EngineMode : uint8_t { Off, Idle, Drive };

struct EngineOptions {
    EngineMode Mode = EngineMode::Drive;
    bool Warm = false;  // start with the reducer at running temperature
    double AmbientC = 20;
    uint8_t InjectionSystem = 1;  // the car's: 0 other, 1 sequential, 2 semi-sequential, 3 full group
    uint8_t OtherInjection = 0;   // another system the controller detected (same codes) until reset
    double ReducerBar = 1.2;      // pressure the reducer holds above the manifold
    AutocalFailure AutocalFail = AutocalFailure::None;
    uint64_t Seed = 1;
    std::vector<TimedCarFault> CarFaults{};  // faults of the car and their trouble codes
    // The gas injectors' efficiencies, injector 1 first (1.0 nominal); the rest keep the spread
    // the seed gives them.
    std::vector<double> InjectorEfficiency{};
    // This long into an injector test the driver opens the throttle: speed and load rise until the
    // test ends (the manifold pressure the program watches moves).
    std::optional<uint32_t> InjectorTestLoadMs{};
};

enum FuelState : uint8_t { FuelPetrol = 3, FuelWaiting = 4, FuelGas = 5 };

struct Readings {
    uint8_t Psys = 0, Tred = 0, Tgas = 0, Supply = 0, Level = 0, Lambda = 0, Pcol = 0;
    uint16_t RpmWord = 0;
    uint8_t Switch = FuelPetrol;
    bool PanelG = false;
    std::array<uint16_t, 8> Petrol{};  // ticks of 1/187 ms
    std::array<uint16_t, 8> Gas{};
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});

    void Advance(ControllerState& s, uint32_t ms);
    Readings Read(const ControllerState& s) const;
    // Read-only values (command 0x40) that follow the engine; nullopt for the static ones.
    std::optional<uint16_t> LiveValue(const ControllerState& s, uint8_t index) const;
    // Identification byte 5: 1 while an autocalibration is armed (finished or failed too, until
    // work type 0), 2 while the injector test runs.
    uint8_t ProcedureState() const;

    // Work type (fuel switch command): fuel request, procedures.
    void SetWorkType(ControllerState& s, uint8_t n);
    // Another controller took over the car: what the last one ran or asked for ends, and the new
    // one starts on petrol and switches by its own settings.
    void ControllerChanged();
    uint8_t WorkType() const { return workType_; }
    // Channels switched by hand (bit k: channel k+1 on gas) until the next work type.
    void SetEmulator(uint8_t mask);
    uint8_t Emulator(const ControllerState& s) const;
    void SetValve(bool on);
    bool ValveOpen() const;
    bool StartInjectorTest(const ControllerState& s, uint8_t mask);
    void ResetLearnedInjection() { otherInjection_ = 0; }
    // Injector assignment word i (1: cylinders 1-4, 2: 5-8), four 4-bit entries.
    uint16_t InjectorAssignment(const ControllerState& s, int word) const;

    const Autocalibration& Calibration() const { return autocal_; }
    const InjectorTest& Test() const { return test_; }
    const EngineOptions& Options() const { return options_; }
    double ReducerC() const { return reducerC_; }
    double Rpm() const { return rpm_; }
    uint8_t Fuel() const { return fuel_; }
    uint64_t Ticks() const { return timeMs_; }
    bool FaultPresent(CarFault fault) const;

    // The gas time (ms) this car really needs where its petrol controller injects petrolMs on
    // petrol: leaner than the factory model at idle and light load, richer at high load.
    static double GasNeedMs(double petrolMs);

private:
    enum class Request : uint8_t { Auto, Petrol, GasNow };
    struct Target {
        double Rpm, Load;
        bool CutOff;
    };

    void Step(ControllerState& s, uint32_t ms);
    Target CurrentTarget() const;
    void UpdateFuel(ControllerState& s, uint32_t ms);
    void CollectMaps(ControllerState& s, uint32_t ms);
    bool Running() const { return rpm_ > 300; }
    // The petrol time the petrol controller settles on while the engine runs on petrol.
    double PetrolMs(const ControllerState& s, int cylinder) const;
    // The model's gas time for a petrol time, before the corrections.
    double ModelMs(const ControllerState& s, double petrolMs) const;
    double GasMs(const ControllerState& s, int cylinder, double petrolMs) const;
    // The petrol controller's trim on gas (-0.25 .. +0.25) of the petrol times it would inject on
    // petrol: half the shortfall or excess of the gas delivered against the gas needed.
    double PetrolTrim(const ControllerState& s) const;
    // The trouble codes of the car's faults as the controller sees them; a low gas pressure on gas
    // also sends the engine back to petrol.
    void UpdateTroubleCodes(ControllerState& s, uint32_t ms);
    // The system pressure (raw) the reducer gives at the present load with the valve open.
    double ReducerPressureRaw() const;
    double SupplyVolts() const;
    uint8_t GasTempRaw() const;
    double ManifoldBar(const ControllerState& s) const;
    uint8_t ManifoldRaw(const ControllerState& s) const;
    uint8_t ChannelsOnGas(const ControllerState& s) const;
    double Jitter(int channel) const;  // deterministic noise in [-1, 1]

    EngineOptions options_;
    uint64_t timeMs_ = 0;
    uint64_t profileMs_ = 0;
    double rpm_ = 0, load_ = 0;
    bool cutOff_ = false;
    double reducerC_, gasC_, boardC_;
    double psys_ = 0;  // raw units
    uint8_t fuel_ = FuelPetrol;
    Request request_ = Request::Auto;
    uint8_t workType_ = 0;
    uint32_t switchTimer_ = 0, lowPressureTimer_ = 0;
    std::optional<uint8_t> emulatorOverride_;
    std::optional<bool> valveOverride_;
    uint32_t petrolMapTimer_ = 0, gasMapTimer_ = 0, storedMapTimer_ = 0;
    uint8_t otherInjection_ = 0;
    std::array<double, 8> cylinderFactor_{};
    std::array<double, 8> injectorEfficiency_{};
    std::array<uint32_t, CarFaultCount> faultSeenMs_{};  // how long each fault has been seen
    std::array<bool, CarFaultCount> faultCodeActive_{};
    Autocalibration autocal_;
    InjectorTest test_;
    PressureMeasurement measurement_;
};

}  // namespace sim
