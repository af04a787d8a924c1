/*
 * Loads language files named "_<code>.lang" from LangFolder and hands their texts to the program's
 * windows and message lookups. kLanguages gives each language a code, menu name, label, charset
 * and bit in a language mask. CharsetOf picks the code page from which LoadLanguageData converts
 * the file to UTF-8. The file's first line must give FileVersion with exactly the expected value.
 * After it, window sections are applied at once to windows that ILangWindows reports open, and are
 * kept in sections_ for ApplyWindowSection when a window opens later; other lines feed the message
 * table texts_. Creating a TLM makes it the provider behind lang::, and LM() returns the single
 * instance.
 */
#include "settings/LangManager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "Version.h"
#include "settings/AtomicFile.h"
#include "settings/CodePage.h"
#include "settings/LangText.h"

namespace {

// Each row holds code, menu item name, label, charset and mask bit; the mask bit equals the row's
// position.
constexpr std::array<TLanguage, 15> kLanguages{{
    {"PL", "MnILangPolish", "Polski/Polish", 238, 0},
    {"EN", "MnILangEnglish", "English", 0, 1},
    {"RU", "MnILangRussian", "??????\?/Russian", 204, 2},
    {"LT", "MnILangLithuanian", "Lietuvi?/Lithuanian", 186, 3},
    {"CZ", "MnILangCzech", "Česky/Czech", 238, 4},
    {"DE", "MnILangGerman", "Deutsch/German", 0, 5},
    {"IT", "MnILangItalian", "Italian", 0, 6},
    {"TR", "MnILangTurkish", "Türkçe/Turkish", 162, 7},
    {"HR", "MnILangCroatian", "Hrvatski/Croatian", 0, 8},
    {"FR", "MnILangFrench", "Français/French", 0, 9},
    {"TR_Solvar", "MnILangTurkish_Solvar", "Türkçe/Turkish", 162, 10},
    {"NL", "MnILangNederlands", "Nederlands", 0, 11},
    {"ES", "MnILangSpanish", "Spanish/Espaňol", 0, 12},
    {"PT", "MnILangPortuguese", "Portuguese/Portugues", 0, 13},
    {"ES_Brenta", "MnILangSpanish_Brenta", "Spanish/Espaňol", 0, 14},
}};

// Section header and the window it addresses; an empty window means message texts.
struct TLangSection {
    std::string_view Header;
    std::string_view Window;
};
// Only these headers are recognised. Lines under any other header, or under [Strings] with its
// empty window, go to the message texts.
constexpr std::array<TLangSection, 9> kSections{{
    {"[Strings]", ""},
    {"[FormMain]", "FormMain"},
    {"[FrmConfigLevelSensor]", "FrmConfigLevelSensor"},
    {"[FrmHaslo]", "FrmHaslo"},
    {"[FormAbout]", "FormAbout"},
    {"[FrmFirmInfo]", "FrmFirmInfo"},
    {"[FormInjTest]", "FormInjTest"},
    {"[FormUpgrader]", "FormUpgrader"},
    {"[FormWorkingPressure]", "FormWorkingPressure"},
}};

constexpr std::string_view kFileVersionName = "FileVersion";

std::string Lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The part before the first "=", and whether there is one.
std::string_view NamePart(std::string_view line, bool& hasEquals) {
    const auto equals = line.find('=');
    hasEquals = equals != std::string_view::npos;
    return hasEquals ? line.substr(0, equals) : std::string_view();
}

std::string_view ValuePart(std::string_view line) {
    const auto equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
}

// Lines of the text; CR LF or LF ends a line, a last line without an end counts.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // A final "\n" yields no empty last line, because the loop stops once start reaches the
        // end.
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Codes become file names: only letters, digits, "_" and "-" are accepted.
bool IsSafeCode(std::string_view code) {
    // A code containing "." or "/" fails, so the code always forms a single file name directly
    // inside LangFolder. Codes longer than 32 characters fail as well.
    return !code.empty() && code.size() <= 32 && std::all_of(code.begin(), code.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so the replacement is never scanned again:
    // "a||b||c" becomes "a\r\nb\r\nc".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The instance that the lambda registered with lang:: forwards to.
TLM* g_provider = nullptr;

}  // namespace

std::span<const TLanguage> Languages() { return kLanguages; }

const TLanguage* FindLanguage(std::string_view code) {
    for (const auto& language : kLanguages)
        if (language.Code == code) return &language;
    return nullptr;
}

int CharsetOf(std::string_view code) {
    const TLanguage* language = FindLanguage(code);
    return language ? language->Charset : 0;
}

std::vector<const TLanguage*> LanguagesOfMask(uint16_t mask) {
    std::vector<const TLanguage*> offered;
    for (const auto& language : kLanguages)
        if (mask & (1u << language.MaskBit)) offered.push_back(&language);
    return offered;
}

void TLM::TValueList::Clear() {
    lines_.clear();
    index_.clear();
}

void TLM::TValueList::Add(std::string line) {
    bool hasEquals = false;
    const std::string_view name = NamePart(line, hasEquals);
    // try_emplace keeps the first line for a name, so a repeated name finds its first value. Names
    // are lowered, so lookups ignore case. A line without "=" is stored but cannot be found.
    if (hasEquals) index_.try_emplace(Lowered(name), lines_.size());
    lines_.push_back(std::move(line));
}

const std::string* TLM::TValueList::Find(std::string_view name) const {
    const auto it = index_.find(Lowered(name));
    return it == index_.end() ? nullptr : &lines_[it->second];
}

TLM::TLM() : FileVersion(zefro::FileVersion) {
    g_provider = this;
    // The lambda captures nothing and reads g_provider on each call. It therefore follows the TLM
    // built last, and it gives nullopt once that TLM is gone.
    lang::SetProvider([](const std::string& key) -> std::optional<std::string> {
        return g_provider ? g_provider->FindText(key) : std::nullopt;
    });
}

TLM::~TLM() {
    // A newer TLM has replaced this one as provider, so its registration is left in place.
    if (g_provider != this) return;
    g_provider = nullptr;
    lang::SetProvider(nullptr);
}

std::filesystem::path TLM::LanguageFilePath(const std::string& code) const {
    return LangFolder / ("_" + code + ".lang");
}

std::filesystem::path TLM::LangPicturePath(std::string_view name, std::string_view extension) const {
    // The current code may come from the settings file: a code that is no plain name finds no file.
    if (!IsSafeCode(currentCode_)) return {};
    return LangFolder / ("_" + currentCode_ + "_" + std::string(name) + std::string(extension));
}

std::filesystem::path TLM::SharedPicturePath(std::string_view name, std::string_view extension) const {
    return LangFolder / ("__" + std::string(name) + std::string(extension));
}

void TLM::Error(const std::string& text) const {
    if (OnError) OnError(text, "Error");
}

bool TLM::LoadLanguage(const std::string& code) {
    const std::filesystem::path path = LanguageFilePath(code);
    std::error_code ec;
    std::string bytes;
    // The code is checked before the file, and the error text shows the path. If the file exists
    // but cannot be read, bytes stay empty and LoadLanguageData reports "Incorrect file
    // structure".
    if (!IsSafeCode(code) || !std::filesystem::is_regular_file(path, ec)) {
        Error("File not found:\r\n" + path.string());
        return false;
    }
    if (!settings::ReadWholeFile(path, bytes)) bytes.clear();
    return LoadLanguageData(code, path.filename().string(), bytes);
}

bool TLM::LoadLanguageData(const std::string& code, const std::string& fileName, std::string_view bytes) {
    const std::vector<std::string> lines =
        SplitLines(settings::ToUtf8(bytes, settings::CodePageOfCharset(CharsetOf(code))));
    bool hasEquals = false;
    // The name must match exactly, with no trimming, so "FileVersion =x" is rejected.
    if (lines.empty() || NamePart(lines[0], hasEquals) != kFileVersionName) {
        Error("Incorrect file structure: " + fileName);
        return false;
    }
    const std::string found(ValuePart(lines[0]));
    if (found != FileVersion) {
        Error("Incorrect file version: " + fileName + "\r\n\r\n" + "(expected: " + FileVersion +
              ", but found: " + found + ")");
        return false;
    }

    // The old texts are cleared only after the version is accepted, so a rejected file leaves the
    // previous language in force.
    texts_.Clear();
    hintDetails_.Clear();
    sections_.clear();
    // Window captions may stand anywhere in the file, as "[FormMain]=Caption".
    TValueList captions;
    for (const auto& line : lines)
        if (!line.empty() && line.front() == '[') captions.Add(line);

    const int charset = CharsetOf(code);
    std::string window;              // the open window the current section addresses
    TWindowSection* kept = nullptr;  // the current section's lines, kept for windows opened later
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line.front() == '[') {
            const auto close = line.find(']');
            // The header is cut after "]", so "[FormMain]=Caption" still matches "[FormMain]".
            const std::string header = close == std::string::npos ? line : line.substr(0, close + 1);
            window.clear();
            // kept is reset at each header because SectionOf may push_back and move the vector's
            // elements, which invalidates earlier pointers.
            kept = nullptr;
            for (const auto& section : kSections) {
                if (section.Header != header || section.Window.empty()) continue;
                kept = &SectionOf(section.Window);
                if (const std::string* caption = captions.Find(header))
                    kept->Caption = std::string(ValuePart(*caption));
                // window is set only when a window interface is present and reports that window
                // open.
                if (Windows && Windows->HasWindow(section.Window)) window = std::string(section.Window);
            }
            if (!window.empty()) {
                if (kept->Caption) Windows->SetCaption(window, *kept->Caption);
                Windows->SetCharset(window, charset);
            }
            continue;
        }
        // Window lines are kept even when the window is open, so ApplyWindowSection can replay
        // them later.
        if (kept) kept->Lines.push_back(line);
        // Lines go to the message texts whenever no open window is addressed. That covers lines
        // before the first header, lines under [Strings] or an unknown header, and lines for a
        // window that is not open.
        if (window.empty())
            texts_.Add(line);
        else
            ApplyLine(*Windows, window, line);
    }
    if (Windows) Windows->SetStatusFieldCharset(charset);
    currentCode_ = code;
    return true;
}

