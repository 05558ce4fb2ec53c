/*
 * Feeds hand-written '@' commands to the card decoders and compares the blocks or address they
 * return. Card-to-screen cases run from a table, one test per row, while the other two decoders
 * share a plain test. Commands too short for their layout must give an empty result.
 */
#include "protocol/CardFields.h"

#include <gtest/gtest.h>

#include <optional>

namespace q7 {
namespace {

struct BlockCase {
    std::string_view name;
    ByteString command;
    int deviceClass;
    std::optional<CardBlock> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BlockCase.
void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

// A field added to CardBlock must be added here too, or the tests will not notice it.
bool Same(const CardBlock& a, const CardBlock& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.frames == b.frames &&
           a.sector == b.sector;
}

// Numbers are high byte first: frames 01 00 are 256. An image carries no count and reports 1.
const BlockCase kCardToScreen[] = {
    {"image, byte coordinates",
     {'@', 'I', 1, 2, 3, 4, 0x10, 0x00, 0x01, 0x02},
     0,
     CardBlock{1, 2, 3, 4, 1, 0x000102}},
    {"image, word coordinates on class 1",
     {'@', 'I', 0, 1, 0, 2, 0, 3, 0, 4, 0x10, 0x01, 0x00, 0x00},
     1,
     CardBlock{1, 2, 3, 4, 1, 0x010000}},
    {"video with its frames",
     {'@', 'V', 1, 2, 3, 4, 0x10, 9, 0x01, 0x00, 0x00, 0x00, 0x05},
     0,
     CardBlock{1, 2, 3, 4, 256, 5}},
    {"the short image layout carries no size", {'@', 'I', 1, 2, 0x00, 0x00, 0x05}, 0, {}},
    {"the short video layout carries no size", {'@', 'V', 1, 2, 9, 0x00, 0x00, 0x05}, 0, {}},
    {"a sub-opcode alone", {'@', 'M'}, 0, {}},
};

class CardToScreenTable : public testing::TestWithParam<BlockCase> {};

TEST_P(CardToScreenTable, ReadsTheLongLayoutOnly) {
    const BlockCase& c = GetParam();
    const std::optional<CardBlock> block = DecodeCardToScreen(c.command, c.deviceClass);
    // Stops on a mismatch, so c.expected holds a value whenever block does.
    ASSERT_EQ(block.has_value(), c.expected.has_value());
    if (block) {
        EXPECT_TRUE(Same(*block, *c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CardToScreenTable, testing::ValuesIn(kCardToScreen));

TEST(CardFields, ScreenToCardAndObjectAddress) {
    const auto block = DecodeScreenToCard(ByteString{'@', 'C', 1, 2, 3, 4, 0xFF, 0xFF, 0xFF}, 0);
    ASSERT_TRUE(block.has_value());
    EXPECT_TRUE(Same(*block, CardBlock{1, 2, 3, 4, 1, 0xFFFFFF}));
    // Two of the three sector bytes are not enough.
    EXPECT_FALSE(DecodeScreenToCard(ByteString{'@', 'C', 1, 2, 3, 4, 0xFF, 0xFF}, 0));

    EXPECT_EQ(DecodeObjectAddress(ByteString{'@', 'O', 0, 0, 0x02, 0x01}), 0x201u);
    EXPECT_FALSE(DecodeObjectAddress(ByteString{'@', 'O', 0, 0, 0x02}));
}

} // namespace
} // namespace q7
