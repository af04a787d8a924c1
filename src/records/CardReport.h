#pragma once
// The printed installation card: A4 portrait, 20 mm margins, the whole card on one page (the
// workshop, the title, the general data, the engine, the system's parts, the controller's settings,
// the model and the notes), drawn by one routine that paints the preview, the printer's page and
// the PDF file alike.
//
// The card is a map of texts keyed by the card file's keys of section "Page", as the card window
// shows them:
//   "EdtNazwaFirmy", "EdtAdres", "EdtTelefon", "EdtEmail"       the workshop (also read from
//                                                                "Company/Name", "Company/Adress",
//                                                                "Company/Phone", "Company/Email"
//                                                                when the "Edt" key is missing)
//   "EdtMarka", "EdtModel", "EdtRok", "EdtPrzebieg", "EdtKodVIN", "EdtKodSilnika",
//   "EdtPojemnosc", "EdtCylindry", "EdtMoc", "EdtCzasWtrysku"     the car and its engine
//   "CmbData.Date"                                               the installation date, in the
//                                                                short date format (dd.MM.yyyy,
//                                                                yyyy-MM-dd and the locale's
//                                                                short format are read)
//   "EdtReduktor", "EdtCisnienieNom", "EdtFiltrFL", "EdtFiltrFC"  the system's parts
//   "EdtTemp", "EdtRPM", "EdtWtryskiwaczeIlosc", "EdtImpulsy", "EdtWtryskiwacze", "EdtPoziom",
//   "EdtDysze", "EdtBenzyna1", "EdtBenzyna2"                     the controller's settings
//   "EdtMULT", "EdtOFFSET", "EdtTA".."EdtTD", "EdtA".."EdtD"       the model
//   "MemIle" and "MemStr0".."MemStr<n-1>"                        the notes, line by line
//   "EdtNrRejestracyjny"                                         the registration number, when
//                                                                the card window has one: it names
//                                                                the PDF file (else the VIN, else
//                                                                make and model)
// A missing key prints as an empty value.

#include <QDate>
#include <QRectF>
#include <QString>

#include <map>
#include <string>
#include <vector>

#include "records/Printing.h"

class QWidget;

namespace records {

using TCard = std::map<std::string, std::string>;

// One value printed on the card: the card's key, the text as printed and where (the painter's
// coordinates).
struct TPrintedValue {
    std::string Key;
    QString Text;
    QRectF Rect;
};

// Paints the card; notes that do not fit continue on the next page when there is one. Returns the
// values as printed.
std::vector<TPrintedValue> PaintCardReport(TReportCanvas& canvas, const TCard& card, const QDate& today);
// The card's report: A4 portrait, 20 mm margins, printed today.
TReport CardReport(const TCard& card, const QDate& today = QDate::currentDate());
// The suggested PDF file: the registration number (else the VIN, else make and model) and the date,
// "WX12345_2026-05-04.pdf".
QString CardPdfFileName(const TCard& card, const QDate& today);
// The installation date read from the card's text ("" when it is no date).
QDate CardInstallationDate(const std::string& text);

// The card's preview window (from which it can also be printed or saved as a PDF file).
void PreviewCardReport(const TCard& card, QWidget* parent);
// The print dialog, then the card on the chosen printer; a printer error is shown as a message.
void PrintCardReport(const TCard& card, QWidget* parent);
// A save dialog (default name from the registration number and today's date), then the card as
// a PDF file; false when cancelled or the file could not be written (the reason is shown).
bool ExportCardReportPdf(const TCard& card, QWidget* parent);

}  // namespace records
