/*
 * Converts calibration parameters between 16-bit device words and fields of the device record. One
 * table pairs each parameter index with an encoding and a member pointer. DecodeCalParam and
 * EncodeCalParam both look the index up with Find and then switch on the encoding. An index
 * missing from the table leaves the record untouched when decoding, and yields 0 when encoding.
 */
#include "protocol/ModelParams.h"

#include <array>
#include <cmath>

namespace protocol {

namespace {

enum class EEncoding : uint8_t { Mult, Offset, PointMs, Enrichment, LowByte, Word };

// Exactly one of the four member pointers is set in each row: the one whose type the encoding
// writes. Mult and Offset use double, PointMs and Enrichment use int32_t, LowByte uses uint8_t and
// Word uses uint16_t.
struct TCalParam {
    uint8_t Index;
    EEncoding Encoding;
    double TZefroData::*Real;
    int32_t TZefroData::*Whole;
    uint8_t TZefroData::*Byte;
    uint16_t TZefroData::*Raw;
};

using D = TZefroData;
using E = EEncoding;
const std::array<TCalParam, 15> kCalParams{{
    {1, E::Mult, &D::Mult, nullptr, nullptr, nullptr},
    {2, E::Offset, &D::Offset, nullptr, nullptr, nullptr},
    {3, E::PointMs, nullptr, &D::P1, nullptr, nullptr},
    {4, E::PointMs, nullptr, &D::P2, nullptr, nullptr},
    {5, E::PointMs, nullptr, &D::P3, nullptr, nullptr},
    {6, E::PointMs, nullptr, &D::P4, nullptr, nullptr},
    {7, E::Enrichment, nullptr, &D::E1, nullptr, nullptr},
    {8, E::Enrichment, nullptr, &D::E2, nullptr, nullptr},
    {9, E::Enrichment, nullptr, &D::E3, nullptr, nullptr},
    {10, E::Enrichment, nullptr, &D::E4, nullptr, nullptr},
    {11, E::Mult, &D::CorrectionMult, nullptr, nullptr, nullptr},
    {12, E::Offset, &D::CorrectionOffset, nullptr, nullptr, nullptr},
    {13, E::LowByte, nullptr, nullptr, &D::CorrectionMask, nullptr},
    {74, E::LowByte, nullptr, nullptr, &D::CMActive, nullptr},
    {83, E::Word, nullptr, nullptr, nullptr, &D::CalParam83},
}};

constexpr double kMultScale = 1024.0;
constexpr double kEnrichmentScale = 4096.0;

// Linear scan over the fifteen rows; returns null for any index not listed.
const TCalParam* Find(uint8_t index) {
    for (const auto& p : kCalParams)
        if (p.Index == index) return &p;
    return nullptr;
}

uint16_t Round16(double v) { return static_cast<uint16_t>(static_cast<int32_t>(std::lround(v)) & 0xFFFF); }

}  // namespace

void DecodeCalParam(TZefroData& data, uint8_t index, uint16_t value) {
    const TCalParam* p = Find(index);
    if (p == nullptr) return;
    switch (p->Encoding) {
        // 1024 decodes to 1.0 and 1536 to 1.5.
        case E::Mult: data.*(p->Real) = value / kMultScale; break;
        // The word is taken as signed, so 0xFF45 (-187) decodes to -1.0 ms.
        case E::Offset: data.*(p->Real) = static_cast<int16_t>(value) / TicksPerMs; break;
        // Rounded to whole milliseconds: 935 ticks decode to 5 ms, and 1000 ticks (5.35 ms) decode
        // to 5 ms as well.
        case E::PointMs: data.*(p->Whole) = static_cast<int32_t>(std::lround(value / TicksPerMs)); break;
        case E::Enrichment:
            // 4096 means 0 %; 4505 gives (1.09985 - 1) * 100 = 9.985, which rounds to 10.
            data.*(p->Whole) = static_cast<int32_t>(std::lround((value / kEnrichmentScale - 1.0) * 100.0));
            break;
        case E::LowByte: data.*(p->Byte) = static_cast<uint8_t>(value & 0xFF); break;
        case E::Word: data.*(p->Raw) = value; break;
    }
}

uint16_t EncodeCalParam(const TZefroData& data, uint8_t index) {
    const TCalParam* p = Find(index);
    if (p == nullptr) return 0;
    switch (p->Encoding) {
        case E::Mult: return Round16(data.*(p->Real) * kMultScale);
        case E::Offset: return Round16(data.*(p->Real) * TicksPerMs);
        case E::PointMs: return Round16(data.*(p->Whole) * TicksPerMs);
        // The inverse of the decode does not always return the word that was read: 10 % encodes to
        // 1.1 * 4096 = 4505.6, which becomes 4506.
        case E::Enrichment: return Round16((1.0 + data.*(p->Whole) / 100.0) * kEnrichmentScale);
        case E::LowByte: return data.*(p->Byte);
        case E::Word: return data.*(p->Raw);
    }
    // Reached only if Encoding holds a value outside its enumerators.
    return 0;
}

}  // namespace protocol
