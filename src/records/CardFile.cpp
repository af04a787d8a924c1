/*
 * Keeps the installation card's field table and converts a card to INI keys and back. ReadCard and
 * ReadWorkshop pass every value through ValueText (UTF-8 is kept, other bytes are converted from
 * CP1250) and then CutToLength, collecting the keys that were shortened. WriteCard and
 * WriteWorkshop walk the same tables in the same order and wrap each value with Stored, so an INI
 * reader hands it back unchanged. FormatCardDate and ParseCardDate must be given the same
 * TDateFormat from DateFormatFromPattern for a written date to read back. kFields drives NewCard,
 * ReadCard and WriteCard alike, so a field added there is created, read and written with no other
 * change.
 */
#include "records/CardFile.h"

#include <algorithm>
#include <cstdio>

#include "settings/CodePage.h"
#include "settings/IniFile.h"

namespace records {

namespace {

// clang-format off
constexpr TCardField kFields[] = {
    // Key                     Caption                                   Len  Initial Edit          Page        Workshop
    {"EdtAdres",              "Adres",                                   100, "",     EditBoth,     PageData,   "Adress"},
    {"EdtA",                  "A:",                                        5, "",     EditNone,     PageConfig, nullptr},
    {"EdtB",                  "B:",                                        5, "",     EditNone,     PageConfig, nullptr},
    {"EdtCisnienieNom",       "Ciśnienie na reduktorze na biegu jałowym [bar]", 10, "", EditBoth,   PageConfig, nullptr},
    {"EdtC",                  "C:",                                        5, "",     EditNone,     PageConfig, nullptr},
    {"EdtCylindry",           "Ilość cylindrów",                           2, "4",    EditOxelOnly, PageData,   nullptr},
    {"EdtD",                  "D:",                                        5, "",     EditNone,     PageConfig, nullptr},
    {"EdtDysze",              "Rozmiar dysz [mm]",                        10, "",     EditBoth,     PageConfig, nullptr},
    {"EdtEmail",              "E-mail",                                   60, "",     EditBoth,     PageData,   "Email"},
    {"EdtFiltrFC",            "Filtr fazy ciekłej",                       40, "",     EditBoth,     PageConfig, nullptr},
    {"EdtFiltrFL",            "Filtr fazy lotnej",                        40, "",     EditBoth,     PageConfig, nullptr},
    {"EdtPoziom",             "Typ czujnika poziomu gazu",                40, "",     EditNone,     PageConfig, nullptr},
    {"EdtKodSilnika",         "Kod silnika",                              20, "",     EditBoth,     PageData,   nullptr},
    {"EdtKodVIN",             "Kod VIN",                                  17, "",     EditBoth,     PageData,   nullptr},
    {"EdtModel",              "Model samochodu",                          40, "",     EditBoth,     PageData,   nullptr},
    {"EdtMarka",              "Marka samochodu",                          30, "",     EditBoth,     PageData,   nullptr},
    {"EdtMoc",                "Moc [KM]",                                  5, "",     EditOxelOnly, PageData,   nullptr},
    {"EdtMULT",               "Nachylenie (MULT)",                         8, "",     EditNone,     PageConfig, nullptr},
    {"EdtNazwaFirmy",         "Nazwa firmy",                              60, "",     EditBoth,     PageData,   "Name"},
    {"EdtOFFSET",             "Przesunięcie (OFFSET)",                     8, "",     EditNone,     PageConfig, nullptr},
    {"EdtPojemnosc",          "Pojemność silnika [cm3]",                   5, "",     EditOxelOnly, PageData,   nullptr},
    {"EdtPrzebieg",           "Przebieg przed montażem [km]",              7, "",     EditBoth,     PageData,   nullptr},
    {"EdtRPM",                "Obroty [RPM]",                              5, "",     EditNone,     PageConfig, nullptr},
    {"EdtTemp",               "Temperatura [°C] ",                         5, "",     EditNone,     PageConfig, nullptr},
    {"EdtBenzyna1",           "ciśnienie mniejsze niż",                    5, "",     EditNone,     PageConfig, nullptr},
    {"EdtBenzyna2",           "bara, przez",                               5, "",     EditNone,     PageConfig, nullptr},
    {"EdtReduktor",           "Reduktor",                                 40, "",     EditBoth,     PageConfig, nullptr},
    {"EdtRok",                "Rok produkcji",                             4, "2000", EditBoth,     PageData,   nullptr},
    {"EdtCzasWtrysku",        "Średni czas wtrysku przed montażem dla rozgrzanego silnika [90 °C] ", 6, "", EditOxelOnly, PageData, nullptr},
    {"EdtTA",                 "A:",                                        5, "",     EditNone,     PageConfig, nullptr},
    {"EdtTB",                 "B:",                                        5, "",     EditNone,     PageConfig, nullptr},
    {"EdtTC",                 "C:",                                        5, "",     EditNone,     PageConfig, nullptr},
    {"EdtTD",                 "D:",                                        5, "",     EditNone,     PageConfig, nullptr},
    {"EdtTelefon",            "Telefon",                                  30, "",     EditBoth,     PageData,   "Phone"},
    {"EdtWtryskiwaczeIlosc",  "Ilość wtryskiwaczy",                        2, "",     EditNone,     PageConfig, nullptr},
    {"EdtWtryskiwacze",       "Typ wtryskiwaczy",                         40, "",     EditCfgOnly,  PageConfig, nullptr},
    {"EdtImpulsy",            "Źródło impulsów",                          40, "",     EditNone,     PageConfig, nullptr},
};
// clang-format on

// The workshop's fields in the order of their keys in section "Company".
constexpr const char* kWorkshopFields[] = {"EdtNazwaFirmy", "EdtAdres", "EdtTelefon", "EdtEmail"};

// The date's key stands after this field in the file.
constexpr std::string_view kDateAfter = "EdtCylindry";

// Checks that the bytes are well-formed UTF-8. A lead byte's high bits give zero to three
// continuation bytes, and each of those must match 10xxxxxx. The decoded code point must really
// need that many bytes, must not exceed 0x10FFFF and must lie outside the surrogate range.
// Example: C0 80 decodes to 0, which is below the 0x80 minimum, so this overlong form fails. A
// byte such as B9 in lead position matches none of the patterns and fails too.
bool ValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        uint32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
        } else {
            return false;
        }
        // The last continuation byte sits at index i + extra, so it must still be inside the text;
        // a sequence cut off at the end fails here.
        if (i + extra >= s.size()) return false;
        // Keeps only the lead byte's payload bits: 0x3F >> extra gives 0x1F, 0x0F and 0x07 for the
        // two-, three- and four-byte forms.
        uint32_t code = c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// A value of the file, decoded and cut to length; key joins cut when it was cut.
std::string TakeValue(std::string_view bytes, size_t length, const std::string& key,
                      std::vector<std::string>& cut) {
    // Decoding happens before cutting, so the field length counts code points of the UTF-8 text,
    // not bytes of the file.
    std::string text = ValueText(bytes);
    if (CutToLength(text, length)) cut.push_back(key);
    return text;
}

// A value as the file keeps it: one with blanks at either end, or in matching quotes, goes into
// quotes of its own, which reading takes off again (an INI reader drops the blanks and the quotes).
std::string Stored(const std::string& value) {
    // An empty value is written as it is. Example: " note" is written as "\" note\"", and "'x'" as
    // "\"'x'\"". The INI reader strips one pair of quotes, which gives back the original text.
    if (value.empty()) return value;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    if (blank(value.front()) || blank(value.back()) || quoted) return '"' + value + '"';
    return value;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

// The whole table, in the order WriteCard writes its keys.
std::span<const TCardField> CardFields() { return kFields; }

// Linear search over the small table; an unknown key gives nullptr.
const TCardField* FindCardField(std::string_view key) {
    for (const TCardField& field : kFields)
        if (key == field.Key) return &field;
    return nullptr;
}

// oxel selects which program is asking. EditCfgOnly fields are read-only when oxel is true, and
// EditOxelOnly fields are read-only when it is false.
bool CardFieldReadOnly(const TCardField& field, bool oxel) {
    switch (field.Edit) {
        case EditBoth: return false;
        case EditCfgOnly: return oxel;
        case EditOxelOnly: return !oxel;
        case EditNone: return true;
    }
    // A value outside the four enumerators is treated as read-only.
    return true;
}

// The month is range-checked before it indexes kDays, so the index stays within 0 to 11. February
// gets 29 days only in a leap year, so day 29 of month 2 passes for year 2024 and fails for 1900.
bool ValidDate(const TCardDate& date) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date.Year < 1 || date.Year > 9999 || date.Month < 1 || date.Month > 12 || date.Day < 1) return false;
    const int days = kDays[date.Month - 1] + (date.Month == 2 && LeapYear(date.Year) ? 1 : 0);
    return date.Day <= days;
}

