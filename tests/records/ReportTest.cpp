// The printed reports offscreen: the installation card drawn on an image (every value where its
// caption says, empty values empty, the notes once however often it is previewed), its PDF file
// read back by poppler (text searchable, fonts embedded, A4 portrait, the page rendered), the PDF
// file's suggested name, the schema picture on its landscape page, and the messages of a printer
// that fails, of a missing printer and of a PDF file that cannot be written.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ReportTexts.h"
#include "TestApp.h"
#include "records/CardReport.h"
#include "records/Printing.h"
#include "records/SchemaReport.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"

// QStrings in failure messages as text.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using dialogs::EDialogKind;
using dialogs::EModalResult;
using dialogs::TDialogRequest;
using records::TCard;

constexpr double kDpi = 100.0;

// clang-format off
const TCard kCard = {
    {"EdtNazwaFirmy", "Auto-Gaz Kowalski"},  {"EdtAdres", "ul. Długa 5, 90-001 Łódź"},
    {"EdtTelefon", "42 555 01 02"},          {"EdtEmail", "serwis@autogaz.example"},
    {"EdtMarka", "Škoda"},                   {"EdtModel", "Octavia 1.6 MPI / BSE"},
    {"EdtRok", "2004"},                      {"EdtPrzebieg", "187400"},
    {"EdtKodVIN", "TMBBS21Z842123456"},      {"EdtKodSilnika", "BSE"},
    {"EdtPojemnosc", "1595"},                {"EdtCylindry", "4"},
    {"EdtMoc", "102"},                       {"EdtCzasWtrysku", "3,2"},
    {"CmbData.Date", "04.05.2026"},
    {"EdtReduktor", "Tomasetto AT09 Alaska"}, {"EdtCisnienieNom", "1,1"},
    {"EdtFiltrFL", "Certools F-781 profi"},        {"EdtFiltrFC", "Tomasetto 41"},
    {"EdtTemp", "35"},                       {"EdtRPM", "1800"},
    {"EdtWtryskiwaczeIlosc", "4"},           {"EdtImpulsy", "Cewka zapłonowa"},
    {"EdtWtryskiwacze", "Valtek typ 30, 3 Ohm"}, {"EdtPoziom", "WEGA"},
    {"EdtDysze", "2,1"},                     {"EdtBenzyna1", "0,8"},
    {"EdtBenzyna2", "6"},                    {"EdtMULT", "1,3"},
    {"EdtOFFSET", "0,5"},
    {"EdtTA", "3"},  {"EdtTB", "6"},  {"EdtTC", "9"},  {"EdtTD", "14"},
    {"EdtA", "11"},  {"EdtB", "12"},  {"EdtC", "13"},  {"EdtD", "15"},
    {"MemIle", "2"}, {"MemStr0", "Wymieniono świece zapłonowe."},
    {"MemStr1", "Następny przegląd po 15000 km."},
};
// clang-format on

// Every key of the card that prints one value of its own, with the text it prints as.
std::map<std::string, QString> ExpectedValues(const TCard& card) {
    std::map<std::string, QString> expected;
    for (const auto& [key, value] : card)
        if (key != "MemIle") expected[key] = QString::fromStdString(value);
    if (card.count("CmbData.Date")) {
        const QDate date = records::CardInstallationDate(card.at("CmbData.Date"));
        expected["CmbData.Date"] = date.isValid() ? date.toString("dd-MM-yyyy") : QString();
    }
    return expected;
}

// The card with every field present but empty.
TCard EmptyCard() {
    TCard card;
    for (const auto& [key, value] : kCard)
        if (key.rfind("MemStr", 0) != 0) card[key] = key == "MemIle" ? "0" : "";
    return card;
}

struct TRendered {
    QImage Image;
    std::vector<records::TPrintedValue> Values;
    QPoint Origin;   // where the content area starts on the image
    QRectF Content;  // the area inside the margins, in content coordinates
};

TRendered RenderCard(const TCard& card, const QDate& today = QDate(2026, 5, 4)) {
    TRendered r;
    records::TReport report = records::CardReport(card, today);
    report.Paint = [&](records::TReportCanvas& canvas) {
        r.Values = records::PaintCardReport(canvas, card, today);
    };
    r.Image = records::RenderReportPage(report, kDpi);
    const QRect content = report.Layout.paintRectPixels(qRound(kDpi));
    r.Origin = content.topLeft();
    r.Content = QRectF(QPointF(0, 0), QSizeF(content.size()));
    return r;
}

