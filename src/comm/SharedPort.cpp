/*
 * Keeps the program's single serial port as a function-local static and applies fixed line and
 * time-out settings to it once, on the first call to SharedPort.
 */
#include "comm/SharedPort.h"

void ConfigureSharedPort(TComMultiPort& port) {
    port.SetBaudRate(TComBaudRate::comBR9600);
    port.SetByteSize(8);
    port.SetParity(TComParity::comNoParity);
    port.SetStopBits(TComStopBits::comOneStopBit);
    port.SetUseTimeouts(true);
    auto& t = port.Timeouts();
    t.SetIntervalTimeout(200);
    t.SetReadConstant(80);
    t.SetReadMultiplier(40);
    t.SetWriteConstant(80);
    t.SetWriteMultiplier(40);
}

TComMultiPort& SharedPort() {
    static TComMultiPort port;
    static const bool configured = (ConfigureSharedPort(port), true);
    (void)configured;
    return port;
}