// Examples: "dd.MM.yyyy" gives order "dMy" and '.'; "M/d/yy" gives "Mdy" and '/'; "yyyy-MM-dd"
// gives "yMd" and '-'. Each letter counts only at its first appearance.
TDateFormat DateFormatFromPattern(std::string_view pattern) {
    TDateFormat format;
    std::string order;
    bool separatorFound = false;
    bool quoted = false;
    for (const char c : pattern) {
        // Text inside single quotes is literal, so its letters change neither the order nor the
        // separator.
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (c == 'd' || c == 'M' || c == 'y') {
            if (order.find(c) == std::string::npos) order += c;
        } else if (!separatorFound && !order.empty() && c != ' ' && c != 'h' && c != 'm') {
            format.Separator = c;
            separatorFound = true;
        }
    }
    // The first two distinct letters decide the order; any other start, including an empty
    // pattern, is year-month-day.
    if (order.rfind("dM", 0) == 0)
        format.Order = EDateOrder::DayMonthYear;
    else if (order.rfind("Md", 0) == 0)
        format.Order = EDateOrder::MonthDayYear;
    else
        format.Order = EDateOrder::YearMonthDay;
    // A separator a date cannot be read back with (none, a digit, a space) is replaced.
    if (!separatorFound || (format.Separator >= '0' && format.Separator <= '9')) format.Separator = '-';
    return format;
}

