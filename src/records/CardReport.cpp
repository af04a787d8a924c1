/*
 * Paints the installation card onto a report canvas with QPainter and builds the TReport that
 * preview, printing and PDF export share. TCardPainter keeps one vertical cursor y_ in millimetres
 * from the content's top. Workshop, Title, General, Parts, Settings, Model and NotesBlock each
 * paint below the previous section and advance y_, so PaintCardReport must call them in that
 * order. Every value painted is recorded with its key, its shown text and its device rectangle,
 * and Take hands that list back. The card is a key-to-text map; the workshop data comes from its
 * "Company/..." keys when the card window gives no field of its own.
 */
#include "records/CardReport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "settings/LangText.h"

namespace records {

namespace {

// Passes the language key and its built-in Polish text to lang::Text and converts the result to a
// QString.
QString T(const char* key, const char* polish) { return QString::fromStdString(lang::Text(key, polish)); }

// A key the card lacks gives an empty QString.
QString Field(const TCard& card, const std::string& key) {
    const auto it = card.find(key);
    return it == card.end() ? QString() : QString::fromStdString(it->second);
}

// The workshop's fields: the card window's, else the workshop data kept in the settings.
QString WorkshopField(const TCard& card, const std::string& key, const std::string& companyKey) {
    // The card's own key wins whenever it is present, even with an empty value; only an absent key
    // falls back to the "Company/" entry.
    return card.count(key) ? Field(card, key) : Field(card, "Company/" + companyKey);
}

// The notes: "MemIle" lines of "MemStr%d"; without a count, the lines as far as they go.
QStringList Notes(const TCard& card) {
    // Example: "MemIle" "3" prints MemStr0 to MemStr2, with absent ones empty. With no "MemIle",
    // or one that is not a number, lines are taken until the first missing MemStr<i>. A negative
    // count gives no lines.
    QStringList lines;
    bool counted = false;
    const int count = Field(card, "MemIle").trimmed().toInt(&counted);
    for (int i = 0; counted ? i < count : card.count("MemStr" + std::to_string(i)) > 0; ++i)
        lines << Field(card, "MemStr" + std::to_string(i));
    return lines;
}

enum class EStyle { Body, Sub, Heading, Title };

// One field: caption, the card's key and the unit printed after the value (may be empty).
struct TRow {
    const char* CaptionKey;
    const char* Caption;
    const char* Key;
    const char* Unit;
};

// A value with a unit keeps this much room before its unit, so the unit stands in one column.
constexpr double kUnitValueMm = 22.0;
constexpr double kRowMm = 4.9;
constexpr double kGapMm = 2.2;
constexpr double kColumnGapMm = 6.0;

// Lays the card out from top to bottom; positions in millimetres from the content's top left.
class TCardPainter {
public:
    TCardPainter(TReportCanvas& canvas, const TCard& card) : c_(canvas), p_(canvas.Painter), card_(card) {
        widthMm_ = canvas.Content.width() / canvas.DotsPerMm;
        heightMm_ = canvas.Content.height() / canvas.DotsPerMm;
        p_.setPen(Qt::black);
    }

    std::vector<TPrintedValue> Take() { return std::move(values_); }

    // Title is 14 pt and Heading 11 pt, both bold; Body and Sub are 9.5 pt, and Sub is italic.
    QFont Font(EStyle style) const {
        QFont font(QStringLiteral("Arial"));
        font.setStyleHint(QFont::SansSerif);
        // No ligatures: "fi" stays two letters for a search in the PDF file.
        font.setStyleStrategy(QFont::PreferNoShaping);
        font.setPointSizeF(style == EStyle::Title ? 14.0 : style == EStyle::Heading ? 11.0 : 9.5);
        font.setBold(style == EStyle::Title || style == EStyle::Heading);
        font.setItalic(style == EStyle::Sub);
        return font;
    }

    double WidthMm(const QString& text, EStyle style = EStyle::Body) const {
        // Measures with the painter's device, so widths match what is drawn on a printer, PDF or
        // image, then converts dots to millimetres.
        return QFontMetricsF(Font(style), p_.device()).horizontalAdvance(text) / c_.DotsPerMm;
    }

