/*
 * Picks the folder that holds lang/: the program's own folder first, then the installed share
 * folder, else the program's folder.
 */
#include "settings/ResourceFolder.h"

#include <system_error>

namespace settings {

std::filesystem::path ResourceFolder(const std::filesystem::path& programFolder) {
    const std::filesystem::path candidates[] = {
        programFolder,
        (programFolder / kInstalledResourceFolder).lexically_normal(),
    };
    for (const auto& folder : candidates) {
        // The error_code form makes a missing or unreadable path count as "not a directory"
        // instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_directory(folder / "lang", ec)) return folder;
    }
    return programFolder;
}

}  // namespace settings
