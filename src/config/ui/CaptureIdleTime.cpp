/*
 * Runs the hot-idle petrol time capture as a job on the link thread, with the wait cursor shown
 * meanwhile. Its question and its two warnings are sent back to the window's thread through the
 * job context. The result is the captured ticks, or nothing.
 */
#include "config/ui/CaptureIdleTime.h"

#include <QApplication>
#include <QThread>

#include "config/ConfigActions.h"
#include "session/link/Link.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"

namespace config {
namespace {

QString Text(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

QString NotSaved() {
    return QStringLiteral(" ") + Text("strNoSaveTryAgain", "Czas nie został zapamiętany, spróbuj ponownie.");
}

}  // namespace

std::optional<uint16_t> CaptureIdleTimeAsking(session::TLink& link, const std::function<void(int ms)>& wait) {
    // A locked controller returns at once, with no cursor change and no job.
    if (link.Record().LockState != LockStateUnlocked) return std::nullopt;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TIdleCaptureHooks hooks;
    hooks.AskContinue = [] {
        return dialogs::AskYesNo(
            Text("strSaveTb", "Silnik musi pracować na benzynie na gorącym biegu jałowym.") + " " +
                Text("strContinue", "Kontynuować?"),
            Text("strContinueNow", "Ustalanie czasu wtrysku"));
    };
    hooks.ReducerCold = [] {
        dialogs::ShowWarning(Text("strTredLow", "Temperatura reduktora jest za niska.") + NotSaved());
    };
    hooks.NoReadings = [] {
        dialogs::ShowWarning(Text("strNoReadings", "Sterownik nie przesłał odczytów.") + NotSaved());
    };
    // The default wait sleeps whichever thread calls it. Here that is the link thread running the
    // job.
    hooks.Wait = wait ? wait : [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    const std::optional<uint16_t> ticks = link.Run([&hooks](session::TJobContext& c) {
        // The questions and messages come from the link thread: the window asks them.
        TIdleCaptureHooks asked = hooks;
        asked.AskContinue = [&] { return c.Ask(hooks.AskContinue); };
        asked.ReducerCold = [&] { c.Ask(hooks.ReducerCold); };
        asked.NoReadings = [&] { c.Ask(hooks.NoReadings); };
        return CaptureIdleHotTb(c.Manager(), asked);
    });
    // The cursor is restored on every outcome once the lock check has passed.
    QApplication::restoreOverrideCursor();
    return ticks;
}

}  // namespace config
