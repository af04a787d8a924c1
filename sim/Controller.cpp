#include "Controller.h"

#include <iterator>

namespace sim {

struct Controller::Command {
    uint8_t Lead;
    uint8_t Code;
    size_t RequestLength;
    size_t ReplyLength;
    Bytes (Controller::*Handler)(const Bytes&);
};

namespace {
constexpr uint8_t ReplySync = 0xD0;
}


const Controller::Command* Controller::Find(uint8_t lead, uint8_t code) {
    // Request and reply lengths count the lead or sync byte and the checksum.
    static const Command Table[] = {
        {0xC0, 0x01, 4, 4, &Controller::Version},
        {0xC0, 0x05, 4, 27, &Controller::MainReadings},
    };
    for (const auto& c : Table)
        if (c.Lead == lead && c.Code == code) return &c;
    return nullptr;
}

Controller::Controller(ControllerOptions options) : options_(options) {}

std::optional<size_t> Controller::RequestLength(uint8_t lead, uint8_t code) {
    const Command* c = Find(lead, code);
    if (!c) return std::nullopt;
    return c->RequestLength;
}

std::optional<Bytes> Controller::Handle(const Bytes& request) {
    const Command* c = Find(request[0], request[1]);
    if (!c) return std::nullopt;
    Bytes reply{ReplySync, request[1]};
    const Bytes data = (this->*(c->Handler))(request);
    reply.insert(reply.end(), data.begin(), data.end());
    reply.resize(c->ReplyLength - 1, 0);
    return Sealed(std::move(reply));
}

Bytes Controller::Version(const Bytes&) { return {options_.Firmware}; }

// An engine at rest until the engine model arrives: every reading zero.
Bytes Controller::MainReadings(const Bytes&) { return {}; }

}  // namespace sim
