#include "host/Faults.h"

#include <cstdlib>

namespace sim {
namespace {

struct Named {
    const char* Name;
    FaultKind Kind;
    unsigned DefaultPercent;
};
constexpr Named Names[] = {
    {"drop", FaultKind::Drop, 10},   {"corrupt", FaultKind::Corrupt, 10}, {"late", FaultKind::Late, 10},
    {"stray", FaultKind::Stray, 10}, {"vanish", FaultKind::Vanish, 5},
};

uint64_t Next(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

const char* FaultName(FaultKind kind) {
    for (const auto& n : Names)
        if (n.Kind == kind) return n.Name;
    return "?";
}

std::optional<FaultSpec> ParseFault(std::string_view text, std::string& error) {
    const auto colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    for (const auto& n : Names) {
        if (name != n.Name) continue;
        if (colon == std::string_view::npos) return FaultSpec{n.Kind, n.DefaultPercent};
        const std::string number(text.substr(colon + 1));
        char* end = nullptr;
        const unsigned long percent = std::strtoul(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || percent > 100) {
            error = "bad percent in fault " + std::string(text);
            return std::nullopt;
        }
        return FaultSpec{n.Kind, static_cast<unsigned>(percent)};
    }
    error = "unknown fault " + std::string(name) + " (drop, corrupt, late, stray, vanish)";
    return std::nullopt;
}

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
        const bool hit = draw % 100 < s.Spec.Percent;
        const uint64_t extra = Next(s.State);
        if (!hit) continue;
        switch (s.Spec.Kind) {
            case FaultKind::Drop: drop = true; break;
            case FaultKind::Corrupt: {
                const size_t at = extra % reply.size();
                reply[at] ^= static_cast<uint8_t>(1 + (extra >> 8) % 255);
                break;
            }
            case FaultKind::Late: out.DelayMs = LateMs; break;
            case FaultKind::Stray:
                for (uint64_t i = 0, n = 1 + extra % 3; i < n; ++i) stray.push_back(static_cast<uint8_t>(extra >> (8 + 8 * i)));
                break;
            case FaultKind::Vanish:
                out.Vanish = !vanished_;
                vanished_ = true;
                break;
        }
    }
    if (!drop) {
        out.Wire = std::move(stray);
        out.Wire.insert(out.Wire.end(), reply.begin(), reply.end());
    }
    return out;
}

}  // namespace sim
