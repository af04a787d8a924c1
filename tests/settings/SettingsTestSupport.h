/*
 * Gives each test its own folder under the system temporary directory, made unique by mkdtemp,
 * where files are written by relative name with any parent folders created first. The destructor
 * adds owner permissions to everything inside and then removes the tree, using the error_code
 * overloads so no exception leaves it; copying is deleted so only one object removes a folder.
 * ReadFile reads a file back through settings::ReadWholeFile.
 */
#pragma once
// A temporary folder for settings, language and picture files; removed with its content.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "settings/AtomicFile.h"

namespace settingstest {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zefro-settings-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the buffer in place, so the string's writable data is
        // passed.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Read-only files and folders made by a test must not stop the clean-up.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    std::filesystem::path Write(const std::string& name, std::string_view bytes) const {
        const auto p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::string bytes;
    settings::ReadWholeFile(path, bytes);
    return bytes;
}

}  // namespace settingstest
