#pragma once
// The wiring schema of the gas-injection controller, drawn for one language.

#include <QImage>
#include <QString>

namespace schema {

// Landscape, A4 proportions (2480 x 1754 pixels, 300 dpi), white background.
QImage DrawSchema(const QString& code);

}  // namespace schema
