#pragma once
// TFrmFirmInfo: the installation card window "Karta montażu". Page "Dane" holds the workshop (kept
// in the settings file, section "Company"), the car, its engine and free notes; page
// "Konfiguracja" the controller's settings at hand-over (filled from the controller when the
// window shows, in zefrocfg) and the gas parts the user types. The card is saved to and read from
// ".dkm" card files in the user's data folder, and handed to the printed card for preview,
// printing and a PDF file. The window is modal; its fields, lengths, initial texts and read-only
// rules come from the card's field table (records/CardFile.h).

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "protocol/ZefroData.h"
#include "records/CardFile.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TFrmFirmInfo : public QDialog {
public:
    // oxel: the previous generation's program's rules (its read-only fields, no fill from the
    // controller). The window takes the loaded language file's "[FrmFirmInfo]" section.
    explicit TFrmFirmInfo(QWidget* parent = nullptr, bool oxel = false);

    // ---- Hooks (each may stay empty)
    // The controller's record the configuration page is filled from when the window shows; the
    // page keeps what it shows while no controller is identified.
    std::function<TZefroData()> ControllerRecord;
    // The card file chosen for saving or reading; empty: cancelled. Unset: the file dialogs, which
    // start in the user's data folder.
    std::function<QString()> ChooseCardSavePath;
    std::function<QString()> ChooseCardOpenPath;
    // The file the workshop data lives in. Unset: the program's settings file.
    std::function<std::string()> WorkshopFile;

    // ---- The buttons
    void BtnFirmaZapiszClick();    // "Zapisz": the workshop data into the settings file
    void BtnFirmaOdczytajClick();  // "Odczytaj": the workshop data from it
    void BtnZapiszKarteClick();    // "Zapisz kartę"
    void BtnOdczytajKarteClick();  // "Odczytaj kartę"
    void BtnPodgladClick();        // "Podgląd"
    void BtnDrukujClick();         // "Drukuj"
    void BtnPdfClick();            // "Eksport do PDF..."

    // A card file written from the fields (true when it was); failures are told in a message.
    bool SaveCard(const QString& path);
    // A card file read into the fields: missing keys give empty fields, the notes are appended
    // after the lines already there; what did not fit is told in one message. False when the file
    // could not be read (told too).
    bool ReadCard(const QString& path);

    // The card as the fields show it.
    records::TCardData Card() const;
    // The card for the printed report: the card file's keys of section "Page" with the fields'
    // texts, the date as yyyy-MM-dd, "MemIle" and "MemStr<n>".
    std::map<std::string, std::string> ReportCard() const;
    // The configuration page's fields that the controller's settings give (records/CardConfig.h).
    void FillConfiguration(const TZefroData& record);
    // What showing the window fills: the workshop data, and the configuration page from the
    // controller when one is identified (also for a report printed without showing the window).
    void FormShow();

    // The system's short date order, in which card files keep the installation date.
    static records::TDateFormat SystemDateFormat();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    QLineEdit* Field(const char* key) const;
    void SetValue(const std::string& key, const std::string& text);
    std::string Value(const std::string& key) const;
    // The caption of a field for messages: its label as the window shows it.
    QString CaptionOf(const std::string& key) const;
    void TellNotFitting(const std::vector<std::string>& keys, int droppedNoteLines);
    void ReadWorkshop();

    bool oxel_;
    std::map<std::string, QLineEdit*> fields_;
    std::map<std::string, QLabel*> labels_;
    QTabWidget* pages_ = nullptr;
    QSpinBox* year_ = nullptr;
    QDateEdit* date_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QLabel* notesLabel_ = nullptr;
};
