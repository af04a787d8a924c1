#pragma once
// The connection doctor's findings in the user's language: what was found and what to do, one
// paragraph per finding and one line per process named.

#include <string>
#include <vector>

#include "platform/ConnectionDoctor.h"

// The lines that tell one finding: its sentence first, then the holders and grabbers.
std::vector<std::string> DoctorLines(const platform::TDoctorFinding& finding);
