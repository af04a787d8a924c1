#include "legacy/calc/OxelModel.h"

namespace oxel {}  // namespace oxel
