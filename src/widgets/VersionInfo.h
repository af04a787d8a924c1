#pragma once
// TVersionInfo: the program's version texts ("ProductName", "FileVersion", "InternalName" ...),
// read by key under a language and code page the way a version resource is. The texts are the
// build's own: the file and product versions that CMake generates and the build date as the
// internal name. No Qt.

#include <map>
#include <string>
#include <string_view>

class TVersionInfo {
public:
    std::string ExeName;    // the program file; Read sets it to programPath when still empty
    std::string LangId_CP;  // eight hexadecimal digits; empty: the first translation entry

    // Fills the texts of the translation LangId_CP names; a translation the program does not
    // carry leaves every text empty. False in that case.
    bool Read(const std::string& programPath = {});

    // The text of a standard key ("ProductName"); empty when unknown or not read.
    std::string Text(std::string_view key) const;
    std::string ProductName() const { return Text("ProductName"); }
    std::string FileDescription() const { return Text("FileDescription"); }
    std::string FileVersion() const { return Text("FileVersion"); }
    std::string InternalName() const { return Text("InternalName"); }
    std::string ProductVersion() const { return Text("ProductVersion"); }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

// The translation the program's texts are kept under: U.S. English, code page 1252.
inline constexpr std::string_view ProgramTranslation = "040904E4";

// The program's version texts, read once on first use.
const TVersionInfo& ProgramVersionInfo();

// "YYYY-MM-DD" from the compiler's date ("Dec 13 2026", "Dec  3 2026"); the text unchanged when
// it is not such a date.
std::string BuildDateText(std::string_view compilerDate);
