#pragma once
// The card's configuration page filled from the controller's settings: the texts of the fields
// taken from the device record, by the fields' keys. A field whose value the record cannot give
// (a switch temperature, speed or pressure outside its list, no injector count) is left out, so
// the window keeps what it shows.

#include <map>
#include <string>

struct TZefroData;

namespace records {

std::map<std::string, std::string> CardFromController(const TZefroData& record);

}  // namespace records
