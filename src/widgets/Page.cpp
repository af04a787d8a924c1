/*
 * Holds helpers shared by pages: a scope guard that pauses polling, the write-failed message and
 * the leave question.
 */
#include "widgets/Page.h"

#include "settings/LangText.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"

TPollPause::TPollPause(const std::function<bool()>& active, const std::function<void(bool)>& setActive)
    : setActive_(active ? setActive : std::function<void(bool)>{}), wasActive_(active ? active() : false) {
    // Without a way to learn the timer's state it is left alone rather than left stopped.
    if (setActive_) setActive_(false);
}

// Restores the state read at construction, so a timer that was already stopped stays stopped.
TPollPause::~TPollPause() {
    if (setActive_) setActive_(wasActive_);
}

void ShowWriteFailed(const std::string& failedStep) {
    dialogs::ShowError(
        QString::fromStdString(lang::Text("strConfWriteFailed",
                                          "Sterownik nie potwierdził zapisu. Zmiany pozostały na "
                                          "stronie; sprawdź połączenie i zapisz ponownie. Przerwano "
                                          "na:")) +
        " " + QString::fromStdString(failedStep));
}

bool LeaveAfterAsking(TPage& page, bool modified) {
    // The page's Write is handed over as the callback, so it runs only when ConfirmLeave calls it.
    return common::ConfirmLeave(modified, [&page] { return page.Write(); });
}
