// Oscilloscope recordings read back: a table of files and what the reader makes of them (line ends,
// separators, sweeps, rows skipped and counted, files refused with their reason), the limit on
// samples that a small file must not get round, and the recording the writer makes read back to
// the very samples it was given.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/OscRecordingReader.h"
#include "diagnostics/Oscilloscope.h"
#include "settings/AtomicFile.h"

namespace {

namespace dg = diagnostics;
using dg::EOscRecordingRefusal;

// Twelve tab-separated column names. A file whose first line differs, even by one missing column,
// is refused as WrongHeader.
const std::string kHeader = "I\tTime\tTb\tTg\tPsys\tPcol\tTempG\tTempR\tRPM\tVoltage\tLambdaV\tSysState";

// A row as the oscilloscope writes it, with the sample number and state given.
std::string Row(int number, int state = 3) {
    // Only the sample number and the state vary. Gas flag -1 is expected from state 5 and 0 from
    // state 4, while the default state 3 leaves the default flag.
    return std::to_string(number) + "\t0.20\t3.25\t0.00\t1.05\t-0.40\t35.50\t60.00\t850\t13.80\t0.45\t" +
           std::to_string(state);
}

// The line end follows every line, the last one included.
std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const auto& line : lines) text += line + end;
    return text;
}

TEST(OscRecordingReader, FilesAndWhatTheyGive) {
    const std::string good = Lines({kHeader, Row(1), Row(2, 5), Row(3)}, "\r\n");
    std::string comma = good;
    for (auto& c : comma)
        if (c == '.') c = ',';
    struct Case {
        const char* Name;
        std::string Bytes;
        EOscRecordingRefusal Refusal;
        // The number of samples in each sweep.
        std::vector<size_t> Sweeps;  // the sizes
        int Skipped;
        int FirstSkippedLine;
    };
    const Case cases[] = {
        {"CR LF", good, EOscRecordingRefusal::None, {3}, 0, 0},
        {"LF only", Lines({kHeader, Row(1), Row(2, 5), Row(3)}, "\n"), EOscRecordingRefusal::None, {3}, 0, 0},
        {"decimal commas", comma, EOscRecordingRefusal::None, {3}, 0, 0},
        {"byte-order mark", "\xEF\xBB\xBF" + good, EOscRecordingRefusal::None, {3}, 0, 0},
        {"a complete last line without its line end", good + Row(4), EOscRecordingRefusal::None, {4}, 0, 0},
        {"a cut last line", good + "4\t0.40\t3.2", EOscRecordingRefusal::None, {3}, 1, 5},
        {"blank lines are no rows",
         Lines({"", kHeader, Row(1), "", Row(2)}, "\r\n") + "\r\n",
         EOscRecordingRefusal::None,
         {2},
         0,
         0},
        {"sweeps start again at sample 1",
         Lines({kHeader, Row(1), Row(2), Row(3), Row(1), Row(2)}, "\r\n"),
         EOscRecordingRefusal::None,
         {3, 2},
         0,
         0},
        {"a skipped row keeps its column",
         Lines({kHeader, Row(1), "2\t0.40\tx", Row(3)}, "\r\n"),
         EOscRecordingRefusal::None,
         {3},
         1,
         3},
        {"bad rows of every kind",
         Lines({kHeader, Row(1), Row(0), Row(502), Row(2) + "\t", "3\t0.40", "1e1" + Row(4).substr(1),
                "4\t0.4.0" + Row(4).substr(6), "4\t1e3" + Row(4).substr(6), "4\tnan" + Row(4).substr(6),
                "4\t 0.40" + Row(4).substr(6), "4\t2000000000.00" + Row(4).substr(6),
                std::string("4\t\0", 3) + Row(4).substr(3), Row(5) + "x", Row(6)},
               "\r\n"),
         EOscRecordingRefusal::None,
         {6},
         12,
         3},
        {"zeros left by a crash", good + std::string(600, '\0'), EOscRecordingRefusal::None, {3}, 1, 5},
        {"empty", "", EOscRecordingRefusal::Empty, {}, 0, 0},
        {"blank lines only", "\r\n \t\r\n\n", EOscRecordingRefusal::Empty, {}, 0, 0},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), EOscRecordingRefusal::Binary, {}, 0, 0},
        {"the header in UTF-16",
         std::string("\xFF\xFEI\0\t\0T\0i\0m\0e\0", 14),
         EOscRecordingRefusal::Binary,
         {},
         0,
         0},
        {"another text file", "[Config]\r\nInjSW=4\r\n", EOscRecordingRefusal::WrongHeader, {}, 0, 0},
        {"rows without the header",
         Lines({Row(1), Row(2)}, "\r\n"),
         EOscRecordingRefusal::WrongHeader,
         {},
         0,
         0},
        {"a header with a column short",
         Lines({kHeader.substr(0, kHeader.rfind('\t')), Row(1)}, "\r\n"),
         EOscRecordingRefusal::WrongHeader,
         {},
         0,
         0},
        {"the header alone", kHeader + "\r\n", EOscRecordingRefusal::NoSamples, {}, 0, 0},
        {"no row that parses",
         Lines({kHeader, "1\tx", "garbage"}, "\r\n"),
         EOscRecordingRefusal::NoSamples,
         {},
         2,
         2},
        {"too large",
         good + std::string(dg::OscRecordingMaxBytes - good.size() + 1, '\n'),
         EOscRecordingRefusal::TooLarge,
         {},
         0,
         0},
    };
    // A refused file must give no sweeps, and the skipped-row count and first skipped line are
    // checked for every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const dg::TOscRecordingLoad load = dg::ReadOscRecording(c.Bytes);
        EXPECT_EQ(load.Refusal, c.Refusal);
        std::vector<size_t> sizes;
        for (const auto& sweep : load.Sweeps) sizes.push_back(sweep.size());
        EXPECT_EQ(sizes, c.Sweeps);
        EXPECT_EQ(load.SkippedRows, c.Skipped);
        EXPECT_EQ(load.FirstSkippedLine, c.FirstSkippedLine);
    }
}

