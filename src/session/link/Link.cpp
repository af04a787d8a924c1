/*
 * Gives the link's traits the port's own path, read straight from the port.
 */
#include "session/link/Link.h"

#include "comm/ComMultiPort.h"

namespace session {

std::string TLinkTraits::PortPath(const TComMultiPort& port) { return port.PortPath(); }

}  // namespace session
