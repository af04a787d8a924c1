#pragma once
// The connection doctor on the link thread: why a port gave no controller. The system checks
// (adapters, the open's error, holders, grabbers) are the platform's; what answers on a port that
// opens is found with the detector's probes of every generation and its bootloaders.

#include <string>
#include <vector>

#include "platform/ConnectionDoctor.h"

class TDataManager;

namespace app {

// Examines the port at path after a connection there found no controller: the protocol manager's
// port is closed, opened for the probes and closed again. Nothing is returned when a controller of
// this program answers after all (the next connection will find it).
std::vector<platform::TDoctorFinding> ExaminePort(TDataManager& manager, const std::string& path,
                                                  const platform::TDoctorRoots& roots = {});

// After a scan over paths found no controller: no adapter at all, then each port's findings.
std::vector<platform::TDoctorFinding> ExamineScan(TDataManager& manager,
                                                  const std::vector<std::string>& paths,
                                                  const platform::TDoctorRoots& roots = {});

}  // namespace app
