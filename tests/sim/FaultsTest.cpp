// Line faults: names and percentages, what each does to a reply, and the same run for the same
// seed.

#include <gtest/gtest.h>

#include <algorithm>

#include "host/Faults.h"
#include "host/FrameLog.h"

namespace {

// A valid four-byte reply whose checksum is 01, from D0 + 01 + 30 = 0x101, so a corrupted copy
// fails ChecksumOk.
const sim::Bytes Reply{0xD0, 0x01, 0x30, 0x01};

// One plan with the seed is applied to the same reply n times. The outcomes keep their order, so
// two runs can be compared reply by reply.
std::vector<sim::FaultOutcome> Draw(const std::vector<sim::FaultSpec>& faults, uint64_t seed, int n = 200) {
    sim::FaultPlan plan(faults, seed);
    std::vector<sim::FaultOutcome> out;
    for (int i = 0; i < n; ++i) out.push_back(plan.Apply(Reply));
    return out;
}

// Outcomes match when their bytes, delay and vanish flag all match and both runs have the same
// length.
bool Same(const std::vector<sim::FaultOutcome>& a, const std::vector<sim::FaultOutcome>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Wire != b[i].Wire || a[i].DelayMs != b[i].DelayMs || a[i].Vanish != b[i].Vanish)
            return false;
    return a.size() == b.size();
}

TEST(Faults, ParsesNamesAndPercentages) {
    std::string error;
    const auto drop = sim::ParseFault("drop:25", error);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->Kind, sim::FaultKind::Drop);
    EXPECT_EQ(drop->Percent, 25u);
    EXPECT_TRUE(sim::ParseFault("vanish", error));
    // Decimals go to Hundredths: 0.5 becomes 0 percent and 50 hundredths.
    const auto half = sim::ParseFault("late:0.5", error);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->Percent, 0u);
    EXPECT_EQ(half->Hundredths, 50u);
    // Rejected are an unknown name, an empty or non-numeric value, a negative one, anything above
    // 100 with or without a fraction, a dot with no digit on one side, and three decimals.
    for (const char* bad : {"drip", "drop:", "drop:101", "late:x", "stray:-1", "drop:1.", "drop:.5",
                            "drop:0.125", "drop:100.5"})
        EXPECT_FALSE(sim::ParseFault(bad, error)) << bad;
}

TEST(Faults, HalfAPercentHitsAboutOneReplyInTwoHundred) {
    // {Drop, 0, 50} is half a percent. Over 20000 replies about 100 drops are expected, and
    // anything from 50 to 150 is accepted.
    const auto out = Draw({{sim::FaultKind::Drop, 0, 50}}, 3, 20000);
    const auto dropped =
        std::count_if(out.begin(), out.end(), [](const sim::FaultOutcome& o) { return o.Wire.empty(); });
    EXPECT_GT(dropped, 50);
    EXPECT_LT(dropped, 150);
}

TEST(Faults, EachFaultDoesWhatItsNameSays) {
    const struct {
        sim::FaultKind Kind;
        bool (*Hit)(const sim::FaultOutcome&);
        // clang-format off
    } cases[] = {
        {sim::FaultKind::Drop, [](const sim::FaultOutcome& o) { return o.Wire.empty(); }},
        {sim::FaultKind::Corrupt,
         [](const sim::FaultOutcome& o) { return o.Wire.size() == Reply.size() && !sim::ChecksumOk(o.Wire); }},
        {sim::FaultKind::Late, [](const sim::FaultOutcome& o) { return o.DelayMs == sim::LateMs && o.Wire == Reply; }},
        {sim::FaultKind::Stray,
         [](const sim::FaultOutcome& o) {
             // Stray adds one to three bytes in front, and the last four bytes are the reply
             // unchanged.
             return o.Wire.size() > Reply.size() && o.Wire.size() <= Reply.size() + 3 &&
                    sim::Bytes(o.Wire.end() - 4, o.Wire.end()) == Reply;
         }},
    };
    // clang-format on
    for (const auto& k : cases) {
        // At 50 percent about 100 of the 200 replies should be hit; anything from 60 to 140 is
        // accepted.
        const auto out = Draw({{k.Kind, 50}}, 7);
        int hits = 0;
        for (const auto& o : out) {
            if (k.Hit(o))
                ++hits;
            else
                EXPECT_EQ(o.Wire, Reply)
                    << sim::FaultName(k.Kind) << ": a reply it does not hit goes out unchanged";
        }
        EXPECT_GT(hits, 60) << sim::FaultName(k.Kind);
        EXPECT_LT(hits, 140) << sim::FaultName(k.Kind);
    }
    int vanished = 0;
    // At 100 percent the port still vanishes on only one of the 200 replies.
    for (const auto& o : Draw({{sim::FaultKind::Vanish, 100}}, 7)) vanished += o.Vanish;
    EXPECT_EQ(vanished, 1) << "the port vanishes once";
}

TEST(Faults, TheSameSeedRepeatsARunAndEachFaultKeepsItsOwnDraws) {
    const std::vector<sim::FaultSpec> all{{sim::FaultKind::Drop, 30},
                                          {sim::FaultKind::Corrupt, 30},
                                          {sim::FaultKind::Late, 30},
                                          {sim::FaultKind::Stray, 30}};
    EXPECT_TRUE(Same(Draw(all, 42), Draw(all, 42)));
    // Another seed gives another run.
    EXPECT_FALSE(Same(Draw(all, 42), Draw(all, 43)));
    // Drops fall on the same replies whether or not other faults are on.
    const auto dropsAlone = Draw({{sim::FaultKind::Drop, 30}}, 42);
    const auto dropsWithOthers = Draw(all, 42);
    // Drop has its own draws, so switching other faults on does not move which replies are
    // dropped.
    for (size_t i = 0; i < dropsAlone.size(); ++i)
        EXPECT_EQ(dropsAlone[i].Wire.empty(), dropsWithOthers[i].Wire.empty());
}

TEST(FrameLog, WritesOneLineOfUpperCaseHexPerFrame) {
    // Each line is the direction mark, a space, then each byte as two upper-case hex digits
    // separated by spaces.
    EXPECT_EQ(sim::FrameLog::Line('>', {0xC0, 0x01, 0x01, 0xC2}), "> C0 01 01 C2");
    EXPECT_EQ(sim::FrameLog::Line('<', {0xD0, 0x01, 0x30, 0x01}), "< D0 01 30 01");
}

}  // namespace
