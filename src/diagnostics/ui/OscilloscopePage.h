#pragma once
// TOscilloscopePage: the sheet "Oscyloskop (Shift+F8)" of the diagnostics page, a four-strip chart
// recorder of the live readings. While it runs, the window hands it every successful tick's record
// (Sample), whichever page shows: one sample per tick goes into the ring at the cursor's column
// and the cursor moves on, wrapping after a sweep. Stopped, the cursor can be dragged by its
// handles over the sweep and the displays show the sample under it. "Auto zapis" records every
// sweep into "data_<time stamp>.dat" in the user's data folder.

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "diagnostics/Oscilloscope.h"
#include "widgets/Page.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TDigitalDisplay;
class TOscStrip;
struct TZefroData;
namespace session {
class TLink;
}

class TOscilloscopePage : public QWidget, public TPage {
public:
    explicit TOscilloscopePage(session::TLink& link, QWidget* parent = nullptr);

    // The sheet is entered: polling on, the fourth strip's choice set, cursor and displays shown.
    void Enter() override;
    // The start button's caption follows the state in the new language.
    void LanguageChanged() override;

    // A successful tick's record and what the tick read for the sample; nothing while stopped.
    void Sample(const TZefroData& record, const diagnostics::TOscTickValues& values);
    bool Running() const { return running_; }

    // "Start" / "Stop": only an unlocked controller's measurement starts or stops.
    void BtnDgnStartClick();
    // "Reset": an empty ring, the cursor at column 0; a running measurement goes on.
    void BtnDgnResetClick();

    // Shows given samples (a recording read back) as a stopped measurement: the page stops (a
    // running measurement ends as with "Stop"), the ring holds the samples from column 0 on (as
    // many as a sweep takes), the cursor stands at column 0 and can be dragged over them; strips,
    // displays and time labels show them.
    void ShowRecording(std::vector<diagnostics::OscSample> samples);
    // The place of "Otwórz zapis..." (disabled until the recording reader connects to it).
    QPushButton* OpenRecordingButton() const { return openRecording_; }

    const diagnostics::TOscBuffer& Buffer() const { return buffer_; }
    // Samples of a sweep: the strip panel's width less 3.
    int SweepLength() const;
    // Width of a strip's paint area: the cursor's columns are 0 ... PaintWidth().
    int PaintWidth() const;

    // ---- Hooks of the main window (each may stay empty)
    std::function<void(bool)> SetPollTimerActive;
    // The readings page's injector choice: 0 the mean, n cylinder n.
    std::function<int()> InjectorSelection;
    // Where recordings go (with a trailing separator); empty: the settings' data folder.
    std::function<std::string()> DataFolder;
    // A line for the status bar (a recording that cannot be written).
    std::function<void(const QString&)> ShowStatus;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void BuildDisplays();
    void LayOut();

    // The rows of the traces: the strips' paint height less one, so the bottom row shows.
    int RowsHeight() const;
    // The page show: the cursor, and every column's rows again (temperatures over the whole table).
    void RebuildTraces();
    void UpdateCursors();
    void UpdateDisplays();
    void UpdateControls();
    void SetLabels();
    void ResetLabels();
    void UpdateStrips();
    void ShowRunning(bool running);
    // Appends the sweep to the open recording.
    void SaveSweep();
    void Report(const QString& text);
    diagnostics::EOscChoice Choice() const;
    double SecondsOfDay() const;

    // Dragging the cursor by a handle or by the line.
    void DragPress(QWidget* control, int globalX);
    void DragMove(int globalX);
    void DragRelease(QWidget* control);
    // A mouse X in pixels from the index's column.
    int FromCursor(int globalX) const;

    session::TLink& link_;
    diagnostics::TOscBuffer buffer_;
    diagnostics::TOscRecording recording_;
    bool running_ = false;
    bool dragging_ = false;
    int dragOrigin_ = 0;       // X of the press from the index's column
    double startSeconds_ = 0;  // time of day of the start
    int unsaved_ = 0;          // samples since the recording last took a sweep
    bool reported_ = false;    // this run's recording failure is on the status bar

    QWidget* panelDisplays_ = nullptr;  // PanelOscDisplays: scales, strips, cursor, handles
    QFrame* scaleTop_ = nullptr;
    QFrame* scaleBottom_ = nullptr;
    std::array<QFrame*, diagnostics::OscStripCount> stripPanels_{};
    std::array<TOscStrip*, diagnostics::OscStripCount> strips_{};
    std::array<QLabel*, 4> labelsTop_{};
    std::array<QLabel*, 4> labelsBottom_{};
    QLabel* secondsTop_ = nullptr;
    QLabel* secondsBottom_ = nullptr;
    QFrame* cursor_ = nullptr;
    QFrame* handle1_ = nullptr;
    QFrame* handle2_ = nullptr;
    // Displays and their captions by strip: [strip][0] at the strip's top, [strip][1] in its middle.
    std::array<std::array<TDigitalDisplay*, 2>, diagnostics::OscStripCount> displays_{};
    std::array<std::array<QLabel*, 2>, diagnostics::OscStripCount> captions_{};
    TDigitalDisplay* timeDisplay_ = nullptr;
    QLabel* timeCaption_ = nullptr;
    QComboBox* choice_ = nullptr;
    QLabel* choiceUnit_ = nullptr;
    QWidget* buttons_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QCheckBox* autoSave_ = nullptr;
    QPushButton* openRecording_ = nullptr;
};
