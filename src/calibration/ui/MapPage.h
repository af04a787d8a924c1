#pragma once
// TMapPage: the sheet "Mapa (F10)" of "Kalibracja (F4)". It reads the petrol and gas maps the
// controller collects while the car is driven (by hand, and every 5 s while "Auto odczyty" is
// ticked), shows them over the manifold pressure with the stored map, marks which pressure bins
// already hold points of both maps, clears maps and the template, changes the collection range,
// and calculates the model from the maps for the model page of the family ("Oblicz nastawy",
// "Ustaw model"). Map files are saved and loaded here too.

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "calibration/MapCalculation.h"
#include "calibration/MapTransfers.h"
#include "widgets/Page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TMapChart;
class TMapCoverageBar;
namespace session {
class TLink;
}

class TMapPage : public QWidget, public TPage {
public:
    explicit TMapPage(session::TLink& link, QWidget* parent = nullptr);

    // Entered: the collection range (byte parameter 19) and the maps.
    void Enter() override;
    // The live engine speed and manifold pressure.
    void Refresh(const session::TPageValues& values) override;
    void Fill() override;
    void Clear() override;
    void SetLocked(bool locked) override;
    void LanguageChanged() override;

    // "&Odczytaj": the maps now; false when a transfer failed (what arrived is shown).
    bool ReadMap();
    // TimerMapa: a read in the background unless "Auto odczyty" is off or one is under way.
    void AutoRead();
    // "Kasuj MAPĘ Benzyny" / "Kasuj MAPĘ LPG": behind their questions, then the maps read.
    bool ClearPetrolMap();
    bool ClearGasMap(bool ask = true);
    // A range chosen in "Zbieraj w zakresie:": sent, then the question whether to clear both maps.
    void RangeChosen(int index);
    // "Oblicz nastawy" (fit false) and "Ustaw model" (fit true).
    void Calculate(bool fit);
    // "Kasuj WZORZEC": adaptation off and the template cleared, behind the question.
    bool ClearTemplate();
    // "Wczytaj z pliku...": the stored map of a configuration file into the controller.
    bool LoadStoredMapFromFile(const QString& path);
    // Map files: "Zapisz jako ..." and "Odczytaj z pliku ..." (hidden buttons; the functions serve
    // the program that shows them).
    bool SaveMapFile(const QString& path);
    bool LoadMapFile(const QString& path);
    // While the Model2 page adapts, "Kasuj MAPĘ Benzyny", "Kasuj WZORZEC", "Wczytaj z pliku..." and
    // "Ustaw model" are off; otherwise each is on where the controller has its transfer.
    void SetAdapting(bool adapting);
    // After a model write that changed the model: the gas map collected with the old model may be
    // cleared (the question "strQGasMapClearAfterModelChange"), and the map page shown.
    void OfferGasMapClear();

    const calibration::TMapRead& LastRead() const { return read_; }
    const TMapChart& Chart() const { return *chart_; }
    QString CoverageText() const;

    // ---- Hooks of the main window (each may stay empty)
    std::function<void(bool)> SetPollTimerActive;
    std::function<bool()> PollTimerActive;
    // The calculated points for the model page of the family (which then shows itself); fit: set
    // the model through them.
    std::function<void(const std::vector<calibration::TPointMs>&, bool fit)> ShowCalculated;
    // The Model1 page takes the model block just read (the older family's calculation reads it).
    std::function<void()> RefreshModel1;
    // "Wyczyść nastawy": the calculated points off both model pages.
    std::function<void()> ClearCalculated;
    std::function<void()> ShowMapSheet;
    // Files (empty: none chosen); unset, a file dialog asks.
    std::function<QString()> ChooseConfigFile;
    std::function<QString()> ChooseMapFileToSave;
    std::function<QString()> ChooseMapFileToOpen;

private:
    void Build();
    void ConnectHandlers();
    void FillRanges();
    void ShowRead();
    void ShowCounts();
    void ShowLoadLabels();
    calibration::TMapReadOptions Options() const;
    bool Turbo() const;
    bool Family30() const;

    session::TLink& link_;
    bool locked_ = false;
    bool filling_ = false;
    bool autoReading_ = false;
    calibration::TMapRead read_;
    QString filePath_;

    QComboBox* range_ = nullptr;
    QLabel* petrolCount_ = nullptr;
    QLabel* gasCount_ = nullptr;
    QLabel* rpm_ = nullptr;
    QLabel* pressure_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* petrolClear_ = nullptr;
    QPushButton* gasClear_ = nullptr;
    QCheckBox* autoRead_ = nullptr;
    QPushButton* calculate_ = nullptr;
    QPushButton* setModel_ = nullptr;
    QPushButton* clearCalculated_ = nullptr;
    QPushButton* clearTemplate_ = nullptr;
    QPushButton* loadStored_ = nullptr;
    QPushButton* saveAs_ = nullptr;
    QPushButton* loadFile_ = nullptr;
    QCheckBox* swapAxes_ = nullptr;
    QCheckBox* mapG3_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    std::array<QLabel*, 3> loadLabels_{};
    TMapChart* chart_ = nullptr;
    TMapCoverageBar* coverageBar_ = nullptr;
    QLabel* coverage_ = nullptr;
};
