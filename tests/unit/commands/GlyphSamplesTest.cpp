/*
 * Checks the built-in glyph samples, which are stored as text and turned into bytes by getvals.
 * The tests cover the names in each group, the number of values each text yields, the pictures
 * drawn by the group 2 samples and the way their numbers are written.
 */
#include "commands/GlyphSamples.h"
#include "commands/Getvals.h"
#include "commands/GraphicsCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace q7;

// An unknown group, an entry one past the end and a negative entry all give an empty result.
TEST(GlyphSamples, EntriesPerGroup) {
    using Names = std::vector<std::string_view>;
    EXPECT_EQ(GlyphSampleNames(0), (Names{"Diam", "...", "Play", "Rew"}));
    EXPECT_EQ(GlyphSampleNames(1), (Names{"...", "Play", "Face"}));
    EXPECT_EQ(GlyphSampleNames(2), (Names{"Play", "Stop", "Next", "Pause"}));
    EXPECT_TRUE(GlyphSampleNames(3).empty());
    EXPECT_TRUE(GlyphSampleText(1, 3).empty());
    EXPECT_TRUE(GlyphSampleText(0, -1).empty());
}

// The loop is driven by the name list, so a name without a matching text fails here with its group
// and entry.
TEST(GlyphSamples, EverySampleParsesToItsGroupsCount) {
    for (int group = 0; group <= 2; ++group) {
        for (std::size_t entry = 0; entry < GlyphSampleNames(group).size(); ++entry) {
            const auto parsed = getvals(GlyphSampleText(group, static_cast<int>(entry)));
            EXPECT_FALSE(parsed.message.has_value()) << group << "/" << entry;
            EXPECT_EQ(static_cast<int>(parsed.values.size()), GlyphByteCount(group))
                << group << "/" << entry;
        }
    }
}

// Renders a 32 x 32 sample as rows of '#' and '.' from its parsed bytes.
std::vector<std::string> Rows32(int entry) {
    // Needs all 128 values, 32 rows of 4 bytes, because the indexing below is unchecked.
    const auto values = getvals(GlyphSampleText(2, entry)).values;
    std::vector<std::string> rows;
    for (int r = 0; r < 32; ++r) {
        std::string row;
        for (int c = 0; c < 32; ++c) {
            // The highest bit is the leftmost column. Row 1, column 10 reads value 5 with mask 20
            // hex.
            const int byte = values[static_cast<std::size_t>(r * 4 + c / 8)];
            row.push_back((byte & (0x80 >> (c % 8))) ? '#' : '.');
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(GlyphSamples, Group2Shapes) {
    const auto play = Rows32(0);
    EXPECT_EQ(play[0], "........#.......................");
    EXPECT_EQ(play[15], "........################........");
    EXPECT_EQ(play[16], play[15]);
    EXPECT_EQ(play[31], play[0]);

    // The square fills rows 8 to 23, so the rows just outside it must be blank.
    const auto stop = Rows32(1);
    EXPECT_EQ(stop[7], std::string(32, '.'));
    EXPECT_EQ(stop[8], "........################........");
    EXPECT_EQ(stop[23], stop[8]);
    EXPECT_EQ(stop[24], std::string(32, '.'));

    const auto next = Rows32(2);
    EXPECT_EQ(next[0],
              std::string(6, '.') + "#" + std::string(15, '.') + "####" + std::string(6, '.'));
    EXPECT_EQ(next[15], std::string(6, '.') + std::string(20, '#') + std::string(6, '.'));

    // Each row is 03 F8 1F C0: 03 and F8 give columns 6 to 12, 1F and C0 give columns 19 to 25.
    const auto pause = Rows32(3);
    for (const auto& row : pause)
        EXPECT_EQ(row, "......#######......#######......");
}

TEST(GlyphSamples, Group2TokenForm) {
    // Below 10 as two decimal digits, otherwise "$" and two upper-case hex digits.
    const std::string play = GlyphSampleText(2, 0);
    // Fifteen characters cover five tokens here, but only four below, where three carry a "$" and
    // the trailing blank is included.
    EXPECT_EQ(play.substr(0, 15), "00 $80 00 00 00");
    EXPECT_EQ(GlyphSampleText(2, 3).substr(0, 15), "03 $F8 $1F $C0 ");
}

} // namespace
