/*
 * Drives the diagnostics page's advanced sheet: it shows controller values and sends the channel,
 * valve and reset commands. Every device exchange goes through link_.Run with a job lambda on the
 * manager. Enter and the emergency-start reset hold a TPollPause, built from the two poll hooks,
 * around their read, while Refresh repaints from each poll tick's values. Setters compare before
 * writing, so unchanged widgets are left alone. shown_ keeps the last values for a language
 * change, and lambdaType_ and lambdaRaw_ let the marker be placed again on resize.
 */
#include "diagnostics/ui/AdvancedPage.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <span>
#include <string>

#include "diagnostics/ui/ToggleSwitch.h"
#include "protocol/ZefroData.h"
#include "protocol/readings/ColorRules.h"
#include "protocol/readings/Conversions.h"
#include "protocol/readings/TextForms.h"
#include "session/link/Link.h"
#include "settings/Palette.h"
#include "widgets/Common.h"
#include "widgets/DigitalDisplay.h"

namespace {

// Indexes into sensors_, in the order BuildReadings creates the five displays.
enum { Psys, Pcol, Tred, Tgas, Rpm };

QString Text(const std::string& text) { return QString::fromStdString(text); }
// Labels and edits write decimals as the program's language does.
QString Decimal(const std::string& text) { return common::DecimalText(QString::fromStdString(text)); }

// Writes only a changed text, so a tick that brings the same value leaves the widget as it is.
void SetText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

void SetText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

// Skips entry 0 of the record's table and views the next eight, so span index 0 is cylinder 1.
std::span<const uint32_t, 8> Cylinders(const uint32_t (&table)[MaxCylinders + 1]) {
    return std::span<const uint32_t, 8>(table + 1, 8);
}

// The colour the edition's rule gives a display; a display without a rule keeps its colour.
void ColorDisplay(TDigitalDisplay* display, const readings::TReadingsView& view) {
    // The rule is looked up by the display's object name, such as "DgDDgnAdvPsys", so renaming a
    // display in BuildReadings changes its colouring.
    const auto rule = readings::ColorRuleOf(display->objectName().toStdString());
    if (!rule) return;
    // The rule's result names a palette slot, which the edition's palette turns into the fill
    // colour.
    const TRgb rgb = EditionPalette().Rgb(readings::EvaluateColorRule(*rule, view).Slot);
    display->SetColorFill(QColor(rgb.R, rgb.G, rgb.B));
}

}  // namespace

TAdvancedPage::TAdvancedPage(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlDgnAdvanceSheet"));
    Build();
}

// ---- Entering and refreshing

void TAdvancedPage::Enter() {
    // The rows are set before the read, so they match the injector count even when the read brings
    // nothing.
    ApplyChannelRows(link_.Record().InjSW);
    std::optional<diagnostics::TAdvancedValues> read;
    {
        // The pause object lives only in this block, so it ends once the job returns and before
        // the values are shown.
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        read = link_.Run(
            [](session::TJobContext& c) { return diagnostics::ReadAdvancedIfUnlocked(c.Manager()); });
    }
    // An empty result, as with a locked controller, leaves the switches and fields as they were.
    if (read) ShowValues(*read);
    // The sheet refreshes from the poll while it shows.
    if (SetPollTimerActive) SetPollTimerActive(true);
}

void TAdvancedPage::Fill() { ApplyChannelRows(link_.Record().InjSW); }

void TAdvancedPage::Refresh(const session::TPageValues& values) {
    const TZefroData& d = link_.Record();
    // Channel rows follow the injector count on every tick, because the record can change while
    // the sheet shows.
    ApplyChannelRows(d.InjSW);
    // The five sensor captions are skipped while the readings panel is hidden; the times and the
    // lambda bar still update.
    if (!readings_->isHidden()) ShowReadings(d, values);
    ShowTimes(d, values);
    ShowLambda(d);
    // A tick planned while another sheet showed brought none of the sheet's values.
    if (values.Advanced.InjSystemsRead) ShowValues(values.Advanced);
}

void TAdvancedPage::LanguageChanged() {
    // Shows the kept values again, so the texts built by the diagnostics helpers and the decimal
    // separator follow the new language. Before any values have been shown, nothing happens.
    if (shown_) ShowValues(*shown_);
}

