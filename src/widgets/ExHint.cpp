/*
 * Replaces Qt's tooltips with a stay-on-top hint window. An application-wide event filter catches
 * each ToolTip event and asks the owner for a description through OnNeedData; when one exists, the
 * filter swallows the event. ShowHint sizes the THintForm from its labels and places it beside the
 * mouse. HintTimer then hides it after DisplayTime unless the mouse moves over it, and
 * InActiveTimer polls for the program losing activation. gLastPosition is shared by every
 * instance.
 */
#include "widgets/ExHint.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>

namespace {

// Written only when a request is taken on. ShowHintRequest ignores any request whose x or y equals
// this point's.
QPoint gLastPosition;  // the last accepted request's mouse position

// Layout of the window, pixels.
constexpr QPoint kKeywordAt{8, 8};
constexpr QPoint kLineAt{8, 24};
constexpr QPoint kTextAt{8, 32};
constexpr int kButtonSize = 17;
constexpr int kWidthExtra = 33;
constexpr int kHeightExtra = 45;
constexpr int kButtonGap = 4;
constexpr int kInActiveInterval = 100;

QToolButton* FlatButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setAutoRaise(true);
    button->setFixedSize(kButtonSize, kButtonSize);
    return button;
}

}  // namespace

THintForm::THintForm()
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("HintForm"));
    // The window never takes the focus from the control the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    PanelBorder = new QFrame(this);
    PanelBorder->setObjectName(QStringLiteral("PanelBorder"));
    PanelBorder->setFrameShape(QFrame::Box);
    PanelBorder->setMouseTracking(true);
    Keyword = new QLabel(PanelBorder);
    Keyword->setObjectName(QStringLiteral("Keyword"));
    Keyword->move(kKeywordAt);
    QFont bold = Keyword->font();
    bold.setBold(true);
    Keyword->setFont(bold);
    Line = new QFrame(PanelBorder);
    Line->setObjectName(QStringLiteral("Line"));
    Line->setFrameShape(QFrame::HLine);
    Line->setGeometry(kLineAt.x(), kLineAt.y(), 1, 1);
    Text = new QLabel(PanelBorder);
    Text->setObjectName(QStringLiteral("Text"));
    Text->move(kTextAt);
    Closing = FlatButton(QStringLiteral("X"), "Closing", PanelBorder);
    MoreButton = FlatButton(QStringLiteral(">>"), "MoreButton", PanelBorder);
    for (QWidget* part : std::initializer_list<QWidget*>{Keyword, Line, Text}) part->setMouseTracking(true);
    HintTimer = new QTimer(this);
    HintTimer->setObjectName(QStringLiteral("HintTimer"));
    InActiveTimer = new QTimer(this);
    InActiveTimer->setObjectName(QStringLiteral("InActiveTimer"));
    InActiveTimer->setInterval(kInActiveInterval);
}

TExHint::TExHint(QObject* parent) : QObject(parent), form_(new THintForm) {
    setObjectName(QStringLiteral("ExHint"));
    BackgroundColor = QToolTip::palette().color(QPalette::ToolTipBase);
    connect(form_->HintTimer, &QTimer::timeout, this, &TExHint::HideHint);
    connect(form_->InActiveTimer, &QTimer::timeout, this, &TExHint::InActiveTick);
    connect(form_->Closing, &QToolButton::clicked, this, &TExHint::HideHint);
    connect(form_->MoreButton, &QToolButton::clicked, this, &TExHint::MoreClicked);
    form_->installEventFilter(this);
    form_->PanelBorder->installEventFilter(this);
    // Installing the filter on the application needs an application object to exist. This filter
    // is what sees every control's ToolTip events.
    qApp->installEventFilter(this);
}

TExHint::~TExHint() {
    // The application's tooltips work as before.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    // The filters go before the window: its destruction still sends events (hide, child removal)
    // that must not reach eventFilter once the window is no longer a whole THintForm.
    form_->PanelBorder->removeEventFilter(this);
    form_->removeEventFilter(this);
    delete form_;
}

QPoint TExHint::LastPosition() { return gLastPosition; }
void TExHint::ResetLastPosition() { gLastPosition = QPoint(); }

bool TExHint::eventFilter(QObject* watched, QEvent* event) {
    // Mouse moves over the window are observed but never consumed. They mark the window as hovered
    // and cancel the hide timer until the next show.
    if (watched == form_ || watched == form_->PanelBorder) {
        if (event->type() == QEvent::MouseMove) {
            form_->MouseInside = true;
            form_->HintTimer->stop();  // the window stays while the user reads it
        }
        return false;
    }
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* control = static_cast<QWidget*>(watched);
    // The window's own parts show their hints only when asked to; they never ask for a window.
    if (form_->isAncestorOf(control)) return !ShowHintOnHint;
    // Returning true consumes the event, so Qt's own tooltip shows only for a control without a
    // description.
    const bool mayShow = ShowHintRequest(control, static_cast<QHelpEvent*>(event)->globalPos());
    return !mayShow;
}

