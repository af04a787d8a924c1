#pragma once
// Configuration files (".ddf"): everything the program reads from one controller (configuration,
// injection model, correction tables and, on newer firmware, the per-injector corrections and the
// stored map) as an INI file in one of two layouts, one per firmware family. The layouts are
// tables of keys (kind, default, the revision that added them); saving writes them in table order
// into an existing file's content, so keys the program does not know stay; loading validates the
// whole file before anything reaches the controller. No Qt, no controller exchanges (those are in
// ConfigFileTransfers.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ZefroData.h"

namespace settings {
class IniFile;
}

namespace config {

// Which layout: the family of the connected controller and its revision letter ('A' ... ).
struct TFileLayout {
    bool Family30 = false;
    char Revision = 'A';
};
TFileLayout LayoutOf(const TZefroData& data);

// What a file holds besides the record: the corrections are in the record (CPS/CPCOL/CTG/CRPM),
// the stored map's first table too (MapG3); these are the values the record does not keep.
struct TFileExtras {
    std::string CompTime;  // the firmware's build texts, as read
    std::string CompDate;
    std::string SoftVer;   // the program's file version ("3.0.3.3")
    std::string SaveDate;  // the locale's short date and long time
};

// The controller's long version text ("%d%d%d%d%d%s%s %s [%d%s] %s"): five identification digits,
// the family digits, the revision letter, the hardware variant word, the build number with "-" and
// the sub-build unless 255, "USA" when the first identification number is not 0.
std::string LongVersionText(const TZefroData& data);

// Writes the layout of data into ini: erases "Info", "Config" and "Model" (and "GasInjCorr" for
// family 30 from revision D, never "Map"), then writes every key of the layout in table order.
// Decimal numbers are written in their shortest form (up to 15 significant digits) with
// decimalSeparator (the user's locale: ',' or '.').
void SaveConfigFile(settings::IniFile& ini, const TZefroData& data, const TFileExtras& extras,
                    char decimalSeparator);

// A problem of a file, for the user: the first one found.
struct TFileProblem {
    std::string Section;
    std::string Key;
    std::string Value;
    std::string What;  // "not a number", "out of range 0..255", "missing section" ...
};

// What loading a file gives: the record with the file's values put over base (the controller's
// record as it stands: fields the file does not carry keep base's values), and what the load
// sequence needs to know about the file.
struct TConfigFileLoad {
    bool Ok = false;
    // Wrong family: the two family digits of the file's "Ver" (empty when there is none); the
    // message names both families.
    bool WrongFamily = false;
    std::string FileFamily;
    TFileProblem Problem;  // when not Ok and not WrongFamily

    TZefroData Record;
    bool HasModelPoints = false;  // "M2XP1" present (else the standard model is loaded)
    bool HasCorrections = false;  // "CPS1" present (else the standard tables)
    bool HasStoredMap = false;    // "MapG3_0_0" present
    bool ModelOnly = false;
};

// Reads and validates a whole file (its bytes: a UTF-16 or binary file is refused) for the layout
// of the connected controller. Decimal numbers are read with a comma or a point. Missing keys take
// the layout's defaults (files of older revisions lack the newer keys); a missing "Info", "Config"
// or "Model" section, a value that is not a number, a number outside the key's range or a "Ver"
// of another family fail the load with the first problem named. modelOnly reads only what the
// Model2 page's "Wczytaj model z pliku..." takes.
TConfigFileLoad LoadConfigFile(std::string_view bytes, const TFileLayout& layout, const TZefroData& base,
                               bool modelOnly = false);

// One line of the difference list the load dialog shows before anything is written: a key whose
// value in the file differs from the controller's.
struct TFileDifference {
    std::string Section;
    std::string Key;
    std::string ControllerValue;  // as the file would write it
    std::string FileValue;
};
// The keys of the layout whose values differ between controller and file, in table order; keys a
// load does not take back (the stored map's second and third words) are left out.
std::vector<TFileDifference> FileDifferences(const TZefroData& controller, const TZefroData& file,
                                             const TFileLayout& layout, char decimalSeparator);

}  // namespace config
