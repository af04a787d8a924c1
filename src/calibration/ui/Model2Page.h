#pragma once
// TModel2Page: the sheet "Model2 (F9)" of "Kalibracja (F4)" (firmware 0x30). The model is a free
// curve of up to 20 points with two idle points; the page shows it on the chart TModel2Chart and
// carries the slope and shift steppers, the idle block, the correction variants, the bank
// correction, the adaptation box, the working pressure and the idle time. Edits stay on the page
// until "Zapisz".

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "calibration/Model2Write.h"
#include "calibration/ModelSettings.h"
#include "widgets/Page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TModel2Chart;
namespace session {
class TLink;
}

class TModel2Page : public QWidget, public TPage {
public:
    explicit TModel2Page(session::TLink& link, QWidget* parent = nullptr);

    // Entered: reads the model (unless locked) and shows it.
    void Enter() override;
    // The live operating point (petrol and gas time of the readings) on the chart.
    void Refresh(const session::TPageValues& values) override;
    // With changes: asks whether to write them first.
    bool CanLeave(bool modified) override;
    // "Zapisz": writes the page and reads the model back; a failed transfer is named and the
    // edits stay. Refused while locked, and with a beep while an autocalibration runs.
    bool Write() override;
    void Fill() override;   // the model of the record
    void Clear() override;  // an empty page
    void SetLocked(bool locked) override { locked_ = locked; }
    // The decimal texts and the advice in the new language; the values and the mark stay.
    void LanguageChanged() override;

    // "Odczytaj": reads the model; a failed read leaves the page as it is.
    bool Read();
    // "Ustawienia standardowe": the standard model of the selected injector on the page, nothing
    // sent until "Zapisz".
    void LoadStandardSettings();

    // The page's values as the write takes them.
    calibration::TModel2Page Values() const;

    // The points calculated from the maps on the chart ("Oblicz nastawy"); empty clears them.
    void SetCalculated(const std::vector<calibration::TPointMs>& points);
    const std::vector<calibration::TPointMs>& Calculated() const { return calculated_; }
    // "Ustaw model": the model bent through the calculated points (a page edit, not yet written).
    // False with the reason shown when there is nothing to fit.
    bool FitToCalculated();
    // "Ustal nowy model": a fresh model from the idle points of a fresh read (a page edit). mode:
    // the idle points measured (the button: 2); with one, P2 is made from P1 and sent.
    bool SetNewModel(int mode = 2);
    // "Ustal": the controller's idle petrol time into the idle-time list (a page edit). Refused
    // while locked and while an autocalibration runs.
    void CaptureIdleTime();
    // "Wczytaj model z pliku...": the model of a settings file onto the page (the standard model
    // when the file has no model points), then the question whether to write it.
    bool LoadFromFile(const QString& path);

    // A settings file's model as the file reader gives it.
    struct TModelFile {
        TZefroData Record;
        bool HasModelPoints = false;
    };
    // The model changed since the last read: the next write also replaces the template points.
    bool CopyFlag() const { return copyFlag_; }

    // The adaptation box and its warning after the controller's revision, the stored petrol map
    // and the box itself; while adapting the model-editing controls are off and the tab "Model"
    // hidden. Sends nothing (it runs on every tick) and ends with ShowAdapting.
    void UpdateAdaptationControls();
    // Adapting: the adaptation box enabled and ticked.
    bool Adapting() const;
    // The tab "Adaptacja" offered (the wizard takes it away for the first pressure sensor).
    void SetAdaptationTabAllowed(bool allowed);

