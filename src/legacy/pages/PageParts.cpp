/*
 * Helpers shared by the legacy pages. TFileHooks chooses the data folder and the open and save
 * paths, with its hooks, when set, replacing the defaults. The pages functions make named buttons,
 * labels and digital displays, fetch language texts with a Polish fallback, and colour rpm values.
 */
#include "legacy/pages/PageParts.h"

#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

#include <cmath>

#include "settings/LangText.h"
#include "widgets/DigitalDisplay.h"

namespace oxel {

QString TFileHooks::Folder() const {
    // An unset hook, or one that returns empty, falls back to the user's Documents folder.
    QString folder = DataFolder ? DataFolder() : QString();
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QString TFileHooks::OpenFile(QWidget* parent, const QString& caption, const QString& filter) const {
    // When the hook is set, parent and Folder are not used.
    if (ChooseOpenFile) return ChooseOpenFile(caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, Folder(), filter);
}

QString TFileHooks::SaveFile(QWidget* parent, const QString& caption, const QString& filter) const {
    if (ChooseSaveFile) return ChooseSaveFile(caption, filter);
    return QFileDialog::getSaveFileName(parent, caption, Folder(), filter);
}

namespace pages {
namespace {

// The speed range the controller calibrates in.
constexpr int kRpmGreenFrom = 2201;
constexpr int kRpmGreenTo = 2799;
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
// What a rounded display's plate takes of its height and width besides the characters.
constexpr int kPlateRim = 6;
constexpr int kPlateSides = 12;

}  // namespace

QString Text(const char* key, const char* polish) { return QString::fromStdString(lang::Text(key, polish)); }

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Keeps the button from becoming the default one that Enter presses.
    button->setAutoDefault(false);
    return button;
}

QLabel* Label(const char* name, const char* caption, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

TDigitalDisplay* Display(const char* name, QWidget* parent, int cells, int height) {
    auto* display = new TDigitalDisplay(parent);
    display->setObjectName(QString::fromLatin1(name));
    display->SetRounded(true);
    display->SetWeight(70);
    // A character takes 0.7 of the digit's height, which is the plate's less its rim.
    const int width = static_cast<int>(std::lround(cells * 0.7 * (height - kPlateRim))) + kPlateSides;
    display->setMinimumSize(width, height);
    display->SetCaption(QStringLiteral("0"));
    return display;
}

void SetPlate(TDigitalDisplay* display, const QColor& color) {
    // Sets the colour only when it differs, so repeated calls with the same colour change nothing.
    if (display->ColorFill() != color) display->SetColorFill(color);
}

// The range is inclusive: 2500 and 2799 are green, 2800 and 2200 are yellow.
QColor RpmColour(int rpm) { return rpm >= kRpmGreenFrom && rpm <= kRpmGreenTo ? kGreen : kYellow; }

}  // namespace pages
}  // namespace oxel
