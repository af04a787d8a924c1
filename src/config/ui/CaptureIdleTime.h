#pragma once
// "Ustal" of the idle petrol time as every window runs it (the configuration page, the Model2
// page, the autocalibration start): the capture as a job on the link, its question and messages
// asked on the window's thread, the wait cursor meanwhile.

#include <cstdint>
#include <functional>
#include <optional>

namespace session {
class TLink;
}

namespace config {

// The captured time in ticks, or nothing (answered no, reducer too cold, no readings, locked).
// wait lets the engine settle (empty: the real wait).
std::optional<uint16_t> CaptureIdleTimeAsking(session::TLink& link,
                                              const std::function<void(int ms)>& wait = {});

}  // namespace config
