#pragma once
// The main window's way into a firmware update: the update query, the warning with the offer to
// save the configuration first, the upgrader window with every timer stopped, the controller
// identified again afterwards and, after a successful update, the offer to write the automatic
// backup back into it. Also the once-a-minute update reminder.

#include <QString>

#include <functional>
#include <string>

class QTimer;
class QWidget;
class TFormUpgrader;
namespace session {
class TLink;
}

namespace upgradeui {

// What the upgrade start needs of the main window.
struct TUpgradeHost {
    session::TLink* Link = nullptr;
    QWidget* Window = nullptr;
    QTimer* Timerek = nullptr;                              // polling
    QTimer* TimerMapa = nullptr;                            // the map page's reads
    QTimer* Timer1 = nullptr;                               // the reminder
    std::function<void()> ShowReadings;                     // the readings page comes to the front
    std::function<void()> Tick;                             // one polling tick now, drawn
    std::function<void()> SaveSettings;                     // "Zapisz konfigurację jako..."
    std::function<bool(const QString& path)> LoadSettings;  // the file load with its difference list
    std::function<std::string()> DataFolder;
};

// Tests: drives the window in place of its modal run (the window is shown; closed afterwards if
// the runner left it open). Empty: the modal run.
void SetUpgraderWindowRunner(std::function<void(TFormUpgrader&)> runner);

// Whether the controller can be updated now; inBootloader: it waits in its bootloader already.
// Shows the warning of an impossible update.
bool UpgradeQuery(TUpgradeHost& host, bool& inBootloader);

// The menu item, the wizard's button and a controller found waiting in its bootloader.
void StartUpgrade(TUpgradeHost& host);

// Timer1's minute: the reminder's question, when it is due (checked: the menu's check mark).
void ReminderTick(TUpgradeHost& host, bool checked);

}  // namespace upgradeui
