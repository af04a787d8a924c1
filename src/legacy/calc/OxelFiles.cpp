/*
 * Reads and writes the configuration and model INI files and appends oscilloscope recordings. Each
 * INI key is a TKey row with its section, kind, range, default and accessors on TZefroData;
 * ConfigKeys and ModelKeys list the rows, and WriteKey and ReadKey walk them. A read fills a copy
 * and replaces the caller's record or model only when every key passes, so a bad file leaves the
 * caller's data unchanged. Saving keeps the existing file's sections other than Info, Config and
 * Model, and hands the text to settings::WriteFileAtomically. Scope samples become tab-separated
 * CRLF lines, with a header only when the file is empty.
 */
#include "legacy/calc/OxelFiles.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>

#include "settings/AtomicFile.h"
#include "settings/IniFile.h"

namespace oxel {

namespace {

// Neither file is ever this long; a longer one is refused before it is read.
constexpr std::uintmax_t MaxFileBytes = 1 << 20;

// Reads a whole file of at most MaxFileBytes; error set when it cannot.
bool ReadSmallFile(const std::filesystem::path& path, std::string_view what, std::string& bytes,
                   std::string& error) {
    std::error_code ec;
    // Both a file_size error and a failed read give the same "cannot read" message.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || !settings::ReadWholeFile(path, bytes)) {
        error = "cannot read " + path.string();
        return false;
    }
    // Checks both the reported size and the bytes actually read.
    if (size > MaxFileBytes || bytes.size() > MaxFileBytes) {
        error = path.string() + " is too large to be " + std::string(what);
        return false;
    }
    return true;
}

// A number in its shortest form with the given decimal separator.
std::string Shortest(double value, char decimalSeparator) {
    std::array<char, 64> buffer{};
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // independent of the locale; for example, 1.5 with ',' becomes "1,5", and a conversion failure
    // gives "0".
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text = ec == std::errc() ? std::string(buffer.data(), end) : "0";
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}

// A number with a fixed count of decimals, with a decimal point whatever the locale.
std::string Fixed(double value, int decimals, char decimalSeparator = '.') {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    std::string text = ec == std::errc() ? std::string(buffer.data(), end) : "0";
    // For example, -0.001 with 2 decimals gives "-0.00", which loses its sign and becomes "0.00".
    if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-')
        text.erase(0, 1);  // "-0.00"
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}

// ---- The configuration file's keys

enum class EKind { Integer, Float, Bool };

// One key: where, how it is read and written, the values it may hold, its default, its field.
struct TKey {
    std::string_view Section;
    std::string_view Name;
    EKind Kind;
    // Min and Max are inclusive bounds checked on read; Bool keys skip the check.
    double Min;
    double Max;
    // Used when the key is missing from the file.
    double Default;
    // Every kind passes through double, so one read path and one write path serve all the keys.
    std::function<double(const TZefroData&)> Get;
    std::function<void(TZefroData&, double)> Set;
};

template <typename T>
T As(double v) {
    // Rounds to nearest before the cast, so 2.5 becomes 3; ReadKey's range check keeps the values
    // inside T.
    return static_cast<T>(std::lround(v));
}

// The largest values the model's words hold (slope × 1024 and segment times × 187 unsigned, offset
// × 187 signed, (1 + enrichment / 100) × 4096 unsigned).
constexpr double MaxMult = 65535.0 / 1024.0;
// For example, MaxOffset is about 175.2, and 350 × 187 = 65450 still fits a word while 351 would
// not.
constexpr double MaxOffset = 32767.0 / 187.0;
constexpr double MaxSegment = 350;
constexpr double MinEnrichment = -100;
// The upper bound 1499 gives (1 + 14.99) × 4096 = 65495, which still fits; 1500 would give 65536.
constexpr double MaxEnrichment = 1499;

// Built once on first use; the vector order is the order keys are written. The InjType key holds
// d.InjKind, InjTypeName holds d.InjType, and FuelType 1 stands for CNG.
const std::vector<TKey>& ConfigKeys() {
    using D = TZefroData;
    // clang-format off
    static const std::vector<TKey> keys = {
        {"Config", "RPM", EKind::Integer, 0, 65535, 14024,
         [](const D& d) { return d.SwitchRpm; }, [](D& d, double v) { d.SwitchRpm = As<uint16_t>(v); }},
        {"Config", "T", EKind::Float, 0, 255, 97,
         [](const D& d) { return d.SwitchTemp; }, [](D& d, double v) { d.SwitchTemp = As<uint8_t>(v); }},
        {"Config", "InjSW", EKind::Integer, 0, 8, 4,
         [](const D& d) { return d.InjCount; }, [](D& d, double v) { d.InjCount = As<uint8_t>(v); }},
        {"Config", "InjHW", EKind::Integer, 0, 8, 4,
         [](const D& d) { return d.Channels; }, [](D& d, double v) { d.Channels = As<uint8_t>(v); }},
        {"Config", "RPMsource", EKind::Integer, 0, 3, 0,
         [](const D& d) { return d.RpmSource; }, [](D& d, double v) { d.RpmSource = As<uint8_t>(v); }},
        {"Config", "InjTypeName", EKind::Integer, 0, 255, 0,
         [](const D& d) { return d.InjType; }, [](D& d, double v) { d.InjType = As<uint8_t>(v); }},
        {"Config", "ReserveType", EKind::Integer, 0, 3, 1,
         [](const D& d) { return d.LevelSensor; }, [](D& d, double v) { d.LevelSensor = As<uint8_t>(v); }},
        {"Config", "FuelType", EKind::Integer, 0, 1, 0,
         [](const D& d) { return d.Cng ? 1 : 0; }, [](D& d, double v) { d.Cng = v != 0; }},
        {"Config", "InjType", EKind::Integer, 0, 3, 0,
         [](const D& d) { return d.InjKind; }, [](D& d, double v) { d.InjKind = As<uint8_t>(v); }},
        {"Config", "LambdaType", EKind::Integer, 0, 15, 0,
         [](const D& d) { return d.LambdaType; }, [](D& d, double v) { d.LambdaType = As<uint8_t>(v); }},
        {"Config", "LowPT", EKind::Integer, 0, 255, 38,
         [](const D& d) { return d.LowPressThreshold; },
         [](D& d, double v) { d.LowPressThreshold = As<uint8_t>(v); }},
        {"Config", "LowPD", EKind::Integer, 0, 255, 5,
         [](const D& d) { return d.LowPressDelay; }, [](D& d, double v) { d.LowPressDelay = As<uint8_t>(v); }},
        {"Config", "NoSeqential", EKind::Bool, 0, 0, 0,
         [](const D& d) { return d.NonSequential ? 1 : 0; }, [](D& d, double v) { d.NonSequential = v != 0; }},
        {"Config", "TurboDisable", EKind::Bool, 0, 0, 0,
         [](const D& d) { return d.PreinjectionOff ? 1 : 0; },
         [](D& d, double v) { d.PreinjectionOff = v != 0; }},
        {"Config", "TurboInjRatio", EKind::Integer, 0, 255, 0,
         [](const D& d) { return d.PreinjectionLevel; },
         [](D& d, double v) { d.PreinjectionLevel = As<uint8_t>(v); }},
    };
    // clang-format on
    return keys;
}

// The "Model" keys with the given defaults (the configuration file's, or 0 for a model read).
std::vector<TKey> ModelKeys(bool zeroDefaults) {
    using D = TZefroData;
    // With zeroDefaults, every missing model key reads as 0; otherwise Mult and Offset default to
    // 1, and P1..P4 default to 5, 10, 15 and 20.
    auto value = [zeroDefaults](double v) { return zeroDefaults ? 0.0 : v; };
    std::vector<TKey> keys = {
        {"Model", "Mult", EKind::Float, 0, MaxMult, value(1.0), [](const D& d) { return d.Mult; },
         [](D& d, double v) { d.Mult = v; }},
        {"Model", "Offset", EKind::Float, -MaxOffset, MaxOffset, value(1.0),
         [](const D& d) { return d.Offset; }, [](D& d, double v) { d.Offset = v; }},
    };
    static constexpr std::string_view PNames[] = {"P1", "P2", "P3", "P4"};
    static constexpr std::string_view ENames[] = {"E1", "E2", "E3", "E4"};
    // Each lambda captures its own k by value, so each key reaches its own array element.
    for (size_t k = 0; k < 4; ++k)
        keys.push_back({"Model", PNames[k], EKind::Integer, 0, MaxSegment,
                        value(5.0 * (static_cast<double>(k) + 1)), [k](const D& d) { return d.P[k]; },
                        [k](D& d, double v) { d.P[k] = As<int>(v); }});
    for (size_t k = 0; k < 4; ++k)
        keys.push_back({"Model", ENames[k], EKind::Integer, MinEnrichment, MaxEnrichment, 0,
                        [k](const D& d) { return d.E[k]; }, [k](D& d, double v) { d.E[k] = As<int>(v); }});
    return keys;
}

void WriteKey(settings::IniFile& ini, const TKey& key, const TZefroData& d, char decimalSeparator) {
    const double v = key.Get(d);
    switch (key.Kind) {
        // Only Float keys use the caller's decimal separator; Integer keys are rounded through As.
        case EKind::Float: ini.WriteString(key.Section, key.Name, Shortest(v, decimalSeparator)); break;
        case EKind::Bool: ini.WriteBool(key.Section, key.Name, v != 0); break;
        case EKind::Integer: ini.WriteInteger(key.Section, key.Name, As<int>(v)); break;
    }
}

// Reads one key into d: the default when it is missing, an error when it is not a number or does not
// fit.
bool ReadKey(const settings::IniFile& ini, const TKey& key, TZefroData& d, std::string& error) {
    // A missing key is not an error; it takes the key's default.
    if (!ini.ValueExists(key.Section, key.Name)) {
        key.Set(d, key.Default);
        return true;
    }
    const std::string text = ini.ReadString(key.Section, key.Name, "");
    // The quoted value is cut to 24 characters plus "..." so a long line cannot flood the message.
    const std::string where = "[" + std::string(key.Section) + "] " + std::string(key.Name) + " = \"" +
                              text.substr(0, 24) + (text.size() > 24 ? "..." : "") + "\": ";
    double value = 0;
    if (key.Kind == EKind::Float) {
        constexpr double Huge = std::numeric_limits<double>::max();
        value = ini.ReadFloat(key.Section, key.Name, Huge);
        // The value is read twice with opposite fallbacks; the two reads agree only when the
        // result does not depend on the fallback, which is taken as the text being a number.
        if (value != ini.ReadFloat(key.Section, key.Name, -Huge)) {
            error = where + "not a number";
            return false;
        }
    } else {
        constexpr int Low = std::numeric_limits<int>::min();
        constexpr int High = std::numeric_limits<int>::max();
        const int low = ini.ReadInteger(key.Section, key.Name, Low);
        // The same two-read test, with int's extremes as fallbacks.
        if (low != ini.ReadInteger(key.Section, key.Name, High)) {
            error = where + "not a whole number";
            return false;
        }
        value = low;
    }
    // Written as a negated range test, so a NaN value also fails.
    if (key.Kind != EKind::Bool && !(value >= key.Min && value <= key.Max)) {
        // For example, "outside 0 to 8".
        error = where + "outside " + Shortest(key.Min, '.') + " to " + Shortest(key.Max, '.');
        return false;
    }
    key.Set(d, value);
    return true;
}

// The file's text as an INI file, or an error when it cannot be one.
bool IniOfText(std::string_view bytes, settings::IniFile& ini, std::string& error) {
    if (bytes.size() > MaxFileBytes) {
        error = "too large to be a configuration file";
        return false;
    }
    // A NUL byte marks the text as binary, and it is refused before it is parsed.
    if (bytes.find('\0') != std::string_view::npos) {
        error = "not a configuration file (it holds binary data)";
        return false;
    }
    ini.LoadText(bytes);
    return true;
}

bool ReadKeys(const settings::IniFile& ini, const std::vector<TKey>& keys, TZefroData& d,
              std::string& error) {
    // Stops at the first failing key; the keys before it are already set in d, which the callers
    // pass as a copy.
    for (const TKey& key : keys)
        if (!ReadKey(ini, key, d, error)) return false;
    return true;
}

}  // namespace

