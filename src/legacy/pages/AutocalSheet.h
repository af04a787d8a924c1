#pragma once
// oxel::TAutocalSheet: the sheet "   Autokalibracja   ". "Start" has the controller calibrate
// itself at idle (work type 3); while it runs every tick's status poll moves the progress bar and
// ends the run when the bar is full or the controller says it finished or gave up. "STOP" ends it
// at any moment.

#include <QWidget>

#include "legacy/link/OxelLink.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TDigitalDisplay;

namespace oxel {

class TAutocalSheet : public QWidget {
public:
    // The progress byte's value of a whole run.
    static constexpr int Steps = 19;

    explicit TAutocalSheet(TLink& link, QWidget* parent = nullptr);

    // "Start": work type 3; a controller that does not take it leaves the sheet as it was.
    void Start();
    // "STOP": work type 0, the run counts as interrupted.
    void Stop();
    // Every tick: the speed display while the sheet shows (the tick read it), the run's state
    // whenever the status was polled.
    void Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown);
    void LanguageChanged();

    QString ResultText() const;
    bool Running() const { return running_; }

private:
    void Build();
    void ShowRunning(bool running);
    // The run is over: work type 0 (done before when the user stopped it), the buttons back and
    // the result; key: strCalInfo_OK or strCalInfo_ERR.
    void End(const char* key);

    TLink& link_;
    bool running_ = false;
    const char* resultKey_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* start1_ = nullptr;
    QPushButton* stop_ = nullptr;
    QProgressBar* progress_ = nullptr;
    TDigitalDisplay* rpm_ = nullptr;
    QLabel* reducer_ = nullptr;
    QLabel* reducerLimit_ = nullptr;
    QLabel* inProgress_ = nullptr;
    QLabel* result_ = nullptr;
};

}  // namespace oxel
