#pragma once
// Named faults of the line, each drawn from its own seeded stream so that a run repeats exactly
// for the same seed and requests, whatever other faults are switched on:
//   drop     the reply is not sent
//   corrupt  one byte of the reply is changed (its checksum no longer matches)
//   late     the reply leaves after LateMs, past the program's first-byte time-out
//   stray    one to three random bytes go out before the reply
//   vanish   the port disappears once after the reply (see PtyHost)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SimFrame.h"

namespace sim {

enum class FaultKind : uint8_t { Drop, Corrupt, Late, Stray, Vanish };

struct FaultSpec {
    FaultKind Kind;
    unsigned Percent;         // chance per reply, whole percent
    unsigned Hundredths = 0;  // and hundredths of a percent (0.5 % is 0 and 50)
};

constexpr uint32_t LateMs = 250;

// "NAME" or "NAME:PERCENT" (0..100, up to two decimals); without a percent a default chance per fault.
std::optional<FaultSpec> ParseFault(std::string_view text, std::string& error);
const char* FaultName(FaultKind kind);

// What happens to one reply.
struct FaultOutcome {
    Bytes Wire;            // bytes to write; empty when dropped
    uint32_t DelayMs = 0;  // extra wait before the first byte
    bool Vanish = false;   // the port disappears after this reply
};

class FaultPlan {
public:
    FaultPlan() = default;
    FaultPlan(const std::vector<FaultSpec>& faults, uint64_t seed);
    FaultOutcome Apply(Bytes reply);

private:
    struct Stream {
        FaultSpec Spec;
        uint64_t State;
    };
    std::vector<Stream> streams_;
    bool vanished_ = false;
};

}  // namespace sim
