#pragma once
// TModel1Page: the sheet " Model1" of "Kalibracja (F4)" (firmware 0x14/0x15). The model is a
// straight line (slope and shift) bent by four segment points with their enrichments; the page
// shows it as a chart whose segment points can be dragged, and carries the bank correction.
// Edits stay on the page until "Zapisz"; Ctrl+Z takes back the last one.

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "calibration/ChartEdit.h"
#include "calibration/ModelPoints.h"
#include "calibration/ModelSettings.h"
#include "widgets/Page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QLineSeries;
class QScatterSeries;
class TModel1ChartView;
namespace session {
class TLink;
}

class TModel1Page : public QWidget, public TPage {
public:
    explicit TModel1Page(session::TLink& link, QWidget* parent = nullptr);

    // Entered: reads the model (unless locked) and shows it.
    void Enter() override;
    // With changes: asks whether to write them first.
    bool CanLeave(bool modified) override;
    // "Zapisz": writes the page's model; a failed transfer is named and the edits stay.
    bool Write() override;
    void Fill() override;   // the model of the record
    void Clear() override;  // an empty page
    void SetLocked(bool locked) override { locked_ = locked; }
    // The decimal texts and the advice in the new language; the values and the mark stay.
    void LanguageChanged() override;

    // "Odczytaj": reads the model; a failed read leaves the page as it is.
    bool Read();
    // "Standardowe ustawienia": points 5, 10, 15, 20 ms, no enrichment, shift 1.0, slope 1.00.
    void LoadStandardSettings();
    // "Wczytaj model z pliku...": the model of a settings file onto the page, then the question
    // whether to write it.
    bool LoadFromFile(const QString& path);
    // Ctrl+Z: the page's values before the last edit.
    void Undo();

    // The points calculated from the maps on the chart ("Oblicz nastawy"); empty clears them.
    void SetCalculated(const std::vector<calibration::TPointMs>& points);
    int CalculatedCount() const;
    // "Ustaw model": slope and enrichments fitted to the calculated points (a page edit). False
    // with the reason shown when there is nothing to fit.
    bool FitToCalculated();

    // The page's values as the write takes them.
    calibration::TModel1Fields Fields() const;

    // ---- Hooks of the main window (each may stay empty)
    std::function<void(bool)> SetPollTimerActive;
    std::function<bool()> PollTimerActive;
    std::function<void(bool)> SetModified;  // the change marker
    std::function<bool()> IsModified;       // the change marker is set
    // A write of a page with changes went through: the maps collected with the old model may go.
    std::function<void()> ModelWritten;
    // Before a settings file's model is written: a backup of the controller; false writes nothing.
    std::function<bool()> BackupBeforeFileWrite;
    // The settings file to load the model from (empty: none); unset, a file dialog asks.
    std::function<QString()> ChooseModelFile;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    void ConnectHandlers();
    void ShowFields(const calibration::TModel1Fields& fields);
    // An edit of the page's values: remembered for Ctrl+Z (when undoable), redrawn, marked.
    // True when the values changed.
    bool Edited(bool undoable = true);
    void Redraw();
    void UpdateAdvice();
    void ChooseAndLoad();

    // Chart dragging of the segment points, in the chart view's pixels.
    void DragPress(QPointF pos);
    void DragMove(QPointF pos);
    void DragRelease();

    session::TLink& link_;
    bool locked_ = false;
    bool filling_ = false;

    std::array<QSpinBox*, 4> points_{};
    std::array<QSpinBox*, 4> enrichments_{};
    QSpinBox* slope_ = nullptr;
    QLineEdit* slopeText_ = nullptr;
    QSpinBox* shift_ = nullptr;
    QLineEdit* shiftText_ = nullptr;
    QLabel* shiftHint_ = nullptr;
    QSpinBox* correction_ = nullptr;
    QLineEdit* correctionOffset_ = nullptr;
    std::array<QCheckBox*, 8> mask_{};
    QLabel* advice_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    TModel1ChartView* chart_ = nullptr;
    QLineSeries* baseSeries_ = nullptr;
    QLineSeries* modelSeries_ = nullptr;
    QScatterSeries* calculatedSeries_ = nullptr;
    std::vector<calibration::TPointMs> calculated_;

    // The values as last shown or edited, and the ones before each edit (Ctrl+Z).
    calibration::TModel1Fields shown_;
    calibration::TUndoStack<calibration::TModel1Fields> undo_;
    bool empty_ = true;  // cleared: no model to draw

    // Dragging: the point pressed (-1 none), where, whether the drag began and polling ran.
    int dragIndex_ = -1;
    QPointF pressPos_;
    bool dragging_ = false;
    bool dragUndone_ = false;
    bool pollWasActive_ = false;
};
