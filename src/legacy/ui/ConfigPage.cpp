/*
 * Builds the configuration page: two tabbed sheets of drop-down lists, check boxes and fuel radio
 * buttons, with read, write and factory buttons under them. Each list item's data is its table
 * index, so a choice is simply the current index. TConfigChoices carries those indices between the
 * controls and the configuration logic. Reads and writes run as jobs on the link. Afterwards the
 * page redraws from the link's record through ShowRecord, which first refreshes the injector
 * counts offered for the record's channel count, then sets every control and the level sensor
 * button.
 */
#include "legacy/ui/ConfigPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "legacy/link/OxelLink.h"
#include "legacy/ui/LevelSensor.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"
#include "widgets/Page.h"
#include "widgets/PageControl.h"

namespace oxel::ui {

namespace {

// Looks up a message key in the current language, falling back to the built-in text.
QString Lang(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

QString Str(std::string_view text) {
    // Table texts are string_views, which need not end in a null, so the length is passed
    // explicitly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QComboBox* List(QWidget* parent, const char* name) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setMinimumWidth(180);
    return list;
}

template <class Item>
void FillCoded(QComboBox* list, std::span<const Item> items) {
    list->clear();
    // Items are added in table order with their table index as data, so the current index and the
    // item data always agree.
    for (size_t i = 0; i < items.size(); ++i) list->addItem(Str(items[i].Text), static_cast<int>(i));
}

void FillTexts(QComboBox* list, std::span<const std::string_view> items) {
    list->clear();
    for (size_t i = 0; i < items.size(); ++i) list->addItem(Str(items[i]), static_cast<int>(i));
}

// The list's chosen item (-1: none); a list shows its items in table order.
int Chosen(const QComboBox* list) { return list->currentIndex(); }
// An index past the end, such as 5 in a list of 3, clears the selection instead of choosing an
// item; -1 clears it too.
void Choose(QComboBox* list, int index) { list->setCurrentIndex(index < list->count() ? index : -1); }

// A labelled row of a sheet's grid.
void Row(QGridLayout* grid, QWidget* parent, const char* labelName, const char* caption, QWidget* control) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(labelName);
    // The label goes into column 0 and the control into column 1 of the next row, so rows appear
    // in the order of the calls.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
}

}  // namespace

TConfigPage::TConfigPage(TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName("PnlKnf");
    auto* outer = new QVBoxLayout(this);
    pgCKnf_ = new TPageControl(this);
    pgCKnf_->setObjectName("PgCKnf");
    outer->addWidget(pgCKnf_, 1);

    // Basic sheet.
    QWidget* base = pgCKnf_->AddSheet("TbSKnfBase", QString::fromUtf8("     Podstawowa (F11)     "));
    auto* baseGrid = new QGridLayout(base);
    rpm_ = List(base, "CmBKnfNomRPM");
    temperature_ = List(base, "CmBKnfNomTred");
    injCount_ = List(base, "CmbKnfInjCount");
    rpmSource_ = List(base, "CmbKnfRPMSource");
    levelSensor_ = List(base, "CmbKnfLevelSensorType");
    injType_ = List(base, "CmbKnfInjType");
    Row(baseGrid, base, "LblKnfNomRPM", "Obroty przełączenia [obr/min]", rpm_);
    Row(baseGrid, base, "LblKnfNomTred", "Temperatura przełączenia [°C]", temperature_);
    Row(baseGrid, base, "LblKnfInjCount", "Liczba wtryskiwaczy", injCount_);
    Row(baseGrid, base, "LblKnfRPMSource", "Sygnał obrotów", rpmSource_);
    auto* sensorRow = new QWidget(base);
    auto* sensorLayout = new QHBoxLayout(sensorRow);
    sensorLayout->setContentsMargins(0, 0, 0, 0);
    sensorLayout->addWidget(levelSensor_, 1);
    levelSensorButton_ = new QPushButton(QString::fromUtf8("Konfiguracja"), sensorRow);
    levelSensorButton_->setObjectName("BtnKnfLevelSensor");
    // The button stays hidden until a record's sensor type has thresholds; ShowLevelSensorButton
    // decides.
    levelSensorButton_->hide();
    sensorLayout->addWidget(levelSensorButton_);
    Row(baseGrid, base, "LblKnfLevelSensorType", "Czujnik poziomu gazu", sensorRow);
    auto* fuel = new QGroupBox(QString::fromUtf8("Paliwo"), base);
    fuel->setObjectName("GrBKnfFuel");
    auto* fuelLayout = new QHBoxLayout(fuel);
    lpg_ = new QRadioButton(QStringLiteral("LPG"), fuel);
    lpg_->setObjectName("RdBKnfLPG");
    cng_ = new QRadioButton(QStringLiteral("CNG"), fuel);
    cng_->setObjectName("RdBKnfCNG");
    fuelLayout->addWidget(lpg_);
    fuelLayout->addWidget(cng_);
    // The fuel box spans both columns on its own row, between the sensor row and the injector type
    // row.
    baseGrid->addWidget(fuel, baseGrid->rowCount(), 0, 1, 2);
    Row(baseGrid, base, "LblKnfInjType", "Typ wtryskiwaczy", injType_);
    // The stretch row below the last control keeps the rows at the top. Column 2's stretch keeps
    // columns 0 and 1 at their natural width.
    baseGrid->setRowStretch(baseGrid->rowCount(), 1);
    baseGrid->setColumnStretch(2, 1);

    // Advanced sheet.
    QWidget* adv = pgCKnf_->AddSheet("TbSKnfAdvance", QString::fromUtf8("     Zaawansowana (F12)     "));
    auto* advGrid = new QGridLayout(adv);
    lambdaConnected_ = new QCheckBox(QString::fromUtf8("Podłączona sonda LAMBDA"), adv);
    lambdaConnected_->setObjectName("ChBKnfLambda");
    // The lambda check box spans both columns of the first row. Its type row follows and is hidden
    // while the box is unchecked.
    advGrid->addWidget(lambdaConnected_, 0, 0, 1, 2);
    lambdaType_ = List(adv, "CmBKnfLambdaType");
    Row(advGrid, adv, "LblKnfLambdaType", "Typ sondy lambda", lambdaType_);
    lowPressDelay_ = List(adv, "CmbKnfLowPressDelay");
    lowPressThreshold_ = List(adv, "CmbKnfLowPressTreshold");
    Row(advGrid, adv, "LblKnfLowPressDelay", "Opóźnienie niskiego ciśnienia [s]", lowPressDelay_);
    Row(advGrid, adv, "LblKnfLowPressTreshold", "Próg niskiego ciśnienia [bar]", lowPressThreshold_);
    nonSequential_ = new QCheckBox(
        QString::fromUtf8("Samochód z wtryskiem niesekwencyjnym (półsekwencja, fullgroup)"), adv);
    nonSequential_->setObjectName("ChBKnfNosequential");
    advGrid->addWidget(nonSequential_, advGrid->rowCount(), 0, 1, 2);
    preinjectionOff_ =
        new QCheckBox(QString::fromUtf8("Wyłącz przetryskiwanie przed przejściem na gaz"), adv);
    preinjectionOff_->setObjectName("ChBKnfPreinjectionOFF");
    advGrid->addWidget(preinjectionOff_, advGrid->rowCount(), 0, 1, 2);
    preinjectionLevel_ = List(adv, "CmBKnfPreinjectionLevel");
    Row(advGrid, adv, "LblKnfPreinjectionLevel", "Poziom przetrysku", preinjectionLevel_);
    advGrid->setRowStretch(advGrid->rowCount(), 1);
    advGrid->setColumnStretch(2, 1);

    // The buttons under both sheets.
    auto* buttons = new QHBoxLayout;
    // Each button is added to the row in call order, so read and write sit on the left and the
    // stretch pushes the factory button to the right.
    const auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* read = button("BtnKnfRead", "Odczytaj ustawienia");
    QPushButton* write = button("BtnKnfWrite", "Zapisz ustawienia");
    buttons->addStretch(1);
    QPushButton* factory = button("BtnKnfFactory", "Zapisz konfigurację fabryczną");
    outer->addLayout(buttons);

    // The lists are filled before Clear so that ShowChoices has items to choose. Injector counts
    // are offered for 8 channels until a record gives its own count.
    FillLists();
    connect(read, &QPushButton::clicked, this, [this] { BtnKnfReadClick(); });
    connect(write, &QPushButton::clicked, this, [this] { BtnKnfWriteClick(); });
    connect(factory, &QPushButton::clicked, this, [this] { BtnKnfFactoryClick(); });
    connect(levelSensorButton_, &QPushButton::clicked, this, [this] { BtnKnfLevelSensorClick(); });
    // toggled fires both on user clicks and on setChecked, so the type list's visibility follows
    // every change of the box.
    connect(lambdaConnected_, &QCheckBox::toggled, this, [this] { ShowLambda(); });
    // A probe connected by the user starts with the first type rather than none.
    connect(lambdaConnected_, &QCheckBox::clicked, this, [this](bool checked) {
        // clicked fires only on user interaction, never on setChecked, so ShowChoices never forces
        // a type here.
        if (checked && lambdaType_->currentIndex() < 0) lambdaType_->setCurrentIndex(0);
    });
    // The page starts with empty choices and the sensor button hidden.
    Clear();
}

void TConfigPage::FillLists() {
    FillCoded(rpm_, RpmItems());
    FillCoded(temperature_, TemperatureItems());
    FillTexts(rpmSource_, RpmSourceItems());
    FillTexts(levelSensor_, LevelSensorItems());
    FillCoded(injType_, InjectorTypeItems());
    FillTexts(lambdaType_, LambdaTypeItems());
    FillCoded(lowPressDelay_, LowPressDelayItems());
    FillCoded(lowPressThreshold_, LowPressThresholdItems());
    FillCoded(preinjectionLevel_, PreinjectionLevelItems());
    OfferInjectorCounts(8);
}

void TConfigPage::OfferInjectorCounts(uint8_t channels) {
    // The index chosen before the refill is kept. For example, with index 5 chosen and only four
    // counts now offered, Choose clears the choice instead.
    const int chosen = injCount_->currentIndex();
    const std::vector<int> offered = InjectorCountsOffered(channels);
    injCount_->clear();
    for (size_t i = 0; i < offered.size(); ++i)
        injCount_->addItem(QString::number(offered[i]), static_cast<int>(i));
    Choose(injCount_, chosen);
}

TConfigChoices TConfigPage::Choices() const {
    TConfigChoices c;
    c.Rpm = Chosen(rpm_);
    c.Temperature = Chosen(temperature_);
    c.InjectorCount = Chosen(injCount_);
    c.RpmSource = Chosen(rpmSource_);
    c.LevelSensor = Chosen(levelSensor_);
    c.InjectorType = Chosen(injType_);
    // An unchecked probe gives -1 whatever type the list shows. A checked probe with no type
    // chosen also gives -1, as Chosen returns.
    c.Lambda = lambdaConnected_->isChecked() ? Chosen(lambdaType_) : -1;
    c.LowPressDelay = Chosen(lowPressDelay_);
    c.LowPressThreshold = Chosen(lowPressThreshold_);
    c.PreinjectionLevel = Chosen(preinjectionLevel_);
    c.Cng = cng_->isChecked();
    c.NonSequential = nonSequential_->isChecked();
    c.PreinjectionOff = preinjectionOff_->isChecked();
    return c;
}

void TConfigPage::ShowChoices(const TConfigChoices& c) {
    Choose(rpm_, c.Rpm);
    Choose(temperature_, c.Temperature);
    Choose(injCount_, c.InjectorCount);
    Choose(rpmSource_, c.RpmSource);
    Choose(levelSensor_, c.LevelSensor);
    Choose(injType_, c.InjectorType);
    // Any negative Lambda unchecks the probe and clears its type list.
    lambdaConnected_->setChecked(c.Lambda >= 0);
    Choose(lambdaType_, c.Lambda);
    Choose(lowPressDelay_, c.LowPressDelay);
    Choose(lowPressThreshold_, c.LowPressThreshold);
    Choose(preinjectionLevel_, c.PreinjectionLevel);
    (c.Cng ? cng_ : lpg_)->setChecked(true);
    nonSequential_->setChecked(c.NonSequential);
    preinjectionOff_->setChecked(c.PreinjectionOff);
    // This is called directly because toggled does not fire when the box keeps its state. Without
    // it, the type list's visibility would not match, for example right after construction.
    ShowLambda();
}

void TConfigPage::ShowLambda() {
    const bool shown = lambdaConnected_->isChecked();
    lambdaType_->setVisible(shown);
    // The label is found by the object name Row gave it; when it is absent, only the list is
    // hidden.
    if (auto* label = findChild<QLabel*>("LblKnfLambdaType")) label->setVisible(shown);
}

void TConfigPage::ShowLevelSensorButton(uint8_t sensorType) {
    // The button is offered only for sensor types with thresholds, the same test
    // BtnKnfLevelSensorClick repeats before opening the window.
    levelSensorButton_->setVisible(HasThresholds(sensorType));
}

void TConfigPage::ShowRecord(const TZefroData& d) {
    // Counts are offered before the choices are set, so the record's injector count index finds
    // its item in the refreshed list.
    OfferInjectorCounts(d.Channels);
    ShowChoices(ChoicesFromRecord(d));
    ShowLevelSensorButton(d.LevelSensor);
}

// Redraws from the record the link holds, without asking the controller.
void TConfigPage::Fill() { ShowRecord(link_.Record()); }

void TConfigPage::Clear() {
    TConfigChoices none;
    ShowChoices(none);
    ShowLevelSensorButton(0);
}

void TConfigPage::LanguageChanged() {
    // The lists take their texts from the language file; the choices stay.
}

void TConfigPage::BtnKnfReadClick() {
    // The job's bool tells whether the configuration read went through.
    const bool ok = link_.Run([](TJobContext& c) { return c.Manager().ReadConfiguration(); });
    if (ok) {
        ShowRecord(link_.Record());
        return;
    }
    TConfigChoices none;
    // A failed read shows default, empty choices rather than the last values.
    ShowChoices(none);
}

bool TConfigPage::BtnKnfWriteClick() {
    // The choices are captured by value before the job, so the job never reads the controls.
    const TConfigChoices choices = Choices();
    const std::string failed =
        link_.Run([choices](TJobContext& c) { return WriteConfiguration(c.Manager(), choices); });
    // A non-empty string names the step the write stopped at.
    if (!failed.empty()) {
        ShowWriteFailed(failed);
        return false;
    }
    const TZefroData& d = link_.Record();
    // The record now holds what the write left. Its injector count goes to the hook when one is
    // set, and then the page redraws from the same record.
    if (OnInjectorCount) OnInjectorCount(d.InjCount);
    ShowRecord(d);
    return true;
}

void TConfigPage::BtnKnfFactoryClick() {
    if (!dialogs::AskYesNo(Lang("strWriteDefaultSettings",
                                "Do sterownika zostaną zapisane ustawienia fabryczne. Kontynuować?"),
                           Lang("strWriteDefaultSettingsCaption", "Ustawienia fabryczne")))
        return;
    // The record's channel count selects both the factory choices and the write. The controls show
    // those choices before the write and keep them if it fails.
    const uint8_t channels = link_.Record().Channels;
    ShowChoices(FactoryChoices(channels));
    const std::string failed =
        link_.Run([channels](TJobContext& c) { return WriteFactoryDefaults(c.Manager(), channels); });
    if (!failed.empty()) {
        ShowWriteFailed(failed);
        return;
    }
    const TZefroData& d = link_.Record();
    if (OnInjectorCount) OnInjectorCount(d.InjCount);
    ShowRecord(d);
}

void TConfigPage::BtnKnfLevelSensorClick() {
    // The sensor type comes from the record, not from the list, so an unwritten list change does
    // not pick the window.
    const int type = link_.Record().LevelSensor;
    if (!HasThresholds(type)) return;
    TFrmConfigLevelSensor window(link_, type, this);
    // The window reads its values from the controller before it is shown modally.
    window.ReadFromController();
    window.exec();
}

}  // namespace oxel::ui
