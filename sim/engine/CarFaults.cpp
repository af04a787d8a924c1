/*
 * Turns a fault spec such as "gastemp@2-7.5" into a TimedCarFault: it looks the name up in
 * CarFaultTable and converts the optional window from seconds to engine milliseconds, reporting
 * failure through the caller's error string.
 */
#include "engine/CarFaults.h"

#include <cmath>
#include <cstdlib>

namespace sim {
namespace {

// Accepts only an unsigned decimal number that fills the whole text and is at most 1e9 seconds,
// rounding to milliseconds, e.g. "1.5" gives 1500.
bool Seconds(const std::string& text, uint64_t& ms) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(s) || s > 1e9) return false;
    ms = static_cast<uint64_t>(std::llround(s * 1000));
    return true;
}

}  // namespace

std::optional<TimedCarFault> ParseCarFault(std::string_view text, std::string& error) {
    const auto at = text.find('@');
    const std::string_view name = text.substr(0, at);
    std::optional<TimedCarFault> fault;
    for (const auto& info : CarFaultTable)
        if (name == info.Name) fault = TimedCarFault{info.Fault};
    if (!fault) {
        error = "unknown car fault " + std::string(name) + " (pressure, gastemp, supply)";
        return std::nullopt;
    }
    // Without '@' the fault keeps its default window, the whole run.
    if (at == std::string_view::npos) return fault;
    const std::string window(text.substr(at + 1));
    const auto dash = window.find('-');
    const bool ok = Seconds(window.substr(0, dash), fault->FromMs) &&
                    (dash == std::string::npos || Seconds(window.substr(dash + 1), fault->ToMs));
    // With no TO part, ToMs stays at its maximum; a TO that is not after FROM, as in "@5-5", is
    // rejected.
    if (!ok || fault->ToMs <= fault->FromMs) {
        error = "bad car fault window " + std::string(text) + " (NAME@FROM-TO, seconds)";
        return std::nullopt;
    }
    return fault;
}

}  // namespace sim
