/*
 * Turns state-file text into ordered section/key/value entries, and then applies them to a
 * ControllerState and EngineOptions. ParseStateText splits the lines and picks the [controller]
 * firmware, switch_firmware, revision and cylinders out first, because they choose the factory
 * state the other entries go onto. ApplyState then walks the entries in file order through
 * Applier, which dispatches on the section to one method per section. The first entry that cannot
 * be used stops the walk with its line number, and entries before it stay applied. A [freeze]
 * section without a group is rejected only after all entries have been seen.
 */
#include "StateFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "TroubleCodes.h"
#include "engine/Sensors.h"

namespace sim {
namespace {

// Spaces, tabs and carriage returns are stripped, so files with CRLF line ends read the same; a
// blank-only string becomes empty.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Base 0 lets strtol take decimal, 0x hexadecimal and leading-zero octal, so "010" reads as 8. The
// whole text must be consumed, so "12abc" fails. Empty text is refused first, since strtol would
// stop at once and the end check alone would pass it.
bool Number(const std::string& text, long& out, int base = 0) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, base);
    return *end == '\0';
}

// A list of numbers separated by blanks or commas.
bool Numbers(const std::string& text, std::vector<long>& out, int base = 0) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', ' ');
    std::istringstream in(t);
    std::string token;
    while (in >> token) {
        long v = 0;
        if (!Number(token, v, base)) return false;
        out.push_back(v);
    }
    return true;
}

// Words separated by blanks or commas.
std::vector<std::string> Tokens(const std::string& text) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', ' ');
    std::istringstream in(t);
    std::vector<std::string> out;
    for (std::string token; in >> token;) out.push_back(token);
    return out;
}

// The count must equal the array size exactly. Each value is narrowed by static_cast, so 300
// stored into a uint8_t becomes 44.
template <typename Array>
bool Fill(Array& target, const std::vector<long>& values) {
    if (values.size() != target.size()) return false;
    for (size_t i = 0; i < values.size(); ++i) target[i] = static_cast<typename Array::value_type>(values[i]);
    return true;
}

// Takes up to 20 X Y pairs, and an odd count is refused. The whole array is reset first, so six
// numbers set points 0..2 and leave points 3..19 at default.
bool Points(std::array<ModelPoint, 20>& points, const std::vector<long>& v) {
    if (v.size() > 40 || v.size() % 2) return false;
    points.fill({});
    for (size_t i = 0; i < v.size() / 2; ++i)
        points[i] = {static_cast<uint16_t>(v[2 * i]), static_cast<uint16_t>(v[2 * i + 1])};
    return true;
}

// Holds references to the two targets. Error carries a detail from the Parse helpers for the
// message, and the freeze fields track [freeze] entries across calls.
struct Applier {
    ControllerState& S;
    EngineOptions& E;
    std::string Error;

    bool Indexed(const StateEntry& e) {
        long index = 0, value = 0;
        // The key is an index from 0 to 255, and the value is cut to the element width of the
        // array named by the section.
        if (!Number(e.Key, index) || index < 0 || index > 255 || !Number(e.Value, value)) return false;
        const auto i = static_cast<size_t>(index);
        // Any section that Apply does not route elsewhere arrives here. An unknown section name
        // falls to the final else, so a misspelt section fails with its line.
        if (e.Section == "bytes")
            S.ByteParams[i] = static_cast<uint8_t>(value);
        else if (e.Section == "words")
            S.WordParams[i] = static_cast<uint16_t>(value);
        else if (e.Section == "readonly")
            S.ReadOnly[i] = static_cast<uint16_t>(value);
        else if (e.Section == "cal")
            S.CalParams[i] = static_cast<uint16_t>(value);
        else if (e.Section == "ident" && i < S.Ident.size())
            S.Ident[i] = static_cast<uint8_t>(value);
        else
            return false;
        return true;
    }

