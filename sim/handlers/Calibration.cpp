// Calibration: the model block and parameters, idle points, the model and template point lines,
// injector drive profiles and the four correction tables.

#include "handlers/Handlers.h"

namespace sim::handlers {
namespace {

// Correction tables by read or write command code.
struct CorrectionCodes {
    uint8_t Read, Write;
    CorrectionTable Table;
};
// clang-format off
constexpr CorrectionCodes Corrections[] = {
    {0xD0, 0xD1, CorrPressure},
    {0x97, 0x98, CorrManifold},
    {0xD2, 0xD3, CorrGasTemp},
    {0xDB, 0xDA, CorrRpm},
};
// clang-format on

CorrectionTable TableOf(uint8_t code) {
    for (const auto& c : Corrections)
        if (c.Read == code || c.Write == code) return c.Table;
    return CorrPressure;
}

// Model points for 0xD4/0xD5, template points for 0x95/0x96.
std::array<ModelPoint, 20>& PointsOf(ControllerState& s, uint8_t code) {
    return code == 0xD4 || code == 0xD5 ? s.ModelPoints : s.TemplatePoints;
}

}  // namespace

Reply ModelBlock(Device& d, const Bytes& r) {
    Body b(r[1]);
    for (int i = 1; i <= 10; ++i) b.U16(d.State.CalParams[i]);
    return b;
}

Reply ReadCalParam(Device& d, const Bytes& r) { return Body(r[1]).U8(r[2]).U16(d.State.CalParams[r[2]]); }

Reply WriteCalParam(Device& d, const Bytes& r) {
    d.State.CalParams[r[2]] = WordAt(r, 3);
    return Ack(r);
}

Reply ReadIdlePoints(Device& d, const Bytes& r) {
    Body b(r[1]);
    for (uint16_t v : d.State.IdlePoints) b.U16(v);
    return b;
}

Reply WriteIdlePoints(Device& d, const Bytes& r) {
    for (size_t i = 0; i < 4; ++i) d.State.IdlePoints[i] = WordAt(r, 2 + 2 * i);
    return Ack(r);
}

// Line 0 holds points 0..9, line 1 points 10..19; other lines read as unused points.
Reply ReadModelLine(Device& d, const Bytes& r) {
    const auto& points = PointsOf(d.State, r[1]);
    Body b(r[1]);
    for (size_t i = 0; i < 10; ++i) {
        const ModelPoint p = r[2] < 2 ? points[10 * r[2] + i] : ModelPoint{};
        b.U16(p.X).U16(p.Y);
    }
    return b;
}

Reply WriteModelLine(Device& d, const Bytes& r) {
    if (r[2] < 2) {
        auto& points = PointsOf(d.State, r[1]);
        for (size_t i = 0; i < 10; ++i) points[10 * r[2] + i] = {WordAt(r, 3 + 4 * i), WordAt(r, 5 + 4 * i)};
    }
    return Ack(r);
}

Reply InjectorProfile(Device& d, const Bytes& r) {
    std::copy(r.begin() + 2, r.begin() + 14, d.State.InjectorProfile.begin());
    return Ack(r);
}

Reply ReadCorrections(Device& d, const Bytes& r) {
    return Body(r[1]).All(d.State.Corrections[TableOf(r[1])]);
}

Reply WriteCorrections(Device& d, const Bytes& r) {
    auto& table = d.State.Corrections[TableOf(r[1])];
    std::copy(r.begin() + 2, r.begin() + 22, table.begin());
    return Ack(r);
}

}  // namespace sim::handlers