std::string ConfigFileText(std::string_view existing, const TZefroData& d, const TConfigFileInfo& info) {
    settings::IniFile ini;
    // Existing text containing a NUL is ignored completely, and the file is built from scratch.
    if (existing.find('\0') == std::string_view::npos) ini.LoadText(existing);
    // Erasing first drops stale keys from these sections and leaves every other section as it was.
    for (const char* section : {"Info", "Config", "Model"}) ini.EraseSection(section);
    ini.WriteString("Info", "SaveDate", info.SaveDate);
    ini.WriteString("Info", "Ver", VersionText(d.Version));
    ini.WriteString("Info", "CompTime", d.CompileTime);
    ini.WriteString("Info", "CompDate", d.CompileDate);
    ini.WriteString("Info", "SoftVer", info.SoftVer);
    for (const TKey& key : ConfigKeys()) WriteKey(ini, key, d, info.DecimalSeparator);
    for (const TKey& key : ModelKeys(false)) WriteKey(ini, key, d, info.DecimalSeparator);
    return ini.Text();
}

bool SaveConfigFile(const std::filesystem::path& path, const TZefroData& d, const TConfigFileInfo& info,
                    std::string* error) {
    std::string existing;
    std::error_code ec;
    // A missing file, or an error checking for one, leaves the existing text empty.
    if (std::filesystem::exists(path, ec)) {
        std::string readError;
        // An existing file that cannot be read or is too large stops the save, so it is not
        // overwritten.
        if (!ReadSmallFile(path, "a configuration file", existing, readError)) {
            if (error) *error = readError;
            return false;
        }
    }
    return settings::WriteFileAtomically(path, ConfigFileText(existing, d, info), error);
}

