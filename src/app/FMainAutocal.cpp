// The autocalibration of both families in the main window: the sheet "Autokalibracja (F8)" of the
// calibration page (firmware 0x14/0x15), and the configuration wizard (firmware 0x30) with its
// step "Autokalibracja".

#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>

#include "app/FMain.h"
#include "app/readings/ReadingsPage.h"
#include "calibration/ui/AutocalPage.h"
#include "calibration/ui/AutocalStep.h"
#include "calibration/ui/Model2Page.h"
#include "config/ui/ConfigFileActions.h"
#include "config/ui/ConfigPage.h"
#include "config/ui/ConfigWizard.h"
#include "protocol/FamilyProfile.h"
#include "session/link/Link.h"
#include "settings/Editions.h"
#include "settings/LangText.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"
#include "widgets/PageControl.h"

void TFormMain::BuildAutocalPages(TModel2Page* model2, const std::function<void(QWidget*, QWidget*)>& host) {
    autocalPage_ = new TAutocalPage(*link_);
    host(Sheet("TbSCalAuto"), autocalPage_);
    autocalPage_->Shown = [this] { return VisibleSheet() == Sheet("TbSCalAuto"); };
    autocalPage_->ShowMapSheet = [this] { SwitchToWindowItem("TbSCalibration", "TbSCalMap"); };
    SetPage("TbSCalAuto", autocalPage_);

    // The wizard page: its own steps, the autocalibration step hosted on its page 5.
    wizard_ = new TConfigWizard(*link_);
    host(Sheet("TbSConfigurator"), wizard_);
    pgCConfWizard_ = wizard_->Steps();
    wizard_->SetInjectorCodes(CustomParameters().InjectorCodes);
    wizard_->SetPressureSensorCodes(CustomParameters().PressureSensorCodes);
    wizard_->SetPollTimerActive = configPage_->SetPollTimerActive;
    wizard_->PollTimerActive = configPage_->PollTimerActive;
    wizard_->SetModified = [this](bool modified) { SetModified(modified); };
    wizard_->IsModified = [this] { return Modified(); };
    wizard_->AutocalBusy = [this] { return autocalActive_; };
    wizard_->LoadFile = [this] { configFiles_->LoadClicked(); };
    wizard_->FactorySettings = [this] { configFiles_->FactoryReset(); };
    wizard_->SaveFile = [this] { configFiles_->SaveAsClicked(); };
    wizard_->OpenDocs = [this] { MnIHelpDocsClick(); };
    wizard_->Upgrade = [this] {
        if (OpenUpgrader) OpenUpgrader();
    };
    // The petrol map is collected on petrol: the controller is switched and the map sheet shown.
    wizard_->CollectPetrolMap = [this] {
        constexpr uint8_t kPetrolNow = 5;
        link_->Run([](session::TJobContext& c) { c.Manager().SwitchFuel(kPetrolNow); });
        SwitchToWindowItem("TbSCalibration", "TbSCalMap");
    };
    // The standard model (of the injector the record names), read first so that what the standard
    // settings leave goes back as the controller has it: after an injector change in the wizard and
    // at the autocalibration's start.
    const auto writeStandardModel = [model2] {
        if (!model2->Read()) return;
        model2->LoadStandardSettings();
        model2->Write();
    };
    wizard_->WriteStandardModel = writeStandardModel;
    wizard_->AdaptationBox = [model2]() -> std::optional<bool> {
        const auto* box = model2->findChild<QCheckBox*>(QStringLiteral("ChBModel2Adaptation"));
        if (box == nullptr || !box->isEnabled()) return std::nullopt;
        return box->isChecked();
    };
    wizard_->PressureSensorChanged = [this, model2](uint8_t code, const QString& info) {
        readings_->SetPressureSensorInfo(info);
        model2->SetAdaptationTabAllowed(code != 1);
    };
    wizard_->HooksSet();
    SetPage("TbSConfigurator", wizard_);
    autocalStep_ = new TAutocalStep(*link_);
    wizard_->HostAutocalStep(autocalStep_, autocalStep_);
    autocalStep_->AutocalFlag = [this] { return autocalActive_; };
    autocalStep_->RunEnded = [this] { autocalActive_ = false; };
    autocalStep_->WriteStandardModel = writeStandardModel;
    autocalStep_->WorkPressureList = [model2] {
        return model2->findChild<QComboBox*>(QStringLiteral("CmBConfWorkPressure"));
    };
    autocalStep_->ShowIdleTime = [model2](uint16_t ticks) {
        // The controller has the time already: showing it is not an edit.
        if (auto* list = model2->findChild<QComboBox*>(QStringLiteral("CmBConfIdleHotTb"))) {
            const QSignalBlocker quiet(list);
            list->setEditText(common::DecimalText(QString::number(ticks / 187.0, 'f', 2)));
        }
    };
    // "ZAKOŃCZ": on to the wizard's closing page.
    autocalStep_->Finish = [this] { wizard_->Next(); };
    autocalStep_->WriteModelFromIdlePoints = [model2](int idlePoints) {
        return model2->SetNewModel(idlePoints) && model2->Write();
    };
}

void TFormMain::BuildAdvancedView() {
    // "Widok zaawansowany" at the top right: unticked at start, applied now and on every click.
    auto* box = new QCheckBox(QStringLiteral("Widok zaawansowany"), menuBar());
    box->setObjectName(QStringLiteral("ChBAdvancedView"));
    menuBar()->setCornerWidget(box, Qt::TopRightCorner);
    connect(box, &QCheckBox::toggled, this, [this](bool on) { ApplyAdvancedView(on); });
    ApplyAdvancedView(false);
}

void TFormMain::ApplyAdvancedView(bool on) {
    wizard_->SetAdvancedView(on);
    if (auto* swap = findChild<QCheckBox*>(QStringLiteral("ChBCalMapChangeAxies"))) swap->setVisible(on);
    // The Model2 sheet's corrections tab follows the box through the adaptation rule.
    if (auto* model2 = Sheet(QStringLiteral("TbSCalModel2"))->findChild<TModel2Page*>())
        model2->UpdateAdaptationControls();
}

void TFormMain::AutocalStatusPolled() {
    // The status block reads differently by family: each page follows only its own.
    const TFamilyProfile* profile = ProfileOf(link_->Record().FirmwareVersion);
    if (!profile) return;
    if (profile->ConfigPage == EConfigPageKind::Wizard)
        autocalStep_->StatusPolled();
    else
        autocalPage_->StatusPolled();
}
