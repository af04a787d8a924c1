/*
 * Runs the configuration page. The constructor builds the controls, fills the injector list and
 * connects the handlers. Enter and Read run a read job on the link with polling paused; Fill then
 * copies the link's record into the controls, or Clear empties them when the read failed. Write
 * gathers Choices, hands them to the core write in a job, and refills the page from the record.
 * The filling_ flag marks changes made by Fill, Clear and list rebuilds, so the handlers neither
 * report them through SetModified nor ask the user anything. The Update* methods recompute the
 * controls that follow other controls after every fill and whenever those other controls change.
 */
#include "config/ui/ConfigPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include "config/ConfigActions.h"
#include "config/InjectorTables.h"
#include "config/ui/CaptureIdleTime.h"
#include "config/ui/LevelSensorWindow.h"
#include "protocol/ConfigFields.h"
#include "protocol/DataManager.h"
#include "protocol/DevData.h"
#include "protocol/FamilyProfile.h"
#include "session/link/Link.h"
#include "settings/Editions.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"

namespace {

QString Text(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

// Decimal texts of the page use the language's separator: a point in English, else a comma (the
// number fields read both).
QString Decimal(double value, int places) { return common::DecimalText(QString::number(value, 'f', places)); }

// Read with the configuration when the page is entered.
constexpr uint8_t kConfigByte22 = 22;

}  // namespace

TConfigPage::TConfigPage(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("TbSConfigPage"));
    Build();
    // The edition's injector models in its order; without an edition every named model.
    std::vector<uint8_t> codes = CustomParameters().InjectorCodes;
    // With an empty edition list, every row of the injector name table is offered except those
    // named "-", in the table's order.
    if (codes.empty())
        for (const auto& row : config::InjectorNameTable())
            if (std::string_view(row.Name) != "-") codes.push_back(row.Code);
    SetInjectorCodes(codes);
    // The level-sensor window, modal over the page.
    OpenLevelSensorWindow = [this] { TFrmConfigLevelSensor(link_, this).exec(); };
    // Handlers are connected only after Build has filled the lists. Adding the first item to a
    // combo moves its index, but at that point no handler runs. Clear then runs with filling_ set,
    // so construction never marks the page modified.
    ConnectHandlers();
    Clear();
}

// The list is refilled right away. The model selected before stays selected when its code is still
// offered; otherwise nothing is selected.
void TConfigPage::SetInjectorCodes(std::span<const uint8_t> codes) {
    injectorCodes_.assign(codes.begin(), codes.end());
    FillInjectorList();
}

// Offers only the first `items` entries of the InjSW value list. A negative count, or a key with
// no value list, leaves the list as it is. The current value is chosen again by its data. A value
// that is no longer offered gives findData -1, so nothing is selected. The previous filling_ state
// is restored rather than cleared, because Fill calls this method before it sets the flag itself.
void TConfigPage::RebuildCountList(uint8_t injHW) {
    const int items = protocol::CountItemsForHardware(injHW);
    const auto* list = protocol::ValueListOf("InjSW");
    if (items < 0 || list == nullptr) return;
    QComboBox* box = List("InjSW");
    const bool wasFilling = filling_;
    filling_ = true;
    const QVariant current = box->currentData();
    box->clear();
    for (int i = 0; i < items; ++i)
        box->addItem(QString::fromUtf8(list->Items[static_cast<size_t>(i)].Text),
                     list->Items[static_cast<size_t>(i)].Value);
    box->setCurrentIndex(current.isValid() ? box->findData(current) : -1);
    filling_ = wasFilling;
}

