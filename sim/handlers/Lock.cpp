// The settings lock: a 32-bit code sent least significant byte first. A locked controller keeps
// its readings live; what it does with settings commands is the table's lock rule (Controller).

#include "handlers/Handlers.h"

namespace sim::handlers {
namespace {

constexpr uint8_t Unlocked = 0xF0;
constexpr uint8_t Locked = 0x0F;

uint32_t CodeOf(const Bytes& r) {
    return static_cast<uint32_t>(r[2]) | static_cast<uint32_t>(r[3]) << 8 |
           static_cast<uint32_t>(r[4]) << 16 | static_cast<uint32_t>(r[5]) << 24;
}

}  // namespace

// Sub-function 0 reads the state; sub-function 1 (sent by the factory reset) also only reports it.
Reply LockState(Device& d, const Bytes& r) { return Body(r[1]).U8(d.State.LockState); }

// Locking takes the code; a locked controller keeps its code until unlocked.
Reply Lock(Device& d, const Bytes& r) {
    if (d.State.LockState != Locked) {
        d.State.LockCode = CodeOf(r);
        d.State.LockState = Locked;
    }
    return Body(r[1]).U8(d.State.LockState);
}

// Unlocking needs the code the controller was locked with; a wrong code changes nothing.
Reply Unlock(Device& d, const Bytes& r) {
    if (d.State.LockState == Locked && CodeOf(r) == d.State.LockCode) d.State.LockState = Unlocked;
    return Body(r[1]).U8(d.State.LockState);
}

}  // namespace sim::handlers
