/*
 * Holds every text of the wiring schema in Polish, English and Turkish and returns one by label
 * and language code. A constant table keeps one row per ELabel value, at the index equal to that
 * value, so Label can find a row by plain indexing without a search. A compile-time check rejects
 * a table whose rows are out of that order. Label picks a column from the code and decodes the
 * stored UTF-8 bytes into a QString.
 */
#include "SchemaLabels.h"

#include <array>

namespace schema {
namespace {

// One label with its text in each language, held as UTF-8 byte strings that live for the whole
// program.
struct TRow {
    // Repeats the row's own index so that RowsInOrder can check the table's order at compile time.
    ELabel Label;
    const char* Pl;
    const char* En;
    const char* Tr;
};

// The size is fixed at ELabel::Count, so a row added to the enum but not here leaves a zero-filled
// row whose Label is Title; that row fails RowsInOrder at any index above zero.
constexpr std::array<TRow, static_cast<size_t>(ELabel::Count)> kRows{{
    {ELabel::Title, "Schemat podłączenia sekwencyjnego wtrysku gazu",
     "Wiring diagram of the sequential gas injection", "Sıralı gaz enjeksiyon sistemi bağlantı şeması"},
    {ELabel::Subtitle, "przykład dla silnika 4-cylindrowego", "example for a 4-cylinder engine",
     "4 silindirli motor için örnek"},
    {ELabel::Controller, "STEROWNIK GAZOWY", "GAS CONTROLLER", "GAZ BEYNİ"},
    {ELabel::ControllerNote, "wiązka sterownika", "controller harness", "beyin kablo demeti"},
    {ELabel::PetrolEcu, "Sterownik benzynowy (ECU)", "Petrol ECU", "Benzin beyni (ECU)"},
    {ELabel::PetrolInjectors, "Wtryskiwacze benzynowe", "Petrol injectors", "Benzin enjektörleri"},
    {ELabel::CutNote,
     "Przewody sterujące wtryskiwaczy przeciąć: strona ECU → wejście, strona wtryskiwacza → wyjście "
     "emulatora",
     "Cut each injector's control wire: ECU side to the input, injector side to the emulator output",
     "Enjektör sinyal kablolarını kesin: beyin tarafı girişe, enjektör tarafı emülatör çıkışına"},
    {ELabel::CutMark, "przeciąć", "cut", "kesin"},
    {ELabel::EmulatorIn, "wejścia wtryskiwaczy benzynowych", "petrol injector inputs",
     "benzin enjektör girişleri"},
    {ELabel::EmulatorOut, "wyjścia emulatora", "emulator outputs", "emülatör çıkışları"},
    {ELabel::GasInjectors, "Wtryskiwacze gazowe", "Gas injectors", "Gaz enjektörleri"},
    {ELabel::GasRail, "listwa wtryskiwaczy", "injector rail", "enjektör rampası"},
    {ELabel::GasTempSensor, "Czujnik temperatury gazu", "Gas temperature sensor", "Gaz sıcaklık sensörü"},
    {ELabel::Tank, "Zbiornik LPG", "LPG tank", "LPG tankı"},
    {ELabel::TankValve, "Elektrozawór wielozaworu", "Multivalve solenoid", "Multivalf selenoidi"},
    {ELabel::LevelSensor, "Czujnik poziomu gazu", "Gas level sensor", "Gaz seviye sensörü"},
    {ELabel::Reducer, "Reduktor", "Reducer", "Regülatör"},
    {ELabel::ReducerValve, "Elektrozawór gazu", "Gas solenoid valve", "Gaz selenoid valfi"},
    {ELabel::ReducerTempSensor, "Czujnik temperatury reduktora", "Reducer temperature sensor",
     "Regülatör sıcaklık sensörü"},
    {ELabel::Coolant, "płyn chłodzący silnika", "engine coolant", "motor soğutma suyu"},
    {ELabel::Filter, "Filtr fazy lotnej", "Vapour-phase filter", "Gaz faz filtresi"},
    {ELabel::PressureSensor, "Czujnik ciśnienia gazu i podciśnienia (MAP)",
     "Gas pressure and manifold vacuum sensor (MAP)", "Gaz basıncı ve vakum sensörü (MAP)"},
    {ELabel::ToManifold, "do kolektora ssącego", "to the intake manifold", "emme manifolduna"},
    {ELabel::GasPipe, "przewód gazowy", "gas line", "gaz hattı"},
    {ELabel::Lambda, "Sonda lambda (sygnał)", "Lambda probe (signal)", "Lambda sensörü (sinyal)"},
    {ELabel::Rpm, "Sygnał obrotów (cewka / obrotomierz)", "RPM signal (coil / tachometer)",
     "Devir sinyali (bobin / takometre)"},
    {ELabel::SwitchPanel, "Przełącznik z diodami LED", "Switch panel with LEDs", "LED'li komütatör"},
    {ELabel::Battery, "Akumulator +12\u00A0V", "Battery +12\u00A0V", "Akü +12\u00A0V"},
    {ELabel::Fuse, "bezpiecznik 15\u00A0A", "fuse 15\u00A0A", "sigorta 15\u00A0A"},
    {ELabel::Ignition, "Zapłon +12\u00A0V po stacyjce", "Ignition +12\u00A0V after the key",
     "Kontak sonrası +12\u00A0V"},
    {ELabel::Ground, "Masa", "Ground", "Şase"},
    {ELabel::Diagnostic, "Złącze diagnostyczne (PC)", "Diagnostic connector (PC)", "Diagnostik soketi (PC)"},
    {ELabel::GroupPetrol, "BENZYNA", "PETROL", "BENZİN"},
    {ELabel::GroupGas, "GAZ", "GAS", "GAZ"},
    {ELabel::GroupSensors, "CZUJNIKI I ZAWORY", "SENSORS AND VALVES", "SENSÖRLER VE VALFLER"},
    {ELabel::GroupSupply, "ZASILANIE I SYGNAŁY", "SUPPLY AND SIGNALS", "BESLEME VE SİNYALLER"},
    {ELabel::LegendTitle, "Oznaczenia", "Legend", "Açıklamalar"},
    {ELabel::LegendPetrol, "sygnały wtryskiwaczy benzynowych", "petrol injector signals",
     "benzin enjektör sinyalleri"},
    {ELabel::LegendGas, "wtryskiwacze gazowe", "gas injectors", "gaz enjektörleri"},
    {ELabel::LegendSensor, "czujniki i sygnały", "sensors and signals", "sensörler ve sinyaller"},
    {ELabel::LegendSupply, "zasilanie +12\u00A0V i zawory", "+12\u00A0V supply and valves",
     "+12\u00A0V besleme ve valfler"},
    {ELabel::LegendGround, "masa", "ground", "şase"},
    {ELabel::LegendHose, "przewody gazowe", "gas lines", "gaz hatları"},
    {ELabel::Note,
     "Przewody sygnałowe prowadzić z dala od przewodów wysokiego napięcia. Masę łączyć bezpośrednio z "
     "minusem akumulatora.",
     "Route the signal wires away from the ignition leads. Connect the ground directly to the battery "
     "negative.",
     "Sinyal kablolarını ateşleme kablolarından uzak tutun. Şaseyi doğrudan akünün eksi kutbuna bağlayın."},
}};

// Runs at compile time: row i must carry the label whose enum value is i, for example Subtitle at
// index 1.
constexpr bool RowsInOrder() {
    for (size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<size_t>(kRows[i].Label) != i) return false;
    return true;
}
// Stops the build if a row is missing, duplicated or moved, any of which would make Label return
// another label's text.
static_assert(RowsInOrder(), "one row per label, in the order of ELabel");

}  // namespace

// main draws one schema per entry here when it is given no codes on the command line.
QStringList Languages() { return {QStringLiteral("PL"), QStringLiteral("EN"), QStringLiteral("TR")}; }

QString Label(const QString& code, ELabel label) {
    // label must be one of the values before Count, since Count itself has no row.
    const TRow& row = kRows[static_cast<size_t>(label)];
    // The match is exact and case-sensitive, so "EN" gives English and "TR" Turkish, while "PL",
    // "en", an empty code or any other code gives Polish.
    const char* text = code == u"EN" ? row.En : code == u"TR" ? row.Tr : row.Pl;
    return QString::fromUtf8(text);
}

}  // namespace schema
