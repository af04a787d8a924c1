/*
 * Turns a TReport into output on four targets: the preview dialog, a chosen printer, a PDF file
 * and an image. Each target builds a TReportCanvas whose Content is the area inside the margins
 * with its origin at (0,0), and whose DotsPerMm comes from the device's resolution, then hands
 * that canvas to the report's Paint routine. On printers and PDF writers, PaintPages ties NewPage
 * to the device's newPage so a report can continue onto further pages. The preview's tool bar is
 * rewired so its print and PDF actions go through PrintReport and ExportReportPdf, and every
 * failure is shown with dialogs::ShowError and returned as false.
 */
#include "records/Printing.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStyle>
#include <QToolBar>

#include "settings/AppConfig.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"

namespace records {

namespace {

// A function-local static holds the test seam that SetPdfPathChooser replaces; it is empty by
// default, which makes ExportReportPdf open the real save dialog.
std::function<QString(const QString&)>& PdfPathChooser() {
    static std::function<QString(const QString&)> chooser;
    return chooser;
}

QString Text(const char* key, const char* polish) { return QString::fromStdString(lang::Text(key, polish)); }

// Paints the report's pages on a printer or PDF writer already begun by painter.
void PaintPages(const TReport& report, QPainter& painter, QPagedPaintDevice& device, int resolution) {
    // paintRectPixels is the area inside the margins in device dots; the painter's origin already
    // sits at its top-left, so Content starts at (0,0). For example, at 1200 dpi DotsPerMm is
    // 1200/25.4 ≈ 47.24, so Mm(20) gives about 945 dots.
    const QRect paint = device.pageLayout().paintRectPixels(resolution);
    TReportCanvas canvas{painter, QRectF(QPointF(0, 0), QSizeF(paint.size())), resolution / 25.4, {}};
    // The lambda captures the device by reference, so NewPage is only valid while Paint runs
    // inside this call.
    canvas.NewPage = [&device] { return device.newPage(); };
    // A report without a Paint routine leaves its page blank.
    if (report.Paint) report.Paint(canvas);
}

void PreparePrinter(QPrinter& printer, const TReport& report) {
    // Without full-page mode, painting starts inside the margins, which matches the (0,0) origin
    // that PaintPages gives Content.
    printer.setFullPage(false);
    printer.setPageLayout(report.Layout);
    printer.setDocName(report.DocumentName);
}

// Where a printer's pages went, for a message: the printer's name or the file it writes.
QString PrinterTarget(const QPrinter& printer) {
    // For PDF output, or for a printer with no name, the file being written is the only thing that
    // names the target.
    if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty())
        return printer.outputFileName();
    return printer.printerName();
}

// The preview's own print action (found by its text, in the language the dialog shows), or null.
QAction* PreviewPrintAction(QToolBar& toolbar) {
    // Qt's preview dialog takes its action texts from the "QPrintPreviewDialog" translation
    // context, so translating the same source text matches the action in whatever language Qt has
    // loaded.
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : toolbar.actions())
        if (!action->isSeparator() && action->text() == print) return action;
    return nullptr;
}

// The preview's tool bar: its print action prints through PrintReport (so a missing printer and
// a printer's error are told), and "Eksport do PDF..." follows it.
void ExtendPreviewToolbar(QPrintPreviewDialog& dialog, const TReport& report) {
    // When the dialog's tool bar cannot be found, the preview keeps Qt's own actions and gains no
    // PDF action.
    auto* toolbar = dialog.findChild<QToolBar*>();
    if (!toolbar) return;
    QAction* print = PreviewPrintAction(*toolbar);
    if (print) {
        // Removes every connection from this action to the dialog, so Qt's built-in print no
        // longer runs and the lambda connected below becomes the only handler.
        QObject::disconnect(print, nullptr, &dialog, nullptr);
    } else {
        // When the built-in action is not found, a new one is appended so the preview can still
        // print through PrintReport.
        print = toolbar->addAction(dialog.style()->standardIcon(QStyle::SP_FileIcon), QString());
    }
    print->setObjectName(QStringLiteral("ActPreviewPrint"));
    print->setText(Text("strPrintReport", "Drukuj..."));
    // report and dialog are captured by reference; the dialog is the connection's context and
    // lives only during PreviewReport's exec, while report is still alive.
    QObject::connect(print, &QAction::triggered, &dialog,
                     [&dialog, &report] { PrintReport(report, &dialog); });

    QAction* pdf = toolbar->addAction(dialog.style()->standardIcon(QStyle::SP_DialogSaveButton),
                                      Text("strExportPdf", "Eksport do PDF..."));
    pdf->setObjectName(QStringLiteral("ActPreviewExportPdf"));
    QObject::connect(pdf, &QAction::triggered, &dialog,
                     [&dialog, &report] { ExportReportPdf(report, &dialog); });
}

}  // namespace

// All four margins are equal. For example, A4Layout(Portrait, 20) leaves a paint area of 170 × 257
// mm.
QPageLayout A4Layout(QPageLayout::Orientation orientation, double marginMm) {
    return QPageLayout(QPageSize(QPageSize::A4), orientation,
                       QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
}

void PreviewReport(const TReport& report, QWidget* parent) {
    // Without a printer installed the printer writes PDF; the preview works the same.
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer, report);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("FrmPrintPreview"));
    dialog.setWindowTitle(Text("strPrintPreview", "Podgląd wydruku") + QStringLiteral(" - ") +
                          report.DocumentName);
    // paintRequested fires each time the preview has to redraw, such as after a page-setup change;
    // if begin fails, that redraw paints nothing.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&report](QPrinter* target) {
        QPainter painter;
        if (!painter.begin(target)) return;
        PaintPages(report, painter, *target, target->resolution());
        painter.end();
    });
    // This must run after the dialog exists, so its tool bar is there, and before exec shows it.
    ExtendPreviewToolbar(dialog, report);
    dialog.exec();
}

