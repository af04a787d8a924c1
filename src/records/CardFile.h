#pragma once
// The installation card without windows: its fields as one table (key, caption, length, initial
// text, who may type in it), the card file ".dkm" (an INI file with the section "Page") read and
// written through the settings' INI code, the workshop data kept in section "Company" of a
// settings file, and the installation date in the system's short date order.
//
// Every text here is UTF-8. A value read from a file that is no UTF-8 (a card written on a Windows
// machine in its code page) is taken as CP1250. A value longer than its field is cut to the field's
// length and named in the read's result, so the window can tell the user.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings {
class IniFile;
}

namespace records {

inline constexpr const char* CardSection = "Page";
inline constexpr const char* WorkshopSection = "Company";
inline constexpr const char* DateKey = "CmbData.Date";
inline constexpr const char* NoteCountKey = "MemIle";
inline constexpr const char* NoteLineKeyPrefix = "MemStr";  // "MemStr0", "MemStr1", ...

// The card's notes: how many lines a file may bring and how long each may be.
inline constexpr int MaxNoteLines = 200;
inline constexpr int MaxNoteLineLength = 250;

// The installation date read as 1 January 1996 when a file has none or one that cannot be read.
inline constexpr int DefaultYear = 1996;
// The production year's spinner runs from 1960 to the current year; a new card shows 2000.
inline constexpr int FirstProductionYear = 1960;

enum ECardPage : uint8_t { PageData, PageConfig };

// Who may type in a field: both programs, only zefrocfg (Oxel shows it read-only), or neither
// (the program fills it or it is read-only in zefrocfg).
enum ECardEdit : uint8_t { EditBoth, EditCfgOnly, EditOxelOnly, EditNone };

struct TCardField {
    const char* Key;      // the control's name and the card file's key
    const char* Caption;  // the label beside it, as built in (Polish)
    uint16_t Length;      // characters the field holds
    const char* Initial;  // text of a new card
    ECardEdit Edit;
    ECardPage Page;
    const char* Workshop;  // key in section "Company" for the workshop data, else nullptr
};

// The text fields in the order the card file writes its keys (the date, between "EdtCylindry" and
// "EdtD", and the notes are not text fields).
std::span<const TCardField> CardFields();
const TCardField* FindCardField(std::string_view key);
// Whether a field is read-only in the program (oxel: the previous generation's program).
bool CardFieldReadOnly(const TCardField& field, bool oxel);

struct TCardDate {
    int Year = DefaultYear;
    int Month = 1;
    int Day = 1;
    friend bool operator==(const TCardDate&, const TCardDate&) = default;
};
bool ValidDate(const TCardDate& date);

// The system's short date format as far as a card needs it: the order of day, month and year and
// the separator. Years are always written with four digits.
enum class EDateOrder : uint8_t { DayMonthYear, MonthDayYear, YearMonthDay };
struct TDateFormat {
    EDateOrder Order = EDateOrder::YearMonthDay;
    char Separator = '-';
};
// From a date pattern such as "dd.MM.yyyy", "M/d/yy" or "yyyy-MM-dd" (letters d, M, y).
TDateFormat DateFormatFromPattern(std::string_view pattern);
std::string FormatCardDate(const TCardDate& date, const TDateFormat& format);
// Three numbers with any separators: a first number of four digits is a year-month-day date,
// otherwise the format's order decides between day-month and month-day; two-digit years are
// 1950 to 2049. Nothing for a text that is no valid date.
std::optional<TCardDate> ParseCardDate(std::string_view text, const TDateFormat& format);

struct TCardData {
    std::map<std::string, std::string> Values;  // by key; a missing key is an empty text
    TCardDate Date;
    std::vector<std::string> Notes;

    const std::string& Value(std::string_view key) const;
};

// A card with every field's initial text, the default date and no notes.
TCardData NewCard();

// What a read found beyond the values: fields cut to their length (keys in table order, "MemStr<n>"
// for note lines), and the note lines a "MemIle" above MaxNoteLines asked for beyond it.
struct TCardReadResult {
    TCardData Card;
    std::vector<std::string> CutKeys;
    int DroppedNoteLines = 0;
    bool DateMissing = false;  // no date, or one that could not be read: the default date
};

// The card of section "Page": missing keys give empty texts, "MemIle" (default 0) note lines from
// "MemStr0" on. Values are cut to their fields' lengths.
TCardReadResult ReadCard(const settings::IniFile& ini, const TDateFormat& format);
// Writes every key of the card in table order, then "MemIle" and the note lines; other sections
// and keys of the file stay as they are.
void WriteCard(settings::IniFile& ini, const TCardData& card, const TDateFormat& format);

// The workshop data: the four workshop fields under "Name", "Adress", "Phone", "Email".
struct TWorkshopReadResult {
    std::map<std::string, std::string> Values;  // by the fields' keys ("EdtNazwaFirmy", ...)
    std::vector<std::string> CutKeys;
};
TWorkshopReadResult ReadWorkshop(const settings::IniFile& ini);
void WriteWorkshop(settings::IniFile& ini, const std::map<std::string, std::string>& values);

// A text cut to at most length characters (UTF-8 code points); true when it was cut.
bool CutToLength(std::string& text, size_t length);
// A value as the program keeps it: UTF-8 stays, other bytes are read as CP1250.
std::string ValueText(std::string_view bytes);

}  // namespace records
