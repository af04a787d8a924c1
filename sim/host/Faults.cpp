/*
 * Turns fault texts into FaultSpecs and applies them to each reply. Every spec gets its own
 * SplitMix64 stream, seeded from the run seed and the spec's kind. Apply draws from every stream
 * for each reply, then combines the hits: Corrupt edits the reply in place, Stray prepends bytes,
 * Late sets a delay, Vanish fires once per plan, and Drop empties the wire.
 */
#include "host/Faults.h"

#include <cstdlib>

namespace sim {
namespace {

// Links the text name to its kind and to the percent used when the text gives none.
struct Named {
    const char* Name;
    FaultKind Kind;
    unsigned DefaultPercent;
};
// clang-format off
constexpr Named Names[] = {
    {"drop", FaultKind::Drop, 10},   {"corrupt", FaultKind::Corrupt, 10}, {"late", FaultKind::Late, 10},
    {"stray", FaultKind::Stray, 10}, {"vanish", FaultKind::Vanish, 5},
};
// clang-format on

uint64_t Next(uint64_t& x) {
    // The state advances on every call, even when the caller ignores the result.
    uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

// A linear search of the table; a kind not listed gives "?".
const char* FaultName(FaultKind kind) {
    for (const auto& n : Names)
        if (n.Kind == kind) return n.Name;
    return "?";
}

// Example: "late:2.5" splits into whole "2" and decimals "5", which pad to "50", giving {Late, 2,
// 50}. Plain "drop" gives {Drop, 10}. "drop:", "drop:.5" and "drop:5." are all rejected.
std::optional<FaultSpec> ParseFault(std::string_view text, std::string& error) {
    const auto colon = text.find(':');
    // With no colon, substr(0, npos) keeps the whole text as the name.
    const std::string_view name = text.substr(0, colon);
    for (const auto& n : Names) {
        if (name != n.Name) continue;
        if (colon == std::string_view::npos) return FaultSpec{n.Kind, n.DefaultPercent};
        const std::string number(text.substr(colon + 1));
        const auto point = number.find('.');
        const std::string whole = number.substr(0, point);
        std::string decimals = point == std::string::npos ? std::string() : number.substr(point + 1);
        const auto digits = [](const std::string& s) {
            return s.find_first_not_of("0123456789") == std::string::npos;
        };
        // A digit string too long to convert yields ULONG_MAX and fails the check against 100.
        const unsigned long percent = whole.empty() ? 0 : std::strtoul(whole.c_str(), nullptr, 10);
        if (whole.empty() || !digits(whole) || !digits(decimals) || decimals.size() > 2 ||
            (point != std::string::npos && decimals.empty()) || percent > 100) {
            error = "bad percent in fault " + std::string(text);
            return std::nullopt;
        }
        // Pads on the right, so ".5" means 50 hundredths, not 5.
        decimals.resize(2, '0');
        const auto hundredths = static_cast<unsigned>(std::stoul(decimals));
        // 100 with any nonzero decimals would exceed 100 percent.
        if (percent == 100 && hundredths > 0) {
            error = "bad percent in fault " + std::string(text);
            return std::nullopt;
        }
        return FaultSpec{n.Kind, static_cast<unsigned>(percent), hundredths};
    }
    error = "unknown fault " + std::string(name) + " (drop, corrupt, late, stray, vanish)";
    return std::nullopt;
}

// The +1 keeps Drop (kind 0) from using the bare seed. Streams of different kinds start from
// different states, but two specs of the same kind start from the same state.
FaultPlan::FaultPlan(const std::vector<FaultSpec>& faults, uint64_t seed) {
    for (const auto& f : faults)
        streams_.push_back({f, seed ^ (static_cast<uint64_t>(f.Kind) + 1) * 0xD1B54A32D192ED03ULL});
}

FaultOutcome FaultPlan::Apply(Bytes reply) {
    FaultOutcome out;
    bool drop = false;
    Bytes stray;
    for (auto& s : streams_) {
        // Every stream draws once per reply, so its decisions do not depend on the others.
        const uint64_t draw = Next(s.State);
        // The draw as a number below 100 with two decimals: the whole part decides alone for a
        // whole percent, so such runs hit the same replies as ever.
        const uint64_t whole = draw % 100, hundredths = draw / 100 % 100;
        // Example: with Percent 2 and Hundredths 50, whole 1 hits, whole 2 with hundredths 49
        // hits, and whole 2 with hundredths 50 misses.
        const bool hit =
            whole < s.Spec.Percent || (whole == s.Spec.Percent && hundredths < s.Spec.Hundredths);
        // Drawn before the hit test, so each stream advances exactly two steps per reply whether
        // or not it hits.
        const uint64_t extra = Next(s.State);
        if (!hit) continue;
        switch (s.Spec.Kind) {
            case FaultKind::Drop: drop = true; break;
            case FaultKind::Corrupt: {
                // Expects a non-empty reply, since a modulo by zero size is undefined.
                const size_t at = extra % reply.size();
                // The XOR mask is between 1 and 255, never 0, so the chosen byte always changes.
                reply[at] ^= static_cast<uint8_t>(1 + (extra >> 8) % 255);
                break;
            }
            case FaultKind::Late: out.DelayMs = LateMs; break;
            case FaultKind::Stray:
                // One to three bytes, taken from successive bytes of extra above its lowest.
                for (uint64_t i = 0, n = 1 + extra % 3; i < n; ++i)
                    stray.push_back(static_cast<uint8_t>(extra >> (8 + 8 * i)));
                break;
            case FaultKind::Vanish:
                // True only on the first hit in the plan's lifetime.
                out.Vanish = !vanished_;
                vanished_ = true;
                break;
        }
    }
    // A drop discards the stray bytes too, but DelayMs and Vanish are still reported.
    if (!drop) {
        out.Wire = std::move(stray);
        out.Wire.insert(out.Wire.end(), reply.begin(), reply.end());
    }
    return out;
}

}  // namespace sim