    QRectF Rect(double x, double y, double w, double h) const {
        // Converts millimetres to device units and offsets by the content rectangle's top left.
        return QRectF(c_.Content.left() + c_.Mm(x), c_.Content.top() + c_.Mm(y), c_.Mm(w), c_.Mm(h));
    }

    // A caption at x on the current row; returns where it ends.
    double Caption(double x, const QString& text, EStyle style = EStyle::Body, double rowMm = kRowMm) {
        p_.setFont(Font(style));
        // The caption may use the rest of the row's width. The returned end assumes the caption is
        // drawn in full.
        p_.drawText(Rect(x, y_, widthMm_ - x, rowMm), Qt::AlignLeft | Qt::AlignVCenter, text);
        return x + WidthMm(text, style);
    }

    // A value in [x, x + w) of the current row: a text too wide is set smaller, then shortened.
    void Value(double x, double w, const std::string& key, const QString& text) {
        // Example: with room for 100 dots and a 200-dot text, the ratio is 0.475 and the size 9.5
        // × 0.475 ≈ 4.5 pt, which is raised to the 6.5 pt floor. Text still too wide is then
        // elided with "…".
        QFont font = Font(EStyle::Body);
        const double room = c_.Mm(w);
        QFontMetricsF metrics(font, p_.device());
        if (metrics.horizontalAdvance(text) > room) {
            // Hinted glyphs do not shrink in proportion: a little more than the ratio.
            const double ratio = 0.95 * room / metrics.horizontalAdvance(text);
            font.setPointSizeF(std::max(6.5, font.pointSizeF() * ratio));
            metrics = QFontMetricsF(font, p_.device());
        }
        const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
        const QRectF rect = Rect(x, y_, w, kRowMm);
        p_.setFont(font);
        p_.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        // Records the key, the text as actually shown (possibly elided) and its rectangle for the
        // caller.
        values_.push_back({key, shown, rect});
    }

    // A caption, its value and unit in the column [x, end); the values of a column start at
    // valueX.
    void Row(double x, double valueX, double end, const TRow& row, const QString& text) {
        Caption(x, T(row.CaptionKey, row.Caption));
        if (row.Unit && *row.Unit) {
            // With a unit, the value box is at most kUnitValueMm wide, so units in a column line
            // up.
            const double w = std::min(kUnitValueMm, end - valueX);
            Value(valueX, w, row.Key, text);
            // The unit starts after the larger of the box and the text's body-size width, the
            // latter capped at the column end, plus 1 mm. Example: valueX 40, end 90, a 10 mm text
            // gives w 22 and the unit at 63; a 30 mm text puts the unit at 71.
            const double after = valueX + std::max(w, std::min(WidthMm(text), end - valueX)) + 1.0;
            Caption(after, UnitText(row.Unit));
        } else {
            Value(valueX, end - valueX, row.Key, text);
        }
    }

    // Rows in a column [x, end) one under the other, values lined up after the widest caption.
    double Column(double x, double end, std::initializer_list<TRow> rows, double top) {
        // Values start 2 mm after the widest translated caption. end - 10 keeps at least 10 mm for
        // the value when a caption is very long.
        double captions = 0;
        for (const TRow& row : rows) captions = std::max(captions, WidthMm(T(row.CaptionKey, row.Caption)));
        const double valueX = std::min(x + captions + 2.0, end - 10.0);
        // The column starts at top, not at the current y_, so two columns can share a top. The
        // returned y_ lies just under the last row.
        y_ = top;
        for (const TRow& row : rows) {
            Row(x, valueX, end, row, Field(card_, row.Key));
            y_ += kRowMm;
        }
        return y_;
    }

    // Two columns side by side from the current row; continues under the longer one.
    void Columns(std::initializer_list<TRow> left, std::initializer_list<TRow> right) {
        const double top = y_;
        // Each half is half of the width left after the 6 mm gap between the columns.
        const double half = (widthMm_ - kColumnGapMm) / 2;
        const double leftEnd = Column(0, half, left, top);
        const double rightEnd = Column(half + kColumnGapMm, widthMm_, right, top);
        y_ = std::max(leftEnd, rightEnd);
    }

