/*
 * Simulates the idle autocalibration and the gas injector test. StartAutocalibration changes the
 * shared Autocalibration record on a work-type request. AdvanceAutocalibration moves it on by
 * elapsed milliseconds, choosing by controller family between a two-phase run for current firmware
 * and a single 19-step run otherwise, and writes the results into ControllerState.
 * AdvanceInjectorTest walks the injectors selected by the mask and turns each efficiency into a
 * cycle count. The two parsers turn command-line text into efficiencies and a test-load time.
 */
#include "engine/Procedures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "ControllerState.h"

namespace sim {
namespace {

// Reducer temperature in degrees Celsius that a run needs before it leaves waiting (current
// firmware) or the cold state (older firmware).
constexpr double WarmEnoughC = 50;
// The injector test's count for "no result".
constexpr uint16_t NoTestResult = 350;
constexpr double MaxEfficiency = 2;

// States of the current firmware.
enum : uint8_t {
    CalWaitStart = 0,
    CalWaitLoad = 2,
    CalWaitConditions = 3,
    CalRunning = 4,  // 4..8 by progress
    CalFinished = 9,
    CalError = 10,
    CalNozzleVerdict = 11,  // finished, the idle points point at the nozzles
};

// Older firmware: progress 0..19; the states while it runs follow the progress from 2 on.
constexpr uint8_t OldSteps = 19;
constexpr uint8_t OldCold = 1, OldFinished = 7, OldError = 8;
constexpr uint8_t OldLoadlessFailStep = 9, OldLoadFailStep = 15;

// Steps in an autocalibration phase: with 4 injectors, phase 1 has 20 steps and phase 2 has 17.
uint8_t PhaseSteps(const ControllerState& s, uint8_t phase) {
    const int n = s.InjectorCount();
    return static_cast<uint8_t>(phase == 1 ? 4 * n + 4 : 4 * n + 1);
}

// Converts milliseconds to ticks of 1/187 ms, rounded half away from zero: 2.5 ms gives 467.5, so
// 468.
uint16_t Ticks(double ms) { return static_cast<uint16_t>(std::lround(ms * 187)); }

// The reference times of the moment: the petrol time measured and the gas time the engine needs
// for it.
void Measure(Autocalibration& a, const ProcedureInputs& in) {
    a.TimeA = in.PetrolTicks;
    // Example: 374 petrol ticks are 2 ms; with ratio 1.2 and offset 0.5 ms, the gas time is 2.9
    // ms, or 542 ticks.
    a.TimeB = Ticks(in.PetrolTicks / 187.0 * in.IdealRatio + in.IdealOffsetMs);
}

// Only an armed run of the current or older family can be in error; the previous generation never
// reports one here.
bool Failed(const Autocalibration& a, const ControllerState& s) {
    if (!a.Armed) return false;
    if (s.Fam() == Family::Current) return a.State == CalError;
    return s.Fam() == Family::Old && a.State == OldError;
}

// Each phase ends with the reference times of its last step: the idle point without load, then
// the one with the electrical load on.
void AdvanceCurrent(Autocalibration& a, ControllerState& s, const ProcedureInputs& in, uint32_t ms) {
    // The step timer restarts here, so time spent waiting for a warm reducer does not count as
    // progress.
    if (a.State == CalWaitConditions && in.ReducerC >= WarmEnoughC) {
        a.State = in.Fail == AutocalFailure::Conditions ? CalError : CalRunning;
        a.StepTimer = 0;
    }
    if (a.State < CalRunning || a.State > CalRunning + 4) return;
    if (!in.Running) {
        a.State = CalError;
        return;
    }
    a.StepTimer += ms;
    // A large ms can complete several steps in one call; reaching a phase's end returns from the
    // loop.
    while (a.StepTimer >= AutocalStepMs) {
        a.StepTimer -= AutocalStepMs;
        const uint8_t steps = PhaseSteps(s, a.Phase);
        ++a.Step;
        Measure(a, in);
        // Maps progress onto states 4..8: with 20 steps, step 10 gives 4 + 50/21 = 6 and step 20
        // gives 4 + 100/21 = 8.
        a.State = static_cast<uint8_t>(CalRunning + std::min(4, a.Step * 5 / (steps + 1)));
        const auto halfway = a.Phase == 1 ? AutocalFailure::NoLoad : AutocalFailure::Load;
        // An injected failure fires at step steps/2, so at step 10 of a 20-step phase.
        if (in.Fail == halfway && a.Step == steps / 2) {
            a.State = CalError;
            return;
        }
        if (a.Step < steps) continue;
        if (a.Phase == 1) {
            // Phase 1's last reference times are kept until phase 2 ends, when all four idle
            // points are written together.
            a.Loadless = {a.TimeA, a.TimeB};
            a.State = in.Fail == AutocalFailure::WaitLoad ? CalError : CalWaitLoad;
        } else {
            s.IdlePoints = {a.Loadless[0], a.Loadless[1], a.TimeA, a.TimeB};
            a.State = in.Fail == AutocalFailure::Nozzle ? CalNozzleVerdict : CalFinished;
        }
        return;
    }
}

// Older firmware and the previous generation: one phase of 19 steps; the end state differs.
void AdvanceOld(Autocalibration& a, ControllerState& s, const ProcedureInputs& in, uint32_t ms) {
    const bool previous = s.Fam() == Family::Previous;
    // The previous generation ends at state 8, and below it ignores injected failures.
    const uint8_t finished = previous ? 8 : OldFinished;
    if (a.State == finished || a.State == OldError) return;
    // While the reducer is cold, the run holds at state 1 and its timer does not grow.
    if (in.ReducerC < WarmEnoughC) {
        a.State = OldCold;
        return;
    }
    const AutocalFailure fail = previous ? AutocalFailure::None : in.Fail;
    if (fail == AutocalFailure::Conditions) {
        a.State = OldError;
        return;
    }
    // A fail step of 0 never triggers, because Step is compared only after it is incremented.
    const uint8_t failStep = fail == AutocalFailure::NoLoad || fail == AutocalFailure::WaitLoad
                                 ? OldLoadlessFailStep
                             : fail == AutocalFailure::Load ? OldLoadFailStep
                                                            : 0;
    Measure(a, in);
    // Progress states run from 2 at step 0 to 6 at step 19 (2 + 95/20).
    a.State = static_cast<uint8_t>(2 + a.Step * 5 / (OldSteps + 1));
    a.StepTimer += ms;
    while (a.StepTimer >= AutocalStepMs && a.Step < OldSteps) {
        a.StepTimer -= AutocalStepMs;
        ++a.Step;
        a.State = static_cast<uint8_t>(2 + a.Step * 5 / (OldSteps + 1));
        if (a.Step == failStep) {
            a.State = OldError;
            return;
        }
    }
    // Example: a ratio of 1.2 stores 1229 (1228.8 rounded) and an offset of 0.5 ms stores 94
    // ticks. Later calls return at the top once the run is finished.
    if (a.Step >= OldSteps) {
        a.State = finished;
        // The measured slope and offset become the model's.
        s.CalParams[1] = static_cast<uint16_t>(std::lround(in.IdealRatio * 1024));
        s.CalParams[2] = Ticks(in.IdealOffsetMs);
    }
}

}  // namespace

// Matching is exact and case-sensitive; "none" is not in the table and gives nullopt.
std::optional<AutocalFailure> AutocalFailureNamed(std::string_view name) {
    // clang-format off
    static constexpr std::pair<std::string_view, AutocalFailure> Names[] = {
        {"conditions", AutocalFailure::Conditions}, {"noload", AutocalFailure::NoLoad},
        {"waitload",   AutocalFailure::WaitLoad},   {"load",   AutocalFailure::Load},
        {"nozzle",     AutocalFailure::Nozzle},
    };
    // clang-format on
    for (const auto& [text, failure] : Names)
        if (name == text) return failure;
    return std::nullopt;
}

void StartAutocalibration(Autocalibration& a, ControllerState& s, uint8_t workType) {
    const bool current = s.Fam() == Family::Current;
    // A failed run keeps its error state until it is ended.
    if (Failed(a, s) && (workType == 3 || workType == 6 || workType == 7)) return;
    switch (workType) {
        case 3:
            a = {};
            a.Armed = true;
            a.State = current ? uint8_t{CalWaitStart} : OldCold;
            break;
        case 6:
            // Phase 1 starts only on current firmware after arming; StepTimer is reset once the
            // conditions are met.
            if (!current || !a.Armed) return;
            a.Phase = 1;
            a.Step = 0;
            a.State = CalWaitConditions;
            break;
        case 7:
            // Phase 2 follows only a phase 1 that reached waiting for the load.
            if (!current || a.State != CalWaitLoad) return;
            a.Phase = 2;
            a.Step = 0;
            a.StepTimer = 0;
            a.State = CalRunning;
            break;
        default: {
            // Any other work type ends the procedure; the previous generation reports the
            // interruption of a run in progress.
            const bool interrupted = a.Armed && s.Fam() == Family::Previous && a.State != 8;
            a = {};
            // State 9 stays readable after the reset; Armed is false, so advancing leaves it
            // alone.
            if (interrupted) a.State = 9;
            break;
        }
    }
}

void AdvanceAutocalibration(Autocalibration& a, ControllerState& s, const ProcedureInputs& in, uint32_t ms) {
    if (!a.Armed) return;
    if (s.Fam() == Family::Current)
        AdvanceCurrent(a, s, in, ms);
    else
        AdvanceOld(a, s, in, ms);
}

void AdvanceInjectorTest(InjectorTest& t, const std::array<double, 8>& efficiency, uint32_t ms) {
    if (!t.Running) return;
    // Progress is a share of the injectors selected by Mask: 3 of 4 done gives 75.
    const int total = std::popcount(t.Mask);
    t.Timer += ms;
    t.Elapsed += ms;
    while (t.Running && t.Timer >= InjectorTestMs) {
        t.Timer -= InjectorTestMs;
        const int k = t.Current;
        const double e = efficiency[k];
        // An efficiency of 0.8 gives 125 cycles; 0.25 would give 400, capped at 350; 0 gives 350
        // outright. Times are the cycle count times 1000, or 0 for no result.
        t.Cycles[k] =
            e > 0 ? static_cast<uint16_t>(std::min(std::lround(100 / e), long{NoTestResult})) : NoTestResult;
        t.Times[k] = t.Cycles[k] < NoTestResult ? t.Cycles[k] * 1000u : 0;
        ++t.Done;
        t.Progress = static_cast<uint16_t>(t.Done * 100 / total);
        // The next injector is the next set bit of Mask above the current one; when none is left,
        // the test ends and its results are marked ready.
        int next = k + 1;
        while (next < 8 && !(t.Mask >> next & 1)) ++next;
        if (next >= 8) {
            t.Running = false;
            t.Ready = true;
        } else {
            t.Current = static_cast<uint8_t>(next);
        }
    }
}

std::optional<std::vector<double>> ParseInjectorEfficiency(std::string_view text, std::string& error) {
    std::vector<double> out;
    std::string item;
    const std::string all(text);
    // Running up to size() treats the end of the text as one more separator, so the last item is
    // flushed. Empty items from repeated separators are skipped, so "1, 0.9,,1.1" gives three
    // values.
    for (size_t i = 0; i <= all.size(); ++i) {
        const bool separator = i == all.size() || all[i] == ',' || all[i] == ' ' || all[i] == '\t';
        if (!separator) {
            item += all[i];
            continue;
        }
        if (item.empty()) continue;
        char* end = nullptr;
        const double e = std::strtod(item.c_str(), &end);
        // strtod must consume the whole item, and the negated range test also rejects NaN.
        if (*end != '\0' || !(e >= 0 && e <= MaxEfficiency)) {
            error = "an injector efficiency is a number from 0 to 2: " + item;
            return std::nullopt;
        }
        out.push_back(e);
        item.clear();
    }
    if (out.empty() || out.size() > 8) {
        error = "one to eight injector efficiencies: " + all;
        return std::nullopt;
    }
    return out;
}

std::optional<uint32_t> ParseInjectorTestLoad(std::string_view text) {
    const std::string all(text);
    char* end = nullptr;
    const double seconds = std::strtod(all.c_str(), &end);
    // The empty check is needed because strtod on an empty string stops at its terminator and
    // would pass; "2.5" gives 2500 ms.
    if (all.empty() || *end != '\0' || !(seconds >= 0 && seconds <= 3600)) return std::nullopt;
    return static_cast<uint32_t>(std::lround(seconds * 1000));
}

}  // namespace sim
