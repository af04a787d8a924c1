#pragma once
// TTroubleCodesPage: the sheet "Kody błędów (Shift+F9)" of the diagnostics page. Entering the sheet
// and "Odczytaj" read the controller's trouble codes and its freeze frame: the codes active now in
// the upper memo beside the frozen readings, the stored codes below. "Usuń kody błędów" clears
// them in an unlocked controller and reads again.

#include <QWidget>

#include <functional>
#include <optional>

#include "diagnostics/TroubleCodes.h"
#include "widgets/Page.h"

class QLabel;
class QPlainTextEdit;
class QToolButton;
namespace session {
class TLink;
}

class TTroubleCodesPage : public QWidget, public TPage {
public:
    explicit TTroubleCodesPage(session::TLink& link, QWidget* parent = nullptr);

    // Entered: reads and shows everything.
    void Enter() override { SpBOdcReadTCClick(); }
    // A tick while the sheet shows, and the language menu opening: the codes read last, listed
    // in the current language.
    void Refresh(const session::TPageValues& values) override;
    void LanguageChanged() override { Show(); }

    // "Odczytaj": the codes and the freeze frame; while the link is down nothing happens and the
    // memos keep what they show.
    void SpBOdcReadTCClick();
    // "Usuń kody błędów": only an unlocked controller is cleared (then read again); otherwise
    // nothing happens.
    void SpBOdcClearTroubleCodeClick();

    // ---- Hooks of the main window (each may stay empty)
    std::function<void(bool)> SetPollTimerActive;
    std::function<bool()> PollTimerActive;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    // The last read's lines in the memos; a memo whose text is already the same is left alone (so
    // the ticks do not move its scroll position).
    void Show();
    // The font by the main window's width, the upper half by the panel's height.
    void ApplySizeRules();

    session::TLink& link_;
    std::optional<diagnostics::TSheetRead> shown_;
    QWidget* upper_ = nullptr;
    QPlainTextEdit* active_ = nullptr;
    QPlainTextEdit* frame_ = nullptr;
    QPlainTextEdit* stored_ = nullptr;
    QToolButton* readButton_ = nullptr;
    QToolButton* clearButton_ = nullptr;
};
