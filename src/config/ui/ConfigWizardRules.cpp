// The wizard's rules between its controls: boxes that open their lists (and what a list takes
// when its box is ticked with nothing chosen), the emulator and RPM-wire boxes, the pressure
// sensor's location. Nothing here talks to the controller.

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <string_view>

#include "config/ConfigActions.h"
#include "config/Wizard.h"
#include "config/ui/ConfigWizard.h"
#include "config/ui/LevelSensorWindow.h"
#include "session/link/Link.h"
#include "settings/LangText.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"
#include "widgets/FPicture.h"

namespace {

using config::EDefaultRow;

// Sets what ApplyBoxRule does to a rule's lists when the box is unticked. Keep leaves their
// selection, and ClearSelection sets it to none (-1).
enum class EOff : uint8_t { Keep, ClearSelection };

// One list governed by a box. A default-constructed slot has a null List and is skipped.
struct TListRule {
    const char* List;
    // The row a ticked box picks, first or last, when its list has nothing chosen and the rule
    // asks for a selection.
    EDefaultRow Default = EDefaultRow::First;
    // Zero means no revision check; otherwise RevisionAtLeast decides against the controller's
    // record.
    char MinRevision = 0;  // the list stays off below this revision, whatever the box
};

// A box and up to two lists it turns on and off; ApplyBoxRule finds the rule by the box's name.
struct TBoxRule {
    const char* Box;
    std::array<TListRule, 2> Lists;
    bool SelectWhenEmpty = false;  // a ticked box with nothing chosen takes the list's default row
    EOff Off = EOff::Keep;
};

using D = EDefaultRow;

// clang-format off
const TBoxRule kBoxRules[] = {
    {"ChBConfLambda",                            {{{"CmBConfLambdaType"}, {}}}, true, EOff::ClearSelection},
    {"ChBConfMicroInjection",                    {{{"CmBConfMicroInjTime"}, {}}}},
    {"ChBConfLowRPMReturnToPetrol",              {{{"CmBConfLowRPMReturnToPetrol", D::First}, {}}}, true},
    {"ChBConfHighRPMReturnToPetrol",             {{{"CmBConfHighRPMReturnToPetrol", D::Last}, {}}}, true},
    {"ChBConfHighLoadReturnToPetrol",            {{{"CmBConfHighLoadReturnToPetrol", D::Last}, {}}}, true},
    {"ChBConfLowTgasReturnToPetrol",             {{{"CmBConfLowTgasReturnToPetrol", D::First},
                                                   {"CmBConfHighLoadPetrolForTgasReturnToPetrol", D::First, 'D'}}}, true},
    {"ChBConfLowTredAndHighLoadReturnToPetrol",  {{{"CmBConfLowTredForTredLoadReturnToPetrol", D::First},
                                                   {"CmBConfHighLoadPetrolForTredReturnToPetrol", D::First}}}, true},
    {"ChBConfFuelOverlap",                       {{{"CmBConfFuelOverlapCycles"}, {"CmBConfFuelOverlapTime"}}}},
    {"ChBConfGasInjectorsHeating",               {{{"CmBConfMinTredForGasInjctorsHeatingProcess"}, {}}}},
    {"ChBConfPreinjectionProcessDuringCutOff",   {{{"CmBConfPressurePreinjectionProcessDuringCutOff", D::First, 'D'}, {}}}},
    {"ChBConfEnrichmentDuringCutOffForLowRPM",   {{{"CmBConfInjTimeForEnrichmentDuringCutOff"},
                                                   {"CmBConfMaxRpmForEnrichmentDuringCutOff"}}}},
    {"ChBConfMazdaIgnitionTypeCorr",             {{{"CmBConfMazdaEnrichmentPercentage"}, {}}}},
};
// clang-format on

// The controls the external emulator hides: the early valve opening.
constexpr const char* kEarlyValve[] = {"LblConfPostValveDelay", "CmBConfPostValveDelay",
                                       "LblConfPostValveDelayUnit"};

// For example, a sensor code of 3 ticks the in-flow box, while 1 or 2 unticks it.
constexpr uint8_t kSensorOutOfFlowMax = 2;  // pressure sensors 1 and 2 measure the gas out of the flow
constexpr int kSensorNoRpmWire = 1;         // the sensor without the speed-wire setting and adaptation
// ApplyPressureSensorEffects also carries on when the record's firmware byte is 0.
constexpr uint8_t kWizardFirmware = 0x30;   // the type byte of the controllers the wizard configures

}  // namespace

