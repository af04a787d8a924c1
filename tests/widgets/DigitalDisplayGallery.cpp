// Renders a sheet of seven-segment displays with different settings into a PNG for a look by eye.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "widgets/DigitalDisplay.h"

namespace {

// One row of the sheet: the label shown in column 0, then the fixed size and the values handed to
// each display setter, in the same order as the initialisers below.
struct Sample {
    const char* label;
    const char* caption;
    QSize size;
    bool rounded;
    int weight;
    int italic;
    int penWidth;
    QColor fill;
    QColor digits;
    QColor border;
};

}  // namespace

int main(int argc, char** argv) {
    // Without a display server the sheet can still be drawn offscreen; a platform already set in
    // the environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first argument, if given, is the output path; otherwise the PNG goes to a fixed file
    // under /tmp.
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/digital_display.png");

    // Colours shared by several rows.
    const QColor yellow(255, 255, 0), green(0, 200, 0), red(230, 40, 40);
    // clang-format off
    const Sample samples[] = {
        {"default", "123", {137, 42}, false, 80, 0, 1, QColor(220, 216, 0), QColor(0, 64, 0), QColor(0, 96, 0)},
        {"rounded, weight 70", "2450", {137, 42}, true, 70, 0, 1, yellow, Qt::black, Qt::black},
        {"italic 1", "12.5", {137, 42}, true, 80, 1, 1, yellow, Qt::black, Qt::black},
        {"italic 10", "-3.75", {137, 42}, true, 80, 10, 1, green, Qt::black, Qt::black},
        {"large, time", "12:30", {300, 90}, true, 70, 0, 1, yellow, Qt::black, Qt::black},
        {"letters", "ABCDEFGHIJ", {420, 60}, true, 80, 0, 1, yellow, Qt::black, Qt::black},
        {"letters", "KLMNOPQRST", {420, 60}, true, 80, 0, 1, yellow, Qt::black, Qt::black},
        {"letters, 1a2", "UVWXYZ 1a2", {420, 60}, true, 80, 0, 1, yellow, Qt::black, Qt::black},
        {"diagonals", "JKMNQRVWXYZ", {820, 120}, true, 80, 0, 1, yellow, Qt::black, Qt::black},
        {"digits", "0123456789", {420, 60}, false, 80, 5, 1, red, Qt::black, Qt::black},
        {"weight 200, pen 0", "88.8", {200, 60}, true, 200, 0, 0, yellow, Qt::black, Qt::black},
        {"weight 30, pen 3", "-0,5", {200, 60}, true, 30, 0, 3, yellow, QColor(0, 64, 0), red},
    };
    // clang-format on

    QWidget sheet;
    // The layout, the labels and the displays added to it all become children of sheet, so they
    // are freed with it.
    auto* grid = new QGridLayout(&sheet);
    int row = 0;
    for (const Sample& s : samples) {
        grid->addWidget(new QLabel(QString::fromLatin1(s.label)), row, 0);
        // Each display gets every setting from its Sample, with the caption set last; the fixed
        // size makes the rows show the chosen proportions.
        auto* display = new TDigitalDisplay;
        display->setFixedSize(s.size);
        display->SetRounded(s.rounded);
        display->SetWeight(s.weight);
        display->SetItalic(s.italic);
        display->SetPenWidth(s.penWidth);
        display->SetColorFill(s.fill);
        display->SetDigitsColor(s.digits);
        display->SetDigitsBorder(s.border);
        display->SetCaption(QString::fromLatin1(s.caption));
        grid->addWidget(display, row, 1, Qt::AlignLeft);
        ++row;
    }
    // The sheet is never shown, so it is sized to its layout here before being grabbed.
    sheet.adjustSize();
    // Exit code 0 when the PNG was written, 1 when saving failed.
    return sheet.grab().save(out) ? 0 : 1;
}
