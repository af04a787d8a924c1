#pragma once
// The card's configuration page filled from the controller's settings: the texts of the fields
// taken from the device record, by the fields' keys. A field whose value the record cannot give
// (a switch temperature, speed or pressure outside its list, no injector count) is left out, so
// the window keeps what it shows.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

struct TZefroData;

namespace records {

// The text a list of the program's windows shows for a configuration key's value (translated by
// the language file); empty when no such list shows it: the built-in item text is taken then.
using TListText = std::function<std::string(std::string_view configKey, int32_t value)>;

// The list fields (switch temperature and speed, RPM source, level sensor, low pressure and its
// time) show the item of the value's list; the injector type its catalogue name; the injector
// count, power in hp, capacity and the idle time (ms, "%.2f") come from the engine's settings when
// set; slope and offset with one decimal; segment times and enrichments as whole numbers.
std::map<std::string, std::string> CardFromController(const TZefroData& record,
                                                      const TListText& listText = {});

}  // namespace records
