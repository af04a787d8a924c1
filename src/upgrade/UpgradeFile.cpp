// Upgrade files: a firmware body of 36-byte blocks followed by a 38-byte trailer that carries the
// file's size modulo 256, five number signs, the version code, the revision letter, the firmware's
// compile time and date and the sum of trailer bytes 5..35.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "settings/LangText.h"
#include "upgrade/Upgrade.h"
#include "upgrade/Upgrader40Logic.h"

namespace upgrade {
namespace {

// Trailer offsets.
constexpr size_t kMarks = 0, kMarkCount = 5;
// The sum covers trailer bytes 5 through 35 inclusive, 31 bytes in all: the version, letter, time
// and date fields and the bytes between them, but not the marks, the sum byte itself or the size
// byte.
constexpr size_t kSumFrom = 5, kSumTo = 35;
constexpr size_t kVersion = 7, kLetter = 8;
constexpr size_t kTime = 9, kTimeLength = 8;
constexpr size_t kDate = 18, kDateLength = 11;
constexpr size_t kSum = 36, kSizeMod = 37;
constexpr uint8_t kMark = 0x23;

// Each byte becomes two uppercase hex digits and a space, so {0x0A, 0xFF} gives "0A FF " with the
// trailing space kept; a caller that needs it gone trims it.
std::string HexList(std::span<const uint8_t> bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%.02X", static_cast<unsigned>(b));
        text += hex;
        text += ' ';
    }
    return text;
}

// The file's line: version code and letter, then the identity fields as text when the first
// starts with a digit, else as hex bytes.
std::string Description(std::span<const uint8_t> t) {
    char code[4];
    // The version code is always two hex digits, so a code byte of 0x40 prints as "40"; a zero
    // letter byte adds nothing after it.
    std::snprintf(code, sizeof code, "%.02X", static_cast<unsigned>(t[kVersion]));
    std::string text = code;
    if (t[kLetter] != 0) text += CharactersOf(t.subspan(kLetter, 1));
    text += " (";
    const auto time = t.subspan(kTime, kTimeLength);
    const auto date = t.subspan(kDate, kDateLength);
    // A digit in the first time byte means a readable stamp; otherwise both fields are dumped in
    // hex, the time's trailing space left before the colon and the date's removed by pop_back so
    // ")" follows the last digit.
    if (t[kTime] >= '0' && t[kTime] <= '9') {
        text += CharactersOf(time) + " " + CharactersOf(date);
    } else {
        text += HexList(time) + ": " + HexList(date);
        text.pop_back();
    }
    return text + ")";
}

std::string Named(const std::string& text, const std::filesystem::path& path) {
    return text + "\n" + path.string();
}

}  // namespace

// Checks run in a fixed order and the first failure sets message and returns nothing: empty input,
// shorter than the trailer, size byte, marks and sum, minimum version, empty body, partial block.
// On success message is cleared.
std::optional<TUpgradeFile> ParseUpgradeFile(std::span<const uint8_t> bytes, std::string& message) {
    if (bytes.empty()) {
        message = lang::Text("strUpdFileNoFirmware", "Plik aktualizacji nie zawiera oprogramowania.");
        return std::nullopt;
    }
    if (bytes.size() < TrailerSize) {
        message = "File error 2 [Count<>BufferSize]";
        return std::nullopt;
    }
    const auto t = bytes.last(TrailerSize);
    // Only the low eight bits of the length are stored: a file of 10 blocks plus the trailer, 398
    // bytes, must hold 142 (398 - 256) in its last byte.
    if (static_cast<uint8_t>(bytes.size() & 0xFF) != t[kSizeMod]) {
        message = "Wrong file or file corrupted";
        return std::nullopt;
    }
    unsigned sum = 0;
    for (size_t i = kSumFrom; i <= kSumTo; ++i) sum += t[i];
    bool marks = true;
    for (size_t i = kMarks; i < kMarks + kMarkCount; ++i) marks = marks && t[i] == kMark;
    if (!marks || static_cast<uint8_t>(sum & 0xFF) != t[kSum]) {
        message = "Incompatible file format";
        return std::nullopt;
    }
    if (t[kVersion] < MinFileVersion) {
        char text[80];
        std::snprintf(text, sizeof text, "Required firmware version: %x\nFound version: %x",
                      static_cast<unsigned>(MinFileVersion), static_cast<unsigned>(t[kVersion]));
        message = text;
        return std::nullopt;
    }
    const size_t body = bytes.size() - TrailerSize;
    // A file exactly as long as the trailer passes every trailer check yet carries no firmware.
    if (body == 0) {
        message = lang::Text("strUpdFileNoFirmware", "Plik aktualizacji nie zawiera oprogramowania.");
        return std::nullopt;
    }
    // A body of 361 bytes leaves 361 % 36 = 1 and is rejected.
    if (body % BlockSize != 0) {
        message =
            lang::Text("strUpdFileBlocks",
                       "Plik aktualizacji jest uszkodzony: oprogramowanie w nim nie składa się z pełnych "
                       "bloków po 36 bajtów.");
        return std::nullopt;
    }
    TUpgradeFile file;
    file.Bytes.assign(bytes.begin(), bytes.end());
    file.VersionCode = t[kVersion];
    file.RevisionLetter = static_cast<char>(t[kLetter]);
    file.Description = Description(t);
    message.clear();
    return file;
}

// Filesystem and read failures are reported with the path appended by Named, while messages from
// ParseUpgradeFile carry no path; the returned file gets Path only when parsing succeeded.
std::optional<TUpgradeFile> ReadUpgradeFile(const std::filesystem::path& path, std::string& message) {
    const std::string unreadable =
        lang::Text("strUpdFileUnreadable", "Nie można odczytać pliku aktualizacji:");
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        message = Named(unreadable, path) + "\n" + error.message();
        return std::nullopt;
    }
    if (std::filesystem::is_directory(status)) {
        message = Named(lang::Text("strUpdFileFolder", "To jest folder, a nie plik aktualizacji:"), path);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = Named(unreadable, path) + "\n" + std::strerror(errno);
        return std::nullopt;
    }
    // The extra parentheses keep this from parsing as a function declaration; the iterators read
    // the binary stream byte for byte to its end.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        message = Named(unreadable, path);
        return std::nullopt;
    }
    // An empty file is caught here, before parsing, so that its message names the path.
    if (bytes.empty()) {
        message =
            Named(lang::Text("strUpdFileNoFirmware", "Plik aktualizacji nie zawiera oprogramowania."), path);
        return std::nullopt;
    }
    auto file = ParseUpgradeFile(bytes, message);
    if (file) file->Path = path;
    return file;
}

}  // namespace upgrade
