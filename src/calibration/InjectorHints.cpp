/*
 * Looks up what the model pages show for a gas injector code: a recommended Model2 offset in ms
 * and a Model1 shift hint. Both come from one table of 29 entries indexed by code, and both public
 * functions go through HintOf, so they agree for any code and give kOther's values for codes from
 * 29 up.
 */
#include "calibration/InjectorHints.h"

#include <array>

namespace calibration {

namespace {

struct TInjectorHint {
    double Offset;
    const char* Shift;
};

// The same values as entries 25 to 27, used for codes past the table.
constexpr TInjectorHint kOther{1.1, "(-,-)"};

// By injector code, 0 to 28.
// clang-format off
constexpr std::array<TInjectorHint, 29> kHints{{
    {0.3, "(1,0)"},  //  0
    {0.9, "(2,0)"},  //  1
    {1.7, "(2,0)"},  //  2
    {1.1, "(1,0)"},  //  3
    {1.5, "(2,0)"},  //  4
    {0.8, "(1,0)"},  //  5
    {0.9, "(1,5)"},  //  6
    {0.7, "(1,0)"},  //  7
    {1.5, "(2,5)"},  //  8
    {1.5, "(2,0)"},  //  9
    {1.7, "(2,5)"},  // 10
    {1.5, "(2,0)"},  // 11
    {0.8, "(1,0)"},  // 12
    {0.8, "(1,0)"},  // 13
    {1.5, "(2,0)"},  // 14
    {0.8, "(1,0)"},  // 15
    {0.8, "(1,0)"},  // 16
    {1.5, "(2,0)"},  // 17
    {0.8, "(1,0)"},  // 18
    {0.3, "(1,0)"},  // 19
    {1.1, "(1,8)"},  // 20
    {1.1, "(1,1)"},  // 21
    {1.1, "(1,1)"},  // 22
    {0.9, "(1,8)"},  // 23
    {0.9, "(1,8)"},  // 24
    {1.1, "(-,-)"},  // 25
    {1.1, "(-,-)"},  // 26
    {1.1, "(-,-)"},  // 27
    {0.3, "(1,0)"},  // 28
}};
// clang-format on

const TInjectorHint& HintOf(uint8_t code) { return code < kHints.size() ? kHints[code] : kOther; }

}  // namespace

// Code 2 gives 1.7; code 40 is past the table and gives 1.1.
double RecommendedOffset(uint8_t injectorCode) { return HintOf(injectorCode).Offset; }

// The returned text is a string literal, valid for the program's whole run.
const char* Model1ShiftHint(uint8_t injectorCode) { return HintOf(injectorCode).Shift; }

}  // namespace calibration