TFileRead ReadConfigText(std::string_view bytes, TZefroData& d) {
    TFileRead result;
    settings::IniFile ini;
    if (!IniOfText(bytes, ini, result.Error)) return result;
    // Either section is enough; the keys missing from the file take their defaults.
    if (!ini.SectionExists("Config") && !ini.SectionExists("Model")) {
        result.Error = "not a configuration file (no [Config] or [Model] section)";
        return result;
    }
    // Keys are read into a copy so that a failure midway leaves d unchanged.
    TZefroData read = d;
    if (!ReadKeys(ini, ConfigKeys(), read, result.Error) ||
        !ReadKeys(ini, ModelKeys(false), read, result.Error))
        return result;
    d = read;
    result.Ok = true;
    return result;
}

TFileRead ReadConfigFile(const std::filesystem::path& path, TZefroData& d) {
    TFileRead result;
    std::string bytes;
    if (!ReadSmallFile(path, "a configuration file", bytes, result.Error)) return result;
    result = ReadConfigText(bytes, d);
    if (!result.Ok) result.Error = path.string() + ": " + result.Error;
    return result;
}

TFileRead ReadModelText(std::string_view bytes, TModel& model) {
    TFileRead result;
    settings::IniFile ini;
    if (!IniOfText(bytes, ini, result.Error)) return result;
    if (!ini.SectionExists("Model")) {
        result.Error = "no [Model] section";
        return result;
    }
    TZefroData read;
    // A default TZefroData receives only the model keys, with zero defaults, before ModelOf
    // extracts the model.
    if (!ReadKeys(ini, ModelKeys(true), read, result.Error)) return result;
    model = ModelOf(read);
    result.Ok = true;
    return result;
}

