/*
 * Checks the bytes of the drawing builders and the path by which typed numbers become a
 * user-defined character. The first table calls the builders directly for several device classes,
 * mostly with default panels. The AddChar cases compare bytes and messages together, because a
 * wrong count must produce a message and no bytes. The last tests cover a stored sample and the
 * size limits of each glyph group.
 */
#include "commands/GraphicsCommands.h"
#include "BytesCase.h"
#include "commands/GlyphSamples.h"

namespace {

using namespace q7;
using q7test::BytesCase;

class GraphicsBytes : public q7test::BytesCaseTest {};

TEST_P(GraphicsBytes, Match) {
    EXPECT_EQ(HexOfBytes(GetParam().actual), GetParam().expectedHex);
}

// Lowers only the count and keeps the default vertices, so the later ones are still filled in and
// must be left out of the bytes.
PolygonPanel ThreeVertices() {
    PolygonPanel p;
    p.vertexCount = 3;
    return p;
}

// These calls do not go through BuildChecked, so nothing is refused: on class 4 the radius 260,
// 104 hex, goes out as its low byte 04. Coordinates widen by class, as in the line on class 2,
// where each x takes two bytes and each y one. The polygon sends its count first, then that many
// vertices, then the colour. Drawing a character on class 1 adds the group byte before the
// character number, which class 0 omits whatever the panel holds.
INSTANTIATE_TEST_SUITE_P(
    Builders, GraphicsBytes,
    testing::Values(
        // The radius follows the y width: one byte on class 2 although x takes a word.
        BytesCase{"CircleClass0", BuildCircle({}, 0), "43 00 00 08 00 1F"},
        BytesCase{"CircleClass1", BuildCircle({}, 1), "43 00 00 00 00 00 08 00 1F"},
        BytesCase{"CircleClass2", BuildCircle({}, 2), "43 00 00 00 08 00 1F"},
        BytesCase{"CircleClass4", BuildCircle({300, 20, 260}, 4), "43 01 2C 14 04 00 1F"},
        BytesCase{"TriangleClass0", BuildTriangle({}, 0), "47 00 20 0F 0F 00 00 80 00"},
        BytesCase{"LineClass2", BuildLine({}, 2), "4C 00 00 00 00 40 40 F8 00"},
        BytesCase{"RectangleClass1", BuildRectangle({}, 1), "72 00 00 00 00 00 3C 00 3C 07 E0"},
        BytesCase{"EllipseClass2", BuildEllipse({}, 2), "65 00 32 32 00 14 0A 80 10"},
        BytesCase{"PolygonDefault", BuildPolygon({}, 0),
                  "67 07 10 00 21 04 21 42 0F 4D 0A 3C 12 28 08 28 F8 1F"},
        BytesCase{"PolygonThreeIgnoresTheRest", BuildPolygon(ThreeVertices(), 0),
                  "67 03 10 00 21 04 21 42 F8 1F"},
        BytesCase{"PutPixelClass0", BuildPutPixel({}, 0), "50 00 00 FF E0"},
        BytesCase{"ReadPixelClass1", BuildReadPixel({{300, 2}}, 1), "52 01 2C 00 02"},
        BytesCase{"BlockCopyDestinationBeforeSize", BuildBlockCopy({}, 0), "63 00 00 0F 0F 00 20"},
        BytesCase{"BlockCopyClass2", BuildBlockCopy({}, 2), "63 00 00 00 00 0F 0F 00 00 20"},
        BytesCase{"PenSolid", BuildPenStyle(PenStyle::Solid), "70 00"},
        BytesCase{"PenEmpty", BuildPenStyle(PenStyle::Empty), "70 01"},
        BytesCase{"DrawCharClass0HasNoGroup", BuildDrawChar({}, 0), "44 01 2C 4A FF FF"},
        BytesCase{"DrawCharClass0IgnoresGroup", BuildDrawChar({2, 1, {44, 74}}, 0),
                  "44 01 2C 4A FF FF"},
        BytesCase{"DrawCharClass1", BuildDrawChar({1, 3, {44, 74}}, 1),
                  "44 01 03 00 2C 00 4A FF FF"}),
    q7test::CaseName);

// The messages are compared as a whole list, so their order and number matter.
struct AddCharCase {
    std::string name;
    AddCharPanel panel;
    int deviceClass;
    std::string expectedHex; // empty: refused
    std::vector<std::string> messages;
};

class AddChar : public testing::TestWithParam<AddCharCase> {};

// Both checks run for each case, so a refusal that still left bytes behind would fail.
TEST_P(AddChar, BuildsOrRefuses) {
    const auto& c = GetParam();
    const BuiltCommand built = BuildAddChar(c.panel, c.deviceClass);
    EXPECT_EQ(HexOfBytes(built.bytes), c.expectedHex);
    EXPECT_EQ(built.messages, c.messages);
}

// Eight decimal values for an 8 x 8 glyph; 24, 36, 66 and 129 appear in the expected bytes as 18,
// 24, 42 and 81.
const std::string kDiam = "24 36 66 129 129 66 36 24";

// The required count comes from the group only where the class has groups; class 0 wants 8 even
// with group 2 set. A number too large for a byte is cut, not refused: 256 becomes 00 and $1FF
// becomes FF. An empty line gives two messages, because the failed parse leaves no values and the
// count check then fails as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddChar,
    testing::Values(
        AddCharCase{"DiamClass0", {0, 1, kDiam}, 0, "41 01 18 24 42 81 81 42 24 18", {}},
        AddCharCase{
            "DiamClass1HasGroupByte", {0, 1, kDiam}, 1, "41 00 01 18 24 42 81 81 42 24 18", {}},
        // Without groups the spin is held at 0, whatever it shows.
        AddCharCase{
            "Class0AlwaysWantsEight", {2, 1, kDiam}, 0, "41 01 18 24 42 81 81 42 24 18", {}},
        AddCharCase{"ValuesKeepLow8Bits",
                    {0, 5, "-1 256 $1FF 0 0 0 0 0"},
                    0,
                    "41 05 FF 00 FF 00 00 00 00 00",
                    {}},
        AddCharCase{"SevenNumbers",
                    {0, 1, "1 2 3 4 5 6 7"},
                    0,
                    "",
                    {"There must be 8 bytes in each bitmapped character"}},
        AddCharCase{"EmptyLineGivesBothMessages",
                    {0, 1, ""},
                    0,
                    "",
                    {"Invalid number ", "There must be 8 bytes in each bitmapped character"}},
        AddCharCase{"Group1WantsThirtyTwo",
                    {1, 1, kDiam},
                    1,
                    "",
                    {"There must be 32 bytes in each bitmapped character"}},
        AddCharCase{"Group2WantsOneHundredTwentyEight",
                    {2, 1, kDiam},
                    2,
                    "",
                    {"There must be 128 bytes in each bitmapped character"}}),
    [](const auto& info) { return info.param.name; });