    bool Controller(const std::string& key, const std::string& value) {
        long v = 0;
        std::vector<long> list;
        // Any nonzero locked value stores 0x0F, and zero stores 0xF0.
        if (key == "locked" && Number(value, v))
            S.LockState = v ? 0x0F : 0xF0;
        else if (key == "lock_code" && Number(value, v))
            S.LockCode = static_cast<uint32_t>(v);
        else if (key == "channels" && Number(value, v) && (v == 4 || v == 6 || v == 8)) {
            // Only 4, 6 or 8 channels are accepted. ReadOnly[28] gets channels/2-1, so 4 gives 1,
            // 6 gives 2 and 8 gives 3.
            S.Channels = static_cast<uint8_t>(v);
            S.ReadOnly[28] = static_cast<uint16_t>(v / 2 - 1);
        } else if (key == "compile_time")
            S.CompileTime = value;
        else if (key == "compile_date")
            S.CompileDate = value;
        else if (key == "bootloader" && Numbers(value, list) && Fill(S.BootloaderVersion, list)) {
        } else if (key == "in_bootloader" && Number(value, v))
            S.InBootloader = v != 0;
        else
            return false;
        return true;
    }

    // Every [config] key needs a number. Keys arrive lower-cased from Apply, so the dump's
    // "InjMask" matches "injmask".
    bool Config(const std::string& key, const std::string& value) {
        long v = 0;
        if (!Number(value, v)) return false;
        if (key == "t")
            S.SwitchTemp = static_cast<uint8_t>(v);
        else if (key == "rpm")
            S.SwitchRpm = static_cast<uint16_t>(v);
        else if (key == "injmask")
            S.InjMask = static_cast<uint8_t>(v);
        else if (key == "flags")
            S.BaseFlags = static_cast<uint8_t>(v);
        else if (key == "flagscspare")
            S.FlagsCSpare = static_cast<uint8_t>(v);
        else if (key == "captie")
            S.CapTie = v != 0;
        else
            return false;
        return true;
    }

    bool Model(const std::string& key, const std::string& value) {
        std::vector<long> v;
        if (!Numbers(value, v)) return false;
        // points and template take any even count up to 40 numbers, while idle needs exactly the
        // array's size.
        if (key == "points") return Points(S.ModelPoints, v);
        if (key == "template") return Points(S.TemplatePoints, v);
        if (key == "idle") return Fill(S.IdlePoints, v);
        return false;
    }

    bool Corrections(const std::string& key, const std::string& value) {
        // The index of a name is the index of its correction table, in the same order DumpSettings
        // writes them.
        static const char* const Keys[] = {"pressure", "manifold", "gastemp", "rpm"};
        std::vector<long> v;
        for (size_t t = 0; t < CorrTableCount; ++t)
            if (key == Keys[t]) return Numbers(value, v) && Fill(S.Corrections[t], v);
        return false;
    }

    bool Injectors(const std::string& key, const std::string& value) {
        std::vector<long> v;
        if (!Numbers(value, v)) return false;
        if (key == "table") return Fill(S.GasInjectorTable, v);
        if (key == "profile") return Fill(S.InjectorProfile, v);
        return false;
    }

    bool StoredMap(const std::string& key, const std::string& value) {
        std::vector<long> v;
        const int table = key == "petrol" ? 0 : key == "gas" ? 1 : -1;
        // Exactly 120 numbers fill 40 rows of three. Value i goes to row i/3 and column i%3, so
        // value 7 lands in row 2, column 1.
        if (table < 0 || !Numbers(value, v) || v.size() != 120) return false;
        for (size_t i = 0; i < 120; ++i)
            S.StoredMap[static_cast<size_t>(table)][i / 3][i % 3] = static_cast<uint16_t>(v[i]);
        return true;
    }

    bool Memory(const std::string& key, const std::string& value) {
        long address = 0;
        std::vector<long> bytes;
        // The key is the start address, in decimal or 0x form, while the bytes are always parsed
        // in base 16, so "10" is 16. The whole run must fit inside Memory, or nothing is written.
        if (!Number(key, address) || address < 0 || !Numbers(value, bytes, 16)) return false;
        if (static_cast<size_t>(address) + bytes.size() > S.Memory.size()) return false;
        for (size_t i = 0; i < bytes.size(); ++i)
            S.Memory[static_cast<size_t>(address) + i] = static_cast<uint8_t>(bytes[i]);
        return true;
    }

    bool Trouble(const std::string& key, const std::string& value) {
        std::vector<long> v;
        // codes replaces every code byte and must list exactly as many hexadecimal bytes as
        // TroubleCodes holds.
        if (key == "codes") return Numbers(value, v, 16) && Fill(S.TroubleCodes, v);
        if (key != "active" && key != "stored") return false;
        std::vector<TroubleCode> codes;
        // All tokens are parsed before any bit is set, so one bad code leaves the bytes untouched.
        // Both active and stored only add bits and never clear ones already set.
        for (const std::string& token : Tokens(value)) {
            const auto code = ParseTroubleCode(token);
            if (!code) return false;
            codes.push_back(*code);
        }
        for (const TroubleCode code : codes)
            key == "active" ? SetActiveCode(S, code, true) : SetStoredCode(S, code);
        return true;
    }

