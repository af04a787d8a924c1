// The correction tables without a controller: the pressure table for a working pressure, the
// gas-temperature standard of a sensor location, the variant loaders and the field texts.

#include <gtest/gtest.h>

#include "calibration/Corrections.h"

namespace calibration {
namespace {

TEST(PressureCorrections, ZeroSitsInTheWorkingPressuresColumnAndTheRestFallsAway) {
    for (size_t column = 0; column < PressureAxis.size(); ++column) {
        SCOPED_TRACE(int{PressureAxis[column]});
        const TCorrectionTable t = PressureCorrections(PressureAxis[column]);
        EXPECT_EQ(t[column], 0);
        for (size_t j = 1; j < t.size(); ++j) EXPECT_GE(t[j - 1], t[j]) << "column " << j + 1;
        if (column > 0) {
            EXPECT_GT(t.front(), 0);
        }
        if (column + 1 < t.size()) {
            EXPECT_LT(t.back(), 0);
        }
    }
}

TEST(PressureCorrections, EdgesOfTheAxis) {
    // clang-format off
    const struct { uint8_t WorkPress; TCorrectionTable Expected; } cases[] = {
        // 1,00 bar: the base table as it stands.
        {104, PressureBase},
        // 2,00 bar: the first eleven columns all take the base's first entry.
        {198, {102, 102, 102, 102, 102, 102, 102, 102, 102, 102, 102, 80, 60, 47, 33, 23, 15, 9, 0, -6}},
        // The lowest pressure: the base from its zero on, its last entry repeated.
        {29,  {0, -6, -10, -12, -16, -18, -22, -24, -26, -28, -31, -32, -32, -32, -32, -32, -32, -32, -32, -32}},
        // A pressure off the axis counts as past the last column.
        {100, {102, 102, 102, 102, 102, 102, 102, 102, 102, 102, 102, 102, 102, 80, 60, 47, 33, 23, 15, 9}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.WorkPress});
        EXPECT_EQ(PressureCorrections(c.WorkPress), c.Expected);
    }
    TZefroData data;
    data.WorkPress = 198;
    RebuildPressureCorrections(data);
    EXPECT_EQ(data.CPS[18], 0);
    EXPECT_EQ(data.CPS[10], 102);
}

TEST(GasTempStandard, LocationAndIdentificationPickTheTable) {
    const struct {
        bool InFlow;
        uint8_t IdentByte4;
        const TCorrectionTable& Expected;
    } cases[] = {
        {true, 19, GasTempTable3},
        {true, 18, GasTempStandard},
        {false, 19, GasTempTable4},
        {false, 0, GasTempTable4},
    };
    for (const auto& c : cases) {
        TZefroData data;
        data.GasTempSensorInFlow = c.InFlow ? 1 : 0;
        data.IdentByte4 = c.IdentByte4;
        LoadGasTempStandard(data);
        EXPECT_EQ(TableOf(data.CTG), c.Expected) << c.InFlow << " " << int{c.IdentByte4};
    }
}

TEST(CorrectionVariants, LoadTheirTableAndSwitchTheirBitAlone) {
    constexpr TCorrectionTable kMarked = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    constexpr TCorrectionTable kZero{};
    // Every case starts from all four bits and a marked table: the manifold bit always goes, the
    // other table's bit and the pressure bit stay.
    const struct {
        bool Rpm;
        uint8_t Variant;
        const TCorrectionTable& Table;
        uint8_t CMActive;
    } cases[] = {
        {false, VariantNone, kZero, 0x05},
        {false, VariantStandard, GasTempStandard, 0x07},
        {false, VariantSmall, GasTempTable4, 0x07},
        {false, VariantLarge, GasTempTable3, 0x07},
        {false, 0, kMarked, 0x05},
        {false, 9, kMarked, 0x05},
        {true, VariantNone, kZero, 0x03},
        {true, VariantStandard, RpmStandard, 0x07},
        {true, VariantSmall, RpmSmall, 0x07},
        {true, VariantLarge, RpmLarge, 0x07},
        {true, 5, kMarked, 0x03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.Rpm ? "rpm " : "gas temperature ") + std::to_string(c.Variant));
        TZefroData data;
        data.CMActive = 0x0F;
        StoreTable(data.CTG, kMarked);
        StoreTable(data.CRPM, kMarked);
        if (c.Rpm) {
            data.RPMCorType = c.Variant;
            LoadRpmVariant(data);
        } else {
            data.TgasCorType = c.Variant;
            LoadGasTempVariant(data);
        }
        EXPECT_EQ(TableOf(c.Rpm ? data.CRPM : data.CTG), c.Table);
        EXPECT_EQ(TableOf(c.Rpm ? data.CTG : data.CRPM), kMarked);
        EXPECT_EQ(data.CMActive, c.CMActive);
    }
}

TEST(CorrectionFromText, IntegersOnlyKeptAsSignedBytes) {
    const struct {
        const char* Text;
        int Value;
    } cases[] = {
        {"abc", 0}, {"", 0},   {"1.5", 0},   {"12abc", 0},  {"-12", -12},
        {" 7 ", 7}, {"+3", 3}, {"200", -56}, {"-129", 127}, {"99999999999", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CorrectionFromText(c.Text), c.Value) << '"' << c.Text << '"';
}

TEST(ManifoldCorrections, OnlyTheCurrentFamilyFromRevisionG) {
    const struct {
        uint8_t Firmware;
        const char* Revision;
        bool Has;
    } cases[] = {
        {Firmware30, "F", false}, {Firmware30, "G", true},     {Firmware30, "g", true},
        {Firmware30, "H", true},  {FirmwareOld15, "G", false}, {0, "G", false},
    };
    for (const auto& c : cases) {
        TZefroData data;
        data.FirmwareVersion = c.Firmware;
        data.RevisionLetter = c.Revision;
        EXPECT_EQ(HasManifoldCorrections(data), c.Has) << int{c.Firmware} << c.Revision;
    }
}

}  // namespace
}  // namespace calibration
