// The controls of the sheet "Zaawansowana": the channel rows with their column titles and the two
// displays, the side column (all-channel buttons, valve, emergency starts, temperatures, injection
// systems, injector test) and the readings panel at the bottom with the lambda bar.

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "diagnostics/ui/AdvancedPage.h"
#include "diagnostics/ui/ToggleSwitch.h"
#include "settings/Palette.h"
#include "widgets/DigitalDisplay.h"

namespace {

// Column widths of the channel rows, shared by the title row so the columns line up.
constexpr int kNumberWidth = 28;
// In each row the switch takes kSwitchWidth - 6 and a 6-pixel spacing follows it. The title grid's
// first column is kNumberWidth + kSwitchWidth + 6 wide, so the two time titles start above the
// time labels.
constexpr int kSwitchWidth = 64;
// Fixed width of each time label and minimum width of each time title column.
constexpr int kTimeWidth = 160;
// The petrol and gas colours serve as the channel switches' off and on colours and as the colours
// of the per-cylinder time labels.
const QColor kPetrolColor(208, 52, 36);
const QColor kGasColor(0, 150, 0);

// Turns an edition palette slot into a QColor.
QColor Slot(int slot) {
    const TRgb rgb = EditionPalette().Rgb(slot);
    return {rgb.R, rgb.G, rgb.B};
}

// The text is taken as UTF-8 so the Polish captions keep their letters. The object name is what
// lets ApplyColors find the per-channel time labels.
QLabel* Label(const QString& name, const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    return label;
}

// The font is taken by value and returned changed. pointSize() is -1 for a font sized in pixels;
// then only the bold weight is applied and the size is left alone.
QFont Bold(QFont font, int extraPoints = 0) {
    font.setBold(true);
    if (extraPoints != 0 && font.pointSize() > 0) font.setPointSize(font.pointSize() + extraPoints);
    return font;
}

// The object name is also the key ColorDisplay looks up the colour rule with, so it decides which
// rule, if any, colours the display.
TDigitalDisplay* Display(const char* name, const char* caption, QWidget* parent) {
    auto* display = new TDigitalDisplay(parent);
    display->setObjectName(QString::fromLatin1(name));
    display->SetCaption(QString::fromLatin1(caption));
    display->SetRounded(true);
    display->SetWeight(70);
    display->setMinimumSize(130, 46);
    return display;
}

// Starts at "0", read-only and right-aligned; ShowValues replaces the text.
QLineEdit* ReadOnlyEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(70);
    return edit;
}

// Not auto-default, so gaining focus does not make the button the one that Enter presses.
QPushButton* Button(const char* name, const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// A list that only displays the injection system: never enabled.
QComboBox* SystemList(const char* name, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // The item order is the index order ShowValues sets from InjSystemItemsOf, so it has to stay
    // as it is.
    for (const char* item : {"INNY", "SEKWENCYJNY", "PÓŁSEKWENCYJNY", "FULLGROUP"})
        list->addItem(QString::fromUtf8(item));
    // No item is selected until ShowValues sets one.
    list->setCurrentIndex(-1);
    list->setEnabled(false);
    return list;
}

// Example: Numbered("PnlSwitchCh", 4) gives "PnlSwitchCh4".
QString Numbered(const char* stem, int n) { return QString::fromLatin1(stem) + QString::number(n); }

}  // namespace