    // The freeze frame by its items; a frame needs its group.
    bool Freeze(const StateEntry& e, const std::string& key) {
        // Negative values are refused for every key. The first [freeze] line is remembered so
        // ApplyState can point at it when no group follows.
        long v = 0;
        if (!Number(e.Value, v) || v < 0) return false;
        if (!FreezeLine) FreezeLine = e.Line;
        // group 1..255 is stored as 0..254, so a given group never reads as NoFreezeFrame. bit b
        // sets the mask to the single bit 1<<(b-1), so bit 3 gives 0x04. rpm is converted by
        // sensors::RpmWord into the first item's word, the one the period key also writes.
        if (key == "group" && v >= 1 && v <= 255) {
            S.Memory[FreezeGroup] = static_cast<uint8_t>(v - 1);
            FreezeGroupGiven = true;
        } else if (key == "bit" && v >= 1 && v <= 8)
            S.Memory[FreezeMask] = static_cast<uint8_t>(1u << (v - 1));
        else if (key == "mask" && v <= 255)
            S.Memory[FreezeMask] = static_cast<uint8_t>(v);
        else if (key == "rpm" && v <= 100000)
            S.SetMemWord(FreezeItems[0].Address, sensors::RpmWord(static_cast<double>(v)));
        else {
            for (const FreezeItem& item : FreezeItems) {
                if (key != item.Key) continue;
                // The limit follows the item's width, 0xFFFF for words and 0xFF for bytes.
                if (v > (item.Word ? 0xFFFF : 0xFF)) return false;
                SetFreezeValue(S, item, static_cast<uint16_t>(v));
                return true;
            }
            return false;
        }
        return true;
    }
    // Line of the first [freeze] entry. Together with FreezeGroupGiven, it lets ApplyState reject
    // a frame whose group never came, wherever later in the file that group might have appeared.
    std::optional<int> FreezeLine;
    bool FreezeGroupGiven = false;

    bool Engine(const std::string& key, const std::string& value) {
        long v = 0;
        const std::string name = Lower(value);
        // Names are matched against the lower-cased value, so mode and autocal_fail names ignore
        // case; numbers use the value as written.
        if (key == "mode") {
            if (name == "off")
                E.Mode = EngineMode::Off;
            else if (name == "idle")
                E.Mode = EngineMode::Idle;
            else if (name == "drive")
                E.Mode = EngineMode::Drive;
            else
                return false;
        } else if (key == "warm" && Number(value, v))
            E.Warm = v != 0;
        else if (key == "ambient" && Number(value, v))
            E.AmbientC = static_cast<double>(v);
        else if (key == "injection" && Number(value, v) && v >= 0 && v <= 3)
            E.InjectionSystem = static_cast<uint8_t>(v);
        else if (key == "other_injection" && Number(value, v) && v >= 0 && v <= 3)
            E.OtherInjection = static_cast<uint8_t>(v);
        else if (key == "reducer_bar")
            E.ReducerBar = std::strtod(value.c_str(), nullptr);
        else if (key == "faults") {
            // Each fault is appended to any faults already set, so repeated faults lines add up.
            // If a token fails, the faults before it stay, and Error holds the parser's reason.
            for (const std::string& token : Tokens(name)) {
                const auto fault = ParseCarFault(token, Error);
                if (!fault) return false;
                E.CarFaults.push_back(*fault);
            }
        } else if (key == "injector_efficiency") {
            // On failure the parser leaves its reason in Error, which ApplyState appends to the
            // message.
            auto efficiency = ParseInjectorEfficiency(value, Error);
            if (!efficiency) return false;
            E.InjectorEfficiency = *efficiency;
        } else if (key == "injector_test_load") {
            // A result without a value refuses the entry, after the empty result has already been
            // stored.
            E.InjectorTestLoadMs = ParseInjectorTestLoad(value);
            if (!E.InjectorTestLoadMs) return false;
        } else if (key == "autocal_fail") {
            const auto failure = AutocalFailureNamed(name);
            if (!failure) return false;
            E.AutocalFail = *failure;
        } else
            return false;
        return true;
    }