// Dark pixels inside rect (content coordinates) of the image.
int Ink(const TRendered& r, const QRectF& rect) {
    const QRect area = rect.toAlignedRect().translated(r.Origin).intersected(r.Image.rect());
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) dark += qGray(r.Image.pixel(x, y)) < 128;
    return dark;
}

QString Tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(path.isEmpty()) << name << " is missing: scripts/setup.sh installs poppler-utils";
    return path;
}

// A poppler tool's standard output.
QString Poppler(const char* tool, const QStringList& args) {
    QProcess process;
    process.start(Tool(tool), args);
    EXPECT_TRUE(process.waitForFinished(30000)) << tool;
    EXPECT_EQ(process.exitCode(), 0) << tool << " " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The first page of a PDF file as poppler renders it.
QImage PdfPage(const QString& pdf, int dpi) {
    const QString stem = pdf + QStringLiteral("-page");
    Poppler("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

class Reports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::App("records_report_tests");
        // The language manager exists from the program's start (making itself the texts' provider);
        // a test's own provider comes after it. Polish, as the program starts.
        LM().SetCurrentCode("PL");
    }
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        dialogs::SetDialogAnswerer([this](const TDialogRequest& r) {
            shown_.push_back(r);
            return EModalResult::Ok;
        });
    }
    void TearDown() override {
        dialogs::SetDialogAnswerer({});
        records::SetPdfPathChooser({});
    }

    // Exports through the card's own command, the save dialog answered with path; the name it
    // suggested is kept.
    bool ExportCard(const TCard& card, const QString& path) {
        records::SetPdfPathChooser([this, path](const QString& suggested) {
            suggested_ = suggested;
            return path;
        });
        return records::ExportCardReportPdf(card, nullptr);
    }

    QTemporaryDir dir_;
    std::vector<TDialogRequest> shown_;
    QString suggested_;
};

TEST_F(Reports, CardPrintsEachValueOnceBesideItsCaptionAndEmptyValuesEmpty) {
    TCard partly = kCard;
    for (const char* key : {"EdtKodVIN", "EdtMoc", "EdtFiltrFC", "EdtDysze", "EdtBenzyna2", "EdtTC", "EdtB"})
        partly[key] = "";
    TCard companyOnly = kCard;  // the workshop known only from the settings
    companyOnly.erase("EdtAdres");
    companyOnly["Company/Adress"] = "ul. Krótka 1";
    struct {
        const char* Name;
        TCard Card;
    } cases[] = {
        {"full", kCard}, {"partly empty", partly}, {"all empty", EmptyCard()}, {"company", companyOnly}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRendered r = RenderCard(c.Card);
        auto expected = ExpectedValues(c.Card);
        if (c.Card.count("Company/Adress")) {
            expected.erase("Company/Adress");
            expected["EdtAdres"] = "ul. Krótka 1";
        }
        std::map<std::string, int> seen;
        for (const records::TPrintedValue& value : r.Values) {
            if (value.Key == "Today") {
                EXPECT_EQ(value.Text, "4 maja 2026");  // in the program's language, Polish here
                continue;
            }
            ++seen[value.Key];
            ASSERT_TRUE(expected.count(value.Key)) << value.Key;
            EXPECT_EQ(value.Text, expected[value.Key]) << value.Key;
            // Inside the page, and inked only when there is a value: no dots in an empty one.
            EXPECT_TRUE(r.Content.contains(value.Rect)) << value.Key;
            if (value.Text.isEmpty())
                EXPECT_EQ(Ink(r, value.Rect), 0) << value.Key;
            else
                EXPECT_GT(Ink(r, value.Rect), 5) << value.Key;
        }
        for (const auto& [key, text] : expected) EXPECT_EQ(seen[key], 1) << key;
    }
}