void TLM::ApplyLine(ILangWindows& windows, std::string_view window, const std::string& line) {
    bool hasEquals = false;
    const std::string_view control = NamePart(line, hasEquals);
    // A line without "=", or with nothing before it, is ignored.
    if (control.empty()) return;
    const std::string value(ValuePart(line));
    // For example, "Button1=OK" sets text, and "Button1=|Save file" sets a hint.
    if (value.empty() || value.front() != '|') {
        windows.SetText(window, control, value);
        return;
    }
    const std::string hint = value.substr(1);
    const auto split = hint.find("||");
    if (split == std::string::npos) {
        windows.SetHint(window, control, hint);
        return;
    }
    // For example, "|Short||One||Two" gives the hint "Short" and the detail "One\r\nTwo". A detail
    // is stored only when SetHint accepts the hint and the control has no detail yet. Details are
    // keyed by control name alone, so the first one across all windows wins.
    if (windows.SetHint(window, control, hint.substr(0, split)) && !hintDetails_.Find(control))
        hintDetails_.Add(std::string(control) + "=" + ReplaceAll(hint.substr(split + 2), "||", "\r\n"));
}

TLM::TWindowSection& TLM::SectionOf(std::string_view window) {
    for (auto& section : sections_)
        if (section.Window == window) return section;
    sections_.push_back({std::string(window), std::nullopt, {}});
    return sections_.back();
}