    // Keys are compared lower-cased, while sections already arrive lower-cased from
    // ParseStateText. The four [controller] keys that ParseStateText consumed are accepted here
    // without doing anything.
    bool Apply(const StateEntry& e) {
        const std::string key = Lower(e.Key);
        const std::string& s = e.Section;
        if (s == "controller")
            return key == "firmware" || key == "switch_firmware" || key == "revision" || key == "cylinders" ||
                   Controller(key, e.Value);
        if (s == "config") return Config(key, e.Value);
        if (s == "model") return Model(key, e.Value);
        if (s == "corrections") return Corrections(key, e.Value);
        if (s == "injectors") return Injectors(key, e.Value);
        if (s == "storedmap") return StoredMap(key, e.Value);
        if (s == "memory") return Memory(key, e.Value);
        if (s == "trouble") return Trouble(key, e.Value);
        if (s == "freeze") return Freeze(e, key);
        if (s == "engine") return Engine(key, e.Value);
        // Every other section, such as bytes, words, readonly, cal or ident, is an indexed table.
        return Indexed(e);
    }
};

}  // namespace

// Lines before the first section header, and lines without "=", are errors. Keys and values keep
// their case in the entries, and only section names are lower-cased.
std::optional<StateText> ParseStateText(const std::string& text, std::string& error) {
    StateText out;
    std::istringstream in(text);
    std::string raw, section;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Everything from the first '#' or ';' is dropped, even inside a value, so "T = 5 ; note"
        // becomes "T = 5".
        const std::string line = Trim(raw.substr(0, raw.find_first_of("#;")));
        if (line.empty()) continue;
        // "[ Config ]" becomes the section "config".
        if (line.front() == '[' && line.back() == ']') {
            section = Lower(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos || section.empty()) {
            error = "line " + std::to_string(lineNo) + ": expected key = value under a [section]";
            return std::nullopt;
        }
        StateEntry e{section, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), lineNo};
        if (section == "controller") {
            const std::string key = Lower(e.Key);
            long v = 0;
            // Both firmware codes are always read as hexadecimal, so "1A" is 26, and must be
            // 1..255. revision must be one letter, and cylinders must be 4..8.
            if (key == "firmware" && Number(e.Value, v, 16) && v > 0 && v < 256)
                out.Firmware = static_cast<uint8_t>(v);
            else if (key == "switch_firmware" && Number(e.Value, v, 16) && v > 0 && v < 256)
                out.SwitchFirmware = static_cast<uint8_t>(v);
            else if (key == "revision" && e.Value.size() == 1 &&
                     std::isalpha(static_cast<unsigned char>(e.Value[0])))
                out.Revision = e.Value[0];
            else if (key == "cylinders" && Number(e.Value, v) && v >= 4 && v <= 8)
                out.Cylinders = static_cast<int>(v);
            else if (key == "firmware" || key == "switch_firmware" || key == "revision" ||
                     key == "cylinders") {
                // Only the four recognized keys fail here on a bad value. Other [controller] keys
                // are left for ApplyState to judge.
                error = "line " + std::to_string(lineNo) + ": bad " + key + " " + e.Value;
                return std::nullopt;
            }
        }
        // The four keys picked out above are kept too, and Apply skips them.
        out.Entries.push_back(std::move(e));
    }
    return out;
}

// Reads the whole file and then parses it, putting the path before any parse message.
std::optional<StateText> LoadStateFile(const std::string& path, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    auto parsed = ParseStateText(text.str(), error);
    if (!parsed) error = path + ": " + error;
    return parsed;
}

// Entries are applied in file order. The first failure returns false with state and engine already
// holding everything before it.
bool ApplyState(const StateText& text, ControllerState& state, EngineOptions& engine, std::string& error) {
    Applier a{state, engine, {}, {}, false};
    for (const auto& e : text.Entries) {
        if (!a.Apply(e)) {
            error = "line " + std::to_string(e.Line) + ": cannot use [" + e.Section + "] " + e.Key + " = " +
                    e.Value;
            // Adds the reason a Parse helper gave, when there is one.
            if (!a.Error.empty()) error += " (" + a.Error + ")";
            return false;
        }
    }
    // The group is checked only after all entries, so it may follow the other [freeze] items.
    if (a.FreezeLine && !a.FreezeGroupGiven) {
        error = "line " + std::to_string(*a.FreezeLine) + ": [freeze] needs the group of its code";
        return false;
    }
    return true;
}

}  // namespace sim