void TAdvancedPage::ApplyChannelRows(uint8_t injSW) {
    // Rows below FirstCountedChannel are never touched here; only rows from that channel up follow
    // the injector count.
    for (int n = diagnostics::FirstCountedChannel; n <= diagnostics::AdvancedChannels; ++n) {
        QWidget* row = rows_[static_cast<size_t>(n - 1)];
        const bool shown = diagnostics::ChannelRowShown(n, injSW);
        // When isHidden() equals shown, the row is in the wrong state, and only then is setVisible
        // called.
        if (row->isHidden() == shown) row->setVisible(shown);
    }
}

void TAdvancedPage::ShowReadings(const TZefroData& d, const session::TPageValues& values) {
    // The system pressure takes the two read-only values the tick brought in values, the same way
    // the freeze frame does.
    const double psys =
        readings::SystemPressure(d.PsysRaw, d.PressureSensorType, values.Value13, values.Value15);
    sensors_[Psys]->SetCaption(Text(readings::FormatSystemPressure(d.PsysRaw, psys)));
    sensors_[Pcol]->SetCaption(
        Text(readings::FormatPressure(readings::ManifoldPressure(d.PcolRaw, d.PressureSensorType))));
    sensors_[Tred]->SetCaption(Text(readings::FormatTemperature(d.TredRaw)));
    sensors_[Tgas]->SetCaption(Text(readings::FormatTemperature(d.TgasRaw)));
    sensors_[Rpm]->SetCaption(Text(readings::FormatRpm(d.RpmWord)));
    readings::TReadingsView view = readings::ViewOfRecord(d);
    // The view built from the record lacks read-only value 33, so it is copied in from the tick
    // before the colour rules run.
    view.ReadOnly33 = values.Value33;
    for (TDigitalDisplay* display : sensors_) ColorDisplay(display, view);
}

void TAdvancedPage::ShowTimes(const TZefroData& d, const session::TPageValues& values) {
    // With no hook the choice is 0, the mean of the active injectors; a negative choice is also
    // clamped to 0.
    const int selection = SelectedInjector ? std::max(0, SelectedInjector()) : 0;
    const auto petrol = Cylinders(d.PetrolTime);
    const auto gas = Cylinders(d.GasTime);
    // Only with SwitchState 5 do the gas display and the gas column show times; otherwise every
    // gas field shows 0.
    const bool onGas = d.SwitchState == 5;

    petrol_->SetCaption(Text(readings::FormatMs(readings::SelectedTimeMs(petrol, d.InjSW, selection))));
    readings::TReadingsView view = readings::ViewOfRecord(d);
    view.ReadOnly33 = values.Value33;
    ColorDisplay(petrol_, view);
    gas_->SetCaption(
        Text(readings::FormatMs(onGas ? readings::SelectedTimeMs(gas, d.InjSW, selection) : 0.0)));
    // The per-cylinder labels show all eight cylinders, including those in hidden rows.
    for (size_t i = 0; i < petrolTimes_.size(); ++i) {
        SetText(petrolTimes_[i], Decimal(readings::FormatTime(petrol[i])));
        SetText(gasTimes_[i], Decimal(readings::FormatTime(onGas ? gas[i] : 0)));
    }
}

void TAdvancedPage::ShowLambda(const TZefroData& d) {
    const bool shown = d.LambdaType != 0;
    // A LambdaType of 0 hides the whole panel, and the visibility is changed only when it differs.
    if (lambdaPanel_->isHidden() == shown) lambdaPanel_->setVisible(shown);
    // Kept so that resize events can place the marker again without the record.
    lambdaType_ = d.LambdaType;
    lambdaRaw_ = d.LambdaRaw;
    if (shown) PlaceLambdaMarker();
}

void TAdvancedPage::PlaceLambdaMarker() {
    // Example: a 300 by 22 bar gives a marker 10 wide and 18 high at x = 2 +
    // LambdaMarkerLeft(type, raw, 296, 10), y = 2. The 2-pixel inset on each side is why 4 comes
    // off the width and height, and the minimums 4 and 6 keep the marker visible on a small bar.
    const int height = std::max(4, lambdaBar_->height() - 4);
    const int width = std::max(6, lambdaBar_->width() / 30);
    const int left = readings::LambdaMarkerLeft(lambdaType_, lambdaRaw_, lambdaBar_->width() - 4, width);
    lambdaMarker_->setGeometry(2 + left, 2, width, height);
}

