/*
 * Drives the main window's side of a firmware update. StartUpgrade stops the timers, puts the
 * application into work mode 5 through a link job and waits 100 ms with events running.
 * UpgradeQuery then reads the controller on the link thread and lets DecideQuery judge that read.
 * When the update is possible, the user may save settings first, and the upgrader window runs in
 * its own scope, either modally or through the test runner. The controller is then identified
 * again, and after a successful update the saved backup may be written back. ReminderTick reads
 * only the link's snapshot and can lead into the same path.
 */
#include "upgrade/ui/UpgradeStart.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"
#include "settings/LangText.h"
#include "upgrade/Upgrade.h"
#include "upgrade/ui/FUpgrader.h"
#include "upgrade/ui/UpgradeRules.h"
#include "widgets/Dialogs.h"

namespace upgradeui {
namespace {

// The application leaves its work and stays on petrol while the update is prepared.
constexpr uint8_t kWorkModeUpdate = 5;
// The wait between the work-mode switch and the update query.
constexpr int kAfterWorkModeMs = 100;

QString Lang(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

// Waits with the window painting.
void Pause(int ms) {
    // A local event loop quit by a single-shot timer: painting and any timers still running are
    // served during the wait, unlike with a sleep.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Everything the query job copies out of the link thread's data, so the GUI thread uses only this
// returned value.
struct TQueryJob {
    TQueryRead Read;
    uint8_t FirmwareVersion = 0;
    std::string RevisionLetter;
    std::string VersionCodeText;
    std::string VersionText;
};

// The main window takes the controller again: a fresh identification with every page filled.
void Reidentify(TUpgradeHost& host) {
    host.Link->Run([](session::TJobContext& c) {
        TDataManager& m = c.Manager();
        m.ReadVersion();
        // LinkOk is forced false before PollCycle runs, whatever ReadVersion returned.
        m.Link.LinkOk = false;
        session::PollCycle(m, PollNothing);
    });
    // Tick right after the job, so the main window draws the fresh identification at once.
    if (host.Tick) host.Tick();
}

std::function<void(TFormUpgrader&)>& Runner() {
    // One runner for the whole program, set by SetUpgraderWindowRunner; empty means StartUpgrade
    // runs the window with exec.
    static std::function<void(TFormUpgrader&)> runner;
    return runner;
}

}  // namespace

void SetUpgraderWindowRunner(std::function<void(TFormUpgrader&)> runner) { Runner() = std::move(runner); }

bool UpgradeQuery(TUpgradeHost& host, bool& inBootloader) {
    const TQueryJob q = host.Link->Run([](session::TJobContext& c) {
        TQueryJob job;
        TDataManager& m = c.Manager();
        job.Read.Answered = m.ReadVersion();
        // A full identification only when the application answered, otherwise a poll cycle; the
        // main readings are read in both cases so SwitchState is current.
        if (job.Read.Answered)
            m.ReadIdentification();
        else
            session::PollCycle(m, PollNothing);
        m.ReadMainReadings();
        // The bootloader is probed only when the application stayed silent; its version comes from
        // the data the probe filled.
        if (!job.Read.Answered && m.ProbeBootloader()) {
            job.Read.BootloaderProbed = true;
            job.Read.BootloaderVersion = c.Data().BootloaderVersion;
        }
        const TZefroData& d = c.Data();
        job.Read.Variant = d.Variant;
        job.Read.SwitchState = d.SwitchState;
        job.FirmwareVersion = d.FirmwareVersion;
        job.RevisionLetter = d.RevisionLetter;
        job.VersionCodeText = m.VersionCodeText();
        job.VersionText = m.VersionText();
        return job;
    });
    // Example: Answered, Variant 4, SwitchState 2 gives Possible; with SwitchState 4, Possible is
    // false but ShowImpossible stays false, so the call returns false with no warning.
    const TQueryDecision d = DecideQuery(q.Read);
    inBootloader = d.InBootloader;
    // The bootloader state is passed on even when the update is refused.
    upgrade::SetInBootloader(d.InBootloader);
    if (d.ShowImpossible) {
        QString first = Lang("strComError", "Urządzenie niepodłączone");
        // The controller is named when its firmware version or revision letter is known; otherwise
        // only the not-connected text is shown.
        if (q.FirmwareVersion != 0 || !q.RevisionLetter.empty())
            first = Lang("strDevice", "Sterownik") + QStringLiteral(" %1 %2 (%3)")
                                                         .arg(QString::fromStdString(q.VersionCodeText),
                                                              QString::fromStdString(q.RevisionLetter),
                                                              QString::fromStdString(q.VersionText));
        dialogs::ShowWarning(
            first + QStringLiteral("\n\n") +
            Lang("strUpdImpossible", "Aktualizacja oprogramowania tego sterownika nie jest możliwa."));
    }
    return d.Possible;
}

void StartUpgrade(TUpgradeHost& host) {
    if (host.ShowReadings) host.ShowReadings();
    host.Timerek->stop();
    host.TimerMapa->stop();
    host.Timer1->stop();

    host.Link->Run([](session::TJobContext& c) { c.Manager().SwitchFuel(kWorkModeUpdate); });
    if (host.Tick) host.Tick();
    Pause(kAfterWorkModeMs);

    bool inBootloader = false;
    if (!UpgradeQuery(host, inBootloader)) {
        host.Timerek->start();
        return;
    }
    // The save offer is skipped when the controller already waits in its bootloader; SaveSettings
    // runs only on Yes and when it is set.
    if (!inBootloader) {
        const QString text =
            QStringLiteral("%1\r\n%2\r\n\r\n%3")
                .arg(Lang("strUpdWarnFactory", "Aktualizacja przywraca w sterowniku ustawienia fabryczne."),
                     Lang("strUpdWarnManualSave",
                          "Zapisz bieżącą konfigurację do pliku i po aktualizacji wczytaj ją ponownie."),
                     Lang("strQuestUpdSaveSettings", "Czy zapisać teraz konfigurację do pliku?"));
        if (dialogs::AskYesNo(
                text, Lang("strQuestUpdSaveSettingsTitle", "Zapis konfiguracji przed aktualizacją")) &&
            host.SaveSettings)
            host.SaveSettings();
    }

    QString backup;
    bool updated = false;
    {
        upgrade::ResetTexts();
        upgrade::SetInBootloader(inBootloader);
        TFormUpgrader window(*host.Link, host.Window);
        window.DataFolder = host.DataFolder;
        // A lighter re-identification than Reidentify: no LinkOk reset and no Tick.
        window.OnConnect = [&host] {
            host.Link->Run([](session::TJobContext& c) {
                c.Manager().ReadVersion();
                session::PollCycle(c.Manager(), PollNothing);
            });
        };
        // When Connect fails the window never shows, updated stays false and backup stays empty,
        // so no restore question follows.
        if (window.Connect()) {
            window.HidePortControls();
            if (Runner()) {
                window.show();
                Runner()(window);
                // A runner that left the window open gets it closed as Accepted.
                if (window.isVisible()) window.done(QDialog::Accepted);
            } else {
                window.exec();
            }
            updated = window.Updated();
            backup = QString::fromStdString(window.BackupPath().string());
        }
    }
    Reidentify(host);

    // The update wrote the factory settings: the ones read before it can go back.
    if (updated && !backup.isEmpty() && QFileInfo::exists(backup) && host.LoadSettings &&
        dialogs::AskYesNo(Lang("strQuestUpdRestoreBackup",
                               "Czy wpisać do sterownika ustawienia odczytane przed aktualizacją?") +
                          QStringLiteral("\n") + backup))
        host.LoadSettings(backup);

    host.Timerek->start();
    host.Timer1->start();
}

void ReminderTick(TUpgradeHost& host, bool checked) {
    // Uses the snapshot, not a link job, so no exchange with the controller happens here. Example:
    // checked, LinkOk, variant 4 and letter "e" become "E" < "F", so the reminder asks.
    const session::TSnapshot& s = host.Link->Snapshot();
    if (!ReminderDue(checked, s.Link.LinkOk, s.Record.Variant, s.Record.RevisionLetter)) return;
    // Stopped so its next minute cannot fire while the question is open.
    host.Timer1->stop();
    if (dialogs::AskYesNo(Lang("strQuestUpdateRequired",
                               "Dla tego sterownika jest dostępna nowsza wersja oprogramowania. Czy "
                               "zaktualizować teraz?")) &&
        host.Timerek->isActive()) {
        // Only while polling runs; StartUpgrade stops Timer1 itself and restarts it later.
        StartUpgrade(host);
        return;
    }
    // The No answer, or polling stopped: the reminder keeps counting.
    host.Timer1->start();
}

}  // namespace upgradeui
