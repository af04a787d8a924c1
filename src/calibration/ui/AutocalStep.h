#pragma once
// TAutocalStep: the wizard's step "Autokalibracja" (firmware 0x30). START prepares the controller
// (markers, the standard model if wanted, the idle petrol time, adaptation off, the working
// pressure) and starts the run; the step then follows the status block on every poll of the
// running procedure, whether it shows or not: waiting for the start, for the conditions, progress
// without load, waiting for the load (DALEJ continues), progress with load, and the result. At the
// end the nozzle verdict is shown and the model built from the idle points is written. STOP ends
// the run at any moment after asking.

#include <QWidget>

#include <cstdint>
#include <functional>

#include "widgets/Page.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TDigitalDisplay;
namespace session {
class TLink;
}
namespace calibration {
enum class EAutocalStep : uint8_t;
}

class TAutocalStep : public QWidget, public TPage {
public:
    explicit TAutocalStep(session::TLink& link, QWidget* parent = nullptr);

    // The step the controller's state says (Start when nothing runs).
    void Enter() override;
    // The engine speed and STOP.
    void Refresh(const session::TPageValues& values) override;
    // A connection: a run the controller still has is followed again.
    void Fill() override { ended_ = false; }
    void SetLocked(bool locked) override { locked_ = locked; }
    void LanguageChanged() override;

    void Start();    // "START"
    void Next();     // "DALEJ": the load is on
    void Stop();     // "STOP": asks, then ends the run as interrupted
    void Repeat();   // "POWTÓRZ": back to the start
    void Nozzles();  // "DYSZE": the idle points' line, offered for the clipboard
    // A status poll of the running procedure succeeded.
    void StatusPolled();

    // The step shown now.
    calibration::EAutocalStep Shown() const;

    // The calibration logic's flag as the last tick left it.
    std::function<bool()> AutocalFlag;
    // The run ended: the window's flag is cleared before the writes that follow.
    std::function<void()> RunEnded;
    // Yes to the standard-model question: the standard Model2 loaded and written.
    std::function<void()> WriteStandardModel;
    // The wizard's working-pressure list (may be null) and where the captured idle time is shown.
    std::function<QComboBox*()> WorkPressureList;
    std::function<void(uint16_t ticks)> ShowIdleTime;
    // At the end: the model from the idle points (the number measured) onto the model page and
    // written; true when written.
    std::function<bool(int idlePoints)> WriteModelFromIdlePoints;
    // "ZAKOŃCZ": on to the wizard's closing page; unset, the button stays off.
    std::function<void()> Finish;
    std::function<void(int ms)> IdleCaptureWait;  // the idle capture's settle time (empty: real)

private:
    void Build();
    QWidget* AddStep(const char* name, const char* text, const char* textName);
    void Show(calibration::EAutocalStep step);
    bool Running() const;
    void Finished(int idlePoints);
    void Failed();
    void AskStop();
    void EndRun(calibration::EAutocalStep shown);
    void ShowResult(const QString& first, const QString& second, bool finishable);

    session::TLink& link_;
    bool locked_ = false;
    bool busy_ = false;          // a start or the end of a run is being handled
    bool failureAsked_ = false;  // the controller's error state was asked about
    // The run was ended here: polls that were under way before the end say nothing any more.
    bool ended_ = false;
    const char* resultKeys_[2] = {nullptr, nullptr};
    QStackedWidget* steps_ = nullptr;
    TDigitalDisplay* rpm_ = nullptr;
    QProgressBar* withoutLoad_ = nullptr;
    QProgressBar* withLoad_ = nullptr;
    QLabel* stepLine_ = nullptr;
    QLabel* result1_ = nullptr;
    QLabel* result2_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPushButton* repeat_ = nullptr;
    QPushButton* nozzles_ = nullptr;
};