    void Heading(const QString& text, EStyle style = EStyle::Heading) {
        // A Heading-style line gets 1 mm more height than a body row; Sub headings use a plain
        // row.
        const double row = style == EStyle::Heading ? kRowMm + 1.0 : kRowMm;
        Caption(0, text, style, row);
        y_ += row;
    }

    void Gap() { y_ += kGapMm; }

    // Units printed as they stand, except those the language names: horse-power and seconds.
    QString UnitText(const char* unit) const {
        // Only "[KM]" and "[s]" are translated. The built-in defaults carry a leading blank, which
        // trimmed() removes before the brackets are added.
        const QString text = QString::fromUtf8(unit);
        if (text == QStringLiteral("[KM]"))
            return QStringLiteral("[%1]").arg(T("strUnitHP", " KM").trimmed());
        if (text == QStringLiteral("[s]"))
            return QStringLiteral("[%1]").arg(T("strUnitSecShort", " s").trimmed());
        return text;
    }

    void Workshop(const QDate& today) {
        const double top = y_;
        // clang-format off
        const TRow rows[] = {
            {"strKrtFirmName", "Nazwa firmy:", "EdtNazwaFirmy", ""},
            {"strKrtAddress",  "Adres:",       "EdtAdres",      ""},
            {"strKrtPhone",    "Telefon:",     "EdtTelefon",    ""},
            {"strKrtEmail",    "E-mail:",      "EdtEmail",      ""},
        };
        // Company keys, index-aligned with rows, used when the card has no field of its own.
        const char* company[] = {"Name", "Adress", "Phone", "Email"};
        // clang-format on
        double captions = 0;
        for (const TRow& row : rows) captions = std::max(captions, WidthMm(T(row.CaptionKey, row.Caption)));
        // The date is measured first, because the workshop values must stop dateWidth plus a
        // column gap short of the right edge.
        const QString date = ReportLocale().toString(today, QStringLiteral("d MMMM yyyy"));
        const double dateWidth = WidthMm(date) + 1.0;
        const double end = widthMm_ - dateWidth - kColumnGapMm;
        for (size_t i = 0; i < std::size(rows); ++i) {
            Caption(0, T(rows[i].CaptionKey, rows[i].Caption));
            // Value width is whatever remains between the value start and end.
            Value(captions + 2.0, end - captions - 2.0, rows[i].Key,
                  WorkshopField(card_, rows[i].Key, company[i]));
            y_ += kRowMm;
        }
        const double bottom = y_;
        // The date is painted on the first workshop row at the right edge, then the cursor goes
        // back under the four rows.
        y_ = top;
        Value(widthMm_ - dateWidth, dateWidth, "Today", date);
        y_ = bottom;
    }

    void Title() {
        y_ += 3.0;
        p_.setFont(Font(EStyle::Title));
        // The 9 mm title box starts 3 mm below the workshop block; a 0.3 mm rule follows it, with
        // 2 mm below.
        p_.drawText(Rect(0, y_, widthMm_, 9.0), Qt::AlignCenter,
                    T("strKrtTitle", "Karta montażu sekwencyjnego wtrysku gazu"));
        y_ += 9.0;
        p_.setPen(QPen(Qt::black, c_.Mm(0.3)));
        p_.drawLine(Rect(0, y_, widthMm_, 0).topLeft(), Rect(0, y_, widthMm_, 0).topRight());
        y_ += 2.0;
    }

