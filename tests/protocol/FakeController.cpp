/*
 * Plays the controller side of the serial protocol for tests: Respond turns one request frame into
 * reply bytes appended to an output queue. A request is answered only if it is at least four bytes
 * long and starts with C0. Codes in Silent get no answer, and codes in Raw get their stored bytes
 * sent as they are. Every other code gets a frame built by ReplyFrame from the public fields, with
 * its length taken from kReplyLengths. FakeLink connects a port to this controller through a
 * ScriptedLine, so changes a test makes to Controller apply to the next request.
 */
#include "FakeController.h"

#include "comm/SharedPort.h"

namespace prototest {

namespace {

// Whole reply length per request code, counting D0, the code and the checksum. ReplyFrame fills
// length minus three data bytes, so an entry of 4 carries one data byte. A code not listed here
// gets length 0, and Respond then sends nothing.
const std::map<uint8_t, size_t> kReplyLengths{
    {0x01, 4},  {0x02, 22}, {0x53, 4},  {0x3F, 4},  {0x3D, 4},  {0x3E, 4},  {0x05, 27}, {0x06, 19},
    {0x21, 13}, {0x22, 4},  {0x50, 5},  {0x20, 4},  {0x40, 5},  {0x07, 5},  {0x08, 4},  {0x51, 6},
    {0x52, 4},  {0x31, 7},  {0x32, 5},  {0x33, 6},  {0x34, 5},  {0x03, 8},  {0x04, 4},  {0xD8, 28},
    {0xD9, 4},  {0x35, 7},  {0x36, 7},  {0x37, 4},  {0x38, 4},  {0x10, 23}, {0x12, 6},  {0x16, 4},
    {0xC0, 11}, {0xC1, 4},  {0x95, 43}, {0xD4, 43}, {0x96, 4},  {0xD5, 4},  {0x15, 4},  {0xD0, 23},
    {0x97, 23}, {0xD2, 23}, {0xDB, 23}, {0xD1, 4},  {0x98, 4},  {0xD3, 4},  {0xDA, 4},  {0xDC, 9},
    {0xDD, 9},  {0xDF, 4},  {0xD6, 35}, {0xD7, 35}, {0xDE, 4},  {0x13, 19}, {0x14, 4},  {0x18, 4},
    {0x39, 4},  {0x3A, 4},  {0x3B, 6},  {0xA0, 4},  {0x90, 35}, {0x91, 22}, {0x92, 4},  {0x93, 11},
    {0x94, 4},
};

// Looks up a key and returns a value-initialised mapped type when it is absent: 0 for the integer
// maps and an empty vector for Blocks.
template <typename M, typename K>
auto ValueOr(const M& map, K key) {
    const auto it = map.find(key);
    return it == map.end() ? typename M::mapped_type{} : it->second;
}

}  // namespace

size_t FakeController::ReplyLength(uint8_t code) { return ValueOr(kReplyLengths, code); }

// Pads short data with zeros and drops data beyond length minus three. Example: code 01, data
// {30}, length 4 gives D0 01 30 and checksum D0+01+30 = 0x101, kept as 01, so the frame is D0 01
// 30 01.
std::vector<uint8_t> ReplyFrame(uint8_t code, const std::vector<uint8_t>& data, size_t length) {
    std::vector<uint8_t> frame{0xD0, code};
    for (size_t i = 0; i + 3 < length; ++i) frame.push_back(i < data.size() ? data[i] : 0);
    // The checksum is the sum of every byte before it, kept to its low eight bits.
    unsigned sum = 0;
    for (uint8_t b : frame) sum += b;
    frame.push_back(static_cast<uint8_t>(sum));
    return frame;
}

void FakeController::Respond(const std::vector<uint8_t>& request, std::deque<uint8_t>& out) const {
    // Frames shorter than four bytes or without the C0 start get no answer, which is also what
    // guards request[2] below.
    if (request.size() < 4 || request[0] != 0xC0) return;
    const uint8_t code = request[1];
    // Silent is checked before Raw, so a code in both stays unanswered.
    if (Silent.count(code) != 0) return;
    if (const auto raw = Raw.find(code); raw != Raw.end()) {
        out.insert(out.end(), raw->second.begin(), raw->second.end());
        return;
    }
    // Codes missing from the table are left unanswered rather than sent as an empty frame.
    const size_t length = ReplyLength(code);
    if (length == 0) return;
    const uint8_t arg = request[2];
    const auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
    const auto lo = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };
    std::vector<uint8_t> data;
    switch (code) {
        case 0x01: data = {Firmware}; break;
        // An identification index of 7 or more answers 0 instead of reading past the array.
        case 0x53: data = {arg < Ident.size() ? Ident[arg] : uint8_t{0}}; break;
        case 0x3F: data = {LockState}; break;
        case 0x40: {
            const uint16_t v = ValueOr(Values, arg);
            data = {hi(v), lo(v)};
            break;
        }
        case 0x07: data = {arg, ValueOr(ByteParams, arg)}; break;
        case 0x51: {
            const uint16_t v = ValueOr(WordParams, arg);
            data = {arg, hi(v), lo(v)};
            break;
        }
        case 0x12: {
            const uint16_t v = ValueOr(CalParams, arg);
            data = {arg, hi(v), lo(v)};
            break;
        }
        case 0x31: {
            // This command's argument is a 16-bit address sent high byte first in request bytes 2
            // and 3, and the reply echoes both bytes before the word.
            const uint16_t v = ValueOr(MemWords, static_cast<uint16_t>(request[2] << 8 | request[3]));
            data = {request[2], request[3], hi(v), lo(v)};
            break;
        }
        // Fixed replies come from Blocks. A code with no block gets an all-zero frame of its table
        // length.
        default: data = ValueOr(Blocks, code); break;
    }
    const auto frame = ReplyFrame(code, data, length);
    out.insert(out.end(), frame.begin(), frame.end());
}

FakeLink::FakeLink() {
    Port = std::make_unique<TComMultiPort>(std::make_unique<ScriptedDevice>(Line));
    ConfigureSharedPort(*Port);
    Port->SetDevicePath("/fake");
    // The lambda holds its own copy of the Controller pointer, so the controller lives as long as
    // the responder. Fields a test sets on link.Controller take effect on the next request.
    Line->Responder = [c = Controller](const std::vector<uint8_t>& req, std::deque<uint8_t>& out) {
        c->Respond(req, out);
    };
}

std::vector<uint8_t> FakeLink::TakeCodes() {
    std::vector<uint8_t> codes;
    // Byte 1 of a request is its code. A write shorter than two bytes is reported as 0, and
    // clearing Writes makes the next call see only newer requests.
    for (const auto& w : Line->Writes) codes.push_back(w.size() > 1 ? w[1] : 0);
    Line->Writes.clear();
    return codes;
}

}  // namespace prototest
