/*
 * Drives the controller's own idle autocalibration by switching its work type. START switches to
 * the autocalibration work type; each status poll then updates the progress bar and the reducer
 * warning. Once the status shows the end, EndRun is queued. It stops the run, shows the result and
 * may offer the map collection. ended_ and ending_ keep late polls and refreshes from undoing a
 * run's end.
 */
#include "calibration/ui/AutocalPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>

#include "calibration/Autocalibration.h"
#include "calibration/ui/AutocalParts.h"
#include "protocol/DataManager.h"
#include "session/link/Link.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"
#include "widgets/DigitalDisplay.h"

namespace cal = calibration;

namespace {

// The language text for the key, with the built-in Polish text when the language has none.
QString Text(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

// The result label's first caption, shown unchanged in every language until a run ends.
constexpr const char* kInterrupted = "KALIBRACJA PRZERWANA";

QString ResultText(const char* key) {
    if (key == nullptr) return QString::fromUtf8(kInterrupted);
    // Only the success key gets the success text; any other key shows the interruption text.
    return std::string_view(key) == "strCalInfo_OK" ? Text(key, "Autokalibracja zakończona pomyślnie.")
                                                    : Text(key, "Autokalibracja przerwana.");
}

}  // namespace

TAutocalPage::TAutocalPage(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlCalAuto"));
    Build();
    // Before any run: START enabled, STOP disabled, the in-progress label hidden.
    ShowRunning(false);
}

void TAutocalPage::Build() {
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    start_ = calui::NamedButton("SpBCalStart", "START", this);
    stop_ = calui::NamedButton("SpBCalStop", "STOP", this);
    for (QPushButton* b : {start_, stop_}) b->setMinimumSize(120, 40);
    grid->addWidget(start_, 0, 0);
    grid->addWidget(stop_, 1, 0);
    rpm_ = calui::SpeedDisplay("DgDCalRPM", this);
    grid->addWidget(calui::NamedLabel("LblCalRPM", "RPM", this), 0, 1);
    grid->addWidget(rpm_, 1, 1, 2, 1);
    reducer_ = calui::NamedLabel("LblCalTred", "TEMP. REDUKTORA", this);
    reducerLimit_ = calui::NamedLabel("LblCalTredLimit", "< 50 °C", this);
    grid->addWidget(reducer_, 0, 2);
    grid->addWidget(reducerLimit_, 1, 2);
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid);

    inProgress_ = calui::NamedLabel("LblCalInProgress", "KALIBRACJA W TOKU", this);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("PrBCalAuto"));
    // The bar counts the old procedure's steps, from 0 to OldAutocalSteps.
    progress_->setRange(0, cal::OldAutocalSteps);
    progress_->setTextVisible(false);
    result_ = calui::NamedLabel("LblCalResult", kInterrupted, this);
    QFont bold = result_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    for (QLabel* l : {inProgress_, result_, reducer_, reducerLimit_}) l->setFont(bold);
    reducer_->setStyleSheet(QStringLiteral("color: rgb(255,0,0)"));
    reducerLimit_->setStyleSheet(QStringLiteral("color: rgb(255,0,0)"));
    outer->addWidget(inProgress_);
    outer->addWidget(progress_);
    outer->addWidget(result_);
    outer->addStretch(1);
    // The result shows from the first start on.
    for (QWidget* w :
         std::initializer_list<QWidget*>{reducer_, reducerLimit_, inProgress_, progress_, result_})
        w->hide();

    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
}

bool TAutocalPage::Running() const {
    // A run counts only while the controller's work type is autocalibration and this page has not
    // ended it.
    return !ended_ && link_.Snapshot().Link.WorkType == cal::WorkTypeAutocal;
}

void TAutocalPage::ShowRunning(bool running) {
    start_->setEnabled(!running);
    stop_->setEnabled(running);
    inProgress_->setVisible(running);
}

void TAutocalPage::Enter() { ShowRunning(Running()); }

