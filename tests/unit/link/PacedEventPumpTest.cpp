#include "link/PacedEventPump.h"
#include "q7test/Fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct PaceCase {
    const char* name;
    std::uint32_t startMs;
    // Milliseconds the clock advances before each call.
    std::vector<std::uint32_t> steps;
    int passes;
};

class PacedEventPumpTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PacedEventPumpTest, PassesAtMostOncePerPace) {
    const PaceCase& c = GetParam();
    q7test::FakeClock clock;
    clock.now = c.startMs;
    q7test::FakePump inner;
    q7::PacedEventPump pump(inner, clock, 16);
    for (const std::uint32_t step : c.steps) {
        clock.Advance(step);
        pump.ProcessEvents();
    }
    EXPECT_EQ(inner.calls, c.passes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacedEventPumpTest,
    ::testing::Values(PaceCase{"FirstCallPasses", 0, {0}, 1},
                      PaceCase{"BurstWithinOnePace", 0, {0, 1, 1, 1, 1, 1, 1, 1, 1}, 1},
                      PaceCase{"EveryPaceAgain", 0, {0, 16, 16, 16}, 4},
                      PaceCase{"JustShortOfThePace", 0, {0, 15, 1}, 2},
                      PaceCase{"TickWraps", 0xFFFFFFF8u, {0, 10, 10}, 2},
                      PaceCase{"ManyCommandsOneSecond", 0, std::vector<std::uint32_t>(1000, 1),
                               63}),
    [](const auto& info) { return info.param.name; });

// The window paces only while a script runs: outside a run every call passes, and a run
// that starts right after a pass waits out the rest of that pace.
TEST(PacedEventPumpWhen, PacesOnlyWhileAsked) {
    q7test::FakeClock clock;
    q7test::FakePump inner;
    bool running = false;
    q7::PacedEventPump pump(inner, clock, 16, [&running] { return running; });
    for (int i = 0; i < 5; ++i)
        pump.ProcessEvents();
    EXPECT_EQ(inner.calls, 5);
    running = true;
    clock.Advance(15);
    pump.ProcessEvents();
    EXPECT_EQ(inner.calls, 5);
    clock.Advance(1);
    pump.ProcessEvents();
    EXPECT_EQ(inner.calls, 6);
    running = false;
    pump.ProcessEvents();
    EXPECT_EQ(inner.calls, 7);
}

} // namespace
