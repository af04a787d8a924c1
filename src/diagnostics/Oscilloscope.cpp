/*
 * Turns a tick's controller record into an oscilloscope sample, keeps samples in a fixed ring of
 * 501 columns with each trace's pixel row computed beside them, and writes sweeps out as
 * tab-separated text. A sample enters the ring through Put at the current index. Advance then
 * moves the index on and reports when a sweep is complete. Rows depend on the strip height, so a
 * new height needs Recompute over every column. TOscRecording holds one open file and adds the
 * header only at its start.
 */
#include "diagnostics/Oscilloscope.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "protocol/ZefroData.h"
#include "protocol/readings/Conversions.h"

namespace diagnostics {
namespace {

// The SwitchState value for running on gas; it sets GasFlag and decides whether Tg is taken.
constexpr uint8_t kOnGas = 5;
// The record's time arrays are read from index 1, so entries 1 to 8 fill positions 0 to 7 here.
constexpr int kCylinders = 8;

// clang-format off
constexpr std::array<TOscTrace, TrCount> kTraces = {{
    {TrTb,      0, 0x0000FF, 0, 35,   &OscSample::Tb},
    {TrTg,      0, 0x008000, 0, 35,   &OscSample::Tg},
    {TrPsys,    1, 0x808000, 0, 3,    &OscSample::Psys},
    {TrPcol,    1, 0x800080, 0, 3,    &OscSample::Pcol},
    {TrTempG,   2, 0xFF00FF, 0, 100,  &OscSample::TempG},
    {TrTempR,   2, 0xFF0000, 0, 100,  &OscSample::TempR},
    {TrRPM,     3, 0x800000, 0, 8000, &OscSample::RPM},
    {TrLambda,  3, 0x0066DD, 0, 5,    &OscSample::Lambda},
    {TrVoltage, 3, 0x0066DD, 0, 20,   &OscSample::Voltage},
}};
// clang-format on

void AppendFixed(std::string& out, double value, int decimals) {
    char buffer[64];
    // to_chars does not use the locale, so the decimal point is always '.' (1.5 with 2 decimals
    // gives "1.50").
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, r.ptr);
}

void AppendInt(std::string& out, long value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

// Pads only 0 to 9 with a leading zero: 7 gives "07", 12 gives "12".
std::string TwoDigits(int value) {
    std::string text;
    if (value >= 0 && value < 10) text += '0';
    AppendInt(text, value);
    return text;
}

}  // namespace

const std::array<TOscTrace, TrCount>& OscTraces() { return kTraces; }

int OscValueToY(int height, double value, double min, double max) {
    // An empty or inverted range puts the value on the bottom row. Otherwise, with height 100,
    // value 1.5 and range 0 to 3, the row is 100 - 1.5 x 100 / 3 = 50.
    if (max <= min) return height;
    const double v = std::clamp(value, min, max);
    return static_cast<int>(std::lround(height - (v - min) * height / (max - min)));
}

OscSample SampleFromRecord(const TZefroData& d, const TOscTickValues& values, int selection, double seconds) {
    std::array<uint32_t, kCylinders> petrol{};
    std::array<uint32_t, kCylinders> gas{};
    for (int k = 0; k < kCylinders; ++k) {
        petrol[static_cast<size_t>(k)] = d.PetrolTime[k + 1];
        // Predicted from the model when configuration byte 24 says so; a negative time is 0.
        gas[static_cast<size_t>(k)] =
            values.ComputedGas
                ? static_cast<uint32_t>(std::clamp<int64_t>(
                      readings::ComputedGasTime(d.PetrolTime[k + 1], d.Mult, d.Offset), 0, UINT32_MAX))
                : d.GasTime[k + 1];
    }
    OscSample s;
    s.Tb = readings::SelectedTimeMs(petrol, d.InjSW, selection);
    s.SysState = d.SwitchState;
    s.GasFlag = d.SwitchState == kOnGas ? -1 : 0;
    // Off gas the gas time is 0 even when the controller reports one, so the Tg trace lies on its
    // minimum.
    s.Tg = s.GasFlag != 0 ? readings::SelectedTimeMs(gas, d.InjSW, selection) : 0.0;
    s.Psys = readings::SystemPressure(d.PsysRaw, d.PressureSensorType, values.Value13, values.Value15);
    s.Pcol = readings::ManifoldPressure(d.PcolRaw, d.PressureSensorType);
    s.TempG = readings::Temperature(d.TgasRaw);
    s.TempR = readings::Temperature(d.TredRaw);
    s.RPM = readings::RpmFromWord(d.RpmWord);
    s.Lambda = readings::LambdaVoltage(d.LambdaRaw, d.LambdaType);
    s.Voltage = readings::SupplyVoltage(d.SupplyRaw);
    s.Time = seconds;
    return s;
}

// ---------------------------------------------------------------- the ring

void TOscBuffer::Reset(int height) {
    // The samples are zeroed before Recompute so that the rows describe the zero samples.
    samples_.fill(OscSample{});
    Recompute(height, false);
    index_ = 0;
}

void TOscBuffer::SetIndex(int index, int paintWidth) {
    // paintWidth is first limited to 0..500, so the index stays inside the ring: index 600 with
    // paintWidth 453 gives 453.
    index_ = std::clamp(index, 0, std::clamp(paintWidth, 0, OscBufferSize - 1));
}

void TOscBuffer::Put(const OscSample& sample, int height) {
    samples_[static_cast<size_t>(index_)] = sample;
    ComputeRows(index_, height, false);
}

bool TOscBuffer::Advance(int sweepLength) {
    // The sweep is at least 1, so the modulo never divides by zero. With sweep 454, index 453
    // becomes 454, completes the sweep and wraps to 0.
    const int sweep = std::clamp(sweepLength, 1, OscBufferSize);
    ++index_;
    const bool complete = index_ >= sweep;
    index_ %= sweep;
    return complete;
}

void TOscBuffer::Recompute(int height, bool fullTemperatureRange) {
    for (int column = 0; column < OscBufferSize; ++column) ComputeRows(column, height, fullTemperatureRange);
}

void TOscBuffer::Load(std::span<const OscSample> samples, int height) {
    samples_.fill(OscSample{});
    index_ = 0;
    // Samples beyond the ring's 501 columns are dropped.
    const size_t n = std::min(samples.size(), samples_.size());
    std::copy_n(samples.begin(), n, samples_.begin());
    Recompute(height, false);
}

void TOscBuffer::ComputeRows(int column, int height, bool fullTemperatureRange) {
    const OscSample& s = samples_[static_cast<size_t>(column)];
    for (const TOscTrace& t : kTraces) {
        double min = t.Min;
        double max = t.Max;
        if (fullTemperatureRange && (t.Trace == TrTempG || t.Trace == TrTempR)) {
            // The temperature table runs from hottest at 0 to coldest at 255, so these two entries
            // bound every converted temperature.
            min = readings::Temperature(255);  // the coldest entry
            max = readings::Temperature(0);    // the hottest
        }
        rows_[t.Trace][static_cast<size_t>(column)] = OscValueToY(height, s.*t.Field, min, max);
    }
}

// ---------------------------------------------------------------- the recording

std::string OscRecordingName(int year, int month, int day, int hour, int minute, int second) {
    std::string name = "data_";
    AppendInt(name, year);
    // The year is written as it is; the other parts are two digits (month 3 gives "03").
    name += TwoDigits(month) + TwoDigits(day) + "_" + TwoDigits(hour) + TwoDigits(minute) + TwoDigits(second);
    return name + ".dat";
}

std::string OscHeaderLine() {
    return "I\tTime\tTb\tTg\tPsys\tPcol\tTempG\tTempR\tRPM\tVoltage\tLambdaV\tSysState\r\n";
}

std::string OscSampleLine(int column, const OscSample& s) {
    std::string line;
    AppendInt(line, column + 1);
    for (const double v : {s.Time, s.Tb, s.Tg, s.Psys, s.Pcol, s.TempG, s.TempR}) {
        line += '\t';
        AppendFixed(line, v, 2);
    }
    line += '\t';
    AppendFixed(line, s.RPM, 0);
    for (const double v : {s.Voltage, s.Lambda}) {
        line += '\t';
        AppendFixed(line, v, 2);
    }
    line += '\t';
    AppendInt(line, s.SysState);
    return line + "\r\n";
}

std::string OscSweepLines(std::span<const OscSample> samples, int sweepLength) {
    const int sweep = std::clamp(sweepLength, 0, static_cast<int>(samples.size()));
    if (sweep == 0) return {};
    int last = 0;
    // The last column is the one with the largest Time, taking the later column on a tie: Times
    // 10, 11, 12, 5 write columns 0 to 2 only.
    for (int column = 1; column < sweep; ++column)
        if (samples[static_cast<size_t>(column)].Time >= samples[static_cast<size_t>(last)].Time)
            last = column;
    std::string text;
    for (int column = 0; column <= last; ++column)
        text += OscSampleLine(column, samples[static_cast<size_t>(column)]);
    return text;
}

bool TOscRecording::Create(const std::string& path) {
    // Any file already open is closed first, so the object holds at most one handle.
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    path_ = path;
    size_ = 0;
    return true;
}

bool TOscRecording::AppendSweep(std::span<const OscSample> samples, int sweepLength) {
    if (file_ == nullptr) return false;
    // size_ counts only the bytes this object wrote since Create, so only the first append after
    // Create starts with the header.
    std::string text = size_ < 2 ? OscHeaderLine() : std::string();
    text += OscSweepLines(samples, sweepLength);
    const size_t written = std::fwrite(text.data(), 1, text.size(), file_);
    // size_ grows by what was written even on a short write, so a later append will not repeat the
    // header.
    size_ += static_cast<long>(written);
    const bool flushed = std::fflush(file_) == 0;
    // A short write or a failed flush both give false, and the file stays open.
    return written == text.size() && flushed;
}

void TOscRecording::Close() {
    if (file_ != nullptr) std::fclose(file_);
    // Resetting to null makes a second Close, as the destructor does after an explicit one, do
    // nothing.
    file_ = nullptr;
}

}  // namespace diagnostics