void TAdvancedPage::Build() {
    // The window colour that ApplyColors sets shows only with the background filled.
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The page body: hidden as a whole for a controller without advanced diagnostics.
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("PnlDgnAdvance"));
    outer->addWidget(body_);

    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(8, 6, 8, 6);
    QLabel* title = Label(QStringLiteral("LblDgnAdvTitle"), "TESTOWANIE KANAŁÓW/CYLINDRÓW I ZAWORÓW", body_);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Bold(title->font(), 3));
    column->addWidget(title);

    auto* middle = new QHBoxLayout;
    // The channels and the side column share the width 3 to 2, with 12 pixels between them.
    middle->addWidget(BuildChannels(body_), 3);
    middle->addSpacing(12);
    middle->addWidget(BuildSideColumn(body_), 2);
    // Stretch 1 gives the spare height to the middle; the readings panel keeps its own height.
    column->addLayout(middle, 1);
    column->addWidget(BuildReadings(body_));
    // Runs after all three builders because it searches the created children and uses switches_
    // and valve_.
    ApplyColors();

    // Every channel switch calls the same handler, which sends the mask of all eight.
    for (TToggleSwitch* channel : switches_)
        connect(channel, &TToggleSwitch::clicked, this, [this] { DpSSwitchChClick(); });
    connect(valve_, &TToggleSwitch::clicked, this, [this] { DpSValveClick(); });
}

QWidget* TAdvancedPage::BuildChannels(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* rows = new QVBoxLayout(panel);
    rows->setSpacing(4);

    // The column titles with the selected times under them.
    auto* titles = new QGridLayout;
    // Column 0 stays empty above the number and switch columns; its minimum width pushes the time
    // titles over the time labels.
    titles->setColumnMinimumWidth(0, kNumberWidth + kSwitchWidth + 6);
    auto* petrolTitle = new QHBoxLayout;
    QLabel* petrolCaption = Label(QStringLiteral("LblDgnAdvPetrol"), "2:BENZYNA", panel);
    petrolCaption->setFont(Bold(petrolCaption->font(), 1));
    petrolTitle->addWidget(petrolCaption);
    petrolTitle->addWidget(Label(QStringLiteral("LblDgnAdvPetrolUnit"), "[ms]", panel));
    petrolTitle->addStretch(1);
    // Row 0 of the grid holds the captions, and row 1 the two displays of the selected injector's
    // times.
    titles->addLayout(petrolTitle, 0, 1);
    QLabel* gasCaption = Label(QStringLiteral("LblDgnAdvGas"), "2:GAZ", panel);
    gasCaption->setFont(Bold(gasCaption->font(), 1));
    titles->addWidget(gasCaption, 0, 2);
    petrol_ = Display("DgDDgnAdvPetrol", "00.00", panel);
    gas_ = Display("DgDDgnAdvGas", "00.00", panel);
    titles->addWidget(petrol_, 1, 1);
    titles->addWidget(gas_, 1, 2);
    titles->setColumnMinimumWidth(1, kTimeWidth);
    titles->setColumnMinimumWidth(2, kTimeWidth);
    // Column 3 takes the spare width, so the two time columns keep their minimum.
    titles->setColumnStretch(3, 1);
    rows->addLayout(titles);
    rows->addSpacing(6);

    // One row per channel: its number, its switch (off petrol, on gas) and its two times. From
    // channel 4 on the row is the panel the injector count shows or hides.
    for (int n = 1; n <= diagnostics::AdvancedChannels; ++n) {
        // i = n - 1 indexes every per-channel array.
        const auto i = static_cast<size_t>(n - 1);
        auto* row = new QWidget(panel);
        // Only rows from FirstCountedChannel up get a panel name; the lower rows have none.
        if (n >= diagnostics::FirstCountedChannel) row->setObjectName(Numbered("PnlSwitchCh", n));
        row->setMinimumHeight(38);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel* number = Label(Numbered("LblDgnAdvCh", n), "", row);
        number->setText(QString::number(n));
        number->setFixedWidth(kNumberWidth);
        number->setAlignment(Qt::AlignCenter);
        number->setFont(Bold(number->font(), 3));
        line->addWidget(number);
        switches_[i] = new TToggleSwitch(row);
        switches_[i]->setObjectName(Numbered("DpSSwitchCh", n));
        // The tag holds the channel's bit from ChannelBit.
        switches_[i]->setProperty("tag", diagnostics::ChannelBit(n));
        switches_[i]->setFixedWidth(kSwitchWidth - 6);
        line->addWidget(switches_[i]);
        line->addSpacing(6);
        petrolTimes_[i] = Label(Numbered("LblDgnAdvPetrol", n), "0.00", row);
        gasTimes_[i] = Label(Numbered("LblDgnAdvGas", n), "0.00", row);
        // Both times get the same width, right alignment, bold font and a 24-pixel right margin,
        // so their decimals line up under the titles.
        for (QLabel* time : {petrolTimes_[i], gasTimes_[i]}) {
            time->setFixedWidth(kTimeWidth);
            time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            time->setContentsMargins(0, 0, 24, 0);
            time->setFont(Bold(time->font(), 3));
            line->addWidget(time);
        }
        line->addStretch(1);
        // Kept for ApplyChannelRows, which shows or hides the row.
        rows_[i] = row;
        rows->addWidget(row);
    }
    rows->addStretch(1);
    return panel;
}

