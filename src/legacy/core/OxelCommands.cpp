/*
 * Holds the controller's command table and the decoders that copy reply bytes into the record.
 * FindCommand looks a code up in kCommands. A row's decoder receives the command's argument bytes
 * and the reply, reads big-endian words through Word and fills TZefroData fields. Rows without a
 * decoder carry nothing into the record. EncodeModel packs the model into the twenty bytes of ten
 * words, as the inverse of DecodeModel's scaling.
 */
#include "legacy/core/OxelCommands.h"

#include <algorithm>
#include <cmath>

namespace oxel {
namespace {

using Bytes = std::span<const uint8_t>;

// Big-endian: r[at] is the high byte, so 0x12 then 0x34 read as 0x1234.
uint16_t Word(Bytes r, size_t at) { return static_cast<uint16_t>(r[at] << 8 | r[at + 1]); }

// Characters up to the first zero byte.
std::string Text(Bytes r, size_t at, size_t length) {
    std::string text(reinterpret_cast<const char*>(r.data() + at), length);
    // Without a zero byte, find returns npos and all length characters are kept.
    return text.substr(0, text.find('\0'));
}

void PutWord(std::span<uint8_t> out, size_t at, long value) {
    // The cast keeps the low 16 bits, so a negative value goes out as two's complement: −187
    // becomes 0xFF45, which DecodeModel reads back through int16_t as −187.
    const auto word = static_cast<uint16_t>(value);
    out[at] = static_cast<uint8_t>(word >> 8);
    out[at + 1] = static_cast<uint8_t>(word);
}

// Channel count by byte 3 bits 7..6 of the configuration.
constexpr uint8_t kChannels[] = {0, 4, 6, 8};

// Injector count by the injector mask (byte 6); other masks leave the count as it was.
struct TMaskCount {
    uint8_t Mask;
    uint8_t Count;
};
constexpr TMaskCount kMaskCounts[] = {{0x07, 3}, {0x0F, 4}, {0x1F, 5}, {0x3F, 6}, {0xFF, 8}};

void DecodeVersion(TZefroData& d, Bytes, Bytes r) { d.Version = r[2]; }

void DecodeCompileInfo(TZefroData& d, Bytes, Bytes r) {
    d.CompileTime = Text(r, 2, 8);
    d.CompileDate = Text(r, 10, 11);
}

void DecodeConfiguration(TZefroData& d, Bytes, Bytes r) {
    d.SwitchTemp = r[2];
    // Byte 3 is shared: its top two bits (0..3, always inside kChannels) pick the channel count,
    // and its low six bits are the switch RPM's high part. Example: r[3] = 0x85 and r[4] = 0x10
    // give 6 channels and SwitchRpm 0x0510 = 1296.
    d.SwitchRpm = static_cast<uint16_t>((r[3] & 0x3F) << 8 | r[4]);
    d.Channels = kChannels[r[3] >> 6];
    const auto* count = std::find_if(std::begin(kMaskCounts), std::end(kMaskCounts),
                                     [&](const TMaskCount& m) { return m.Mask == r[6]; });
    if (count != std::end(kMaskCounts)) d.InjCount = count->Count;
    d.RpmSource = (r[5] >> 5) & 0x03;
    d.Cng = (r[5] & 0x10) != 0;
    d.LevelSensor = (r[5] >> 2) & 0x03;
    d.InjKind = r[5] & 0x03;
    // The clamp also applies when the mask was unknown, so a count kept from before drops to the
    // channel count; channel bits 00 leave 0 injectors.
    d.InjCount = std::min(d.InjCount, d.Channels);
}

void DecodeLive(TZefroData& d, Bytes, Bytes r) {
    d.SysPressure = r[2];
    d.ReducerTemp = r[3];
    d.GasTemp = r[4];
    d.Battery = r[5];
    d.LevelReading = r[6];
    d.Lambda = r[7];
    d.RpmCode = Word(r, 8);
    // Byte 10 carries the fuel state in its top three bits and the high part of injector 1's
    // 13-bit time in the low five. Byte 12 likewise carries the gas switch bit above injector 2's
    // 15-bit time.
    d.FuelState = r[10] >> 5;
    d.PetrolTime[0] = static_cast<uint16_t>((r[10] & 0x1F) << 8 | r[11]);
    d.GasSwitch = (r[12] & 0x80) != 0;
    d.PetrolTime[1] = static_cast<uint16_t>((r[12] & 0x7F) << 8 | r[13]);
    d.PetrolTime[2] = Word(r, 14);
    d.PetrolTime[3] = Word(r, 16);
    for (size_t i = 0; i < 4; ++i) d.GasTime[i] = Word(r, 18 + 2 * i);
}

void DecodeLiveFiveToEight(TZefroData& d, Bytes, Bytes r) {
    for (size_t i = 0; i < 4; ++i) {
        // Petrol times 5..8 sit at bytes 2..9, and gas times 5..8 at bytes 10..17.
        d.PetrolTime[4 + i] = Word(r, 2 + 2 * i);
        d.GasTime[4 + i] = Word(r, 10 + 2 * i);
    }
}

// Where parameter i of 0x07 goes.
using TParamSetter = void (*)(TZefroData&, uint8_t);
struct TParamField {
    uint8_t Index;
    TParamSetter Set;
};
// clang-format off
constexpr TParamField kParamFields[] = {
    {1, [](TZefroData& d, uint8_t v) { d.LambdaType = v & 0x0F; d.Param1High = v >> 4; }},
    {2, [](TZefroData& d, uint8_t v) { d.InjType = v; }},
    {3, [](TZefroData& d, uint8_t v) { d.LowPressDelay = v; }},
    {4, [](TZefroData& d, uint8_t v) { d.LowPressThreshold = v; }},
    {5, [](TZefroData& d, uint8_t v) { d.Param5 = v; }},
    {7, [](TZefroData& d, uint8_t v) { d.NonSequential = (v & 1) != 0; }},
    {8, [](TZefroData& d, uint8_t v) { d.PreinjectionOff = (v & 1) != 0; }},
    {9, [](TZefroData& d, uint8_t v) { d.PreinjectionLevel = v; }},
};
// clang-format on

void DecodeParam(TZefroData& d, Bytes args, Bytes r) {
    // args[0] is the index sent with 0x07, and reply byte 3 is the value. Indices without a row
    // (0, 6, above 9) leave the record unchanged, and index 1 splits the byte into two nibbles.
    for (const TParamField& field : kParamFields)
        if (field.Index == args[0]) field.Set(d, r[3]);
}

void DecodeModel(TZefroData& d, Bytes, Bytes r) {
    // Example: words 1024 and 187 give Mult 1.0 and Offset 1.0, and 0xFF45 gives Offset −1.0. A
    // segment word of 935 rounds to P 5.
    d.Mult = Word(r, 2) / 1024.0;
    d.Offset = static_cast<int16_t>(Word(r, 4)) / 187.0;
    for (size_t k = 0; k < 4; ++k) {
        d.P[k] = static_cast<int>(std::lround(Word(r, 6 + 2 * k) / 187.0));
        // 4096 is no enrichment: 4506 / 4096 = 1.10010, so E is lround(10.01) = 10.
        d.E[k] = static_cast<int>(std::lround((Word(r, 14 + 2 * k) / 4096.0 - 1) * 100));
    }
}

void DecodeTroubleCodes(TZefroData& d, Bytes, Bytes r) {
    // Copies as many bytes as TroubleCodes holds, starting at reply byte 2.
    std::copy_n(r.begin() + 2, d.TroubleCodes.size(), d.TroubleCodes.begin());
}

void DecodeStatus(TZefroData& d, Bytes, Bytes r) {
    d.CalStatus = r[2] & 0x0F;
    d.StatusFuel = r[2] >> 4;
    for (size_t i = 0; i < 3; ++i) d.StatusWords[i] = Word(r, 3 + 2 * i);
    d.CalProgress = r[10];
    d.StatusByte = r[11];
}

void DecodeCollector(TZefroData& d, Bytes, Bytes r) { d.Collector = r[2]; }

void DecodeCalibrationRpm(TZefroData& d, Bytes, Bytes r) { d.CalibrationRpm = Word(r, 2); }

void DecodeIdent(TZefroData& d, Bytes args, Bytes r) {
    // args[0] picks the identity item: 0 is a revision character (a zero byte gives an empty
    // string), and 1 is a raw byte.
    if (args[0] == 0) d.Revision = r[2] == 0 ? std::string() : std::string(1, static_cast<char>(r[2]));
    if (args[0] == 1) d.IdentByte2 = r[2];
}

// clang-format off
constexpr TCommand kCommands[] = {
    {0x01, 0, 4, DecodeVersion},
    {0x02, 0, 22, DecodeCompileInfo},
    {0x03, 0, 8, DecodeConfiguration},
    {0x04, 5, 4, nullptr},             // t rh rl m f
    {0x05, 0, 27, DecodeLive},
    {0x06, 0, 19, DecodeLiveFiveToEight},
    {0x07, 1, 5, DecodeParam},         // i
    {0x08, 2, 4, nullptr},             // i v
    {0x10, 0, 23, DecodeModel},
    {0x11, 20, 4, nullptr},            // the model's ten words
    {0x13, 0, 19, DecodeTroubleCodes},
    {0x14, 0, 4, nullptr},
    {0x15, 12, 4, nullptr},            // the injector parameter set
    {0x18, 1, 4, nullptr},             // v
    {0x20, 1, 6, nullptr},             // w
    {0x21, 0, 13, DecodeStatus},
    {0x22, 0, 4, DecodeCollector},
    {0x31, 2, 7, nullptr},             // ah al; the word is bytes 4..5
    {0x32, 4, 5, nullptr},             // ah al vh vl
    {0x33, 2, 6, nullptr},             // ah al
    {0x34, 3, 5, nullptr},             // ah al v
    {0x50, 0, 5, DecodeCalibrationRpm},
    {0x53, 1, 4, DecodeIdent},         // i
};
// clang-format on

}  // namespace

std::span<const TCommand> Commands() { return kCommands; }

const TCommand* FindCommand(uint8_t code) {
    // Linear search; the first row with the code wins, and an unknown code gives nullptr, which
    // callers must check.
    const auto* row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [code](const TCommand& c) { return c.Code == code; });
    return row == std::end(kCommands) ? nullptr : row;
}

void EncodeModel(const TZefroData& data, std::span<uint8_t, 20> out) {
    // Example: Mult 1.0 goes out as 1024, P 5 as 935, and E 10 as lround(1.1 × 4096) = 4506, which
    // DecodeModel turns back into 10.
    PutWord(out, 0, std::lround(data.Mult * 1024));
    PutWord(out, 2, std::lround(data.Offset * 187));
    for (size_t k = 0; k < 4; ++k) {
        PutWord(out, 4 + 2 * k, std::lround(data.P[k] * 187.0));
        PutWord(out, 12 + 2 * k, std::lround((data.E[k] / 100.0 + 1) * 4096));
    }
}

}  // namespace oxel
