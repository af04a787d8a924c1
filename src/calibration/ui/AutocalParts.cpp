/*
 * Builds the widgets both autocalibration pages share. Each label and button gets its object name.
 * The speed display is coloured by the colour rule registered under its object name, and its fill
 * comes from the edition palette's colour slots.
 */
#include "calibration/ui/AutocalParts.h"

#include <QLabel>
#include <QPushButton>

#include "protocol/readings/ColorRules.h"
#include "protocol/readings/TextForms.h"
#include "settings/Palette.h"
#include "widgets/DigitalDisplay.h"

namespace calui {
namespace {

QColor SlotColor(int slot) {
    // Maps a palette slot to its colour in the current edition's palette.
    const TRgb rgb = EditionPalette().Rgb(slot);
    return QColor(rgb.R, rgb.G, rgb.B);
}

}  // namespace

TDigitalDisplay* SpeedDisplay(const char* name, QWidget* parent) {
    auto* display = new TDigitalDisplay(parent);
    display->setObjectName(QString::fromLatin1(name));
    display->SetRounded(true);
    display->SetWeight(70);
    display->setMinimumSize(150, 56);
    // A new display starts at "0" in the normal fill.
    ShowSpeedReset(display);
    return display;
}

void ShowSpeed(TDigitalDisplay* display, uint16_t rpmWord) {
    display->SetCaption(QString::fromStdString(readings::FormatRpm(rpmWord)));
    const auto rule = readings::ColorRuleOf(display->objectName().toStdString());
    // A display with no rule under its name shows the speed but keeps its previous fill.
    if (!rule) return;
    readings::TReadingsView view;
    view.RpmWord = rpmWord;
    // Both speed fields carry the same word, so a rule reading either one sees this speed.
    view.CalRpmWord = rpmWord;
    display->SetColorFill(SlotColor(readings::EvaluateColorRule(*rule, view).Slot));
}

void ShowSpeedReset(TDigitalDisplay* display) {
    display->SetCaption(QStringLiteral("0"));
    display->SetColorFill(SlotColor(readings::SlotDisplayNormal));
}

QLabel* NamedLabel(const char* name, const char* caption, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* NamedButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Keeps the button from becoming the default button when it has focus.
    button->setAutoDefault(false);
    return button;
}

}  // namespace calui
