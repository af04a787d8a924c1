/*
 * Resets and hands out the program's single device record, and answers firmware-compatibility and
 * revision questions about it.
 */
#include "protocol/ZefroData.h"

#include <cctype>

#include "protocol/FamilyProfile.h"

void TZefroData::Wipe() {
    // Saved before the reset and restored after it, so the firmware version and InjSW survive a
    // wipe.
    const uint8_t firmware = FirmwareVersion;
    const uint8_t injSW = InjSW;
    *this = TZefroData{};
    FirmwareVersion = firmware;
    InjSW = injSW;
}

TZefroData& ZefroData() {
    static TZefroData data;
    return data;
}

bool IsCompatibleFirmware(uint8_t firmwareVersion) { return ProfileOf(firmwareVersion) != nullptr; }

bool RevisionAtLeast(const TZefroData& data, char letter) {
    std::string upper = data.RevisionLetter;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Plain string order: "c" becomes "C" and passes for 'B', "AB" fails for 'B', and an empty
    // letter never passes.
    return upper >= std::string(1, letter);
}
