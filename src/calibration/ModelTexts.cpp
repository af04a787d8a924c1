/*
 * Turns the model pages' number texts into numbers and back. Reading trims spaces only, treats a
 * comma as the decimal point and accepts a leading plus. Writing always uses a point and never
 * shows a minus on a value that rounds to zero.
 */
#include "calibration/ModelTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace calibration {

namespace {

// Strips leading and trailing spaces only; a text of nothing but spaces gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
    std::string s(Trimmed(text));
    if (s.empty()) return std::nullopt;
    // Replaces every comma, so "1,5" reads as 1.5; std::from_chars itself only accepts a point.
    std::replace(s.begin(), s.end(), ',', '.');
    const char* begin = s.data();
    if (*begin == '+') ++begin;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value);
    // The whole text must be used: "1.5x" gives nothing, as do infinities and NaN.
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

double DecimalOr(std::string_view text, double fallback) { return ParseDecimal(text).value_or(fallback); }

int IntegerOf(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A text with anything left over, or out of the int range, counts as 0.
    return ec == std::errc{} && end == text.data() + text.size() ? value : 0;
}

std::string Fixed(double value, int decimals) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return {};
    std::string text(buffer, end);
    // A value that rounds to zero shows without its sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

std::string Shortest(double value) {
    char buffer[64];
    // Fixed format without a precision gives the shortest round-trip digits: 1.05 gives "1.05",
    // 1.0 gives "1".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc{}) return {};
    return std::string(buffer, end);
}

}  // namespace calibration
