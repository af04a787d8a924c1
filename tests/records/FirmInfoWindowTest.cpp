// The installation card window offscreen: a new card's texts, who may type where, the production
// year's spinner, a card saved and read back through the window, broken card files told once and
// survived, the workshop data in the settings file, the configuration page filled from the
// controller, and the card handed to the printed report.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestApp.h"
#include "protocol/ZefroData.h"
#include "records/CardFile.h"
#include "records/ui/FirmInfo.h"
#include "settings/AtomicFile.h"
#include "settings/IniFile.h"
#include "widgets/Dialogs.h"

namespace {

namespace fs = std::filesystem;
using dialogs::EDialogKind;
using dialogs::EModalResult;
using dialogs::TDialogRequest;

// Look the window's controls up by object name; the card fields' keys are the same names, which
// lets the tests walk CardFields() and find each control.
QLineEdit* Edit(QWidget& window, const char* name) { return window.findChild<QLineEdit*>(name); }
QSpinBox* Year(QWidget& window) { return window.findChild<QSpinBox*>("EdtRok"); }
QPlainTextEdit* Notes(QWidget& window) { return window.findChild<QPlainTextEdit*>("MemInfDodatkowe"); }

// Each test gets its own temporary folder and a dialog answerer that records every request and
// answers Ok, so a test can count the messages the window would have shown without any dialog
// blocking.
class CardWindow : public ::testing::Test {
protected:
    // Creates the shared application once for the suite; widgets cannot be built before it exists.
    static void SetUpTestSuite() { testsupport::App("records_window_tests"); }
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, hence the mutable string passed by
        // data(); it returns null on failure, which ASSERT_TRUE catches.
        std::string pattern = (fs::temp_directory_path() / "zefro-cardwin-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder_ = pattern;
        settingsFile_ = folder_ / "zefrocfg.INI";
        dialogs::SetDialogAnswerer([this](const TDialogRequest& r) {
            shown_.push_back(r);
            return EModalResult::Ok;
        });
    }
    void TearDown() override {
        // Clears the answerer so nothing later calls into this fixture through the captured this
        // after it is gone.
        dialogs::SetDialogAnswerer({});
        std::error_code ec;
        // The error_code overload keeps a failing removal from throwing during teardown.
        fs::remove_all(folder_, ec);
    }
    // A window of zefrocfg (or Oxel) whose workshop data lives in the test's settings file and
    // whose card dialogs answer with the given file.
    std::unique_ptr<TFrmFirmInfo> Window(bool oxel = false, QWidget* main = nullptr) {
        // The lambdas capture this and read settingsFile_ and cardPath_ on every call, so a test
        // may change those paths after the window exists, as the workshop test does to make saving
        // fail.
        auto window = std::make_unique<TFrmFirmInfo>(main, oxel);
        window->WorkshopFile = [this] { return settingsFile_.string(); };
        window->ChooseCardSavePath = [this] { return QString::fromStdString(cardPath_.string()); };
        window->ChooseCardOpenPath = [this] { return QString::fromStdString(cardPath_.string()); };
        return window;
    }
    void WriteCardFile(const std::string& bytes) {
        ASSERT_TRUE(settings::WriteFileAtomically(cardPath_, bytes));
    }