QWidget* TAdvancedPage::BuildSideColumn(QWidget* parent) {
    auto* side = new QWidget(parent);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);

    QPushButton* allPetrol = Button("BtnDngAdvEmulatorAllPetrol", "Wszystkie na BENZYNĘ", side);
    QPushButton* allGas = Button("BtnDngEmulatorAllGas", "Wszystkie na GAZ", side);
    // The two buttons reach SwitchAll, which sends AllChannelsPetrol or AllChannelsGas.
    connect(allPetrol, &QPushButton::clicked, this, [this] { BtnDngAdvEmulatorAllPetrolClick(); });
    connect(allGas, &QPushButton::clicked, this, [this] { BtnDngEmulatorAllGasClick(); });
    column->addWidget(allPetrol);
    column->addWidget(allGas);

    // The valve: "ZAWÓR" OFF [switch] ON.
    auto* valveRow = new QHBoxLayout;
    QLabel* valveCaption = Label(QStringLiteral("LblDgnAdvValve"), "ZAWÓR", side);
    valveCaption->setFont(Bold(valveCaption->font(), 1));
    valveRow->addWidget(valveCaption);
    valveRow->addStretch(1);
    valveRow->addWidget(Label(QStringLiteral("LblDgnAdvValveOff"), "OFF", side));
    // The OFF label sits to its left and ON to its right; Build connects its click to
    // DpSValveClick.
    valve_ = new TToggleSwitch(side);
    valve_->setObjectName(QStringLiteral("DpSValve"));
    valveRow->addWidget(valve_);
    valveRow->addWidget(Label(QStringLiteral("LblDgnAdvValveOn"), "ON", side));
    column->addLayout(valveRow);

    auto* starts = new QGroupBox(QString::fromUtf8("Ilość awaryjnych odpaleń na gazie (max:50): "), side);
    starts->setObjectName(QStringLiteral("PnlDgnAdvEmergencyStarts"));
    auto* startsRow = new QHBoxLayout(starts);
    // Only Reset changes the count; the field shows what the controller reports.
    emergencyStarts_ = ReadOnlyEdit("EdtDgnAdvEmergencyStarts", starts);
    startsRow->addWidget(emergencyStarts_);
    QPushButton* startsReset = Button("BtnDgnAdvEmergencyStartsReset", "Reset", starts);
    connect(startsReset, &QPushButton::clicked, this, [this] { BtnDgnAdvEmergencyStartsResetClick(); });
    startsRow->addWidget(startsReset);
    startsRow->addStretch(1);
    column->addWidget(starts);

    auto* temperatures = new QGroupBox(QString::fromUtf8("Temperatura wewnętrzna sterownika [°C]"), side);
    temperatures->setObjectName(QStringLiteral("PnlDgnAdvTempPCB"));
    auto* tempGrid = new QGridLayout(temperatures);
    // The actual temperature goes in row 0 and the maximum in row 1; column 2 takes the spare
    // width.
    actualTemperature_ = ReadOnlyEdit("EdtDgnAdvActualTpcb", temperatures);
    maxTemperature_ = ReadOnlyEdit("EdtDgnAdvTpcb", temperatures);
    tempGrid->addWidget(Label(QStringLiteral("LblDgnAdvActualTpcb"), "Aktualna", temperatures), 0, 0);
    tempGrid->addWidget(actualTemperature_, 0, 1);
    tempGrid->addWidget(Label(QStringLiteral("LblDgnAdvTpcb"), "Maksymalna", temperatures), 1, 0);
    tempGrid->addWidget(maxTemperature_, 1, 1);
    tempGrid->setColumnStretch(2, 1);
    column->addWidget(temperatures);

    // The injection systems: the lists only display; the labels and the reset follow the firmware.
    auto* systems = new QGridLayout;
    systems->addWidget(
        Label(QStringLiteral("LblDgnAdvActualInjSystemType"), "Aktualny typ układu wtryskowego", side), 0, 0,
        1, 2);
    // Disabled lists whose index ShowValues sets when a tick or the page read brought the
    // injection systems.
    actualSystem_ = SystemList("CmBDgnAdvLblDgnAdvActualInjSystemType", side);
    systems->addWidget(actualSystem_, 1, 0);
    systems->addWidget(
        Label(QStringLiteral("LblDgnAdvOtherInjSystemType"), "Wykryty inny typ układu wtryskowego", side), 2,
        0, 1, 2);
    otherSystem_ = SystemList("CmBDgnAdvLblDgnAdvOtherInjSystemType", side);
    systems->addWidget(otherSystem_, 3, 0);
    // This reset is sent without checking the lock.
    QPushButton* otherReset = Button("BtnDgnAdvOtherInjSystemTypeReset", "Reset", side);
    connect(otherReset, &QPushButton::clicked, this, [this] { BtnDgnAdvOtherInjSystemTypeResetClick(); });
    systems->addWidget(otherReset, 3, 1);
    systems->setColumnStretch(0, 1);
    column->addLayout(systems);

    column->addStretch(1);
    QPushButton* injectorTest = Button("BtnDgnInjectorsTest", "Testy wtryskiwaczy gazowych", side);
    // The hook may be empty; then the button does nothing.
    connect(injectorTest, &QPushButton::clicked, this, [this] {
        if (OpenInjectorTest) OpenInjectorTest();
    });
    column->addWidget(injectorTest);
    return side;
}