    void General() {
        Heading(T("strKrtGeneral", "Informacje ogólne"));
        const TRow date{"strKrtDate", "Data montażu:", "CmbData.Date", ""};
        const std::string stored = Field(card_, date.Key).toStdString();
        const QDate installed = CardInstallationDate(stored);
        // A recognised date is printed as dd-MM-yyyy; otherwise the stored text is printed as it
        // stands, trimmed.
        const QString dateText = installed.isValid() ? installed.toString(QStringLiteral("dd-MM-yyyy"))
                                                     : QString::fromStdString(stored).trimmed();
        // clang-format off
        const TRow rows[] = {
            {"strKrtMake",  "Marka samochodu:",         "EdtMarka", ""},
            {"strKrtModel", "Model samochodu/silnika:", "EdtModel", ""},
        };
        // clang-format on
        double captions = WidthMm(T(date.CaptionKey, date.Caption));
        // The date row and the make and model rows share one value column, set by the widest of
        // their three captions.
        for (const TRow& row : rows) captions = std::max(captions, WidthMm(T(row.CaptionKey, row.Caption)));
        Row(0, captions + 2.0, widthMm_, date, dateText);
        y_ += kRowMm;
        for (const TRow& row : rows) {
            Row(0, captions + 2.0, widthMm_, row, Field(card_, row.Key));
            y_ += kRowMm;
        }
        Gap();
        Heading(T("strKrtEngine", "Dane silnika:"), EStyle::Sub);
        // clang-format off
        // (The codes in the left column with its short captions: a VIN needs the room.)
        Columns({{"strKrtYear",       "Rok produkcji:",           "EdtRok",        ""},
                 {"strKrtVin",        "Kod VIN:",                 "EdtKodVIN",     ""},
                 {"strKrtEngineCode", "Kod silnika:",             "EdtKodSilnika", ""}},
                {{"strKrtMileage",    "Przebieg przed montażem:", "EdtPrzebieg",   "[km]"},
                 {"strKrtCapacity",   "Pojemność:",               "EdtPojemnosc",  ""},
                 {"strKrtCylinders",  "Ilość cylindrów:",         "EdtCylindry",   ""},
                 {"strKrtPower",      "Moc:",                     "EdtMoc",        "[KM]"}});
        // clang-format on
        const TRow time{
            "strKrtInjTime",
            "Średni czas wtrysku przed montażem dla rozgrzanego silnika [90 °C] :", "EdtCzasWtrysku", "[ms]"};
        // The long injection-time caption gets its own row. Its value start is capped so a 22 mm
        // value and its unit still fit with 10 mm to spare.
        const double captionEnd = WidthMm(T(time.CaptionKey, time.Caption));
        Row(0, std::min(captionEnd + 2.0, widthMm_ - kUnitValueMm - 10.0), widthMm_, time,
            Field(card_, time.Key));
        y_ += kRowMm;
    }

    void Parts() {
        Gap();
        Heading(T("strKrtParts", "Elementy systemu:"));
        // clang-format off
        Column(0, widthMm_, {{"strKrtReducer",  "Reduktor:",                      "EdtReduktor",     ""},
                             {"strKrtPressure", "Ciśnienie nominalne reduktora:", "EdtCisnienieNom", "[bar]"},
                             {"strKrtFilterFL", "Filtr fazy lotnej:",             "EdtFiltrFL",      ""},
                             {"strKrtFilterFC", "Filtr fazy ciekłej:",            "EdtFiltrFC",      ""}}, y_);
        // clang-format on
    }

    void Settings() {
        Gap();
        Heading(T("strKrtSettings", "Ustawienia systemu wtrysku gazu"));
        Heading(T("strKrtConfig", "Konfiguracja:"), EStyle::Heading);
        Heading(T("strKrtSwitchGas", "Przełączanie na gaz"), EStyle::Sub);
        // clang-format off
        Columns({{"strKrtTemp", "Temperatura:", "EdtTemp", "[°C]"}},
                {{"strKrtRpm",  "Obroty:",      "EdtRPM",  "[RPM]"}});
        // Starts at the cursor left under the temperature and RPM row.
        Column(0, widthMm_, {{"strKrtInjectors", "Ilość wtryskiwaczy:",         "EdtWtryskiwaczeIlosc", ""},
                             {"strKrtPulses",    "Źródło impulsów:",            "EdtImpulsy",           ""},
                             {"strKrtInjType",   "Typ wtryskiwaczy:",           "EdtWtryskiwacze",      ""},
                             {"strKrtLevel",     "Typ czujnika poziomu gazu:",  "EdtPoziom",            ""},
                             {"strKrtNozzles",   "Rozmiar dysz:",               "EdtDysze",             "[mm]"}}, y_);
        // clang-format on
        // "Przełącz na benzynę gdy: ciśnienie mniejsze niż ... [bar] przez ... [s]"
        double x = Caption(0, T("strKrtSwitchPetrol", "Przełącz na benzynę gdy:")) + 2.0;
        x = Caption(x, T("strKrtPressBelow", "ciśnienie mniejsze niż")) + 2.0;
        // Each petrol-switch value gets a 14 mm box, and the text after it starts 1 mm past the
        // box.
        Value(x, 14.0, "EdtBenzyna1", Field(card_, "EdtBenzyna1"));
        x = Caption(x + 15.0, QStringLiteral("[bar]")) + 2.0;
        x = Caption(x, T("strKrtFor", "przez")) + 2.0;
        Value(x, 14.0, "EdtBenzyna2", Field(card_, "EdtBenzyna2"));
        Caption(x + 15.0, UnitText("[s]"));
        y_ += kRowMm;
    }