void TAdvancedPage::ShowValues(const diagnostics::TAdvancedValues& values) {
    // Each switch is set only where it differs from the controller's state, so a switch the
    // controller did not take flips back here.
    const diagnostics::TChannelSwitches on = diagnostics::ChannelsOf(values.EmulatorState);
    for (size_t i = 0; i < switches_.size(); ++i)
        if (switches_[i]->isChecked() != on[i]) switches_[i]->setChecked(on[i]);
    if (valve_->isChecked() != values.ValveOn()) valve_->setChecked(values.ValveOn());
    SetText(emergencyStarts_, Text(diagnostics::EmergencyStartsText(values)));
    SetText(maxTemperature_, Decimal(diagnostics::MaxTemperatureText(values)));
    SetText(actualTemperature_, Decimal(diagnostics::ActualTemperatureText(values)));
    // Without InjSystemsRead, both lists keep what they showed before.
    if (values.InjSystemsRead) {
        const diagnostics::TInjSystemItems items = diagnostics::InjSystemItemsOf(values.InjSystems);
        // A missing item clears the list (index -1). The list's item order is the index order
        // InjSystemItemsOf gives.
        actualSystem_->setCurrentIndex(items.Actual.value_or(-1));
        otherSystem_->setCurrentIndex(items.Other.value_or(-1));
    }
    // Kept for LanguageChanged.
    shown_ = values;
}

// ---- Handlers

void TAdvancedPage::DpSSwitchChClick() {
    // The mask covers all eight switches, including those in hidden rows, so a click on one
    // channel resends the others as they show.
    diagnostics::TChannelSwitches on{};
    for (size_t i = 0; i < switches_.size(); ++i) on[i] = switches_[i]->isChecked();
    const uint8_t mask = diagnostics::ChannelMask(on);
    link_.Run(
        [mask](session::TJobContext& c) { return diagnostics::SwitchChannelsIfUnlocked(c.Manager(), mask); });
}

void TAdvancedPage::BtnDngAdvEmulatorAllPetrolClick() { SwitchAll(false); }

void TAdvancedPage::BtnDngEmulatorAllGasClick() { SwitchAll(true); }

void TAdvancedPage::SwitchAll(bool gas) {
    const uint8_t mask = gas ? diagnostics::AllChannelsGas : diagnostics::AllChannelsPetrol;
    // The switches follow only when the command was sent; after a refused command they stay until
    // a refresh shows the controller's state.
    const bool sent = link_.Run(
        [mask](session::TJobContext& c) { return diagnostics::SwitchChannelsIfUnlocked(c.Manager(), mask); });
    // The hidden channels' switches too.
    if (sent)
        for (TToggleSwitch* channel : switches_) channel->setChecked(gas);
}

void TAdvancedPage::DpSValveClick() {
    // Read after the click, so it is the state the user asked for; the controller's answer comes
    // back with the next refresh.
    const bool on = valve_->isChecked();
    link_.Run([on](session::TJobContext& c) { return diagnostics::SwitchValveIfUnlocked(c.Manager(), on); });
}

void TAdvancedPage::BtnDgnAdvEmergencyStartsResetClick() {
    std::optional<diagnostics::TAdvancedValues> read;
    {
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        // The reset and the read run as one job. A refused reset skips the read and leaves read
        // empty, so nothing is shown.
        read = link_.Run([](session::TJobContext& c) -> std::optional<diagnostics::TAdvancedValues> {
            if (!diagnostics::ResetEmergencyStartsIfUnlocked(c.Manager())) return std::nullopt;
            return diagnostics::ReadAdvancedIfUnlocked(c.Manager());
        });
    }
    if (read) ShowValues(*read);
}

void TAdvancedPage::BtnDgnAdvOtherInjSystemTypeResetClick() {
    // No lock check and no read afterwards; the lists show the new state only when a later tick
    // reads the injection systems.
    link_.Run([](session::TJobContext& c) { diagnostics::ResetOtherInjSystem(c.Manager()); });
}

// ---- Layout

void TAdvancedPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The marker has fixed geometry rather than a layout, so it is placed again whenever sizes
    // change.
    if (!lambdaPanel_->isHidden()) PlaceLambdaMarker();
}

bool TAdvancedPage::eventFilter(QObject* watched, QEvent* event) {
    // The bar gets its size from the layouts, which may arrive after the page's own resize;
    // filtering the bar's resize catches that case.
    if (watched == lambdaBar_ && event->type() == QEvent::Resize) PlaceLambdaMarker();
    return QWidget::eventFilter(watched, event);
}
