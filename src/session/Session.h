#pragma once
// TSession: everything the program exchanges with the controller in one place, without Qt. It owns
// nothing of the windows: a tick runs the protocol steps of the 200 ms poll in their order (the
// generation probe, the connection, identification, lock rule, readings, what the visible page
// reads) and returns what happened; the window draws from the result. A tick never waits for the
// user and never shows anything.

#include <cstdint>
#include <string>

#include "protocol/ZefroData.h"
#include "protocol/detector/Detector.h"
#include "session/LinkRules.h"
#include "session/PollPlan.h"

class TComMultiPort;
class TDataManager;

namespace session {

// The controller as the status bar names it.
struct TDeviceText {
    std::string Text = "----";  // version code and revision letter, "----" without a controller
    bool RevisionKnown = true;  // false: the hardware is newer than the program knows
};

// What the oscilloscope's sample reads besides the record.
struct TOscValues {
    bool ComputedGas = false;  // configuration byte 24 is 1: gas times predicted from the model
    uint16_t Value13 = 0;      // read-only values 13 and 15: system pressure of sensors other than 1
    uint16_t Value15 = 0;
};

// What one tick found. Each event is reported by the tick that caused it, once.
struct TTickResult {
    bool HandedOff = false;            // a controller of another generation was handed to its program
    std::string HandOffError;          // its program could not be started (the window stays)
    bool RevisionNotice = false;       // the controller's hardware is newer than the program knows
    bool TroubleCodesPending = false;  // stored trouble codes at the connection: open their sheet
    bool LinkOk = false;
    TDeviceText Device;            // as identified before the lock rule
    bool VersionMismatch = false;  // a controller answered with a version the program does not serve
    bool NotConnected = true;      // no controller to talk to
    ELock Lock = ELock::NoInformation;
    bool RecordWiped = false;     // not editable: the record's configuration was wiped
    bool BootloaderSeen = false;  // the link is down and a bootloader answered
    bool JustConnected = false;   // a connection completed (gating, fill, layout follow)
    bool PollOk = false;          // the readings poll succeeded: the visible page refreshes
    bool StatusPollOk = false;    // the status poll of a running autocalibration succeeded
    bool AutocalActive = false;   // the controller runs its autocalibration
    TPageValues Page;             // what the visible page read besides the record
    TOscValues Osc;               // read for the oscilloscope's sample (the plan asked, the poll succeeded)
};

// The page's own reads (what its refresh shows besides the record).
TPageValues ReadPage(EPageReads reads, TDataManager& manager);

class TSession {
public:
    TSession(TComMultiPort& port, TDataManager& manager, TDetector& detector);
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    TDataManager& Manager() { return manager_; }
    TZefroData& Data();

    // One tick of the poll with the visible page's plan.
    TTickResult Tick(const TPollPlan& plan);

    // The lock rule: reads the lock state (with the link up) and, unless editable, wipes the
    // record's configuration. notConnected: the "not connected" notice is shown.
    ELock ApplyLockState(bool notConnected);

    // Starts the program of another generation (empty: the platform's detached start).
    TProgramStarter StartProgram;

    // The autocalibration flag of the calibration logic, as the last tick left it.
    bool AutocalActive() const { return autocalActive_; }
    // The flag as the start or the end of a run sets it (the next tick takes it from the controller).
    void SetAutocalActive(bool active) { autocalActive_ = active; }

private:
    void UpdateAutocalFlag();

    TComMultiPort& port_;
    TDataManager& manager_;
    TDetector& detector_;
    bool autocalActive_ = false;
};

}  // namespace session
