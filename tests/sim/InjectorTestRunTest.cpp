// The injector test behind the controller: cycle counts from the injectors' efficiencies with a
// progress to follow, and the throttle that opens during the test when told to.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Options.h"
#include "SimTestSupport.h"

namespace {

using simtest::Ask;

int Word(const sim::Bytes& b, size_t i) { return b.at(i) << 8 | b.at(i + 1); }

TEST(InjectorTestRun, CountsFollowTheEfficienciesInjectorByInjector) {
    auto c = simtest::FromState("[engine]\nmode = idle\nwarm = 1\ninjector_efficiency = 1.0, 1.0, 0.85 0\n");
    EXPECT_EQ(Ask(c, {0xC0, 0x92, 0x0F}).at(2), 0) << "started";
    // Each injector takes 1.5 s: the progress climbs by a quarter and the injector under test moves on.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x05}).at(2), 2) << "running";
        const auto b = Ask(c, {0xC0, 0x91, 0x00});
        EXPECT_EQ(b.at(20), k) << "injector under test";
        EXPECT_EQ(b.at(18), 0) << "no results yet";
        EXPECT_EQ(Word(Ask(c, {0xC0, 0x40, 0x24}), 2), 25 * k);
        c.Advance(1500);
    }
    EXPECT_EQ(Ask(c, {0xC0, 0x53, 0x05}).at(2), 0) << "finished";
    EXPECT_EQ(Word(Ask(c, {0xC0, 0x40, 0x24}), 2), 100);
    const auto b = Ask(c, {0xC0, 0x91, 0x00});
    std::vector<int> counts;
    for (size_t k = 0; k < 8; ++k) counts.push_back(Word(b, 2 + 2 * k));
    // The slow third injector needs more cycles; the fourth lets nothing through: no result.
    EXPECT_EQ(counts, (std::vector<int>{100, 100, 118, 350, 350, 350, 350, 350}));
    EXPECT_EQ(b.at(18), 1) << "results ready";
    const auto a = Ask(c, {0xC0, 0x90, 0x00});
    EXPECT_EQ(Word(a, 2) << 16 | Word(a, 4), 100'000);
    EXPECT_EQ(Word(a, 14) << 16 | Word(a, 16), 0) << "no time without a result";
}

TEST(InjectorTestRun, TheThrottleOpensIntoTheTestWhenToldTo) {
    auto manifoldMove = [](std::vector<std::string> args) {
        args.insert(args.end(), {"--engine", "idle", "--warm"});
        const auto parsed = sim::ParseOptions(args);
        EXPECT_TRUE(parsed.Options) << parsed.Message;
        sim::ControllerState s;
        sim::EngineOptions e;
        std::string error;
        EXPECT_TRUE(parsed.Options && sim::BuildSetup(*parsed.Options, s, e, error)) << error;
        sim::Controller c(std::move(s), e);
        c.Advance(2000);
        Ask(c, {0xC0, 0x92, 0x0F});
        const int before = Ask(c, {0xC0, 0x22, 0x22}).at(2);
        int most = 0;
        for (int t = 0; t < 40; ++t) {
            c.Advance(100);
            most = std::max(most, std::abs(Ask(c, {0xC0, 0x22, 0x22}).at(2) - before));
        }
        return most;
    };
    EXPECT_LE(manifoldMove({}), 2) << "idle holds the manifold pressure";
    EXPECT_GT(manifoldMove({"--injector-test-load", "1.5"}), 10);
    EXPECT_LE(manifoldMove({"--injector-test-load", "10"}), 2) << "not yet";

    for (const char* bad : {"1.2,x", "3", "", "1,1,1,1,1,1,1,1,1"})
        EXPECT_FALSE(sim::ParseOptions({"--injector-efficiency", bad}).Options) << bad;
    EXPECT_FALSE(sim::ParseOptions({"--injector-test-load", "-1"}).Options);
}

}  // namespace
