#pragma once
// The printed wiring schema: the current language's schema picture on an A4 landscape page with
// 10 mm margins, sized to the page with its proportions kept; without a picture the page is empty.
// "Drukuj schemat..." opens its preview, from which it is printed or saved as a PDF file.

#include <QDate>
#include <QImage>

#include "records/Printing.h"

class QWidget;

namespace records {

// Paints the picture centred in the content area, as large as it fits.
void PaintSchemaReport(TReportCanvas& canvas, const QImage& picture);
// The schema's report; its PDF file is named "schemat_<date>.pdf" (in the current language).
TReport SchemaReport(const QImage& picture, const QDate& today = QDate::currentDate());

void PreviewSchemaReport(const QImage& picture, QWidget* parent);
void PrintSchemaReport(const QImage& picture, QWidget* parent);
bool ExportSchemaReportPdf(const QImage& picture, QWidget* parent);

}  // namespace records