    fs::path folder_;
    fs::path settingsFile_;
    // Defaults to a name in the system temp folder; tests that save or read a card point it into
    // folder_ first.
    fs::path cardPath_ = fs::temp_directory_path() / "unset.dkm";
    std::vector<TDialogRequest> shown_;
};

TEST_F(CardWindow, ANewCardShowsItsInitialTextsAndTheReadOnlyFieldsOfEachProgram) {
    // Read-only in zefrocfg: the four engine values and the controller's settings; Oxel lets the
    // engine values be typed but not the injector type.
    const std::set<std::string> cfgReadOnly = {"EdtMoc",
                                               "EdtCylindry",
                                               "EdtPojemnosc",
                                               "EdtCzasWtrysku",
                                               "EdtTemp",
                                               "EdtRPM",
                                               "EdtWtryskiwaczeIlosc",
                                               "EdtImpulsy",
                                               "EdtPoziom",
                                               "EdtBenzyna1",
                                               "EdtBenzyna2",
                                               "EdtMULT",
                                               "EdtOFFSET",
                                               "EdtTA",
                                               "EdtTB",
                                               "EdtTC",
                                               "EdtTD",
                                               "EdtA",
                                               "EdtB",
                                               "EdtC",
                                               "EdtD"};
    // Both programs are checked over the card's whole field list; EdtRok is skipped because it is
    // a spin box, not a line edit.
    for (const bool oxel : {false, true}) {
        auto window = Window(oxel);
        for (const records::TCardField& field : records::CardFields()) {
            if (field.Key == std::string("EdtRok")) continue;
            QLineEdit* edit = Edit(*window, field.Key);
            ASSERT_TRUE(edit) << field.Key;
            // In Oxel a field is read-only only when it is in the zefrocfg set and also on the
            // configuration page, or when it is the injector type; in zefrocfg membership of the
            // set alone decides.
            const bool readOnly = oxel
                                      ? (cfgReadOnly.count(field.Key) && field.Page == records::PageConfig) ||
                                            field.Key == std::string("EdtWtryskiwacze")
                                      : cfgReadOnly.count(field.Key) > 0;
            EXPECT_EQ(edit->isReadOnly(), readOnly) << field.Key << (oxel ? " in Oxel" : " in zefrocfg");
            // A new card is empty everywhere except the cylinder count, which starts at 4.
            EXPECT_EQ(edit->text(), field.Key == std::string("EdtCylindry") ? "4" : "") << field.Key;
        }
    }
    auto window = Window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Karta montażu"));
    EXPECT_EQ(Year(*window)->value(), 2000);
    EXPECT_EQ(window->findChild<QDateEdit*>("DtPData")->date(), QDate::currentDate());
    EXPECT_TRUE(Notes(*window)->toPlainText().isEmpty());
    EXPECT_EQ(Edit(*window, "EdtKodVIN")->maxLength(), 17);
}

TEST_F(CardWindow, TheYearSpinnerRunsFrom1960ToTheCurrentYearAndShowsNoYearEmpty) {
    auto window = Window();
    QSpinBox* year = Year(*window);
    EXPECT_EQ(year->maximum(), QDate::currentDate().year());
    year->setValue(QDate::currentDate().year() + 1);
    EXPECT_EQ(year->value(), QDate::currentDate().year());
    year->setValue(1960);
    EXPECT_EQ(window->Card().Value("EdtRok"), "1960");
    // Below 1960 the spinner clamps to its minimum, which stands for no year: Card() then reports
    // an empty value and the spinner shows blank text.
    year->setValue(1959);
    EXPECT_EQ(year->value(), year->minimum());
    EXPECT_EQ(window->Card().Value("EdtRok"), "");
    EXPECT_TRUE(year->text().trimmed().isEmpty());
}

TEST_F(CardWindow, ACardSavedAndReadBackRestoresEveryFieldTheDateAndAppendsTheNotes) {
    cardPath_ = folder_ / "karta.dkm";
    auto window = Window();
    int n = 0;
    // Every line edit gets a distinct text starting with a non-ASCII letter, cut to the field's
    // Length, so a round trip that lost the encoding, the order or the length would show as
    // unequal values.
    for (const records::TCardField& field : records::CardFields())
        if (QLineEdit* edit = Edit(*window, field.Key))
            edit->setText(QString::fromUtf8("ł%1").arg(n++).left(field.Length));
    Year(*window)->setValue(2004);
    window->findChild<QDateEdit*>("DtPData")->setDate(QDate(2026, 2, 28));
    // An empty middle line and leading spaces check that notes keep blank lines and indentation
    // through the file.
    Notes(*window)->setPlainText(QStringLiteral("pierwsza\n\n  trzecia"));
    window->findChild<QPushButton*>("BtnZapiszKarte")->click();
    ASSERT_TRUE(fs::exists(cardPath_));
    const records::TCardData saved = window->Card();

    auto other = Window();
    // The second window already holds a note; reading appends the card's notes after it rather
    // than replacing it, as the expected list shows.
    Notes(*other)->setPlainText(QStringLiteral("już była"));
    other->findChild<QPushButton*>("BtnOdczytajKarte")->click();
    records::TCardData read = other->Card();
    EXPECT_EQ(read.Values, saved.Values);
    EXPECT_EQ(read.Date, (records::TCardDate{2026, 2, 28}));
    EXPECT_EQ(read.Notes, (std::vector<std::string>{"już była", "pierwsza", "", "  trzecia"}));
    EXPECT_TRUE(shown_.empty());

    // The printed card gets the same texts, the date in one form and the notes line by line.
    const auto report = other->ReportCard();
    EXPECT_EQ(report.at("EdtMarka"), saved.Value("EdtMarka"));
    // The report takes the date as yyyy-MM-dd, MemIle as the note count (one note already there
    // plus three read gives 4) and MemStrN as line N counted from 0, so MemStr3 is the fourth
    // line.
    EXPECT_EQ(report.at("CmbData.Date"), "2026-02-28");
    EXPECT_EQ(report.at("MemIle"), "4");
    EXPECT_EQ(report.at("MemStr3"), "  trzecia");
}

TEST_F(CardWindow, BrokenCardFilesFillWhatTheyCanAndTellWhatDidNotFitOnce) {
    cardPath_ = folder_ / "zla.dkm";
    // One file with several faults: an unknown section, a 40-character VIN against a 17 limit, a
    // year below the spinner's range, six digits for a field that keeps five, and 500 notes
    // announced with one given. Each is cut or dropped, and all are named in one warning.
    WriteCardFile("[Inne]\r\nX=1\r\n[Page]\r\nEdtMarka=Opel\r\nEdtKodVIN=" + std::string(40, 'W') +
                  "\r\nEdtRok=1850\r\nEdtA=123456\r\nMemIle=500\r\nMemStr0=a\r\n");
    auto window = Window();
    Edit(*window, "EdtModel")->setText(QStringLiteral("stary"));
    ASSERT_TRUE(window->ReadCard(QString::fromStdString(cardPath_.string())));
    EXPECT_EQ(Edit(*window, "EdtMarka")->text(), QStringLiteral("Opel"));
    EXPECT_EQ(Edit(*window, "EdtModel")->text(), QString());  // missing: empty
    EXPECT_EQ(Edit(*window, "EdtCylindry")->text(), QString());
    EXPECT_EQ(Edit(*window, "EdtKodVIN")->text(), QString(17, 'W'));
    EXPECT_EQ(Edit(*window, "EdtA")->text(), QStringLiteral("12345"));
    EXPECT_EQ(window->Card().Value("EdtRok"), "");
    EXPECT_EQ(window->findChild<QDateEdit*>("DtPData")->date(), QDate(1996, 1, 1));
    // Notes are filled up to MaxNoteLines although the file gives only one line; the rest of the
    // 500 asked for are reported as skipped lines.
    EXPECT_EQ(window->Card().Notes.size(), static_cast<size_t>(records::MaxNoteLines));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, EDialogKind::Warning);
    for (const char* named :
         {"Kod VIN", "Rok produkcji", "Wzbogacenie A:", "Informacje dodatkowe: pominięte linie: 300"})
        EXPECT_TRUE(shown_[0].Text.contains(QString::fromUtf8(named)))
            << named << " in " << shown_[0].Text.toStdString();

