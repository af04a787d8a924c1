#pragma once
// The program's one serial port and its line settings.

#include "comm/ComMultiPort.h"

// 9600 8N1; reads and writes bounded by 80 ms + 40 ms per byte, 200 ms between bytes.
void ConfigureSharedPort(TComMultiPort& port);

// The one port of the program, configured on first use.
TComMultiPort& SharedPort();