// Wires the rules to the controls Build made, so it must run after Build: every findChild result
// is used without a check. The box rules capture a reference into the static kBoxRules, which
// outlives every connection.
void TConfigWizard::ConnectRules() {
    for (const TBoxRule& rule : kBoxRules) {
        auto* box = findChild<QCheckBox*>(QString::fromLatin1(rule.Box));
        // The rule is looked up again by name, so the same ApplyBoxRule serves both the signal and
        // ApplyRules.
        connect(box, &QCheckBox::toggled, this, [this, &rule] { ApplyBoxRule(rule.Box); });
    }
    auto* emulator = findChild<QCheckBox*>(QStringLiteral("ChBConfExternalEmulator"));
    connect(emulator, &QCheckBox::toggled, this, [this] { ApplyEmulatorRule(); });
    // A petrol injector driven by plus needs the external emulator.
    connect(findChild<QCheckBox*>(QStringLiteral("ChBConfPetrolInjPlusControl")), &QCheckBox::toggled, this,
            [emulator](bool on) { emulator->setChecked(on); });
    connect(findChild<QCheckBox*>(QStringLiteral("ChBConfRPMNotConnected")), &QCheckBox::toggled, this,
            [this] { ApplyRpmWireRule(); });
    // activated is emitted only for a choice the user makes, not for setCurrentIndex. So filling
    // the page does not rewrite the in-flow and RPM-wire boxes.
    connect(findChild<QComboBox*>(QStringLiteral("CmBConfPressSensType")), &QComboBox::activated, this,
            [this] { PressureSensorChosen(); });
    ConnectPhotos();
    // A click on "(SAMOCHODY BEZ OBD)" ticks or unticks the box beside it.
    findChild<QLabel*>(QStringLiteral("LblConfSemiSeqGasControl"))->installEventFilter(this);
    // The same holds for the injector list: only the user's own choice asks the injector
    // questions.
    connect(findChild<QComboBox*>(QStringLiteral("CmBConfInjType")), &QComboBox::activated, this,
            [this] { InjectorChosen(); });
    // The suggested nozzle follows the engine; the horse-power label the power.
    for (const char* name : {"CmBConfInjCount", "CmBConfInjSystemType", "CmBConfEngineType"})
        connect(findChild<QComboBox*>(QString::fromLatin1(name)), &QComboBox::currentIndexChanged, this,
                [this] { ShowEngineNotes(); });
    // toggled fires both when CNG is chosen and when LPG takes over from it, so the suggested
    // nozzle follows either fuel.
    connect(findChild<QRadioButton*>(QStringLiteral("RdBConfFuelCNG")), &QRadioButton::toggled, this,
            [this] { ShowEngineNotes(); });
    // Power edits refresh the horse-power and nozzle notes and report an edit; capacity edits only
    // report one.
    connect(findChild<QLineEdit*>(QStringLiteral("YEdConfPower")), &QLineEdit::textChanged, this, [this] {
        ShowEngineNotes();
        Edited();
    });
    connect(findChild<QLineEdit*>(QStringLiteral("YEdConfCubicCap")), &QLineEdit::textChanged, this,
            [this] { Edited(); });
}

namespace {

// Each photo button shows the item of its list; the window's caption is the list's label and item.
struct TPhoto {
    const char* Button;
    const char* List;
};
// The three photo buttons, each with the list whose current text goes to the picture window.
constexpr TPhoto kPhotos[] = {{"SpBConfPhotoInj", "CmBConfInjType"},
                              {"SpBConfPhotoPress", "CmBConfPressSensType"},
                              {"SpBConfPhotoRed", "CmBConfRedType"}};

}  // namespace

// Makes the photo buttons act as one exclusive group kept by hand: pressing one raises the others.
// While the picture window is visible, a change in any photo list reloads it. The level-sensor
// configure button follows whether its list has a choice.
void TConfigWizard::ConnectPhotos() {
    for (const TPhoto& photo : kPhotos) {
        auto* button = findChild<QPushButton*>(QString::fromLatin1(photo.Button));
        // Checkable, so a button stays down while its picture is shown; a second click raises it
        // and hides the picture.
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, button](bool down) {
            // Only one button is down at a time.
            for (const TPhoto& other : kPhotos)
                if (auto* b = findChild<QPushButton*>(QString::fromLatin1(other.Button)); b != button)
                    b->setChecked(false);
            // Raising the button hides the window but keeps it for next time.
            if (!down && picture_) picture_->hide();
            if (down) ShowPhoto();
        });
        connect(findChild<QComboBox*>(QString::fromLatin1(photo.List)), &QComboBox::currentIndexChanged, this,
                [this] {
                    // Only a picture already on screen is reloaded. ShowPhoto shows the list of
                    // whichever button is down, which may be a different list from the one that
                    // changed.
                    if (picture_ && picture_->isVisible()) ShowPhoto();
                });
    }
    auto* levelSensor = findChild<QComboBox*>(QStringLiteral("CmBConfLevSensType"));
    auto* configure = findChild<QPushButton*>(QStringLiteral("BtnConfLevSensConfig"));
    connect(levelSensor, &QComboBox::currentIndexChanged, this,
            [levelSensor, configure] { configure->setEnabled(levelSensor->currentIndex() >= 0); });
    connect(configure, &QPushButton::clicked, this, [this] { OpenLevelSensor(); });
}