// Example: day 5, month 3, year 2024 with DayMonthYear and '.' gives "05.03.2024". The 32-byte
// buffer holds even a five-digit year.
std::string FormatCardDate(const TCardDate& date, const TDateFormat& format) {
    char text[32];
    const char s = format.Separator;
    switch (format.Order) {
        case EDateOrder::DayMonthYear:
            std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", date.Day, s, date.Month, s, date.Year);
            break;
        case EDateOrder::MonthDayYear:
            std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", date.Month, s, date.Day, s, date.Year);
            break;
        case EDateOrder::YearMonthDay:
            std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", date.Year, s, date.Month, s, date.Day);
            break;
    }
    return text;
}

std::optional<TCardDate> ParseCardDate(std::string_view text, const TDateFormat& format) {
    // Three groups of one to four digits, separated by anything else; nothing may follow but
    // blanks (a time after the date is not ours to read).
    int numbers[3] = {};
    size_t digits[3] = {};
    int count = 0;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (i < text.size()) {
        // Reads one group of digits into the next of the three slots and remembers how many digits
        // it had.
        if (text[i] >= '0' && text[i] <= '9') {
            // A fourth group of digits makes the text invalid.
            if (count == 3) return std::nullopt;
            size_t n = 0;
            int value = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                // A fifth digit in a group is rejected, which also keeps value far from int
                // overflow.
                if (++n > 4) return std::nullopt;
                value = value * 10 + (text[i] - '0');
                ++i;
            }
            numbers[count] = value;
            digits[count] = n;
            ++count;
        } else {
            // One separator between groups; blanks may surround it.
            if (count == 0) return std::nullopt;
            ++i;
        }
    }
    if (count != 3) return std::nullopt;
    TCardDate date;
    // A four-digit first group always means year-month-day, whatever the format's order, so an ISO
    // date reads back under any system format.
    if (digits[0] == 4) {
        date = {numbers[0], numbers[1], numbers[2]};
    } else {
        int year = numbers[2];
        // A year of one or two digits is placed in 1950 to 2049: 24 becomes 2024 and 70 becomes
        // 1970. A three-digit year is kept as it stands.
        if (digits[2] <= 2) year += year < 50 ? 2000 : 1900;
        if (format.Order == EDateOrder::MonthDayYear)
            date = {year, numbers[0], numbers[1]};
        else
            date = {year, numbers[1], numbers[0]};
    }
    // Catches numbers that do not form a date, such as month 13 or day 31 of month 4.
    if (!ValidDate(date)) return std::nullopt;
    return date;
}

