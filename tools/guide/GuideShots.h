#pragma once
// What the screenshot runs share: the output folder, the simulator, waiting with the window alive,
// saving a window's picture, grabbing a modal window that an action opens, and the language switch
// as the user makes it.

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "SimProcess.h"

class QWidget;

namespace guide {

// The size every main window is shot at.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

class TShots {
public:
    explicit TShots(QString folder) : folder_(std::move(folder)) {}

    // Starts the simulator (unpaced, so the shots do not wait on the line); false with a message.
    bool StartSim(std::vector<std::string> args);
    const std::string& PortPath() const { return sim_.PortPath(); }
    void StopSim() { sim_.Stop(); }

    // Keeps the event loop running for ms milliseconds (ticks, jobs and painting go on).
    static void Wait(int ms);
    // Keeps it running until done() or ms milliseconds; false on the time-out.
    static bool WaitFor(const std::function<bool()>& done, int ms);

    // Saves widget's picture as <folder>/<name>.png; a failure is counted and told.
    void Save(QWidget* widget, const QString& name);
    // Runs open (which shows a modal window and returns when it closes); the modal window is given
    // to prepare, shot as name after settleMs, then closed. A window that never opens is told.
    void SaveModal(const std::function<void()>& open, const QString& name,
                   const std::function<void(QWidget*)>& prepare = {}, int settleMs = 300);
    // Tells a failure of the run (counted).
    void Fail(const QString& what);
    int Failures() const { return failures_; }

private:
    QString folder_;
    sim::SimProcess sim_;
    int failures_ = 0;
};

// Chooses the language in window's language menu as the user does; false when no item has code.
bool SwitchLanguage(QWidget* window, const std::string& code);

// The runs, one per program (or situation); each returns the number of failures.
int ShootCurrent(const QString& folder, const char* firmware);
int ShootDoctor(const QString& folder);
int ShootUpgrade(const QString& folder);
int ShootOxel(const QString& folder);

}  // namespace guide