// Shows the picture for the list whose button is down. It passes the list's current text to
// LoadPicture and captions the window with the list's label text and item. With no button down it
// does nothing.
void TConfigWizard::ShowPhoto() {
    for (const TPhoto& photo : kPhotos) {
        const auto* button = findChild<QPushButton*>(QString::fromLatin1(photo.Button));
        if (!button->isChecked()) continue;
        const auto* list = findChild<QComboBox*>(QString::fromLatin1(photo.List));
        // For example, "CmBConfPressSensType" gives "LblConfPressSensType". When no such label
        // exists, the caption starts with ": ".
        const auto* label =
            findChild<QLabel*>(QStringLiteral("Lbl") + QString::fromLatin1(photo.List).mid(3));
        // The window is created once and kept in picture_ for every later photo.
        if (picture_ == nullptr) {
            picture_ = new TFormPicture(this);
            // Closing the window raises every photo button, so the next press opens it again
            // instead of just raising its button.
            picture_->OnClose = [this] {
                for (const TPhoto& p : kPhotos)
                    findChild<QPushButton*>(QString::fromLatin1(p.Button))->setChecked(false);
            };
        }
        picture_->LoadPicture(list->currentText().toStdString());
        picture_->ShowBeside(this, (label ? label->text() : QString()) + ": " + list->currentText());
    }
}

// Does nothing unless Unlocked(). pause lives until exec() returns, so it spans the whole modal
// level-sensor dialog, which is built on the same link_.
void TConfigWizard::OpenLevelSensor() {
    if (!Unlocked()) return;
    const TPollPause pause(PollTimerActive, SetPollTimerActive);
    TFrmConfigLevelSensor(link_, this).exec();
}