    // A binary file and a missing one: nothing breaks; the missing one is told.
    shown_.clear();
    // Repeatable bytes that run through all 256 values, since 7919 is odd and so coprime to 256;
    // they include NULs and invalid UTF-8.
    std::string binary(3000, '\0');
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919) % 256);
    WriteCardFile(binary);
    // A binary file still counts as read and returns true; a missing file returns false and ends
    // with an error message.
    EXPECT_TRUE(window->ReadCard(QString::fromStdString(cardPath_.string())));
    EXPECT_FALSE(window->ReadCard(QString::fromStdString((folder_ / "brak.dkm").string())));
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_.back().Kind, EDialogKind::Error);
}

TEST_F(CardWindow, TheWorkshopDataComesFromTheSettingsFileAndGoesBackBesideTheSettings) {
    // The unrelated [Settings] key lets the test check that saving the workshop keeps the file's
    // other sections.
    ASSERT_TRUE(settings::WriteFileAtomically(
        settingsFile_, "[Settings]\r\nComMultiPort=2\r\n[Company]\r\nName=Gaz-Serwis\r\nAdress=Rynek 1\r\n"));
    auto window = Window();
    // The workshop fields are read from the settings file when the window is shown.
    window->show();
    EXPECT_EQ(Edit(*window, "EdtNazwaFirmy")->text(), QStringLiteral("Gaz-Serwis"));
    EXPECT_EQ(Edit(*window, "EdtAdres")->text(), QStringLiteral("Rynek 1"));
    EXPECT_EQ(Edit(*window, "EdtTelefon")->text(), QString());

    Edit(*window, "EdtTelefon")->setText(QStringLiteral("600 100 200"));
    Edit(*window, "EdtEmail")->setText(QStringLiteral("gaz@example.pl"));
    window->findChild<QPushButton*>("BtnFirmaZapisz")->click();
    const settings::IniFile saved(settingsFile_);
    EXPECT_EQ(saved.ReadString("Settings", "ComMultiPort", ""), "2");
    EXPECT_EQ(saved.ReadString("Company", "Phone", ""), "600 100 200");
    EXPECT_EQ(saved.ReadString("Company", "Email", ""), "gaz@example.pl");
    EXPECT_EQ(saved.ReadString("Company", "Name", ""), "Gaz-Serwis");

    Edit(*window, "EdtNazwaFirmy")->setText(QStringLiteral("zmieniona"));
    // Reading throws away the unsaved edit and reloads the name from the file.
    window->findChild<QPushButton*>("BtnFirmaOdczytaj")->click();
    EXPECT_EQ(Edit(*window, "EdtNazwaFirmy")->text(), QStringLiteral("Gaz-Serwis"));
    EXPECT_TRUE(shown_.empty());

    // A settings file that cannot be written (its folder is a file): told.
    settingsFile_ = folder_ / "zefrocfg.INI" / "zefrocfg.INI";
    window->findChild<QPushButton*>("BtnFirmaZapisz")->click();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Kind, EDialogKind::Error);
    EXPECT_TRUE(shown_[0].Text.contains(QString::fromStdString(settingsFile_.string())));
}

