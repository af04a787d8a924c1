#pragma once
// The printed reports' shared mechanics: a report is a fixed page layout and one routine that
// paints its pages; the same routine feeds the preview window, the printer, the PDF file and an
// image. Printing never needs a printer to be present: without one the preview still opens and
// the PDF export works, and a print asked for says that no printer is installed. Every printer or
// file error is shown as a message.

#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace records {

// Where a report paints: the painter (begun on a printer, a PDF writer or an image), the area
// inside the margins in the painter's coordinates, and the next page.
struct TReportCanvas {
    QPainter& Painter;
    QRectF Content;
    double DotsPerMm = 1.0;
    // Starts the next page (the content area stays where it is); empty on a single image.
    std::function<bool()> NewPage;

    double Mm(double millimetres) const { return millimetres * DotsPerMm; }
};

struct TReport {
    QPageLayout Layout;    // paper, orientation and margins
    QString DocumentName;  // the print job's and the PDF file's title
    QString PdfFileName;   // the suggested PDF file (a name without folder)
    std::function<void(TReportCanvas&)> Paint;
};

// A4 in the orientation with margins on every side, in millimetres.
QPageLayout A4Layout(QPageLayout::Orientation orientation, double marginMm);

// The preview window (QPrintPreviewDialog), modal, with "Drukuj..." and "Eksport do PDF..." in its
// tool bar.
void PreviewReport(const TReport& report, QWidget* parent);
// The print dialog, then the pages on the printer chosen; false when cancelled or failed (with
// no printer installed, or an error of the printer, a message says so).
bool PrintReport(const TReport& report, QWidget* parent);
// The pages on this printer, no dialog; an error is shown as a message and gives false.
bool PrintReportOn(const TReport& report, QPrinter& printer);
// A save dialog in the user's data folder with the report's file name, then WriteReportPdf.
bool ExportReportPdf(const TReport& report, QWidget* parent);
// The pages as a PDF file (text kept as text, fonts embedded), written whole or not at all; an
// error is shown as a message and gives false.
bool WriteReportPdf(const TReport& report, const QString& path);
// The first page as an image of the whole sheet at dpi dots per inch (white paper).
QImage RenderReportPage(const TReport& report, double dpi);

// The program's language as a locale, for dates written out in words (the system's locale for a
// language it does not know).
QLocale ReportLocale();

// Characters a file name cannot hold (path separators, reserved characters, controls) become
// "_"; spaces at either end go.
QString SafeFileName(const QString& name);

// Test seam: when set, asked in place of the PDF save dialog with the suggested path; an empty
// answer cancels.
void SetPdfPathChooser(std::function<QString(const QString& suggested)> chooser);

}  // namespace records