bool TLM::ApplyWindowSection(std::string_view window, ILangWindows& windows) {
    const auto found = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const TWindowSection& section) { return section.Window == window; });
    // Returns false when the loaded file had no section for this window.
    if (found == sections_.end()) return false;
    if (found->Caption) windows.SetCaption(window, *found->Caption);
    windows.SetCharset(window, CharsetOf(currentCode_));
    for (const std::string& line : found->Lines) ApplyLine(windows, window, line);
    return true;
}

void TLM::LoadCurrentOrDefault() {
    if (LoadLanguage(currentCode_)) return;
    // Afterwards currentCode_ is "PL" whether or not that load succeeded.
    if (currentCode_ != "PL") LoadLanguage("PL");
    currentCode_ = "PL";
}

std::optional<std::string> TLM::FindText(std::string_view key) const {
    const std::string* line = texts_.Find(key);
    if (!line) return std::nullopt;
    const std::string_view value = ValuePart(*line);
    // An empty value counts as missing, so LangText gives its marker for it.
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

std::string TLM::LangText(std::string_view key) const {
    if (auto text = FindText(key)) return *text;
    // For example, a missing key or a line "Msg1=" gives "!_Msg1".
    return "!_" + std::string(key);
}

std::string TLM::LangHintDetail(std::string_view control) const {
    const std::string* line = hintDetails_.Find(control);
    return line ? std::string(ValuePart(*line)) : std::string();
}

TLM& LM() {
    // The instance is built on the first call, and building it also registers the provider with
    // lang::.
    static TLM manager;
    return manager;
}
