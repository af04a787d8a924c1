// Fuzz target over the configuration-file reader. The input is a settings file, loaded for a
// family 15 controller, for family 30 controllers of revisions C and F and by the model-only load.
// Whatever the bytes: no crash; a refused file names its problem; a file that loads, saved into
// its own content (as the program saves over an existing file), loads back to the same values and
// saves again to the same content.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/ConfigFile.h"
#include "settings/IniFile.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

TZefroData Controller(uint8_t firmware, const char* revision) {
    TZefroData d;
    d.FirmwareVersion = firmware;
    d.RevisionLetter = revision;
    d.IdentByte4 = 19;
    d.BuildSuffix = 255;
    return d;
}

std::string SavedInto(std::string_view content, const TZefroData& record) {
    settings::IniFile ini;
    ini.LoadText(content);
    config::SaveConfigFile(ini, record, {"12:00:00", "Jan 01 2026", "3.0.3.3", "01.01.2026 12:00:00"}, ',');
    return ini.Text();
}

// The same sections with the same keys and values; the order of the sections may change, as a
// section the program writes anew moves behind those it keeps.
bool SameContent(const std::string& a, const std::string& b) {
    settings::IniFile x, y;
    x.LoadText(a);
    y.LoadText(b);
    if (x.Sections().size() != y.Sections().size()) return false;
    for (const auto& section : x.Sections()) {
        if (x.Keys(section) != y.Keys(section)) return false;
        for (const auto& key : x.Keys(section))
            if (x.ReadString(section, key, "") != y.ReadString(section, key, "")) return false;
    }
    return true;
}

void RoundTrip(std::string_view bytes, const TZefroData& controller, bool modelOnly) {
    const config::TFileLayout layout = config::LayoutOf(controller);
    const config::TConfigFileLoad load = config::LoadConfigFile(bytes, layout, controller, modelOnly);
    if (!load.Ok) {
        Check(!load.Problem.What.empty());
        Check(!load.WrongFamily || load.Problem.Key == "Ver");
        return;
    }
    Check(!load.WrongFamily && load.Problem.What.empty());
    const std::string saved = SavedInto(bytes, load.Record);
    const config::TConfigFileLoad again = config::LoadConfigFile(saved, layout, controller, modelOnly);
    Check(again.Ok);
    Check(config::FileDifferences(load.Record, again.Record, layout, '.').empty());
    Check(again.Record.InjMask == load.Record.InjMask && again.Record.RPMCorType == load.Record.RPMCorType);
    Check(SameContent(SavedInto(saved, again.Record), saved));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RoundTrip(bytes, Controller(0x15, "E"), false);
    RoundTrip(bytes, Controller(0x30, "C"), false);
    RoundTrip(bytes, Controller(0x30, "F"), false);
    RoundTrip(bytes, Controller(0x30, "F"), true);
    return 0;
}
