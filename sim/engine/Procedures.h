#pragma once
// Procedures the controller runs on request: the idle autocalibration, the gas injector test and
// the working-pressure measurement. Each is advanced by the engine's clock.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

struct ControllerState;

// Idle autocalibration. Current firmware: armed by work type 3, started by 6 (without load),
// continued by 7 (with load); older firmware and the previous generation: started by 3.
struct Autocalibration {
    bool Armed = false;
    uint8_t State = 0;  // the status block's state nibble
    uint8_t Phase = 0;  // 1 without load, 2 with load
    uint8_t Step = 0;   // progress
    uint32_t StepTimer = 0;
    uint16_t TimeA = 0;                  // petrol reference time, ticks
    uint16_t TimeB = 0;                  // gas reference time, ticks
    std::array<uint16_t, 2> Loadless{};  // the idle point measured without load (petrol, gas)
};

// Where a run is told to fail, for trying the program's error paths. Current firmware: the error
// state when the conditions are met, halfway through the phase without load, instead of waiting
// for the load, halfway through the phase with load; or the end with a nozzle verdict instead of
// the plain end. Older firmware: its error state when the reducer is warm, at step 9 (no load,
// wait for load) or at step 15 (load); no nozzle verdict.
enum class AutocalFailure : uint8_t { None, Conditions, NoLoad, WaitLoad, Load, Nozzle };
// "conditions", "noload", "waitload", "load", "nozzle"; nullopt for any other name.
std::optional<AutocalFailure> AutocalFailureNamed(std::string_view name);

struct InjectorTest {
    bool Running = false;
    bool Ready = false;  // results present
    uint8_t Mask = 0;
    uint8_t Current = 0;  // injector under test, 0-based
    uint8_t Done = 0;
    uint32_t Timer = 0;
    uint32_t Elapsed = 0;   // ms since the start
    uint16_t Progress = 0;  // 0..100
    std::array<uint16_t, 8> Cycles{};
    std::array<uint32_t, 8> Times{};
};

struct PressureMeasurement {
    bool Active = false;
    uint32_t Timer = 0;
    uint16_t Result = 0;  // raw system pressure measured
};

// What the procedures see of the engine at each step.
struct ProcedureInputs {
    bool Running;
    double ReducerC;
    uint16_t PetrolTicks;    // mean over the cylinders, on petrol
    uint8_t SystemPressure;  // raw
    double IdealRatio;       // gas ms per petrol ms the engine needs
    double IdealOffsetMs;
    AutocalFailure Fail;
};

constexpr uint32_t AutocalStepMs = 500;
constexpr uint32_t InjectorTestMs = 1500;  // per injector
constexpr uint32_t PressureMeasureMs = 1200;

void StartAutocalibration(Autocalibration& a, ControllerState& s, uint8_t workType);
void AdvanceAutocalibration(Autocalibration& a, ControllerState& s, const ProcedureInputs& in, uint32_t ms);
// The injector test: every selected injector in turn, InjectorTestMs each. An injector's cycle
// count is 100 / its efficiency (the gas it lets through against a nominal one): a slow injector
// needs more cycles. An efficiency of 0 (an injector that lets nothing through) and counts from
// 350 on report 350, "no result".
void AdvanceInjectorTest(InjectorTest& t, const std::array<double, 8>& efficiency, uint32_t ms);
// The injectors' efficiencies as the command line and the state file give them: up to eight
// numbers from 0 to 2, separated by commas or blanks, injector 1 first.
std::optional<std::vector<double>> ParseInjectorEfficiency(std::string_view text, std::string& error);
// When the throttle opens during an injector test: seconds from the test's start (decimals
// allowed, up to an hour), as milliseconds.
std::optional<uint32_t> ParseInjectorTestLoad(std::string_view text);

}  // namespace sim
