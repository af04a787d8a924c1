#pragma once
// A controller for fast protocol tests, answering over a ScriptedDevice. Its reply lengths are
// its own table, typed from the command catalogue, not taken from the program.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ScriptedDevice.h"
#include "comm/ComMultiPort.h"

namespace prototest {

struct FakeController {
    uint8_t Firmware = 0x30;
    std::array<uint8_t, 7> Ident{'F', 0, 2, 1, 3, 0, 5};  // identification bytes 0..6
    uint8_t LockState = 0xF0;
    std::map<uint8_t, uint8_t> ByteParams;
    std::map<uint8_t, uint16_t> WordParams;
    std::map<uint8_t, uint16_t> Values;              // read-only values (0x40)
    std::map<uint8_t, uint16_t> CalParams;           // 0x12
    std::map<uint16_t, uint16_t> MemWords;           // 0x31
    std::map<uint8_t, std::vector<uint8_t>> Blocks;  // data bytes from byte 2 of fixed replies, by code
    std::set<uint8_t> Silent;                        // codes left unanswered
    std::map<uint8_t, std::vector<uint8_t>> Raw;     // whole replies sent as they are, by code

    void Respond(const std::vector<uint8_t>& request, std::deque<uint8_t>& out) const;
    static size_t ReplyLength(uint8_t code);
};

// A port wired to a fake controller through a scripted line.
struct FakeLink {
    std::shared_ptr<ScriptedLine> Line = std::make_shared<ScriptedLine>();
    std::shared_ptr<FakeController> Controller = std::make_shared<FakeController>();
    std::unique_ptr<TComMultiPort> Port;

    FakeLink();
    // Request codes written since the last call.
    std::vector<uint8_t> TakeCodes();
};

// A whole reply frame: D0, the code, the data padded to the reply length, the checksum.
std::vector<uint8_t> ReplyFrame(uint8_t code, const std::vector<uint8_t>& data, size_t length);

}  // namespace prototest