void TAutocalPage::Refresh(const session::TPageValues&) {
    calui::ShowSpeed(rpm_, link_.Record().CalRpmWord);
    // While the end is queued, the work type may still read autocalibration. Updating the buttons
    // then would re-enable STOP.
    if (!ending_) ShowRunning(Running());
}

void TAutocalPage::Start() {
    // Refused while locked, while the controller is not unlocked, or when a run is already going.
    if (locked_ || link_.Record().LockState != LockStateUnlocked || Running()) return;
    ending_ = false;
    ended_ = false;
    progress_->setValue(0);
    calui::ShowSpeedReset(rpm_);
    progress_->show();
    // The result label waits for the end: "interrupted" beside a run in progress would mislead.
    result_->hide();
    const bool started =
        link_.Run([](session::TJobContext& c) { return c.Manager().SwitchFuel(cal::WorkTypeAutocal); });
    // If the switch to the autocalibration work type fails, the buttons stay as when idle.
    ShowRunning(started);
}

void TAutocalPage::Stop() {
    // Set first, so polls arriving after STOP no longer count the run as running.
    ended_ = true;
    link_.Run([](session::TJobContext& c) { c.Manager().SwitchFuel(cal::WorkTypeNormal); });
    ShowRunning(false);
    reducer_->hide();
    reducerLimit_->hide();
    progress_->hide();
    calui::ShowSpeedReset(rpm_);
    // Every stop reads as interrupted. EndRun overwrites this with the success text after a full
    // run.
    resultKey_ = "strCalInfo_ERR";
    result_->setText(ResultText(resultKey_));
    result_->show();
}

void TAutocalPage::StatusPolled() {
    // ending_ keeps a second poll from queueing another end while the first is still pending.
    if (!Running() || ending_) return;
    const TZefroData& d = link_.Record();
    const cal::TOldAutocalView view = cal::OldAutocalView(d.CalState, d.CalProgress);
    progress_->setValue(view.Progress);
    reducer_->setVisible(view.ReducerCold);
    reducerLimit_->setVisible(view.ReducerCold);
    if (view.End == cal::EOldAutocalEnd::Running) return;
    // The end asks a question: it is handled after the poll that found it.
    ending_ = true;
    const bool succeeded = view.End == cal::EOldAutocalEnd::Succeeded;
    // Queued so the dialog in EndRun opens after the poll handler has returned, not inside it.
    QMetaObject::invokeMethod(
        this, [this, succeeded, offer = view.OfferMaps] { EndRun(succeeded, offer); }, Qt::QueuedConnection);
}

void TAutocalPage::EndRun(bool succeeded, bool offerMaps) {
    // Stop switches back to normal work and shows the interrupted text. The next lines replace
    // that text with the real result.
    Stop();
    resultKey_ = succeeded ? "strCalInfo_OK" : "strCalInfo_ERR";
    result_->setText(ResultText(resultKey_));
    ending_ = false;
    // The map question is asked only when the controller offers it and the sheet is the one on
    // screen. A missing Shown callback counts as not shown.
    if (!offerMaps || !Shown || !Shown()) return;
    const QString text =
        Text("strCalInfo_MAP1", "Aby dokończyć kalibrację, zbierz mapy benzyny i gazu podczas jazdy.") +
        "\n\n" + Text("strCalInfo_MAP2", "Czy przełączyć na gaz i przejść do strony mapy?");
    const auto answer = dialogs::ShowMessageDialog(
        text, ResultText("strCalInfo_OK"), dialogs::EDialogKind::Information, dialogs::EDialogButtons::YesNo);
    if (answer != dialogs::EModalResult::Yes) return;
    // Yes switches the controller to gas before the map sheet opens.
    link_.Run([](session::TJobContext& c) { c.Manager().SwitchFuel(cal::WorkTypeGas); });
    if (ShowMapSheet) ShowMapSheet();
}

void TAutocalPage::LanguageChanged() {
    // Until a run ends the label keeps its caption, which follows the language by itself.
    if (resultKey_ != nullptr) result_->setText(ResultText(resultKey_));
}