TEST(OscRecordingReader, RowValuesGasFlagAndGaps) {
    // The same text is read with dots and with commas as the decimal separator.
    for (const char separator : {'.', ','}) {
        std::string text = Lines({kHeader, Row(1), Row(2, 5), "3\tbad", Row(4, 4)}, "\n");
        for (auto& c : text)
            if (c == '.') c = separator;
        const dg::TOscRecordingLoad load = dg::ReadOscRecording(text);
        ASSERT_TRUE(load.Ok());
        ASSERT_EQ(load.Sweeps.size(), 1u);
        const auto& sweep = load.Sweeps[0];
        ASSERT_EQ(sweep.size(), 4u);
        // The fields follow Row's text. Tg is left at its default because Row writes 0.00.
        dg::OscSample expected;
        expected.Time = 0.2;
        expected.Tb = 3.25;
        expected.Psys = 1.05;
        expected.Pcol = -0.4;
        expected.TempG = 35.5;
        expected.TempR = 60.0;
        expected.RPM = 850.0;
        expected.Voltage = 13.8;  // written before the lambda voltage
        expected.Lambda = 0.45;
        expected.SysState = 3;
        EXPECT_EQ(sweep[0], expected);
        expected.SysState = 5;
        expected.GasFlag = -1;
        EXPECT_EQ(sweep[1], expected);
        // Row "3\tbad" is skipped, but sample number 3 still holds column 2, left as a default
        // sample.
        EXPECT_EQ(sweep[2], dg::OscSample{});  // the skipped row's column
        expected.SysState = 4;
        expected.GasFlag = 0;
        EXPECT_EQ(sweep[3], expected);
    }
}