void TConfigPage::Fill() {
    const TZefroData& d = link_.Record();
    // The counts the hardware offers, before the count is selected from the record.
    RebuildCountList(d.InjHW);
    filling_ = true;
    for (const auto& l : lists_) {
        const std::string_view key = l.Key;
        // The injector list holds model codes as item data, not rows of a value list, so it is
        // selected directly by the record's code. A code that is not in the list gives -1 and
        // selects nothing.
        if (key == "InjTypeName") {
            l.Box->setCurrentIndex(l.Box->findData(d.InjTypeName));
            continue;
        }
        const auto* list = protocol::ValueListOf(key);
        const int row = list ? protocol::FindListRow(*list, ConfigValue(d, key)) : -1;
        // A row the list does not offer (a nozzle of 3.6 mm and more) selects nothing.
        l.Box->setCurrentIndex(row < 0 ? -1 : l.Box->findData(list->Items[static_cast<size_t>(row)].Value));
    }
    // LambdaOn has no field of its own. It is checked whenever the record's LambdaType is
    // non-zero. Every other check box follows whether its configuration value is non-zero.
    for (const auto& [box, key] : checks_)
        box->setChecked(std::string_view(key) == "LambdaOn" ? d.LambdaType != 0 : ConfigValue(d, key) != 0);
    // FuelType 0 selects LPG and any other value selects CNG, so exactly one button ends up
    // checked after a fill.
    lpg_->setChecked(d.FuelType == 0);
    cng_->setChecked(d.FuelType != 0);
    // The numbers are right-aligned with spaces to widths 4 and 3. For example, a capacity of 998
    // shows as " 998".
    capacity_->setText(QString::asprintf("%4d", d.EngineCubicCapacity));
    power_->setText(QString::asprintf("%3d", d.Power));
    ShowIdleTime(d.IdleHotTb);

    // AlwaysStartOnGas is visible only when the firmware has a family profile that reports the
    // feature for this record. A firmware without a profile hides it.
    const TFamilyProfile* profile = ProfileOf(d.FirmwareVersion);
    Check("AlwaysStartOnGas")->setVisible(profile && profile->Has(EFeature::AlwaysStartOnGas, d));

    // What the page's rules change while it fills is part of the fill, not an edit.
    UpdateDependentControls();
    // The flag is cleared before the pressure-sensor hook runs. That handler skips changes made
    // during the fill, so the hook is called once here, and only when a sensor is selected.
    filling_ = false;
    if (PressureSensorChanged && List("PressureSensorType")->currentIndex() >= 0) PressureSensorChosen();
}

