#pragma once
// IniFile: the Windows INI behaviour our files need, over SimpleIni. Section and key names are
// case-insensitive; writing a key replaces its value where it stands; keys and sections the program
// does not know survive a load and save; reads of missing keys give the caller's default. Numbers
// are read the way the Windows INI routines of the original platform read them. Saving replaces
// the file atomically (AtomicFile.h).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

class IniFile {
public:
    IniFile();
    // Loads path when it exists; a missing file gives an empty file with that name.
    explicit IniFile(std::filesystem::path path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::filesystem::path& FileName() const { return path_; }
    // Replaces the content with the file's; false (content emptied) when it cannot be read.
    bool Load(const std::filesystem::path& path);
    // Replaces the content with text in INI form (a UTF-8 byte-order mark is skipped).
    void LoadText(std::string_view text);
    // The content in INI form, CR LF line ends, "key=value" without spaces.
    std::string Text() const;
    // Writes the content over FileName() (or path) atomically; false and error on failure.
    bool Save(std::string* error = nullptr) const;
    bool SaveAs(const std::filesystem::path& path, std::string* error = nullptr);

    // A value in matching quotes is given without them.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal, or hexadecimal with "$" or "0x"; a value that is not a number gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // An integer that is not 0; a value that is not a number gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // A decimal number with a point (a comma is accepted too); otherwise the default.
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"
    void WriteFloat(std::string_view section, std::string_view key, double value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);
    // Names in file order.
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;

private:
    struct Store;
    std::unique_ptr<Store> store_;
    std::filesystem::path path_;
};

}  // namespace settings
