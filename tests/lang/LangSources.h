#pragma once
// What the completeness test compares: the message keys the program's sources ask for, and the
// lines of a shipped language file by section.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace langcheck {

// A key and the first source file (relative to the scanned folder) that asks for it.
using TKeyUses = std::map<std::string, std::string>;

// Message keys in the C++ sources under root, skipping the folders named in skip (relative to
// root). A key is a string literal given as the first argument to lang::Text, lang::Has,
// LangText, Lang or Text, or any literal shaped like a key ("str..." with a capital after the
// prefix, "SMsgDlg...", "err" and two digits) wherever it stands, so keys kept in tables count.
// A source that builds trouble-code keys from "err" asks for all of "err00" to "err37".
TKeyUses ScanKeys(const std::filesystem::path& root, const std::vector<std::string>& skip);
// The same for one file's text (file names the source in the result).
void ScanText(const std::string& text, const std::string& file, TKeyUses& keys);

// One shipped language file.
struct TLangFile {
    bool HasBom = false;
    std::string FirstLine;
    // Lines that are message texts: outside every window section. Name -> value (first wins).
    std::map<std::string, std::string> Texts;
    // Window section (without brackets) -> control name -> values in file order.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> Controls;
    // "[FormAbout]=Caption" lines: window -> caption.
    std::map<std::string, std::string> Captions;
};

// The windows the language manager addresses (section names without brackets).
const std::set<std::string>& WindowSections();

// Reads a file; false when it cannot be read.
bool ReadLangFile(const std::filesystem::path& path, TLangFile& file);
TLangFile ParseLangFile(const std::string& bytes);

}  // namespace langcheck