void TConfigPage::Clear() {
    filling_ = true;
    for (const auto& l : lists_) l.Box->setCurrentIndex(-1);
    for (const auto& [box, key] : checks_) box->setChecked(false);
    // A checked radio button in an auto-exclusive group cannot simply be unchecked. Exclusivity is
    // turned off for the moment, so both LPG and CNG end up unchecked until a read sets one.
    for (QRadioButton* b : {lpg_, cng_}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    capacity_->clear();
    power_->clear();
    idleTime_->setText(QStringLiteral("0,00"));
    UpdateDependentControls();
    filling_ = false;
}

void TConfigPage::UpdateDependentControls() {
    UpdateLambda();
    UpdateMicroInjection();
    UpdateExternalEmulator();
    UpdateRpmWire();
    UpdateLevelSensorButton();
    UpdateHorsePower();
    UpdateSuggestedNozzle();
}

// A list with nothing selected is left out of Values, which lets the core write name it as the
// missing choice. LambdaType is written separately: it takes the selected type only while the
// lambda box is checked, and 0 otherwise. For example, checked with type data 2 gives 2, unchecked
// gives 0. LambdaOn itself is never sent as a key. The text fields go through the core's text
// converters.
config::TConfigChoices TConfigPage::Choices() const {
    config::TConfigChoices c;
    for (const auto& l : lists_)
        if (l.Box->currentIndex() >= 0 && std::string_view(l.Key) != "LambdaType")
            c.Values[l.Key] = l.Box->currentData().toInt();
    const QComboBox* lambdaType = List("LambdaType");
    c.Values["LambdaType"] =
        lambda_->isChecked() && lambdaType->currentIndex() >= 0 ? lambdaType->currentData().toInt() : 0;
    for (const auto& [box, key] : checks_)
        if (std::string_view(key) != "LambdaOn") c.Values[key] = box->isChecked() ? 1 : 0;
    c.Values["FuelType"] = cng_->isChecked() ? 1 : 0;
    c.Values["EngineCubicCapacity"] = config::TextToWord(capacity_->text().toStdString());
    c.Values["Power"] = config::TextToWord(power_->text().toStdString());
    c.Values["IdleHotTb"] = config::TextToTicks(idleTime_->text().toStdString());
    return c;
}

void TConfigPage::Enter() {
    // A locked page is not read on entry and keeps what it showed before.
    if (!locked_) Load(true);
}

bool TConfigPage::Load(bool withByte22) {
    bool ok = false;
    {
        // The pause object lives only as long as the job, so it has ended before the page is
        // filled or cleared.
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        ok = link_.Run([withByte22](session::TJobContext& c) {
            // The job fails only when the configuration read fails. The result of the byte 22 read
            // is not checked.
            if (!TDevData(c.Data(), c.Manager()).ReadConfiguration()) return false;
            if (withByte22) c.Manager().ReadByteParam(kConfigByte22);
            return true;
        });
    }
    if (ok) {
        Fill();
    } else {
        // A failed read clears the page, so no values from an earlier read stay on screen as if
        // current.
        Clear();
    }
    return ok;
}

bool TConfigPage::CanLeave(bool modified) { return LeaveAfterAsking(*this, modified); }

bool TConfigPage::Read() {
    const bool ok = Load(false);
    // The change marker is cleared whether the read succeeded or not.
    if (SetModified) SetModified(false);
    return ok;
}

bool TConfigPage::Write() {
    config::TWriteResult result;
    {
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        // Choices() is evaluated on the page's thread when the job is created. The job works on
        // that copy, not on the controls.
        result = link_.Run([choices = Choices()](session::TJobContext& c) {
            TDevData dev(c.Data(), c.Manager());
            return config::WriteOldConfiguration(dev, c.Manager(), choices);
        });
    }
    // NotSent returns without a message. MissingChoice names the setting by the caption of its
    // list's label, falling back to the raw key when no list has that key. Failed reports the step
    // that failed. Only Written goes on to refill the page and clear the marker.
    switch (result.Outcome) {
        case config::EWriteOutcome::NotSent: return false;
        case config::EWriteOutcome::MissingChoice: {
            QString name = QString::fromStdString(result.MissingKey);
            for (const auto& l : lists_)
                if (result.MissingKey == l.Key) name = l.Label->text();
            dialogs::ShowWarning(
                Text("strConfChooseListItem", "Ustawienia nie zostały zapisane. Wybierz wartość z listy:") +
                " " + name);
            return false;
        }
        case config::EWriteOutcome::Failed: ShowWriteFailed(result.FailedStep); return false;
        case config::EWriteOutcome::Written: break;
    }
    // Refilling after a successful write shows the settings as the record now holds them.
    Fill();
    if (SetModified) SetModified(false);
    return true;
}

void TConfigPage::ConnectHandlers() {
    for (const auto& l : lists_) {
        QComboBox* box = l.Box;
        const std::string_view key = l.Key;
        // Each handler compares the list's key by content. One list can trigger several updates,
        // and every change ends in Edited, which ignores changes made while filling.
        connect(box, &QComboBox::currentIndexChanged, this, [this, key] {
            // InjectorChosen runs even while filling, because it updates the nozzle suggestion
            // first and checks filling_ itself before asking any question.
            if (key == "InjTypeName") InjectorChosen();
            // The pressure-sensor hook is skipped while filling, because Fill calls it once when
            // it finishes.
            if (key == "PressureSensorType" && !filling_) PressureSensorChosen();
            if (key == "PressureSensorType" || key == "RPMSourceType") UpdateRpmWire();
            if (key == "ReserveType") UpdateLevelSensorButton();
            if (key == "InjSW" || key == "InjSystemType") UpdateSuggestedNozzle();
            Edited();
        });
    }
    for (const auto& [box, key] : checks_) {
        const std::string_view k = key;
        connect(box, &QCheckBox::toggled, this, [this, k] {
            if (k == "LambdaOn") UpdateLambda();
            if (k == "MicroInjection") UpdateMicroInjection();
            if (k == "ExternalEmulator") UpdateExternalEmulator();
            if (k == "RPMWireNotConnect") UpdateRpmWire();
            Edited();
        });
    }
    for (QRadioButton* b : {lpg_, cng_})
        connect(b, &QRadioButton::toggled, this, [this] {
            UpdateSuggestedNozzle();
            Edited();
        });
    // Power uses textChanged, which also fires on the setText in Fill, so the horse-power label
    // and the nozzle suggestion follow the record. Capacity and idle time use textEdited, which
    // fires only when the user types.
    connect(power_, &QLineEdit::textChanged, this, [this] {
        UpdateHorsePower();
        UpdateSuggestedNozzle();
        Edited();
    });
    for (QLineEdit* e : {capacity_, idleTime_})
        connect(e, &QLineEdit::textEdited, this, [this] { Edited(); });
    connect(readButton_, &QPushButton::clicked, this, [this] { Read(); });
    connect(writeButton_, &QPushButton::clicked, this, [this] { Write(); });
    connect(factoryButton_, &QPushButton::clicked, this, [this] {
        if (WriteFactoryConfiguration) WriteFactoryConfiguration();
    });
    connect(levelSensorButton_, &QPushButton::clicked, this, [this] { OpenLevelSensor(); });
    // These two buttons are found by the object names that Build gave them. Build keeps no member
    // for either of them.
    connect(findChild<QPushButton*>(QStringLiteral("BtnKnfIdleHotTb")), &QPushButton::clicked, this,
            [this] { CaptureIdleTime(); });
    connect(findChild<QPushButton*>(QStringLiteral("BtnKnfCheckInjSystem")), &QPushButton::clicked, this,
            [this] { DetectInjSystem(); });
}

void TConfigPage::Edited() {
    // Only changes made by the user, outside a fill, set the change marker.
    if (!filling_ && SetModified) SetModified(true);
}

void TConfigPage::UpdateLambda() {
    const bool shown = lambda_->isChecked();
    QComboBox* type = List("LambdaType");
    type->parentWidget()->setVisible(shown);
    // Hiding the lambda type also clears its selection. A type hidden behind an unchecked box is
    // therefore never carried along, in addition to Choices sending 0.
    if (!shown) type->setCurrentIndex(-1);
    if (LambdaShown) LambdaShown(shown);
}

void TConfigPage::UpdateMicroInjection() {
    List("MicroInjectionTime")->parentWidget()->setVisible(Check("MicroInjection")->isChecked());
}

void TConfigPage::UpdateExternalEmulator() {
    // The post-valve delay is shown only when no external emulator is checked. Its panel is
    // hidden, but the list keeps its selection.
    List("PostValveDelay")->parentWidget()->setVisible(!Check("ExternalEmulator")->isChecked());
}

void TConfigPage::UpdateRpmWire() {
    QCheckBox* wire = Check("RPMWireNotConnect");
    QComboBox* sourceType = List("RPMSourceType");
    const bool firstSensor = List("PressureSensorType")->currentIndex() == 0;
    // With the first pressure sensor selected, the RPM-wire box is forced off and disabled.
    if (firstSensor) wire->setChecked(false);
    wire->setEnabled(!firstSensor);
    const TZefroData& d = link_.Record();
    // Older controllers have the box but ignore it.
    const TFamilyProfile* profile = ProfileOf(d.FirmwareVersion);
    // The box forces the source only when the firmware has no family profile or its profile
    // reports RpmWireForcesSource. For example, with the box checked and the feature present, the
    // source type jumps to the first item and is disabled.
    const bool effective = !profile || profile->Has(EFeature::RpmWireForcesSource, d);
    const bool forced = effective && wire->isChecked();
    if (forced) sourceType->setCurrentIndex(0);  // "Wtryskiwacze benzynowe"
    sourceType->setEnabled(!forced);
}

void TConfigPage::UpdateLevelSensorButton() {
    // Buttons whose window or action is not part of the program stay disabled.
    levelSensorButton_->setEnabled(OpenLevelSensorWindow && List("ReserveType")->currentIndex() > 0);
    factoryButton_->setEnabled(static_cast<bool>(WriteFactoryConfiguration));
}

void TConfigPage::UpdateHorsePower() {
    const QString text = power_->text().trimmed();
    // An empty power field clears the label. Otherwise the kW value is converted by the core and
    // shown with one decimal place and the unit in parentheses.
    horsePower_->setText(text.isEmpty()
                             ? QString()
                             : "(" + Decimal(config::HorsePower(config::TextToWord(text.toStdString())), 1) +
                                   Text("strUnitHP", " KM") + ")");
}

// The suggestion uses the power, the selected count value (0 when none is selected), the injection
// system's list index rather than its value, and the CNG choice. It shows nothing when the core
// offers no nozzle.
void TConfigPage::UpdateSuggestedNozzle() {
    const QComboBox* count = List("InjSW");
    const auto mm = config::SuggestNozzle(config::TextToWord(power_->text().toStdString()),
                                          count->currentIndex() >= 0 ? count->currentData().toInt() : 0,
                                          List("InjSystemType")->currentIndex(), cng_->isChecked());
    suggestedNozzle_->setText(mm ? Decimal(*mm, 1) + " mm" : QString());
}

void TConfigPage::PressureSensorChosen() {
    const QComboBox* box = List("PressureSensorType");
    // The hook receives the sensor's value from the list data and a caption built from the
    // selected text.
    if (!PressureSensorChanged || box->currentIndex() < 0) return;
    PressureSensorChanged(static_cast<uint8_t>(box->currentData().toInt()),
                          Text("strPSTInfo", "Czujnik ciśnienia:") + " " + box->currentText());
}

void TConfigPage::InjectorChosen() {
    UpdateSuggestedNozzle();
    if (filling_ || injType_->currentIndex() < 0) return;
    const auto code = static_cast<uint8_t>(injType_->currentData().toInt());
    const TZefroData& d = link_.Record();
    // Without the model's standard settings there is nothing to offer.
    if (!LoadStandardModel || d.LockState != LockStateUnlocked || code == d.InjTypeName) return;
    if (dialogs::AskYesNo(Text("strQuestInjChangeModel",
                               "Zmieniono typ wtryskiwaczy. Czy wczytać standardowe ustawienia modelu dla "
                               "tych wtryskiwaczy?"),
                          Text("strQCaptInjChangeModel", "Zmiana wtryskiwaczy")))
        LoadStandardModel(code);
}

// The tick count is divided by 187 and shown with two decimal places in the language's separator.
// For example, 374 ticks show as 2,00 (2.00 in English).
void TConfigPage::ShowIdleTime(uint16_t ticks) { idleTime_->setText(Decimal(ticks / 187.0, 2)); }

void TConfigPage::CaptureIdleTime() {
    std::optional<uint16_t> ticks;
    {
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        ticks = config::CaptureIdleTimeAsking(link_, Wait);
    }
    // An empty result shows nothing new and leaves the marker alone. A captured value is shown and
    // marked as an edit.
    if (ticks) {
        ShowIdleTime(*ticks);
        Edited();
    }
}

void TConfigPage::DetectInjSystem() {
    std::optional<int> index;
    {
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        index = link_.Run([](session::TJobContext& c) { return config::DetectInjSystem(c.Manager()); });
    }
    if (index) {
        // The detected value is a list index and is set directly. The marker is set explicitly,
        // because setting the index already selected emits no change signal and so would not reach
        // Edited.
        List("InjSystemType")->setCurrentIndex(*index);
        UpdateSuggestedNozzle();
        if (SetModified) SetModified(true);
    }
}

void TConfigPage::OpenLevelSensor() {
    // The window is refused while the page is locked or the controller's record reports a locked
    // state. The pause covers the whole modal window.
    if (locked_ || link_.Record().LockState == LockStateLocked) return;
    const TPollPause pause(PollTimerActive, SetPollTimerActive);
    if (OpenLevelSensorWindow) OpenLevelSensorWindow();
}
