// The log's time of day comes from one local time reading carried forward on the
// steady clock.

#include "platform/SteadyClock.h"

#include <QTime>

#include <gtest/gtest.h>

namespace {

struct AfterCase {
    const char* name;
    double anchor;
    double elapsed;
    double expected;
};

class TimeOfDayAfterCases : public ::testing::TestWithParam<AfterCase> {};

TEST_P(TimeOfDayAfterCases, StaysWithinOneDay) {
    const AfterCase& c = GetParam();
    EXPECT_NEAR(q7::TimeOfDayAfter(c.anchor, c.elapsed), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeOfDayAfterCases,
                         ::testing::Values(AfterCase{"Forward", 3600.0, 1.5, 3601.5},
                                           AfterCase{"PastMidnight", 86399.5, 1.0, 0.5},
                                           AfterCase{"ExactlyMidnight", 86000.0, 400.0, 0.0},
                                           AfterCase{"OverSeveralDays", 10.0, 3 * 86400.0 + 5.0,
                                                     15.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Between refreshes the carried-forward time stays with the system's own reading.
TEST(SteadyClock, TimeOfDayFollowsTheSystemClock) {
    q7::SteadyClock clock;
    for (int i = 0; i < 3; ++i) {
        const double before = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        const double ours = clock.TimeOfDaySeconds();
        const double after = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        if (after < before)
            continue; // midnight passed during the reading
        EXPECT_GE(ours, before - 0.002);
        EXPECT_LE(ours, after + 0.002);
    }
}

} // namespace
