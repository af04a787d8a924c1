/*
 * Scans C++ sources for the language keys they ask for, and parses a shipped language file into
 * its parts. ScanKeys gathers the matching files under a root, sorts them and drops skipped
 * folders. It hands each file's text to ScanText, which strips comments, runs three patterns and
 * adds the trouble-code rule, recording each key with the first file that names it. ParseLangFile
 * splits a file into its first line, message texts, window controls and window captions, using
 * WindowSections to tell a window section from one holding message texts; ReadLangFile only adds
 * reading the bytes.
 */
#include "LangSources.h"

#include <algorithm>
#include <regex>
#include <sstream>

#include "settings/AtomicFile.h"

namespace langcheck {
namespace {

// The UTF-8 byte-order mark; ParseLangFile strips it from the front of a file and records in
// HasBom that it was there.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsSourceFile(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc";
}

// A path is skipped when it equals a skip entry or lies under it: with "legacy",
// "legacy/calc/X.cpp" is skipped but "legacyx/Y.cpp" is not, because the prefix must end in a
// slash; generic_string gives "/" separators to match against.
bool Skipped(const std::filesystem::path& relative, const std::vector<std::string>& skip) {
    const std::string text = relative.generic_string();
    return std::any_of(skip.begin(), skip.end(), [&](const std::string& folder) {
        return text == folder || text.rfind(folder + "/", 0) == 0;
    });
}

// Removes line and block comments, keeping string literals and line structure.
std::string WithoutComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const size_t start = i;
            for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i)
                if (text[i] == '\\') ++i;
            out.append(text, start, i - start + 1);
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            // The comment is dropped but its newline kept, so the next line's code stays apart
            // from what came before.
            out += '\n';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            out += ' ';
            i = end == std::string::npos ? text.size() : end + 1;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::string bytes;
    settings::ReadWholeFile(path, bytes);
    return bytes;
}

}  // namespace

void ScanText(const std::string& text, const std::string& file, TKeyUses& keys) {
    // The first argument of a lookup, possibly on the next line.
    static const std::regex lookup(
        R"((?:^|[^A-Za-z0-9_.>])(?:lang::Text|lang::Has|LangText|Lang)\s*\(\s*"([A-Za-z_][A-Za-z0-9_]*)\")");
    // A page's own two-argument helper Text(key, builtIn); a one-argument Text("...") is some
    // other lookup (the version resource's).
    static const std::regex helper(R"((?:^|[^A-Za-z0-9_.>:])Text\s*\(\s*"([A-Za-z_][A-Za-z0-9_]*)\"\s*,)");
    // Literals shaped like keys, wherever they stand (tables of keys).
    static const std::regex shaped(R"re("((?:str|SMsgDlg)[A-Z][A-Za-z0-9_]*|err[0-7][0-7])")re");
    // Keys are looked for only in the comment-free text, so a key named in a comment is not
    // reported.
    const std::string code = WithoutComments(text);
    // try_emplace keeps the first file recorded for a key; ScanKeys feeds files in sorted order,
    // so each key names the first source in path order that asks for it.
    for (const std::regex* pattern : {&lookup, &helper, &shaped})
        for (std::sregex_iterator it(code.begin(), code.end(), *pattern), end; it != end; ++it)
            keys.try_emplace((*it)[1].str(), file);
    // Trouble-code texts are asked for by a key built from "err", the group and the bit: a source
    // that builds such keys asks for all 32 ("err00" to "err37").
    if (code.find("\"err\"") != std::string::npos || code.find("\"err%") != std::string::npos)
        for (char group = '0'; group <= '3'; ++group)
            for (char bit = '0'; bit <= '7'; ++bit) keys.try_emplace(std::string("err") + group + bit, file);
}

TKeyUses ScanKeys(const std::filesystem::path& root, const std::vector<std::string>& skip) {
    TKeyUses keys;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && IsSourceFile(entry.path())) files.push_back(entry.path());
    // Sorting makes the file recorded for each key independent of the order in which directory
    // iteration yields entries.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        // The path relative to root is both matched against skip and stored as the file name, so
        // results read the same wherever the sources lie.
        const auto relative = std::filesystem::relative(path, root);
        if (Skipped(relative, skip)) continue;
        ScanText(ReadAll(path), relative.generic_string(), keys);
    }
    return keys;
}

const std::set<std::string>& WindowSections() {
    static const std::set<std::string> sections{"FormMain",     "FrmConfigLevelSensor", "FrmHaslo",
                                                "FormAbout",    "FrmFirmInfo",          "FormInjTest",
                                                "FormUpgrader", "FormWorkingPressure"};
    return sections;
}

TLangFile ParseLangFile(const std::string& bytes) {
    TLangFile file;
    std::string text = bytes;
    file.HasBom = text.rfind(kBom, 0) == 0;
    if (file.HasBom) text.erase(0, kBom.size());
    std::istringstream in(text);
    std::string line;
    std::string window;
    bool first = true;
    while (std::getline(in, line)) {
        // Dropping a trailing carriage return lets files with CRLF line ends parse like LF ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The first line is kept as it stands and never read as a section or an entry.
        if (first) {
            file.FirstLine = line;
            first = false;
            continue;
        }
        const auto equals = line.find('=');
        if (!line.empty() && line.front() == '[') {
            const auto close = line.find(']');
            const std::string name = close == std::string::npos ? line.substr(1) : line.substr(1, close - 1);
            // Only the names in WindowSections open a window section; any other section,
            // "[Strings]" for one, clears window so its lines count as message texts.
            window = WindowSections().count(name) ? name : std::string();
            // A caption is taken only when "=" follows "]" directly: "[FormAbout]=About" gives
            // Captions["FormAbout"] = "About", while "[FormAbout] =x" gives none; this holds for
            // any section name, window or not.
            if (close != std::string::npos && equals == close + 1)
                file.Captions.emplace(name, line.substr(equals + 1));
            continue;
        }
        // Lines with no "=" or starting with it, blank ones included, are not entries.
        if (equals == std::string::npos || equals == 0) continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        // Message texts keep the first value of a repeated name; window controls keep every value
        // in file order, so "Ok=OK" then "Ok=Yes" under "[FrmHaslo]" gives {"OK", "Yes"}.
        if (window.empty())
            file.Texts.try_emplace(name, value);
        else
            file.Controls[window][name].push_back(value);
    }
    return file;
}

// On a failed read, file is left untouched.
bool ReadLangFile(const std::filesystem::path& path, TLangFile& file) {
    std::string bytes;
    if (!settings::ReadWholeFile(path, bytes)) return false;
    file = ParseLangFile(bytes);
    return true;
}

}  // namespace langcheck
