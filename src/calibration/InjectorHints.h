#pragma once
// What the model pages show for the selected gas injector (code of InjTypeName): the offset a
// standard Model2 starts from and the Model1 page's hint beside the shift.

#include <cstdint>

namespace calibration {

// Recommended offset in ms (1.1 for a code without its own).
double RecommendedOffset(uint8_t injectorCode);
// "(1,0)", "(2,0)" ..., "(-,-)" for a code without a hint.
const char* Model1ShiftHint(uint8_t injectorCode);

}  // namespace calibration
