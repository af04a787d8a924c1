// The page helpers: the polling pause around a handler.

#include <gtest/gtest.h>

#include <vector>

#include "widgets/Page.h"

namespace {

TEST(PollPause, StopsThePollTimerAndPutsItBackAsItWas) {
    // For both starting states, the pause must switch the timer off on construction and set it
    // back to the state it found on destruction, even when the timer was already off.
    for (bool running : {true, false}) {
        bool active = running;
        std::vector<bool> calls;
        {
            const TPollPause pause([&] { return active; },
                                   [&](bool on) {
                                       active = on;
                                       calls.push_back(on);
                                   });
            EXPECT_FALSE(active);
        }
        EXPECT_EQ(calls, (std::vector<bool>{false, running}));
    }
    std::vector<bool> calls;
    {
        // With an empty query function the setter is never called.
        const TPollPause pause({}, [&](bool on) { calls.push_back(on); });
    }
    EXPECT_TRUE(calls.empty());
}

}  // namespace
