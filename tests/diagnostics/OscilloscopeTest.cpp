// The oscilloscope's data without a window: the pixel rows of values, a sample from the record, the
// ring with its wrap and the recording file's exact bytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/Oscilloscope.h"
#include "protocol/ZefroData.h"
#include "protocol/readings/Conversions.h"

namespace {

using diagnostics::OscSample;
using diagnostics::TOscBuffer;

TEST(OscValueToY, ClampsIntoTheStripAndPutsTheMaximumOnTop) {
    struct {
        double Value;
        int Row;
    } const cases[] = {
        {0, 100}, {35, 0}, {17.5, 50}, {-3, 100}, {80, 0}, {1, 97},  // 100 - 2.857 rounds to 97
    };
    for (const auto& c : cases) EXPECT_EQ(diagnostics::OscValueToY(100, c.Value, 0, 35), c.Row) << c.Value;
    EXPECT_EQ(diagnostics::OscValueToY(120, 4000, 0, 8000), 60);
}

// A controller on gas with four injectors: petrol 2 ms, 3 ms, 4 ms, 5 ms; its own gas times 1 ms
// each; the model 1.5 x petrol + 0.5 ms.
TZefroData OnGas() {
    TZefroData d;
    d.InjSW = 4;
    for (int k = 1; k <= 4; ++k) {
        d.PetrolTime[k] = static_cast<uint32_t>(187 * (k + 1));
        d.GasTime[k] = 187;
    }
    d.Mult = 1.5;
    d.Offset = 0.5;
    d.SwitchState = 5;
    d.PressureSensorType = 1;
    d.PsysRaw = 128;
    d.PcolRaw = 64;
    d.TgasRaw = 255;
    d.TredRaw = 0;
    d.RpmWord = 4488;
    d.LambdaType = 2;
    d.LambdaRaw = 50;
    d.SupplyRaw = 100;
    return d;
}

TEST(OscSampleFromRecord, FollowsTheInjectorChoiceThePredictedGasTimesAndTheFuel) {
    TZefroData d = OnGas();
    OscSample s = diagnostics::SampleFromRecord(d, {}, 0, 12.5);
    EXPECT_DOUBLE_EQ(s.Tb, 3.5);  // mean of the four
    EXPECT_DOUBLE_EQ(s.Tg, 1.0);
    EXPECT_EQ(s.SysState, 5);
    EXPECT_EQ(s.GasFlag, -1);
    EXPECT_DOUBLE_EQ(s.RPM, 5000);
    EXPECT_DOUBLE_EQ(s.Lambda, 1.0);
    EXPECT_NEAR(s.Psys, (0.5 - 0.04) / 0.00369 / 100, 1e-12);
    EXPECT_DOUBLE_EQ(s.TempG, readings::Temperature(255));  // -65.56
    EXPECT_DOUBLE_EQ(s.TempR, readings::Temperature(0));    // 272.81
    EXPECT_DOUBLE_EQ(s.Time, 12.5);

    // Byte 24 at 1: the gas times come from the model in whole ticks; cylinder 3 alone:
    // 748 x 1.5 + 0.5 x 187 = 1215.5, to even 1216 ticks.
    s = diagnostics::SampleFromRecord(d, {.ComputedGas = true}, 3, 0);
    EXPECT_DOUBLE_EQ(s.Tb, 4.0);
    EXPECT_DOUBLE_EQ(s.Tg, 1216 / 187.0);

    // Waiting for gas: no gas time and the petrol background, whatever the controller reports.
    d.SwitchState = 4;
    s = diagnostics::SampleFromRecord(d, {.ComputedGas = true}, 0, 0);
    EXPECT_EQ(s.GasFlag, 0);
    EXPECT_DOUBLE_EQ(s.Tg, 0.0);
    // A lambda type outside 1 to 6 gives 0 V.
    d.LambdaType = 7;
    EXPECT_DOUBLE_EQ(diagnostics::SampleFromRecord(d, {}, 0, 0).Lambda, 0.0);
}

OscSample WithRpm(double rpm, double time) {
    OscSample s;
    s.RPM = rpm;
    s.Time = time;
    return s;
}

TEST(OscBuffer, WrapsAfterASweepAndTheTraceJoinsTheNewestToTheOldest) {
    constexpr int kHeight = 80;
    TOscBuffer buffer;
    buffer.Reset(kHeight);
    int completed = 0;
    for (int i = 0; i < diagnostics::OscStandardSweep; ++i) {
        buffer.Put(WithRpm(100.0 * (i % 80), i), kHeight);
        if (buffer.Advance(diagnostics::OscStandardSweep)) ++completed;
        if (i < diagnostics::OscStandardSweep - 1) {
            EXPECT_EQ(buffer.Index(), i + 1);
        }
    }
    // The 454th sample completes the sweep and the index wraps to column 0.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(buffer.Index(), 0);

    // The next sample overwrites column 0; column 1 still holds the oldest of the last sweep.
    buffer.Put(WithRpm(8000, 454), kHeight);
    EXPECT_FALSE(buffer.Advance(diagnostics::OscStandardSweep));
    const auto& rpm = buffer.Rows(diagnostics::TrRPM);
    EXPECT_EQ(rpm[0], 0);  // 8000 on the top row
    EXPECT_EQ(rpm[1], diagnostics::OscValueToY(kHeight, 100, 0, 8000));
    // Columns beyond the sweep hold zeros: the bottom row.
    EXPECT_EQ(rpm[diagnostics::OscStandardSweep], kHeight);
    EXPECT_EQ(rpm[diagnostics::OscBufferSize - 1], kHeight);
}

TEST(OscBuffer, TheCursorStaysWithinThePaintArea) {
    TOscBuffer buffer;
    buffer.SetIndex(-5, 453);
    EXPECT_EQ(buffer.Index(), 0);
    buffer.SetIndex(999, 453);
    EXPECT_EQ(buffer.Index(), 453);
    buffer.SetIndex(999, 9999);  // never beyond the buffer
    EXPECT_EQ(buffer.Index(), diagnostics::OscBufferSize - 1);
}

TEST(OscBuffer, ThePageShowMapsTemperaturesOverTheWholeTable) {
    TOscBuffer buffer;
    buffer.Reset(100);
    OscSample s;
    s.TempG = readings::Temperature(0);
    s.TempR = 50;
    buffer.Put(s, 100);
    EXPECT_EQ(buffer.Rows(diagnostics::TrTempG)[0], 0);
    EXPECT_EQ(buffer.Rows(diagnostics::TrTempR)[0], 50);
    buffer.Recompute(100, true);
    EXPECT_EQ(buffer.Rows(diagnostics::TrTempG)[0], 0);
    EXPECT_EQ(buffer.Rows(diagnostics::TrTempR)[0], 66);  // 50 degrees C of -65.56 ... 272.81
    // Zeros of untouched columns: 0 degrees C, above the bottom.
    EXPECT_EQ(buffer.Rows(diagnostics::TrTempR)[1], 81);
}

// A comma as the decimal separator of the program's locale; the file keeps points.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

class OscRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = "/tmp/zefro-osc-test-" + std::to_string(::getpid()) + ".dat";
        previous_ = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    }
    void TearDown() override {
        std::locale::global(previous_);
        std::remove(path_.c_str());
    }
    std::string Bytes() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string path_;
    std::locale previous_;
};

