/*
 * Draws a small switch-panel replica: TLed paints one round LED in a colour, and TSwitchPanel
 * arranges a "G" letter, a state LED, a column of level LEDs and a reserve LED. Refresh maps
 * record fields to colour slots through NextStateLedSlot and LevelLeds. ApplyColors sets the panel
 * background and the state LED's base colour, and clears the remembered state slot that Refresh
 * passes to NextStateLedSlot.
 */
#include "app/readings/SwitchPanel.h"

#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

#include "app/readings/PageColors.h"
#include "app/readings/PageLogic.h"
#include "protocol/ZefroData.h"

namespace readingspage {

TLed::TLed(QWidget* parent) : QWidget(parent) {}

// Skipping equal colours avoids repaints, since Refresh sets the LEDs on each poll.
void TLed::SetColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void TLed::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The LED is the largest circle that fits the widget less 2 pixels, centred. The gradient
    // centre sits up and left by a sixth of the diameter, running from lighter through the base
    // colour to darker at the rim.
    const qreal d = std::min(width(), height()) - 2;
    const QRectF box((width() - d) / 2, (height() - d) / 2, d, d);
    QRadialGradient glow(box.center() - QPointF(d / 6, d / 6), d / 1.6);
    glow.setColorAt(0, color_.lighter(170));
    glow.setColorAt(0.6, color_);
    glow.setColorAt(1, color_.darker(160));
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(glow);
    p.drawEllipse(box);
}

TSwitchPanel::TSwitchPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PnlOdcPanel"));
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);

    letterG_ = new QLabel(QStringLiteral("G"), this);
    letterG_->setObjectName(QStringLiteral("LblPanelG"));
    letterG_->setAlignment(Qt::AlignCenter);
    state_ = new TLed(this);
    state_->setObjectName(QStringLiteral("PnlOdcPanelStan"));
    for (size_t i = 0; i < level_.size(); ++i) {
        level_[i] = new TLed(this);
        level_[i]->setObjectName(QStringLiteral("PnlOdcPanelP") + QString::number(i + 1));
        // The level LEDs start at the PalOlive slot and the reserve LED at PalMaroon until
        // LevelLeds first yields colours.
        level_[i]->SetColor(SlotColor(PalOlive));
    }
    reserve_ = new TLed(this);
    reserve_->setObjectName(QStringLiteral("PnlOdcPanelR"));
    reserve_->SetColor(SlotColor(PalMaroon));
    QPalette letter = letterG_->palette();
    letter.setColor(QPalette::WindowText, SlotColor(PalBlack));
    letterG_->setPalette(letter);
}

void TSwitchPanel::ApplyColors(bool panelLed) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, SlotColor(PalSwitchPanel));
    setPalette(pal);
    state_->SetColor(SlotColor(panelLed ? PalLedPetrolPanel : PalLedPetrol));
    stateSlot_.reset();
}

void TSwitchPanel::Refresh(const TZefroData& record) {
    // NextStateLedSlot returns a slot only when the LED should change; that slot is remembered and
    // passed back on the next call.
    if (const auto slot = NextStateLedSlot(record.SwitchState, record.PanelLED != 0, stateSlot_)) {
        stateSlot_ = slot;
        state_->SetColor(SlotColor(*slot));
    }
    QPalette letter = letterG_->palette();
    letter.setColor(QPalette::WindowText, SlotColor(record.PanelGFlag ? PalRed : PalBlack));
    letterG_->setPalette(letter);

    const auto leds =
        LevelLeds(record.ReserveType, record.LevelRaw, {record.PW0, record.PW1, record.PW2, record.PW3},
                  {record.Thr0900, record.Thr0901, record.Thr0902, record.Thr0903});
    // Without a result from LevelLeds, the level and reserve LEDs keep their last colours.
    if (!leds) return;
    for (size_t i = 0; i < level_.size(); ++i) level_[i]->SetColor(SlotColor(leds->Level[i]));
    reserve_->SetColor(SlotColor(leds->Reserve));
}

void TSwitchPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Level LEDs in a column on the left, full at the top, the reserve LED at the bottom; the
    // state LED under the "G" on the right.
    const int h = height();
    const int w = width();
    // Five equal rows: level_[i] goes to row 3 - i, so index 0 is lowest, and the reserve LED
    // takes row 4. Example: a height of 100 gives a pitch of 18, 15-pixel LEDs and the reserve LED
    // at y 76.
    const int pitch = (h - 8) / 5;
    const int led = std::max(6, pitch - 3);
    const int x = 8;
    for (size_t i = 0; i < level_.size(); ++i)
        level_[i]->setGeometry(x, 4 + pitch * (3 - static_cast<int>(i)), led, led);
    reserve_->setGeometry(x, 4 + pitch * 4, led, led);
    const int right = x + led + 8;
    const int area = w - right - 6;
    // The state LED is at most half the height, centred in the area right of the LED column and
    // placed 8 pixels above the bottom.
    const int stateSize = std::max(8, std::min(area, h / 2));
    QFont f = letterG_->font();
    f.setBold(true);
    f.setPixelSize(std::max(10, h / 4));
    letterG_->setFont(f);
    letterG_->setGeometry(right, 4, area, h / 3);
    state_->setGeometry(right + (area - stateSize) / 2, h - stateSize - 8, stateSize, stateSize);
}

}  // namespace readingspage