TEST_F(Reports, CardInOtherLanguagesKeepsEveryValueWholeOnThePage) {
    for (const reporttexts::TTexts* texts : {&reporttexts::kEnglish, &reporttexts::kTurkish}) {
        lang::SetProvider([texts](const std::string& key) -> std::optional<std::string> {
            const auto it = texts->find(key);
            return it == texts->end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        const TRendered r = RenderCard(kCard);
        auto expected = ExpectedValues(kCard);
        for (const records::TPrintedValue& value : r.Values) {
            if (value.Key == "Today") continue;
            EXPECT_EQ(value.Text, expected[value.Key]) << value.Key;
            EXPECT_TRUE(r.Content.contains(value.Rect)) << value.Key;
        }
        // The units the language names.
        const QString pdf = dir_.filePath("language.pdf");
        ASSERT_TRUE(records::WriteReportPdf(records::CardReport(kCard), pdf));
        const QString text = Poppler("pdftotext", {pdf, "-"});
        EXPECT_TRUE(text.contains(QString::fromStdString(texts->at("strKrtTitle"))));
        EXPECT_TRUE(text.contains("[" + QString::fromStdString(texts->at("strUnitHP")).trimmed() + "]"));
    }
    lang::SetProvider({});
}

TEST_F(Reports, InstallationDateReadInTheFormatsACardHoldsAndPrintedDayMonthYear) {
    // clang-format off
    const struct { const char* Stored; const char* Printed; } cases[] = {
        {"04.05.2026", "04-05-2026"}, {"4.5.2026", "04-05-2026"}, {"2026-05-04", "04-05-2026"},
        {"04-05-2026", "04-05-2026"}, {"1996-01-01", "01-01-1996"}, {"2026-12-31", "31-12-2026"},
        {"", ""}, {"  ", ""}, {"jutro", "jutro"},  // not a date: printed as it stands
    };
    // clang-format on
    for (const auto& c : cases) {
        TCard card = kCard;
        card["CmbData.Date"] = c.Stored;
        const TRendered r = RenderCard(card);
        const auto it = std::find_if(r.Values.begin(), r.Values.end(),
                                     [](const records::TPrintedValue& v) { return v.Key == "CmbData.Date"; });
        ASSERT_NE(it, r.Values.end());
        EXPECT_EQ(it->Text, QString::fromUtf8(c.Printed)) << c.Stored;
    }
}

TEST_F(Reports, NotesOnceAfterTwoPreviewsAndTheSecondPreviewLikeTheFirst) {
    // Each preview is grabbed and closed as soon as it shows its page.
    std::vector<QImage> previews;
    std::function<void()> grab = [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* page = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
        if (!page || page->pageCount() < 1) {
            QTimer::singleShot(20, grab);
            return;
        }
        EXPECT_EQ(page->pageCount(), 1);
        page->fitInView();
        previews.push_back(page->grab().toImage());
        // The tool bar offers printing and the PDF export beside the pages.
        EXPECT_NE(dialog->findChild<QAction*>("ActPreviewPrint"), nullptr);
        EXPECT_NE(dialog->findChild<QAction*>("ActPreviewExportPdf"), nullptr);
        dialog->reject();
    };
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(0, grab);
        records::PreviewCardReport(kCard, nullptr);
    }
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0], previews[1]);
    EXPECT_FALSE(previews[0].isNull());

    // The same card afterwards on paper: each note line once.
    const QString pdf = dir_.filePath("card.pdf");
    ASSERT_TRUE(ExportCard(kCard, pdf));
    const QString text = Poppler("pdftotext", {"-layout", pdf, "-"});
    for (const char* line : {"Wymieniono świece zapłonowe.", "Następny przegląd po 15000 km."})
        EXPECT_EQ(text.count(QString::fromUtf8(line)), 1) << line;
    // And drawn twice on images, the same picture.
    EXPECT_EQ(RenderCard(kCard).Image, RenderCard(kCard).Image);
}

