#pragma once
// TUpgraderLogic: what the upgrader does itself on the controller's application protocol (the way
// into the bootloader, the firmware's version, revision letter and compile time and date, read with
// a receive routine of its own), the texts that let the technician compare controller and file,
// and the two block transfers of an upgrade file: its header block alone, and the whole body.

#include <cstdint>
#include <functional>
#include <string>

#include "upgrade/Bootloader40DataManager.h"
#include "upgrade/Upgrade.h"

namespace upgrade {

using TProgress = std::function<void(int done, int total)>;
using TShow = std::function<void(const std::string& text, TMessageCaption caption)>;

class TUpgraderLogic {
public:
    // Binds itself and the bootloader manager to the port, the trace and the waits.
    void Bind(TComMultiPort* port, TTrace trace, TWait wait = {});

    // C0 E2 01 A3: into the bootloader. True when the request was written (a reply need not
    // come); the result is the in-bootloader flag.
    bool GotoBootloader();
    // C0 01 01 C2: the firmware version code (0 after a failed receive).
    bool ReadFirmwareVersion(uint8_t& version);
    // C0 53 00 13: the revision letter (0 after a failed receive).
    bool ReadRevisionLetter(char& letter);
    // C0 02 02 C4: the compile time (8 characters) and date (11 characters).
    bool ReadFirmwareIdentity(std::string& compileTime, std::string& compileDate);

    // The file's first block with the header flag; progress steps once and goes back to 0.
    bool SendHeaderBlock(const TUpgradeFile& file, const TProgress& progress);
    // Every block of the body, each request followed by its reply at once; a reply with byte 2
    // not 0 shows "Error-pbf". The trailer is never sent.
    bool ProgramFile(const TUpgradeFile& file, const TProgress& progress, const TShow& show);

    // The firmware version text and the device description from the running application.
    void ReadDeviceIdentity();
    // The labels: bootloader and firmware version from the last version exchange, then the
    // descriptions (RefreshLabels with ShowDescriptions).
    void RefreshLabels();
    // Version text "-", no descriptions.
    void ResetTexts();

    bool InBootloader = false;
    std::string FirmwareVersionText = "-";
    std::string DeviceDescription;
    std::string FileDescription;
    // What the labels show since the last RefreshLabels.
    TUpgraderView Labels() const;

private:
    // Sends an application request and reads its reply (single sync attempt); traces nothing.
    bool AppExchange(uint8_t code, uint8_t param, std::span<uint8_t> reply);

    std::string bootloaderLabel_ = "-";
    std::string firmwareLabel_ = "-";
};

// The program's one upgrader logic.
TUpgraderLogic& UpgraderLogic();

// Bytes as text, one character each: printable ASCII as it is, any other byte as '?'.
std::string CharactersOf(std::span<const uint8_t> bytes);

// Progress bar maximum for a file of size bytes: its 36-byte blocks rounded, plus 2.
int ProgressTotal(size_t size);

}  // namespace upgrade
