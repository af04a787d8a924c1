#pragma once
// Shared helpers of the simulator tests: frames with their checksum, a controller of a firmware
// or of a state file's text.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Controller.h"
#include "SimFrame.h"
#include "StateFile.h"

namespace simtest {

// The bytes followed by their checksum.
inline sim::Bytes Frame(std::initializer_list<uint8_t> bytes) { return sim::Sealed(sim::Bytes(bytes)); }
inline sim::Bytes Frame(const sim::Bytes& bytes) { return sim::Sealed(bytes); }

inline sim::Controller Make(uint8_t firmware, char revision = 0, int cylinders = 4,
                            sim::EngineOptions engine = {}) {
    return sim::Controller(
        sim::FactoryState(firmware, revision ? revision : sim::DefaultRevision(firmware), cylinders), engine);
}

// A controller as --state would start it from the text (firmware 30 when the text names none).
inline sim::Controller FromState(const std::string& text, sim::EngineOptions engine = {}) {
    std::string error;
    const auto parsed = sim::ParseStateText(text, error);
    EXPECT_TRUE(parsed) << error;
    if (!parsed) return Make(0x30);
    const uint8_t firmware = parsed->Firmware.value_or(0x30);
    auto state = sim::FactoryState(firmware, parsed->Revision.value_or(sim::DefaultRevision(firmware)),
                                   parsed->Cylinders.value_or(4));
    EXPECT_TRUE(sim::ApplyState(*parsed, state, engine, error)) << error;
    return sim::Controller(std::move(state), engine);
}

// The reply, or an empty vector when the controller stayed silent.
inline sim::Bytes Ask(sim::Controller& c, const sim::Bytes& requestWithoutChecksum) {
    const auto reply = c.Handle(sim::Sealed(requestWithoutChecksum));
    return reply ? *reply : sim::Bytes{};
}

}  // namespace simtest
