// The gas injector test without a controller: the grade and the proposals of sets of cycle
// counts, the bars and markers the window draws, and the copy of the proposals into the table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/InjectorTest.h"

namespace {

namespace dg = diagnostics;
using G = dg::EInjTestGrade;

// 350 stands for an injector without a result. In "closest to the mean", the mean of 100, 100, 104
// and 125 is 107.25, so 104 (injector 3) is the reference: 100/104 gives -3.8, shown as "-4%", and
// 125/104 gives 20.2, shown as "20%" and graded ToReplace.
TEST(InjectorTest, GradeAndProposalsOfCycleCountSets) {
    struct Case {
        const char* Name;
        std::vector<uint16_t> Counts;
        G Grade;
        int Reference;                   // 0: no evaluation
        std::vector<std::string> Texts;  // the proposals as the window shows them
        const char* Key;
    };
    // clang-format off
    const Case cases[] = {
        {"no injector gave a result", {350, 350, 350, 350}, G::ValveCorrupted, 0, {"0%", "0%", "0%", "0%"}, "strValveMayBeCorrupted"},
        {"one without result",        {350, 100, 100, 100}, G::ToReplace, 2, {"250%", "0%", "0%", "0%"}, "strGasInjToReplaced"},
        {"closest to the mean",       {100, 100, 104, 125}, G::ToReplace, 3, {"-4%", "-4%", "0%", "20%"}, "strGasInjToReplaced"},
        {"one slow injector",         {100, 100, 118, 100}, G::ToCorrect, 1, {"0%", "0%", "18%", "0%"}, "strGasInjToCorrect"},
        {"one fast injector",         {100, 100, 100, 96, 100, 100}, G::InNorm, 1, {"0%", "0%", "0%", "-4%", "0%", "0%"}, "strGasInjInNorm"},
        {"tie: the lower one",        {100, 110}, G::ToCorrect, 1, {"0%", "10%"}, "strGasInjToCorrect"},
        {"5 % is to correct",         {100, 105}, G::ToCorrect, 1, {"0%", "5%"}, "strGasInjToCorrect"},
        {"19 % is to correct",        {100, 119}, G::ToCorrect, 1, {"0%", "19%"}, "strGasInjToCorrect"},
        {"20 % is to replace",        {100, 120}, G::ToReplace, 1, {"0%", "20%"}, "strGasInjToReplaced"},
        {"reference count 0",         {0, 0, 0, 10}, G::InNorm, 1, {"0%", "0%", "0%", "0%"}, "strGasInjInNorm"},
        {"all equal",                 {210, 210, 210, 210, 210, 210, 210, 210}, G::InNorm, 1, std::vector<std::string>(8, "0%"), "strGasInjInNorm"},
        {"no injectors",              {}, G::None, 0, {}, "strGasInjInNorm"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const dg::TInjTestEvaluation e = dg::InjTestResult(c.Counts);
        EXPECT_EQ(e.Grade, c.Grade);
        EXPECT_EQ(e.Reference, c.Reference);
        std::vector<std::string> texts;
        // Corrections hold one proposal per count, in the counts' order.
        for (size_t i = 0; i < c.Counts.size(); ++i) texts.push_back(dg::CorrectionText(e.Corrections[i]));
        EXPECT_EQ(texts, c.Texts);
        EXPECT_STREQ(dg::GradeText(e.Grade).Key, c.Key);
    }
    // All 350 are graded without the evaluation; the evaluation itself sees equal counts.
    const std::vector<uint16_t> none(4, 350);
    // InjectorTestResult grades these same counts ValveCorrupted, so the all-350 check lies
    // outside InjTestEvaluate.
    EXPECT_EQ(dg::InjTestEvaluate(none).Grade, G::InNorm);
}

TEST(InjectorTest, CopyAddsTheProposalsToTheTableWithinTwentyPercent) {
    const dg::TCorrTable table{0, 5, -18, 19, 3, 3, 3, 3};
    const dg::TCorrections proposals{-3.846, 10.0, -4.0, 1.6, 0.4, 7.0, 7.0, 7.0};
    // Each entry is the table value plus the rounded proposal, held within -20..20, and entries
    // past the injector count become 0. For example, -18 + -4 gives -22, kept at -20, and 19 + 1.6
    // gives 20. With 4 injectors, entry 6 (3 + 7) is 0; with 8 it is 10.
    EXPECT_EQ(dg::CopyProposals(table, proposals, 4), (dg::TCorrTable{-4, 15, -20, 20, 0, 0, 0, 0}));
    EXPECT_EQ(dg::CopyProposals(table, proposals, 8), (dg::TCorrTable{-4, 15, -20, 20, 3, 10, 10, 10}));
    // The controller keeps each entry as a signed byte.
    EXPECT_EQ(dg::StoredCorrection(0xFD), -3);
    // 0xFD read as a signed byte is -3.
    EXPECT_EQ(dg::StoredCorrection(0x14), 20);
}

TEST(InjectorTest, BarsAreZeroWithoutACountOrTime) {
    // clang-format off
    const struct { uint16_t Count; double Bar; } counts[] = {
        {0, 0.0}, {350, 0.0}, {351, 0.0}, {349, 1000.0 / 349}, {100, 10.0}, {1, 1000.0}};
    const struct { uint32_t Time; double Bar; } times[] = {
        {0, 0.0}, {100'000, 10.0}, {3, 333'333.3}, {30'000, 33.3}};
    // clang-format on
    for (const auto& c : counts) EXPECT_DOUBLE_EQ(dg::CycleBarValue(c.Count), c.Bar) << c.Count;
    for (const auto& t : times) EXPECT_DOUBLE_EQ(dg::TimeBarValue(t.Time), t.Bar) << t.Time;
}

TEST(InjectorTest, MarkersMaskAndLoadWatch) {
    using C = dg::EMarkerColour;
    // Injector 3 under test (index 2): 1 and 2 done, 3 blinks, 4 to come.
    const struct {
        int Injector;
        bool Running, Checked, Blink;
        C Colour;
    } markers[] = {
        {1, true, true, false, C::Green}, {2, true, true, true, C::Green}, {3, true, true, true, C::Green},
        {3, true, true, false, C::Red},   {4, true, true, true, C::Red},   {1, true, false, true, C::Red},
        {1, false, true, true, C::Red},   {3, false, true, true, C::Red},
    };
    // Injector index 2 is under test: earlier checked injectors are green, the current one is
    // green only while blinking, and later ones are red. An unchecked injector, or any injector
    // while no test runs, is red.
    for (const auto& m : markers)
        EXPECT_EQ(dg::MarkerColour(m.Injector, m.Running, m.Checked, 2, m.Blink), m.Colour)
            << m.Injector << m.Running << m.Checked << m.Blink;

    // Bit i stands for injector i + 1: 1 + 4 + 8 + 128 = 0x8D.
    EXPECT_EQ(dg::InjTestMask({true, false, true, true, false, false, false, true}), 0x8D);
    EXPECT_EQ(dg::InjTestMask({}), 0);

    // At 100, a change of 10 either way still counts as steady, and 11 counts as a load change.
    EXPECT_FALSE(dg::LoadChanged(100, 110));
    EXPECT_FALSE(dg::LoadChanged(100, 90));
    EXPECT_TRUE(dg::LoadChanged(100, 111));
    EXPECT_TRUE(dg::LoadChanged(100, 89));
}

}  // namespace
