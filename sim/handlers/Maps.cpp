// Maps: the stored map's 40 bins in two tables, the petrol and gas map pages (views on the
// points in memory) and the clear command.

#include "handlers/Handlers.h"

namespace sim::handlers {
namespace {

void ClearPoints(ControllerState& s, bool gas) {
    s.Memory[mem::MapCounts + (gas ? 1 : 0)] = 0;
    const size_t at = gas ? mem::GasPoints : mem::PetrolPoints;
    std::fill(s.Memory.begin() + static_cast<long>(at), s.Memory.begin() + static_cast<long>(at + 256), 0);
}

void ClearStored(ControllerState& s, int table) {
    for (auto& bin : s.StoredMap[static_cast<size_t>(table)]) bin.fill(0);
}

}  // namespace

Reply ReadStoredBin(Device& d, const Bytes& r) {
    const int table = r[1] == 0xDC ? 0 : 1;
    Body b(r[1]);
    if (r[2] < 40)
        for (uint16_t w : d.State.StoredMap[table][r[2]]) b.U16(w);
    return b;
}

Reply WriteStoredBin(Device& d, const Bytes& r) {
    if (r[2] < 40) d.State.StoredMap[0][r[2]][0] = WordAt(r, 3);
    return Ack(r);
}

// Page k carries points 16k..16k+15 of the petrol (0xD6) or gas (0xD7) map; points beyond the
// count read as empty (0xFFFF).
Reply ReadMapPage(Device& d, const Bytes& r) {
    const bool gas = r[1] == 0xD7;
    const uint8_t count = d.State.Memory[mem::MapCounts + (gas ? 1 : 0)] & 0x7F;
    const uint16_t base = gas ? mem::GasPoints : mem::PetrolPoints;
    Body b(r[1]);
    for (int i = 0; i < 16; ++i) {
        const int point = 16 * r[2] + i;
        b.U16(point < count && point < 128 ? d.State.MemWord(static_cast<uint16_t>(base + 2 * point))
                                           : 0xFFFF);
    }
    return b;
}

// 1 petrol map, 2 gas map, 3 petrol map and the stored (template) table, 4 the gas map and its
// stored table.
Reply ClearMaps(Device& d, const Bytes& r) {
    switch (r[2]) {
        case 1: ClearPoints(d.State, false); break;
        case 2: ClearPoints(d.State, true); break;
        case 3:
            ClearPoints(d.State, false);
            ClearStored(d.State, 0);
            break;
        case 4:
            ClearPoints(d.State, true);
            ClearStored(d.State, 1);
            break;
        default: break;
    }
    return Ack(r);
}

}  // namespace sim::handlers
