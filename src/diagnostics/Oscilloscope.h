#pragma once
// The oscilloscope's data without Qt: one sample of the live readings per successful tick, kept in
// a ring of 501 columns with the pixel rows of its nine traces; the table of the four strips; the
// recording file "data_<time stamp>.dat" that gets every sweep as tab-separated lines.
//
// A sweep is as long as the strip panel is wide less 3 (454 samples with the standard 457-pixel
// panel): the write index runs over the sweep and wraps to column 0; columns beyond the sweep keep
// zeros and lie outside the strips.

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

struct TZefroData;

namespace diagnostics {

// One sample of the live readings, in engineering units.
struct OscSample {
    double Tb = 0;         // ms, petrol injection time (the injector selector's choice)
    double Tg = 0;         // ms, gas injection time, chosen the same way; 0 unless on gas
    double Psys = 0;       // bar, system (gas) pressure
    double Pcol = 0;       // bar, manifold pressure
    double TempG = 0;      // degrees C, gas temperature
    double TempR = 0;      // degrees C, reducer temperature
    double RPM = 0;        // 1/min
    double Lambda = 0;     // V, lambda probe (0 for lambda types other than 1 to 6)
    double Voltage = 0;    // V, supply voltage
    int32_t SysState = 0;  // SwitchState: 3 petrol, 4 waiting for gas, 5 gas
    int32_t GasFlag = 0;   // -1 when SysState is 5, else 0
    double Time = 0;       // s since the start of the measurement (time of day; negative past midnight)

    bool operator==(const OscSample&) const = default;
};

inline constexpr int OscBufferSize = 501;
// The strip panel's width less this is the sweep length; the paint area is one narrower still.
inline constexpr int OscPanelMargin = 3;
inline constexpr int OscStandardPanelWidth = 457;
inline constexpr int OscStandardSweep = OscStandardPanelWidth - OscPanelMargin;  // 454
// The columns of the time labels (samples 100, 200, 300 and 400).
inline constexpr std::array<int, 4> OscLabelColumns = {100, 200, 300, 400};

// The nine plotted signals, in the order of the trace arrays.
enum EOscTrace : uint8_t {
    TrTb,
    TrTg,
    TrPsys,
    TrPcol,
    TrTempG,
    TrTempR,
    TrRPM,
    TrLambda,
    TrVoltage,
    TrCount
};

// The fourth strip's second trace, as "Sonda Lambda" / "Napięcie zasilania" choose it.
enum class EOscChoice : int8_t { None = -1, Lambda = 0, Voltage = 1 };

struct TOscTrace {
    EOscTrace Trace;
    int Strip;       // 0 ... 3
    uint32_t Color;  // 0x00BBGGRR
    double Min;
    double Max;
    double OscSample::*Field;
};

// The strips' traces in drawing order (a strip's traces in the order they are drawn).
const std::array<TOscTrace, TrCount>& OscTraces();
inline constexpr int OscStripCount = 4;
inline constexpr uint32_t OscBackgroundPetrol = 0xFFFFFF;  // a sample with GasFlag 0
inline constexpr uint32_t OscBackgroundGas = 0xDDFFDD;     // GasFlag -1
inline constexpr uint32_t OscCursorRunning = 0xC0C0C0;
inline constexpr uint32_t OscCursorStopped = 0x808080;

// The pixel row of value in a strip height pixels high: the value clamped into [min, max], then
// round(height - (value - min) x height / (max - min)); max is row 0, min the row height.
int OscValueToY(int height, double value, double min, double max);

// What a tick reads for a sample besides the record.
struct TOscTickValues {
    bool ComputedGas = false;  // configuration byte 24 is 1: gas times predicted from the model
    uint16_t Value13 = 0;      // read-only values 13 and 15: system pressure of sensors other than 1
    uint16_t Value15 = 0;
};

// A sample from the record as a successful tick left it. selection: the readings page's injector
// choice (0 the mean over the active injectors, n cylinder n); seconds: Time.
OscSample SampleFromRecord(const TZefroData& d, const TOscTickValues& values, int selection, double seconds);

// The ring of samples with their traces' rows.
class TOscBuffer {
public:
    using TRows = std::array<int, OscBufferSize>;

    // Zero samples (their rows for strips height pixels high), index 0.
    void Reset(int height);

    const OscSample& Sample(int column) const { return samples_[static_cast<size_t>(column)]; }
    std::span<const OscSample, OscBufferSize> Samples() const { return samples_; }
    const TRows& Rows(EOscTrace trace) const { return rows_[trace]; }

    // The column the next sample goes to; also the cursor's column.
    int Index() const { return index_; }
    // Sets the index, kept within [0, paintWidth].
    void SetIndex(int index, int paintWidth);

    // Puts sample at the index and its rows for strips height pixels high. The index is not moved.
    void Put(const OscSample& sample, int height);
    // After Put: moves the index on. True when the sweep of sweepLength samples is complete (the
    // moment to record it); the index then wraps to 0.
    bool Advance(int sweepLength);

    // Every column's rows again for strips height pixels high; fullTemperatureRange maps the
    // temperatures over the whole temperature table instead of 0 to 100 degrees C.
    void Recompute(int height, bool fullTemperatureRange);

    // Puts given samples (a recording's) from column 0 on, the rest zeros; the index at 0.
    void Load(std::span<const OscSample> samples, int height);

private:
    void ComputeRows(int column, int height, bool fullTemperatureRange);

    std::array<OscSample, OscBufferSize> samples_{};
    std::array<TRows, TrCount> rows_{};
    int index_ = 0;
};

// ---- The recording file

// "data_" + yyyymmdd_hhnnss + ".dat".
std::string OscRecordingName(int year, int month, int day, int hour, int minute, int second);
// The header line with its CR LF: I, Time, Tb, Tg, Psys, Pcol, TempG, TempR, RPM, Voltage,
// LambdaV, SysState, tab-separated.
std::string OscHeaderLine();
// One sample's line with its CR LF: column + 1, Time, Tb, Tg, Psys, Pcol, TempG, TempR (two
// decimals), RPM (none), Voltage, Lambda (two decimals), SysState; decimal points in any locale.
std::string OscSampleLine(int column, const OscSample& s);
// The lines of a sweep: from column 0 through the column of the largest Time (of equal largest,
// the highest), within the sweep.
std::string OscSweepLines(std::span<const OscSample> samples, int sweepLength);

// The open recording file. Every sweep is appended and flushed at once.
class TOscRecording {
public:
    TOscRecording() = default;
    ~TOscRecording() { Close(); }
    TOscRecording(const TOscRecording&) = delete;
    TOscRecording& operator=(const TOscRecording&) = delete;

    // Creates (or empties) the file; false when it cannot be, and then nothing is open.
    bool Create(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }
    // Appends the header first while the file is shorter than 2 bytes, then the sweep's lines;
    // false when the file could not take them (it stays open). Nothing while none is open.
    bool AppendSweep(std::span<const OscSample> samples, int sweepLength);
    void Close();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    long size_ = 0;
};

}  // namespace diagnostics
