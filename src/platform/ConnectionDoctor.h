#pragma once
// The connection doctor's checks: why no controller could be reached, as findings a window words
// in the user's language. Each check reads the system through a root folder given as a parameter
// (the system's /sys and /proc by default; tests pass fake trees), and an entry that cannot be
// read is skipped, never fatal. The checks that need the controller itself (silent, bootloader,
// another generation) belong to the session; their findings use the same kinds.

#include <string>
#include <vector>

namespace platform {

enum class EDoctorFinding {
    NoAdapter,        // no serial adapter is present at all
    NoPermission,     // the port exists, the user may not open it
    PortBusy,         // another process holds the port
    PortMissing,      // the chosen port does not exist (any more)
    OpenFailed,       // the port could not be opened for another reason (Code, Text)
    NoAnswer,         // the port opened, nothing answered
    Bootloader,       // a controller answered in its bootloader
    OtherGeneration,  // a controller of another generation answered
};

struct TDoctorRoots {
    std::string Sys = "/sys";
    std::string Proc = "/proc";
};

// A process found by its /proc entry.
struct TProcessInfo {
    int Pid = 0;
    std::string Command;  // its /proc/PID/comm
};

// A program known to take USB serial adapters for itself, and how to stop it.
struct TPortGrabber {
    const char* Command;      // as /proc/PID/comm names it
    const char* StopCommand;  // the shell command that stops it for good
};

struct TDoctorFinding {
    EDoctorFinding Kind = EDoctorFinding::NoAnswer;
    std::string Port;   // the port concerned; empty for NoAdapter
    int Code = 0;       // the open's error number
    std::string Text;   // OpenFailed: the system's text; Bootloader, OtherGeneration: the version
    std::string Group;  // NoPermission: the group that owns the port ("dialout")
    // NoPermission: the user is in that group already, but this login started before.
    bool GroupNeedsNewLogin = false;
    std::vector<TProcessInfo> Holders;   // PortBusy: the processes that have the port open
    std::vector<TProcessInfo> Grabbers;  // PortBusy, NoAnswer: known grabbers that are running
};

// The known grabbers, in the order the doctor names them.
const std::vector<TPortGrabber>& KnownPortGrabbers();
// The stop command of a known grabber; empty for another program.
std::string GrabberStopCommand(const std::string& command);

// The serial adapters present: ttys under SYS/class/tty with a device behind them (legacy 8250
// slots without hardware left out), as /dev paths.
std::vector<std::string> SerialAdapters(const std::string& sysRoot = "/sys");
// The error number of opening path as the program opens a port (0: it opened; it is closed again).
int OpenError(const std::string& path);
// The processes whose descriptors under PROC/PID/fd point at path (or at what path links to).
std::vector<TProcessInfo> PortHolders(const std::string& path, const std::string& procRoot = "/proc");
// The known grabbers among the running processes.
std::vector<TProcessInfo> RunningGrabbers(const std::string& procRoot = "/proc");

// The finding for a port whose open failed with code: permission (with the port's group), busy
// (with its holders and the running grabbers), missing, or another failure.
TDoctorFinding DiagnoseOpenError(const std::string& path, int code, const TDoctorRoots& roots = {});
// The finding when no adapter is present; nothing (an empty list) when there is one.
std::vector<TDoctorFinding> CheckAdapters(const TDoctorRoots& roots = {});

}  // namespace platform
