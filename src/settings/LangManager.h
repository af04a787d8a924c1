#pragma once
// TLM: the language manager. Loads a language file ("lang/_<code>.lang"), hands the window
// sections' lines to the open windows through ILangWindows, keeps the message texts and the
// extended-hint details, and answers text lookups (it is the provider of lang::Text).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TLanguage {
    std::string_view Code;      // "PL"
    std::string_view MenuItem;  // "MnILangPolish"
    std::string_view Caption;   // the menu item's built-in caption
    int Charset;                // Windows font character set; also selects the file's code page
    int MaskBit;                // bit in the edition's language mask
};

// The fifteen languages in menu order.
std::span<const TLanguage> Languages();
const TLanguage* FindLanguage(std::string_view code);
// The character set of a code; 0 for a code that is not in the table.
int CharsetOf(std::string_view code);
// The languages a mask offers, in table order.
std::vector<const TLanguage*> LanguagesOfMask(uint16_t mask);

// The open windows, as the language file addresses them (by window name, "FormMain").
class ILangWindows {
public:
    virtual ~ILangWindows() = default;
    virtual bool HasWindow(std::string_view window) = 0;
    virtual void SetCaption(std::string_view window, const std::string& caption) = 0;
    virtual void SetCharset(std::string_view window, int charset) = 0;
    // Both return false when the window has no control of that name.
    virtual bool SetHint(std::string_view window, std::string_view control, const std::string& hint) = 0;
    // A text value: a caption, or for lists and memos "^" (clear) or a line to append.
    virtual bool SetText(std::string_view window, std::string_view control, const std::string& value) = 0;
    // After the whole file: the main window's status field takes the character set.
    virtual void SetStatusFieldCharset(int charset) = 0;
};

class TLM {
public:
    using MessageHook = std::function<void(const std::string& text, const std::string& caption)>;

    TLM();  // becomes the provider of lang::Text
    ~TLM();
    TLM(const TLM&) = delete;
    TLM& operator=(const TLM&) = delete;

    std::filesystem::path LangFolder;  // ResourceFolder(program folder) / "lang"
    std::string FileVersion;           // the version a file must carry; the program's at creation
    MessageHook OnError;               // text, caption "Error"; shown with the warning icon
    ILangWindows* Windows = nullptr;   // none: every section's lines become texts

    // Loads the file of code; on success code becomes current. A failure shows its message and
    // changes nothing.
    bool LoadLanguage(const std::string& code);
    // The same for a file's bytes already read (fileName for the messages).
    bool LoadLanguageData(const std::string& code, const std::string& fileName, std::string_view bytes);
    // The current code's file, else the Polish one; "PL" becomes current when the first fails.
    void LoadCurrentOrDefault();

    // The text of key, or "!_" + key when it is missing or empty.
    std::string LangText(std::string_view key) const;
    // The text of key when the file has a non-empty one.
    std::optional<std::string> FindText(std::string_view key) const;
    // The extended-hint detail of a control, empty if none.
    std::string LangHintDetail(std::string_view control) const;

    // Applies the loaded file's section of window ("FormAbout": its caption line and control lines)
    // through windows: for a window created after the load, so that it shows the current language.
    // False when the file has no such section.
    bool ApplyWindowSection(std::string_view window, ILangWindows& windows);

    const std::string& CurrentCode() const { return currentCode_; }
    void SetCurrentCode(std::string code) { currentCode_ = std::move(code); }

    std::filesystem::path LanguageFilePath(const std::string& code) const;
    // "_<current code>_<name><ext>" and "__<name><ext>" in the language folder; an empty path
    // when the current code is not a plain name.
    std::filesystem::path LangPicturePath(std::string_view name, std::string_view extension) const;
    std::filesystem::path SharedPicturePath(std::string_view name, std::string_view extension) const;

private:
    // A list of "name=value" lines answering by name (case-insensitive, first line wins).
    class TValueList {
    public:
        void Clear();
        void Add(std::string line);
        const std::string* Find(std::string_view name) const;

    private:
        std::vector<std::string> lines_;
        std::unordered_map<std::string, size_t> index_;
    };

    // A window section as the file gives it, kept for windows opened after the load.
    struct TWindowSection {
        std::string Window;
        std::optional<std::string> Caption;
        std::vector<std::string> Lines;
    };

    void Error(const std::string& text) const;
    void ApplyLine(ILangWindows& windows, std::string_view window, const std::string& line);
    TWindowSection& SectionOf(std::string_view window);

    std::string currentCode_ = "PL";
    TValueList texts_;
    TValueList hintDetails_;
    std::vector<TWindowSection> sections_;
};

// The program's one language manager.
TLM& LM();
