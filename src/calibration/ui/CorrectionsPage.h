#pragma once
// TCorrectionsPage: the sheet "Korekty (F11)" of "Kalibracja (F4)". Four tables of 20 signed
// percentages (gas pressure, manifold pressure, gas temperature, engine speed), each with its
// "Active" box, a "0%" and a standard button; the gas-temperature table also loads its tables
// "2", "3" and "4". Edits stay on the page until "Zapisz". The manifold table belongs to current
// controllers from revision G: on others its panel is shown disabled and is neither read nor
// written.

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "calibration/Corrections.h"
#include "widgets/Page.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace session {
class TLink;
}

class TCorrectionsPage : public QWidget, public TPage {
public:
    explicit TCorrectionsPage(session::TLink& link, QWidget* parent = nullptr);

    // Entered: reads the corrections (unless locked) and shows them.
    void Enter() override;
    // With changes: asks whether to write them first.
    bool CanLeave(bool modified) override;
    // "Zapisz": writes the boxes and the tables. A field that is no number counts as 0; a number
    // outside a signed byte is refused and nothing is sent. A failed transfer is named and the
    // edits stay.
    bool Write() override;
    void Fill() override;   // the tables of the record
    void Clear() override;  // an empty page
    void SetLocked(bool locked) override { locked_ = locked; }
    // The column labels with the new language's decimal separator.
    void LanguageChanged() override;

    // "Odczytaj": reads the corrections; a failed read leaves the page as it is.
    bool Read();
    // "0%": the table all zero, on the page only.
    void Zero(calibration::ECorrectionTable table);
    // "Ustawienia standardowe", on the page only: the gas-pressure table for the controller's
    // working pressure, the manifold table zero, the gas-temperature and speed standards.
    void LoadStandard(calibration::ECorrectionTable table);
    // The gas-temperature buttons "2", "3", "4".
    void LoadGasTempTable(int number);

    // ---- Hooks of the main window (each may stay empty)
    std::function<void(bool)> SetPollTimerActive;
    std::function<bool()> PollTimerActive;
    std::function<void(bool)> SetModified;  // the change marker

private:
    // The controls of one table.
    struct TPanel {
        QGroupBox* Box = nullptr;
        std::array<QLineEdit*, CorrectionCount> Fields{};
        std::array<QLabel*, CorrectionCount> Columns{};  // empty where the column has no label
        QCheckBox* Active = nullptr;
    };

    void Build();
    QGroupBox* BuildPanel(calibration::ECorrectionTable table, QWidget* parent);
    void ShowColumnLabels();
    void ShowTable(calibration::ECorrectionTable table, const calibration::TCorrectionTable& values);
    // An edit made with a button: shown and marked.
    void Load(calibration::ECorrectionTable table, const calibration::TCorrectionTable& values);
    void UpdateManifoldPanel();
    void Mark();

    // The page's tables as the write takes them; nullopt (after saying so) when a field holds a
    // number outside -128 ... 127.
    struct TPageTables {
        std::array<calibration::TCorrectionTable, 4> Tables{};
        uint8_t CMActive = 0;
    };
    std::optional<TPageTables> Collect();

    TPanel& PanelOf(calibration::ECorrectionTable table) { return panels_[table - 1]; }

    session::TLink& link_;
    bool locked_ = false;
    std::array<TPanel, 4> panels_{};
    QPushButton* readButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
};