TEST_F(Reports, CardPdfKeepsTheTextSearchableWithFontsEmbeddedOnA4Portrait) {
    const QString pdf = dir_.filePath("card.pdf");
    ASSERT_TRUE(ExportCard(kCard, pdf));
    EXPECT_TRUE(shown_.empty());

    const QString text = Poppler("pdftotext", {pdf, "-"}).simplified();
    for (const auto& [key, value] : ExpectedValues(kCard))
        EXPECT_TRUE(text.contains(value.simplified())) << key << ": " << value.toStdString();
    // ("Nazwa firmy:" also finds the "fi" as two letters, not a ligature.)
    for (const char* caption :
         {"Nazwa firmy:", "Karta montażu sekwencyjnego wtrysku gazu",
          "Informacje dodatkowe:", "Ciśnienie nominalne reduktora:", "Przełącz na benzynę gdy:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption;

    // Every font embedded (the "emb" column of pdffonts).
    const QStringList fonts = Poppler("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts) {
        const QStringList columns = font.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 5) << font.toStdString();
        EXPECT_EQ(columns[columns.size() - 5], "yes") << font.toStdString();
    }
    EXPECT_TRUE(
        Poppler("pdfinfo", {pdf})
            .contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")));

    // Poppler's page shows the same card as the image drawn directly: compared in blocks of about
    // 4 mm (their mean grey), so the fonts' rasterising does not count but a value or a caption
    // out of place does.
    const QImage page = PdfPage(pdf, 50);
    ASSERT_LE(std::abs(page.width() - 413) + std::abs(page.height() - 585), 2)
        << page.width() << "x" << page.height();
    const QImage direct = RenderCard(kCard, QDate::currentDate())
                              .Image.scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto grey = [](const QImage& image, int bx, int by) {
        int sum = 0;
        for (int y = by * 8; y < by * 8 + 8; ++y)
            for (int x = bx * 8; x < bx * 8 + 8; ++x) sum += qGray(image.pixel(x, y));
        return sum / 64;
    };
    int blocks = 0, differ = 0, inked = 0;
    for (int by = 0; by < page.height() / 8; ++by)
        for (int bx = 0; bx < page.width() / 8; ++bx, ++blocks) {
            differ += std::abs(grey(page, bx, by) - grey(direct, bx, by)) > 40;
            inked += grey(page, bx, by) < 235;
        }
    EXPECT_GT(inked, blocks / 10);
    EXPECT_LT(differ, blocks / 50) << differ << " of " << blocks << " blocks differ";
}

TEST_F(Reports, NotesThatDoNotFitGoOnTheNextPage) {
    TCard card = kCard;
    card["MemIle"] = "60";
    for (int i = 0; i < 60; ++i)
        card["MemStr" + std::to_string(i)] = "Uwaga numer " + std::to_string(i) + ".";
    const QString pdf = dir_.filePath("long.pdf");
    ASSERT_TRUE(records::WriteReportPdf(records::CardReport(card), pdf));
    EXPECT_TRUE(Poppler("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\n")));
    const QString second = Poppler("pdftotext", {"-f", "2", "-l", "2", pdf, "-"});
    EXPECT_TRUE(second.contains("Uwaga numer 59."));
    EXPECT_FALSE(second.contains("Uwaga numer 0."));
    const QString text = Poppler("pdftotext", {pdf, "-"});
    for (int i = 0; i < 60; ++i) EXPECT_EQ(text.count(QString("Uwaga numer %1.").arg(i)), 1) << i;
}

TEST_F(Reports, PreviewsToolBarPrintsThroughTheProgramAndExportsThePdf) {
    const QString pdf = dir_.filePath("from-preview.pdf");
    records::SetPdfPathChooser([&](const QString& suggested) {
        suggested_ = suggested;
        return pdf;
    });
    bool done = false;
    std::function<void()> press = [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(20, press);
            return;
        }
        // Printing from the preview is the program's: the preview's own button is taken over, and
        // with no printer it says so (where that button would have asked for a file).
        for (QAction* action : dialog->findChild<QToolBar*>()->actions())
            EXPECT_NE(action->text(), QCoreApplication::translate("QPrintPreviewDialog", "Print"));
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            dialog->findChild<QAction*>("ActPreviewPrint")->trigger();
            EXPECT_EQ(shown_.size(), 1u);
        }
        dialog->findChild<QAction*>("ActPreviewExportPdf")->trigger();
        done = true;
        dialog->reject();
    };
    QTimer::singleShot(0, press);
    records::PreviewCardReport(kCard, nullptr);
    ASSERT_TRUE(done);
    EXPECT_TRUE(suggested_.endsWith(records::CardPdfFileName(kCard, QDate::currentDate())));
    EXPECT_TRUE(Poppler("pdftotext", {pdf, "-"}).contains("TMBBS21Z842123456"));
}

TEST_F(Reports, PdfNamedFromTheRegistrationNumberElseVinElseTheCarAndTheDate) {
    const QDate today = QDate::currentDate();
    const QString date = today.toString("yyyy-MM-dd");
    // clang-format off
    const struct { const char* Registration; const char* Vin; const char* Make; const char* Model; QString Name; } cases[] = {
        {"WX 12345", "TMBBS21Z842123456", "Škoda", "Octavia", "WX 12345_" + date + ".pdf"},
        {"",         "TMBBS21Z842123456", "Škoda", "Octavia", "TMBBS21Z842123456_" + date + ".pdf"},
        {"",         "",                  "Škoda", "Octavia", "Škoda Octavia_" + date + ".pdf"},
        {"EL/1:2*",  "",                  "",      "",        "EL_1_2__" + date + ".pdf"},
        {"",         "  ",                "",      "",        "karta_" + date + ".pdf"},
    };
    // clang-format on
    for (const auto& c : cases) {
        TCard card = kCard;
        card["EdtNrRejestracyjny"] = c.Registration;
        card["EdtKodVIN"] = c.Vin;
        card["EdtMarka"] = c.Make;
        card["EdtModel"] = c.Model;
        EXPECT_EQ(records::CardPdfFileName(card, today), c.Name);
        // The save dialog starts with that name.
        EXPECT_FALSE(ExportCard(card, QString()));
        EXPECT_EQ(QFileInfo(suggested_).fileName(), c.Name);
    }
}

