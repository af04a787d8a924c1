#include "engine/Procedures.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "ControllerState.h"

namespace sim {
namespace {

constexpr double WarmEnoughC = 50;
constexpr uint8_t OldSteps = 19;  // older firmware: progress 0..19

// States of the current firmware.
enum : uint8_t {
    CalWaitStart = 0,
    CalWaitLoad = 2,
    CalWaitConditions = 3,
    CalRunning = 4,  // 4..8 by progress
    CalFinished = 9,
    CalError = 10,
};

uint8_t PhaseSteps(const ControllerState& s, uint8_t phase) {
    const int n = s.InjectorCount();
    return static_cast<uint8_t>(phase == 1 ? 4 * n + 4 : 4 * n + 1);
}

uint16_t Ticks(double ms) { return static_cast<uint16_t>(std::lround(ms * 187)); }

// The idle points the controller measured: without load and with the electrical load on.
void StoreIdlePoints(ControllerState& s, const ProcedureInputs& in, const Autocalibration& a) {
    const double tb1 = a.TimeA / 187.0;
    const double tb2 = tb1 + 0.6;
    auto gas = [&](double tb) { return tb * in.IdealRatio + in.IdealOffsetMs; };
    s.IdlePoints = {Ticks(tb1), Ticks(gas(tb1)), Ticks(tb2), Ticks(gas(tb2))};
}

void AdvanceCurrent(Autocalibration& a, ControllerState& s, const ProcedureInputs& in, uint32_t ms) {
    if (a.State == CalWaitConditions && in.ReducerC >= WarmEnoughC) {
        a.State = CalRunning;
        a.StepTimer = 0;
    }
    if (a.State < CalRunning || a.State > CalRunning + 4) return;
    if (!in.Running) {
        a.State = CalError;
        return;
    }
    a.StepTimer += ms;
    while (a.StepTimer >= AutocalStepMs && a.State <= CalRunning + 4) {
        a.StepTimer -= AutocalStepMs;
        const uint8_t steps = PhaseSteps(s, a.Phase);
        ++a.Step;
        a.State = static_cast<uint8_t>(CalRunning + std::min(4, a.Step * 5 / (steps + 1)));
        if (a.Step < steps) continue;
        if (a.Phase == 1) {
            a.TimeA = in.PetrolTicks;
            a.State = CalWaitLoad;
        } else {
            a.TimeB = Ticks(a.TimeA / 187.0 * in.IdealRatio + in.IdealOffsetMs);
            StoreIdlePoints(s, in, a);
            a.State = CalFinished;
        }
        break;
    }
}

// Older firmware and the previous generation: one phase of 19 steps; the end state differs.
void AdvanceOld(Autocalibration& a, ControllerState& s, const ProcedureInputs& in, uint32_t ms) {
    const uint8_t finished = s.Fam() == Family::Previous ? 8 : 7;
    if (!a.Armed || a.State == finished) return;
    if (in.ReducerC < WarmEnoughC) {
        a.State = 1;  // reducer too cold
        return;
    }
    a.StepTimer += ms;
    while (a.StepTimer >= AutocalStepMs && a.Step < OldSteps) {
        a.StepTimer -= AutocalStepMs;
        ++a.Step;
        a.State = static_cast<uint8_t>(2 + a.Step * 5 / (OldSteps + 1));
    }
    a.TimeA = in.PetrolTicks;
    a.TimeB = Ticks(in.PetrolTicks / 187.0 * in.IdealRatio + in.IdealOffsetMs);
    if (a.Step >= OldSteps) {
        a.State = finished;
        // The measured slope and offset become the model's.
        s.CalParams[1] = static_cast<uint16_t>(std::lround(in.IdealRatio * 1024));
        s.CalParams[2] = Ticks(in.IdealOffsetMs);
    }
}

}  // namespace

void StartAutocalibration(Autocalibration& a, ControllerState& s, uint8_t workType) {
    const bool current = s.Fam() == Family::Current;
    switch (workType) {
        case 3:
            a = {};
            a.Armed = true;
            a.State = current ? CalWaitStart : 1;
            break;
        case 6:
            if (!current || !a.Armed) return;
            a.Phase = 1;
            a.Step = 0;
            a.State = CalWaitConditions;
            break;
        case 7:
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
    const int total = std::popcount(t.Mask);
    t.Timer += ms;
    while (t.Running && t.Timer >= InjectorTestMs) {
        t.Timer -= InjectorTestMs;
        const int k = t.Current;
        t.Cycles[k] = static_cast<uint16_t>(std::lround(100 * efficiency[k]));
        t.Times[k] = t.Cycles[k] * 1000u;
        ++t.Done;
        t.Progress = static_cast<uint16_t>(t.Done * 100 / total);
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

}  // namespace sim