// A small file must not make the reader hold more than its limit: every row numbered 501 starts a
// sweep of 501 samples.
TEST(OscRecordingReader, RefusesMoreSamplesThanItsLimit) {
    // Each row numbered OscRecordingColumns starts a new sweep of that many samples. This many
    // rows fill the sample limit without passing it; one row more passes it.
    const size_t rows = dg::OscRecordingMaxSamples / dg::OscRecordingColumns;
    std::string text = kHeader + "\r\n";
    for (size_t i = 0; i < rows; ++i) text += Row(dg::OscRecordingColumns) + "\r\n";
    EXPECT_TRUE(dg::ReadOscRecording(text).Ok());
    text += Row(dg::OscRecordingColumns) + "\r\n";
    const dg::TOscRecordingLoad load = dg::ReadOscRecording(text);
    EXPECT_EQ(load.Refusal, EOscRecordingRefusal::TooManySamples);
    // A refused file keeps no sweeps, not even those that fit under the limit.
    EXPECT_TRUE(load.Sweeps.empty());
}

// Samples at the file's resolution (two decimals, whole revolutions), so that what is read back
// must equal what was written.
dg::OscSample SampleAt(int column, int sweep) {
    // Values are whole hundredths, so printing them with two decimals and reading them back gives
    // equal doubles. For column 5 in sweep 1, k is 1005, so Time is 201.00 and Tb is 10.05.
    const auto hundredths = [](long n) { return static_cast<double>(n) / 100.0; };
    dg::OscSample s;
    // k grows with both column and sweep, so each sweep's Times are later than every earlier
    // sweep's.
    const long k = column + 1000L * sweep;
    s.Time = hundredths(20L * k);
    s.Tb = hundredths(k % 3500);
    // Columns with column % 7 below 4 are on gas: state 5, flag -1 and a nonzero Tg. The other
    // columns have state 3 and Tg 0.
    s.SysState = column % 7 < 4 ? 5 : 3;
    s.GasFlag = s.SysState == 5 ? -1 : 0;
    s.Tg = s.SysState == 5 ? hundredths(k % 2900) : 0.0;
    s.Psys = hundredths(k % 300);
    // k % 150 - 100 runs from -100 to 49, so Pcol takes values from -1.00 to 0.49.
    s.Pcol = hundredths(k % 150 - 100);
    s.TempG = hundredths(k * 7 % 12000 - 2000);
    s.TempR = hundredths(k * 3 % 10000);
    s.RPM = static_cast<double>(k * 13 % 8000);
    s.Lambda = hundredths(k % 500);
    s.Voltage = hundredths(1100 + k % 400);
    return s;
}

TEST(OscRecordingReader, ReadsBackWhatTheRecordingWrote) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "osc_recording_reader";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / dg::OscRecordingName(2026, 12, 13, 18, 30, 5)).string();

    // Two whole sweeps, then a stop in the third: its largest Time is at column 99, and the
    // columns after it still hold the second sweep's older samples.
    std::vector<std::vector<dg::OscSample>> expected;
    // The buffer is never cleared. The third sweep overwrites only columns 0 to 99, yet every
    // sweep is appended at full OscStandardSweep length, so columns 100 onward repeat the second
    // sweep's older samples. The reader must end the third sweep at its latest Time, column 99.
    std::array<dg::OscSample, dg::OscBufferSize> buffer{};
    {
        // The recording's lifetime ends with this block, before the file is read.
        dg::TOscRecording recording;
        ASSERT_TRUE(recording.Create(path));
        for (int sweep = 0; sweep < 3; ++sweep) {
            const int length = sweep == 2 ? 100 : dg::OscStandardSweep;
            for (int column = 0; column < length; ++column)
                buffer[static_cast<size_t>(column)] = SampleAt(column, sweep);
            ASSERT_TRUE(recording.AppendSweep(buffer, dg::OscStandardSweep));
            expected.emplace_back(buffer.begin(), buffer.begin() + length);
        }
    }
    std::string bytes;
    // The file is read as raw bytes and parsed the same way as any loaded file.
    ASSERT_TRUE(settings::ReadWholeFile(path, bytes));
    const dg::TOscRecordingLoad load = dg::ReadOscRecording(bytes);
    ASSERT_TRUE(load.Ok());
    EXPECT_EQ(load.SkippedRows, 0);
    ASSERT_EQ(load.Sweeps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("sweep " + std::to_string(i));
        ASSERT_EQ(load.Sweeps[i].size(), expected[i].size());
        for (size_t column = 0; column < expected[i].size(); ++column)
            ASSERT_EQ(load.Sweeps[i][column], expected[i][column]) << "column " << column;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
