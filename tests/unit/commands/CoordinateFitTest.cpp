// Every builder that writes x or y quantities refuses a value its module's field cannot
// carry, naming the field as the panel captions it, and sends nothing then.
#include "commands/GraphicsCommands.h"
#include "commands/PeripheralCommands.h"
#include "commands/TextCommands.h"

#include <gtest/gtest.h>

namespace {

using namespace q7;

// The builder runs while the case list is being made, so built already holds the finished result
// and the test body only inspects it. An empty refusedField, not an empty hex, selects the
// accepting branch.
struct FitCase {
    std::string name;
    BuiltCommand built;
    std::string refusedField; // empty: the bytes go out
    std::string hex = {};     // checked when not refused
};

// Rebuilds the whole refusal sentence, so a test using it breaks on any change of wording or
// limit.
std::string RefusalOf(const std::string& field, int max, int value) {
    return "\"" + field + "\" must be from 0 to " + std::to_string(max) + " on this module, not " +
           std::to_string(value) + "; nothing was sent";
}

class CoordinateFit : public testing::TestWithParam<FitCase> {};

// An accepted command must carry no message as well as the right bytes.
TEST_P(CoordinateFit, RefusesWhatDoesNotFit) {
    const FitCase& c = GetParam();
    if (c.refusedField.empty()) {
        EXPECT_TRUE(c.built.messages.empty());
        EXPECT_EQ(HexOfBytes(c.built.bytes), c.hex);
    } else {
        EXPECT_FALSE(c.built.Sends());
        // Stops the test here when there is no message, because the next check indexes
        // messages[0].
        ASSERT_EQ(c.built.messages.size(), 1u);
        // The quotes are part of the search: "y" in quotes is not found inside "Start y", so a
        // similar caption cannot pass for the right one. The range and value in the message are
        // not checked here.
        EXPECT_NE(c.built.messages[0].find("\"" + c.refusedField + "\""), std::string::npos)
            << c.built.messages[0];
    }
}

// Leaves x and the colour at the panel's defaults, which is why the accepted cases begin with a
// zero x and end in 00 1F.
CirclePanel CircleAt(int y, int radius = 8) {
    CirclePanel p;
    p.y = y;
    p.radius = radius;
    return p;
}

// The index counts from 0 while captions count from 1, so vertex 1 is refused as "y2". With a
// count of 3, an index of 3 or more places a point that is not sent.
PolygonPanel ThreeVerticesWith(int vertex, Point at) {
    PolygonPanel p;
    p.vertexCount = 3;
    p.vertices[static_cast<std::size_t>(vertex)] = at;
    return p;
}

// Class 0 carries x and y in one byte each, class 1 in words, and class 2 has a word for x but one
// byte for y. So 300 passes as an x on class 2, going out as 01 2C, and is refused as a y. The
// limit is inclusive: 255 goes out as FF and 256 is refused. Radii and block heights are held to
// the same limits as coordinates.
INSTANTIATE_TEST_SUITE_P(
    Builders, CoordinateFit,
    testing::Values(
        // 450 on a one-byte field would arrive as 194.
        FitCase{"CircleYClass0", BuildChecked(&BuildCircle, CircleAt(450), 0), "Start y"},
        FitCase{"CircleYClass1", BuildChecked(&BuildCircle, CircleAt(450), 1), "",
                "43 00 00 01 C2 00 08 00 1F"},
        FitCase{"CircleRadiusIsAY", BuildChecked(&BuildCircle, CircleAt(0, 256), 2), "Radius"},
        FitCase{"CircleAtTheLimit", BuildChecked(&BuildCircle, CircleAt(255, 255), 0), "",
                "43 00 FF FF 00 1F"},
        FitCase{"TriangleThirdY", BuildChecked(&BuildTriangle, {{0, 0}, {1, 1}, {2, 300}}, 0),
                "y3"},
        FitCase{"LineEndX", BuildChecked(&BuildLine, {{0, 0}, {256, 0}}, 0), "End x"},
        FitCase{"RectangleClass2XFitsYDoesNot",
                BuildChecked(&BuildRectangle, {{300, 0}, {0, 300}}, 2), "End y"},
        FitCase{"EllipseRadius", BuildChecked(&BuildEllipse, {{50, 50}, 256, 10}, 0), "x Radius"},
        FitCase{"PolygonSentVertex", BuildChecked(&BuildPolygon, ThreeVerticesWith(1, {0, 300}), 0),
                "y2"},
        FitCase{"PolygonUnusedVertexIgnored",
                BuildChecked(&BuildPolygon, ThreeVerticesWith(5, {500, 500}), 0), "",
                "67 03 10 00 21 04 21 42 F8 1F"},
        FitCase{"PutPixelClass2WordX", BuildChecked(&BuildPutPixel, {{300, 5}}, 2), "",
                "50 01 2C 05 FF E0"},
        FitCase{"ReadPixelY", BuildChecked(&BuildReadPixel, {{0, 256}}, 0), "y"},
        FitCase{"BlockCopyHeight", BuildChecked(&BuildBlockCopy, {{0, 0}, {0, 0}, 10, 300}, 0),
                "Hig"},
        FitCase{"BlockCopyDestination", BuildChecked(&BuildBlockCopy, {{0, 0}, {400, 0}, 1, 1}, 0),
                "xd"},
        FitCase{"DrawCharStart", BuildChecked(&BuildDrawChar, {0, 1, {400, 0}}, 0), "Start x"},
        FitCase{"UnformattedStringPos",
                BuildChecked(&BuildUnformattedString, UnformattedStringPanel{0, 256}, 0), "Pos y"},
        FitCase{"UnformattedCharPos", BuildUnformattedChar({"U", 256, 0}, 0), "Pos x"},
        FitCase{"TextButtonPos",
                BuildChecked(&BuildTextButton, TextButtonPanel{ButtonState::Down, 300, 256}, 2),
                "Pos y"},
        FitCase{"DetectRegionEnd", BuildChecked(&BuildDetectRegion, {0, 0, 100, 300}, 0), "End y"},
        FitCase{"MovePointerY", BuildChecked(&BuildMovePointer, MovePointerPanel{300, 256}, 2),
                "y"}),
    [](const auto& info) { return info.param.name; });

// Compares the complete text, which the table above does not: field, upper limit 255 and the
// offending 450.
TEST(CoordinateFit, MessageNamesTheRange) {
    const BuiltCommand built = BuildChecked(&BuildCircle, CircleAt(450), 0);
    ASSERT_EQ(built.messages.size(), 1u);
    EXPECT_EQ(built.messages[0], RefusalOf("Start y", 255, 450));
}

} // namespace
