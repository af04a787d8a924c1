/*
 * Makes a uniquely named folder under the system temporary directory, creates entries inside it
 * and returns each entry's full path as a string for passing straight to the code under test. The
 * destructor removes the folder with everything in it. Copying is deleted, so only one object ever
 * removes a given folder.
 */
#pragma once
// A temporary folder that tests fill with program files, plain files, folders and links; removed
// with everything in it at the end.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <cstdlib>

namespace detectortest {

class TempFolder {
public:
    TempFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "zefro-detector-XXXXXX").string();
        // mkdtemp replaces the trailing X's in place, so it needs the writable buffer of templ
        // rather than a copy.
        if (!::mkdtemp(templ.data())) throw std::runtime_error("no temporary folder");
        path_ = templ;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // A file with the given permissions (0755: a program).
    std::string File(const std::string& name, std::filesystem::perms perms) const {
        const auto p = path_ / name;
        // The temporary stream is closed at the end of this statement, before the permissions are
        // changed.
        std::ofstream(p) << "#\n";
        std::filesystem::permissions(p, perms);
        return p.string();
    }
    std::string Program(const std::string& name) const {
        using P = std::filesystem::perms;
        return File(name, P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec);
    }
    std::string PlainFile(const std::string& name) const {
        using P = std::filesystem::perms;
        return File(name, P::owner_read | P::owner_write | P::group_read | P::others_read);
    }
    std::string Folder(const std::string& name) const {
        std::filesystem::create_directory(path_ / name);
        return (path_ / name).string();
    }
    std::string Link(const std::string& name, const std::string& target) const {
        // The target is stored as given, so a relative target resolves against this folder.
        std::filesystem::create_symlink(target, path_ / name);
        return (path_ / name).string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace detectortest
