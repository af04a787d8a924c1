#pragma once
// What both autocalibration pages show alike: the engine-speed display coloured by its rule, and
// labels and buttons made with their names.

#include <QString>

#include <cstdint>

class QLabel;
class QPushButton;
class QWidget;
class TDigitalDisplay;

namespace calui {

TDigitalDisplay* SpeedDisplay(const char* name, QWidget* parent);
// The speed of the word in the display, filled as the display's colour rule says for it.
void ShowSpeed(TDigitalDisplay* display, uint16_t rpmWord);
// "0" in the displays' normal fill.
void ShowSpeedReset(TDigitalDisplay* display);

QLabel* NamedLabel(const char* name, const char* caption, QWidget* parent);
QPushButton* NamedButton(const char* name, const char* caption, QWidget* parent);

}  // namespace calui
