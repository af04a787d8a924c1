// Fuzz target of the upgrade-file reader: any bytes are read without a crash; a refusal says why;
// an accepted file holds whole blocks of firmware and a trailer that passes every check.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "upgrade/Upgrade.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "upgrade file fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::string message;
    const auto file = upgrade::ParseUpgradeFile(bytes, message);
    if (!file) {
        Require(!message.empty(), "a refusal without a message");
        return 0;
    }
    Require(message.empty(), "a message with an accepted file");
    Require(file->Bytes.size() == size, "not the whole file");
    Require(!file->Body().empty() && file->Body().size() % upgrade::BlockSize == 0, "not whole blocks");
    Require(file->BlockCount() * upgrade::BlockSize + upgrade::TrailerSize == size, "blocks and trailer");
    const auto trailer = bytes.last(upgrade::TrailerSize);
    Require(trailer[37] == static_cast<uint8_t>(size), "size byte");
    for (size_t i = 0; i < 5; ++i) Require(trailer[i] == 0x23, "marks");
    Require(file->VersionCode >= upgrade::MinFileVersion && file->VersionCode == trailer[7], "version");
    const std::string& d = file->Description;
    Require(d.size() >= 5 && d.back() == ')' && d.find(" (") != std::string::npos, "description's shape");
    for (char c : d) Require(c >= 0x20 && c < 0x7F, "description not printable");
    return 0;
}
