// The bootloader: version, init, erase, program, write-defaults switch and reset. An erased
// application stays erased until a block is programmed; a reset then starts the application
// again (restoring the factory configuration when the EEPROM was erased).

#include "handlers/Handlers.h"

namespace sim::handlers {

Reply BootVersion(Device& d, const Bytes& r) { return Body(r[1]).All(d.State.BootloaderVersion); }

Reply BootInitProgramming(Device& d, const Bytes& r) {
    d.State.BootHeaderPending = true;
    return Ack(r);
}

Reply BootFlashErase(Device& d, const Bytes& r) {
    d.State.ApplicationValid = false;
    return Ack(r);
}

Reply BootEepromErase(Device& d, const Bytes& r) {
    d.State.EepromErased = true;
    return Ack(r);
}

// The first block after an init is a file's header: byte 1 of its reply is 0xFF.
Reply BootProgramBlock(Device& d, const Bytes& r) {
    const bool header = d.State.BootHeaderPending;
    d.State.BootHeaderPending = false;
    if (!header) d.State.ApplicationValid = true;
    return Body(header ? 0xFF : r[1]).U8(0);
}

Reply BootSetWriteDefaults(Device&, const Bytes& r) { return Body(r[1]).U8(r[2]); }

// No reply: the controller restarts.
Reply BootReset(Device& d, const Bytes&) {
    if (!d.State.ApplicationValid) return std::nullopt;
    d.State.InBootloader = false;
    if (d.State.EepromErased) {
        RestoreFactoryConfiguration(d.State);
        d.State.EepromErased = false;
    }
    return std::nullopt;
}

Reply OldBootVersion(Device& d, const Bytes& r) { return Body(r[1]).All(d.State.BootloaderVersion); }

}  // namespace sim::handlers