    void Model() {
        Gap();
        Heading(T("strKrtModelHdr", "Model:"));
        const double top = y_;
        // Same split as Columns, but the right side is a segment table rather than a column of
        // rows.
        const double half = (widthMm_ - kColumnGapMm) / 2;
        // clang-format off
        Column(0, half, {{"strKrtMult",   "Nachylenie (Mult):",     "EdtMULT",   ""},
                         {"strKrtOffset", "Przesunięcie (Offset):", "EdtOFFSET", ""}}, top);
        // clang-format on
        // The four segments: times in ms and enrichments in %.
        const double x = half + kColumnGapMm;
        const double times = x + 8.0;
        // The enrichment column starts at least 30 mm after the times, more when the translated
        // "Czasy:" is wider.
        const double enrich = times + std::max(30.0, WidthMm(T("strKrtTimes", "Czasy:")) + 4.0);
        // The segment table starts level with the Mult/Offset column. Its header and four rows are
        // longer than the left column's two, so the cursor ends under the table.
        y_ = top;
        Caption(times, T("strKrtTimes", "Czasy:"));
        Caption(enrich, T("strKrtEnrich", "Wzbogacenia:"));
        y_ += kRowMm;
        const char* segments[] = {"A", "B", "C", "D"};
        for (const char* segment : segments) {
            Caption(x, QString::fromLatin1(segment) + QStringLiteral(":"));
            // Segment times use keys EdtTA to EdtTD, and enrichments use EdtA to EdtD.
            const std::string time = std::string("EdtT") + segment;
            const std::string rich = std::string("Edt") + segment;
            Value(times, 16.0, time, Field(card_, time));
            Caption(times + 17.0, QStringLiteral("[ms]"));
            Value(enrich, 16.0, rich, Field(card_, rich));
            Caption(enrich + 17.0, QStringLiteral("%"));
            y_ += kRowMm;
        }
    }

    // The notes under their heading; lines that do not fit go on to the next page (on a printer)
    // or are left off (on an image).
    void NotesBlock() {
        Gap();
        Heading(T("strKrtNotes", "Informacje dodatkowe:"));
        const QFont font = Font(EStyle::Body);
        p_.setFont(font);
        const QFontMetricsF metrics(font, p_.device());
        const QStringList lines = Notes(card_);
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            // A wrapped line's height is measured against the full content width and is at least
            // one row high.
            const QRectF room = Rect(0, 0, widthMm_, heightMm_);
            const double high =
                std::max(c_.Mm(kRowMm), metrics.boundingRect(room, Qt::TextWordWrap, line).height());
            if (y_ + high / c_.DotsPerMm > heightMm_) {
                // Without a NewPage callback, or when it returns false, painting stops, and the
                // remaining lines are neither drawn nor recorded.
                if (!c_.NewPage || !c_.NewPage()) return;
                y_ = 0;
                // The font is set again once the new page has started, before the next line is
                // drawn.
                p_.setFont(font);
            }
            const QRectF rect = Rect(0, y_, widthMm_, high / c_.DotsPerMm);
            p_.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, line);
            // Keys follow the line's index in the notes list, matching the MemStr<i> keys read by
            // Notes.
            values_.push_back({"MemStr" + std::to_string(i), line, rect});
            y_ += high / c_.DotsPerMm;
        }
    }

private:
    // The canvas and the card are held by reference, so both must outlive the painter.
    TReportCanvas& c_;
    QPainter& p_;
    const TCard& card_;
    // widthMm_ and heightMm_ are the content rectangle's size in millimetres, fixed in the
    // constructor.
    double widthMm_ = 0;
    double heightMm_ = 0;
    double y_ = 0;
    std::vector<TPrintedValue> values_;
};

