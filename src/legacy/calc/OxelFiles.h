#pragma once
// Oxel's files: the configuration file (".ddf", an INI file), the model read from one, the map file
// (".dmf", text, stored scrambled) and the oscilloscope recording (tab-separated text). No Qt;
// dates and the program's version come from the caller. Every save is atomic (a temporary file and
// a rename); every read refuses what it cannot trust with a message and changes nothing then.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/calc/OxelMaps.h"
#include "legacy/calc/OxelModel.h"
#include "legacy/core/OxelData.h"

namespace oxel {

// ---- Configuration file

// What the "Info" section carries besides the record.
struct TConfigFileInfo {
    std::string SaveDate;         // the date and time of saving as the system shows them
    std::string SoftVer;          // this program's file version
    char DecimalSeparator = '.';  // of "T", "Mult" and "Offset": the user's locale, '.' or ','
};

// The file's text: the content of existing (the file being replaced, "" for a new one) with the
// sections "Info", "Config" and "Model" erased and written again.
std::string ConfigFileText(std::string_view existing, const TZefroData& d, const TConfigFileInfo& info);
// Writes the configuration file over path (keeping sections other than those three); false with
// error on failure, the old file then as it was.
bool SaveConfigFile(const std::filesystem::path& path, const TZefroData& d, const TConfigFileInfo& info,
                    std::string* error = nullptr);

struct TFileRead {
    bool Ok = false;
    std::string Error;  // for the user: what is wrong, with the section and key when there is one
};

// Takes every key of "Config" and "Model" into the record, missing keys with their defaults ("T"
// 97, "RPM" 14024, "InjHW" 4, "InjSW" 4, "ReserveType" 1, "LowPT" 38, "LowPD" 5, "Mult" 1.0,
// "Offset" 1.0, "P1".."P4" 5, 10, 15, 20, the others 0). A file that is not a configuration file
// (binary, no "Config" and no "Model" section) or holds a value that is not a number or does not fit
// its field is refused: the record stays as it was.
TFileRead ReadConfigText(std::string_view bytes, TZefroData& d);
TFileRead ReadConfigFile(const std::filesystem::path& path, TZefroData& d);

// The model of a configuration file's "Model" section, missing keys 0; refused like the above when
// the section is missing or a value does not fit.
TFileRead ReadModelText(std::string_view bytes, TModel& model);
TFileRead ReadModelFile(const std::filesystem::path& path, TModel& model);

// ---- Map file

// The plain text: "PETROL", the column line, one line per point (number from 0, pressure, time,
// RPM>4000), an empty line, then "LPG" and the same for the gas map; CR LF line ends, empty points
// left out. decimalSeparator is '.' or ','.
std::string MapFileText(std::span<const TMapPoint> petrol, std::span<const TMapPoint> gas,
                        char decimalSeparator = '.');
// Scrambling is its own inverse: 1024-byte blocks, each byte XOR a fixed key XOR (its position in
// the block from 1, modulo a fixed number).
void ScrambleMapText(std::string& bytes);
// Writes the map file scrambled; false with error on failure.
bool SaveMapFile(const std::filesystem::path& path, std::span<const TMapPoint> petrol,
                 std::span<const TMapPoint> gas, char decimalSeparator, std::string* error = nullptr);

struct TMapFileRead {
    bool Ok = false;
    std::string Error;  // "line 7, pressure: ..."
    std::vector<TMapPoint> Petrol;
    std::vector<TMapPoint> Gas;
};
// Reads a map file, plain or scrambled, with decimal points or commas. Points must be numbered from
// 0 in order, at most 127 a map, with pressure, time and RPM>4000 in the ranges a point word holds;
// anything else refuses the whole file with the line and the field named.
TMapFileRead ParseMapFile(std::string_view bytes);
TMapFileRead ReadMapFile(const std::filesystem::path& path);

// ---- Oscilloscope recording

struct TScopeSample {
    double Time = 0;
    double PetrolMs = 0;  // average petrol time
    double GasMs = 0;     // average gas time
    double SysPressure = 0;
    double Collector = 0;
    double GasTemp = 0;
    double ReducerTemp = 0;
    double Rpm = 0;
    double Battery = 0;
    double LambdaV = 0;
    int FuelState = 0;
};

// "I", "Time", "Tb", "Tg", "Psys", "Pcol", "TempG", "TempR", "RPM", "Voltage", "LambdaV",
// "SysState", tab-separated, with CR LF.
std::string ScopeHeaderLine();
// The sample's line with CR LF: number, eight values with two decimals, RPM without, voltage and
// lambda with two, the fuel state; decimal points whatever the locale.
std::string ScopeSampleLine(int number, const TScopeSample& s);
// Appends the samples, numbered from firstNumber, to path; the header goes first when the file is
// new or empty. False with error when the file cannot take them.
bool AppendScopeSamples(const std::filesystem::path& path, std::span<const TScopeSample> samples,
                        int firstNumber, std::string* error = nullptr);

}  // namespace oxel
