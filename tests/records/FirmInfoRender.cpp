// Draws the installation card window offscreen at 1024x768 into PNG files for looking at by eye,
// both pages, each under a strip with its title (the offscreen platform draws no frame): with the
// built-in Polish texts, and with the shipped English file plus the window section "[FrmFirmInfo]"
// a language file may carry (DRAFT below). The card holds a filled example.
// firminfo_render [folder]  (default /tmp: firminfo_<pl|en>_<dane|konfiguracja>.png)

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>

#include <cstdio>
#include <string>

#include "protocol/ZefroData.h"
#include "records/ui/FirmInfo.h"
#include "settings/LangManager.h"

namespace {

// Height of the strip above the window's picture that carries its title; the window gets kHeight
// minus this, so strip and window stacked fill the image exactly (24 + 744 = 768).
constexpr int kTitleHeight = 24;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// What the section gives the window's controls (the English texts of the language file's section).
constexpr const char* kDraftEN =
    "[FrmFirmInfo]=Installation card\r\n"
    "TbSDane=Data\r\n"
    "TbSKonfiguracja=Configuration\r\n"
    "GrBFirma=Workshop\r\n"
    "LblNazwaFirmy=Company name\r\n"
    "LblAdres=Address\r\n"
    "LblTelefon=Phone\r\n"
    "LblEmail=E-mail\r\n"
    "BtnFirmaZapisz=Save\r\n"
    "BtnFirmaOdczytaj=Read\r\n"
    "GrBSamochod=Car\r\n"
    "LblMarka=Car make\r\n"
    "LblModel=Car model\r\n"
    "LblKodVIN=VIN code\r\n"
    "LblKodSilnika=Engine code\r\n"
    "LblPrzebieg=Mileage before fitting [km]\r\n"
    "LblRok=Production year\r\n"
    "LblPojemnosc=Engine capacity [cm3]\r\n"
    "LblMoc=Power [HP]\r\n"
    "LblCylindry=Number of cylinders\r\n"
    "LblData=Installation date\r\n"
    "LblCzasWtrysku=Average injection time before fitting, engine warm [90 °C] \r\n"
    "LblCzasWtryskuUnit=[ms]\r\n"
    "LblInfDodatkowe=Additional information\r\n"
    "GrBPrzelaczanieGaz=Switching to gas\r\n"
    "LblTemp=Temperature [°C] \r\n"
    "LblRPM=Engine speed [RPM]\r\n"
    "LblWtryskiwaczeIlosc=Number of injectors\r\n"
    "LblImpulsy=RPM signal source\r\n"
    "LblPoziom=Gas level sensor type\r\n"
    "GrBPrzelaczBenzyna=Switch to petrol when\r\n"
    "LblBenzyna1=pressure lower than\r\n"
    "LblBenzyna2=bar, for\r\n"
    "LblBenzyna3=s\r\n"
    "GrBModel=Model\r\n"
    "LblMULT=Slope (MULT)\r\n"
    "LblOFFSET=Offset (OFFSET)\r\n"
    "LblSegment=Segment\r\n"
    "LblWzbogacenie=Enrichment\r\n"
    "LblA=A:\r\n"
    "LblB=B:\r\n"
    "LblC=C:\r\n"
    "LblD=D:\r\n"
    "LblTAUnit=[ms]\r\n"
    "LblTBUnit=[ms]\r\n"
    "LblTCUnit=[ms]\r\n"
    "LblTDUnit=[ms]\r\n"
    "LblAUnit=[%]\r\n"
    "LblBUnit=[%]\r\n"
    "LblCUnit=[%]\r\n"
    "LblDUnit=[%]\r\n"
    "LblDysze=Nozzle size [mm]\r\n"
    "LblCisnienieNom=Reducer pressure at idle [bar]\r\n"
    "LblReduktor=Reducer\r\n"
    "LblFiltrFL=Vapour-phase filter\r\n"
    "LblFiltrFC=Liquid-phase filter\r\n"
    "LblWtryskiwacze=Injector type\r\n"
    "BtnZapiszKarte=Save card\r\n"
    "BtnOdczytajKarte=Read card\r\n"
    "BtnPodglad=Preview\r\n"
    "BtnDrukuj=Print\r\n"
    "BtnPdf=Export to PDF...\r\n"
    "BtnAnuluj=Cancel\r\n"
    "\r\n";

// Types the example into the card by control name, so every listed name must exist: findChild
// gives null for a missing one and the call through it would crash. The configuration page is not
// typed field by field but filled from a controller record through FillConfiguration, as the
// window does for a real controller.
void Fill(TFrmFirmInfo& window) {
    const char* values[][2] = {
        {"EdtNazwaFirmy", "Auto-Gaz Kowalski s.c."},
        {"EdtAdres", "ul. Długa 5, 90-001 Łódź"},
        {"EdtTelefon", "+48 42 123 45 67"},
        {"EdtEmail", "biuro@autogaz.example.pl"},
        {"EdtMarka", "Opel"},
        {"EdtModel", "Astra H 1.6 Twinport"},
        {"EdtKodVIN", "W0L0AHL3555123456"},
        {"EdtKodSilnika", "Z16XEP"},
        {"EdtPrzebieg", "123000"},
        {"EdtDysze", "2,2"},
        {"EdtCisnienieNom", "1,1"},
        {"EdtReduktor", "ZRV ORION"},
        {"EdtFiltrFL", "F-781"},
        {"EdtFiltrFC", "FL-12"},
    };
    // Each row splits into control name and text; fromUtf8 is needed because the example texts
    // carry Polish letters.
    for (const auto& [key, text] : values)
        window.findChild<QLineEdit*>(key)->setText(QString::fromUtf8(text));
    window.findChild<QSpinBox*>("EdtRok")->setValue(2005);
    window.findChild<QDateEdit*>("DtPData")->setDate(QDate(2026, 12, 13));
    window.findChild<QPlainTextEdit*>("MemInfDodatkowe")
        ->setPlainText(QString::fromUtf8("Zawór wymieniony.\nNastępny przegląd po 15 000 km."));
    // A default record with only the fields the configuration page shows set; they are raw
    // controller values that FillConfiguration turns into the page's texts.
    TZefroData record;
    record.FirmwareVersion = 0x30;
    record.InjSW = 4;
    record.InjTypeName = 2;
    record.T = 100;
    record.RPM = 18700;
    record.RPMsource = 0;
    record.ReserveType = 1;
    record.LowPT = 57;
    record.LowPD = 15;
    record.Power = 77;
    record.EngineCubicCapacity = 1598;
    record.IdleHotTb = 524;
    record.Mult = 1.26;
    record.Offset = 0.5;
    record.P1 = 3, record.P2 = 6, record.P3 = 10, record.P4 = 15;
    record.E1 = 5, record.E2 = 3, record.E3 = 0, record.E4 = -2;
    window.FillConfiguration(record);
}

// Builds a new window on each call, so the second call sees the English data loaded in main
// between the two calls. It saves one PNG per tab page into folder and returns false at the first
// image that fails to save, leaving the later page unwritten.
bool Render(const QString& folder, const char* language) {
    TFrmFirmInfo window;
    // Points the workshop data at a file that does not exist, so nothing from a settings file on
    // this machine ends up in the pictures.
    window.WorkshopFile = [] { return std::string("/nonexistent/settings.INI"); };
    // The window is sized to the image's height minus the title strip, so strip and window
    // together are exactly kWidth x kHeight.
    window.resize(kWidth, kHeight - kTitleHeight);
    // Shown before Fill, so whatever showing loads (workshop data, a controller's configuration)
    // is overwritten by the example afterwards.
    window.show();
    Fill(window);
    auto* pages = window.findChild<QTabWidget*>("PgCFirmInfo");
    const char* names[] = {"dane", "konfiguracja"};
    for (int page = 0; page < 2; ++page) {
        pages->setCurrentIndex(page);
        // Lets the tab switch be laid out and painted before grab(), so the picture shows the page
        // just selected.
        QApplication::processEvents();
        const QPixmap body = window.grab();
        // RGB32 has no alpha, so the background fill is opaque; the title goes into the top
        // kTitleHeight pixels and the window's picture below them.
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(QColor(0xD8, 0xDE, 0xE8));
        QPainter painter(&image);
        painter.drawText(QRect(6, 0, kWidth - 6, kTitleHeight), Qt::AlignVCenter, window.windowTitle());
        painter.drawPixmap(0, kTitleHeight, body);
        painter.end();
        // For example the second page in English goes to <folder>/firminfo_en_konfiguracja.png.
        const QString path = folder + "/firminfo_" + language + "_" + names[page] + ".png";
        if (!image.save(path)) return false;
        std::printf("%s (window %dx%d)\n", path.toLocal8Bit().constData(), body.width(), body.height());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Picks the offscreen platform unless one is already set, so the tool runs without a display;
    // it has to happen before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    // ZEFRO_LANG_DIR is a string macro from the build; it is also glued to the file name below.
    LM().LangFolder = ZEFRO_LANG_DIR;
    if (!Render(folder, "pl")) return 1;
    QFile file(QStringLiteral(ZEFRO_LANG_DIR "/_EN.lang"));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    QByteArray text = file.readAll();
    // Puts the draft window section in front of the file's [Strings] section in memory only; the
    // shipped file on disk is not changed.
    text.insert(text.indexOf("[Strings]"), kDraftEN);
    // Loads the joined text as the EN language; if that fails the tool ends with 1 before any
    // English picture is drawn.
    if (!LM().LoadLanguageData("EN", "_EN.lang", std::string_view(text.constData(), text.size()))) return 1;
    return Render(folder, "en") ? 0 : 1;
}
