/*
 * Turns raw request frames into replies for one simulated controller and lets its engine run in
 * between. Handle finds the row in the table of the active mode, checks length, checksum and gate,
 * and applies the lock. It then runs the handler and frames the reply. Advance and
 * SwitchController share silentMs_: a switch starts the silence, and engine time counts it down.
 */
#include "Controller.h"

#include <algorithm>
#include <utility>

namespace sim {
namespace {
// This LockState value means locked, and it is checked only while the Current set is active.
constexpr uint8_t LockedState = 0x0F;
}

Controller::Controller(ControllerState state, EngineOptions engine)
    : state_(std::move(state)), engine_(engine) {}

std::optional<size_t> Controller::RequestLength(uint8_t lead, uint8_t code) {
    return sim::RequestLength(lead, code);
}

// The bootloader overrides the family. Old and Current families both fall through to the Current
// table, where Gate::Old rows sort out the Old family.
CommandSet Controller::ActiveSet() const {
    if (state_.InBootloader) return CommandSet::Bootloader;
    switch (state_.Fam()) {
        case Family::Previous: return CommandSet::Previous;
        case Family::Next: return CommandSet::Next;
        default: return CommandSet::Current;
    }
}

std::optional<Bytes> Controller::Handle(const Bytes& request) {
    // Fewer than two bytes cannot hold a lead and a code. While silentMs_ is above zero after a
    // switch, every request goes unanswered.
    if (request.size() < 2 || silentMs_ > 0) return std::nullopt;
    const CommandSet set = ActiveSet();
    const Command* c = FindCommand(set, request[0], request[1]);
    if (!c || request.size() != c->RequestLength || !ChecksumOk(request) || !GateOpen(c->Needs, state_))
        return std::nullopt;
    // The lock: the settings can neither be read nor changed, the readings stay live.
    const bool locked = set == CommandSet::Current && state_.LockState == LockedState;
    Reply body;
    // A locked write runs nothing and replies with the code and the lock state. A locked read
    // replies with only the code, so padding fills its data with zeros. For example, C0 D8 gives a
    // sync byte, the code, and 25 zero bytes.
    if (locked && c->Kind == Access::Write)
        body = Body(request[1]).U8(state_.LockState);
    else if (locked && c->Kind == Access::Read)
        body = Body(request[1]);
    else {
        Device device{state_, engine_};
        body = c->Run(device, request);
    }
    // A handler that returns no body makes the controller stay silent.
    if (!body) return std::nullopt;
    Bytes reply{ReplySync(request[0])};
    reply.insert(reply.end(), body->begin(), body->end());
    // Pads with zeros, or cuts, to one byte below the table's reply length, which counts the
    // checksum.
    reply.resize(c->ReplyLength - 1u, 0);
    return Sealed(std::move(reply));
}

void Controller::Advance(uint32_t ms) {
    engine_.Advance(state_, ms);
    // The min stops the unsigned count from wrapping: a count of 300 with 500 ms elapsed becomes
    // 0.
    silentMs_ -= std::min(silentMs_, ms);
}

bool Controller::SwitchController() {
    if (!other_) return false;
    // The swap keeps the outgoing state in other_, so it comes back unchanged on the next switch.
    std::swap(state_, *other_);
    engine_.ControllerChanged();
    silentMs_ = SwitchSilenceMs;
    return true;
}

}  // namespace sim
