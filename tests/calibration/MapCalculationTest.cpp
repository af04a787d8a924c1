// The model calculated from the maps: the calculated points of both families and of the stored map,
// the fits that bend the model through them, and a new Model2 from the idle points. Expected values
// are worked out by hand in the comments.

#include <gtest/gtest.h>

#include "calibration/MapCalculation.h"

namespace calibration {
namespace {

constexpr double Tol = 1e-6;

TMap MapOf(std::vector<TMapPoint> points) {
    TMap map;
    map.Points = std::move(points);
    map.Count = static_cast<int>(map.Points.size());
    return map;
}

void ExpectPoints(const std::vector<TPointMs>& got, const std::vector<TPointMs>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].X, want[i].X, Tol);
        EXPECT_NEAR(got[i].Y, want[i].Y, Tol);
    }
}

// The petrol points shared by the calculations: three at up to 5 ms, two between 5 and 10 ms.
//   first three alone: n 3, sum x 0.9, sum y 9.5, sum xy 3.1, sum x2 0.29
//     slope (3 x 3.1 - 0.9 x 9.5) / (3 x 0.29 - 0.81) = 0.75 / 0.06 = 12.5
//     intercept 9.5/3 - 12.5 x 0.3 = -7/12
const std::vector<TMapPoint> PetrolFive = {{0.2, 2.0}, {0.3, 3.0}, {0.4, 4.5}, {0.6, 7.0}, {0.7, 9.0}};
double FirstThreeFit(double p) { return 12.5 * p - 7.0 / 12.0; }

// A Model2 curve: slope 1 up to 5 ms, 0.6 beyond.
const std::vector<TPointMs> Curve = {{0.0, 1.0}, {5.0, 6.0}, {10.0, 9.0}, {20.0, 15.0}};

TEST(MapCalculation, LeastSquaresLine) {
    // n 4, sum x 2.0, sum y 26, sum xy 15.4, sum x2 1.2:
    // slope (4 x 15.4 - 2 x 26) / (4 x 1.2 - 4) = 9.6 / 0.8 = 12, intercept 26/4 - 12 x 2/4 = 0.5.
    const std::vector<TPointMs> pts = {{0.2, 3.0}, {0.4, 5.0}, {0.6, 8.0}, {0.8, 10.0}};
    const TLineFit fit = FitLine(pts);
    ASSERT_TRUE(fit.Defined);
    EXPECT_NEAR(fit.Slope, 12.0, 1e-9);
    EXPECT_NEAR(fit.Intercept, 0.5, 1e-9);

    // No unique line: no point, one point, every point at one x.
    const std::vector<std::vector<TPointMs>> none = {{}, {{0.3, 2.0}}, {{0.3, 2.0}, {0.3, 5.0}, {0.3, 9.0}}};
    for (const auto& set : none) EXPECT_FALSE(FitLine(set).Defined) << set.size();
}

TEST(MapCalculation, Model1EnrichmentBySegment) {
    // Points 5, 10, 15, 18 ms with 10, 20, 0, -10 %.
    const TModel1Values model{1.0, 1.0, {5, 10, 15, 18}, {10, 20, 0, -10}};
    const struct {
        double T;
        int Segment;
        double E;
    } cases[] = {
        {2.5, 1, 5.0},                  // 10 x 2.5 / 5
        {5.0, 1, 10.0},                 // on P1: still the first segment
        {7.5, 2, 15.0},                 // 10 + 2.5 x 10 / 5
        {12.0, 3, 12.0},                // 20 + 2 x (-20) / 5
        {20.0, 4, -10.0 - 20.0 / 3.0},  // past P4 the last segment goes on: 0 + 5 x (-10) / 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.T);
        EXPECT_EQ(Model1Segment(c.T, model), c.Segment);
        EXPECT_NEAR(Model1Enrichment(c.T, model), c.E, 1e-9);
    }
    // Tg = (1 x 7.5 + 1) x 1.15
    EXPECT_NEAR(Model1GasTime(7.5, model), 9.775, 1e-9);
}

TEST(MapCalculation, Model2CurveBetweenAndBeyondItsPoints) {
    const struct {
        double T;
        double Y;
    } cases[] = {
        {2.5, 3.5},    // 1 + 2.5
        {5.0, 6.0},    // on a point: the segment after it
        {7.5, 7.5},    // 6 + 2.5 x 0.6
        {25.0, 18.0},  // past the last point the last segment goes on: 15 + 5 x 0.6
        {-1.0, 0.0},   // before the first: the first segment backwards
    };
    for (const auto& c : cases) EXPECT_NEAR(Model2CurveValue(Curve, c.T), c.Y, 1e-9) << c.T;
    EXPECT_EQ(Model2CurveValue({}, 4.0), 0.0);
}