TEST_F(OscRecordingTest, HeaderOnceThenEverySweepWithTabsCrLfAndPoints) {
    constexpr int kSweep = 3;
    std::vector<OscSample> sweep(5);
    sweep[0] = {.Tb = 2.5,
                .Tg = 3.125,
                .Psys = 1.2,
                .Pcol = 0.35,
                .TempG = 35.456,
                .TempR = -5,
                .RPM = 2500.4,
                .Lambda = 0.82,
                .Voltage = 13.9,
                .SysState = 5,
                .GasFlag = -1,
                .Time = 0.2};
    sweep[1].Time = 0.4;
    sweep[1].SysState = 3;
    sweep[2].Time = 0.6;
    sweep[3].Time = 99;  // beyond the sweep: never written

    diagnostics::TOscRecording recording;
    ASSERT_TRUE(recording.Create(path_));
    ASSERT_TRUE(recording.AppendSweep(sweep, kSweep));
    // The final partial sweep: column 0 rewritten, the rest of the last sweep older.
    sweep[0].Time = 0.8;
    sweep[0].RPM = 799.5;
    ASSERT_TRUE(recording.AppendSweep(sweep, kSweep));
    recording.Close();

    const std::string header =
        "I\tTime\tTb\tTg\tPsys\tPcol\tTempG\tTempR\tRPM\tVoltage\tLambdaV\tSysState\r\n";
    const std::string zeros = "\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0\t0.00\t0.00\t";
    EXPECT_EQ(Bytes(), header +                                                                       //
                           "1\t0.20\t2.50\t3.12\t1.20\t0.35\t35.46\t-5.00\t2500\t13.90\t0.82\t5\r\n"  //
                           "2\t0.40" +
                           zeros + "3\r\n" +              //
                           "3\t0.60" + zeros + "0\r\n" +  //
                           "1\t0.80\t2.50\t3.12\t1.20\t0.35\t35.46\t-5.00\t800\t13.90\t0.82\t5\r\n");
}

TEST_F(OscRecordingTest, NamesAndFailures) {
    EXPECT_EQ(diagnostics::OscRecordingName(2026, 3, 7, 9, 5, 0), "data_20260307_090500.dat");
    // Of equal largest times, the highest column closes the sweep's lines.
    std::vector<OscSample> same(4, WithRpm(0, 1.0));
    const std::string lines = diagnostics::OscSweepLines(same, 4);
    EXPECT_EQ(lines.substr(lines.rfind("\r\n", lines.size() - 3) + 2, 2), "4\t");

    diagnostics::TOscRecording recording;
    EXPECT_FALSE(recording.Create("/nonexistent-folder/data_x.dat"));
    EXPECT_FALSE(recording.IsOpen());
    EXPECT_FALSE(recording.AppendSweep(same, 4));
}

}  // namespace
