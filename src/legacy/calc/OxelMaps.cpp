#include "legacy/calc/OxelMaps.h"

namespace oxel {}  // namespace oxel
