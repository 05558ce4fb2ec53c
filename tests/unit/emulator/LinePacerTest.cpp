// The line pacing on virtual time.

#include "LinePacer.h"

#include <gtest/gtest.h>

namespace {

using q7emu::LinePacer;
constexpr LinePacer::Ns kMs = 1000000;

struct PaceCase {
    const char* name;
    unsigned baud;
    LinePacer::Ns after;
    std::size_t allowed;
};
void PrintTo(const PaceCase& c, std::ostream* os) {
    *os << c.name;
}

class Schedule : public testing::TestWithParam<PaceCase> {};

// Ten bits a byte from the moment the line got busy; a byte passes once all its bits are
// on the line.
TEST_P(Schedule, BytesByThen) {
    const PaceCase& c = GetParam();
    LinePacer pacer;
    EXPECT_EQ(pacer.Allowed(5000 * kMs, c.baud), 0u);
    EXPECT_EQ(pacer.Allowed(5000 * kMs + c.after, c.baud), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(Table, Schedule,
                         testing::Values(PaceCase{"JustBeforeTheFirstByte", 9600, 1041666, 0},
                                         PaceCase{"FirstByte", 9600, 1041667, 1},
                                         PaceCase{"OneSecond", 9600, 1000 * kMs, 960},
                                         PaceCase{"Fast", 282353, 1000 * kMs, 28235},
                                         PaceCase{"Slowest", 110, 1000 * kMs, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

// However the loop wakes, a long transfer takes exactly its line time: late wakes let the
// overdue bytes through together.
TEST(LinePacer, ExactOverALongTransferWithLateWakes) {
    LinePacer pacer;
    const unsigned baud = 256000;
    LinePacer::Ns now = 0;
    std::size_t total = 0;
    pacer.Allowed(now, baud);
    while (total < 256000) {
        now = std::max(now + 1, pacer.NextAt()) + (total % 7) * 137000; // up to 0.8 ms late
        const std::size_t n = std::min<std::size_t>(pacer.Allowed(now, baud), 256000 - total);
        pacer.Passed(n);
        total += n;
    }
    // 256000 bytes of 10 bits at 256000 baud: 10 s, give or take the last late wake.
    EXPECT_GE(now, 10000 * kMs);
    EXPECT_LT(now, 10000 * kMs + kMs);
}

TEST(LinePacer, IdleLineAndSpeedChangeStartANewSchedule) {
    LinePacer pacer;
    pacer.Allowed(0, 9600);
    pacer.Passed(pacer.Allowed(10 * kMs, 9600)); // 9 bytes
    EXPECT_EQ(pacer.Allowed(10 * kMs, 9600), 0u);
    pacer.Idle();
    // Idle for a second: the next byte waits its own byte time, no burst.
    EXPECT_EQ(pacer.Allowed(1000 * kMs, 9600), 0u);
    EXPECT_EQ(pacer.Allowed(1002 * kMs, 9600), 1u);
    EXPECT_EQ(pacer.Allowed(1002 * kMs, 115200), 0u);
    EXPECT_EQ(pacer.Allowed(1003 * kMs, 115200), 11u);
    EXPECT_EQ(pacer.Allowed(1003 * kMs, 0), static_cast<std::size_t>(-1)); // not paced
}

} // namespace
