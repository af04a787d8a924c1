/*
 * The configuration wizard page, which steps through the sheets of a TPageControl and keeps the
 * controller's configuration and the controls in step. Entering a step reads the configuration
 * over the link into the record and fills the controls from it. Going forward writes the controls'
 * choices back. The furthest step reached (level_) is stored in the controller's markers. The main
 * window's hooks are std::function members that may be empty, so each call tests the hook first.
 * The filling_ flag keeps programmatic control changes from marking the page modified.
 */
#include "config/ui/ConfigWizard.h"

#include "config/ui/WizardLiveDisplays.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "config/ConfigActions.h"
#include "config/InjectorTables.h"
#include "config/ProgramLogic.h"
#include "config/Wizard.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "protocol/FamilyProfile.h"
#include "session/link/Link.h"
#include "widgets/Dialogs.h"
#include "widgets/FPicture.h"
#include "widgets/PageControl.h"

using config::EWizardPage;

namespace {

// The parameter number under which WriteMarkers stores the markers word with WriteWordParam.
constexpr uint8_t kMarkersParam = 14;
// Step indices compared with steps_->currentIndex() and also used to index sheets_, so the enum's
// order has to match the order of the sheets.
constexpr int kAutocalPage = static_cast<int>(EWizardPage::AutoCal);
constexpr int kFinishPage = static_cast<int>(EWizardPage::Finish);

}  // namespace

// Build has to create the sheets, the buttons and steps_ before ConnectHandlers looks them up with
// findChild. ShowButtons and ShowFinishLabels then need both steps_ and the link's record.
TConfigWizard::TConfigWizard(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlConfigurator"));
    Build();
    ConnectHandlers();
    ConnectRules();
    ShowButtons();
    ShowFinishLabels();
}

TConfigWizard::~TConfigWizard() = default;

void TConfigWizard::ConnectHandlers() {
    // Changing is the gate for a step switch: StepChanging returning false keeps the current step.
    // Changed re-enters the step that is now shown.
    steps_->Changing = [this](QWidget* from, QWidget* to) { return StepChanging(from, to); };
    steps_->Changed = [this](QWidget* sheet) { StepChanged(sheet); };
    connect(next_, &QPushButton::clicked, this, [this] { Next(); });
    connect(prev_, &QPushButton::clicked, this, [this] { Prev(); });
    connect(read_, &QPushButton::clicked, this, [this] { Read(); });
    connect(write_, &QPushButton::clicked, this, [this] {
        // Does nothing while the link reports no connection. After a write the step is entered
        // again, so the controls show the values read back from the controller.
        if (!link_.Snapshot().Link.LinkOk) return;
        Write();
        EnterStep(steps_->currentIndex());
    });
    // The quick settings and the closing page's buttons run the window's hooks.
    const std::pair<const char*, std::function<void()> TConfigWizard::*> actions[] = {
        {"BtnConfLoadSettings", &TConfigWizard::LoadFile},
        {"BtnConfFactorySettings", &TConfigWizard::FactorySettings},
        {"BtnConfUpgrade", &TConfigWizard::Upgrade},
        {"BtnConfDocs", &TConfigWizard::OpenDocs},
        {"BtnConfSaveFile", &TConfigWizard::SaveFile},
        {"BtnConfCollectPetrolMap", &TConfigWizard::CollectPetrolMap},
    };
    // Each button is looked up by object name. The hook is reached through a member pointer at
    // click time, so a hook assigned after construction still runs, and an empty hook makes the
    // click do nothing.
    for (const auto& [name, hook] : actions)
        connect(findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked, this,
                [this, hook] {
                    if (this->*hook) (this->*hook)();
                });
    connect(findChild<QPushButton*>(QStringLiteral("BtnConfCheckInjSystem")), &QPushButton::clicked, this,
            [this] { DetectInjSystem(); });
    connect(valve_, &QPushButton::clicked, this, [this] { SwitchValve(); });
    // Every control of the editing pages marks the window changed.
    for (QComboBox* box : findChildren<QComboBox*>())
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Edited(); });
    for (QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::toggled, this, [this] { Edited(); });
    // A radio change also toggles the button that gets unchecked, so one click can call Edited
    // twice; Edited drops every call made while filling_ is set.
    for (QRadioButton* radio : findChildren<QRadioButton*>())
        connect(radio, &QRadioButton::toggled, this, [this] { Edited(); });
}

