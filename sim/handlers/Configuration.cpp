// Configuration: numbered bytes and words, the two configuration blocks (older firmware's base
// block, current firmware's block), the level-sensor thresholds and the memory commands.
// The blocks are views on the numbered parameters, so either way of writing reads back the same.

#include "handlers/Handlers.h"

namespace sim::handlers {
namespace {

constexpr uint8_t Bit(uint8_t v, int n) { return static_cast<uint8_t>((v & 1) << n); }
uint8_t Take(uint8_t flags, int n) { return flags >> n & 1; }
uint16_t Address(const Bytes& r) { return WordAt(r, 2); }

// Where the current firmware's block takes each numbered parameter: block byte, parameter,
// word or byte.
struct BlockField {
    size_t At;
    uint8_t Param;
    bool Word;
};
// clang-format off
constexpr BlockField BlockFields[] = {
    {9, 2, false},   {10, 7, true},   {12, 6, true},   {14, 8, true},   {16, 12, false},
    {17, 11, false}, {18, 10, false}, {19, 9, true},   {21, 10, true},  {23, 3, false},
    {24, 4, false},  {25, 23, false}, {26, 28, false},
};
// clang-format on

}  // namespace

Reply ReadByteParam(Device& d, const Bytes& r) { return Body(r[1]).U8(r[2]).U8(d.State.ByteParams[r[2]]); }

Reply WriteByteParam(Device& d, const Bytes& r) {
    d.State.ByteParams[r[2]] = r[3];
    return Ack(r);
}

Reply ReadWordParam(Device& d, const Bytes& r) { return Body(r[1]).U8(r[2]).U16(d.State.WordParams[r[2]]); }

Reply WriteWordParam(Device& d, const Bytes& r) {
    d.State.WordParams[r[2]] = WordAt(r, 3);
    return Ack(r);
}

// Older firmware: T, RPM, flags, mask (the write carries the mask before the flags).
Reply ReadBaseBlock(Device& d, const Bytes& r) {
    const auto& s = d.State;
    return Body(r[1]).U8(s.SwitchTemp).U16(s.SwitchRpm).U8(s.BaseFlags).U8(s.InjMask);
}

Reply WriteBaseBlock(Device& d, const Bytes& r) {
    auto& s = d.State;
    s.SwitchTemp = r[2];
    s.SwitchRpm = WordAt(r, 3);
    s.InjMask = r[5];
    s.BaseFlags = r[6];
    return Ack(r);
}

Reply ReadConfigBlock(Device& d, const Bytes& r) {
    const auto& s = d.State;
    const auto& b = s.ByteParams;
    Bytes block(27, 0);  // indexed like the frame: block[2] is byte 2
    block[2] = s.BaseFlags;
    block[3] = s.InjMask;
    block[4] = static_cast<uint8_t>((b[1] & 7) | Bit(b[5], 3) | Bit(b[7], 4) | Bit(b[8], 5) | Bit(b[20], 6) |
                                    (s.CapTie ? 0x80 : 0));
    block[5] = static_cast<uint8_t>(Bit(b[16], 0) | Bit(b[17], 1) | Bit(b[18], 2) | Bit(b[21], 3) |
                                    (s.FlagsCSpare & 7) << 4 | Bit(b[27], 7));
    block[6] = s.SwitchTemp;
    block[7] = static_cast<uint8_t>(s.SwitchRpm >> 8);
    block[8] = static_cast<uint8_t>(s.SwitchRpm);
    for (const auto& f : BlockFields) {
        if (f.Word) {
            block[f.At] = static_cast<uint8_t>(s.WordParams[f.Param] >> 8);
            block[f.At + 1] = static_cast<uint8_t>(s.WordParams[f.Param]);
        } else {
            block[f.At] = b[f.Param];
        }
    }
    return Body(r[1]).All(Bytes(block.begin() + 2, block.end()));
}

Reply WriteConfigBlock(Device& d, const Bytes& r) {
    auto& s = d.State;
    auto& b = s.ByteParams;
    s.BaseFlags = r[2];
    s.InjMask = r[3];
    const uint8_t flagsB = r[4], flagsC = r[5];
    b[1] = static_cast<uint8_t>((b[1] & 0xF8) | (flagsB & 7));
    b[5] = Take(flagsB, 3);
    b[7] = Take(flagsB, 4);
    b[8] = Take(flagsB, 5);
    b[20] = Take(flagsB, 6);
    s.CapTie = Take(flagsB, 7);
    b[16] = Take(flagsC, 0);
    b[17] = Take(flagsC, 1);
    b[18] = Take(flagsC, 2);
    b[21] = Take(flagsC, 3);
    s.FlagsCSpare = flagsC >> 4 & 7;
    b[27] = Take(flagsC, 7);
    s.SwitchTemp = r[6];
    s.SwitchRpm = WordAt(r, 7);
    for (const auto& f : BlockFields) {
        if (f.Word)
            s.WordParams[f.Param] = WordAt(r, f.At);
        else
            b[f.Param] = r[f.At];
    }
    return Ack(r);
}

// Set 1 (0x35/0x37) and set 2 (0x36/0x38) live in memory beside each other.
Reply ReadThresholds(Device& d, const Bytes& r) {
    const size_t at = mem::Thresholds + (r[1] == 0x35 ? 0 : 4);
    return Body(r[1]).All(Bytes(d.State.Memory.begin() + at, d.State.Memory.begin() + at + 4));
}

Reply WriteThresholds(Device& d, const Bytes& r) {
    const size_t at = mem::Thresholds + (r[1] == 0x37 ? 0 : 4);
    for (size_t i = 0; i < 4; ++i) d.State.Memory[at + i] = r[2 + i];
    return Ack(r);
}

Reply ReadMemoryWord(Device& d, const Bytes& r) {
    return Body(r[1]).U16(Address(r)).U16(d.State.MemWord(Address(r)));
}

Reply WriteMemoryWord(Device& d, const Bytes& r) {
    d.State.SetMemWord(Address(r), WordAt(r, 4));
    return Ack(r);
}

Reply ReadMemoryByte(Device& d, const Bytes& r) {
    return Body(r[1]).U16(Address(r)).U8(d.State.Memory[Address(r)]);
}

Reply WriteMemoryByte(Device& d, const Bytes& r) {
    d.State.Memory[Address(r)] = r[4];
    return Ack(r);
}

}  // namespace sim::handlers
