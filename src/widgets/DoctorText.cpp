/*
 * Turns one connection-doctor finding into lines of text in the current language. The first line
 * is a sentence picked by kind from a key table, with lang::Text supplying the built-in text where
 * the language has none. After it comes one line per process holding the port and one per process
 * taking over serial adapters. Fill puts the port, a second value and the finding's text into the
 * placeholders.
 */
#include "widgets/DoctorText.h"

#include "settings/LangText.h"

namespace {

using platform::EDoctorFinding;

// Holds one kind's language key and built-in sentence. DoctorLines looks the table up by Kind, so
// a kind with no row yields no sentence.
struct TFindingText {
    EDoctorFinding Kind;
    const char* Key;
    const char* BuiltIn;  // %1 the port, %2 and %3 as the kind says
};

// clang-format off
const TFindingText kTexts[] = {
    {EDoctorFinding::NoAdapter, "strDoctorNoAdapter",
     "Nie znaleziono żadnego adaptera szeregowego. Podłącz kabel diagnostyczny (adapter USB) do komputera i spróbuj ponownie."},
    {EDoctorFinding::NoPermission, "strDoctorNoPermission",
     "%1: brak uprawnień do portu. Dodaj swojego użytkownika do grupy %2 (sudo usermod -aG %2 $USER), a następnie wyloguj się i zaloguj ponownie: zmiana działa dopiero po nowym zalogowaniu."},
    {EDoctorFinding::PortBusy, "strDoctorBusy",
     "%1: port jest zajęty przez inny program."},
    {EDoctorFinding::PortMissing, "strDoctorMissing",
     "%1: port nie istnieje (adapter odłączony?)."},
    {EDoctorFinding::OpenFailed, "strDoctorOpenFailed",
     "%1: nie można otworzyć portu (błąd %2: %3)."},
    {EDoctorFinding::NoAnswer, "strDoctorNoAnswer",
     "%1: port działa, ale nic nie odpowiada. Sprawdź kabel i złącze sterownika, włącz zapłon i upewnij się, że sterownik ma zasilanie."},
    {EDoctorFinding::Bootloader, "strDoctorBootloader",
     "%1: sterownik odpowiada w trybie bootloadera i czeka na aktualizację oprogramowania. Użyj aktualizacji sterownika."},
    {EDoctorFinding::OtherGeneration, "strDoctorOtherGeneration",
     "%1: odpowiada sterownik innej generacji (wersja %2), którego ten program nie obsługuje. Użyj programu dla tej generacji."},
};
// clang-format on

constexpr const char* kNewLoginKey = "strDoctorNewLogin";
constexpr const char* kNewLoginText =
    "%1: jesteś już w grupie %2, ale to zalogowanie rozpoczęło się wcześniej. Wyloguj się i zaloguj "
    "ponownie.";
constexpr const char* kHolderKey = "strDoctorHolder";
constexpr const char* kHolderText = "Port trzyma: %1 (proces %2). Zamknij ten program.";
constexpr const char* kNoHolderKey = "strDoctorHolderUnknown";
constexpr const char* kNoHolderText =
    "Nie udało się ustalić, który program trzyma port (brak wglądu w inne procesy).";
constexpr const char* kGrabberKey = "strDoctorGrabber";
constexpr const char* kGrabberText =
    "Działa %1 (proces %2), który przejmuje adaptery USB-szeregowe. Zatrzymaj go poleceniem: %3";
// The group a serial port usually belongs to, when the port's own cannot be told.
constexpr const char* kUsualGroup = "dialout";

// text with %1, %2, %3 replaced by the arguments.
std::string Fill(std::string text, const std::vector<std::string>& args) {
    // Each mark is replaced in turn, and the search resumes after the inserted text, so an
    // argument that contains its own mark does not loop. Fill("%1: %2", {"ttyUSB0", "dialout"})
    // gives "ttyUSB0: dialout"; a mark with no argument stays as written.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string mark = "%" + std::to_string(i + 1);
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + args[i].size()))
            text.replace(at, mark.size(), args[i]);
    }
    return text;
}

}  // namespace

std::vector<std::string> DoctorLines(const platform::TDoctorFinding& f) {
    // When the port's own group could not be told, the group falls back to kUsualGroup, so the
    // advice still names one.
    const std::string group = f.Group.empty() ? kUsualGroup : f.Group;
    std::vector<std::string> lines;
    // A user who is already in the group needs only a new login, so this sentence takes the place
    // of the table's permission sentence.
    if (f.Kind == EDoctorFinding::NoPermission && f.GroupNeedsNewLogin) {
        lines.push_back(Fill(lang::Text(kNewLoginKey, kNewLoginText), {f.Port, group}));
    } else {
        for (const TFindingText& t : kTexts) {
            if (t.Kind != f.Kind) continue;
            // The second value depends on the kind: the group, the error code in decimal, or the
            // finding's text. The third is always the text, so OpenFailed with Code 13 puts "13"
            // in %2 and the text in %3.
            const std::string second = f.Kind == EDoctorFinding::NoPermission ? group
                                       : f.Kind == EDoctorFinding::OpenFailed ? std::to_string(f.Code)
                                                                              : f.Text;
            lines.push_back(Fill(lang::Text(t.Key, t.BuiltIn), {f.Port, second, f.Text}));
        }
    }
    for (const platform::TProcessInfo& p : f.Holders)
        lines.push_back(Fill(lang::Text(kHolderKey, kHolderText), {p.Command, std::to_string(p.Pid)}));
    // When the port is busy but no holder was found, this line says so instead of leaving the user
    // with no hint.
    if (f.Kind == EDoctorFinding::PortBusy && f.Holders.empty())
        lines.push_back(lang::Text(kNoHolderKey, kNoHolderText));
    for (const platform::TProcessInfo& p : f.Grabbers)
        lines.push_back(Fill(lang::Text(kGrabberKey, kGrabberText),
                             {p.Command, std::to_string(p.Pid), platform::GrabberStopCommand(p.Command)}));
    return lines;
}
