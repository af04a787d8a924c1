/*
 * Turns a model's slope into nozzle advice through band tables walked by BandOf. Model1Advice
 * scales the slope by the mean enrichment, Model2Advice derives it from a reference point of the
 * record, and NozzleAdvice picks the bands by fuel and attaches the texts.
 */
#include "calibration/ModelAdvice.h"

#include <span>

#include "calibration/ModelPoints.h"
#include "calibration/ModelTexts.h"

namespace calibration {

namespace {

// Bands of a value, lowest first: a value below Limit (up to it when Inclusive) gets Result; above
// the last band, Above.
template <typename R>
struct TBand {
    double Limit;
    bool Inclusive;
    R Result;
};

// Bands must ascend by Limit; the first match wins.
template <typename R>
R BandOf(double value, std::span<const TBand<R>> bands, R above) {
    for (const auto& b : bands)
        if (value < b.Limit || (b.Inclusive && value == b.Limit)) return b.Result;
    return above;
}

// clang-format off
constexpr TBand<const char*> kModel1Bands[] = {
    {0.75, false, "strNToH"},
    {0.85, false, "strNnorm"},
    {1.15, true,  "strNok"},
    {1.25, true,  "strNnorm"},
};
// clang-format on
constexpr const char* kModel1Above = "strNToL";

using N = ENozzleAdvice;
// clang-format off
constexpr TBand<N> kLpgBands[] = {
    {0.7, false, N::TooSmall},
    {0.9, false, N::Tolerable},
    {1.1, true,  N::Good},
    {1.3, true,  N::Tolerable},
};
constexpr TBand<N> kCngBands[] = {
    {0.7, false, N::TooSmall},
    {0.9, false, N::Tolerable},
    {1.3, true,  N::Good},
    {1.5, true,  N::Tolerable},
};
// clang-format on
constexpr uint8_t kFuelCng = 1;

struct TNozzleText {
    N Result;
    const char* Key;
    const char* ChangeKey;
};
// clang-format off
constexpr TNozzleText kNozzleTexts[] = {
    {N::TooLarge,  "strNToL",  "strNChange"},
    {N::TooSmall,  "strNToH",  "strNChange"},
    {N::Tolerable, "strNnorm", ""},
    {N::Good,      "strNok",   ""},
};
// clang-format on

constexpr size_t kAdviceModelPoint = 2;

}  // namespace

TModel1Advice Model1Advice(std::string_view slopeText, int32_t e1, int32_t e2, int32_t e3, int32_t e4) {
    const double mult = ParseDecimal(slopeText).value_or(Model1AdviceDefaultMult);
    // Mult 1.0 with each E at 10 gives 1.0 x (1 + 40 / 400) = 1.1, "strNok"; the default 1.45
    // without enrichment lies above 1.25, "strNToL".
    const double e = mult * (1.0 + (e1 + e2 + e3 + e4) / 400.0);
    return {e, BandOf<const char*>(e, kModel1Bands, kModel1Above)};
}

TNozzleAdvice NozzleAdvice(double a, uint8_t fuelType) {
    // Any fuel code other than 1 uses the LPG bands.
    const auto bands =
        fuelType == kFuelCng ? std::span<const TBand<N>>(kCngBands) : std::span<const TBand<N>>(kLpgBands);
    TNozzleAdvice advice;
    advice.A = a;
    advice.Result = BandOf<N>(a, bands, N::TooLarge);
    for (const auto& t : kNozzleTexts)
        if (t.Result == advice.Result) {
            advice.Key = t.Key;
            advice.ChangeKey = t.ChangeKey;
        }
    return advice;
}

TNozzleAdvice Model2Advice(const TZefroData& data, bool oneIdlePoint) {
    TPointMs ref;
    if (data.UseOnIdleModel == 0) {
        // Model point 2 is held in ticks, the idle points in ms.
        const TModelPoint& p = data.ModelPoints[kAdviceModelPoint];
        ref = {TicksToMs(p.X), TicksToMs(p.Y)};
    } else if (oneIdlePoint) {
        ref = {data.P1X, data.P1Y};
    } else {
        ref = {(data.P1X + data.P2X) / 2.0, (data.P1Y + data.P2Y) / 2.0};
    }
    // X 0 gives slope 0, TooSmall, rather than a division by zero; P1 (3, 4.5) and P2 (6, 7.5)
    // with Offset 1.5 average to (4.5, 6), so a = 4.5 / 4.5 = 1.0, Good.
    const double a = ref.X == 0.0 ? 0.0 : (ref.Y - data.Offset) / ref.X;
    return NozzleAdvice(a, data.FuelType);
}

}  // namespace calibration
