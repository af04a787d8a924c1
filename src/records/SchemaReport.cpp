/*
 * Builds the wiring-schema report: an A4 landscape page with 10 mm margins whose Paint draws one
 * picture, centred and scaled to fit the content area. The preview, print and PDF entry points
 * each build this report fresh and pass it to the shared printing routines.
 */
#include "records/SchemaReport.h"

#include <QPainter>

#include "settings/LangText.h"

namespace records {

namespace {

QString T(const char* key, const char* polish) { return QString::fromStdString(lang::Text(key, polish)); }

}  // namespace

void PaintSchemaReport(TReportCanvas& canvas, const QImage& picture) {
    // A null picture leaves the page blank.
    if (picture.isNull()) return;
    // KeepAspectRatio fits the picture by its tighter side. For example, a 2:1 picture on the 277
    // × 190 mm content area becomes 277 × 138.5 mm.
    const QSizeF size = QSizeF(picture.size()).scaled(canvas.Content.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(canvas.Content.center());
    canvas.Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    canvas.Painter.drawImage(target, picture);
}

TReport SchemaReport(const QImage& picture, const QDate& today) {
    TReport report;
    report.Layout = A4Layout(QPageLayout::Landscape, 10.0);
    report.DocumentName = T("strSchemaDoc", "Schemat");
    report.PdfFileName = SafeFileName(T("strSchemaFile", "schemat")) + QStringLiteral("_") +
                         today.toString(Qt::ISODate) + QStringLiteral(".pdf");
    // The lambda holds the picture by value, so the report keeps working after the caller's image
    // goes away.
    report.Paint = [picture](TReportCanvas& canvas) { PaintSchemaReport(canvas, picture); };
    return report;
}

void PreviewSchemaReport(const QImage& picture, QWidget* parent) {
    PreviewReport(SchemaReport(picture), parent);
}

void PrintSchemaReport(const QImage& picture, QWidget* parent) { PrintReport(SchemaReport(picture), parent); }

bool ExportSchemaReportPdf(const QImage& picture, QWidget* parent) {
    return ExportReportPdf(SchemaReport(picture), parent);
}

}  // namespace records
