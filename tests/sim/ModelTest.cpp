// The injection model the controller keeps: every transfer reads back what was written, on the
// families and revisions that answer it; the others stay silent. A state file carries the model
// in and the settings dump carries it out unchanged.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "SimTestSupport.h"
#include "StateDump.h"

namespace {

using simtest::Ask;
using simtest::Make;

sim::Bytes Cat(sim::Bytes head, const sim::Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Ten points as a model line carries them: X and Y high byte first, distinct for each line.
sim::Bytes Line(uint8_t seed) {
    sim::Bytes b;
    for (int i = 0; i < 40; ++i) b.push_back(static_cast<uint8_t>(seed + 11 * i));
    return b;
}

sim::Bytes Slice(const sim::Bytes& reply, size_t at, size_t n) {
    if (reply.size() < at + n) return {};
    return {reply.begin() + static_cast<long>(at), reply.begin() + static_cast<long>(at + n)};
}

// The Model1 block is the view of parameters 1..10 on every family that answers it.
TEST(Model, ParametersOneToTenFormTheModelBlock) {
    for (const auto& [firmware, revision] : {std::pair{0x14, 'C'}, {0x15, 'E'}, {0x30, 'B'}, {0x30, 'F'}}) {
        SCOPED_TRACE(testing::Message() << std::hex << firmware << revision);
        auto c = Make(static_cast<uint8_t>(firmware), revision);
        sim::Bytes expected;
        for (uint8_t n = 1; n <= 10; ++n) {
            // Offset negative, the rest with both bytes in use.
            const uint8_t high = n == 2 ? 0xFF : static_cast<uint8_t>(0x10 + n);
            const uint8_t low = static_cast<uint8_t>(0x9A - 3 * n);
            ASSERT_FALSE(Ask(c, {0xC0, 0x16, n, high, low}).empty());
            expected.insert(expected.end(), {high, low});
            EXPECT_EQ(Slice(Ask(c, {0xC0, 0x12, n}), 3, 2), (sim::Bytes{high, low}))
                << "parameter " << int(n);
        }
        EXPECT_EQ(Slice(Ask(c, {0xC0, 0x10, 0x10}), 2, 20), expected);
    }
}

TEST(Model, TransfersReadBackWhatWasWritten) {
    struct Case {
        const char* Name;
        uint8_t Firmware;
        char Revision;
        sim::Bytes Write, Read;  // without checksum
        size_t At;
        sim::Bytes Value;
    };
    auto factory = Make(0x30, 'F');
    const sim::Bytes factoryTemplate = Slice(Ask(factory, {0xC0, 0x95, 0}), 2, 40);
    // clang-format off
    const Case cases[] = {
        {"bank correction multiplier", 0x14, 'C', {0xC0, 0x16, 11, 0x04, 0x52}, {0xC0, 0x12, 11}, 3, {0x04, 0x52}},
        {"bank correction offset", 0x15, 'E', {0xC0, 0x16, 12, 0xFF, 0x45}, {0xC0, 0x12, 12}, 3, {0xFF, 0x45}},
        {"bank correction mask", 0x30, 'D', {0xC0, 0x16, 13, 0x00, 0xA5}, {0xC0, 0x12, 13}, 3, {0x00, 0xA5}},
        {"correction activity", 0x15, 'D', {0xC0, 0x16, 74, 0x00, 0x06}, {0xC0, 0x12, 74}, 3, {0x00, 0x06}},
        {"parameter 83", 0x14, 'C', {0xC0, 0x16, 83, 0xBE, 0xEF}, {0xC0, 0x12, 83}, 3, {0xBE, 0xEF}},
        {"parameter 83", 0x30, 'F', {0xC0, 0x16, 83, 0x12, 0x34}, {0xC0, 0x12, 83}, 3, {0x12, 0x34}},
        {"model points 0-9", 0x30, 'B', Cat({0xC0, 0xD5, 0}, Line(1)), {0xC0, 0xD4, 0}, 2, Line(1)},
        {"model points 10-19", 0x30, 'D', Cat({0xC0, 0xD5, 1}, Line(2)), {0xC0, 0xD4, 1}, 2, Line(2)},
        {"template points 0-9", 0x30, 'F', Cat({0xC0, 0x96, 0}, Line(3)), {0xC0, 0x95, 0}, 2, Line(3)},
        {"template points 10-19", 0x30, 'd', Cat({0xC0, 0x96, 1}, Line(4)), {0xC0, 0x95, 1}, 2, Line(4)},
        {"idle points", 0x30, 'B', {0xC0, 0xC1, 2, 49, 2, 105, 4, 98, 4, 154}, {0xC0, 0xC0, 0}, 2,
         {2, 49, 2, 105, 4, 98, 4, 154}},
        // The template is a set of its own: writing the model points leaves it.
        {"model points beside the template", 0x30, 'F', Cat({0xC0, 0xD5, 0}, Line(5)), {0xC0, 0x95, 0}, 2,
         factoryTemplate},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Name << " on " << std::hex << int(k.Firmware) << k.Revision);
        auto c = Make(k.Firmware, k.Revision);
        ASSERT_FALSE(Ask(c, k.Write).empty()) << "the write is answered";
        EXPECT_EQ(Slice(Ask(c, k.Read), k.At, k.Value.size()), k.Value);
    }
}

// Model2 belongs to family 30 and its template to revision D on; the others do not answer them,
// and a write they do not answer changes nothing.
TEST(Model, FamiliesAndRevisionsWithoutAModelPartStaySilent) {
    struct Case {
        uint8_t Firmware;
        char Revision;
        sim::Bytes Request;
    };
    // clang-format off
    const Case cases[] = {
        {0x14, 'C', {0xC0, 0xD4, 0}},
        {0x15, 'E', Cat({0xC0, 0xD5, 0}, Line(1))},
        {0x15, 'E', {0xC0, 0xC0, 0}},
        {0x14, 'C', {0xC0, 0xC1, 1, 2, 3, 4, 5, 6, 7, 8}},
        {0x15, 'F', {0xC0, 0x95, 0}},
        {0x30, 'C', {0xC0, 0x95, 0}},
        {0x30, 'B', Cat({0xC0, 0x96, 0}, Line(1))},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(k.Firmware) << k.Revision << " "
                                        << testing::PrintToString(k.Request));
        auto c = Make(k.Firmware, k.Revision);
        const auto before = sim::DumpSettings(c.State());
        EXPECT_TRUE(Ask(c, k.Request).empty());
        EXPECT_EQ(sim::DumpSettings(c.State()), before);
    }
}

