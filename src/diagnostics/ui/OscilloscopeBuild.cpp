// The oscilloscope sheet's controls and their layout.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "diagnostics/ui/OscStrip.h"
#include "diagnostics/ui/OscilloscopePage.h"
#include "settings/Palette.h"
#include "settings/ui/EditionWidgets.h"
#include "widgets/DigitalDisplay.h"

namespace {

using diagnostics::OscStripCount;

// The strip panel's standard width: a sweep of 454 samples over a paint area of 453 pixels.
constexpr int kPanelWidth = diagnostics::OscStandardPanelWidth;
// Width of each strip panel's border; the TOscStrip inside it is inset by this amount on every
// side.
constexpr int kPanelBorder = 2;
constexpr int kSide = 10;  // room beside the strips for the handles
// Height of the time-scale rows above and below the strips.
constexpr int kScaleHeight = 18;
constexpr int kHandleWidth = 14;
constexpr int kHandleHeight = 10;
constexpr int kMargin = 6;
// Height of the bottom bar that holds the buttons and the measuring time.
constexpr int kBarHeight = 40;
// Upper bound of the caption column beside the displays; LayOut keeps the caption width between 60
// and this value.
constexpr int kCaptionWidth = 160;
constexpr int kComboWidth = 150;
// Width of a time label and of a unit label. A time label is centred on its column by subtracting
// half of this width.
constexpr int kLabelWidth = 30;
constexpr uint32_t kDisplayFill = 0x00FFFF;  // yellow

// Object names of one strip's frame panel and of the TOscStrip inside it.
struct TPanelRow {
    const char* Panel;
    const char* Box;
};

// clang-format off
constexpr TPanelRow kStrips[OscStripCount] = {
    {"PnlDgnCzasy", "PntBDgnCzasy"}, {"PnlDgnPressure", "PntBDgnPressure"},
    {"PnlDgnTemp", "PntBDgnTemp"},   {"PnlDgnRPM", "PntBDgnRPM"},
};

struct TDisplayRow {
    const char* Display;
    const char* Label;    // nullptr: the choice list stands there
    const char* Caption;
    uint32_t Digits;      // 0x00BBGGRR
};

// Two displays per strip: the first sits at the strip's top and the second at its middle. The
// fourth strip's second slot has no caption, because the choice combo stands in its place.
constexpr TDisplayRow kDisplays[OscStripCount][2] = {
    {{"DgDDgnTb", "LblDgnTb", "Czas benzyny", 0x0000FF},        {"DgDDgnTg", "LblDgnTg", "Czas gazu", 0x00FF00}},
    {{"DgDDgnPsys", "LblDgnPsys", "Ciśnienie", 0x808000},       {"DgDDgnPcol", "LblDgnPcol", "Podciśnienie", 0x800080}},
    {{"DgDDgnTempG", "LblDgnTempG", "Temperatura gazu", 0xFF00FF},
     {"DgDDgnTempR", "LblDgnTempR", "Temperatura reduktora", 0xFF0000}},
    {{"DgDDgnRPM", "LblDgnRPM", "Obroty", 0x800000},            {"DgDDgnWybor", nullptr, nullptr, 0x0066DD}},
};
// clang-format on

QString Str(const char* text) { return QString::fromUtf8(text); }

// Sets the object name and returns the same widget, so a widget can be created and named in one
// expression.
template <class T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* Label(const char* name, const char* text, QWidget* parent) {
    return Named(new QLabel(Str(text), parent), name);
}

// shape and shadow are OR-ed together into a single frame style.
QFrame* Panel(const char* name, QWidget* parent, QFrame::Shape shape, QFrame::Shadow shadow) {
    auto* panel = Named(new QFrame(parent), name);
    panel->setFrameStyle(shape | shadow);
    return panel;
}

// Sets the window colour and turns on auto-fill; without auto-fill a plain widget does not paint
// its palette background.
void Paint(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Each display starts with "0.00" on the yellow fill. The digit border is the digit colour made
// darker by a factor of 130.
TDigitalDisplay* Display(const char* name, uint32_t digits, QWidget* parent) {
    auto* display = Named(new TDigitalDisplay(parent), name);
    display->SetCaption(QStringLiteral("0.00"));
    display->SetColorFill(langui::ToQColor(kDisplayFill));
    display->SetDigitsColor(langui::ToQColor(digits));
    display->SetDigitsBorder(langui::ToQColor(digits).darker(130));
    return display;
}

}  // namespace

// Creates all the child widgets but sets no geometry; LayOut places them. The object names are the
// ones other code looks up, for example TOscReplay finds BtnDgnStart and BtnDgnReset by findChild.
void TOscilloscopePage::Build() {
    Paint(this, langui::ToQColor(EditionPalette().Color(PalPanelBackground)));

    panelDisplays_ = Named(new QWidget(this), "PanelOscDisplays");
    scaleTop_ = Panel("PanelScale1", panelDisplays_, QFrame::NoFrame, QFrame::Plain);
    scaleBottom_ = Panel("Panel7", panelDisplays_, QFrame::NoFrame, QFrame::Plain);
    secondsTop_ = Label("LblDgnSek1", "[sek]", scaleTop_);
    secondsBottom_ = Label("LblDgnSek2", "[sek]", scaleBottom_);
    const char* topNames[] = {"DgnLbl1t", "DgnLbl2t", "DgnLbl3t", "DgnLbl4t"};
    const char* bottomNames[] = {"DgnLbl1b", "DgnLbl2b", "DgnLbl3b", "DgnLbl4b"};
    // The loop indexes the four-entry name arrays, so labelsTop_ and labelsBottom_ must hold no
    // more than four entries.
    for (size_t k = 0; k < labelsTop_.size(); ++k) {
        labelsTop_[k] = Label(topNames[k], "", scaleTop_);
        labelsBottom_[k] = Label(bottomNames[k], "", scaleBottom_);
        for (QLabel* label : {labelsTop_[k], labelsBottom_[k]}) label->setAlignment(Qt::AlignCenter);
    }
    // Each strip is a white sunken frame with a TOscStrip inside. All strips share buffer_, and
    // each asks the page's combo for the choice of the fourth strip.
    for (int s = 0; s < OscStripCount; ++s) {
        QFrame* panel = Panel(kStrips[s].Panel, panelDisplays_, QFrame::Panel, QFrame::Sunken);
        panel->setLineWidth(kPanelBorder);
        Paint(panel, Qt::white);
        stripPanels_[static_cast<size_t>(s)] = panel;
        auto* strip = Named(new TOscStrip(s, buffer_, panel), kStrips[s].Box);
        strip->Choice = [this] { return Choice(); };
        strips_[static_cast<size_t>(s)] = strip;
    }
    // The cursor line over the strips, the handles above and below them.
    cursor_ = Panel("PnlDgnCursor", panelDisplays_, QFrame::NoFrame, QFrame::Plain);
    handle1_ = Panel("PnlDgnHandle1", panelDisplays_, QFrame::Panel, QFrame::Raised);
    handle2_ = Panel("PnlDgnHandle2", panelDisplays_, QFrame::Panel, QFrame::Raised);
    // The cursor and both handles show a horizontal-resize pointer and send their mouse events to
    // the page's eventFilter, which turns dragging into moving the index.
    for (QFrame* control : {cursor_, handle1_, handle2_}) {
        control->setCursor(Qt::SizeHorCursor);
        control->installEventFilter(this);
    }
    // The handles have a fixed size, a 1-pixel raised border and the button colour, so they look
    // like grips.
    for (QFrame* handle : {handle1_, handle2_}) {
        handle->setFixedSize(kHandleWidth, kHandleHeight);
        handle->setLineWidth(1);
        Paint(handle, palette().color(QPalette::Button));
    }
    // The cursor starts in the stopped colour; ShowRunning switches it to the running colour.
    Paint(cursor_, langui::ToQColor(diagnostics::OscCursorStopped));

    BuildDisplays();

    buttons_ = Named(new QWidget(this), "PnlDgnOscButtons");
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    startButton_ = Named(new QPushButton(Str("Start"), buttons_), "BtnDgnStart");
    resetButton_ = Named(new QPushButton(Str("Reset"), buttons_), "BtnDgnReset");
    // The recording switch: unchecked at the start, offered to the user.
    autoSave_ = Named(new QCheckBox(Str("Auto zapis"), buttons_), "ChBDgnAutoSave");
    // A recording read back into the stopped sheet: the reader connects to this button and
    // enables it.
    openRecording_ = Named(new QPushButton(Str("Otwórz zapis..."), buttons_), "BtnOscOpenRecording");
    openRecording_->setEnabled(false);
    row->addWidget(startButton_);
    row->addWidget(resetButton_);
    row->addWidget(autoSave_);
    // The stretch pushes the open-recording button to the right end. TOscReplay later inserts its
    // bar and label just before the button, after the stretch.
    row->addStretch(1);
    row->addWidget(openRecording_);
    // These connections are made during construction, before any other code connects to the
    // buttons, so the page's own handler runs first on a click.
    connect(startButton_, &QPushButton::clicked, this, [this] { BtnDgnStartClick(); });
    connect(resetButton_, &QPushButton::clicked, this, [this] { BtnDgnResetClick(); });
}

// Rows with a Label get a word-wrapped caption. captions_ for the fourth strip's second slot stays
// null, and LayOut checks for that.
void TOscilloscopePage::BuildDisplays() {
    for (size_t s = 0; s < displays_.size(); ++s)
        for (size_t i = 0; i < 2; ++i) {
            const TDisplayRow& row = kDisplays[s][i];
            displays_[s][i] = Display(row.Display, row.Digits, this);
            if (row.Label) {
                captions_[s][i] = Label(row.Label, row.Caption, this);
                captions_[s][i]->setWordWrap(true);
                captions_[s][i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            }
        }
    // Index -1 leaves nothing chosen until Enter or ShowRecording picks the first item. Until then
    // Choice() returns None and the fourth strip draws neither optional trace.
    choice_ = Named(new QComboBox(this), "CmbBDgnWybor");
    choice_->addItems({Str("Sonda Lambda"), Str("Napięcie zasilania")});
    choice_->setCurrentIndex(-1);
    // A change of choice repaints only the fourth strip and rewrites the displays, since only
    // those show the chosen value.
    connect(choice_, &QComboBox::currentIndexChanged, this, [this] {
        strips_[3]->update();
        UpdateDisplays();
    });
    choiceUnit_ = Label("LblBDgnWybor", "[V]", this);
    timeCaption_ = Label("LblDgnCzasPomiaru", "Czas pomiaru:", this);
    timeCaption_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeDisplay_ = Display("DgDDgnCzas", 0x000000, this);
}

// Places every child according to the page's current size; the constructor and every resize call
// it.
void TOscilloscopePage::LayOut() {
    const int bottom = height() - kMargin - kBarHeight;
    // However short the page is, the strip panel is at least two scale rows plus 32 pixels, 68 in
    // all.
    const int panelHeight = std::max(kScaleHeight * 2 + 4 * 8, bottom - kMargin);
    // Each of the four strips gets a rounded quarter of what the scale rows leave. For example, a
    // panelHeight of 500 gives (500-36)/4 = 116.
    const int stripHeight = static_cast<int>(std::lround((panelHeight - 2.0 * kScaleHeight) / 4.0));
    // The strip panels keep the standard width whatever the page's width; any extra width goes to
    // the displays' column.
    const int panelWidth = kPanelWidth + 2 * kSide;
    panelDisplays_->setGeometry(kMargin, kMargin, panelWidth, panelHeight);
    scaleTop_->setGeometry(0, 0, panelWidth, kScaleHeight);
    // The bottom scale starts under the fourth strip: with stripHeight 116 it starts at 18+464 =
    // 482.
    scaleBottom_->setGeometry(0, kScaleHeight + 4 * stripHeight, panelWidth, kScaleHeight);
    for (size_t s = 0; s < stripPanels_.size(); ++s) {
        stripPanels_[s]->setGeometry(kSide, kScaleHeight + static_cast<int>(s) * stripHeight, kPanelWidth,
                                     stripHeight);
        // The paint area sits inside the panel's border, so it is 2*kPanelBorder smaller in each
        // direction.
        strips_[s]->setGeometry(kPanelBorder, kPanelBorder, kPanelWidth - 2 * kPanelBorder,
                                stripHeight - 2 * kPanelBorder);
    }
    // The time labels over their columns, "[sek]" at the start of each scale.
    for (size_t k = 0; k < labelsTop_.size(); ++k) {
        // kSide plus the border converts from the displays panel's origin to column 0 of the paint
        // area. Subtracting half the label width then centres the label on its column.
        const int x = kSide + kPanelBorder + diagnostics::OscLabelColumns[k] - kLabelWidth / 2;
        labelsTop_[k]->setGeometry(x, 0, kLabelWidth, kScaleHeight);
        labelsBottom_[k]->setGeometry(x, 0, kLabelWidth, kScaleHeight);
    }
    secondsTop_->setGeometry(kSide + kPanelBorder, 0, 2 * kLabelWidth, kScaleHeight);
    secondsBottom_->setGeometry(kSide + kPanelBorder, 0, 2 * kLabelWidth, kScaleHeight);
    // The cursor line is 3 pixels taller than the panel; the handles lie in the scale rows.
    cursor_->setGeometry(cursor_->x(), 0, 1, panelHeight + 3);
    // The handles are centred vertically in the scale rows: (18-10)/2 = 4 pixels from each row's
    // top.
    handle1_->move(handle1_->x(), (kScaleHeight - kHandleHeight) / 2);
    handle2_->move(handle2_->x(), kScaleHeight + 4 * stripHeight + (kScaleHeight - kHandleHeight) / 2);
    // Raised so the handles stay on top of their siblings, including the scale panels they lie
    // over.
    handle1_->raise();
    handle2_->raise();

    // The displays beside their strips: one at the strip's top, one at its middle.
    const int left = kMargin + panelWidth + 12;
    // room is the width left to the right of the strips; it is never negative.
    const int room = std::max(0, width() - left - kMargin);
    // A display is half a strip high less 10 pixels, and at least 16 pixels: a strip of 116 gives
    // 48.
    const int displayHeight = std::max(16, static_cast<int>(std::lround(stripHeight / 2.0 - 10)));
    // The caption column shrinks as the room shrinks but stays between 60 and 160 pixels.
    const int captionWidth = std::clamp(room - kComboWidth / 2 - 3 * displayHeight, 60, kCaptionWidth);
    // The display width fills the remaining room but stays between 40 pixels and three times the
    // display height.
    const int displayWidth = std::clamp(room - captionWidth - kLabelWidth, 40, displayHeight * 3);
    for (size_t s = 0; s < displays_.size(); ++s) {
        const int top = kMargin + kScaleHeight + static_cast<int>(s) * stripHeight;
        for (size_t i = 0; i < 2; ++i) {
            const int y = top + static_cast<int>(i) * (stripHeight / 2);
            displays_[s][i]->setGeometry(left + captionWidth, y, displayWidth, displayHeight);
            if (captions_[s][i]) captions_[s][i]->setGeometry(left, y, captionWidth - 4, displayHeight);
        }
    }
    // The combo takes the place of the missing caption beside the fourth strip's second display,
    // and the unit label follows that display.
    const int choiceTop = displays_[3][1]->y();
    choice_->setGeometry(left, choiceTop, captionWidth - 4, choice_->sizeHint().height());
    choiceUnit_->setGeometry(left + captionWidth + displayWidth + 4, choiceTop, kLabelWidth, displayHeight);
    // The measuring time under the displays' column, the buttons under the strips.
    const int barTop = bottom + 2;
    timeCaption_->setGeometry(left, barTop, captionWidth - 4, kBarHeight - 4);
    // The time display is at most three bar heights wide: 3*36 = 108 pixels.
    timeDisplay_->setGeometry(left + captionWidth, barTop, std::min(displayWidth, 3 * (kBarHeight - 4)),
                              kBarHeight - 4);
    buttons_->setGeometry(kMargin, barTop, panelWidth, kBarHeight - 4);
    // The cursor and handles move to the current index within the new geometry.
    UpdateCursors();
}