const std::string& TCardData::Value(std::string_view key) const {
    // A static empty string lets a missing key still return a reference.
    static const std::string empty;
    const auto it = Values.find(std::string(key));
    return it == Values.end() ? empty : it->second;
}

TCardData NewCard() {
    TCardData card;
    // Example: EdtCylindry starts as "4" and EdtRok as "2000". The date keeps TCardDate's defaults
    // and Notes stays empty.
    for (const TCardField& field : kFields) card.Values[field.Key] = field.Initial;
    return card;
}

TCardReadResult ReadCard(const settings::IniFile& ini, const TDateFormat& format) {
    // Missing keys read as "", so every table field ends up in Values, empty when the file lacks
    // it.
    TCardReadResult result;
    for (const TCardField& field : kFields)
        result.Card.Values[field.Key] =
            TakeValue(ini.ReadString(CardSection, field.Key, ""), field.Length, field.Key, result.CutKeys);
    const std::optional<TCardDate> date = ParseCardDate(ini.ReadString(CardSection, DateKey, ""), format);
    // An absent or unparsable date sets DateMissing and falls back to the default TCardDate.
    result.DateMissing = !date;
    result.Card.Date = date.value_or(TCardDate{});
    int lines = ini.ReadInteger(CardSection, NoteCountKey, 0);
    if (lines < 0) {
        lines = 0;
    } else if (lines > MaxNoteLines) {
        result.DroppedNoteLines = lines - MaxNoteLines;
        lines = MaxNoteLines;
    }
    for (int line = 0; line < lines; ++line) {
        // Note lines are keyed by their zero-based index: MemStr0, MemStr1 and so on.
        const std::string key = NoteLineKeyPrefix + std::to_string(line);
        result.Card.Notes.push_back(
            TakeValue(ini.ReadString(CardSection, key, ""), MaxNoteLineLength, key, result.CutKeys));
    }
    return result;
}

void WriteCard(settings::IniFile& ini, const TCardData& card, const TDateFormat& format) {
    for (const TCardField& field : kFields) {
        ini.WriteString(CardSection, field.Key, Stored(card.Value(field.Key)));
        // The date key is written right after EdtCylindry, which puts it between EdtCylindry and
        // EdtD in the file.
        if (field.Key == kDateAfter) ini.WriteString(CardSection, DateKey, FormatCardDate(card.Date, format));
    }
    // The count is written from the notes actually held, so it matches the MemStr lines written
    // after it.
    ini.WriteInteger(CardSection, NoteCountKey, static_cast<int>(card.Notes.size()));
    for (size_t line = 0; line < card.Notes.size(); ++line)
        ini.WriteString(CardSection, NoteLineKeyPrefix + std::to_string(line), Stored(card.Notes[line]));
}

TWorkshopReadResult ReadWorkshop(const settings::IniFile& ini) {
    TWorkshopReadResult result;
    for (const char* key : kWorkshopFields) {
        // The result is dereferenced without a check, so every key of kWorkshopFields must be in
        // kFields with a non-null Workshop key.
        const TCardField& field = *FindCardField(key);
        result.Values[key] =
            TakeValue(ini.ReadString(WorkshopSection, field.Workshop, ""), field.Length, key, result.CutKeys);
    }
    return result;
}

void WriteWorkshop(settings::IniFile& ini, const std::map<std::string, std::string>& values) {
    for (const char* key : kWorkshopFields) {
        const auto it = values.find(key);
        // A workshop key missing from values is written as an empty text.
        ini.WriteString(WorkshopSection, FindCardField(key)->Workshop,
                        Stored(it == values.end() ? std::string() : it->second));
    }
}

// Example: "ąb" (bytes C4 85 62) with length 1. The lead byte C4 is counted, 85 is skipped, and at
// 62 the count already equals 1, so the text is resized to two bytes and becomes "ą". A length of
// 0 empties any non-empty text.
bool CutToLength(std::string& text, size_t length) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Every byte but a continuation byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters == length) {
            text.resize(i);
            return true;
        }
        ++characters;
    }
    return false;
}

std::string ValueText(std::string_view bytes) {
    // Valid UTF-8 is returned byte for byte; anything else is converted as CP1250, a card written
    // in the Windows code page.
    if (ValidUtf8(bytes)) return std::string(bytes);
    return settings::ToUtf8(bytes, "CP1250");
}

}  // namespace records
