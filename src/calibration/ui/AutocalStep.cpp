/*
 * Leads the user through the idle autocalibration as a stack of pages, one per step. Start
 * prepares the controller (markers, an optional standard model, the captured idle time, the
 * working pressure) and starts the run. Each status poll then selects the page and gauge that
 * match the controller's step. Finishing and failing are queued out of the poll. They end the run,
 * show the result, and on finishing write the configuration and the model from the idle points.
 * busy_ blocks polls and buttons while a dialog or write is under way, and ended_ ignores polls
 * after the run's end.
 */
#include "calibration/ui/AutocalStep.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>
#include <string_view>

#include "calibration/Autocalibration.h"
#include "calibration/InjectorHints.h"
#include "calibration/Model2Write.h"
#include "calibration/ModelAdvice.h"
#include "calibration/ui/AutocalParts.h"
#include "calibration/ui/PageParts.h"
#include "config/ui/CaptureIdleTime.h"
#include "config/ui/WorkingPressureWindow.h"
#include "protocol/DataManager.h"
#include "protocol/FamilyProfile.h"
#include "session/link/Link.h"
#include "settings/LangText.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"
#include "widgets/DigitalDisplay.h"

namespace cal = calibration;
using cal::EAutocalStep;

namespace {

QString Text(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

// The result labels' texts by language key: the nozzle advice, its second line, the interruption.
QString ResultText(const char* key) {
    // No key gives an empty text; keys other than these two are nozzle advice keys.
    if (key == nullptr) return {};
    const std::string_view k(key);
    if (k == "strCalInfo_ERR") return Text(key, "Autokalibracja przerwana.");
    if (k == "strNChange") return Text(key, "Wymień dysze i powtórz kalibrację.");
    return calui::AdviceText(key);
}

// The steps in the order of the notebook's pages.
constexpr std::array<EAutocalStep, 6> kSteps{
    EAutocalStep::Start,    EAutocalStep::WaitConditions,   EAutocalStep::ProgressWithoutLoad,
    EAutocalStep::WaitLoad, EAutocalStep::ProgressWithLoad, EAutocalStep::Result};

// Takes the font by value and returns the bold copy, larger by the given number of points.
QFont Bold(QFont font, int larger) {
    font.setBold(true);
    font.setPointSize(font.pointSize() + larger);
    return font;
}

}  // namespace

TAutocalStep::TAutocalStep(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlConfAutoCal"));
    Build();
    Show(EAutocalStep::Start);
}

// The page holds a stretch, then the centred bold text. Callers add their widgets and a closing
// stretch to the same vertical layout.
QWidget* TAutocalStep::AddStep(const char* name, const char* text, const char* textName) {
    auto* page = new QWidget(steps_);
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    QLabel* label = calui::NamedLabel(textName, text, page);
    label->setFont(Bold(label->font(), 4));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(label);
    steps_->addWidget(page);
    return page;
}

void TAutocalStep::Build() {
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" Autokalibracja na wolnych obrotach "), this);
    group->setObjectName(QStringLiteral("GrBConfAutoCal"));
    auto* body = new QHBoxLayout(group);
    steps_ = new QStackedWidget(group);
    steps_->setObjectName(QStringLiteral("NtbConfAutoCal"));
    steps_->setMinimumSize(420, 220);

    QWidget* start = AddStep("Start", "WYŁĄCZ obciążenie i naciśnij przycisk START", "LblConfAutoCalStart");
    start_ = calui::NamedButton("BtnConfAutoCalStart", "START", start);
    // The cast is valid because AddStep always gives the page a QVBoxLayout.
    static_cast<QVBoxLayout*>(start->layout())->addWidget(start_, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(start->layout())->addStretch(1);

    QWidget* conditions =
        AddStep("WaitConditions", "Oczekiwanie na warunki autokalibracji", "LblConfAutoCalWaitConditions");
    QLabel* reducer = calui::NamedLabel("LblConfAutoCalTred", "TEMP. REDUKTORA < 50 °C", conditions);
    reducer->setFont(Bold(reducer->font(), 2));
    reducer->setStyleSheet(QStringLiteral("color: rgb(255,0,0)"));
    reducer->setAlignment(Qt::AlignCenter);
    conditions->layout()->addWidget(reducer);
    static_cast<QVBoxLayout*>(conditions->layout())->addStretch(1);

    // Both progress pages share the same text and differ only in their names and gauge.
    const auto progress = [this](const char* name, const char* labelName, const char* gaugeName) {
        QWidget* page = AddStep(name, "Autokalibracja w toku", labelName);
        auto* gauge = new QProgressBar(page);
        gauge->setObjectName(QString::fromLatin1(gaugeName));
        page->layout()->addWidget(gauge);
        static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
        return gauge;
    };
    withoutLoad_ = progress("ProgressWithoutLoad", "LblConfAutoCalProgress1", "GgConfAutoCalWithoutLoad");

    QWidget* load =
        AddStep("WaitLoad", "WŁĄCZ obciążenie i naciśnij przycisk DALEJ", "LblConfAutoCalWaitLoad");
    next_ = calui::NamedButton("BtnConfAutoCalNext", "DALEJ", load);
    static_cast<QVBoxLayout*>(load->layout())->addWidget(next_, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(load->layout())->addStretch(1);

    withLoad_ = progress("ProgressWithLoad", "LblConfAutoCalProgress2", "GgConfAutoCalWithLoad");

    auto* result = new QWidget(steps_);
    result->setObjectName(QStringLiteral("Result"));
    auto* resultLayout = new QVBoxLayout(result);
    result1_ = calui::NamedLabel("LblConfAutoCalResult1", "", result);
    result2_ = calui::NamedLabel("LblConfAutoCalResult2", "", result);
    for (QLabel* l : {result1_, result2_}) {
        l->setFont(Bold(l->font(), 2));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
    }
    resultLayout->addStretch(1);
    resultLayout->addWidget(result1_);
    resultLayout->addWidget(result2_);
    auto* resultButtons = new QHBoxLayout;
    resultButtons->addStretch(1);
    finish_ = calui::NamedButton("BtnConfAutoCalFinish", "ZAKOŃCZ", result);
    repeat_ = calui::NamedButton("BtnConfAutoCalRepeat", "POWTÓRZ", result);
    resultButtons->addWidget(finish_);
    resultButtons->addWidget(repeat_);
    resultButtons->addStretch(1);
    resultLayout->addLayout(resultButtons);
    resultLayout->addStretch(1);
    steps_->addWidget(result);
    for (QPushButton* b : {start_, next_, finish_, repeat_}) b->setMinimumSize(160, 40);
    body->addWidget(steps_, 1);

    // The speed, STOP, the nozzle line and the step line beside the steps.
    auto* side = new QVBoxLayout;
    side->addWidget(calui::NamedLabel("LblConfAutoRPM", "RPM", group));
    rpm_ = calui::SpeedDisplay("DgDConfAutoRPM", group);
    side->addWidget(rpm_);
    stop_ = calui::NamedButton("BtnConfAutoCalStop", "STOP", group);
    stop_->setMinimumSize(120, 36);
    side->addWidget(stop_);
    side->addStretch(1);
    nozzles_ = calui::NamedButton("BtnConfAutoCalNozzles", "DYSZE", group);
    side->addWidget(nozzles_);
    stepLine_ = calui::NamedLabel("LblConfAutoCalStep", "", group);
    stepLine_->hide();
    side->addWidget(stepLine_);
    body->addLayout(side);
    outer->addWidget(group);
    outer->addStretch(1);

    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(next_, &QPushButton::clicked, this, [this] { Next(); });
    connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
    connect(repeat_, &QPushButton::clicked, this, [this] { Repeat(); });
    connect(finish_, &QPushButton::clicked, this, [this] {
        if (Finish) Finish();
    });
    connect(nozzles_, &QPushButton::clicked, this, [this] { Nozzles(); });
    // STOP stays disabled until a run is running.
    stop_->setEnabled(false);
}

EAutocalStep TAutocalStep::Shown() const { return kSteps[static_cast<size_t>(steps_->currentIndex())]; }

void TAutocalStep::Show(EAutocalStep step) {
    // A step that is not in the list leaves the current page shown.
    for (size_t i = 0; i < kSteps.size(); ++i)
        if (kSteps[i] == step) steps_->setCurrentIndex(static_cast<int>(i));
}

bool TAutocalStep::Running() const {
    // A missing AutocalFlag callback counts as false.
    return cal::AutocalRunning(AutocalFlag && AutocalFlag(), link_.Snapshot().Link.WorkType);
}

void TAutocalStep::Enter() {
    // After a run, the Result page stays shown; otherwise an idle wizard always opens at Start.
    if (!Running() && Shown() != EAutocalStep::Result) Show(EAutocalStep::Start);
    stop_->setEnabled(Running());
}

void TAutocalStep::Refresh(const session::TPageValues&) {
    calui::ShowSpeed(rpm_, link_.Record().RpmWord);
    // While a dialog or write is pending, the STOP button is left as it is.
    if (!busy_) stop_->setEnabled(!ended_ && Running());
}

void TAutocalStep::Start() {
    const TZefroData& d = link_.Record();
    if (locked_ || busy_ || d.LockState != LockStateUnlocked || Running()) return;
    // Blocks a second START and the status polls for the whole preparation, which asks several
    // questions.
    busy_ = true;
    const cal::TAutocalGauges gauges = cal::AutocalGauges(d.InjSW);
    withoutLoad_->setRange(0, gauges.WithoutLoad);
    withLoad_->setRange(0, gauges.WithLoad);
    withoutLoad_->setValue(0);
    withLoad_->setValue(0);
    calui::ShowSpeedReset(rpm_);
    const auto stopHere = [this] { busy_ = false; };

    // The wizard's progress goes into the controller first.
    link_.Run([](session::TJobContext& c) { return cal::SendMarkers(c.Manager(), 0, 0); });
    if (WriteStandardModel && dialogs::AskYesNo(Text("strQuestWriteDefaultModelSettings",
                                                     "Czy zapisać w sterowniku standardowy model?")))
        WriteStandardModel();
    // Asks for and captures the idle time. Nothing captured, for example a cancel, abandons the
    // start.
    const std::optional<uint16_t> idle = config::CaptureIdleTimeAsking(link_, IdleCaptureWait);
    if (!idle) return stopHere();
    const bool prepared = link_.Run(
        [ticks = *idle](session::TJobContext& c) { return cal::PrepareAutocal30(c.Manager(), ticks); });
    // The captured time is shown even when the preparation failed.
    if (ShowIdleTime) ShowIdleTime(*idle);
    if (!prepared) return stopHere();
    // The working pressure is determined and confirmed only where the controller can measure it;
    // refusing abandons the start.
    if (HasFeature(link_.Record(), EFeature::WorkPressureMeasurement) &&
        !config::DetermineAndConfirmWorkPressure(link_, WorkPressureList ? WorkPressureList() : nullptr,
                                                 this))
        return stopHere();
    const bool started = link_.Run([](session::TJobContext& c) {
        const bool ok = cal::StartAutocal30(c.Manager());
        // The session is marked active only when the controller accepted the start.
        if (ok) c.Session.SetAutocalActive(true);
        return ok;
    });
    busy_ = false;
    failureAsked_ = false;
    // A failed start counts as an ended run, so polls ignore it. A started one shows Start until
    // polls report the controller's step.
    ended_ = !started;
    Show(EAutocalStep::Start);
    stop_->setEnabled(started);
}

void TAutocalStep::Next() {
    if (locked_ || link_.Record().LockState != LockStateUnlocked) return;
    // The controller is switched to the continue work type; the following polls move the wizard to
    // the loaded step.
    link_.Run([](session::TJobContext& c) { c.Manager().SwitchFuel(cal::WorkTypeAutocalContinue); });
}

void TAutocalStep::StatusPolled() {
    if (busy_ || ended_ || !Running()) return;
    stop_->setEnabled(true);
    const TZefroData& d = link_.Record();
    const cal::TAutocalView view = cal::AutocalView(d);
    stepLine_->setText(QString::fromStdString(view.StepLine));
    const cal::TAutocalGauges gauges = cal::AutocalGauges(d.InjSW);
    // The ranges are set again on every poll from the record's current InjSW.
    withoutLoad_->setRange(0, gauges.WithoutLoad);
    withLoad_->setRange(0, gauges.WithLoad);
    if (view.StepKnown) {
        Show(view.Step);
        if (view.Step == EAutocalStep::ProgressWithoutLoad) withoutLoad_->setValue(view.Progress);
        if (view.Step == EAutocalStep::ProgressWithLoad) withLoad_->setValue(view.Progress);
    }
    // Any poll without a failure clears the flag. A later failure then asks again, while a lasting
    // one that the user declined is not asked twice.
    if (view.Event != cal::EAutocalEvent::Failed) failureAsked_ = false;
    // The end and the failure ask and write: handled after the poll that found them.
    const auto later = [this](auto handle) {
        // busy_ is set at once, so polls are ignored until the queued handler has run.
        busy_ = true;
        QMetaObject::invokeMethod(this, handle, Qt::QueuedConnection);
    };
    const int idlePoints = cal::MeasuredIdlePoints(d);
    switch (view.Event) {
        case cal::EAutocalEvent::None: break;
        case cal::EAutocalEvent::Finished: later([this, idlePoints] { Finished(idlePoints); }); break;
        case cal::EAutocalEvent::Failed:
            if (!failureAsked_) later([this] { Failed(); });
            break;
        case cal::EAutocalEvent::NozzleVerdict: {
            // Finished with a verdict: a nozzle too large or too small ends the run as finished.
            const cal::TNozzleAdvice advice = link_.Run([idlePoints](session::TJobContext& c) {
                c.Manager().ReadIdlePoints();
                return cal::Model2Advice(c.Data(), idlePoints == 1);
            });
            if (advice.Result == cal::ENozzleAdvice::TooLarge ||
                advice.Result == cal::ENozzleAdvice::TooSmall)
                later([this, idlePoints] { Finished(idlePoints); });
            break;
        }
    }
}

void TAutocalStep::Finished(int idlePoints) {
    // The verdict on the nozzles from the measured idle points, and the progress recorded.
    const cal::TNozzleAdvice advice = link_.Run([idlePoints](session::TJobContext& c) {
        c.Manager().ReadIdlePoints();
        cal::SendMarkers(c.Manager(), cal::MarkerAutocalDone | cal::MarkerNoIdlePoints, 0);
        return cal::Model2Advice(c.Data(), idlePoints == 1);
    });
    // The first key gives the verdict line.
    resultKeys_[0] = advice.Key;
    // An empty change key becomes null, which leaves the second line empty.
    resultKeys_[1] = *advice.ChangeKey != '\0' ? advice.ChangeKey : nullptr;
    ShowResult(ResultText(resultKeys_[0]), ResultText(resultKeys_[1]), true);
    // The run ends and the Result page shows before the configuration and model writes start.
    EndRun(EAutocalStep::Result);
    // The configuration goes back as the controller holds it now, then the new model.
    link_.Run([](session::TJobContext& c) {
        // Adaptation is switched off before the configuration is written back as the controller
        // holds it. The model from the idle points is written last.
        cal::SetAdaptation(c.Manager(), false);
        cal::WriteConfigurationAsHeld(c.Manager());
    });
    if (WriteModelFromIdlePoints) WriteModelFromIdlePoints(idlePoints);
    busy_ = false;
}

void TAutocalStep::Failed() {
    // Marked first, so repeated failure polls do not queue this again. busy_ is cleared because
    // AskStop sets it for its own dialog.
    failureAsked_ = true;
    busy_ = false;
    AskStop();
}

void TAutocalStep::Stop() {
    // Ignored while another dialog or write is pending.
    if (busy_) return;
    AskStop();
}

void TAutocalStep::AskStop() {
    busy_ = true;
    // busy_ stays set during the question, so polls and STOP wait for the answer.
    const bool stop = dialogs::AskYesNo(Text("strQAutocalCancel", "Czy przerwać autokalibrację?"));
    busy_ = false;
    // A no lets the run go on unchanged.
    if (!stop) return;
    resultKeys_[0] = "strCalInfo_ERR";
    resultKeys_[1] = nullptr;
    // An interruption cannot be finished from the result page, only repeated.
    ShowResult(ResultText(resultKeys_[0]), QString(), false);
    EndRun(EAutocalStep::Result);
}

void TAutocalStep::EndRun(EAutocalStep shown) {
    // Set first, so polls still arriving are ignored.
    ended_ = true;
    if (RunEnded) RunEnded();
    stop_->setEnabled(false);
    Show(shown);
    link_.Run([](session::TJobContext& c) {
        // The session stops counting the run as active before the controller is told to end it.
        c.Session.SetAutocalActive(false);
        cal::EndAutocal(c.Manager());
    });
}

void TAutocalStep::ShowResult(const QString& first, const QString& second, bool finishable) {
    result1_->setText(first);
    result2_->setText(second);
    // ZAKOŃCZ works only after a finished run and when a Finish callback is set.
    finish_->setEnabled(finishable && Finish != nullptr);
    repeat_->setEnabled(true);
}

void TAutocalStep::Repeat() {
    if (Running()) return;
    // Goes back to the Start page only; the next run still needs START.
    Show(EAutocalStep::Start);
}

void TAutocalStep::Nozzles() {
    const cal::TNozzleDiagnostic n = link_.Run([](session::TJobContext& c) {
        c.Manager().ReadIdlePoints();
        const TZefroData& d = c.Data();
        // The diagnostic uses the idle points just read and the offset recommended for the
        // record's injector type.
        return cal::NozzleDiagnostic({d.P1X, d.P1Y}, {d.P2X, d.P2Y}, cal::RecommendedOffset(d.InjTypeName));
    });
    const QString text = common::DecimalText(QString::fromStdString(cal::NozzleDiagnosticText(n)));
    // The diagnostic text is the question; a yes copies its clipboard form.
    if (!dialogs::AskYesNo(text)) return;
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setText(common::DecimalText(QString::fromStdString(cal::NozzleDiagnosticClipboard(n))));
}

void TAutocalStep::LanguageChanged() {
    // Before any result, the result labels are empty and there is nothing to translate.
    if (resultKeys_[0] == nullptr) return;
    result1_->setText(ResultText(resultKeys_[0]));
    result2_->setText(ResultText(resultKeys_[1]));
}
