/*
 * Status-bar widget that shows the controller's fuel state as a coloured square and a text, and
 * turns clicks on it into fuel-switch jobs. Update takes the colour and text from the record's
 * SwitchState and puts the snapshot's WorkType in the tooltips. Presses on the square or the text
 * come through the event filter, the rest through mousePressEvent, and both go to Click. Send runs
 * the chosen work type as a link job, refreshes the lamp and emits FuelSwitched.
 */
#include "app/readings/FuelLamp.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "app/readings/PageColors.h"
#include "app/readings/PageLogic.h"
#include "session/link/Link.h"
#include "settings/LangText.h"
#include "widgets/PaintShape.h"

using namespace readingspage;

TFuelLamp::TFuelLamp(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlStatusGazSwitch"));
    shape_ = new TPaintShape(this);
    shape_->setObjectName(QStringLiteral("ShpStatusGazState"));
    shape_->SetShape(TPaintShape::TShapeType::stRoundRect);
    shape_->SetPen(QPen(QColor(60, 60, 60)));
    // Shows the look of state 3, petrol, until the first Update.
    shape_->SetBrush(ToQColor(FuelLampOf(3).Color));
    text_ = new QLabel(QStringLiteral("BENZYNA  "), this);
    text_->setObjectName(QStringLiteral("PnlStatusGazSwitchText"));
    QFont bold = text_->font();
    bold.setBold(true);
    text_->setFont(bold);
    const int side = text_->fontMetrics().height();
    shape_->setFixedSize(side, side);
    text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QStringLiteral("OCZEKIWANIE ")));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(5);
    row->addWidget(shape_);
    row->addWidget(text_);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PoMChangeFuel"));
    for (const TFuelMenuItem& item : FuelMenuItems()) {
        QAction* action = menu_->addAction(QString::fromUtf8(item.Caption));
        // Click finds each action again by this name to enable or disable it.
        action->setObjectName(QString::fromLatin1(item.Name));
        const uint8_t workType = item.WorkType;
        connect(action, &QAction::triggered, this, [this, workType] { Send(workType); });
    }
    shape_->installEventFilter(this);
    text_->installEventFilter(this);
}

void TFuelLamp::Update() {
    const TFuelLampLook look = FuelLampOf(link_.Record().SwitchState);
    shape_->SetBrush(ToQColor(look.Color));
    text_->setText(QString::fromStdString(lang::Text(look.Key, look.BuiltIn)));
    const QString hint = QStringLiteral("WorkType: %1").arg(link_.Snapshot().Link.WorkType);
    setToolTip(hint);
    shape_->setToolTip(hint);
    text_->setToolTip(hint);
}

bool TFuelLamp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && (watched == shape_ || watched == text_)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        Click(mouse->button(), mouse->modifiers(), mouse->globalPosition().toPoint(), watched == text_);
        // Consumed, so the press is not handled a second time by the lamp's own mousePressEvent.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFuelLamp::mousePressEvent(QMouseEvent* event) {
    // Presses on the lamp's margins never count as on the text, so a right click there sends
    // without opening the menu.
    Click(event->button(), event->modifiers(), event->globalPosition().toPoint(), false);
}

void TFuelLamp::Click(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& globalPos,
                      bool onText) {
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    // An unset function lets every click through.
    if (AutocalBusy && AutocalBusy()) return;
    const uint8_t state = link_.Record().SwitchState;
    if (modifiers & Qt::ControlModifier) {
        // Example: on petrol, gas is true, so the two gas items are enabled and the two petrol
        // items greyed; in any other state it is the reverse.
        const bool gas = FuelMenuGasItemsEnabled(state);
        for (const TFuelMenuItem& item : FuelMenuItems())
            if (auto* action = menu_->findChild<QAction*>(QString::fromLatin1(item.Name)))
                action->setEnabled(item.Gas == gas);
        menu_->popup(globalPos);
        return;
    }
    const bool right = button == Qt::RightButton;
    Send(FuelClickCommand(state, right ? EMouseButton::Right : EMouseButton::Left));
    // A right click on the text sends the switch first and then opens the menu.
    if (right && onText) menu_->popup(globalPos);
}

void TFuelLamp::Send(uint8_t workType) {
    link_.Run([workType](session::TJobContext& c) { c.Manager().SwitchFuel(workType); });
    Update();
    emit FuelSwitched();
}
