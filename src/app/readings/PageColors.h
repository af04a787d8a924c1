#pragma once
// Palette slots and plain colours as Qt colours.

#include <QColor>

#include "settings/Palette.h"

namespace readingspage {

QColor ToQColor(TRgb rgb);
// The colour of a slot of the edition's palette.
QColor SlotColor(int slot);

}  // namespace readingspage
