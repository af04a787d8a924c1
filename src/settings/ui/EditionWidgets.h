#pragma once
// The edition applied to a Qt window: controls hidden and shown by name, Windows colours as QColor.

#include <QColor>
#include <cstdint>

class QWidget;
class TCustomParameters;

namespace langui {

// 0x00BBGGRR as a QColor.
QColor ToQColor(uint32_t windowsColor);
// Hides every control of HiddenControls, then shows every control of ShownControls (by name,
// among window's descendants); names without a control are skipped.
void ApplyControlVisibility(const TCustomParameters& parameters, QWidget* window);

}  // namespace langui
