#pragma once
// What Oxel's calibration and diagnostics sheets share: the hooks the main window sets for their
// file dialogs, and small builders of the controls they all use.

#include <QString>

#include <functional>

class QColor;
class QLabel;
class QPushButton;
class QWidget;
class TDigitalDisplay;

namespace oxel {

// The main window's part in the sheets' files. Each may stay empty.
struct TFileHooks {
    // The initial folder of the file dialogs and the folder of the oscilloscope recordings (the
    // user's data folder); empty: the user's documents.
    std::function<QString()> DataFolder;
    // Which file to open or save, given the dialog's caption and filter (empty: cancelled); unset,
    // a file dialog asks. Tests answer here.
    std::function<QString(const QString& caption, const QString& filter)> ChooseOpenFile;
    std::function<QString(const QString& caption, const QString& filter)> ChooseSaveFile;

    QString Folder() const;
    QString OpenFile(QWidget* parent, const QString& caption, const QString& filter) const;
    QString SaveFile(QWidget* parent, const QString& caption, const QString& filter) const;
};

namespace pages {

// The current language's text of a message key, the Polish text when the language has none.
QString Text(const char* key, const char* polish);

QPushButton* Button(const char* name, const char* caption, QWidget* parent);
QLabel* Label(const char* name, const char* caption, QWidget* parent);
// A rounded seven-segment display wide enough for cells characters at the given height.
TDigitalDisplay* Display(const char* name, QWidget* parent, int cells = 4, int height = 44);
// A display's plate colour.
void SetPlate(TDigitalDisplay* display, const QColor& color);
// The speed displays' rule: green from 2201 to 2799 RPM, yellow outside.
QColor RpmColour(int rpm);

}  // namespace pages
}  // namespace oxel
