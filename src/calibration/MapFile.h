#pragma once
// Map files (".dmf"): the petrol and gas maps as text, TAB-separated, one point a line. Written
// with the decimal separator of the user's locale (files go between workshops as they always
// have); read with either separator, so a file never loads differently because of the reader's
// locale. Old scrambled files are descrambled on reading.

#include <string>
#include <string_view>

#include "calibration/MapData.h"

namespace calibration {

// The text of a map file: "PETROL", the header, the petrol points, an empty line, "LPG", the
// header, the gas points. decimalSeparator is ',' or '.'.
std::string MapFileText(const TMap& petrol, const TMap& gas, char decimalSeparator);

struct TMapFileLoad {
    bool Ok = false;
    TMap Petrol;
    TMap Gas;
    // What was wrong, for the user: the line (from 1) and the field, "line 7, pressure: ...".
    std::string Error;
};

// Parses the bytes of a map file (descrambling an old one first). Anything it cannot trust (a
// truncated or garbled file, a point whose numbers do not convert or lie outside the pressure
// axis or the time range, an index out of order or beyond 127, a range above 7) fails the whole
// load with the line and the field named: a map is never taken in part.
TMapFileLoad ParseMapFile(std::string_view bytes, bool turbo);

// Descrambles an old map file in place, block by block of 1024 bytes.
void DescrambleMapFile(std::string& bytes);
// The inverse, for tests and for making old-style files; the program never writes them.
void ScrambleMapFile(std::string& bytes);

// Saving goes through settings/AtomicFile.h (a temporary file and a rename).

}  // namespace calibration
