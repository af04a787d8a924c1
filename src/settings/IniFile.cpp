/*
 * Keeps INI content in a SimpleIni store held behind a pointer and adds the reading rules of the
 * Windows INI routines on top of it. Load or LoadText replace the whole content. The Read and
 * Write methods work on the store by section and key. Text turns the store back into CR LF text,
 * and Save passes that text to WriteFileAtomically over path_. Every name goes through Owned
 * first, because the store takes null-terminated strings and a string_view need not end in one.
 */
#include "settings/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION  // the Debian header keeps the definitions behind this switch
#include <SimpleIni.h>

#include "settings/AtomicFile.h"

namespace settings {

struct IniFile::Store {
    // Case-insensitive names. A key repeated in one section keeps its last value (the Windows
    // routines read the first); a written key keeps its place and its spelling.
    CSimpleIniA ini;
    // utf8 true keeps bytes as UTF-8. SetSpaces(false) writes "key=value" with no blanks around
    // the "=". SetQuotes(false) leaves quotes as part of stored values, and ReadString strips them
    // itself through Unquoted.
    Store() : ini(/*utf8=*/true, /*multiKey=*/false, /*multiLine=*/false) {
        ini.SetSpaces(false);
        ini.SetQuotes(false);
    }
};

namespace {

std::string Owned(std::string_view s) { return std::string(s); }

// Only spaces and tabs are removed, so any other character at either end makes a number
// unreadable.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The integer of text the way the original platform's string-to-integer routine reads it.
bool ParseInteger(std::string_view text, int& value) {
    // The sign is taken before the "$" or "0x" prefix, so "-$10" gives -16 through the range check
    // below. A lone "$" or "0x" keeps its prefix and then fails in from_chars, so the caller's
    // default is used.
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 1 && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    long long magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // from_chars must consume the whole text: "12abc" gives false and the caller's default, not
    // 12.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    const long long signedValue = negative ? -magnitude : magnitude;
    // Hexadecimal texts may spell a 32-bit pattern ("$FFFFFFFF" is -1).
    if (base == 16 && !negative && magnitude <= 0xFFFFFFFFLL) {
        value = static_cast<int>(static_cast<uint32_t>(magnitude));
        return true;
    }
    // Decimal values outside int, such as "3000000000", give false rather than a wrapped number.
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

// A value in matching single or double quotes loses them, as in the Windows routines.
std::string_view Unquoted(std::string_view value) {
    // "'x'" becomes x. Mismatched quotes and a lone quote character stay as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool ParseFloat(std::string_view text, double& value) {
    std::string s(Trimmed(text));
    if (s.empty()) return false;
    // Commas become points, so "1,5" reads as 1.5; from_chars itself does not depend on the
    // locale.
    std::replace(s.begin(), s.end(), ',', '.');
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

IniFile::IniFile() : store_(std::make_unique<Store>()) {}

// Delegating first creates the store before Load runs. path_ is set afterwards, so a missing file
// still leaves the object with that name for Save. exists takes an error_code and does not throw.
IniFile::IniFile(std::filesystem::path path) : IniFile() {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) Load(path);
    path_ = std::move(path);
}

IniFile::~IniFile() = default;

bool IniFile::Load(const std::filesystem::path& path) {
    path_ = path;
    std::string bytes;
    // A read failure empties the content, so later reads give defaults rather than the previous
    // file's values.
    if (!ReadWholeFile(path, bytes)) {
        store_->ini.Reset();
        return false;
    }
    LoadText(bytes);
    return true;
}

void IniFile::LoadText(std::string_view text) {
    store_->ini.Reset();
    // Reset comes first so that loading replaces the content instead of merging into it. The three
    // bytes EF BB BF are the UTF-8 byte-order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    store_->ini.LoadData(text.data(), text.size());
}

std::string IniFile::Text() const {
    std::string text;
    store_->ini.Save(text, /*addSignature=*/false);
    // SimpleIni ends lines with "\n"; the files are Windows text files.
    std::string crlf;
    // The reserve guesses about one line per 16 bytes; more lines only make the string grow.
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

bool IniFile::Save(std::string* error) const {
    // An object built with the default constructor has no name until Load or SaveAs gives it one.
    if (path_.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    return WriteFileAtomically(path_, Text(), error);
}

bool IniFile::SaveAs(const std::filesystem::path& path, std::string* error) {
    // path_ changes before writing, so after a failed SaveAs the object still refers to the new
    // path.
    path_ = path;
    return Save(error);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const char* value = store_->ini.GetValue(Owned(section).c_str(), Owned(key).c_str(), nullptr);
    // Only a missing key gives defaultValue; a key that is present but empty gives "".
    return value ? std::string(Unquoted(value)) : std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const char* text = store_->ini.GetValue(Owned(section).c_str(), Owned(key).c_str(), nullptr);
    int value = 0;
    return text && ParseInteger(text, value) ? value : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default goes through ReadInteger as 1 or 0, so a value that is not a number returns
    // defaultValue. "$0" reads as false and "-1" as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double defaultValue) const {
    const char* text = store_->ini.GetValue(Owned(section).c_str(), Owned(key).c_str(), nullptr);
    double value = 0;
    return text && ParseFloat(text, value) ? value : defaultValue;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    store_->ini.SetValue(Owned(section).c_str(), Owned(key).c_str(), Owned(value).c_str());
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    char buffer[64];
    // to_chars writes the shortest text that reads back to the same double, always with a point:
    // 0.1 gives "0.1", which ReadFloat reads back unchanged. 64 bytes hold any double.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteString(section, key, ec == std::errc() ? std::string_view(buffer, end - buffer) : "0");
}

bool IniFile::SectionExists(std::string_view section) const {
    return store_->ini.GetSection(Owned(section).c_str()) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return store_->ini.GetValue(Owned(section).c_str(), Owned(key).c_str(), nullptr) != nullptr;
}

// A null key makes Delete remove the section together with all its keys.
void IniFile::EraseSection(std::string_view section) { store_->ini.Delete(Owned(section).c_str(), nullptr); }

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    store_->ini.Delete(Owned(section).c_str(), Owned(key).c_str());
}

std::vector<std::string> IniFile::Sections() const {
    CSimpleIniA::TNamesDepend names;
    store_->ini.GetAllSections(names);
    // GetAllSections returns names in no defined order. Sorting by LoadOrder restores file order,
    // and sections added by writes come after the loaded ones.
    names.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> result;
    for (const auto& entry : names) result.emplace_back(entry.pItem);
    return result;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    CSimpleIniA::TNamesDepend names;
    store_->ini.GetAllKeys(Owned(section).c_str(), names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> result;
    for (const auto& entry : names) result.emplace_back(entry.pItem);
    return result;
}

}  // namespace settings
