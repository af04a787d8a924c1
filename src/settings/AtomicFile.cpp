/*
 * Writes a whole file by creating a fresh temporary file beside the target, writing and closing
 * it, then renaming it over the target. It also reads a whole file into a string. Every failing
 * path of the write removes its temporary file and leaves the target as it was.
 */
#include "settings/AtomicFile.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>

namespace settings {
namespace {

// Names look like ".zefrocfg.INI.tmp4821930": the random number 482193 (below one million)
// followed by attempt 0. The generator is seeded once from the clock and shared by all calls.
std::filesystem::path TemporaryName(const std::filesystem::path& target, unsigned attempt) {
    static std::mt19937 random(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string name = "." + target.filename().string() + ".tmp" + std::to_string(random() % 1000000) +
                       std::to_string(attempt);
    return target.parent_path() / name;
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    for (unsigned attempt = 0; attempt < 16 && !file; ++attempt) {
        temporary = TemporaryName(path, attempt);
        // "x": create exclusively, never reuse someone else's file.
        file = std::fopen(temporary.string().c_str(), "wbx");
        // Only a name that already exists is retried, up to 16 times; any other open failure, such
        // as a missing folder, stops at once.
        if (!file && std::filesystem::exists(temporary)) continue;
        if (!file) break;
    }
    if (!file) {
        SetError(error, "cannot create a temporary file in " + path.parent_path().string());
        return false;
    }
    // All three steps run even after a failed write, so the file is always closed before the
    // temporary is removed.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    std::error_code ec;
    if (!written || !flushed || !closed) {
        std::filesystem::remove(temporary, ec);
        SetError(error, "cannot write " + temporary.string());
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        SetError(error, "cannot replace " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
    std::error_code ec;
    // A directory gives false. The caller's string is replaced only on success, and an empty file
    // succeeds with empty content.
    if (std::filesystem::is_directory(path, ec)) return false;
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file) return false;
    std::string content;
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return false;
    bytes = std::move(content);
    return true;
}

}  // namespace settings