// Enables each quick-setting button only when its hook is non-empty. The connections made in
// ConnectHandlers never change the enabled state, so this has to run again after the hooks are
// assigned.
void TConfigWizard::HooksSet() {
    const std::pair<const char*, const std::function<void()>*> actions[] = {
        {"BtnConfLoadSettings", &LoadFile}, {"BtnConfFactorySettings", &FactorySettings},
        {"BtnConfUpgrade", &Upgrade},       {"BtnConfDocs", &OpenDocs},
        {"BtnConfSaveFile", &SaveFile},     {"BtnConfCollectPetrolMap", &CollectPetrolMap},
    };
    for (const auto& [name, hook] : actions)
        findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(static_cast<bool>(*hook));
}

// Puts the step's content into the autocalibration sheet with no margins. It keeps the page so
// that Enter, Refresh, CanLeave and LanguageChanged can forward to it.
void TConfigWizard::HostAutocalStep(QWidget* content, TPage* page) {
    autocalPage_ = page;
    QWidget* sheet = sheets_[static_cast<size_t>(kAutocalPage)];
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// Returns an empty string when the page control has no active sheet.
std::string TConfigWizard::CurrentStep() const {
    const QWidget* sheet = steps_->ActiveSheet();
    return sheet ? sheet->objectName().toStdString() : std::string();
}

// A code that FindInjector does not know is skipped. The signal blocker stops addItem from firing
// currentIndexChanged, which would otherwise mark the page edited. Each item carries its code as
// item data.
void TConfigWizard::SetInjectorCodes(std::span<const uint8_t> codes) {
    QComboBox* box = fields_.List("InjTypeName");
    const QSignalBlocker quiet(box);
    for (const uint8_t code : codes)
        if (const config::TInjectorName* row = config::FindInjector(code))
            box->addItem(QString::fromUtf8(row->Name), code);
}

// Every code is added, named by PressureSensorName, with the code as item data and signals
// blocked.
void TConfigWizard::SetPressureSensorCodes(std::span<const uint8_t> codes) {
    QComboBox* box = fields_.List("PressureSensorType");
    const QSignalBlocker quiet(box);
    for (const uint8_t code : codes)
        box->addItem(QString::fromUtf8(std::string(config::PressureSensorName(code)).c_str()), code);
}

void TConfigWizard::RebuildCountList(uint8_t injHW) { fields_.RebuildCountList(injHW); }

// Both the window's own lock (SetLocked) and the controller's lock state in the record must allow
// access.
bool TConfigWizard::Unlocked() const { return !locked_ && link_.Record().LockState == LockStateUnlocked; }

// ---- Filling and choices

void TConfigWizard::Fill() {
    // The controls are filled first. The check below only sets a flag, and the next Enter makes
    // the switch.
    FillControls();
    // A controller whose configuration was verified but never autocalibrated: the wizard opens on
    // the autocalibration when it is shown next.
    startPending_ = config::WizardStartPage(link_.Record().Markers, steps_->currentIndex(), level_) !=
                    steps_->currentIndex();
}

void TConfigWizard::FillControls() {
    const TZefroData& d = link_.Record();
    // While filling_ is set, the signals these setters fire do not reach SetModified. The count
    // list is rebuilt for the record's InjHW before fields_.Fill sets the values.
    filling_ = true;
    fields_.RebuildCountList(d.InjHW);
    fields_.Fill(d);
    findChild<QCheckBox*>(QStringLiteral("ChBConfLambda"))->setChecked(d.LambdaType != 0);
    // A FuelType of 0 checks LPG; any other value checks CNG.
    findChild<QRadioButton*>(QStringLiteral("RdBConfFuelLPG"))->setChecked(d.FuelType == 0);
    findChild<QRadioButton*>(QStringLiteral("RdBConfFuelCNG"))->setChecked(d.FuelType != 0);
    ApplyRules();
    filling_ = false;
    ShowSummaries();
    ShowFinishLabels();
}

// Works like FillControls but empties the controls, and also clears the summary memos.
void TConfigWizard::Clear() {
    filling_ = true;
    fields_.Clear();
    findChild<QCheckBox*>(QStringLiteral("ChBConfLambda"))->setChecked(false);
    ApplyRules();
    filling_ = false;
    for (QPlainTextEdit* memo : memos_) memo->clear();
}

// Starts from the field controls' values, then overrides them. LambdaType is forced to 0 when the
// lambda box is off, FuelType becomes 1 for CNG and 0 for LPG, and CapTieShown follows whether
// that box is visible.
config::TConfigChoices TConfigWizard::Choices() const {
    config::TConfigChoices c;
    fields_.Collect(c);
    if (!findChild<QCheckBox*>(QStringLiteral("ChBConfLambda"))->isChecked()) c.Values["LambdaType"] = 0;
    c.Values["FuelType"] = findChild<QRadioButton*>(QStringLiteral("RdBConfFuelCNG"))->isChecked() ? 1 : 0;
    c.CapTieShown = !findChild<QCheckBox*>(QStringLiteral("ChBConfCapTieEnabled"))->isHidden();
    // The switch goes with the configuration as the model page's box shows it.
    if (const std::optional<bool> adaptation = AdaptationBox ? AdaptationBox() : std::nullopt)
        c.Values["AdaptationMode"] = *adaptation ? 1 : 0;
    // The engine-speed correction's variant is the model page's; the write keeps the controller's.
    const TZefroData& d = link_.Record();
    constexpr uint8_t kRpmCorrectionActive = 0x04;
    // With the CorrectionVariants feature, the variant is 1 when RPMCorType is above 1 (for
    // example 3 gives 1, 1 gives 0). Without it, the variant is 1 when bit 0x04 of CMActive is
    // set.
    c.RpmCorrectionVariant = HasFeature(d, EFeature::CorrectionVariants)
                                 ? (d.RPMCorType > 1 ? 1 : 0)
                                 : ((d.CMActive & kRpmCorrectionActive) ? 1 : 0);
    return c;
}

void TConfigWizard::ShowSummaries() {
    // The lists' texts as the steps show them (in the program's language); a list the wizard does
    // not carry (the working pressure sits on the model page) as the record has it.
    const config::TWizardView record = config::RecordView(link_.Record());
    config::TWizardView shown = record;
    // Looks for a combo box whose object name equals the list name. The lambda holds a reference
    // to record, which stays valid because shown is used only inside this function.
    shown.ListText = [this, &record](std::string_view name) {
        const auto* list =
            findChild<QComboBox*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        return list ? list->currentText().toStdString() : record.ListText(name);
    };
    const config::TProgramLogic logic(link_.Record(), shown);
    const std::string engine = logic.EngineSummary();
    const std::string installation = logic.InstallationSummary();
    const std::string switching = logic.SwitchingSummary();
    const std::string advanced = logic.AdvancedSummary();
    // The summaries build on each other: the first memo shows the engine, and the third shows
    // engine, installation and switching. The loop stops at whichever of the two counts is
    // smaller. CRLF line ends are turned into LF for the editors.
    const std::string texts[] = {engine, engine + installation, engine + installation + switching,
                                 engine + installation + switching + advanced};
    for (size_t i = 0; i < memos_.size() && i < std::size(texts); ++i)
        memos_[i]->setPlainText(
            QString::fromStdString(texts[i]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TConfigWizard::ShowFinishLabels() {
    // Only one of the two is visible: the warning while autocalibration is not done, the finish
    // labels once it is.
    const bool done = config::AutocalDone(link_.Record().Markers);
    finishWarning_->setVisible(!done);
    for (QLabel* l : finishLabels_) l->setVisible(done);
}

void TConfigWizard::Edited() {
    if (filling_) return;
    if (SetModified) SetModified(true);
}

// ---- Steps

void TConfigWizard::Enter() {
    // A pending start page is used once. If the switch succeeds the method returns here. If the
    // start page is the current one, or the switch is refused, the current step is entered
    // normally.
    if (startPending_) {
        startPending_ = false;
        const int start = config::WizardStartPage(link_.Record().Markers, steps_->currentIndex(), level_);
        if (start != steps_->currentIndex() && steps_->SwitchTo(sheets_[static_cast<size_t>(start)])) return;
    }
    EnterStep(steps_->currentIndex());
}

// The buttons are updated even when locked, but nothing is read then. Steps before the finish page
// read the configuration, with polling paused only for the read, and then fill the controls.
// Modified is cleared at the end because the controls now match what was read.
void TConfigWizard::EnterStep(int page) {
    ShowButtons();
    if (!Unlocked()) return;
    if (SetPollTimerActive) SetPollTimerActive(true);
    if (page < kFinishPage) {
        bool ok = false;
        {
            const TPollPause pause(PollTimerActive, SetPollTimerActive);
            ok = link_.Run(
                [](session::TJobContext& c) { return TDevData(c.Data(), c.Manager()).ReadConfiguration(); });
        }
        // A failed read leaves the record as the read left it; the page shows that.
        FillControls();
        (void)ok;
        if (page == kAutocalPage && autocalPage_) autocalPage_->Enter();
    } else {
        ShowFinishLabels();
    }
    if (SetModified) SetModified(false);
}

// The enabled state of the buttons and the counter text both come from the wizard rules for the
// current step index.
void TConfigWizard::ShowButtons() {
    const int page = steps_->currentIndex();
    const config::TWizardButtons b = config::WizardButtons(page);
    prev_->setEnabled(b.Prev);
    next_->setEnabled(b.Next);
    read_->setEnabled(b.Read);
    write_->setEnabled(b.Write);
    counter_->setText(QString::fromStdString(config::WizardPageCounter(page)));
}

// A null from (no step shown yet) always allows the switch. With unsaved changes: Yes writes and
// refuses the switch if the write fails; No discards the changes; any other answer keeps the
// current step.
bool TConfigWizard::StepChanging(QWidget* from, QWidget*) {
    if (from == nullptr) return true;
    if (IsModified && IsModified()) {
        switch (dialogs::AskSaveChanges()) {
            case dialogs::EModalResult::Yes:
                if (!Write()) return false;
                break;
            case dialogs::EModalResult::No: break;
            default: return false;
        }
    }
    ShowFinishLabels();
    return true;
}

// The gas elements step also brings back the photo window of the pressed photo button.
void TConfigWizard::StepChanged(QWidget*) {
    EnterStep(steps_->currentIndex());
    if (steps_->currentIndex() == static_cast<int>(EWizardPage::GasElements)) ShowPhoto();
}

// The picture of the photo button that is down comes back with the page and goes with it.
void TConfigWizard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShowPhoto();
}

void TConfigWizard::hideEvent(QHideEvent* event) {
    // The picture window is a separate window, so it is hidden along with the page.
    if (picture_) picture_->hide();
    QWidget::hideEvent(event);
}

bool TConfigWizard::CanLeave(bool modified) {
    // When hosted, the autocalibration step decides by itself whether it can be left.
    if (steps_->currentIndex() == kAutocalPage && autocalPage_) return autocalPage_->CanLeave(modified);
    return LeaveAfterAsking(*this, modified);
}

void TConfigWizard::Refresh(const session::TPageValues& values) {
    // Poll values go only to the display of the current step; the other steps ignore polls.
    switch (static_cast<EWizardPage>(steps_->currentIndex())) {
        case EWizardPage::GasElements: liveInstallation_->Refresh(link_.Record(), values); break;
        case EWizardPage::Verify: liveVerification_->Refresh(link_.Record(), values); break;
        case EWizardPage::AutoCal:
            if (autocalPage_) autocalPage_->Refresh(values);
            break;
        default: break;
    }
}

void TConfigWizard::SwitchValve() {
    // The caption follows the button even when locked. The valve command, 1 for open and 2 for
    // closed, is sent only when unlocked.
    valve_->setText(valve_->isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF"));
    if (!Unlocked()) return;
    constexpr uint8_t kValveOpen = 1, kValveClosed = 2;
    const uint8_t state = valve_->isChecked() ? kValveOpen : kValveClosed;
    link_.Run([state](session::TJobContext& c) { c.Manager().GasValve(state); });
}

void TConfigWizard::LanguageChanged() {
    ShowSummaries();
    ShowEngineNotes();  // the horse-power unit
    ApplyPressureSensorEffects();
    if (autocalPage_) autocalPage_->LanguageChanged();
}

void TConfigWizard::DetectInjSystem() {
    if (!Unlocked()) return;
    // DetectInjSystem fills assignment through the pointer. An empty index means nothing was
    // detected, and no control changes.
    std::optional<int> index;
    std::array<uint16_t, 2> assignment{};
    {
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        index = link_.Run([&assignment](session::TJobContext& c) {
            return config::DetectInjSystem(c.Manager(), &assignment);
        });
    }
    if (!index) return;
    // The entries behind the guess, per injector, for the service engineer (labels kept hidden).
    findChild<QLabel*>(QStringLiteral("LblConfSysInj"))
        ->setText(QString::fromStdString(config::AssignmentText(assignment[0])));
    findChild<QLabel*>(QStringLiteral("LblConfSysInj2"))
        ->setText(QString::fromStdString(config::AssignmentText(assignment[1])));
    // Setting the index fires currentIndexChanged, which calls Edited. SetModified below marks the
    // change either way.
    findChild<QComboBox*>(QStringLiteral("CmBConfInjSystemType"))->setCurrentIndex(*index);
    ShowEngineNotes();
    if (SetModified) SetModified(true);
}

// ---- Navigation

bool TConfigWizard::WriteMarkers() {
    // level_ is copied so that the job does not use this. The record's markers are updated for the
    // level first and then written as a 16-bit word; the result is the write's result.
    const int level = level_;
    return link_.Run([level](session::TJobContext& c) {
        TZefroData& d = c.Data();
        d.Markers = config::WizardMarkers(d.Markers, level);
        return c.Manager().WriteWordParam(kMarkersParam, static_cast<int16_t>(d.Markers));
    });
}

void TConfigWizard::Next() {
    const int page = steps_->currentIndex();
    if (page >= kFinishPage) return;
    // Only on the furthest step reached does Next raise level_, reveal the new sheet and store the
    // markers. The new level is an index into sheets_.
    if (page == level_) {
        level_ = config::WizardLevelAfterNext(page, level_);
        steps_->SetSheetVisible(sheets_[static_cast<size_t>(level_)], true);
        if (Unlocked()) WriteMarkers();
    }
    // The configuration is written only on the steps before autocalibration, and only when
    // unlocked and no autocalibration runs. The switch to page + 1 happens whatever the write
    // returned.
    if (Unlocked() && !(AutocalBusy && AutocalBusy()) && page < kAutocalPage) Write();
    steps_->SwitchTo(sheets_[static_cast<size_t>(page + 1)]);
}

void TConfigWizard::Prev() {
    const int page = steps_->currentIndex();
    // The first step has no previous step. Back on it, focus moves to the Next button.
    if (page <= 0) return;
    steps_->SwitchTo(sheets_[static_cast<size_t>(page - 1)]);
    if (steps_->currentIndex() == 0) next_->setFocus();
}

void TConfigWizard::Read() {
    // Reads and fills the current step again. Modified is cleared even when locked, where
    // EnterStep returns before clearing it.
    EnterStep(steps_->currentIndex());
    if (SetModified) SetModified(false);
}

// Returns false when locked or while an autocalibration runs; the busy case beeps.
bool TConfigWizard::Write() {
    if (!Unlocked()) return false;
    if (AutocalBusy && AutocalBusy()) {
        QApplication::beep();
        return false;
    }
    config::TWriteResult result;
    {
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        // Choices() is called here, before the job runs, and the job gets a copy of the result.
        result = link_.Run([choices = Choices()](session::TJobContext& c) {
            TDevData dev(c.Data(), c.Manager());
            return config::WriteConfiguration30(dev, c.Manager(), choices);
        });
    }
    // Only the Failed outcome shows a dialog naming the step. Any outcome other than Written
    // returns false.
    if (result.Outcome == config::EWriteOutcome::Failed) ShowWriteFailed(result.FailedStep);
    const bool written = result.Outcome == config::EWriteOutcome::Written;
    if (written && SetModified) SetModified(false);
    // The standard model is written only after a successful write. The pending flag is cleared
    // whatever the outcome, so a failed write drops it.
    if (written && standardModelPending_ && WriteStandardModel) WriteStandardModel();
    standardModelPending_ = false;
    return written;
}
