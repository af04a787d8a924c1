// Live readings: the main block, cylinders 5-8, the status block, manifold pressure, the speed
// word, the fuel switch and the read-only values.

#include "handlers/Handlers.h"

namespace sim::handlers {

Reply MainReadings(Device& d, const Bytes& r) {
    const Readings v = d.Car.Read(d.State);
    const uint16_t p1 = v.Petrol[0] > 0x1FFF ? 0x1FFF : v.Petrol[0];
    const uint16_t p2 = v.Petrol[1] > 0x7FFF ? 0x7FFF : v.Petrol[1];
    Body b(r[1]);
    b.U8(v.Psys).U8(v.Tred).U8(v.Tgas).U8(v.Supply).U8(v.Level).U8(v.Lambda).U16(v.RpmWord);
    b.U8(static_cast<uint8_t>(v.Switch << 5 | p1 >> 8)).U8(static_cast<uint8_t>(p1));
    b.U8(static_cast<uint8_t>((v.PanelG ? 0x80 : 0) | p2 >> 8)).U8(static_cast<uint8_t>(p2));
    b.U16(v.Petrol[2]).U16(v.Petrol[3]);
    for (int k = 0; k < 4; ++k) b.U16(v.Gas[k]);
    return b;
}

Reply CylindersFiveToEight(Device& d, const Bytes& r) {
    const Readings v = d.Car.Read(d.State);
    Body b(r[1]);
    for (int k = 4; k < 8; ++k) b.U16(v.Petrol[k]);
    for (int k = 4; k < 8; ++k) b.U16(v.Gas[k]);
    return b;
}

// Byte 2: fuel state in the high nibble, calibration state in the low one. The rest differs:
// current firmware carries the two reference times, the phase and the progress; older firmware
// two status words, the speed word, the progress and a status byte.
Reply Status(Device& d, const Bytes& r) {
    const auto& cal = d.Car.Calibration();
    const Readings v = d.Car.Read(d.State);
    Body b(r[1]);
    b.U8(static_cast<uint8_t>(v.Switch << 4 | (cal.State & 0x0F)));
    if (d.State.Fam() == Family::Current)
        b.U16(cal.TimeA).U16(v.RpmWord).U16(cal.TimeB).U8(cal.Phase).U8(cal.Step).U8(0);
    else
        b.U16(cal.TimeA).U16(cal.TimeB).U16(v.RpmWord).U8(0).U8(cal.Step).U8(d.Car.WorkType());
    return b;
}

Reply Manifold(Device& d, const Bytes& r) { return Body(r[1]).U8(d.Car.Read(d.State).Pcol); }

Reply SpeedWord(Device& d, const Bytes& r) { return Body(r[1]).U16(d.Car.Read(d.State).RpmWord); }

Reply SwitchFuel(Device& d, const Bytes& r) {
    d.Car.SetWorkType(d.State, r[2]);
    return Body(r[1]).U8(r[2]);
}

Reply ReadOnlyValue(Device& d, const Bytes& r) {
    const uint8_t index = r[2];
    const auto live = d.Car.LiveValue(d.State, index);
    return Body(r[1]).U16(live ? *live : d.State.ReadOnly[index]);
}

}  // namespace sim::handlers
