/*
 * Converts plain RGB triples and slots of the edition's palette into QColor for the readings
 * widgets.
 */
#include "app/readings/PageColors.h"

namespace readingspage {

QColor ToQColor(TRgb rgb) { return QColor(rgb.R, rgb.G, rgb.B); }

QColor SlotColor(int slot) { return ToQColor(EditionPalette().Rgb(slot)); }

}  // namespace readingspage
