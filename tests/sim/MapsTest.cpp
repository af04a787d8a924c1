// The maps the engine collects while driving, read back through the map pages as the program
// reads them: both maps hold the car's petrol times, on petrol and on gas, in the chosen speed
// range over the pressure axis; where the model is off the two maps disagree, and the calculated
// points the program makes of them lie nearer the gas the car really needs than the model does.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "SimTestSupport.h"

namespace {

using simtest::Ask;

struct Point {
    double Bar, Ms;
    int Range;
};

// The points of one map from its pages (0xD6 petrol, 0xD7 gas), decoded for the standard sensor.
std::vector<Point> MapPoints(sim::Controller& c, bool gas) {
    const int count = c.State().Memory[sim::mem::MapCounts + (gas ? 1 : 0)];
    std::vector<Point> points;
    for (int page = 0; page * 16 < count; ++page) {
        const auto reply =
            Ask(c, {0xC0, static_cast<uint8_t>(gas ? 0xD7 : 0xD6), static_cast<uint8_t>(page)});
        for (int i = 0; i < 16 && page * 16 + i < count; ++i) {
            const int word = reply.at(2 + 2 * i) << 8 | reply.at(3 + 2 * i);
            const int reading = 2 * (word >> 7 & 63) + 10;
            points.push_back(
                {(reading / 256.0 + 0.00842) / 0.00242 / 100, (word & 127) * 32 / 187.0, word >> 13});
        }
    }
    return points;
}

// Pressure bins of 0.05 bar holding a point.
size_t Bins(const std::vector<Point>& points) {
    std::set<long> bins;
    for (const auto& p : points) bins.insert(std::lround(p.Bar / 0.05));
    return bins.size();
}

// Drives a warm car a minute on petrol (forced, as the program does before collecting the petrol
// map), then back to the automatic switching and a minute on gas.
sim::Controller DriveBothMaps(const std::string& state = "") {
    auto c = simtest::FromState(state, {.Mode = sim::EngineMode::Drive, .Warm = true});
    Ask(c, {0xC0, 0x20, 0x05});
    c.Advance(60'000);
    Ask(c, {0xC0, 0x20, 0x01});
    c.Advance(60'000);
    return c;
}

TEST(Maps, AMinuteOnEachFuelFillsBothMapsInTheRangeOverThePressureAxis) {
    auto c = DriveBothMaps();
    const uint8_t range = c.State().ByteParams[19];
    ASSERT_EQ(range, 2) << "2250-2750 rpm by default";
    for (const bool gas : {false, true}) {
        SCOPED_TRACE(gas ? "gas map" : "petrol map");
        const auto points = MapPoints(c, gas);
        EXPECT_GE(points.size(), 10u);
        EXPECT_GE(Bins(points), 4u);
        for (const auto& p : points) EXPECT_EQ(p.Range, range);
    }
}

TEST(Maps, APetrolMapClearedOnGasFillsAgainOnlyWhenPetrolIsForced) {
    auto c = DriveBothMaps();
    auto count = [&](bool gas) {
        return static_cast<int>(c.State().Memory[sim::mem::MapCounts + (gas ? 1 : 0)]);
    };
    ASSERT_GE(count(false), 10);
    Ask(c, {0xC0, 0xDE, 0x01});
    const int gasBefore = count(true);
    c.Advance(60'000);
    EXPECT_EQ(count(false), 0) << "no petrol points on gas";
    EXPECT_GE(count(true), gasBefore + 10);
    Ask(c, {0xC0, 0x20, 0x05});
    c.Advance(60'000);
    EXPECT_GE(count(false), 10);
}

struct Line {
    double Slope = 0, Intercept = 0;
    double At(double x) const { return Slope * x + Intercept; }
};

Line Fit(const std::vector<std::pair<double, double>>& xy) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : xy) n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    Line l;
    l.Slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    l.Intercept = sy / n - l.Slope * sx / n;
    return l;
}

// Mean distance of a model line from the gas the car needs, over the petrol times of the range's
// loads.
double Miss(const Line& model) {
    double sum = 0;
    int n = 0;
    for (double tb = 3.5; tb <= 11.5; tb += 0.5, ++n)
        sum += std::abs(model.At(tb) - sim::Engine::GasNeedMs(tb));
    return sum / n;
}

// A model's state text: its points at the petrol times given, with the gas times of the function.
template <typename F>
std::string ModelState(std::initializer_list<double> at, F gasMs, const Line& extension) {
    std::string points;
    for (const double ms : at)
        points +=
            " " + std::to_string(std::lround(ms * 187)) + " " + std::to_string(std::lround(gasMs(ms) * 187));
    return "[cal]\n1 = " + std::to_string(std::lround(extension.Slope * 1024)) +
           "\n2 = " + std::to_string(std::lround(extension.Intercept * 187)) +
           "\n[model]\npoints =" + points + "\n";
}

// Each gas point against the petrol map: the petrol time the petrol map gives at its pressure (a
// least-squares line of petrol time over pressure, as the program's calculation takes it) and the
// point's own time, the petrol time asked for on gas.
std::vector<std::pair<double, double>> GasAgainstPetrol(sim::Controller& c) {
    const auto petrol = MapPoints(c, false);
    const auto gas = MapPoints(c, true);
    EXPECT_GE(petrol.size(), 10u);
    EXPECT_GE(gas.size(), 10u);
    std::vector<std::pair<double, double>> petrolOverPressure;
    for (const auto& p : petrol) petrolOverPressure.emplace_back(p.Bar, p.Ms);
    const Line petrolAt = Fit(petrolOverPressure);
    std::vector<std::pair<double, double>> pairs;
    for (const auto& g : gas) pairs.emplace_back(petrolAt.At(g.Bar), g.Ms);
    return pairs;
}

TEST(Maps, BothMapsAgreeWhenTheModelGivesTheGasTheCarNeeds) {
    const Line factory{1.0, 1.0};
    const auto need = [](double tb) { return sim::Engine::GasNeedMs(tb); };
    auto c =
        DriveBothMaps(ModelState({0, 1.5, 3, 4.5, 6, 7.5, 9, 10.5, 12, 13.5, 15, 20, 25}, need, factory));
    double off = 0;
    const auto pairs = GasAgainstPetrol(c);
    for (const auto& [onPetrol, onGas] : pairs) off += onGas - onPetrol;
    EXPECT_LT(std::abs(off / static_cast<double>(pairs.size())), 0.1);
}

// Calibration rounds with a straight-line model: both maps driven, the program's calculated points
// (X = the petrol time on petrol at the gas point's pressure, Y = the model's gas time at the
// petrol time asked for on gas), and the model fitted to them, here a least-squares line.
TEST(Maps, TheCalculatedPointsMoveTheModelTowardTheGasTheCarNeeds) {
    auto round = [](const Line& model) {
        auto c = DriveBothMaps(ModelState(
            {0, 5, 10, 15, 20, 25}, [&](double tb) { return model.At(tb); }, model));
        std::vector<std::pair<double, double>> calculated;
        for (const auto& [x, t] : GasAgainstPetrol(c)) calculated.emplace_back(x, model.At(t));
        return calculated;
    };
    const Line factory{1.0, 1.0};
    const auto calculated = round(factory);
    // Where the factory model is lean (high load) the petrol controller asks for more on gas, and
    // the calculated points lie above the model.
    double above = 0;
    int high = 0;
    for (const auto& [x, y] : calculated)
        if (x > 9) above += y - factory.At(x), ++high;
    ASSERT_GT(high, 2);
    EXPECT_GT(above / high, 0.3);

    const Line first = Fit(calculated);
    EXPECT_GT(first.Slope, 1.0) << "the car needs more gas per petrol ms than the factory model gives";
    EXPECT_LT(Miss(first), 0.7 * Miss(factory)) << first.Slope << " x Tb + " << first.Intercept;
    const Line second = Fit(round(first));
    EXPECT_LT(Miss(second), 0.8 * Miss(first)) << second.Slope << " x Tb + " << second.Intercept;
}

}  // namespace
