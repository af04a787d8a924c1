#include "legacy/calc/OxelFiles.h"

namespace oxel {}  // namespace oxel
