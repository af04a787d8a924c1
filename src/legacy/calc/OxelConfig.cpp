#include "legacy/calc/OxelConfig.h"

namespace oxel {}  // namespace oxel
