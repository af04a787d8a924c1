#pragma once
// The working-pressure determination as a window runs it ("Wyznacz" in the working-pressure
// window, the wizard and the Model2 page): the job on the link, the question whether to switch the
// engine to gas asked on the window's thread halfway, the wait cursor while the controller
// measures, the chosen item selected in the window's list and the warning for a pressure below the
// list. Header only, so that a page outside the configuration's windows can run it too.

#include <QApplication>
#include <QComboBox>
#include <QString>

#include "config/WorkingPressure.h"
#include "session/link/Link.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"

namespace config {

// True when a value was taken (WorkPress and byte parameter 30 hold it, list shows it).
inline bool DetermineWorkPressureInto(session::TLink& link, QComboBox* list) {
    bool waiting = false;
    const TWorkPressureResult result = link.Run([&](session::TJobContext& c) {
        return DetermineWorkPressure(c.Manager(), c.Session.AutocalActive(), [&] {
            return c.Ask([&] {
                const bool yes = dialogs::AskYesNo(QString::fromStdString(
                    lang::Text("strQuestSwitchToGas", "Czy przełączyć silnik na gaz?")));
                if (yes) {
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                    waiting = true;
                }
                return yes;
            });
        });
    });
    if (waiting) QApplication::restoreOverrideCursor();
    if (result.Row >= 0 && list != nullptr) list->setCurrentIndex(result.Row);
    if (result.Outcome == EWorkPressureOutcome::TooLow)
        dialogs::ShowWarning(
            QString::fromStdString(lang::Text("strWorkingPressToLow", "Ciśnienie robocze jest za niskie.")));
    return result.Ok();
}

}  // namespace config
