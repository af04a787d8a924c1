#pragma once
// Where a program finds its language files, pictures and user guide (the folders lang/ and docs/).

#include <filesystem>

namespace settings {

// The share folder of an installed tree, relative to the programs' folder (prefix/bin).
inline constexpr const char* kInstalledResourceFolder = "../share/zefrocfg";

// The program's own folder when it holds lang/ (a build tree, or a program unpacked with its
// files beside it); else the installed tree's share folder next to it when that holds lang/
// (prefix/bin/zefrocfg with prefix/share/zefrocfg/lang); else the program's own folder, so that a
// missing language file is reported where it was looked for first.
std::filesystem::path ResourceFolder(const std::filesystem::path& programFolder);

}  // namespace settings
