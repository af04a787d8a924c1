/*
 * Drives the autocalibration sheet. Start asks the controller over the link for the
 * autocalibration work type, and only if that job succeeds does it reset the bar and the speed
 * display and enter the running state. While a run is on, each Tick with a successful status poll
 * does three things: it shows the reducer warning when the status is kReducerCold, moves the bar,
 * and ends the run once the progress reaches Steps or the status is finished or interrupted. End
 * is the one way back to idle, and both Stop and a run that finishes by itself go through it. Stop
 * then sends the normal work type and waits for it, while a run that ends by itself only posts
 * that job.
 */
#include "legacy/pages/AutocalSheet.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "legacy/pages/PageParts.h"
#include "widgets/Dialogs.h"
#include "widgets/DigitalDisplay.h"

namespace oxel {
namespace {

// Calibration states of the status block.
constexpr uint8_t kReducerCold = 1;
constexpr uint8_t kFinished = 8;
constexpr uint8_t kInterrupted = 9;

// Only the key strCalInfo_OK gives the success caption; any other key, strCalInfo_ERR included,
// gives the interrupted one, each through the language lookup with its fallback text.
QString ResultCaption(const char* key) {
    return std::string_view(key) == "strCalInfo_OK" ? pages::Text(key, "Autokalibracja zakończona pomyślnie.")
                                                    : pages::Text(key, "Autokalibracja przerwana.");
}

// Runs the work-type change as a job on the link and returns that job's result; Start relies on it
// to decide whether a run began.
bool SetWorkType(TLink& link, uint8_t workType) {
    return link.Run([workType](TJobContext& c) { return c.Manager().SetWorkType(workType); });
}

}  // namespace

TAutocalSheet::TAutocalSheet(TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlCalAuto"));
    Build();
    // Starts idle: both start buttons enabled, STOP disabled, the in-progress label hidden.
    ShowRunning(false);
}

void TAutocalSheet::Build() {
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    start_ = pages::Button("SpBCalStart", "Start", this);
    start1_ = pages::Button("SpBCalStart1", "START", this);
    stop_ = pages::Button("SpBCalStop", "STOP", this);
    for (QPushButton* b : {start1_, stop_}) b->setMinimumSize(120, 40);
    grid->addWidget(start1_, 0, 0);
    grid->addWidget(stop_, 1, 0);
    grid->addWidget(start_, 2, 0);
    grid->addWidget(pages::Label("LblCalRPM", "RPM", this), 0, 1);
    rpm_ = pages::Display("DgDCalRPM", this, 4, 66);
    pages::SetPlate(rpm_, pages::RpmColour(0));
    grid->addWidget(rpm_, 1, 1, 2, 1);
    reducer_ = pages::Label("LblCalTred", "TEMP. REDUKTORA", this);
    reducerLimit_ = pages::Label("LblCalTredLimit", "< 50 °C", this);
    grid->addWidget(reducer_, 0, 2);
    grid->addWidget(reducerLimit_, 1, 2);
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid);

    inProgress_ = pages::Label("LblCalInProgress", "KALIBRACJA W TOKU", this);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("PrBCalAuto"));
    progress_->setRange(0, Steps);
    progress_->setTextVisible(false);
    result_ = pages::Label("LblCalResult", "", this);
    QFont bold = result_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    for (QLabel* l : {inProgress_, result_, reducer_, reducerLimit_}) l->setFont(bold);
    for (QLabel* l : {reducer_, reducerLimit_}) l->setStyleSheet(QStringLiteral("color: rgb(255,0,0)"));
    outer->addWidget(inProgress_);
    outer->addWidget(progress_);
    outer->addWidget(result_);
    outer->addStretch(1);
    // The warnings, the bar and the result stay hidden until a run starts or ends; ShowRunning
    // handles the in-progress label.
    for (QWidget* w : std::initializer_list<QWidget*>{reducer_, reducerLimit_, progress_, result_}) w->hide();

    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(start1_, &QPushButton::clicked, this, [this] { Start(); });
    connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
}

void TAutocalSheet::ShowRunning(bool running) {
    running_ = running;
    start_->setEnabled(!running);
    start1_->setEnabled(!running);
    stop_->setEnabled(running);
    inProgress_->setVisible(running);
}

void TAutocalSheet::Start() {
    // A second click during a run does nothing, so the work type is not sent twice.
    if (running_) return;
    if (!SetWorkType(link_, WorkAutocalibration)) {
        // The controller did not take the run: nothing to follow.
        dialogs::ShowError(
            pages::Text("strCalStartErr", "Sterownik nie rozpoczął autokalibracji; sprawdź połączenie."));
        return;
    }
    progress_->setValue(0);
    progress_->show();
    // A result beside a run in progress would mislead: it waits for the end.
    result_->hide();
    rpm_->SetCaption(QStringLiteral("0"));
    pages::SetPlate(rpm_, pages::RpmColour(0));
    ShowRunning(true);
}

void TAutocalSheet::Stop() {
    // End comes first, so the sheet shows the run as interrupted even if the following work-type
    // job fails; that job's result is ignored.
    End("strCalInfo_ERR");
    SetWorkType(link_, WorkNormal);
}

void TAutocalSheet::End(const char* key) {
    ShowRunning(false);
    reducer_->hide();
    reducerLimit_->hide();
    progress_->hide();
    rpm_->SetCaption(QStringLiteral("0"));
    pages::SetPlate(rpm_, pages::RpmColour(0));
    // The key is kept rather than the text, so LanguageChanged can translate the caption again
    // later.
    resultKey_ = key;
    result_->setText(ResultCaption(key));
    result_->show();
}

void TAutocalSheet::Tick(const TTickResult& result, const TSnapshot& snapshot, bool shown) {
    const TZefroData& d = snapshot.Record;
    if (shown) {
        // The speed display follows the snapshot whenever the sheet shows, whether a run is on or
        // not.
        const int rpm = Rpm(d.CalibrationRpm);
        rpm_->SetCaption(QString::number(rpm));
        pages::SetPlate(rpm_, pages::RpmColour(rpm));
    }
    // Without a run or a fresh status poll, the run's widgets keep their last state.
    if (!running_ || !result.StatusPollOk) return;
    const bool cold = d.CalStatus == kReducerCold;
    reducer_->setVisible(cold);
    reducerLimit_->setVisible(cold);
    // Clamped to the bar's range: a progress byte of 25 still shows 19 of 19.
    progress_->setValue(std::min<int>(d.CalProgress, Steps));
    // Example: progress 12 with status 1 keeps running. Progress 19 ends the run as OK unless the
    // status is 9. Status 8 ends it as OK at any progress, and status 9 ends it as interrupted.
    if (d.CalProgress < Steps && d.CalStatus != kFinished && d.CalStatus != kInterrupted) return;
    // The run is over on the sheet at once; the work type follows as the next job on the link
    // (posted: the tick's handling does not wait for it).
    End(d.CalStatus == kInterrupted ? "strCalInfo_ERR" : "strCalInfo_OK");
    link_.Post([](TJobContext& c) { c.Manager().SetWorkType(WorkNormal); });
}

// Empty while no result shows, that is before the first run ends and during a run.
QString TAutocalSheet::ResultText() const { return result_->isHidden() ? QString() : result_->text(); }

void TAutocalSheet::LanguageChanged() {
    // Before any run has ended there is no key, and the caption stays empty.
    if (resultKey_ != nullptr) result_->setText(ResultCaption(resultKey_));
}

}  // namespace oxel