QWidget* TAdvancedPage::BuildReadings(QWidget* parent) {
    readings_ = new QFrame(parent);
    readings_->setObjectName(QStringLiteral("PnlDgnAdvReadings"));
    readings_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* grid = new QGridLayout(readings_);
    // clang-format off
    const struct { const char* Caption; const char* Text; const char* Display; } kSensors[] = {
        {"LblDgnAdvPsys", "Ciśnienie",    "DgDDgnAdvPsys"},
        {"LblDgnAdvPcol", "Podcisnienie", "DgDDgnAdvPcol"},
        {"LblDgnAdvTred", "T silnika",    "DgDDgnAdvTred"},
        {"LblDgnAdvTgas", "T gazu",       "DgDDgnAdvTgas"},
        {"LblDgnAdvRPM",  "RPM",          "DgDDgnAdvRPM"},
    };
    // clang-format on
    for (size_t i = 0; i < sensors_.size(); ++i) {
        // kSensors must stay in the Psys, Pcol, Tred, Tgas, Rpm order the page uses to index
        // sensors_, and each display name is the key of its colour rule.
        const int col = static_cast<int>(i);
        QLabel* caption = Label(QString::fromLatin1(kSensors[i].Caption), kSensors[i].Text, readings_);
        caption->setFont(Bold(caption->font()));
        grid->addWidget(caption, 0, col);
        // Each display starts at "0" until ShowReadings writes a caption.
        sensors_[i] = Display(kSensors[i].Display, "0", readings_);
        grid->addWidget(sensors_[i], 1, col);
    }

    // The lambda bar: the lean and rich ends and the marker, shown with a lambda probe.
    lambdaPanel_ = new QFrame(readings_);
    lambdaPanel_->setObjectName(QStringLiteral("PnlDgnAdvLambda"));
    auto* lambda = new QGridLayout(lambdaPanel_);
    lambda->setContentsMargins(4, 0, 0, 0);
    QLabel* lambdaCaption = Label(QStringLiteral("LblDgnAdvLambda"), "Sonda LAMBDA", lambdaPanel_);
    lambdaCaption->setFont(Bold(lambdaCaption->font()));
    lambda->addWidget(lambdaCaption, 0, 0, 1, 2);
    QLabel* lean = Label(QStringLiteral("LblDgnAdvLambdaLean"), "UBOGA", lambdaPanel_);
    QLabel* rich = Label(QStringLiteral("LblDgnAdvLambdaRich"), "BOGATA", lambdaPanel_);
    rich->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lambda->addWidget(lean, 1, 0);
    lambda->addWidget(rich, 1, 1);
    // The bar is the marker's parent and has no layout; PlaceLambdaMarker sets the marker's
    // geometry by hand.
    lambdaBar_ = new QFrame(lambdaPanel_);
    lambdaBar_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lambdaBar_->setMinimumSize(140, 22);
    // The gradient runs from the lean end on the left to the rich end on the right, with a flat
    // middle band from 0.45 to 0.55.
    lambdaBar_->setStyleSheet(QStringLiteral(
        "QFrame { border: 1px solid #6b6b6b; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 #f3f0c8, stop:0.45 #cfe9c4, stop:0.55 #cfe9c4, stop:1 #f3d0c0); }"));
    lambdaMarker_ = new QFrame(lambdaBar_);
    lambdaMarker_->setObjectName(QStringLiteral("PnlDgnAdvBarLambda"));
    lambdaMarker_->setToolTip(QString::fromUtf8("Aktualna wartość Lambda"));
    lambdaMarker_->setStyleSheet(QStringLiteral("QFrame { background: #202020; border: none; }"));
    // The page filters the bar's events so the marker is placed again whenever the bar resizes.
    lambdaBar_->installEventFilter(this);
    lambda->addWidget(lambdaBar_, 2, 0, 1, 2);
    // The panel spans both rows in the column after the five sensors, and that column takes the
    // spare width.
    grid->addWidget(lambdaPanel_, 0, static_cast<int>(sensors_.size()), 2, 1);
    grid->setColumnStretch(static_cast<int>(sensors_.size()), 1);
    // Hidden until ShowLambda sees a nonzero LambdaType.
    lambdaPanel_->hide();
    return readings_;
}

