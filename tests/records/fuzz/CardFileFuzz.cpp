// Fuzz target over the card file and the workshop data, read through the settings' INI reader.
// Whatever the bytes: no crash; every field, note line and workshop value is UTF-8 within its
// length, at most MaxNoteLines note lines; the card written back into the same file keeps the
// file's other sections, and reads back to the same card without a cut (blanks at the ends and
// quotes included); a second writing gives the very same card
// and workshop sections.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/CardFile.h"
#include "settings/IniFile.h"

namespace {

using namespace records;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckText(const std::string& text, size_t length) {
    std::string copy = text;
    Check(!CutToLength(copy, length));
    Check(ValueText(text) == text);
}

// The card's two sections as text (the rest of a file is the INI reader's to keep).
std::string Sections(const settings::IniFile& ini) {
    std::string text;
    for (const char* section : {CardSection, WorkshopSection})
        for (const std::string& key : ini.Keys(section))
            text += key + '=' + ini.ReadString(section, key, "") + '\n';
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TDateFormat format = DateFormatFromPattern(size > 0 && data[0] % 2 ? "dd.MM.yyyy" : "M/d/yy");
    settings::IniFile ini;
    ini.LoadText(bytes);
    const auto sections = ini.Sections();

    const TCardReadResult read = ReadCard(ini, format);
    for (const TCardField& field : CardFields()) CheckText(read.Card.Value(field.Key), field.Length);
    Check(read.Card.Notes.size() <= static_cast<size_t>(MaxNoteLines));
    for (const std::string& line : read.Card.Notes) CheckText(line, MaxNoteLineLength);
    Check(ValidDate(read.Card.Date));
    const TWorkshopReadResult workshop = ReadWorkshop(ini);
    Check(workshop.Values.size() == 4);
    for (const auto& [key, value] : workshop.Values) CheckText(value, FindCardField(key)->Length);

    WriteCard(ini, read.Card, format);
    WriteWorkshop(ini, workshop.Values);
    for (const std::string& section : sections) Check(ini.SectionExists(section));
    const std::string text = ini.Text();
    settings::IniFile written;
    written.LoadText(text);

    settings::IniFile again;
    again.LoadText(text);
    const TCardReadResult back = ReadCard(again, format);
    Check(back.CutKeys.empty() && back.DroppedNoteLines == 0 && !back.DateMissing);
    Check(back.Card.Date == read.Card.Date);
    for (const TCardField& field : CardFields())
        Check(back.Card.Value(field.Key) == read.Card.Value(field.Key));
    Check(back.Card.Notes.size() == read.Card.Notes.size());
    for (size_t i = 0; i < read.Card.Notes.size(); ++i) Check(back.Card.Notes[i] == read.Card.Notes[i]);
    const TWorkshopReadResult workshopBack = ReadWorkshop(again);
    for (const auto& [key, value] : workshop.Values) Check(workshopBack.Values.at(key) == value);

    WriteCard(again, read.Card, format);
    WriteWorkshop(again, workshop.Values);
    Check(Sections(again) == Sections(written));
    return 0;
}
