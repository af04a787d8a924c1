#pragma once
// Shared helpers of the simulator tests: frames with their checksum, a controller of a firmware.

#include <initializer_list>

#include "Controller.h"
#include "SimFrame.h"

namespace simtest {

// The bytes followed by their checksum.
inline sim::Bytes Frame(std::initializer_list<uint8_t> bytes) { return sim::Sealed(sim::Bytes(bytes)); }
inline sim::Bytes Frame(const sim::Bytes& bytes) { return sim::Sealed(bytes); }

inline sim::Controller Make(uint8_t firmware, char revision = 0, int cylinders = 4,
                            sim::EngineOptions engine = {}) {
    return sim::Controller(
        sim::FactoryState(firmware, revision ? revision : sim::DefaultRevision(firmware), cylinders), engine);
}

// The reply, or an empty vector when the controller stayed silent.
inline sim::Bytes Ask(sim::Controller& c, const sim::Bytes& requestWithoutChecksum) {
    const auto reply = c.Handle(sim::Sealed(requestWithoutChecksum));
    return reply ? *reply : sim::Bytes{};
}

}  // namespace simtest
