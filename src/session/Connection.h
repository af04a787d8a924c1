#pragma once
// The connection to the controller: the poll cycle, which reconnects first whenever the link is
// down, the connection sequence itself, and a connection on a chosen port.

class TDataManager;

namespace session {

// One poll: reconnect when the link is down, then fetch the readings of the kind (PollNothing,
// PollMainReadings, the status kinds) unless the previous cycle failed. True when the cycle had no
// failure.
bool PollCycle(TDataManager& manager, int kind);

// Selects the port, forces a reopen and runs an empty poll cycle.
bool Connect(TDataManager& manager, int portNumber);

// The connection sequence: reopen the port, let the line fall quiet, version and its check, then
// with the link up the lock state, the identification, the revision letter of a family that checks
// it, the configuration, the model block and the trouble codes (stored codes: reported pending).
void Reconnect(TDataManager& manager);

}  // namespace session