// The base of a file name: the registration number, else the VIN, else make and model.
QString CardFileBase(const TCard& card) {
    // Tries the registration number, then the VIN; the first non-empty one, after SafeFileName and
    // simplified(), is the name.
    for (const char* key : {"EdtNrRejestracyjny", "EdtKodVIN"}) {
        const QString value = SafeFileName(Field(card, key)).simplified();
        if (!value.isEmpty()) return value;
    }
    const QString car = SafeFileName(Field(card, "EdtMarka").trimmed() + QStringLiteral(" ") +
                                     Field(card, "EdtModel").trimmed())
                            .simplified();
    // Example: make "Opel" with an empty model gives "Opel". With every key empty, the translated
    // word for "card" is used.
    return car.isEmpty() ? T("strKrtFile", "karta") : car;
}

}  // namespace

QDate CardInstallationDate(const std::string& stored) {
    // An empty or blank text gives a null QDate.
    const QString text = QString::fromStdString(stored).trimmed();
    if (text.isEmpty()) return {};
    // The card window hands over year-month-day; a card file holds the system's short date.
    if (const QDate iso = QDate::fromString(text, Qt::ISODate); iso.isValid()) return iso;
    for (const QLocale& locale : {QLocale::system(), QLocale()}) {
        QDate date = locale.toDate(text, QLocale::ShortFormat);
        // The system locale's short format is tried before the default QLocale's. A parsed year
        // before 1960, such as 1924 from a two-digit year, is moved a century on to 2024.
        if (date.isValid()) return date.year() < 1960 ? date.addYears(100) : date;
    }
    // Last come fixed day-first and year-first patterns; a text none of them accepts gives a null
    // QDate.
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "dd-MM-yyyy", "d-M-yyyy", "dd/MM/yyyy", "d/M/yyyy",
                               "yyyy.MM.dd", "yyyy/MM/dd"}) {
        const QDate date = QDate::fromString(text, QString::fromLatin1(format));
        if (date.isValid()) return date;
    }
    return {};
}

std::vector<TPrintedValue> PaintCardReport(TReportCanvas& canvas, const TCard& card, const QDate& today) {
    // The section calls must keep this order, because each one starts at the cursor the previous
    // one left.
    TCardPainter painter(canvas, card);
    painter.Workshop(today);
    painter.Title();
    painter.General();
    painter.Parts();
    painter.Settings();
    painter.Model();
    painter.NotesBlock();
    return painter.Take();
}

QString CardPdfFileName(const TCard& card, const QDate& today) {
    // The name takes the form "<base>_yyyy-MM-dd.pdf", using the given day in ISO form.
    return CardFileBase(card) + QStringLiteral("_") + today.toString(Qt::ISODate) + QStringLiteral(".pdf");
}

TReport CardReport(const TCard& card, const QDate& today) {
    TReport report;
    report.Layout = A4Layout(QPageLayout::Portrait, 20.0);
    report.DocumentName = T("strKrtTitle", "Karta montażu sekwencyjnego wtrysku gazu");
    report.PdfFileName = CardPdfFileName(card, today);
    // The lambda captures the card and day by value, so painting can run later, once per page
    // render, without the caller's objects.
    report.Paint = [card, today](TReportCanvas& canvas) { PaintCardReport(canvas, card, today); };
    return report;
}

// These three entry points build the same report and differ only in the routine they hand it to.
void PreviewCardReport(const TCard& card, QWidget* parent) { PreviewReport(CardReport(card), parent); }

void PrintCardReport(const TCard& card, QWidget* parent) { PrintReport(CardReport(card), parent); }

bool ExportCardReportPdf(const TCard& card, QWidget* parent) {
    // Returns whatever ExportReportPdf reports.
    return ExportReportPdf(CardReport(card), parent);
}

}  // namespace records