bool PrintReport(const TReport& report, QWidget* parent) {
    // The check runs before any dialog opens, so with no printer installed the user gets this
    // message instead of an empty print dialog.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        dialogs::ShowError(Text("strNoPrinter",
                                "Nie znaleziono żadnej drukarki. Raport można obejrzeć w podglądzie "
                                "i zapisać do pliku PDF."));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer, report);
    QPrintDialog dialog(&printer, parent);
    // A cancelled print dialog returns false without any message.
    if (dialog.exec() != QDialog::Accepted) return false;
    return PrintReportOn(report, printer);
}

bool PrintReportOn(const TReport& report, QPrinter& printer) {
    QPainter painter;
    // ok carries each step forward: a failed begin skips painting, and end's result decides the
    // outcome after painting.
    bool ok = painter.begin(&printer);
    if (ok) {
        PaintPages(report, painter, printer, printer.resolution());
        ok = painter.end();
    }
    // A printer left in the Error state counts as a failure even when end() succeeded.
    if (!ok || printer.printerState() == QPrinter::Error) {
        dialogs::ShowError(Text("strPrintError", "Nie udało się wydrukować raportu:") + QStringLiteral("\n") +
                           PrinterTarget(printer));
        return false;
    }
    return true;
}

bool ExportReportPdf(const TReport& report, QWidget* parent) {
    // An empty DataFolder falls back to the home folder, so "schemat_<date>.pdf" is suggested as
    // <home>/schemat_<date>.pdf.
    const QString folder = QString::fromStdString(AppConfig().DataFolder);
    const QString suggested = QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(report.PdfFileName);
    // The seam, when set, replaces the dialog; in both cases an empty answer means the user
    // cancelled.
    QString path = PdfPathChooser() ? PdfPathChooser()(suggested)
                                    : QFileDialog::getSaveFileName(
                                          parent, Text("strExportPdfCaption", "Eksport do PDF"), suggested,
                                          Text("strFilterPdf", "Dokument PDF (*.pdf)"));
    if (path.isEmpty()) return false;
    // Only a name without any suffix gains ".pdf": "raport" becomes "raport.pdf", while
    // "raport.txt" is kept as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    return WriteReportPdf(report, path);
}

bool WriteReportPdf(const TReport& report, const QString& path) {
    // Written beside the target and renamed over it once whole.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file; the target only changes when commit succeeds.
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QPdfWriter writer(&file);
        writer.setPageLayout(report.Layout);
        // Sets 1200 dots per inch, so a report's Mm() scale here is 1200/25.4.
        writer.setResolution(1200);
        writer.setTitle(report.DocumentName);
        writer.setCreator(QApplication::applicationName());
        QPainter painter;
        ok = painter.begin(&writer);
        if (ok) {
            PaintPages(report, painter, writer, writer.resolution());
            ok = painter.end();
        }
    }
    // commit runs only when opening and painting succeeded; otherwise cancelWriting drops the
    // temporary file and leaves any existing file untouched.
    if (ok) ok = file.commit();
    if (!ok) {
        // errorString can be empty when painting failed rather than the file, and then the message
        // shows only the path.
        QString reason = file.errorString();
        dialogs::ShowError(Text("strPdfError", "Nie udało się zapisać pliku PDF:") + QStringLiteral("\n") +
                           path + (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason));
        file.cancelWriting();
    }
    return ok;
}

// Only the first page is drawn, because NewPage stays empty here. The image covers the whole
// sheet: at 96 dpi an A4 portrait page is about 794 × 1123 pixels.
QImage RenderReportPage(const TReport& report, double dpi) {
    const int resolution = qRound(dpi);
    QImage image(report.Layout.fullRectPixels(resolution).size(), QImage::Format_RGB32);
    // Dividing by 0.0254 turns inches into metres: 96 dpi gives about 3780 dots per metre.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A Format_RGB32 image starts uninitialised, so it is filled white to stand for the paper.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect paint = report.Layout.paintRectPixels(resolution);
    // Moving the origin to the margin's corner gives the same (0,0) Content origin that printers
    // use.
    painter.translate(paint.topLeft());
    TReportCanvas canvas{painter, QRectF(QPointF(0, 0), QSizeF(paint.size())), resolution / 25.4, {}};
    if (report.Paint) report.Paint(canvas);
    return image;
}

QLocale ReportLocale() {
    // The language menu's codes are countries' where they differ from the language's.
    QString code = QString::fromStdString(LM().CurrentCode()).toLower();
    if (code == QStringLiteral("cz")) code = QStringLiteral("cs");
    const QLocale locale(code);
    // A code that QLocale does not recognise gives the C language, and the system's locale is used
    // in its place.
    return locale.language() == QLocale::C ? QLocale::system() : locale;
}

QString SafeFileName(const QString& name) {
    QString safe;
    for (const QChar c : name) {
        // Control characters below 0x20 and the characters reserved in Windows file names become
        // "_". For example, " WX 1/2 " becomes "WX 1_2".
        const bool bad = c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c);
        safe += bad ? QChar('_') : c;
    }
    return safe.trimmed();
}

// Passing an empty function brings back the real save dialog.
void SetPdfPathChooser(std::function<QString(const QString&)> chooser) {
    PdfPathChooser() = std::move(chooser);
}

}  // namespace records
