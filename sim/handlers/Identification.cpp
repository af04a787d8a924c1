// Identification: version code, compile texts, identification bytes, the way into the bootloader
// and the next generation's probe.

#include "handlers/Handlers.h"

namespace sim::handlers {
namespace {

// A text of exactly n characters, cut or padded with blanks.
std::string Fixed(const std::string& text, size_t n) {
    std::string out = text.substr(0, n);
    out.resize(n, ' ');
    return out;
}

}  // namespace

Reply Version(Device& d, const Bytes& r) { return Body(r[1]).U8(d.State.Firmware); }

Reply CompileInfo(Device& d, const Bytes& r) {
    return Body(r[1]).All(Fixed(d.State.CompileTime, 8)).All(Fixed(d.State.CompileDate, 11));
}

Reply IdentByte(Device& d, const Bytes& r) {
    const uint8_t index = r[2];
    uint8_t value = 0;
    if (index == 0)
        value = static_cast<uint8_t>(d.State.Revision);
    else if (index == 5 && d.State.Fam() == Family::Current)
        value = d.Car.ProcedureState();
    else if (index < d.State.Ident.size())
        value = d.State.Ident[index];
    return Body(r[1]).U8(value);
}

Reply GotoBootloader(Device& d, const Bytes& r) {
    d.State.InBootloader = true;
    return Ack(r);
}

Reply NextGenerationVersion(Device& d, const Bytes& r) { return Body(r[1]).U8(d.State.Firmware); }

}  // namespace sim::handlers