void TAdvancedPage::ApplyColors() {
    QPalette page = palette();
    page.setColor(QPalette::Window, Slot(PalPanelBackground));
    setPalette(page);
    // Every digital display gets the edition's fill and digit colours, the two time displays and
    // the five sensors alike. ColorDisplay later overrides the fill of those that have a colour
    // rule.
    for (TDigitalDisplay* display : findChildren<TDigitalDisplay*>()) {
        display->SetColorFill(Slot(PalDisplayFill));
        display->SetDigitsBorder(Slot(PalDigitBorder));
        display->SetDigitsColor(Slot(PalDigits));
    }
    // Off is petrol and on is gas.
    for (TToggleSwitch* channel : switches_) channel->SetColors(kPetrolColor, kGasColor);
    // The valve's off colour is a neutral grey rather than the petrol colour.
    valve_->SetColors(QColor(150, 150, 150), kGasColor);
    for (QLabel* label :
         findChildren<QLabel*>(QRegularExpression(QStringLiteral("^LblDgnAdv(Petrol|Gas)\\d$")))) {
        QPalette colored = label->palette();
        // The name decides the colour: a Petrol label gets the petrol colour, and any other match
        // gets the gas colour.
        colored.setColor(QPalette::WindowText,
                         label->objectName().contains(QLatin1String("Petrol")) ? kPetrolColor : kGasColor);
        label->setPalette(colored);
    }
}
