/*
 * Checks how a position within a maximum is scaled to 0..1000, with out-of-range input clamped.
 */
#include "link/Progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace q7 {
namespace {

TEST(ProgressStep, ClampsAndScalesSixtyFourBitCounts) {
    constexpr std::int64_t kBig = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t position, maximum;
        int shown;
    };
    // A maximum of zero or less gives 0. With kBig, multiplying by 1000 first would overflow 64
    // bits; kBig / 2 + 1 is just over half, hence 500.
    const Case cases[] = {
        {0, 100, 0},
        {50, 100, 500},
        {100, 100, 1000},
        {150, 100, 1000},
        {-5, 100, 0},
        {5, 0, 0},
        {5, -1, 0},
        {kBig / 2 + 1, kBig, 500},
        {kBig, kBig, 1000},
        {1, kBig, 0},
        {6'000'000'000LL, 12'000'000'000LL, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressStep(c.position, c.maximum, 1000), c.shown)
            << c.position << " of " << c.maximum;
}

} // namespace
} // namespace q7