TEST_F(Reports, SchemaPictureFillsTheLandscapePageKeepingItsShapeAndNoPictureLeavesItEmpty) {
    QImage picture(400, 200, QImage::Format_RGB32);  // wider than the page: fits its width
    picture.fill(QColor(200, 30, 30));
    const records::TReport report = records::SchemaReport(picture, QDate(2026, 5, 4));
    EXPECT_EQ(report.PdfFileName, "schemat_2026-05-04.pdf");
    const QImage page = records::RenderReportPage(report, kDpi);
    const QRect content = report.Layout.paintRectPixels(qRound(kDpi));
    ASSERT_GT(page.width(), page.height());
    // Red from margin to margin across, half the content's width high, centred; white around.
    auto red = [&](int x, int y) { return qRed(page.pixel(x, y)) > 150 && qGreen(page.pixel(x, y)) < 100; };
    const int middle = content.center().y();
    EXPECT_TRUE(red(content.left() + 2, middle));
    EXPECT_TRUE(red(content.right() - 2, middle));
    EXPECT_FALSE(red(content.left() - 3, middle));
    EXPECT_FALSE(red(content.right() + 3, middle));
    const int high = content.width() / 2;
    EXPECT_TRUE(red(content.center().x(), middle - high / 2 + 3));
    EXPECT_FALSE(red(content.center().x(), middle - high / 2 - 3));
    EXPECT_FALSE(red(content.center().x(), content.top() + 2));

    const QImage empty = records::RenderReportPage(records::SchemaReport(QImage()), kDpi);
    QImage white(empty.size(), empty.format());
    white.fill(Qt::white);
    EXPECT_EQ(empty, white);

    // The PDF file: one landscape A4 page with the picture on it.
    const QString pdf = dir_.filePath("schema.pdf");
    ASSERT_TRUE(records::WriteReportPdf(report, pdf));
    EXPECT_TRUE(
        Poppler("pdfinfo", {pdf})
            .contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)")));
    const QImage rendered = PdfPage(pdf, 50);
    ASSERT_LE(std::abs(rendered.width() - 585) + std::abs(rendered.height() - 413), 2);
    EXPECT_TRUE(qRed(rendered.pixel(292, 206)) > 150 && qGreen(rendered.pixel(292, 206)) < 100);
    EXPECT_EQ(rendered.pixel(292, 5), QColor(Qt::white).rgb());
}

TEST_F(Reports, PrinterAndFileErrorsAreShownAsMessages) {
    // A printer whose output cannot be opened.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir_.filePath("no-such-folder/card.pdf"));
    EXPECT_FALSE(records::PrintReportOn(records::CardReport(kCard), printer));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, EDialogKind::Error);
    EXPECT_TRUE(shown_[0].Text.contains("no-such-folder/card.pdf")) << shown_[0].Text.toStdString();

    // A PDF file that cannot be written: told, and nothing left behind.
    shown_.clear();
    const QString pdf = dir_.filePath("no-such-folder/card.pdf");
    EXPECT_FALSE(ExportCard(kCard, pdf));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, EDialogKind::Error);
    EXPECT_TRUE(shown_[0].Text.contains(pdf));
    EXPECT_FALSE(QFile::exists(pdf));

    // An existing file is replaced only by a whole new one.
    shown_.clear();
    const QString kept = dir_.filePath("kept.pdf");
    ASSERT_TRUE(ExportCard(kCard, kept));
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(QFile(kept).size() > 1000);

    // Printing with no printer installed says so (the preview and the PDF export still work, above).
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    shown_.clear();
    records::PrintCardReport(kCard, nullptr);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, EDialogKind::Error);
    EXPECT_TRUE(shown_[0].Text.contains("drukark")) << shown_[0].Text.toStdString();
}

}  // namespace