TEST_F(CardWindow, ShowingFillsTheConfigurationFromAnIdentifiedController) {
    TZefroData record;
    record.InjSW = 6;
    record.T = 100;  // 35 °C
    record.Mult = 1.5;
    auto window = Window();
    // Captures record by reference, so changes made between hide and show are what the next show
    // reads.
    window->ControllerRecord = [&record] { return record; };
    window->show();
    // No controller identified: the page keeps what it shows.
    EXPECT_EQ(Edit(*window, "EdtTemp")->text(), QString());
    EXPECT_EQ(Edit(*window, "EdtCylindry")->text(), QStringLiteral("4"));
    window->hide();
    // With the firmware version set the record counts as identified, so the next show fills the
    // page; the cylinder count then follows the injector count, 6.
    record.FirmwareVersion = 0x30;
    window->show();
    EXPECT_EQ(Edit(*window, "EdtTemp")->text(), QStringLiteral("35"));
    EXPECT_EQ(Edit(*window, "EdtWtryskiwaczeIlosc")->text(), QStringLiteral("6"));
    EXPECT_EQ(Edit(*window, "EdtCylindry")->text(), QStringLiteral("6"));
    EXPECT_EQ(Edit(*window, "EdtMULT")->text(), QStringLiteral("1.5"));
    window->hide();

    // A list of the main window shows its items in the program's language: the card takes them.
    QWidget main;
    // The list is a child of main, found by its object name; the card shows the entry for the
    // record's RPMsource, 1 here, in the list's own words.
    auto* sources = new QComboBox(&main);
    sources->setObjectName(QStringLiteral("CmBConfRPMSource"));
    sources->addItem(QStringLiteral("one coil per cylinder"), 0);
    sources->addItem(QStringLiteral("DIS double coil"), 1);
    record.RPMsource = 1;
    auto child = Window(false, &main);
    child->ControllerRecord = [&record] { return record; };
    child->show();
    EXPECT_EQ(Edit(*child, "EdtImpulsy")->text(), QStringLiteral("DIS double coil"));
    EXPECT_EQ(Edit(*child, "EdtPoziom")->text(), QStringLiteral("Rezerwa"));  // no list: the built-in item
    child->hide();

    // Oxel does not fill it.
    auto oxel = Window(true);
    oxel->ControllerRecord = [&record] { return record; };
    oxel->show();
    EXPECT_EQ(Edit(*oxel, "EdtTemp")->text(), QString());
}

TEST_F(CardWindow, PreviewOpensThePrintedCardOverTheWindow) {
    auto window = Window();
    Edit(*window, "EdtMarka")->setText(QStringLiteral("Skoda"));
    window->show();
    QString title;
    // The preview is modal, so click() blocks; this zero timer runs inside the preview's event
    // loop, keeps its object name and closes it, which lets click() return.
    QTimer::singleShot(0, [&title] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            title = preview->objectName();
            preview->close();
        }
    });
    window->findChild<QPushButton*>("BtnPodglad")->click();
    EXPECT_EQ(title, QStringLiteral("FrmPrintPreview"));
    EXPECT_TRUE(shown_.empty());
}

}  // namespace
