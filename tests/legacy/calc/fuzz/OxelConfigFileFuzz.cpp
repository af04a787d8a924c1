// Fuzz target over Oxel's configuration-file reader. The input is a ".ddf" file, read whole and for
// its model alone. Whatever the bytes: no crash; a refused file names its problem and leaves the
// record (or the model) as it was; a file that reads, saved into its own content as the program
// saves over an existing file, reads back to the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "legacy/calc/OxelFiles.h"

namespace {

using oxel::TZefroData;

void Check(bool condition) {
    if (!condition) std::abort();
}

// A record whose values all differ from the file's defaults.
TZefroData Base() {
    TZefroData d;
    d.Version = 0x13;
    d.SwitchRpm = 9348;
    d.SwitchTemp = 88;
    d.InjCount = 6;
    d.Channels = 8;
    d.RpmSource = 2;
    d.LevelSensor = 3;
    d.Cng = true;
    d.LowPressThreshold = 57;
    d.PreinjectionLevel = 52;
    d.Mult = 1.25;
    d.Offset = -0.5;
    d.P = {4, 9, 13, 18};
    d.E = {-5, 0, 10, 25};
    return d;
}

const oxel::TConfigFileInfo Info{"13.12.2026 21:40:00", "1.3.0.0", ','};

// Every value the file carries, as the file writes it.
std::string Values(const TZefroData& d) { return oxel::ConfigFileText("", d, Info); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TZefroData base = Base();

    TZefroData d = base;
    const oxel::TFileRead read = oxel::ReadConfigText(bytes, d);
    if (!read.Ok) {
        Check(!read.Error.empty() && Values(d) == Values(base));
    } else {
        Check(read.Error.empty());
        const std::string saved = oxel::ConfigFileText(bytes, d, Info);
        TZefroData again = base;
        Check(oxel::ReadConfigText(saved, again).Ok && Values(again) == Values(d));
    }

    const oxel::TModel before{1.5, 0.5, {1, 2, 3, 4}, {5, 6, 7, 8}};
    oxel::TModel model = before;
    const oxel::TFileRead modelRead = oxel::ReadModelText(bytes, model);
    Check(modelRead.Ok ? modelRead.Error.empty() : !modelRead.Error.empty() && model == before);
    // Both reads take the same values; the model read fills missing keys with 0 instead.
    if (read.Ok && modelRead.Ok) {
        Check(model.Mult == d.Mult || model.Mult == 0);
        Check(model.Offset == d.Offset || model.Offset == 0);
        for (size_t k = 0; k < 4; ++k)
            Check((model.P[k] == d.P[k] || model.P[k] == 0) && model.E[k] == d.E[k]);
    }
    return 0;
}
