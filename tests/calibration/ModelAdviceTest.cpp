// The nozzle advice: the bands of both models' advice and the Model2 reference point.

#include <gtest/gtest.h>

#include <string>

#include "calibration/ModelAdvice.h"
#include "calibration/ModelPoints.h"

namespace calibration {
namespace {

TEST(ModelAdvice, Model1BandsOfTheEffectiveSlope) {
    const struct {
        const char* Slope;
        int32_t E;  // each of E1 ... E4
        double Expected;
        const char* Key;
    } cases[] = {
        {"1.10", 10, 1.21, "strNnorm"}, {"1,10", 10, 1.21, "strNnorm"},  // typed with a comma
        {"", 0, 1.45, "strNToL"},                                        // no slope: 1.45 is assumed
        {"x1", 0, 1.45, "strNToL"},     {"1.25", 0, 1.25, "strNnorm"},  {"1.26", 0, 1.26, "strNToL"},
        {"1.15", 0, 1.15, "strNok"},    {"1.16", 0, 1.16, "strNnorm"},  {"0.85", 0, 0.85, "strNok"},
        {"0.84", 0, 0.84, "strNnorm"},  {"0.75", 0, 0.75, "strNnorm"},  {"0.74", 0, 0.74, "strNToH"},
        {"1.00", -20, 0.8, "strNnorm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Slope) + " E " + std::to_string(c.E));
        // The slope is scaled by the E values: with every E at 10, 1.10 × 1.10 = 1.21, and with
        // −20, 1.00 × 0.80 = 0.80. The resulting bands are above 1.25 strNToL, 1.16 to 1.25
        // strNnorm, 0.85 to 1.15 strNok, 0.75 to 0.84 strNnorm, and below 0.75 strNToH.
        const auto advice = Model1Advice(c.Slope, c.E, c.E, c.E, c.E);
        EXPECT_NEAR(advice.E, c.Expected, 1e-12);
        EXPECT_STREQ(advice.Key, c.Key);
    }
}

TEST(ModelAdvice, NozzleBandsOfLpgAndCng) {
    constexpr uint8_t Lpg = 0;
    constexpr uint8_t Cng = 1;
    using N = ENozzleAdvice;
    const struct {
        double A;
        uint8_t Fuel;
        N Result;
    } cases[] = {
        {1.4, Cng, N::Tolerable}, {1.4, Lpg, N::TooLarge},   {1.31, Lpg, N::TooLarge},
        {1.3, Lpg, N::Tolerable}, {1.1, Lpg, N::Good},       {1.11, Lpg, N::Tolerable},
        {0.9, Lpg, N::Good},      {0.89, Lpg, N::Tolerable}, {0.7, Lpg, N::Tolerable},
        {0.69, Lpg, N::TooSmall}, {1.3, Cng, N::Good},       {1.5, Cng, N::Tolerable},
        {1.51, Cng, N::TooLarge}, {0.69, Cng, N::TooSmall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.A) + (c.Fuel == Cng ? " CNG" : " LPG"));
        // For LPG, Good is 0.9 to 1.1, Tolerable reaches 0.7 and 1.3, TooLarge is above 1.3 and
        // TooSmall below 0.7. CNG is Good up to 1.3 and Tolerable up to 1.5, with the same lower
        // edge.
        EXPECT_EQ(NozzleAdvice(c.A, c.Fuel).Result, c.Result);
    }

    const struct {
        double A;
        const char* Key;
        const char* ChangeKey;
    } texts[] = {
        {2.0, "strNToL", "strNChange"},
        {0.5, "strNToH", "strNChange"},
        {0.8, "strNnorm", ""},
        {1.0, "strNok", ""},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.Key);
        const auto advice = NozzleAdvice(t.A, Lpg);
        EXPECT_STREQ(advice.Key, t.Key);
        // Only the too-large and too-small results carry a change key. Good and Tolerable leave it
        // empty.
        EXPECT_STREQ(advice.ChangeKey, t.ChangeKey);
    }
}

TEST(ModelAdvice, Model2ReferencePointFollowsTheIdleModel) {
    TZefroData data;
    data.Offset = 1.0;
    data.ModelPoints[2] = {MsToTicks(5.0), MsToTicks(7.0)};  // a = 1.2
    data.P1X = 2.0;
    data.P1Y = 2.0;  // a = 0.5
    data.P2X = 6.0;
    data.P2Y = 7.0;  // with P1: mean (4, 4.5), a = 0.875

    const struct {
        const char* Name;
        uint8_t UseOnIdleModel;
        bool OneIdlePoint;
        double A;
    } cases[] = {
        {"model point 2", 0, true, 1.2},
        {"idle point P1", 1, true, 0.5},
        {"mean of the idle points", 1, false, 0.875},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        data.UseOnIdleModel = c.UseOnIdleModel;
        // The slope is taken as (Y − Offset) / X: (7 − 1) / 5 = 1.2 for model point 2, (2 − 1) / 2
        // = 0.5 for P1, and (4.5 − 1) / 4 = 0.875 for the mean.
        EXPECT_NEAR(Model2Advice(data, c.OneIdlePoint).A, c.A, 1e-9);
    }

    // A reference point on the Y axis has no slope.
    data.UseOnIdleModel = 0;
    data.ModelPoints[2] = {0, 300};
    // With X = 0 the slope is reported as 0, which falls in the TooSmall band.
    EXPECT_EQ(Model2Advice(data, false).A, 0.0);
    EXPECT_EQ(Model2Advice(data, false).Result, ENozzleAdvice::TooSmall);
}

}  // namespace
}  // namespace calibration