TFileRead ReadModelFile(const std::filesystem::path& path, TModel& model) {
    TFileRead result;
    std::string bytes;
    if (!ReadSmallFile(path, "a configuration file", bytes, result.Error)) return result;
    result = ReadModelText(bytes, model);
    if (!result.Ok) result.Error = path.string() + ": " + result.Error;
    return result;
}

// ---- Oscilloscope recording

std::string ScopeHeaderLine() {
    // Twelve columns, in the order ScopeSampleLine writes them.
    return "I\tTime\tTb\tTg\tPsys\tPcol\tTempG\tTempR\tRPM\tVoltage\tLambdaV\tSysState\r\n";
}

std::string ScopeSampleLine(int number, const TScopeSample& s) {
    std::string line = std::to_string(number);
    // Seven columns with two decimals each, then RPM with none, then battery and lambda with two,
    // then the integer fuel state.
    for (double v : {s.Time, s.PetrolMs, s.GasMs, s.SysPressure, s.Collector, s.GasTemp, s.ReducerTemp})
        line += "\t" + Fixed(v, 2);
    line += "\t" + Fixed(s.Rpm, 0);
    line += "\t" + Fixed(s.Battery, 2);
    line += "\t" + Fixed(s.LambdaV, 2);
    line += "\t" + std::to_string(s.FuelState);
    return line + "\r\n";
}

bool AppendScopeSamples(const std::filesystem::path& path, std::span<const TScopeSample> samples,
                        int firstNumber, std::string* error) {
    // Binary append mode writes "\r\n" unchanged and adds to any existing data.
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file) {
        if (error) *error = "cannot open " + path.string() + " for writing";
        return false;
    }
    std::string text;
    // Appending starts at the end: the file is empty when nothing lies before it.
    file.seekp(0, std::ios::end);
    // Position 0 at the end means the file is empty, so the header is written only once per file.
    if (file.tellp() == std::streampos(0)) text = ScopeHeaderLine();
    for (size_t i = 0; i < samples.size(); ++i)
        text += ScopeSampleLine(firstNumber + static_cast<int>(i), samples[i]);
    // All lines go out in a single write.
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // Checked after close, so a failure to flush on close is also reported.
    if (!file) {
        if (error) *error = "cannot write to " + path.string();
        return false;
    }
    return true;
}

}  // namespace oxel
