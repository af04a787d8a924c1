/*
 * Serves the program's version texts from a fixed table rather than from the executable. Read
 * fills texts_ from that table plus InternalName, which holds the build date in year-month-day
 * form. It does so only when LangId_CP is empty or matches ProgramTranslation; Text looks a key
 * up. ProgramVersionInfo builds one such record on first use and returns it afterwards.
 */
#include "widgets/VersionInfo.h"

#include <array>
#include <cctype>

#include "Version.h"

namespace {

struct TVersionText {
    std::string_view Key;
    std::string_view Value;
};

// The program's texts. The internal name, the build date, is added when they are read.
constexpr std::array<TVersionText, 7> kProgramTexts{{
    {"CompanyName", "Zefro"},
    {"FileDescription", "LPG/CNG gas injection controller configurator"},
    {"FileVersion", zefro::FileVersion},
    {"LegalCopyright", ""},
    {"OriginalFilename", "zefrocfg"},
    {"ProductName", "zefrocfg"},
    {"ProductVersion", zefro::ProductVersion},
}};

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool TVersionInfo::Read(const std::string& programPath) {
    // A name set beforehand is kept.
    if (ExeName.empty()) ExeName = programPath;
    texts_.clear();
    // texts_ is already cleared, so a translation other than the program's leaves Text returning
    // empty strings. LangId_CP is uppercased before the comparison.
    if (!LangId_CP.empty() && Upper(LangId_CP) != ProgramTranslation) return false;
    for (const TVersionText& text : kProgramTexts)
        texts_.emplace(std::string(text.Key), std::string(text.Value));
    texts_.emplace("InternalName", BuildDateText(__DATE__));
    return true;
}

std::string TVersionInfo::Text(std::string_view key) const {
    const auto found = texts_.find(key);
    // Unknown keys give an empty string.
    return found == texts_.end() ? std::string() : found->second;
}

const TVersionInfo& ProgramVersionInfo() {
    // Built once, on the first call; later calls return the same record.
    static const TVersionInfo info = [] {
        TVersionInfo read;
        read.LangId_CP = std::string(ProgramTranslation);
        read.Read();
        return read;
    }();
    return info;
}

std::string BuildDateText(std::string_view compilerDate) {
    static constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Expects the compiler's "Mmm dd yyyy" form, where a day below 10 has a space in its tens
    // place; anything else is returned unchanged.
    if (compilerDate.size() != 11 || compilerDate[3] != ' ' || compilerDate[6] != ' ')
        return std::string(compilerDate);
    int month = 0;
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (compilerDate.substr(0, 3) == kMonths[i]) month = static_cast<int>(i) + 1;
    const auto digit = [&](size_t i) {
        return std::isdigit(static_cast<unsigned char>(compilerDate[i])) != 0;
    };
    const bool dayOk = (compilerDate[4] == ' ' || digit(4)) && digit(5);
    if (month == 0 || !dayOk || !digit(7) || !digit(8) || !digit(9) || !digit(10))
        return std::string(compilerDate);
    // A space in the tens place counts as 0: " 7" gives day 7, which two writes as 07.
    const int day = (compilerDate[4] == ' ' ? 0 : compilerDate[4] - '0') * 10 + (compilerDate[5] - '0');
    const auto two = [](int n) {
        return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    };
    return std::string(compilerDate.substr(7, 4)) + "-" + two(month) + "-" + two(day);
}
