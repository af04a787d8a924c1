#pragma once
// The number texts of the model pages: what a text field holds as a number, and the texts the
// steppers and reads put into the fields. The decimal separator shown is always "."; a comma typed
// by the user is read as one.

#include <optional>
#include <string>
#include <string_view>

namespace calibration {

// The number in a decimal text (comma or point, spaces around allowed); nothing when the text is
// empty or not a number.
std::optional<double> ParseDecimal(std::string_view text);
// The number in a decimal text, or fallback when it is not one.
double DecimalOr(std::string_view text, double fallback = 0.0);
// The whole number of an integer text; 0 when the text is not one.
int IntegerOf(std::string_view text);

// "%.<decimals>f".
std::string Fixed(double value, int decimals);
// The shortest decimal text that reads back as the value ("1.05", "0.6", "1").
std::string Shortest(double value);

}  // namespace calibration
