// Diagnostics: trouble codes, valve and emulator outputs, injector assignment, the learned
// injection system, the gas injector test and the gas injector table.

#include "TroubleCodes.h"
#include "handlers/Handlers.h"

namespace sim::handlers {

Reply TroubleCodes(Device& d, const Bytes& r) { return Body(r[1]).All(d.State.TroubleCodes); }

Reply ClearTroubleCodes(Device& d, const Bytes& r) {
    sim::ClearTroubleCodes(d.State);  // the codes and the freeze frame
    return Ack(r);
}

// 1 opens the gas valve, 2 closes it; the engine's own control returns with the next work type.
Reply ValveOutput(Device& d, const Bytes& r) {
    if (r[2] == 1 || r[2] == 2) d.Car.SetValve(r[2] == 1);
    return Ack(r);
}

Reply SwitchEmulators(Device& d, const Bytes& r) {
    d.Car.SetEmulator(r[2]);
    return Ack(r);
}

Reply EmulatorState(Device& d, const Bytes& r) { return Body(r[1]).U8(d.Car.Emulator(d.State)); }

Reply InjectorAssignment(Device& d, const Bytes& r) {
    return Body(r[1]).U8(r[2]).U16(r[2] == 1 || r[2] == 2 ? d.Car.InjectorAssignment(d.State, r[2]) : 0);
}

Reply ResetLearnedInjection(Device& d, const Bytes& r) {
    d.Car.ResetLearnedInjection();
    return Ack(r);
}

Reply InjectorTestTimes(Device& d, const Bytes& r) {
    Body b(r[1]);
    for (uint32_t t : d.Car.Test().Times) b.U32(t);
    return b;
}

Reply InjectorTestCycles(Device& d, const Bytes& r) {
    const auto& t = d.Car.Test();
    Body b(r[1]);
    for (uint16_t c : t.Cycles) b.U16(c);
    return b.U8(t.Ready ? 1 : 0).U8(t.Mask).U8(t.Current);
}

// Byte 2 of the reply: 0 when the test started, 1 when the controller refused (engine stopped
// or no active injector selected).
Reply StartInjectorTest(Device& d, const Bytes& r) {
    return Body(r[1]).U8(d.Car.StartInjectorTest(d.State, r[2]) ? 0 : 1);
}

Reply ReadGasInjectorTable(Device& d, const Bytes& r) { return Body(r[1]).All(d.State.GasInjectorTable); }

Reply WriteGasInjectorTable(Device& d, const Bytes& r) {
    std::copy(r.begin() + 2, r.begin() + 10, d.State.GasInjectorTable.begin());
    return Ack(r);
}

}  // namespace sim::handlers
