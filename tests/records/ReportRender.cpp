// The printed reports drawn offscreen for looking at by eye:
//   report_render [folder] [schema picture] [EN|TR]   (default /tmp, the stand-in, Polish)
// writes card_page.png and schema_page.png (the pages at 100 dpi), card_preview.png and
// schema_preview.png (the preview windows as shown) and card.pdf and schema.pdf. Without a picture
// the schema is a drawn stand-in.

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "ReportTexts.h"
#include "records/CardReport.h"
#include "records/Printing.h"
#include "records/SchemaReport.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"

namespace {

// clang-format off
const records::TCard kCard = {
    {"EdtNazwaFirmy", "Auto-Gaz Kowalski"},  {"EdtAdres", "ul. Długa 5, 90-001 Łódź"},
    {"EdtTelefon", "42 555 01 02"},          {"EdtEmail", "serwis@autogaz.example"},
    {"EdtMarka", "Škoda"},                   {"EdtModel", "Octavia 1.6 MPI / BSE"},
    {"EdtRok", "2004"},                      {"EdtPrzebieg", "187400"},
    {"EdtKodVIN", "TMBBS21Z842123456"},      {"EdtKodSilnika", "BSE"},
    {"EdtPojemnosc", "1595"},                {"EdtCylindry", "4"},
    {"EdtMoc", ""},                          {"EdtCzasWtrysku", "3,2"},
    {"CmbData.Date", "04.05.2026"},          {"EdtNrRejestracyjny", "EL 4711K"},
    {"EdtReduktor", "Tomasetto AT09 Alaska"}, {"EdtCisnienieNom", "1,1"},
    {"EdtFiltrFL", "Certools F-781"},        {"EdtFiltrFC", ""},
    {"EdtTemp", "35"},                       {"EdtRPM", "1800"},
    {"EdtWtryskiwaczeIlosc", "4"},           {"EdtImpulsy", "Cewka zapłonowa"},
    {"EdtWtryskiwacze", "Valtek typ 30, 3 Ohm"}, {"EdtPoziom", "WEGA"},
    {"EdtDysze", "2,1"},                     {"EdtBenzyna1", "0,8"},
    {"EdtBenzyna2", "6"},                    {"EdtMULT", "1,3"},
    {"EdtOFFSET", "0,5"},
    {"EdtTA", "3"},  {"EdtTB", "6"},  {"EdtTC", "9"},  {"EdtTD", "14"},
    {"EdtA", "11"},  {"EdtB", "12"},  {"EdtC", "13"},  {"EdtD", "15"},
    {"MemIle", "3"}, {"MemStr0", "Wymieniono świece zapłonowe."},
    {"MemStr1", "Następny przegląd po 15000 km."},
    {"MemStr2", "Klient poinformowany o konieczności regularnej wymiany filtrów fazy lotnej i ciekłej "
                "oraz o kontroli szczelności instalacji co najmniej raz w roku."},
};
// clang-format on

QImage StandInSchema() {
    // A 1600x1100 white picture with a frame, a cross and a label, so its placement and shape on
    // the landscape page are easy to judge by eye.
    QImage picture(1600, 1100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QPen(Qt::darkBlue, 8));
    // Inset by 4 because the 8-pixel pen is centred on the outline; this keeps the whole stroke
    // inside the image.
    p.drawRect(picture.rect().adjusted(4, 4, -4, -4));
    p.drawLine(0, 0, picture.width(), picture.height());
    p.drawLine(0, picture.height(), picture.width(), 0);
    QFont font;
    font.setPixelSize(90);
    p.setFont(font);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("schemat"));
    return picture;
}

// Opens the preview, grabs the window once its pages are drawn and closes it.
void GrabPreview(const std::function<void()>& open, const QString& file) {
    // grab captures itself by reference so it can post itself again; this holds only because
    // open() blocks in the modal preview, keeping the local alive while the timers fire.
    std::function<void()> grab = [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* pages = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
        // Until the preview is up and has laid out at least one page, it tries again every 20 ms.
        if (!pages || pages->pageCount() < 1) {
            QTimer::singleShot(20, grab);
            return;
        }
        // A fixed size and fit-to-view make the pictures comparable between runs; processEvents
        // lets the resize and zoom paint before the grab.
        dialog->resize(900, 800);
        pages->fitInView();
        QApplication::processEvents();
        dialog->grab().save(file);
        // Rejecting ends the modal loop, so open() returns.
        dialog->reject();
    };
    // Posted before open(), because open() does not return until the preview closes.
    QTimer::singleShot(0, grab);
    open();
}

}  // namespace

int main(int argc, char** argv) {
    // Picks the offscreen platform unless one is already set; this must happen before QApplication
    // is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp"));
    const QString picture = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // A picture path that cannot be read gives a null QImage, which is passed on as it is; the
    // schema report draws that as an empty page.
    const QImage schema = picture.isEmpty() ? StandInSchema() : QImage(picture);
    const std::string language = argc > 3 ? argv[3] : "PL";
    // The language manager first (it makes itself the provider of texts), in the language asked
    // for: the dates in words follow it.
    LM().SetCurrentCode(language);
    // For PL the manager's own texts stay. Other codes switch to a lookup in the test tables, TR
    // choosing Turkish and any other code English, and a key the table lacks gives nullopt.
    if (language != "PL") {
        const reporttexts::TTexts& texts = language == "TR" ? reporttexts::kTurkish : reporttexts::kEnglish;
        lang::SetProvider([&texts](const std::string& key) -> std::optional<std::string> {
            const auto it = texts.find(key);
            return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
    }

    // Page images at 100 dpi, drawn directly without a printer.
    records::RenderReportPage(records::CardReport(kCard), 100).save(folder.filePath("card_page.png"));
    records::RenderReportPage(records::SchemaReport(schema), 100).save(folder.filePath("schema_page.png"));
    GrabPreview([] { records::PreviewCardReport(kCard, nullptr); }, folder.filePath("card_preview.png"));
    GrabPreview([&] { records::PreviewSchemaReport(schema, nullptr); },
                folder.filePath("schema_preview.png"));
    // The && stops at the first failing PDF, so schema.pdf is not tried when card.pdf fails; the
    // exit status reflects only the PDFs, not the PNG saves.
    const bool ok = records::WriteReportPdf(records::CardReport(kCard), folder.filePath("card.pdf")) &&
                    records::WriteReportPdf(records::SchemaReport(schema), folder.filePath("schema.pdf"));
    // Prints the folder's absolute path so it can be found from a relative argument.
    std::printf("%s\n", qPrintable(folder.absolutePath()));
    return ok ? 0 : 1;
}
