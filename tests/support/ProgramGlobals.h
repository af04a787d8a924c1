#pragma once
// The program's globals outlive a window; window tests put them back as a freshly started program
// has them, so each case starts from a program that just started.

#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "protocol/ProtocolTrace.h"
#include "protocol/ZefroData.h"

namespace testsupport {

inline void ResetProgramGlobals() {
    SharedPort().Close();
    SharedPort().SetDevicePath({});
    ZefroData() = TZefroData{};
    DataManager().Link = TLinkState{};
    protocol::ProtocolTrace().Clear();
}

}  // namespace testsupport