// Installed only on the semi-sequential label by ConnectRules. A press or double click there gives
// the box beside it focus and toggles it, and returning true keeps the label from handling the
// event. All other events go to QWidget.
bool TConfigWizard::eventFilter(QObject* watched, QEvent* event) {
    const bool click =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (click && watched->objectName() == QStringLiteral("LblConfSemiSeqGasControl")) {
        auto* box = findChild<QCheckBox*>(QStringLiteral("ChBConfSemiSeqGasControl"));
        box->setFocus();
        box->toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs on the user's choice only. It stops when locked, when nothing is chosen, or when the code
// equals the one in the controller's record. Otherwise it may ask about the model's standard
// settings, and on revision D and later it offers to zero the gas injector corrections.
void TConfigWizard::InjectorChosen() {
    const auto* injectors = findChild<QComboBox*>(QStringLiteral("CmBConfInjType"));
    if (!Unlocked() || injectors->currentIndex() < 0) return;
    const auto code = static_cast<uint8_t>(injectors->currentData().toInt());
    const TZefroData& d = link_.Record();
    // For example, picking the injector already stored asks nothing.
    if (code == d.InjTypeName) return;
    const auto text = [](const char* key, const char* builtIn) {
        return QString::fromStdString(lang::Text(key, builtIn));
    };
    // The answer is kept in standardModelPending_; the question appears only when
    // WriteStandardModel is set.
    if (WriteStandardModel)
        standardModelPending_ = dialogs::AskYesNo(text("strQuestInjChangeModel",
                                                       "Zmieniono typ wtryskiwaczy. Czy wczytać standardowe "
                                                       "ustawienia modelu dla tych wtryskiwaczy?"),
                                                  text("strQCaptInjChangeModel", "Zmiana wtryskiwaczy"));
    // The stored corrections of the old injectors.
    if (!RevisionAtLeast(d, 'D')) return;
    // The injector count from the record, held within 0 to MaxCylinders so the loops stay bounded.
    const int n = std::clamp<int>(d.InjSW, 0, MaxCylinders);
    int sum = 0;
    // Corrections are read as signed bytes. +3, -1, 0 and +2 sum to 4, so the question comes up;
    // -2 and +1 sum to -1, so it does not.
    for (int i = 1; i <= n; ++i) sum += static_cast<int8_t>(d.InjCorr[i]);
    if (sum <= 0 ||
        !dialogs::AskYesNo(text("strQuestInjEraseCorrect",
                                "Zmieniono typ wtryskiwaczy. Czy wyzerować korekty wtryskiwaczy gazowych?"),
                           text("strQCaptInjEraseCorrect", "Korekty wtryskiwaczy")))
        return;
    // The job zeroes the same n corrections in the session's data, then writes the gas injector
    // table. It returns the result of that write.
    link_.Run([n](session::TJobContext& c) {
        for (int i = 1; i <= n; ++i) c.Data().InjCorr[i] = 0;
        return c.Manager().WriteGasInjTable();
    });
}

// Derives both engine notes from the current controls. The power text, taken as a whole number of
// kW, gives the horse-power label. The same kW, the injector count, the system type index and the
// fuel give the suggested nozzle. An empty power clears the horse-power note, and no suggestion
// clears the nozzle note.
void TConfigWizard::ShowEngineNotes() {
    const QString power = findChild<QLineEdit*>(QStringLiteral("YEdConfPower"))->text().trimmed();
    const int kw = config::TextToWord(power.toStdString());
    findChild<QLabel*>(QStringLiteral("LblConfPowerHP"))
        ->setText(power.isEmpty()
                      ? QString()
                      : "(" + common::DecimalText(QString::number(config::HorsePower(kw), 'f', 1)) +
                            QString::fromStdString(lang::Text("strUnitHP", " KM")) + ")");
    const auto* count = findChild<QComboBox*>(QStringLiteral("CmBConfInjCount"));
    // With no injector count chosen, 0 is passed as the count.
    const auto mm =
        config::SuggestNozzle(kw, count->currentIndex() >= 0 ? count->currentData().toInt() : 0,
                              findChild<QComboBox*>(QStringLiteral("CmBConfInjSystemType"))->currentIndex(),
                              findChild<QRadioButton*>(QStringLiteral("RdBConfFuelCNG"))->isChecked());
    findChild<QLabel*>(QStringLiteral("LblConfSugNozzle"))
        ->setText(mm ? common::DecimalText(QString::number(*mm, 'f', 1)) + " mm" : QString());
}

// Brings every dependent control in line with the current values at once, for example after the
// page is filled. It covers each box rule, the engine notes, the level-sensor button, the
// emulator, the RPM wire and the pressure sensor.
void TConfigWizard::ApplyRules() {
    for (const TBoxRule& rule : kBoxRules) ApplyBoxRule(rule.Box);
    ShowEngineNotes();
    findChild<QPushButton*>(QStringLiteral("BtnConfLevSensConfig"))
        ->setEnabled(findChild<QComboBox*>(QStringLiteral("CmBConfLevSensType"))->currentIndex() >= 0);
    ApplyEmulatorRule();
    ApplyRpmWireRule();
    ApplyPressureSensorEffects();
}

void TConfigWizard::ApplyBoxRule(std::string_view name) {
    for (const TBoxRule& rule : kBoxRules) {
        if (name != rule.Box) continue;
        const auto* box = findChild<QCheckBox*>(QString::fromLatin1(rule.Box));
        // A disabled box turns its lists off even when ticked, but the clearing below looks at the
        // tick alone.
        const bool on = box->isChecked() && box->isEnabled();
        for (const TListRule& l : rule.Lists) {
            if (l.List == nullptr) continue;
            auto* list = findChild<QComboBox*>(QString::fromLatin1(l.List));
            const bool allowed = l.MinRevision == 0 || RevisionAtLeast(link_.Record(), l.MinRevision);
            list->setEnabled(on && allowed);
            // Only the list's own "Lbl..." label is covered; the "Lbl...Unit" label has another
            // name and is not touched here. Many Beside lists have no such label, hence the check.
            if (auto* label = findChild<QLabel*>(QStringLiteral("Lbl") + QString::fromLatin1(l.List).mid(3)))
                label->setEnabled(on && allowed);
            // While filling_ is set, only the enabled state changes, so values read from the
            // controller are not replaced by defaults or cleared.
            if (filling_) continue;
            if (on && rule.SelectWhenEmpty && list->currentIndex() < 0 && list->count() > 0)
                list->setCurrentIndex(l.Default == EDefaultRow::First ? 0 : list->count() - 1);
            // For example, unticking ChBConfLambda leaves CmBConfLambdaType with no selection.
            if (!box->isChecked() && rule.Off == EOff::ClearSelection) list->setCurrentIndex(-1);
        }
    }
}

// The early valve opening is hidden while the external emulator is ticked. It also needs the
// advanced view, since its panel PnlConfPostValveDelay is in kAdvancedControls.
void TConfigWizard::ApplyEmulatorRule() {
    const bool external = findChild<QCheckBox*>(QStringLiteral("ChBConfExternalEmulator"))->isChecked();
    for (const char* name : kEarlyValve)
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->setVisible(!external);
}

namespace {

// What the advanced view shows besides the plain one.
// clang-format off
constexpr const char* kAdvancedControls[] = {
    // Installation
    "ChBConfPressSensInFlow", "LblConfRedType", "CmBConfRedType", "SpBConfPhotoRed", "ChBConfLambda",
    "PnlConfLambdaTypeVal",
    // Switching
    "ChBConfRaisingTswitching", "LblConfNomRPM", "CmBConfNomRPM", "LblConfNomRPMUnit", "LblConfEmulatorSwitchDelay",
    "CmBConfEmulatorSwitchDelay", "LblConfEmulatorSwitchDelayUnit", "PnlConfSwitchToPetrol",
    // Advanced
    "ChBConfNonSequential", "ChBConfHemiEngine", "ChBConfPetrolInjPlusControl", "ChBConfExternalEmulator",
    "PnlConfPostValveDelay", "BvlConfAdvanced2", "PnlConfSemiSeqGasControl", "BvlConfAdvanced3", "ChBConfMasterMode",
    "ChBConfPreinjectionProcessDuringCutOff", "CmBConfPressurePreinjectionProcessDuringCutOff",
    "LblConfPressurePreinjectionProcessDuringCutOffUnit",
};
// clang-format on

}  // namespace

// Shows or hides every control in kAdvancedControls, skipping names not found. Panels listed there
// take all their rows with them.
void TConfigWizard::SetAdvancedView(bool on) {
    for (const char* name : kAdvancedControls)
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->setVisible(on);
}

void TConfigWizard::ApplyRpmWireRule() {
    // Controllers before revision C have no such wire setting: the box changes nothing there.
    if (!RevisionAtLeast(link_.Record(), 'C')) return;
    const bool notConnected = findChild<QCheckBox*>(QStringLiteral("ChBConfRPMNotConnected"))->isChecked();
    auto* source = findChild<QComboBox*>(QStringLiteral("CmBConfRPMSourceType"));
    // A wire marked as not connected forces the source to the list's first row and locks the list.
    // Unticking only unlocks it and keeps that row.
    if (notConnected && source->count() > 0) source->setCurrentIndex(0);
    source->setEnabled(!notConnected);
}

// Runs on the user's choice only. The in-flow box follows the code and sensor 1 clears the
// RPM-wire box, then the sensor's effects are applied.
void TConfigWizard::PressureSensorChosen() {
    const auto* sensors = findChild<QComboBox*>(QStringLiteral("CmBConfPressSensType"));
    if (sensors->currentIndex() < 0) return;
    const auto code = static_cast<uint8_t>(sensors->currentData().toInt());
    findChild<QCheckBox*>(QStringLiteral("ChBConfPressSensInFlow"))->setChecked(code > kSensorOutOfFlowMax);
    // The first sensor cannot tell a missing speed wire: the box is cleared (a choice of the user
    // only; a filled page keeps what the controller holds).
    if (code == kSensorNoRpmWire)
        findChild<QCheckBox*>(QStringLiteral("ChBConfRPMNotConnected"))->setChecked(false);
    ApplyPressureSensorEffects();
}

void TConfigWizard::ApplyPressureSensorEffects() {
    const auto* sensors = findChild<QComboBox*>(QStringLiteral("CmBConfPressSensType"));
    // No choice counts as code 0, which keeps the RPM-wire box enabled.
    const int code = sensors->currentIndex() < 0 ? 0 : sensors->currentData().toInt();
    findChild<QCheckBox*>(QStringLiteral("ChBConfRPMNotConnected"))->setEnabled(code != kSensorNoRpmWire);
    // The readings page names the wizard's sensor only where the wizard is the configuration page.
    const uint8_t firmware = link_.Record().FirmwareVersion;
    // Firmware 0 or the wizard's type byte carry on; any other type stops here, with the box state
    // already set.
    if (firmware != 0 && firmware != kWizardFirmware) return;
    QString info = QString::fromStdString(lang::Text("strPSTInfo", "Czujnik ciśnienia:"));
    if (sensors->currentIndex() >= 0) info += " " + sensors->currentText();
    // The callback is optional. It receives the code and the localized caption (built-in "Czujnik
    // ciśnienia:") followed by the chosen sensor's text.
    if (PressureSensorChanged) PressureSensorChanged(static_cast<uint8_t>(code), info);
}