// The lines of a state text, each prefixed with its section: "[model]idle = 1 2 3 4".
std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (line.front() == '[')
            section = line;
        else
            out.insert(section + line);
    }
    return out;
}

TEST(Model, AStateFileModelIsDumpedBackUnchanged) {
    // Slope 1.25, offset -0.5 ms, points 4/8/12/16 ms with +10/-5/0/+3 %, a bank correction; a
    // curve with an unused point inside and one beyond 30 ms, a template of its own.
    const std::string model = R"([cal]
1 = 1280
2 = 65442
3 = 748
4 = 1496
5 = 2244
6 = 2992
7 = 4506
8 = 3891
9 = 4096
10 = 4219
11 = 1106
12 = 37
13 = 129
[model]
points = 0 94 281 412 65535 65535 1496 1777 6000 7000
template = 0 187 935 1122
idle = 561 655 1122 1216
)";
    for (const char* controller :
         {"[controller]\nfirmware = 30\nrevision = D\n", "[controller]\nfirmware = 14\n"}) {
        SCOPED_TRACE(controller);
        auto c = simtest::FromState(controller + model);
        const std::string dump = sim::DumpSettings(c.State());
        const auto dumped = Lines(dump);
        for (const auto& line : Lines(model)) EXPECT_TRUE(dumped.contains(line)) << line << "\n" << dump;
        // The dump started with is the dump at the end.
        EXPECT_EQ(sim::DumpSettings(simtest::FromState(controller + dump).State()), dump);
    }
}

TEST(Model, TheFactoryModelIsAStraightLine) {
    for (const uint8_t firmware : {0x14, 0x15, 0x30}) {
        SCOPED_TRACE(testing::Message() << std::hex << int(firmware));
        const auto s = Make(firmware).State();
        EXPECT_EQ(s.CalParams[1], 1024) << "slope 1.0";
        EXPECT_EQ(s.CalParams[2], 187) << "offset 1.0 ms";
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s.CalParams[3 + i], 935 * (i + 1)) << "points 5, 10, 15, 20 ms";
            EXPECT_EQ(s.CalParams[7 + i], 4096) << "no enrichment";
        }
        EXPECT_EQ(s.CalParams[11], 1024) << "no bank correction";
        if (firmware != 0x30) continue;
        // Model2 and its idle points on the same line.
        for (const auto& p : s.ModelPoints) {
            if (p.X != 0xFFFF) {
                EXPECT_EQ(p.Y, p.X + 187);
            }
        }
        EXPECT_EQ(s.TemplatePoints, s.ModelPoints);
        EXPECT_EQ(s.IdlePoints[1], s.IdlePoints[0] + 187);
        EXPECT_EQ(s.IdlePoints[3], s.IdlePoints[2] + 187);
    }
}

}  // namespace