bool TExHint::ShowHintRequest(QWidget* control, const QPoint& pos) {
    THintInfo info{pos, control};
    // The control's tooltip text is the key. OnNeedData fills detail_ and may change
    // info.CursorPos, which decides where the window goes.
    key_ = control ? control->toolTip() : QString();
    detail_.clear();
    if (OnNeedData) OnNeedData(key_, detail_, info);
    // A request is taken on only when the mouse is outside the window and both coordinates have
    // changed: from (100, 200) to (150, 200) leaves things as they are. A request that is taken on
    // while a window shows hides that window instead of replacing it, and a list of empty strings
    // counts as no description.
    if (!form_->MouseInside && pos.x() != gLastPosition.x() && pos.y() != gLastPosition.y()) {
        gLastPosition = pos;
        if (key_.isEmpty() || form_->Showing)
            HideHint();
        else if (!detail_.join(QString()).isEmpty())
            ShowHint(info.CursorPos);
        else
            HideHint();
    }
    // The answer depends on the list's size, not its text, and is given whether or not the request
    // was taken on.
    return detail_.isEmpty();
}

void TExHint::Apply() {
    QPalette palette = form_->palette();
    palette.setColor(QPalette::Window, BackgroundColor);
    palette.setColor(QPalette::WindowText, TextColor);
    palette.setColor(QPalette::ButtonText, TextColor);
    form_->setPalette(palette);
    form_->setAutoFillBackground(true);
    form_->HintTimer->setInterval(DisplayTime);
    form_->MoreButton->setVisible(MoreButtonExist);
    const bool hints = ShowHintOnHint;
    form_->Keyword->setToolTip(hints ? KeyHint : QString());
    form_->Text->setToolTip(hints ? DetailHint : QString());
    form_->MoreButton->setToolTip(hints ? MoreButtonHint : QString());
    form_->Closing->setToolTip(hints ? CloseButtonHint : QString());
}

void TExHint::ShowHint(const QPoint& mouse) {
    Apply();
    THintForm& f = *form_;
    QPoint at(mouse.x() + DeltaShowX, mouse.y() + DeltaShowY);
    f.Keyword->setText(key_);
    f.Keyword->adjustSize();
    // Wrapping shows only the first line, at the fixed DescriptionWidth. Otherwise all lines are
    // joined, after clearing the size limits an earlier wrapped show left behind.
    if (WordWrap) {
        f.Text->setWordWrap(true);
        f.Text->setText(detail_.value(0));
        f.Text->setFixedWidth(DescriptionWidth);
        f.Text->setFixedHeight(f.Text->heightForWidth(DescriptionWidth));
    } else {
        f.Text->setWordWrap(false);
        f.Text->setMinimumSize(0, 0);
        f.Text->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        f.Text->setText(detail_.join(QStringLiteral("\n")));
        f.Text->adjustSize();
    }
    const int descriptionHeight = f.Text->height();
    const int labelWidth = std::max(f.Text->width(), f.Keyword->width());
    // The window is the wider label plus 33 across and the description plus 45 down. A 100-pixel
    // description under a 60-pixel keyword gives a width of 133, a rule 100 long from x 8, and "X"
    // at x 112.
    f.resize(labelWidth + kWidthExtra, descriptionHeight + kHeightExtra);
    f.PanelBorder->setGeometry(0, 0, f.width(), f.height());
    f.Line->setGeometry(kLineAt.x(), kLineAt.y(), labelWidth, 1);
    f.Closing->move(f.Line->x() + f.Line->width() + kButtonGap, kButtonGap);
    f.MoreButton->move(f.Text->x() + labelWidth + kButtonGap, f.Line->y() + descriptionHeight / 2 - 8);

    const QScreen* screen = QGuiApplication::screenAt(mouse);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        // An overflow flips the window to the other side of the mouse at the same distance. With
        // DeltaShowY 20, mouse y 1050, height 85 and bottom 1079, y becomes 1070 - 125 = 945, so
        // the window ends 20 pixels above the mouse. The left and top edges are not checked.
        if (at.x() + f.width() > area.right() + 1) at.rx() -= f.width() + 2 * DeltaShowX;
        if (at.y() + f.height() > area.bottom() + 1) at.ry() -= f.height() + 2 * DeltaShowY;
    }
    f.move(at);
    f.show();
    f.raise();
    f.HintTimer->start();
    f.InActiveTimer->start();
    f.Showing = true;
}

void TExHint::HideHint() {
    THintForm& f = *form_;
    f.hide();
    f.Showing = false;
    f.MouseInside = false;
    f.HintTimer->stop();
    // A hidden window has nothing to watch (and must not report its closing again).
    f.InActiveTimer->stop();
    // OnClose runs on every call, including calls made for a window that is already hidden.
    if (OnClose) OnClose(this);
}

// The window hides once the program is left (no window of it active) with the mouse outside it.
void TExHint::InActiveTick() {
    THintForm& f = *form_;
    // eventFilter only ever sets MouseInside; this poll is what clears it once the cursor leaves.
    f.MouseInside = f.rect().contains(f.mapFromGlobal(QCursor::pos()));
    if (QApplication::activeWindow() == nullptr && !f.MouseInside) {
        f.InActiveTimer->stop();
        HideHint();
    }
}

void TExHint::MoreClicked() {
    // Without a handler the button does nothing, not even close the window. The keyword label
    // keeps its text after HideHint, so the handler still receives the key.
    if (!OnMoreClick) return;
    if (CloseAfterMore) HideHint();
    OnMoreClick(form_->MoreButton, form_->Keyword->text());
}
