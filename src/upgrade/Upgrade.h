#pragma once
// Firmware update through the controller's bootloader, as the upgrader window uses it: the upgrade
// file (".upg") read and checked by its trailer, the connection sequence that leaves the controller
// in its bootloader with its application's identity read on the way, the header check of a chosen
// file, the update sequence with its failure suffixes, and the reset on leaving.
//
// No Qt. The window runs every operation that talks to the controller as a job on the link thread
// (session::TLink::Run) and passes the job's port; nothing here opens, configures or keeps a port
// of its own. The bootloader manager and the upgrader logic behind these calls are one instance
// each (Bootloader40DataManager.h, Upgrader40Logic.h); each call binds them to the port it gets.
// Message boxes, questions, the trace, the progress bar and the waits reach the window through the
// hooks; the labels come back in every result. Everything here, ResetTexts, SetInBootloader and
// View included, belongs on the link thread: call it from a job.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TComMultiPort;

namespace upgrade {

// Size of the trailer at the end of an upgrade file, and of one block of its body.
inline constexpr size_t TrailerSize = 38;
inline constexpr size_t BlockSize = 36;
// The lowest firmware version code an upgrade file may carry.
inline constexpr uint8_t MinFileVersion = 0x15;

// An upgrade file that passed its trailer checks.
struct TUpgradeFile {
    std::filesystem::path Path;  // as chosen (for the window's file name field)
    std::vector<uint8_t> Bytes;  // the whole file: the body, then the 38-byte trailer
    uint8_t VersionCode = 0;     // trailer byte 7 (0x15 or more)
    char RevisionLetter = 0;     // trailer byte 8
    // The file's line under "File:", shaped like the controller's line: "15F (10:24:31 Feb 17 2013)",
    // or the identity fields as hex bytes ("15F (01 02 ... 08 : 0A 0B ... 14)") when they are no text.
    std::string Description;

    // The firmware image: every byte before the trailer, sent as consecutive 36-byte blocks.
    std::span<const uint8_t> Body() const {
        return std::span<const uint8_t>(Bytes).first(Bytes.size() > TrailerSize ? Bytes.size() - TrailerSize
                                                                                : 0);
    }
    size_t BlockCount() const { return Body().size() / BlockSize; }
};

// Checks the bytes of an upgrade file. nullopt with message set (the text of the warning box, shown
// with an empty caption) when the file is refused: shorter than its trailer, its last byte not its
// size modulo 256, no "#####" or a wrong trailer sum, a version code below 0x15 (two lines), a body
// that is not whole blocks.
std::optional<TUpgradeFile> ParseUpgradeFile(std::span<const uint8_t> bytes, std::string& message);
// Reads and checks the file at path; also refuses a folder, an empty file and one that cannot be
// read, with a message that names the file. Nothing is sent anywhere.
std::optional<TUpgradeFile> ReadUpgradeFile(const std::filesystem::path& path, std::string& message);

// How a message box of the upgrade is captioned.
enum class TMessageCaption : uint8_t {
    Empty,        // the file checks' messages
    Application,  // the device messages: the application's title as caption
};

// What the upgrade asks of the window. Every hook may be left empty; the defaults are given.
struct TUpgradeHooks {
    // One line of the frame trace (the window's MemoDump). Default: no trace.
    std::function<void(const std::string& line)> Trace;
    // The progress bar: position done of total. Default: none.
    std::function<void(int done, int total)> Progress;
    // A yes/no question given by its language key ("strQuestUpdProgramDevice"); true is Yes.
    // Default: Yes.
    std::function<bool(const std::string& key)> Ask;
    // A warning box with its text, already in the current language where it is a language text.
    // Shown in order as they come (a failed block gives two). Default: none.
    std::function<void(const std::string& text, TMessageCaption caption)> Show;
    // The sequence's fixed waits (900 ms, 100 ms, the 3000 ms of the flash erase, 10 ms after the
    // header block); must return after ms milliseconds. Default: the calling thread sleeps.
    std::function<void(int ms)> Wait;
    // Called once the user has agreed to the update, before anything is sent to the bootloader
    // (the window's chance to back up); false ends the update with nothing erased. Default: go on.
    std::function<bool()> BeforeErase;
};

// What the window's labels show after an operation (RefreshLabels, ShowDescriptions).
struct TUpgraderView {
    bool InBootloader = false;            // the controller waits in its bootloader (reset it on leaving)
    std::string BootloaderVersion = "-";  // LblBootloaderVer: "2.1", or "-"
    std::string FirmwareVersion = "-";    // LblFirmwareVer: the application's "30F", or "-"
    std::string DeviceDescription = "-";  // EdtDescDevice: "30F (10:24:31 Feb 17 2013)", or "-"
    std::string FileDescription = "-";    // EdtDescFile: the chosen file's Description, or "-"
};

struct TUpgradeResult {
    bool Ok = false;
    // The last message shown through the hooks (already shown: do not show it again), such as
    // "Device does not respond -fms"; the success text after an update; empty when nothing was
    // said (a No to the question, a refused BeforeErase).
    std::string Message;
    TUpgraderView View;  // the labels as the operation left them
};

// Back to the start of an upgrade: no firmware version, no descriptions, all labels "-". The
// upgrade start runs it before the window opens.
void ResetTexts();
// The in-bootloader flag as the main window's update query found it (the controller answered only
// its bootloader probe): the window then resets it on leaving even if it never connects.
void SetInBootloader(bool inBootloader);
// The labels as they are now.
TUpgraderView View();

// The connection sequence: into the bootloader (C0 E2), the bootloader version; the application
// restarted once to read its version, revision and compile time and date; back into the
// bootloader. Ok when the controller waits in its bootloader with its version read. A failure
// shows "Device does not respond" with " -gtb" or " -ver=0".
TUpgradeResult ConnectToBootloader(TComMultiPort& port, const TUpgradeHooks& hooks);

// A file chosen in the window: whether the bootloader still answers (RefreshButtons: View's
// InBootloader enables "Update firmware"), the file's description, and its first block sent once
// as a header so the bootloader looks at it. Ok when the header was accepted; a refusal is not
// reported here (the update checks it again). Run after ConnectToBootloader succeeded.
TUpgradeResult OfferFile(TComMultiPort& port, const TUpgradeFile& file, const TUpgradeHooks& hooks);

// The update sequence of the "Update firmware" button: the connection sequence, the question
// "strQuestUpdProgramDevice", BeforeErase, then bootloader version, init, header block, flash
// erase of blocks 1 and 0, write-defaults switch, EEPROM erase (when writeDefaults), init and every
// block of the body; then the reset, "strUpdFinishSuccessfully" and the connection sequence again.
// The first failing step ends it at once ("Device does not respond" with " -ver=0", " -init",
// " -fms", " -swe", " -eei" or " -pbf"; "Incorrect file version" for a refused header) and leaves
// the controller in its bootloader, where a new update can start.
TUpgradeResult RunUpdate(TComMultiPort& port, const TUpgradeFile& file, const TUpgradeHooks& hooks,
                         bool writeDefaults = true);

// The window closes: when the controller waits in its bootloader, the reset that restarts its
// application (nothing is read back). Clears the flag.
void LeaveBootloader(TComMultiPort& port, const TUpgradeHooks& hooks);

}  // namespace upgrade