    // ---- Hooks of the main window (each may stay empty)
    std::function<void(bool)> SetPollTimerActive;
    std::function<bool()> PollTimerActive;
    std::function<void(bool)> SetModified;  // the change marker
    std::function<bool()> IsModified;       // the change marker is set
    // A write of a page with changes went through: the maps collected with the old model may go.
    std::function<void()> ModelWritten;
    // Before a settings file's model is written: a backup of the controller; false writes nothing.
    std::function<bool()> BackupBeforeFileWrite;
    std::function<bool()> AutocalBusy;            // an autocalibration runs: the write is refused
    std::function<bool()> OneIdlePoint;           // the last autocalibration reported one idle point
    std::function<void(int ms)> IdleCaptureWait;  // the idle capture's settle time (empty: real)
    // Reads a settings file's model (empty: refused, the reason shown); unset, the button is off.
    std::function<std::optional<TModelFile>(const QString& path)> ReadModelFile;
    // The settings file to load the model from (empty: none); unset, a file dialog asks.
    std::function<QString()> ChooseModelFile;
    // The wizard has been left beyond page 3 (step 3) or page 4 (step 4).
    std::function<bool(int step)> WizardPassed;
    // Whether the page adapts, after every update of the adaptation controls (the map page's model
    // and adaptation buttons follow it).
    std::function<void(bool adapting)> ShowAdapting;
    // "Widok zaawansowany" is ticked; unset counts as unticked.
    std::function<bool()> AdvancedView;
    // The map read that refreshes the stored map's state, when the tab "Adaptacja" is opened.
    std::function<void()> ReadMap;

private:
    void Build();
    QWidget* BuildModelTab();
    QWidget* BuildCorrectionsTab();
    QWidget* BuildAdaptationTab();
    QWidget* BuildParams();
    void ConnectHandlers();

    // The curve and its fields onto the controls and the chart.
    void ShowView(const calibration::TModel2View& view);
    void ShowCurve();
    void ShowIdleSpins();
    void ShowAdvice(const char* key);
    // An edit of the model: the copy flag and the change marker set.
    void ModelEdited();
    void MarkEdited();
    void SlopeStepped(int position);
    void ShiftStepped(int position);
    void IdleSpinChanged();
    void FillLists(const TZefroData& d);
    bool NewRevision() const;

    session::TLink& link_;
    bool locked_ = false;
    bool filling_ = false;
    bool copyFlag_ = false;
    bool pollWasActive_ = false;
    bool updatingAdaptation_ = false;  // tabs hidden by the update do not count as opened

    calibration::TModel2Curve curve_;
    std::vector<calibration::TPointMs> calculated_;
    std::vector<calibration::TPointMs> template_;
    int slopeAt_ = 0;  // the steppers' positions before a click
    int shiftAt_ = 0;

    TModel2Chart* chart_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QWidget* modelTab_ = nullptr;
    QWidget* correctionsTab_ = nullptr;
    QWidget* adaptationTab_ = nullptr;
    QSpinBox* slope_ = nullptr;
    QLineEdit* slopeText_ = nullptr;
    QSpinBox* shift_ = nullptr;
    QLineEdit* shiftText_ = nullptr;
    QWidget* idleBlock_ = nullptr;
    QCheckBox* useOnIdle_ = nullptr;
    std::array<QSpinBox*, 4> idleSpins_{};  // P1 X, P1 Y, P2 X, P2 Y in tenths of a ms
    QCheckBox* withIdlePoints_ = nullptr;
    QComboBox* tgasCorrection_ = nullptr;
    QComboBox* rpmCorrection_ = nullptr;
    std::array<QString, 4> rpmTexts_;  // the RPM list's full texts
    QSpinBox* correction_ = nullptr;
    QLineEdit* correctionOffset_ = nullptr;
    std::array<QCheckBox*, 8> mask_{};
    QCheckBox* adaptation_ = nullptr;
    QLabel* adaptMapIncomplete_ = nullptr;
    QComboBox* workPressure_ = nullptr;
    QComboBox* idleTime_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* newModelButton_ = nullptr;
    QSlider* max_ = nullptr;
    QCheckBox* showValues_ = nullptr;
    QLabel* advice_ = nullptr;
    const char* adviceKey_ = nullptr;  // the advice shown, for a change of language
    QLabel* info1_ = nullptr;
};
