#pragma once
// The nozzle-size advice of the model pages: how far the model's slope lies from the one a well
// chosen gas injector nozzle gives, as a language key for the advice label.

#include <cstdint>
#include <string_view>

#include "protocol/ZefroData.h"

namespace calibration {

// The slope the Model1 advice assumes while the slope text is empty or not a number.
inline constexpr double Model1AdviceDefaultMult = 1.45;

struct TModel1Advice {
    double E = 0.0;        // Mult x (1 + (E1 + E2 + E3 + E4) / 400)
    const char* Key = "";  // "strNToL", "strNnorm", "strNok" or "strNToH"
};
TModel1Advice Model1Advice(std::string_view slopeText, int32_t e1, int32_t e2, int32_t e3, int32_t e4);

enum class ENozzleAdvice : uint8_t {
    TooLarge = 1,   // "strNToL"
    TooSmall = 2,   // "strNToH"
    Tolerable = 3,  // "strNnorm"
    Good = 4,       // "strNok"
};

struct TNozzleAdvice {
    double A = 0.0;  // the reference point's slope about the offset
    ENozzleAdvice Result = ENozzleAdvice::Good;
    const char* Key = "";
    // The wizard's second line: "strNChange" for a nozzle too large or too small, else empty.
    const char* ChangeKey = "";
};

// The advice for a slope a with the gas of FuelType (0 LPG, 1 CNG).
TNozzleAdvice NozzleAdvice(double a, uint8_t fuelType);

// The Model2 advice from the record, whose idle points the caller has just read (0xC0): the
// reference point is model point 2 without the idle model, else the idle point P1 when the last
// autocalibration reported one idle point, else the mean of P1 and P2.
TNozzleAdvice Model2Advice(const TZefroData& data, bool oneIdlePoint);

}  // namespace calibration