TEST(MapCalculation, TooFewOrDegenerateMapsGiveAProblemAndNoPoints) {
    const std::vector<TMapPoint> fourGas = {{0.3, 4.0}, {0.4, 5.0}, {0.5, 6.0}, {0.6, 7.0}};
    const std::vector<TMapPoint> onePressure = {{0.4, 2.0}, {0.4, 3.0}, {0.4, 4.0}, {0.4, 5.0}};
    const TModel1Values model1{1.0, 1.0, {5, 10, 15, 20}, {0, 0, 0, 0}};
    const struct {
        const char* Name;
        std::vector<TMapPoint> Petrol;
        std::vector<TMapPoint> Gas;
        ECalcProblem Problem;
        const char* Key;
    } cases[] = {
        {"both maps empty", {}, {}, ECalcProblem::NoPoints, "strNoPoints"},
        {"three petrol points",
         {PetrolFive.begin(), PetrolFive.begin() + 3},
         fourGas,
         ECalcProblem::NotEnoughPetrol,
         "strNotEnoughPetrolPoints"},
        {"no petrol points", {}, fourGas, ECalcProblem::NotEnoughPetrol, "strNotEnoughPetrolPoints"},
        {"three gas points",
         PetrolFive,
         {fourGas.begin(), fourGas.begin() + 3},
         ECalcProblem::NotEnoughGas,
         "strNotEnoughGasPoints"},
        {"petrol all at one pressure", onePressure, fourGas, ECalcProblem::OnePressure, "strMapOnePressure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMap petrol = MapOf(c.Petrol);
        const TMap gas = MapOf(c.Gas);
        // One pressure passes the count check and stops at the fit.
        const bool counted = c.Problem != ECalcProblem::OnePressure;
        EXPECT_EQ(CheckMapPoints(petrol, gas), counted ? c.Problem : ECalcProblem::None);
        for (const TCalculated& r :
             {MapCalculateModel(petrol, gas, model1), MapCalculateModel2(petrol, gas, Curve)}) {
            EXPECT_EQ(r.Problem, c.Problem);
            EXPECT_STREQ(ProblemKey(r.Problem), c.Key);
            EXPECT_TRUE(r.Points.empty());
        }
    }
    EXPECT_EQ(CheckMapPoints(MapOf(PetrolFive), MapOf(fourGas)), ECalcProblem::None);
}

TEST(MapCalculation, OlderFamilyUsesSegmentFitsWithMoreThanTwoPetrolPoints) {
    // Model Tg = (Tb + 1) x (1 + E/100), E rising to 10 % at 5 ms and falling back to 0 at 10 ms.
    const TModel1Values model{1.0, 1.0, {5, 10, 15, 20}, {10, 0, 0, 0}};
    // Segment 1 holds three petrol points: its own fit 12.5 p - 7/12. Segment 2 holds two: the
    // fit of all five, n 5, sum x 2.2, sum y 25.5, sum xy 13.6, sum x2 1.14:
    //   slope (68 - 56.1) / (5.7 - 4.84) = 11.9 / 0.86 = 595/43, intercept 5.1 - 595/43 x 0.44 = -42.5/43.
    const auto all = [](double p) { return (595.0 * p - 42.5) / 43.0; };
    const auto y = [](double t, double x) {
        const double e = x <= 5.0 ? 2.0 * x : 20.0 - 2.0 * x;  // E at the petrol time X
        return (t + 1.0) * (1.0 + e / 100.0);
    };
    const TMap gas = MapOf({{0.3, 4.0}, {0.35, 4.5}, {0.65, 8.0}, {0.68, 9.0}});
    const TCalculated r = MapCalculateModel(MapOf(PetrolFive), gas, model);
    EXPECT_EQ(r.Problem, ECalcProblem::None);
    // e.g. the first: X = 3.75 - 0.58333 = 3.16667, E 6.3333 %, Y = 5 x 1.063333 = 5.316667.
    ExpectPoints(r.Points, {{FirstThreeFit(0.3), y(4.0, FirstThreeFit(0.3))},
                            {FirstThreeFit(0.35), y(4.5, FirstThreeFit(0.35))},
                            {all(0.65), y(8.0, all(0.65))},
                            {all(0.68), y(9.0, all(0.68))}});
    EXPECT_NEAR(r.Points[0].Y, 5.316667, Tol);
    EXPECT_NEAR(r.Points[2].X, 8.005814, Tol);

    // With no segment holding more than two petrol points nothing is kept.
    const TMap petrol = MapOf({{0.2, 2.0}, {0.3, 3.0}, {0.6, 7.0}, {0.7, 9.0}});
    const TCalculated none = MapCalculateModel(petrol, gas, model);
    EXPECT_EQ(none.Problem, ECalcProblem::NoSegmentFit);
    EXPECT_TRUE(none.Points.empty());
}

TEST(MapCalculation, CurrentFamilyFitsByTimeClass) {
    // The five petrol points and one at 28 ms, alone in the last class. All six together: n 6,
    // sum x 3.2, sum y 53.5, sum xy 41.6, sum x2 2.14:
    //   slope (249.6 - 171.2) / (12.84 - 10.24) = 78.4 / 2.6 = 392/13
    //   intercept 53.5/6 - 392/13 x 3.2/6
    auto petrolPoints = PetrolFive;
    petrolPoints.push_back({1.0, 28.0});
    const auto all = [](double p) { return 392.0 / 13.0 * p + 53.5 / 6.0 - 392.0 / 13.0 * 3.2 / 6.0; };
    const TMap gas = MapOf({
        {0.3, 5.0},    // up to 5 ms, the bound included: three petrol points, their own fit
        {0.65, 8.0},   // 5 .. 10 ms: two petrol points, the fit of all
        {0.9, 12.0},   // 10 .. 15 ms: no petrol point, nothing
        {0.8, 31.0},   // beyond 30 ms: no class
        {0.95, 29.0},  // 25 .. 30 ms: one petrol point, the fit of all
    });
    const TCalculated r = MapCalculateModel2(MapOf(petrolPoints), gas, Curve);
    EXPECT_EQ(r.Problem, ECalcProblem::None);
    // Y on the curve: 6 at its point; 6 + 3 x 0.6 = 7.8; past its last point 15 + 9 x 0.6 = 20.4.
    ExpectPoints(r.Points, {{FirstThreeFit(0.3), 6.0}, {all(0.65), 7.8}, {all(0.95), 20.4}});
    EXPECT_NEAR(r.Points[1].X, 12.434615, Tol);
}

TEST(MapCalculation, StoredMapFillsGapsAndLeavesOutTheWorstGasPoint) {
    // Valid bins 2 (374 ticks, 2 ms) and 5 (1010 ticks); bin 3 holds a word without its valid bit.
    // Filling: bin 3 = 374 + (1010 - 374) / 3 = 586, bin 4 = 586 + (1010 - 586) / 2 = 798 ticks.
    // Bins 0, 1 and from 6 on stay empty.
    TStoredMap stored;
    stored.First[2][0] = 0x8000 | 374;
    stored.First[3][0] = 500;
    stored.First[5][0] = 0x8000 | 1010;
    // Gas points at the bins' pressures 0.2 + 0.05 b. Their line is 21.22 p - 1.76; (0.4, 20) lies
    // off it by 13.3 ms, the others by less than 3.
    const TMap gas = MapOf({
        {0.25, 2.0},  // bin 1: before the first valid bin
        {0.3, 2.5},
        {0.35, 3.5},
        {0.4, 4.5},
        {0.4, 20.0},  // left out
        {0.45, 5.5},
        {0.55, 7.0},  // bin 7: after the last valid bin
    });
    const TCalculated r = MapG3CalculateModel2(gas, stored, Curve);
    EXPECT_EQ(r.Problem, ECalcProblem::None);
    ExpectPoints(r.Points, {{374 / 187.0, 3.5}, {586 / 187.0, 4.5}, {798 / 187.0, 5.5}, {1010 / 187.0, 6.3}});

    // Too few gas points, or all at one pressure: a warning and nothing calculated.
    const struct {
        std::vector<TMapPoint> Gas;
        ECalcProblem Problem;
    } cases[] = {
        {{}, ECalcProblem::NoGasPoints},
        {{{0.3, 2.5}, {0.35, 3.5}, {0.4, 4.5}}, ECalcProblem::NotEnoughGas},
        {{{0.3, 2.5}, {0.3, 3.5}, {0.3, 4.5}, {0.3, 5.0}}, ECalcProblem::OnePressure},
    };
    for (const auto& c : cases) {
        const TCalculated bad = MapG3CalculateModel2(MapOf(c.Gas), stored, Curve);
        EXPECT_EQ(bad.Problem, c.Problem);
        EXPECT_TRUE(bad.Points.empty());
        EXPECT_TRUE(ProblemIsWarning(bad.Problem, true));
    }
    EXPECT_FALSE(ProblemIsWarning(ECalcProblem::NotEnoughGas));
}

TEST(MapCalculation, StoredMapCalculationChoice) {
    const TStoredCoverage complete{true, true, 16, 17, 0};
    const TStoredCoverage zones{false, true, 5, 17, 11};
    const TStoredCoverage patchy{false, false, 12, 17, 4};
    EXPECT_FALSE(UseStoredMapCalculation(false, complete, 5));
    EXPECT_TRUE(UseStoredMapCalculation(true, complete, 60));
    EXPECT_TRUE(UseStoredMapCalculation(true, zones, 19));
    EXPECT_FALSE(UseStoredMapCalculation(true, zones, 20));
    EXPECT_FALSE(UseStoredMapCalculation(true, patchy, 5));
}

TEST(MapCalculation, Model1FitBendsSegmentsAndCarriesTheLastEnrichment) {
    // Shift 1.0 ms, slope 0 %, points 5, 10, 15, 20 ms.
    const struct {
        const char* Name;
        std::vector<TPointMs> Calculated;
        std::array<int32_t, 4> ShownE;
        bool SlopeChanged;
        int SlopeStep;
        bool EnrichmentsChanged;
        std::array<int32_t, 4> E;
    } cases[] = {
        // m = (25.8 - 4 x 1) / 20 = 1.09: step 9; the curve at 5 ms is 1.09 x 5 + 1 = 6.45.
        // Segment 0 .. 5 (points up to 7 ms): the first three, slope (15.5 - 3 x 1) / 12 = 1.041667,
        //   Y1 = 1 + 5 x 1.041667 = 6.208333, E1 = round((6.208333 / 6.45 - 1) x 100) = round(-3.75) = -4.
        // Segment 5 .. 10 (points 5 .. 12 ms): the last two, slope (17.8 - 2 x 6.208333) / (14 - 2 x 5)
        //   = 1.345833, Y2 = 6.208333 + 5 x 1.345833 = 12.9375, E2 = round((12.9375 / 11.9 - 1) x 100) = 9.
        // Nothing from 10 ms on: E3 and E4 take E2's 9 in place of their 30.
        {"two segments", {{2, 3}, {4, 5}, {6, 7.5}, {8, 10.3}}, {0, 0, 30, 30}, true, 9, true, {-4, 9, 9, 9}},
        // m = (8.5 - 2) / 6 = 1.083333: step 8. The first segment's slope is m itself: E1 = 0, and
        // the other three follow it.
        {"only below P1", {{2, 3}, {4, 5.5}}, {10, 20, 30, 40}, true, 8, true, {0, 0, 0, 0}},
        // Every point on the Tg axis: no slope and no segment slope (0 / 0); nothing changes.
        {"all at X = 0", {{0, 1.2}, {0, 1.4}}, {10, 20, 30, 40}, false, 0, false, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TModel1Values shown{1.0, 1.0, {5, 10, 15, 20}, c.ShownE};
        const TModel1Fit fit = ModelSegmentsByCalculations(c.Calculated, shown, 0, 10);
        EXPECT_EQ(fit.Problem, ECalcProblem::None);
        EXPECT_EQ(fit.SlopeChanged, c.SlopeChanged);
        EXPECT_EQ(fit.SlopeStep, c.SlopeStep);
        EXPECT_EQ(fit.EnrichmentsChanged, c.EnrichmentsChanged);
        EXPECT_EQ(fit.E, c.E);
    }
    const TModel1Fit none = ModelSegmentsByCalculations({}, {1.0, 1.0, {5, 10, 15, 20}, {1, 2, 3, 4}}, 0, 10);
    EXPECT_EQ(none.Problem, ECalcProblem::NoCalculatedPoints);
    EXPECT_STREQ(ProblemKey(none.Problem), "strNotEnoughGasPoints");
    EXPECT_TRUE(ProblemIsWarning(none.Problem));
    EXPECT_FALSE(none.SlopeChanged || none.EnrichmentsChanged);
}

TEST(MapCalculation, Model2FitMovesPointsOntoNearbyLinesAndScalesTheRest) {
    // Offset 1. The largest calculated X 7.5 has the model point at 7 within 1.5 ms below it: no
    // extension.
    const std::vector<TPointMs> model = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {7, 8}, {12, 13}};
    const std::vector<TPointMs> calculated = {{3.5, 5.0}, {4.5, 6.0}, {5.0, 7.0}, {7.5, 9.4}};
    // X 2: nothing ever below it. X 4: window 3.2 .. 4.8 holds 3.5 and 4.5, their line at 4 is 5.5.
    // X 6: window 4.8 .. 7.2 holds only 5.0; widened to 3.8 .. 8.2: 4.5, 5.0, 7.5 with
    //   n 3, sum x 17, sum y 22.4, sum xy 132.5, sum x2 101.5:
    //   slope (397.5 - 380.8) / (304.5 - 289) = 16.7/15.5, intercept 22.4/3 - 16.7/15.5 x 17/3,
    //   at 6: 7.825806.
    // X 7: window 5.6 .. 8.4 has only 7.5; widened to 4.6 .. 9.4: 5.0 and 7.5, slope 0.96, at 7: 8.92.
    // X 12: every window up to 1.6 .. 22.4 lies wholly above the points: not fitted.
    // The last fitted, at 7, went from 8 to 8.92: r = 7.92 / 7, and 13 x r = 14.708571.
    const TModel2Fit fit = ModelByCalculations(calculated, model, 1.0);
    EXPECT_EQ(fit.Problem, ECalcProblem::None);
    EXPECT_TRUE(fit.Changed);
    ExpectPoints(fit.Points, {{0, 1}, {2, 3}, {4, 5.5}, {6, 7.825806}, {7, 8.92}, {12, 13.0 * 7.92 / 7.0}});

    // The point fitted last stood on the offset: no scale, the later one stays.
    const TModel2Fit level = ModelByCalculations(std::vector<TPointMs>{{3.5, 5.0}, {4.5, 6.0}},
                                                 std::vector<TPointMs>{{0, 1}, {4, 1}, {8, 9}}, 1.0);
    ExpectPoints(level.Points, {{0, 1}, {4, 5.5}, {8, 9}});

    // The window around 20 ms (16 .. 24) widens 1 ms a side, nine windows in all, to 8 .. 32: a
    // point at 8.5 is reached, one at 7.5 is not. Line through (8.5, 9.5) and (20.5, 22.5) at 20:
    // 9.5 + 11.5 x 13/12.
    const struct {
        double Below;
        double Y;
    } windows[] = {{8.5, 9.5 + 11.5 * 13.0 / 12.0}, {7.5, 21.0}};
    for (const auto& w : windows) {
        const TModel2Fit far =
            ModelByCalculations(std::vector<TPointMs>{{w.Below, w.Below + 1.0}, {20.5, 22.5}},
                                std::vector<TPointMs>{{0, 1}, {2, 3}, {20, 21}}, 1.0);
        ExpectPoints(far.Points, {{0, 1}, {2, 3}, {20, w.Y}});
    }

    const TModel2Fit none = ModelByCalculations({}, model, 1.0);
    EXPECT_EQ(none.Problem, ECalcProblem::NoCalculatedPoints);
    EXPECT_FALSE(none.Changed);
    ExpectPoints(none.Points, model);
}

TEST(MapCalculation, Model2FitExtendsTowardsTheLargestCalculatedX) {
    // One calculated point has no neighbours on both sides: only the extension can change the model.
    const std::vector<TPointMs> standard = {{0, 1}, {1.5, 2.5}, {4.5, 5.5}, {8, 9}, {15, 16}, {25, 26}};
    const struct {
        const char* Name;
        std::vector<TPointMs> Model;
        double Largest;
        bool Changed;
        std::vector<TPointMs> Points;
    } cases[] = {
        {"largest past the last point: nothing exceeds it", standard, 28.0, false, standard},
        {"the first point past it moves to 11.5 on its segment",
         standard,
         12.0,
         true,
         {{0, 1}, {1.5, 2.5}, {4.5, 5.5}, {8, 9}, {11.5, 12.5}, {25, 26}}},
        {"a point already within 1.5 ms below it", standard, 9.0, false, standard},
        {"not past the third point", standard, 4.0, false, standard},
        {"the last point past it: a point is put in at 9.5",
         {{0, 1}, {1.5, 2.5}, {4.5, 5.5}, {15, 16}},
         10.0,
         true,
         {{0, 1}, {1.5, 2.5}, {4.5, 5.5}, {9.5, 10.5}, {15, 16}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TModel2Fit fit = ModelByCalculations(std::vector<TPointMs>{{c.Largest, 3.0}}, c.Model, 1.0);
        EXPECT_EQ(fit.Changed, c.Changed);
        ExpectPoints(fit.Points, c.Points);
    }

    // A full set of 20 has no room for one more.
    std::vector<TPointMs> full;
    for (int i = 0; i < 19; ++i) full.push_back({0.5 * i, 1.0 + 0.5 * i});
    full.push_back({30.0, 31.0});
    const TModel2Fit fit = ModelByCalculations(std::vector<TPointMs>{{20.0, 3.0}}, full, 1.0);
    EXPECT_FALSE(fit.Changed);
    ExpectPoints(fit.Points, full);
}

TEST(MapCalculation, NewModelFromIdlePoints) {
    const struct {
        const char* Name;
        TIdleModelInput In;
        std::vector<TPointMs> Points;
        int SlopeStep;
        double ExtensionEnd;  // Y at 25 ms
    } cases[] = {
        // R = model point 2 (6, 7.6), k = 6.6 / 6 = 1.1. At 12: 14.2 x 1.06 = 15.052; 18: 20.8 x 0.98
        // = 20.384; 24: 27.4 x 0.91 = 24.934; 30 is past 25: none; 25: 28.5 x 0.90 = 25.65.
        // Slope of the points: (98.92 - 7 x 1) / 88 = 1.044545: step 4; the line ends at
        // 1 + 25 x 1.044545 = 27.113636.
        {"LPG, idle points unused, RX 6",
         {{{0, 1}, {1.5, 2.6}, {6, 7.6}, {15, 17}}, 1.0, false, {}, {}, 2, false},
         {{0, 1}, {3, 4.3}, {6, 7.6}, {12, 15.052}, {18, 20.384}, {24, 24.934}, {25, 25.65}},
         4,
         1.0 + 25.0 * 91.92 / 88.0},
        // R = mean of (6, 7) and (10, 11) = (8, 9), k = 1. At 16: 17 x 0.95 = 16.15; 24: 25 x 0.80 = 20;
        // 32 is past 25: none; 25: 26 x 0.55 = 14.3. Step round(1 x 100 - 100) = 0; line to 26.
        {"CNG, both idle points",
         {{}, 1.0, true, {6, 7}, {10, 11}, 2, true},
         {{0, 1}, {4, 5}, {8, 9}, {16, 16.15}, {24, 20}, {25, 14.3}},
         0,
         26.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TIdleModel m = ModelFromIdlePoints(c.In);
        ExpectPoints(m.Points, c.Points);
        EXPECT_EQ(m.SlopeStep, c.SlopeStep);
        EXPECT_EQ(m.ShiftStep, 10);
        EXPECT_EQ(m.Extension.From, (TPointMs{0, 1}));
        EXPECT_NEAR(m.Extension.To.X, 25.0, Tol);
        EXPECT_NEAR(m.Extension.To.Y, c.ExtensionEnd, Tol);
        EXPECT_FALSE(m.IdlePointsChanged);
    }

    // One idle point measured: P2 is put 1 ms further on P1's slope about the offset
    // (k0 = (4.3 - 0.5) / 3), and R is their mean (3.5, 4.3 + 1.266667 / 2).
    const TIdleModel one = ModelFromIdlePoints({{}, 0.5, true, {3, 4.3}, {9, 9}, 1, false});
    EXPECT_TRUE(one.IdlePointsChanged);
    EXPECT_NEAR(one.P2.X, 4.0, Tol);
    EXPECT_NEAR(one.P2.Y, 0.5 + 4.0 * 3.8 / 3.0, Tol);
    ASSERT_GE(one.Points.size(), 3u);
    EXPECT_NEAR(one.Points[2].X, 3.5, Tol);
    EXPECT_NEAR(one.Points[2].Y, (4.3 + 0.5 + 4.0 * 3.8 / 3.0) / 2.0, Tol);
    EXPECT_EQ(one.ShiftStep, 5);
}

}  // namespace
}  // namespace calibration
