#include "engine/Engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <vector>

#include "ControllerState.h"
#include "TroubleCodes.h"
#include "engine/Sensors.h"

namespace sim {
namespace {

constexpr uint32_t StepMs = 50;
constexpr double IdleRpm = 800;
constexpr double IdleLoad = 0.06;
// The throttle opened during an injector test: manifold about 0.56 bar instead of 0.25 at idle.
constexpr double ThrottleRpm = 1200;
constexpr double ThrottleLoad = 0.45;
constexpr double RunningReducerC = 82;
// The gas this car needs: about this line up to 6 ms of petrol, 6 % richer than it from 12 ms on.
constexpr double IdealRatio = 1.12;  // gas ms per petrol ms
constexpr double IdealOffsetMs = 0.35;
constexpr double HighLoadEnrichment = 0.06;
constexpr double EnrichFromMs = 6, EnrichFullMs = 12;
// The petrol controller's mixture loop on gas makes up this share of the difference, within a limit.
constexpr double TrimShare = 0.5;
constexpr double TrimLimit = 0.25;
constexpr uint32_t MapPointMs = 600;  // one map point per this much time in the speed window
constexpr uint32_t StoredBinMs = 500;
constexpr double Pi = 3.14159265358979323846;
constexpr uint16_t MaxDrawnX = 5610;  // 30 ms: model points beyond it are kept, not used

struct Segment {
    uint32_t Ms;
    double Rpm, Load;
    bool CutOff;
};
// The warm-up at idle once at the start, then the drive, looped: town and road driving with an
// overrun, five stretches at about 2500 rpm at light to full load (21 s of each 60 s lap, so any
// minute of it gives points of the default collection range over the whole pressure axis on
// either fuel), and shorter ones at the other speeds of the range list.
constexpr Segment WarmUp{10000, IdleRpm, IdleLoad, false};
// clang-format off
constexpr Segment Drive[] = {
    {5000, 1500, 0.25, false}, {5000, 2500, 0.30, false}, {4000, 2500, 0.55, false},
    {3000, 2200, 0.0,  true},  {4000, 1800, 0.08, false}, {4000, 2500, 0.15, false},
    {4000, 2500, 0.75, false}, {4000, 2500, 0.95, false}, {4000, 3000, 0.45, false},
    {3000, 3500, 0.8,  false}, {3000, 4000, 1.0,  false}, {2000, 4500, 0.9,  false},
    {2000, 5000, 0.7,  false}, {4000, 2000, 0.2,  false}, {3000, 1500, 0.1,  false},
    {6000, IdleRpm, IdleLoad, false},
};
// clang-format on

constexpr uint8_t PressureAxis[20] = {29,  38,  47,  57,  66,  76,  85,  94,  104, 113,
                                      123, 132, 141, 151, 160, 170, 179, 188, 198, 207};

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double Unit(uint64_t& x) { return static_cast<double>(SplitMix(x) >> 11) / 9007199254740992.0; }

double Approach(double value, double target, uint32_t ms, double tauMs) {
    return value + (target - value) * (1 - std::exp(-static_cast<double>(ms) / tauMs));
}

uint16_t TicksOf(double ms) { return static_cast<uint16_t>(std::clamp(std::lround(ms * 187), 0L, 65535L)); }

using Curve = std::vector<std::pair<double, double>>;

// y at x on the polyline through the points, which rise in x; nullopt outside its ends. Where
// two points share an x the curve steps there.
std::optional<double> OnPolyline(const Curve& pts, double x) {
    if (pts.empty() || x < pts.front().first || x > pts.back().first) return std::nullopt;
    if (pts.size() == 1) return pts.front().second;
    size_t i = 1;
    while (x > pts[i].first) ++i;  // stops at the last point at the latest
    const auto [x0, y0] = pts[i - 1];
    const auto [x1, y1] = pts[i];
    if (x1 == x0) return y1;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

double Mult(const ControllerState& s) { return s.CalParams[1] / 1024.0; }
double OffsetMs(const ControllerState& s) { return static_cast<int16_t>(s.CalParams[2]) / 187.0; }

// Family 14/15: the base line Mult x Tb + Offset, bent at the segment points P1..P4 to
// (1 + Ei/100) times the base line there, straight in between; beyond P4 the line through the
// points at P3 and P4 goes on (flat when P4 = P3). The enrichment factor is stored x 4096.
double Model1(const ControllerState& s, double tb) {
    auto base = [&](double x) { return Mult(s) * x + OffsetMs(s); };
    Curve pts{{0.0, base(0)}};
    for (int i = 0; i < 4; ++i) {
        const double p = s.CalParams[3 + i] / 187.0;
        pts.emplace_back(p, s.CalParams[7 + i] / 4096.0 * base(p));
    }
    // The segment points come from up-downs with rising ranges; a point left of its predecessor
    // is taken where the predecessor is.
    for (size_t i = 1; i < pts.size(); ++i) pts[i].first = std::max(pts[i].first, pts[i - 1].first);
    if (const auto y = OnPolyline(pts, tb)) return *y;
    const auto [x3, y3] = pts[3];
    const auto [x4, y4] = pts[4];
    if (x4 == x3) return y4;
    return y4 + (y4 - y3) * (tb - x4) / (x4 - x3);
}

// Family 30: the points drawn on the chart (X up to 30 ms; 0xFFFF marks an unused point), straight
// between them; outside them the extension line Mult x Tb + Offset.
double Model2(const ControllerState& s, double tb) {
    Curve pts;
    for (const auto& p : s.ModelPoints)
        if (p.X <= MaxDrawnX) pts.emplace_back(p.X / 187.0, p.Y / 187.0);
    std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (const auto y = OnPolyline(pts, tb)) return *y;
    return Mult(s) * tb + OffsetMs(s);
}

int Column(double value, double first, double step) {
    return static_cast<int>(std::clamp(std::lround((value - first) / step), 0L, 19L));
}

}  // namespace

Engine::Engine(EngineOptions options) : options_(options) {
    reducerC_ = options_.Warm ? RunningReducerC - 5 : options_.AmbientC;
    gasC_ = options_.Warm ? 35 : options_.AmbientC;
    boardC_ = options_.AmbientC + (options_.Warm ? 15 : 0);
    otherInjection_ = options_.OtherInjection;
    uint64_t x = options_.Seed;
    for (auto& f : cylinderFactor_) f = 0.97 + 0.06 * Unit(x);
    for (auto& e : injectorEfficiency_) e = 0.95 + 0.12 * Unit(x);
    for (size_t k = 0; k < std::min(options_.InjectorEfficiency.size(), injectorEfficiency_.size()); ++k)
        injectorEfficiency_[k] = options_.InjectorEfficiency[k];
    if (options_.Mode != EngineMode::Off) rpm_ = IdleRpm, load_ = IdleLoad;
}

void Engine::Advance(ControllerState& s, uint32_t ms) {
    // Past ten minutes nothing changes any more; the gap is cut so a long silence stays cheap.
    ms = std::min<uint32_t>(ms, 600'000);
    while (ms > 0) {
        const uint32_t dt = std::min(ms, StepMs);
        Step(s, dt);
        ms -= dt;
    }
}

Engine::Target Engine::CurrentTarget() const {
    if (options_.Mode == EngineMode::Off) return {0, 0, false};
    const bool procedure = autocal_.Armed || test_.Running || measurement_.Active;
    if (test_.Running && options_.InjectorTestLoadMs && test_.Elapsed >= *options_.InjectorTestLoadMs)
        return {ThrottleRpm, ThrottleLoad, false};
    if (options_.Mode == EngineMode::Idle || procedure) return {IdleRpm, IdleLoad, false};
    if (profileMs_ < WarmUp.Ms) return {WarmUp.Rpm, WarmUp.Load, WarmUp.CutOff};
    uint64_t total = 0;
    for (const auto& seg : Drive) total += seg.Ms;
    uint64_t t = (profileMs_ - WarmUp.Ms) % total;
    for (const auto& seg : Drive) {
        if (t < seg.Ms) return {seg.Rpm, seg.Load, seg.CutOff};
        t -= seg.Ms;
    }
    return {IdleRpm, IdleLoad, false};
}

void Engine::Step(ControllerState& s, uint32_t ms) {
    timeMs_ += ms;
    const bool procedure = autocal_.Armed || test_.Running || measurement_.Active;
    if (!procedure) profileMs_ += ms;
    const Target target = CurrentTarget();
    rpm_ = Approach(rpm_, target.Rpm, ms, 600);
    if (target.Rpm == 0 && rpm_ < 50) rpm_ = 0;
    load_ = Approach(load_, target.Load, ms, 800);
    cutOff_ = target.CutOff;

    const bool running = Running();
    reducerC_ =
        Approach(reducerC_, running ? RunningReducerC : options_.AmbientC, ms, running ? 25'000 : 180'000);
    const double gasTarget = !running           ? options_.AmbientC
                             : fuel_ == FuelGas ? 0.45 * reducerC_ + 8
                                                : options_.AmbientC + 0.2 * (reducerC_ - options_.AmbientC);
    gasC_ = Approach(gasC_, gasTarget, ms, 30'000);
    boardC_ = Approach(boardC_, options_.AmbientC + (running ? 18 : 0), ms, 60'000);
    const uint8_t boardRaw = sensors::TempRaw(boardC_);
    if (boardRaw < s.Memory[mem::MaxBoardTemp]) s.Memory[mem::MaxBoardTemp] = boardRaw;

    UpdateFuel(s, ms);
    const double psysTarget = ValveOpen() && running ? ReducerPressureRaw() : 0;
    psys_ = Approach(psys_, psysTarget, ms, psysTarget > psys_ ? 300 : 4000);
    UpdateTroubleCodes(s, ms);

    if (measurement_.Active) {
        measurement_.Timer += ms;
        if (measurement_.Timer >= PressureMeasureMs) {
            measurement_.Active = false;
            measurement_.Result = static_cast<uint16_t>(std::lround(psys_));
        }
    }
    // The procedures measure the petrol times the car's controller injects on petrol, without its
    // trim on gas.
    double petrolMs = 0;
    for (int k = 0; k < s.Cylinders; ++k) petrolMs += PetrolMs(s, k);
    const ProcedureInputs in{
        running,       reducerC_,           TicksOf(petrolMs / s.Cylinders), Read(s).Psys, IdealRatio,
        IdealOffsetMs, options_.AutocalFail};
    AdvanceAutocalibration(autocal_, s, in, ms);
    AdvanceInjectorTest(test_, injectorEfficiency_, ms);
    CollectMaps(s, ms);
}

void Engine::UpdateFuel(ControllerState& s, uint32_t ms) {
    if (!Running()) {
        fuel_ = FuelPetrol;
        switchTimer_ = 0;
        return;
    }
    if (request_ == Request::Petrol) {
        fuel_ = FuelPetrol;
        return;
    }
    if (request_ == Request::GasNow) fuel_ = FuelGas;
    const bool warm = sensors::TempRaw(reducerC_) <= s.SwitchTemp;
    const bool fastEnough = rpm_ >= sensors::RpmOf(s.SwitchRpm);
    if (fuel_ == FuelPetrol && warm && fastEnough) {
        fuel_ = FuelWaiting;
        switchTimer_ = 0;
    }
    if (fuel_ == FuelWaiting) {
        switchTimer_ += ms;
        const uint32_t done = s.WordParams[10] + s.WordParams[9] * static_cast<uint32_t>(s.InjectorCount());
        if (switchTimer_ >= std::max<uint32_t>(done, 1000)) fuel_ = FuelGas;
    }
}

bool Engine::FaultPresent(CarFault fault) const {
    return std::any_of(options_.CarFaults.begin(), options_.CarFaults.end(),
                       [&](const TimedCarFault& f) { return f.Fault == fault && f.At(timeMs_); });
}

double Engine::ReducerPressureRaw() const {
    const double bar = FaultPresent(CarFault::Pressure) ? std::min(options_.ReducerBar, FaultReducerBar)
                                                        : options_.ReducerBar;
    return 94.5 * bar + 10.24 - 6 * load_;
}

double Engine::SupplyVolts() const {
    if (FaultPresent(CarFault::LowSupply)) return FaultSupplyVolts;
    return Running() ? 14.1 + 0.05 * Jitter(11) : 12.4;
}

uint8_t Engine::GasTempRaw() const {
    return FaultPresent(CarFault::GasTempSensor) ? FaultSensorRaw : sensors::TempRaw(gasC_);
}

void Engine::UpdateTroubleCodes(ControllerState& s, uint32_t ms) {
    // Back to petrol when on gas the pressure stays below the threshold for the delay; the code
    // stays active while the reducer cannot reach the threshold.
    const uint8_t threshold = s.ByteParams[4];
    lowPressureTimer_ = fuel_ == FuelGas && psys_ < threshold ? lowPressureTimer_ + ms : 0;
    const bool lowPressure = lowPressureTimer_ > 100u * std::max<uint8_t>(s.ByteParams[3], 1);
    const uint8_t gasTemp = GasTempRaw();
    const bool gasTempOut = gasTemp <= SensorRawLow || gasTemp >= SensorRawHigh;
    const bool lowSupply = SupplyVolts() < LowSupplyVolts;
    struct Seen {
        bool Sets;   // the controller takes it for a fault (after the delay)
        bool Holds;  // an active code stays active
    };
    std::array<Seen, CarFaultCount> seen{};
    seen[static_cast<size_t>(CarFault::Pressure)] = {lowPressure,
                                                     lowPressure || ReducerPressureRaw() < threshold};
    seen[static_cast<size_t>(CarFault::GasTempSensor)] = {gasTempOut, gasTempOut};
    seen[static_cast<size_t>(CarFault::LowSupply)] = {lowSupply, lowSupply};

    for (size_t i = 0; i < CarFaultCount; ++i) {
        const CarFaultInfo& info = CarFaultTable[i];
        const size_t k = static_cast<size_t>(info.Fault);
        // A clear while the fault lasts: the code comes back once the fault is seen again.
        if (faultCodeActive_[k] && !(s.TroubleCodes[info.Code.Group - 1u] & info.Code.Mask()))
            faultCodeActive_[k] = false;
        if (faultCodeActive_[k]) {
            if (!seen[k].Holds) faultCodeActive_[k] = false, SetActiveCode(s, info.Code, false);
            continue;
        }
        faultSeenMs_[k] = seen[k].Sets ? faultSeenMs_[k] + ms : 0;
        if (!seen[k].Sets || faultSeenMs_[k] < info.DelayMs) continue;
        faultCodeActive_[k] = true;
        SetActiveCode(s, info.Code, true);
        SetStoredCode(s, info.Code);
        // The first code of a controller without a freeze frame freezes the readings of the moment.
        if (!HasFreezeFrame(s)) {
            const Readings r = Read(s);
            FreezeFrame(s, info.Code,
                        {r.RpmWord, r.Petrol[0], r.Gas[0], r.Psys, r.Pcol, r.Tred, r.Tgas, r.Supply});
        }
    }
    if (lowPressure) {
        fuel_ = FuelPetrol;
        request_ = Request::Petrol;
        lowPressureTimer_ = 0;
    }
}

void Engine::SetWorkType(ControllerState& s, uint8_t n) {
    workType_ = n;
    emulatorOverride_.reset();
    valveOverride_.reset();
    switch (n) {
        case 2:
        case 5:
        case 10: request_ = Request::Petrol; break;
        case 4: request_ = Request::GasNow; break;
        case 9:
            request_ = Request::Petrol;
            measurement_ = {true, 0, measurement_.Result};
            break;
        default: request_ = Request::Auto; break;
    }
    if (n == 0) test_.Running = false;
    if (n == 0 || n == 3 || n == 6 || n == 7) StartAutocalibration(autocal_, s, n);
}

void Engine::ControllerChanged() {
    autocal_ = {};
    test_ = {};
    measurement_.Active = false;
    workType_ = 0;
    request_ = Request::Auto;
    emulatorOverride_.reset();
    valveOverride_.reset();
    fuel_ = FuelPetrol;
    switchTimer_ = lowPressureTimer_ = 0;
    petrolMapTimer_ = gasMapTimer_ = storedMapTimer_ = 0;
}

void Engine::SetEmulator(uint8_t mask) { emulatorOverride_ = mask; }

void Engine::SetValve(bool on) { valveOverride_ = on; }

bool Engine::ValveOpen() const {
    if (valveOverride_) return *valveOverride_;
    return fuel_ != FuelPetrol || measurement_.Active;
}

uint8_t Engine::ChannelsOnGas(const ControllerState& s) const {
    if (fuel_ == FuelGas) return s.InjMask;
    if (fuel_ != FuelWaiting) return 0;
    // While waiting the emulators switch one channel after another.
    const uint32_t delay = std::max<uint32_t>(s.WordParams[9], 1);
    const uint32_t t = switchTimer_ > s.WordParams[10] ? switchTimer_ - s.WordParams[10] : 0;
    const uint32_t n = switchTimer_ > s.WordParams[10] ? t / delay + 1 : 0;
    uint8_t mask = 0;
    for (int k = 0, taken = 0; k < 8 && static_cast<uint32_t>(taken) < n; ++k)
        if (s.InjMask >> k & 1) mask |= static_cast<uint8_t>(1 << k), ++taken;
    return mask;
}

uint8_t Engine::Emulator(const ControllerState& s) const {
    return emulatorOverride_ ? *emulatorOverride_ : ChannelsOnGas(s);
}

bool Engine::StartInjectorTest(const ControllerState& s, uint8_t mask) {
    mask &= s.InjMask;
    if (!Running() || mask == 0) return false;
    test_ = {};
    test_.Running = true;
    test_.Mask = mask;
    test_.Cycles.fill(350);  // no result yet
    test_.Current = static_cast<uint8_t>(std::countr_zero(mask));
    return true;
}

uint8_t Engine::ProcedureState() const {
    if (test_.Running) return 2;
    return autocal_.Armed ? 1 : 0;
}

uint16_t Engine::InjectorAssignment(const ControllerState& s, int word) const {
    const int n = s.Cylinders;
    uint16_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int cyl = (word - 1) * 4 + i + 1;  // 1-based
        if (cyl > n) break;
        int entry = 0;
        switch (options_.InjectionSystem) {
            case 1: entry = cyl; break;
            case 2: entry = (cyl - 1) % std::max(n / 2, 1) + 1; break;
            case 3: entry = 1; break;
            default: entry = 0; break;
        }
        value |= static_cast<uint16_t>((entry & 0xF) << (4 * i));
    }
    return value;
}

double Engine::Jitter(int channel) const {
    uint64_t x = options_.Seed ^ (timeMs_ / 100) * 0x100000001B3ULL ^ static_cast<uint64_t>(channel) << 56;
    return Unit(x) * 2 - 1;
}

double Engine::ManifoldBar(const ControllerState& s) const {
    if (!Running()) return 1.0;  // atmosphere
    const bool turbo = s.BaseFlags & 0x80;
    return 0.2 + (turbo ? 1.6 : 0.8) * load_;
}

uint8_t Engine::ManifoldRaw(const ControllerState& s) const {
    const double bar = ManifoldBar(s) + 0.004 * Jitter(9);
    if (s.Fam() == Family::Previous) return sensors::LegacyPressureRaw(bar);
    return sensors::PressureRaw(bar, s.ByteParams[28]);
}

double Engine::PetrolMs(const ControllerState& s, int cylinder) const {
    if (!Running() || cutOff_ || cylinder >= s.Cylinders) return 0;
    const double cold = std::max(0.0, (40 - reducerC_) / 40) * 0.3;
    const double electricalLoad = autocal_.Phase == 2 ? 0.6 : 0;
    return ((2.0 + 10.5 * load_) * (1 + cold) + electricalLoad) * cylinderFactor_[cylinder] *
           (1 + 0.01 * Jitter(cylinder));
}

double Engine::ModelMs(const ControllerState& s, double tb) const {
    return s.Fam() == Family::Current ? Model2(s, tb) : Model1(s, tb);
}

double Engine::GasNeedMs(double petrolMs) {
    const double rich = std::clamp((petrolMs - EnrichFromMs) / (EnrichFullMs - EnrichFromMs), 0.0, 1.0);
    return (IdealRatio * petrolMs + IdealOffsetMs) * (1 + HighLoadEnrichment * rich);
}

double Engine::PetrolTrim(const ControllerState& s) const {
    // The loop sees the mixture of all cylinders together; a cylinder still on petrol is right.
    // The corrections stand for the gas pressure and temperature and are taken as right for the
    // car: what the loop makes up is the model's error.
    const uint8_t onGas = Emulator(s);
    double delivered = 0, needed = 0;
    for (int k = 0; k < s.Cylinders; ++k) {
        const double tb = PetrolMs(s, k);
        if (tb <= 0) continue;
        const double need = GasNeedMs(tb);
        needed += need;
        delivered += onGas >> k & 1 ? ModelMs(s, tb) : need;
    }
    if (needed <= 0) return 0;
    if (delivered <= 0) return TrimLimit;
    return std::clamp(TrimShare * (needed / delivered - 1), -TrimLimit, TrimLimit);
}

double Engine::GasMs(const ControllerState& s, int k, double tb) const {
    if (tb <= 0 || !(Emulator(s) >> k & 1)) return 0;
    double tg = ModelMs(s, tb);
    const uint16_t active = s.CalParams[74];
    double percent = 0;
    auto corr = [&](CorrectionTable t, int col) { return static_cast<int8_t>(s.Corrections[t][col]); };
    if (active & 1) {
        const auto* it = std::lower_bound(std::begin(PressureAxis), std::end(PressureAxis), psys_);
        percent += corr(CorrPressure, static_cast<int>(std::min<long>(it - std::begin(PressureAxis), 19)));
    }
    if (active & 2) percent += corr(CorrGasTemp, Column(gasC_, -10, 5));
    if (active & 4) percent += corr(CorrRpm, Column(rpm_, 750, 250));
    if (active & 8) percent += corr(CorrManifold, Column(ManifoldBar(s), 0.2, 0.1));
    tg *= 1 + percent / 100;
    if (s.Fam() == Family::Current && s.RevisionAtLeast('D'))
        tg *= 1 + static_cast<int8_t>(s.GasInjectorTable[k]) / 100.0;
    if (s.CalParams[13] >> k & 1)
        tg = tg * s.CalParams[11] / 1024.0 + static_cast<int16_t>(s.CalParams[12]) / 187.0;
    return std::max(tg, 0.0);
}

Readings Engine::Read(const ControllerState& s) const {
    Readings r;
    const bool running = Running();
    r.Psys = static_cast<uint8_t>(std::clamp(std::lround(psys_ + (psys_ > 5 ? Jitter(10) : 0)), 0L, 255L));
    r.Tred = sensors::TempRaw(reducerC_);
    r.Tgas = GasTempRaw();
    r.Supply = sensors::SupplyRaw(SupplyVolts());
    const uint8_t reserve = s.Fam() == Family::Current ? s.ByteParams[33] : (s.BaseFlags >> 2 & 3);
    r.Level = reserve == 3 ? 55 : reserve == 0 ? 200 : 110;
    r.Lambda =
        running ? static_cast<uint8_t>(25 + 20 * std::sin(2 * Pi * static_cast<double>(timeMs_) / 1100)) : 0;
    r.Pcol = ManifoldRaw(s);
    r.RpmWord = sensors::RpmWord(running ? rpm_ + 6 * Jitter(12) : 0);
    r.Switch = fuel_;
    r.PanelG = fuel_ == FuelGas;
    const double trim = 1 + PetrolTrim(s);
    for (int k = 0; k < 8; ++k) {
        const double tb = PetrolMs(s, k) * trim;
        r.Petrol[k] = TicksOf(tb);
        r.Gas[k] = r.Petrol[k] ? TicksOf(GasMs(s, k, tb)) : 0;
    }
    return r;
}

std::optional<uint16_t> Engine::LiveValue(const ControllerState& s, uint8_t index) const {
    switch (index) {
        case 9:
        case 10: return 0;  // no injector overloaded
        case 11: return ValveOpen() ? 1 : 0;
        case 21: return Read(s).Level;
        case 27: return sensors::TempRaw(boardC_);
        case 31: return static_cast<uint16_t>(std::lround(load_ * 100));
        case 33: return s.SwitchTemp;
        case 34: return measurement_.Result;
        case 35: return measurement_.Active ? 1 : 0;
        case 36: return test_.Progress;
        case 38: return static_cast<uint16_t>(options_.InjectionSystem << 8 | otherInjection_);
        default: return std::nullopt;
    }
}

void Engine::CollectMaps(ControllerState& s, uint32_t ms) {
    if (!Running() || cutOff_) return;
    // Both maps hold the petrol controller's times: on petrol what it injects, on gas what it asks
    // for. Where the model is right the two agree at the same pressure.
    const Readings r = Read(s);
    uint32_t petrol = 0;
    bool gas = false;
    for (int k = 0; k < s.Cylinders; ++k) petrol += r.Petrol[k], gas = gas || r.Gas[k] > 0;
    petrol /= s.Cylinders;
    const bool onGas = fuel_ == FuelGas && gas;
    const bool onPetrol = fuel_ == FuelPetrol;

    const bool legacy = s.Fam() == Family::Previous;
    const uint8_t range = s.ByteParams[19] <= 7 ? s.ByteParams[19] : 2;
    const bool inWindow = legacy ? rpm_ > 1200 : rpm_ > 1250 + 500.0 * range && rpm_ < 1750 + 500.0 * range;
    auto addPoint = [&](bool gasMap, uint32_t ticks) {
        const uint16_t countAt = gasMap ? mem::MapCounts + 1 : mem::MapCounts;
        uint8_t& count = s.Memory[countAt];
        if (count >= 127) return;
        // Seven bits of 32 ticks: the longest time held is about 21.7 ms.
        const uint16_t timeField = static_cast<uint16_t>(std::min(std::lround(ticks / 32.0), 127L));
        uint16_t word;
        if (legacy) {
            // The point word holds the pressure in five bits above raw 25 (petrol) or 26 (gas) in
            // steps of two; a pressure it cannot hold gives no point rather than a wrong one.
            const int code = (r.Pcol - (gasMap ? 26 : 25)) / 2;
            if (r.Pcol < (gasMap ? 26 : 25) || code > 31) return;
            const int high = rpm_ > 4000 ? std::min(15, static_cast<int>((rpm_ - 4000) / 100)) : 0;
            word = static_cast<uint16_t>(code << 11 | timeField << 4 | high);
        } else {
            const int code = std::clamp((r.Pcol - 10) / 2, 0, 63);
            word = static_cast<uint16_t>(range << 13 | code << 7 | timeField);
        }
        s.SetMemWord(static_cast<uint16_t>((gasMap ? mem::GasPoints : mem::PetrolPoints) + 2 * count), word);
        ++count;
    };
    if (inWindow && onPetrol && (petrolMapTimer_ += ms) >= MapPointMs) {
        petrolMapTimer_ = 0;
        addPoint(false, petrol);
    }
    if (inWindow && onGas && (gasMapTimer_ += ms) >= MapPointMs) {
        gasMapTimer_ = 0;
        addPoint(true, petrol);
    }
    // The stored map of 40 pressure bins (current firmware from revision D): the petrol times on
    // petrol in the first table, on gas in the second.
    if (s.Fam() != Family::Current || !s.RevisionAtLeast('D') || (storedMapTimer_ += ms) < StoredBinMs)
        return;
    storedMapTimer_ = 0;
    const double bar = ManifoldBar(s);
    const int table = onGas ? 1 : 0;
    if (!onGas && !onPetrol) return;
    const long bin = std::lround((bar - (table ? 0.2 : 0.1922)) / 0.05);
    if (bin < 0 || bin >= 40) return;
    auto& words = s.StoredMap[table][static_cast<size_t>(bin)];
    const uint16_t samples = static_cast<uint16_t>(std::min<uint32_t>((words[2] & 0xFFF) + 1, 0xFFF));
    words = {static_cast<uint16_t>(0x8000 | std::min<uint32_t>(petrol, 0xFFF)),
             static_cast<uint16_t>(0x8000 | std::min<uint32_t>(static_cast<uint32_t>(rpm_ / 2), 0xFFF)),
             static_cast<uint16_t>(0x8000 | samples)};
}

}  // namespace sim