// The three leading bytes are the opcode, group 1 and character 15, followed by the 32 glyph
// bytes.
TEST(AddChar, Group1SampleOnClass2) {
    const BuiltCommand built = BuildAddChar({1, 15, GlyphSampleText(1, 0)}, 2);
    // The size must hold before the next lines take the first 3 and last 4 bytes.
    ASSERT_EQ(built.bytes.size(), 3u + 32u);
    EXPECT_EQ(HexOfBytes(std::span(built.bytes).first(3)), "41 01 0F");
    EXPECT_EQ(HexOfBytes(std::span(built.bytes).last(4)), "CC CC CC CC");
}

// Bytes per glyph times number of characters is 512 in each group: 64 x 8, 16 x 32 and 4 x 128. A
// change to one limit therefore calls for a look at the other. The limits are the highest
// character number, counted from 0.
TEST(GlyphGroups, SizesAndCharacterLimits) {
    EXPECT_EQ(GlyphByteCount(0), 8);
    EXPECT_EQ(GlyphByteCount(1), 32);
    EXPECT_EQ(GlyphByteCount(2), 128);
    EXPECT_EQ(GlyphCharMax(0), 63);
    EXPECT_EQ(GlyphCharMax(1), 15);
    EXPECT_EQ(GlyphCharMax(2), 3);
    EXPECT_TRUE(HasGlyphGroups(1));
    EXPECT_TRUE(HasGlyphGroups(2));
    EXPECT_FALSE(HasGlyphGroups(0));
    EXPECT_FALSE(HasGlyphGroups(4));
}

} // namespace
