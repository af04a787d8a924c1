// The model page's chart and spin: base line, model curve with its extension to 20 ms, the live
// point and the slope as a percentage.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "legacy/calc/OxelModel.h"

namespace oxel {
namespace {

void ExpectPoints(const std::vector<TChartPoint>& got, const std::vector<TChartPoint>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].X, expected[i].X) << "point " << i;
        EXPECT_NEAR(got[i].Y, expected[i].Y, 1e-9) << "point " << i;
    }
}

TEST(OxelModelChart, BaseLineAndCurveWithEnrichments) {
    // f(t) = 1.2 t + 0.5
    const TModel model{1.2, 0.5, {5, 10, 15, 20}, {0, 10, 0, -10}};
    const auto base = BaseLine(model);
    ExpectPoints({base.begin(), base.end()}, {{0, 0.5}, {20, 24.5}});
    // P4 = 20: the curve ends at its fourth point.
    ExpectPoints(ModelCurve(model), {{0, 0.5}, {5, 6.5}, {10, 13.75}, {15, 18.5}, {20, 22.05}});
    EXPECT_FALSE(ExtensionPoint(model));
}

TEST(OxelModelChart, ExtensionContinuesTheLastSegmentTo20) {
    const struct {
        std::array<int, 4> P;
        std::array<int, 4> E;
        std::optional<double> Y;
    } cases[] = {
        {{4, 8, 10, 15}, {0, 0, 0, 0}, 24.5},    // on the line: f(20)
        {{4, 8, 10, 15}, {0, 0, 20, 0}, 22.0},   // (10, 15) to (15, 18.5): slope 0.7
        {{4, 8, 15, 15}, {0, 0, 0, 10}, 20.35},  // no slope to continue: level with the fourth
        {{4, 8, 12, 20}, {0, 0, 0, 0}, std::nullopt}, {{4, 8, 12, 25}, {0, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const TModel model{1.2, 0.5, c.P, c.E};
        const auto extension = ExtensionPoint(model);
        ASSERT_EQ(extension.has_value(), c.Y.has_value()) << c.P[3];
        const std::vector<TChartPoint> curve = ModelCurve(model);
        EXPECT_EQ(curve.size(), c.Y ? 6u : 5u);
        if (!c.Y) continue;
        EXPECT_DOUBLE_EQ(extension->X, 20.0);
        EXPECT_NEAR(extension->Y, *c.Y, 1e-9) << c.P[2] << " " << c.E[2];
        EXPECT_EQ(curve.back(), *extension);
    }
}

TEST(OxelModelChart, LivePointOnGasAndOnPetrol) {
    TZefroData d;
    d.InjCount = 2;
    d.PetrolTime = {935, 1870};  // 5 and 10 ms
    d.GasTime = {1122, 1309};    // 6 and 7 ms
    d.FuelState = FuelGas;
    auto live = LivePoint(d);
    ASSERT_TRUE(live);
    EXPECT_NEAR(live->X, 7.5, 1e-9);
    EXPECT_NEAR(live->Y, 6.5, 1e-9);
    d.FuelState = FuelWaiting;
    live = LivePoint(d);
    ASSERT_TRUE(live);
    EXPECT_DOUBLE_EQ(live->Y, 0.5);
    // Injector 1 at 20 ms or more: no live point.
    d.PetrolTime[0] = 3740;
    EXPECT_FALSE(LivePoint(d));
    d.PetrolTime[0] = 3739;
    EXPECT_TRUE(LivePoint(d));
}

TEST(OxelModelChart, SlopeSpinInPercent) {
    const struct {
        double Mult;
        int Position;
    } cases[] = {{1.0, 0}, {1.25, 25}, {0.8, -20}, {2.0, 100}, {1.004, 0}, {1.2001953125, 20}};
    for (const auto& c : cases) EXPECT_EQ(SlopeSpinPosition(c.Mult), c.Position) << c.Mult;
    EXPECT_DOUBLE_EQ(SlopeOfSpin(25), 1.25);
    EXPECT_DOUBLE_EQ(SlopeOfSpin(-20), 0.8);
}

TEST(OxelModelChart, StandardSettingsChangeOnlyTheSegments) {
    const TModel edited{1.4, -0.3, {3, 9, 14, 18}, {5, 5, -5, 0}};
    EXPECT_EQ(WithStandardSegments(edited), (TModel{1.4, -0.3, {5, 10, 15, 20}, {0, 0, 0, 0}}));
    EXPECT_EQ(FactoryModel(), (TModel{1.0, 1.0, {5, 10, 15, 20}, {0, 0, 0, 0}}));
}

}  // namespace
}  // namespace oxel
