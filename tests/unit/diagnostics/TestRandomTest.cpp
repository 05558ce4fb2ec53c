#include "diagnostics/TestRandom.h"
#include "diagnostics/CardVerify.h"

#include <gtest/gtest.h>

#include <vector>

namespace q7 {
namespace {

// The sequences users compare runs by: the first draws after the tool starts.
TEST(TestRandom, FirstDrawsFromAFreshStart) {
    TestRandom random;
    std::vector<std::uint32_t> sectors;
    for (int i = 0; i < 5; ++i)
        sectors.push_back(random.Draw(kSectorTestSpan));
    EXPECT_EQ(sectors, (std::vector<std::uint32_t>{0, 642, 17634, 4148, 5589}));
}

TEST(TestRandom, UpperBitsOfTheSixtyFourBitProduct) {
    TestRandom random;
    // Seed 1, then 134775814: n × seed >> 32 with no 32-bit overflow of the product.
    EXPECT_EQ(random.Draw(0xFFFFFFFFu), 0u);
    EXPECT_EQ(random.Seed(), 1u);
    EXPECT_EQ(random.Draw(0xFFFFFFFFu), 134775813u);
    EXPECT_EQ(random.Seed(), 134775814u);
}

// The first two sizes are fixed at 0 and 1; from index 2 on, size i is 50 × i / (files - 1),
// rounded. With 9 files, index 3 gives 150 / 8 = 18.75, so 19, and the last index gives 50.
TEST(FileTest, BlockSizesRoundHalvesToEven) {
    struct Case {
        int files;
        std::vector<int> sizes;
    };
    std::vector<int> all51{0, 1};
    for (int i = 2; i <= 50; ++i)
        all51.push_back(i);
    const Case cases[] = {
        {3, {0, 1, 50}},
        {5, {0, 1, 25, 38, 50}},                 // 37.5 -> 38
        {9, {0, 1, 12, 19, 25, 31, 38, 44, 50}}, // 12.5 -> 12
        {20, {0, 1, 5, 8, 11, 13, 16, 18, 21, 24, 26, 29, 32, 34, 37, 39, 42, 45, 47, 50}},
        {21, {0, 1, 5, 8, 10, 12, 15, 18, 20, 22, 25, 28, 30, 32, 35, 38, 40, 42, 45, 48, 50}},
        {51, all51},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTestBlockSizes(c.files), c.sizes) << c.files << " files";
}

TEST(FileTest, SizesOfThreeFilesFromAFreshStart) {
    TestRandom random;
    EXPECT_EQ(DrawFileSizes(random, FileTestBlockSizes(3)),
              (std::vector<std::uint32_t>{50, 528, 248885}));
}

} // namespace
} // namespace q7
