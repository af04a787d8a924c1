/*
 * A modal dialog that edits an installation card. Build creates one line edit per entry of
 * records::CardFields, plus a spinner for the year, a date editor and a notes box, and lays them
 * out on two tabs. Values come in from the workshop settings on every show, from the controller
 * record through FillConfiguration, or from a card file through ReadCard, and they go out as
 * TCardData (Card) for card files or as a flat key-to-text map (ReportCard) for the printed card.
 * SetValue and Value are the single way into and out of the fields, and they hide the year
 * spinner's blank value. Values that are cut or dropped while reading are collected into one
 * warning, named by their labels.
 */
#include "records/ui/FirmInfo.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "records/CardConfig.h"
#include "records/CardReport.h"
#include "settings/AppConfig.h"
#include "settings/IniFile.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "settings/ui/LangWidgets.h"
#include "widgets/Dialogs.h"

namespace {

using records::TCardField;

constexpr int kMinimumWidth = 640;
constexpr int kNotesHeight = 90;
// The same filter serves both the save dialog and the open dialog for card files.
const QString kFilter = QStringLiteral("(*.dkm)");

QString Q(const std::string& text) { return QString::fromStdString(text); }
QString Q(const char* text) { return QString::fromUtf8(text); }
std::string S(const QString& text) { return text.toStdString(); }

QString Text(const char* key, const char* builtIn) { return Q(lang::Text(key, builtIn)); }

QLabel* Label(const QString& name, const char* text, QWidget* parent) {
    auto* label = new QLabel(Q(text), parent);
    label->setObjectName(name);
    return label;
}

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
    auto* button = new QPushButton(Q(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a QDialog, push buttons are auto-default unless told otherwise; turning this off keeps
    // Enter in a field from pressing a button.
    button->setAutoDefault(false);
    return button;
}

QGroupBox* Group(const char* name, const char* title, QWidget* parent) {
    auto* group = new QGroupBox(Q(title), parent);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

// "EdtMarka" -> "LblMarka".
QString LabelName(const char* key) { return QStringLiteral("Lbl") + QString::fromLatin1(key + 3); }

// "EdtTA" to "EdtTD"; the enrichment of the same row is "EdtA" to "EdtD".
bool ModelTime(std::string_view key) { return key.size() == 5 && key.substr(0, 4) == "EdtT"; }
// Matches any four-character key that starts with "Edt", such as "EdtA".
bool ModelEnrichment(std::string_view key) { return key.size() == 4 && key.substr(0, 3) == "Edt"; }

// The production year's spinner: empty below its first year.
int LastProductionYear() { return QDate::currentDate().year(); }

}  // namespace

// oxel_ is set before Build because Build uses it to decide which fields are read-only.
TFrmFirmInfo::TFrmFirmInfo(QWidget* parent, bool oxel) : QDialog(parent), oxel_(oxel) {
    setObjectName(QStringLiteral("FrmFirmInfo"));
    setWindowTitle(QStringLiteral("Karta montażu"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    Build();
    // This runs after Build, so every named child widget already exists when it is applied.
    langui::ApplyWindowSection(LM(), this);
}

// ---- Building

void TFrmFirmInfo::Build() {
    // Every text field of the table, with its label, its length and its read-only rule.
    for (const TCardField& field : records::CardFields()) {
        // The year is created below as a spinner, so it gets no line edit and no entry in fields_.
        if (std::string_view(field.Key) == "EdtRok") continue;  // a spinner, below
        auto* edit = new QLineEdit(Q(field.Initial), this);
        edit->setObjectName(QString::fromLatin1(field.Key));
        edit->setMaxLength(field.Length);
        // Whether a field is read-only depends on both the field and oxel_.
        edit->setReadOnly(records::CardFieldReadOnly(field, oxel_));
        fields_[field.Key] = edit;
        // The model's segment times share their row's letter with the enrichments.
        if (!ModelTime(field.Key)) labels_[field.Key] = Label(LabelName(field.Key), field.Caption, this);
    }
    // The pointer is dereferenced without a check, so the year must be present in CardFields.
    const TCardField& yearField = *records::FindCardField("EdtRok");
    year_ = new QSpinBox(this);
    year_->setObjectName(QStringLiteral("EdtRok"));
    // The value below the first year shows as an empty field.
    year_->setRange(records::FirstProductionYear - 1, LastProductionYear());
    // The text is a space because an empty special-value text would switch the feature off in
    // QSpinBox.
    year_->setSpecialValueText(QStringLiteral(" "));
    // QSpinBox clamps the value, so a non-numeric Initial, which parses to 0, ends at the minimum
    // and shows blank.
    year_->setValue(QString::fromLatin1(yearField.Initial).toInt());
    labels_["EdtRok"] = Label(QStringLiteral("LblRok"), yearField.Caption, this);
    date_ = new QDateEdit(QDate::currentDate(), this);
    date_->setObjectName(QStringLiteral("DtPData"));
    date_->setCalendarPopup(true);
    // The system's short date, with the year's four digits (a two-digit year would edit into the
    // wrong century).
    QString dateFormat = QLocale::system().dateFormat(QLocale::ShortFormat);
    // "dd.MM.yy" becomes "dd.MM.yyyy". A format that already has "yyyy" is skipped, since the
    // replace would turn it into "yyyyyyyy".
    if (!dateFormat.contains(QStringLiteral("yyyy")))
        dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    date_->setDisplayFormat(dateFormat);
    labels_[records::DateKey] = Label(QStringLiteral("LblData"), "Data montażu", this);
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName(QStringLiteral("MemInfDodatkowe"));
    notes_->setFixedHeight(kNotesHeight);
    notesLabel_ = Label(QStringLiteral("LblInfDodatkowe"), "Informacje dodatkowe", this);

    // Puts the label in column and the field in column + 1. at() throws for a missing key, so
    // every key passed here needs both a label and a field.
    auto row = [this](QGridLayout* grid, int at, const char* key, int column = 0) {
        grid->addWidget(labels_.at(key), at, column);
        grid->addWidget(fields_.at(key), at, column + 1);
    };

    // Page "Dane": the workshop, the car and its engine, the notes.
    auto* dataPage = new QWidget;
    dataPage->setObjectName(QStringLiteral("TbSDane"));
    auto* workshop = Group("GrBFirma", "Dane firmy", dataPage);
    auto* workshopGrid = new QGridLayout(workshop);
    row(workshopGrid, 0, "EdtNazwaFirmy");
    row(workshopGrid, 1, "EdtAdres");
    row(workshopGrid, 2, "EdtTelefon");
    row(workshopGrid, 3, "EdtEmail");
    auto* saveWorkshop = Button("BtnFirmaZapisz", "Zapisz", workshop);
    auto* readWorkshop = Button("BtnFirmaOdczytaj", "Odczytaj", workshop);
    workshopGrid->addWidget(saveWorkshop, 0, 2);
    workshopGrid->addWidget(readWorkshop, 1, 2);
    workshopGrid->setColumnStretch(1, 1);

    auto* car = Group("GrBSamochod", "Samochód", dataPage);
    auto* carGrid = new QGridLayout(car);
    row(carGrid, 0, "EdtMarka");
    row(carGrid, 1, "EdtModel");
    row(carGrid, 2, "EdtKodVIN");
    row(carGrid, 3, "EdtKodSilnika");
    row(carGrid, 4, "EdtPrzebieg");
    // The year and the date are not line edits, so row() cannot place them and they are added by
    // hand.
    carGrid->addWidget(labels_.at("EdtRok"), 0, 2);
    carGrid->addWidget(year_, 0, 3);
    row(carGrid, 1, "EdtPojemnosc", 2);
    row(carGrid, 2, "EdtMoc", 2);
    row(carGrid, 3, "EdtCylindry", 2);
    carGrid->addWidget(labels_.at(records::DateKey), 4, 2);
    carGrid->addWidget(date_, 4, 3);
    auto* injection = new QHBoxLayout;
    QLabel* injectionLabel = labels_.at("EdtCzasWtrysku");
    injectionLabel->setWordWrap(true);
    injection->addWidget(injectionLabel, 1);
    injection->addWidget(fields_.at("EdtCzasWtrysku"));
    injection->addWidget(Label(QStringLiteral("LblCzasWtryskuUnit"), "[ms]", car));
    // The injection-time row spans all four columns of the car grid.
    carGrid->addLayout(injection, 5, 0, 1, 4);
    carGrid->setColumnStretch(1, 2);
    carGrid->setColumnStretch(3, 1);

    auto* dataLayout = new QVBoxLayout(dataPage);
    dataLayout->addWidget(workshop);
    dataLayout->addWidget(car);
    dataLayout->addWidget(notesLabel_);
    dataLayout->addWidget(notes_);
    dataLayout->addStretch(1);

    // Page "Konfiguracja": the controller's settings, then what the user types.
    auto* config = new QWidget;
    config->setObjectName(QStringLiteral("TbSKonfiguracja"));
    auto* toGas = Group("GrBPrzelaczanieGaz", "Przełączanie na gaz", config);
    auto* toGasGrid = new QGridLayout(toGas);
    row(toGasGrid, 0, "EdtTemp");
    row(toGasGrid, 1, "EdtRPM");

    auto* settings = new QGridLayout;
    row(settings, 0, "EdtWtryskiwaczeIlosc");
    row(settings, 1, "EdtImpulsy");
    row(settings, 2, "EdtPoziom");

    auto* toPetrol = Group("GrBPrzelaczBenzyna", "Przełącz na benzynę gdy", config);
    auto* toPetrolRow = new QHBoxLayout(toPetrol);
    for (const char* key : {"EdtBenzyna1", "EdtBenzyna2"}) {
        toPetrolRow->addWidget(labels_.at(key));
        toPetrolRow->addWidget(fields_.at(key));
    }
    toPetrolRow->addWidget(Label(QStringLiteral("LblBenzyna3"), "sek.", toPetrol));
    toPetrolRow->addStretch(1);

    auto* model = Group("GrBModel", "Model", config);
    auto* modelGrid = new QGridLayout(model);
    row(modelGrid, 0, "EdtMULT");
    row(modelGrid, 1, "EdtOFFSET");
    modelGrid->addWidget(Label(QStringLiteral("LblSegment"), "Segment", model), 2, 1);
    modelGrid->addWidget(Label(QStringLiteral("LblWzbogacenie"), "Wzbogacenie", model), 2, 3);
    // Times and enrichments are paired by index. Each row is named by the enrichment's label,
    // because segment times get no label in Build.
    static constexpr const char* kTimes[] = {"EdtTA", "EdtTB", "EdtTC", "EdtTD"};
    static constexpr const char* kEnrichments[] = {"EdtA", "EdtB", "EdtC", "EdtD"};
    for (int i = 0; i < 4; ++i) {
        const int at = 3 + i;
        modelGrid->addWidget(labels_.at(kEnrichments[i]), at, 0);
        modelGrid->addWidget(fields_.at(kTimes[i]), at, 1);
        // The unit labels' names come from the keys: "EdtTA" gives "LblTAUnit".
        modelGrid->addWidget(Label(LabelName(kTimes[i]) + QStringLiteral("Unit"), "[ms]", model), at, 2);
        modelGrid->addWidget(fields_.at(kEnrichments[i]), at, 3);
        modelGrid->addWidget(Label(LabelName(kEnrichments[i]) + QStringLiteral("Unit"), "[%]", model), at, 4);
    }
    modelGrid->setColumnStretch(5, 1);

    auto* parts = new QGridLayout;
    int at = 0;
    for (const char* key :
         {"EdtDysze", "EdtCisnienieNom", "EdtReduktor", "EdtFiltrFL", "EdtFiltrFC", "EdtWtryskiwacze"})
        row(parts, at++, key);

    auto* configLayout = new QGridLayout(config);
    configLayout->addWidget(toGas, 0, 0);
    configLayout->addLayout(settings, 1, 0);
    configLayout->addWidget(toPetrol, 2, 0);
    // The model group takes rows 0 to 2 of the second column, beside the switching and settings
    // rows.
    configLayout->addWidget(model, 0, 1, 3, 1);
    configLayout->addLayout(parts, 3, 0, 1, 2);
    // The empty stretching row keeps the groups packed at the top of the page.
    configLayout->setRowStretch(4, 1);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PgCFirmInfo"));
    pages_->addTab(dataPage, QStringLiteral("Dane"));
    pages_->addTab(config, QStringLiteral("Konfiguracja"));

    auto* saveCard = Button("BtnZapiszKarte", "Zapisz kartę", this);
    auto* readCard = Button("BtnOdczytajKarte", "Odczytaj kartę", this);
    auto* preview = Button("BtnPodglad", "Podgląd", this);
    auto* print = Button("BtnDrukuj", "Drukuj", this);
    auto* pdf = Button("BtnPdf", "Eksport do PDF...", this);
    auto* cancel = Button("BtnAnuluj", "Anuluj", this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {saveCard, readCard, preview, print, pdf}) buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);
    setMinimumWidth(kMinimumWidth);
    // What the user cannot type in looks so.
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));

    connect(saveWorkshop, &QPushButton::clicked, this, [this] { BtnFirmaZapiszClick(); });
    connect(readWorkshop, &QPushButton::clicked, this, [this] { BtnFirmaOdczytajClick(); });
    connect(saveCard, &QPushButton::clicked, this, [this] { BtnZapiszKarteClick(); });
    connect(readCard, &QPushButton::clicked, this, [this] { BtnOdczytajKarteClick(); });
    connect(preview, &QPushButton::clicked, this, [this] { BtnPodgladClick(); });
    connect(print, &QPushButton::clicked, this, [this] { BtnDrukujClick(); });
    connect(pdf, &QPushButton::clicked, this, [this] { BtnPdfClick(); });
    // There is no OK button: data leaves the dialog only through the save and print buttons.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- Fields

QLineEdit* TFrmFirmInfo::Field(const char* key) const {
    // A null for unknown keys lets SetValue quietly ignore keys that have no field.
    const auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : it->second;
}

void TFrmFirmInfo::SetValue(const std::string& key, const std::string& text) {
    // A non-number, a year before FirstProductionYear or a year after the current one all leave
    // the spinner blank; " 2005 " is trimmed and shown as 2005.
    if (key == "EdtRok") {
        bool number = false;
        const int year = Q(text).trimmed().toInt(&number);
        year_->setValue(number && year >= records::FirstProductionYear && year <= year_->maximum()
                            ? year
                            : year_->minimum());
        return;
    }
    if (QLineEdit* edit = Field(key.c_str())) edit->setText(Q(text));
}

std::string TFrmFirmInfo::Value(const std::string& key) const {
    // The blank minimum gives "", so an unset year never saves as a number.
    if (key == "EdtRok")
        return year_->value() == year_->minimum() ? std::string() : std::to_string(year_->value());
    const QLineEdit* edit = Field(key.c_str());
    return edit ? S(edit->text()) : std::string();
}

QString TFrmFirmInfo::CaptionOf(const std::string& key) const {
    // rfind(prefix, 0) == 0 tests for a key that starts with the prefix, so every note line is
    // named by the notes label.
    if (key.rfind(records::NoteLineKeyPrefix, 0) == 0) return notesLabel_->text();
    // The model's letters alone say little: the segment's or the enrichment's.
    if (ModelTime(key) || ModelEnrichment(key)) {
        // The row letter is the key's last character: "EdtTB" gives "Segment" plus the label of
        // "EdtB", and "EdtB" gives "Wzbogacenie" plus the same label.
        const auto* column = findChild<QLabel*>(ModelTime(key) ? "LblSegment" : "LblWzbogacenie");
        return column->text() + ' ' + labels_.at("Edt" + key.substr(key.size() - 1))->text();
    }
    const auto it = labels_.find(key);
    // A key without a label is named by the key itself.
    return (it == labels_.end() ? Q(key) : it->second->text()).trimmed();
}

records::TCardData TFrmFirmInfo::Card() const {
    records::TCardData card;
    // Every field is included, and a blank year comes through Value as "".
    for (const TCardField& field : records::CardFields()) card.Values[field.Key] = Value(field.Key);
    const QDate date = date_->date();
    // The date is stored as a year, month and day triple, not as formatted text.
    card.Date = {date.year(), date.month(), date.day()};
    const QString notes = notes_->toPlainText();
    // Empty notes give no lines at all. Otherwise every '\n' splits a line, so "a\n\nb" gives
    // three lines, one of them empty.
    if (!notes.isEmpty())
        for (const QString& line : notes.split(QLatin1Char('\n'))) card.Notes.push_back(S(line));
    return card;
}

std::map<std::string, std::string> TFrmFirmInfo::ReportCard() const {
    const records::TCardData card = Card();
    std::map<std::string, std::string> report = card.Values;
    // The printed card always gets a year-month-day date joined by '-', whatever the system's date
    // format is.
    report[records::DateKey] = records::FormatCardDate(card.Date, {records::EDateOrder::YearMonthDay, '-'});
    // The count comes first, then one key per line, numbered from 0 after the prefix.
    report[records::NoteCountKey] = std::to_string(card.Notes.size());
    for (size_t line = 0; line < card.Notes.size(); ++line)
        report[records::NoteLineKeyPrefix + std::to_string(line)] = card.Notes[line];
    return report;
}

void TFrmFirmInfo::FillConfiguration(const TZefroData& record) {
    // The main window's lists, as the language file gave them: the configuration page's, else the
    // wizard's.
    struct TMainList {
        const char* Key;
        const char* Page;
        const char* Wizard;
    };
    // Each controller key names two combo boxes in the main window, tried in order: the
    // configuration page's, then the wizard's.
    static constexpr TMainList kMainLists[] = {
        {"T", "CmBKnfSwitchTemp", "CmBConfNomTred"},
        {"RPM", "CmBKnfSwitchRPM", "CmBConfNomRPM"},
        {"RPMsource", "CmBKnfRPMSource", "CmBConfRPMSource"},
        {"ReserveType", "CmBKnfLevelSensorType", "CmBConfLevSensType"},
        {"LowPT", "CmBKnfLowPT", "CmBConfLowPressThreshold"},
        {"LowPD", "CmBKnfLowPD", "CmBConfLowPressDelay"},
    };
    QWidget* main = parentWidget();
    // Returns the text of the first item whose data equals value, from the first listed box that
    // has one. It returns empty without a parent window, for a key not in the table, or when
    // neither box holds the value.
    const auto listText = [main](std::string_view key, int32_t value) -> std::string {
        if (!main) return {};
        for (const TMainList& list : kMainLists) {
            if (key != list.Key) continue;
            for (const char* name : {list.Page, list.Wizard}) {
                const auto* box = main->findChild<QComboBox*>(QString::fromLatin1(name));
                const int at = box ? box->findData(value) : -1;
                if (at >= 0) return S(box->itemText(at));
            }
        }
        return {};
    };
    // Each pair that CardFromController produces goes through SetValue, so the year keeps its
    // range rule here too.
    for (const auto& [key, text] : records::CardFromController(record, listText)) SetValue(key, text);
}

records::TDateFormat TFrmFirmInfo::SystemDateFormat() {
    // The system's short-date pattern becomes the records' format, which is used both to write and
    // to read card files.
    return records::DateFormatFromPattern(S(QLocale::system().dateFormat(QLocale::ShortFormat)));
}

// ---- Showing

void TFrmFirmInfo::showEvent(QShowEvent* event) {
    // Qt's handling runs first. FormShow then runs on every show, so the workshop data is read
    // again each time the dialog opens.
    QDialog::showEvent(event);
    FormShow();
}

void TFrmFirmInfo::FormShow() {
    ReadWorkshop();
    // With oxel_ set, or without a controller callback, only the workshop data is filled in.
    if (oxel_ || !ControllerRecord) return;
    const TZefroData record = ControllerRecord();
    // A FirmwareVersion of 0 is taken to mean that no controller data was read, and the fields
    // keep their current values.
    if (record.FirmwareVersion != 0) FillConfiguration(record);
}

// ---- Workshop data

void TFrmFirmInfo::ReadWorkshop() {
    // The WorkshopFile callback, when set, replaces the settings file from AppConfig.
    const settings::IniFile ini(WorkshopFile ? WorkshopFile() : AppConfig().SettingsFile);
    const records::TWorkshopReadResult read = records::ReadWorkshop(ini);
    for (const auto& [key, text] : read.Values) SetValue(key, text);
    // Reading the workshop drops no note lines, so the count passed is 0.
    if (!read.CutKeys.empty()) TellNotFitting(read.CutKeys, 0);
}

void TFrmFirmInfo::BtnFirmaOdczytajClick() { ReadWorkshop(); }

void TFrmFirmInfo::BtnFirmaZapiszClick() {
    const std::string path = WorkshopFile ? WorkshopFile() : AppConfig().SettingsFile;
    settings::IniFile ini(path);
    std::map<std::string, std::string> values;
    for (const TCardField& field : records::CardFields())
        if (field.Workshop) values[field.Key] = Value(field.Key);
    records::WriteWorkshop(ini, values);
    std::string error;
    if (!ini.Save(&error))
        dialogs::ShowError(Text("strWorkshopNotSaved", "Nie udało się zapisać danych firmy:") + '\n' +
                           Q(path) + "\n" + Q(error));
}

// ---- Card files

void TFrmFirmInfo::BtnZapiszKarteClick() {
    QString path;
    if (ChooseCardSavePath) {
        path = ChooseCardSavePath();
    } else {
        QFileDialog dialog(this, QString(), Q(AppConfig().DataFolder), kFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("dkm"));
        // If the dialog is cancelled or returns no file, path stays empty and nothing is saved.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front();
    }
    // An empty path, from the dialog or from the seam, means the user cancelled.
    if (!path.isEmpty()) SaveCard(path);
}

void TFrmFirmInfo::BtnOdczytajKarteClick() {
    QString path;
    if (ChooseCardOpenPath) {
        path = ChooseCardOpenPath();
    } else {
        QFileDialog dialog(this, QString(), Q(AppConfig().DataFolder), kFilter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // ExistingFile allows only a file that already exists.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("dkm"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front();
    }
    if (!path.isEmpty()) ReadCard(path);
}

bool TFrmFirmInfo::SaveCard(const QString& path) {
    // Through the INI file: a card file saved over keeps its other sections and keys.
    settings::IniFile ini(path.toStdString());
    // Dates are written in the system's short format, the same one ReadCard uses to parse them.
    records::WriteCard(ini, Card(), SystemDateFormat());
    std::string error;
    if (ini.Save(&error)) return true;
    dialogs::ShowError(Text("strCardNotSaved", "Nie udało się zapisać karty montażu:") + '\n' + path + '\n' +
                       Q(error));
    return false;
}

bool TFrmFirmInfo::ReadCard(const QString& path) {
    settings::IniFile ini;
    // When the file cannot be loaded, the fields are left untouched and only a message is shown.
    if (!ini.Load(path.toStdString())) {
        dialogs::ShowError(Text("strCnfFileUnreadable", "Nie można odczytać pliku:") + '\n' + path);
        return false;
    }
    const records::TCardReadResult read = records::ReadCard(ini, SystemDateFormat());
    std::vector<std::string> notFitting = read.CutKeys;
    for (const TCardField& field : records::CardFields()) {
        const std::string& text = read.Card.Value(field.Key);
        // Every field is set, not only those the file holds. The check below compares the year's
        // round trip, so "1890" blanked by SetValue reads back as "" and is listed as not fitting.
        SetValue(field.Key, text);
        // A year the spinner cannot show is left out.
        if (field.Key == std::string_view("EdtRok") && !text.empty() && Value(field.Key) != text)
            notFitting.push_back(field.Key);
    }
    date_->setDate(QDate(read.Card.Date.Year, read.Card.Date.Month, read.Card.Date.Day));
    // Each stored line is appended to the notes box as its own paragraph.
    for (const std::string& line : read.Card.Notes) notes_->appendPlainText(Q(line));
    // Cut keys and dropped note lines are reported together in a single warning.
    if (!notFitting.empty() || read.DroppedNoteLines > 0) TellNotFitting(notFitting, read.DroppedNoteLines);
    return true;
}

void TFrmFirmInfo::TellNotFitting(const std::vector<std::string>& keys, int droppedNoteLines) {
    QStringList lines;
    for (const std::string& key : keys) {
        const QString caption = CaptionOf(key);
        // Several keys can share a caption, as every note line does, and each caption is listed
        // only once.
        if (!lines.contains(caption)) lines << caption;
    }
    QString text =
        Text("strCardValuesCut",
             "Niektóre wartości z pliku nie mieściły się w polach i zostały skrócone lub pominięte:");
    if (!lines.isEmpty()) text += QStringLiteral("\n") + lines.join(QStringLiteral("\n"));
    if (droppedNoteLines > 0)
        text += QStringLiteral("\n") + notesLabel_->text() + QStringLiteral(": ") +
                Text("strCardNoteLinesDropped", "pominięte linie:") + ' ' + QString::number(droppedNoteLines);
    // The warning carries the dialog's window title.
    dialogs::ShowWarning(text, windowTitle());
}

// ---- The printed card

void TFrmFirmInfo::BtnPodgladClick() { records::PreviewCardReport(ReportCard(), this); }

// Preview, print and PDF each build ReportCard when clicked, so they always use the current
// contents of the fields.
void TFrmFirmInfo::BtnDrukujClick() { records::PrintCardReport(ReportCard(), this); }

void TFrmFirmInfo::BtnPdfClick() { records::ExportCardReportPdf(ReportCard(), this); }
