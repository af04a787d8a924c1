#pragma once
// TAutocalPage: the sheet "Autokalibracja (F8)" of "Kalibracja (F4)" (firmware 0x14/0x15). START
// has the controller calibrate itself at idle; the page follows the status block on every poll of
// the running procedure (whether it shows or not), ends the run when the controller is done and,
// after a full run, offers to go on with the map collection. STOP ends the run at any moment.

#include <QWidget>

#include <functional>

#include "widgets/Page.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TDigitalDisplay;
namespace session {
class TLink;
}

class TAutocalPage : public QWidget, public TPage {
public:
    explicit TAutocalPage(session::TLink& link, QWidget* parent = nullptr);

    void Enter() override;
    // The speed of the calibration and the buttons of the run's state.
    void Refresh(const session::TPageValues& values) override;
    // A connection: a run the controller still has is followed again.
    void Fill() override { ended_ = false; }
    void SetLocked(bool locked) override { locked_ = locked; }
    void LanguageChanged() override;

    // "START": only while unlocked.
    void Start();
    // "STOP": work type 0; the run counts as interrupted.
    void Stop();
    // A status poll of the running procedure succeeded: progress, and the end of the run.
    void StatusPolled();

    std::function<bool()> Shown;         // the sheet is the one shown
    std::function<void()> ShowMapSheet;  // after yes to the map question

private:
    void Build();
    void ShowRunning(bool running);
    void EndRun(bool succeeded, bool offerMaps);
    bool Running() const;

    session::TLink& link_;
    bool locked_ = false;
    bool ending_ = false;  // the end of the run is being handled
    // The run was ended here: polls that were under way before the end say nothing any more.
    bool ended_ = false;
    const char* resultKey_ = nullptr;  // the result label's language text (none: its first caption)
    TDigitalDisplay* rpm_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLabel* reducer_ = nullptr;
    QLabel* reducerLimit_ = nullptr;
    QLabel* inProgress_ = nullptr;
    QLabel* result_ = nullptr;
};
