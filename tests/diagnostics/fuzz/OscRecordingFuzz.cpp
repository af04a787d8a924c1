// Fuzz target over the oscilloscope recording reader. Whatever the bytes: no crash; a refused file
// has no sweeps (and skipped rows only when none parsed); a file that loads has sweeps of 1 to 501
// samples within the sample limit, readings within +-1e9 and the gas flag its state gives; written
// again as the oscilloscope writes a recording, it reads back to the same sweeps within the file's
// two decimals (whole revolutions), and a second writing gives the very same bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "diagnostics/OscRecordingReader.h"
#include "diagnostics/Oscilloscope.h"

namespace {

namespace dg = diagnostics;

void Check(bool condition) {
    if (!condition) std::abort();
}

// The fields the file holds, as numbers, with what writing them may change.
struct TField {
    double dg::OscSample::*Value;
    double Tolerance;
};
constexpr TField kFields[] = {
    {&dg::OscSample::Time, 0.005},   {&dg::OscSample::Tb, 0.005},   {&dg::OscSample::Tg, 0.005},
    {&dg::OscSample::Psys, 0.005},   {&dg::OscSample::Pcol, 0.005}, {&dg::OscSample::TempG, 0.005},
    {&dg::OscSample::TempR, 0.005},  {&dg::OscSample::RPM, 0.5},    {&dg::OscSample::Voltage, 0.005},
    {&dg::OscSample::Lambda, 0.005},
};

std::string Written(const dg::TOscRecordingLoad& load) {
    std::string text = dg::OscHeaderLine();
    for (const auto& sweep : load.Sweeps)
        for (size_t column = 0; column < sweep.size(); ++column)
            text += dg::OscSampleLine(static_cast<int>(column), sweep[column]);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const dg::TOscRecordingLoad load = dg::ReadOscRecording(bytes);
    Check(load.SkippedRows >= 0 && (load.SkippedRows > 0) == (load.FirstSkippedLine > 0));
    if (!load.Ok()) {
        Check(load.Sweeps.empty());
        Check(load.SkippedRows == 0 || load.Refusal == dg::EOscRecordingRefusal::NoSamples);
        return 0;
    }
    Check(!load.Sweeps.empty());
    size_t samples = 0;
    for (const auto& sweep : load.Sweeps) {
        Check(!sweep.empty() && sweep.size() <= static_cast<size_t>(dg::OscRecordingColumns));
        samples += sweep.size();
        for (const dg::OscSample& s : sweep) {
            for (const TField& field : kFields) Check(std::fabs(s.*field.Value) <= 1e9);
            Check(s.GasFlag == (s.SysState == 5 ? -1 : 0));
        }
    }
    Check(samples <= dg::OscRecordingMaxSamples);

    const std::string text = Written(load);
    if (text.size() > dg::OscRecordingMaxBytes) return 0;
    const dg::TOscRecordingLoad again = dg::ReadOscRecording(text);
    Check(again.Ok() && again.SkippedRows == 0 && again.Sweeps.size() == load.Sweeps.size());
    for (size_t i = 0; i < load.Sweeps.size(); ++i) {
        Check(again.Sweeps[i].size() == load.Sweeps[i].size());
        for (size_t column = 0; column < load.Sweeps[i].size(); ++column) {
            const dg::OscSample& first = load.Sweeps[i][column];
            const dg::OscSample& second = again.Sweeps[i][column];
            for (const TField& field : kFields)
                Check(std::fabs(first.*field.Value - second.*field.Value) <= field.Tolerance + 1e-6);
            Check(first.SysState == second.SysState && first.GasFlag == second.GasFlag);
        }
    }
    Check(Written(again) == text);
    return 0;
}
