/*
 * Builds the trouble code panel and fills its three read-only memos from the last sheet read from
 * the controller. A read or a clear runs as a job on the link with the poll timer paused through
 * the window's hooks, and only a successful read replaces the stored result. Show turns that
 * stored result into text each time it is called, so a tick or a language change relists the same
 * read. The font and the height of the upper half follow the window and the panel on every resize
 * and show.
 */
#include "diagnostics/ui/TroubleCodesPage.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

#include "session/link/Link.h"
#include "settings/LangText.h"
#include "settings/Palette.h"
#include "widgets/Common.h"

namespace {

// The main panel's font by the main window's width, and what the upper half leaves of its half.
constexpr int kNarrowWindow = 800;
// 11 points when the main window is at most 800 pixels wide, 14 points above that.
constexpr int kNarrowFontPoints = 11;
constexpr int kWideFontPoints = 14;
constexpr int kUpperHalfLess = 30;

QLabel* Caption(const char* name, const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPlainTextEdit* Memo(const char* name, QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    return memo;
}

QToolButton* SpeedButton(const char* name, const char* text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(text));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// decimals passes each line through common::DecimalText; only the freeze frame's lines take it.
QString Lines(const std::vector<std::string>& lines, bool decimals) {
    QStringList list;
    for (const std::string& line : lines) {
        const QString text = QString::fromStdString(line);
        list << (decimals ? common::DecimalText(text) : text);
    }
    return list.join(QLatin1Char('\n'));
}

void SetText(QPlainTextEdit* memo, const QString& text) {
    if (memo->toPlainText() != text) memo->setPlainText(text);
}

}  // namespace

TTroubleCodesPage::TTroubleCodesPage(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("PnlOdcTroubleCode"));
    Build();
}

void TTroubleCodesPage::Build() {
    const TRgb background = EditionPalette().Rgb(PalPanelBackground);
    QPalette palette = this->palette();
    // The panel's background comes from the edition's palette; autoFillBackground makes the widget
    // paint it.
    palette.setColor(QPalette::Window, QColor(background.R, background.G, background.B));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);

    // The upper half: the active codes beside the freeze frame.
    upper_ = new QWidget(this);
    upper_->setObjectName(QStringLiteral("PnlOdcActTroubleCode"));
    auto* upperLayout = new QHBoxLayout(upper_);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    auto* activeColumn = new QVBoxLayout;
    activeColumn->addWidget(Caption("LblOdcActTC", "Aktualne kody błędów i komunikaty", upper_));
    active_ = Memo("MemOdcTroubleCodeAct", upper_);
    activeColumn->addWidget(active_, 1);
    // Stretch 2 against 1: the active codes take two thirds of the upper half's width, the freeze
    // frame one third.
    upperLayout->addLayout(activeColumn, 2);
    auto* frameColumn = new QVBoxLayout;
    QLabel* frameCaption = Caption("PnlDgnFF", "Parametry zamrożone", upper_);
    frameCaption->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frameCaption->setAlignment(Qt::AlignCenter);
    frameColumn->addWidget(frameCaption);
    frame_ = Memo("MemOdcTroubleFrame", upper_);
    frameColumn->addWidget(frame_, 1);
    upperLayout->addLayout(frameColumn, 1);
    outer->addWidget(upper_);

    // The lower half: the stored codes.
    outer->addWidget(Caption("LblOdcStoredTC", "Zapamiętane kody błędów i  komunikaty", this));
    stored_ = Memo("MemOdcTroubleCodeStored", this);
    outer->addWidget(stored_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    readButton_ = SpeedButton("SpBOdcReadTC", "Odczytaj", this);
    clearButton_ = SpeedButton("SpBOdcClearTroubleCode", "Usuń kody błędów", this);
    buttons->addWidget(readButton_);
    buttons->addWidget(clearButton_);
    outer->addLayout(buttons);

    connect(readButton_, &QToolButton::clicked, this, [this] { SpBOdcReadTCClick(); });
    connect(clearButton_, &QToolButton::clicked, this, [this] { SpBOdcClearTroubleCodeClick(); });
}

void TTroubleCodesPage::Refresh(const session::TPageValues&) { Show(); }

void TTroubleCodesPage::SpBOdcReadTCClick() {
    std::optional<diagnostics::TSheetRead> read;
    {
        // The inner block ends the pause's lifetime before the result is shown.
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        read =
            link_.Run([](session::TJobContext& c) { return diagnostics::ReadTroubleCodeSheet(c.Manager()); });
    }
    // A failed job gives no value: shown_ keeps the previous read, so the memos keep their text.
    if (!read) return;
    shown_ = std::move(read);
    Show();
}

void TTroubleCodesPage::SpBOdcClearTroubleCodeClick() {
    bool cleared = false;
    {
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        cleared = link_.Run(
            [](session::TJobContext& c) { return diagnostics::ClearTroubleCodesIfUnlocked(c.Manager()); });
    }
    // The new read makes its own pause; the clearing's pause has already ended with its block.
    if (cleared) SpBOdcReadTCClick();
}

void TTroubleCodesPage::Show() {
    if (!shown_) return;
    diagnostics::TCodeLines codes;
    // When CodesRead is false both code lists stay empty and their memos are emptied, while a
    // freeze frame is still shown if the read has one.
    if (shown_->CodesRead)
        codes = diagnostics::ListTroubleCodes(
            shown_->Codes, shown_->Flags, [](const std::string& key) { return lang::Text(key, "!_" + key); });
    SetText(active_, Lines(codes.Active, false));
    SetText(stored_, Lines(codes.Stored, false));
    SetText(frame_, shown_->Frame ? Lines(diagnostics::FreezeFrameLines(*shown_->Frame), true) : QString());
}

void TTroubleCodesPage::ApplySizeRules() {
    QFont font = this->font();
    font.setPointSize(window()->width() <= kNarrowWindow ? kNarrowFontPoints : kWideFontPoints);
    // setFont is called only when the size really changes.
    if (font != this->font()) setFont(font);
    // At a panel height of 500 the upper half is fixed at 500 / 2 - 30 = 220; below 60 the max
    // keeps it at 0.
    upper_->setFixedHeight(std::max(0, height() / 2 - kUpperHalfLess));
}

void TTroubleCodesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplySizeRules();
}

// The font depends on the main window's width, not on this panel's size, so the rules run again
// each time the page is shown.
void TTroubleCodesPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ApplySizeRules();
}
