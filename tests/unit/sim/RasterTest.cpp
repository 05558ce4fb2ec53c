/*
 * Draws lines, boxes, ellipses, polygons, copied blocks and button frames on small panels and
 * checks the resulting pixels. The Shape cases share one test body: each brings a draw call and
 * the whole expected 8x8 picture as text. The Raster tests cover what such pictures show badly,
 * such as copy order, close shades and huge coordinates. The Ellipse test uses no pictures and
 * checks each pixel against an exact integer form of the ellipse equation.
 */
#include "sim/Raster.h"
#include "PanelText.h"

#include <gtest/gtest.h>

#include <functional>

using namespace q7;
using namespace simtest;

namespace {

using Rows8 = std::vector<std::string>;

// The name ends up in the test's name, so it must be unique within its suite and hold only
// letters, digits or underscores. The picture needs eight rows of eight letters, the default size
// of Blank.
struct ShapeCase {
    const char* name;
    std::function<void(SimPanel&)> draw;
    Rows8 expected;
};

class Shape : public ::testing::TestWithParam<ShapeCase> {};

} // namespace

TEST_P(Shape, CoversExactlyItsPixels) {
    SimPanel p = Blank();
    GetParam().draw(p);
    EXPECT_EQ(Rows(p), GetParam().expected);
}

// A line includes its start and leaves out its end, whichever way it runs: (0,0) to (3,0) covers
// columns 0 to 2, and equal points give nothing. In the steep case x grows by 2 over 5 rows, so
// the exact values 1, 1.4, 1.8, 2.2 and 2.6 round to columns 1, 1, 2, 2, 3.
INSTANTIATE_TEST_SUITE_P(
    Lines, Shape,
    ::testing::Values(ShapeCase{"EndPointExcluded",
                                [](SimPanel& p) { DrawLine(p, 0, 0, 3, 0, kInk); },
                                {"###.....", "........", "........", "........", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"LeftwardsStartIncluded",
                                [](SimPanel& p) { DrawLine(p, 3, 1, 0, 1, kInk); },
                                {"........", ".###....", "........", "........", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"Diagonal",
                                [](SimPanel& p) { DrawLine(p, 0, 0, 4, 4, kInk); },
                                {"#.......", ".#......", "..#.....", "...#....", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"SteepOneStepPerRow",
                                [](SimPanel& p) { DrawLine(p, 1, 0, 3, 5, kInk); },
                                {".#......", ".#......", "..#.....", "..#.....", "...#....",
                                 "........", "........", "........"}},
                      ShapeCase{"EqualPointsDrawNothing",
                                [](SimPanel& p) { DrawLine(p, 2, 2, 2, 2, kInk); },
                                {"........", "........", "........", "........", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"ClippedAtBothSides",
                                [](SimPanel& p) { DrawLine(p, -5, 7, 20, 7, kInk); },
                                {"........", "........", "........", "........", "........",
                                 "........", "........", "########"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Column x2 and row y2 are left out, for frames as well: (0,0) to (5,3) has its right side in
// column 4 and its bottom in row 2. Sides off the panel must vanish, not slide to its edge, so the
// frame from (-3,-2) to (4,3) shows only column 3 and row 2.
INSTANTIATE_TEST_SUITE_P(
    Boxes, Shape,
    ::testing::Values(ShapeCase{"FillHalfOpen",
                                [](SimPanel& p) { FillBox(p, 2, 2, 4, 4, kInk); },
                                {"........", "........", "..##....", "..##....", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"FillEmptyWidth",
                                [](SimPanel& p) { FillBox(p, 3, 1, 3, 6, kInk); },
                                {"........", "........", "........", "........", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"FillReversedCornersSwap",
                                [](SimPanel& p) { FillBox(p, 4, 4, 2, 2, kInk); },
                                {"........", "........", "..##....", "..##....", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"FillClipped",
                                [](SimPanel& p) { FillBox(p, 6, -3, 40, 2, kInk); },
                                {"......##", "......##", "........", "........", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"Frame",
                                [](SimPanel& p) { FrameBox(p, 0, 0, 5, 3, kInk); },
                                {"#####...", "#...#...", "#####...", "........", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"FrameOneRowHigh",
                                [](SimPanel& p) { FrameBox(p, 1, 1, 4, 2, kInk); },
                                {"........", ".###....", "........", "........", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"FrameLeftSideAndTopOffTheRaster",
                                [](SimPanel& p) { FrameBox(p, -3, -2, 4, 3, kInk); },
                                {"...#....", "...#....", "####....", "........", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"FrameRightSideAndBottomOffTheRaster",
                                [](SimPanel& p) { FrameBox(p, 5, 6, 20, 30, kInk); },
                                {"........", "........", "........", "........", "........",
                                 "........", ".....###", ".....#.."}},
                      ShapeCase{"FrameOneColumnWide",
                                [](SimPanel& p) { FrameBox(p, 2, 1, 3, 4, kInk); },
                                {"........", "..#.....", "..#.....", "..#.....", "........",
                                 "........", "........", "........"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A pixel is covered when its centre lies in the ellipse. The box (1,1) to (7,7) has centre (4,4)
// and radius 3; the pixel centres of row 1 are 2.5 above that, leaving sqrt(9 - 6.25) = 1.66 to
// each side, so columns 2 to 5 are drawn.
INSTANTIATE_TEST_SUITE_P(
    Ellipses, Shape,
    ::testing::Values(ShapeCase{"CircleInscribedInItsBox",
                                [](SimPanel& p) { DrawEllipse(p, 1, 1, 7, 7, kInk, kRed); },
                                {"........", "..####..", ".#rrrr#.", ".#rrrr#.", ".#rrrr#.",
                                 ".#rrrr#.", "..####..", "........"}},
                      ShapeCase{"OutlineLeavesTheInside",
                                [](SimPanel& p) {
                                    // On a black panel an inside wrongly filled with black would
                                    // go unnoticed, so the background is blue.
                                    p.FillAll(kBlue);
                                    DrawEllipseOutline(p, 0, 2, 8, 6, kInk);
                                },
                                {"bbbbbbbb", "bbbbbbbb", "b######b", "#bbbbbb#", "#bbbbbb#",
                                 "b######b", "bbbbbbbb", "bbbbbbbb"}},
                      ShapeCase{"OnePixelHighIsAllOutline",
                                [](SimPanel& p) { DrawEllipse(p, 2, 3, 6, 4, kInk, kRed); },
                                {"........", "........", "........", "..####..", "........",
                                 "........", "........", "........"}},
                      ShapeCase{"EmptyBoxDrawsNothing",
                                [](SimPanel& p) { DrawEllipse(p, 2, 3, 2, 7, kInk, kRed); },
                                {"........", "........", "........", "........", "........",
                                 "........", "........", "........"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the outline counts as part of the fill, unlike the half-open boxes: row y of the triangle
// ends at column 6 - y, so row 0 has seven pixels.
INSTANTIATE_TEST_SUITE_P(
    Polygons, Shape,
    ::testing::Values(ShapeCase{"TriangleFilledWithItsOutline",
                                [](SimPanel& p) {
                                    const Point v[] = {{0, 0}, {6, 0}, {0, 6}};
                                    FillPolygon(p, v, kInk);
                                },
                                {"#######.", "######..", "#####...", "####....", "###.....",
                                 "##......", "#.......", "........"}},
                      ShapeCase{"ClosedPolylineOutlineOnly",
                                [](SimPanel& p) {
                                    // The first point is repeated to close the outline. The last
                                    // line leaves out its end (1,1), but the first line has
                                    // already drawn that pixel.
                                    const Point v[] = {{1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}};
                                    DrawPolyline(p, v, kInk);
                                },
                                {"........", ".######.", ".#....#.", ".#....#.", ".#....#.",
                                 ".#....#.", ".######.", "........"}},
                      ShapeCase{"OpenPolylineMissesOnlyTheLastPoint",
                                [](SimPanel& p) {
                                    const Point v[] = {{0, 0}, {3, 0}, {3, 3}};
                                    DrawPolyline(p, v, kInk);
                                },
                                {"####....", "...#....", "...#....", "........", "........",
                                 "........", "........", "........"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Raster, PolygonInteriorFollowsTheEvenOddRule) {
    // A bow tie: both lobes are inside, the gap between them is not.
    SimPanel p = Blank(12, 12);
    // Going left from (5,2) crosses the sides at x = 2 and x = 0, an even count, so it is outside.
    // From (2,5) only x = 0 is crossed, so it is inside.
    const Point bowTie[] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    FillPolygon(p, bowTie, kInk);
    EXPECT_EQ(CharOf(p.At(2, 5)), '#') << "left lobe";
    EXPECT_EQ(CharOf(p.At(8, 5)), '#') << "right lobe";
    EXPECT_EQ(CharOf(p.At(5, 2)), '.') << "between the lobes";

    SimPanel star = Blank(21, 21);
    // The bow tie looks the same under a nonzero winding rule; the star tells the two apart. Left
    // of (10,11) two sides are crossed, near x = 6.7 and x = 4.9, both running the same way, so
    // only the even-odd rule leaves the centre empty.
    const Point pentagram[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
    FillPolygon(star, pentagram, kInk);
    EXPECT_EQ(CharOf(star.At(10, 11)), '.') << "the centre is crossed twice";
    EXPECT_EQ(CharOf(star.At(10, 4)), '#') << "a point of the star";
}

// Each pixel is written before the next is read: column 1 takes a from column 0, then column 2
// reads column 1, which is already a. A copy through a buffer would give a a b c instead.
TEST(Raster, CopyBlockSmearsInItsOrder) {
    SimPanel p = Blank(4, 2);
    const PcColor a{10, 0, 0}, b{20, 0, 0}, c{30, 0, 0}, d{40, 0, 0};
    p.SetPixel(0, 0, a);
    p.SetPixel(1, 0, b);
    p.SetPixel(2, 0, c);
    p.SetPixel(3, 0, d);
    CopyBlock(p, 0, 0, 1, 0, 3, 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(p.At(x, 0), a) << x;

    // Row by row: copying one row down repeats the first row all the way.
    SimPanel q = Blank(2, 4);
    q.SetPixel(0, 0, kRed);
    q.SetPixel(1, 0, kBlue);
    CopyBlock(q, 0, 0, 0, 1, 2, 3);
    EXPECT_EQ(Rows(q), (std::vector<std::string>{"rb", "rb", "rb", "rb"}));

    // Off-raster destinations are skipped; off-raster sources read black.
    SimPanel s = Blank(3, 1);
    s.FillAll(kInk);
    // Column 1 reads column -1 and turns black, column 2 reads column 0 and stays ink, and column
    // 0 is no target. The rest of the block falls outside.
    CopyBlock(s, -1, 0, 1, 0, 40000, 40000);
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"#.#"}));
}

// The two states differ only in which pair of edges is light and which is dark. The bottom and
// right edges lie on y2 and x2 themselves, one pixel beyond the face, which ends at column 29 and
// row 19.
TEST(Raster, ButtonFrameShades) {
    const PcColor grey{0x80, 0x80, 0x80};
    const PcColor light{0xF0, 0xF0, 0xF0};
    const PcColor dark{0x00, 0x00, 0x00};
    for (const bool up : {true, false}) {
        SimPanel p = Blank(40, 30);
        // The dark shade equals the black of a blank panel, so untouched pixels can only be
        // recognised on another colour.
        p.FillAll(kBlue);
        DrawButtonFrame(p, up, 10, 10, 30, 20, grey);
        const PcColor topLeft = up ? light : dark;
        const PcColor bottomRight = up ? dark : light;
        EXPECT_EQ(p.At(15, 15), grey);
        EXPECT_EQ(p.At(29, 19), grey);
        EXPECT_EQ(p.At(20, 10), topLeft);
        EXPECT_EQ(p.At(10, 15), topLeft);
        EXPECT_EQ(p.At(10, 20), bottomRight) << "bottom row starts at x1";
        EXPECT_EQ(p.At(29, 20), bottomRight);
        EXPECT_EQ(p.At(30, 10), bottomRight) << "right column starts at y1";
        EXPECT_EQ(p.At(30, 19), bottomRight);
        EXPECT_EQ(p.At(30, 20), kBlue) << "the corner is not drawn";
        EXPECT_EQ(p.At(9, 10), kBlue);
    }
}

TEST(Raster, PixelsOutsideTheRasterAreNeitherWrittenNorRead) {
    SimPanel p = Blank(2, 2);
    PutPixel(p, -1, 0, kInk);
    PutPixel(p, 2, 1, kInk);
    PutPixel(p, 0, 70000, kInk);
    EXPECT_EQ(Rows(p), (std::vector<std::string>{"..", ".."}));
    // With ink everywhere, the black read at (5,0) cannot come from a pixel of the panel.
    p.FillAll(kInk);
    EXPECT_EQ(GetPixel(p, 5, 0), PcColor{}) << "black outside";
    // Shapes far larger than the panel stay cheap and clipped.
    DrawEllipse(p, -131070, -131070, 131070, 131070, kRed, kBlue);
    // The ellipse is centred on (0,0) and 262140 pixels wide, so all four pixels lie deep inside
    // and take the fill colour, not the outline's.
    EXPECT_EQ(Rows(p), (std::vector<std::string>{"bb", "bb"}));
}

// The rows of an ellipse are walked from one to the next: every pixel whose centre is
// inside (by the defining inequality) is drawn and no other, for boxes of every shape,
// boxes that start far above the panel, and boxes either side of the size where the
// arithmetic changes width.
__extension__ typedef __int128 Wide;

TEST(Ellipse, RowsMatchTheDefiningInequality) {
    const struct {
        int x1, y1, x2, y2;
    } boxes[] = {
        {0, 0, 64, 64},
        {3, 5, 60, 9},
        {10, 0, 12, 64},
        {-40, -500, 100, 70},
        {-32000, -100, 32760, 60},
        {-32768, -32768, 32768, 32800},
        {-131070, -10, 131070, 40},
        {7, 7, 8, 8},
        {63, 0, 0, 63},
    };
    for (const auto& b : boxes) {
        SimPanel p = Blank(64, 64);
        DrawEllipse(p, b.x1, b.y1, b.x2, b.y2, kInk, kInk);
        // Makes the arithmetic below 128 bits wide. For the box of 65536 by 65568 the squared
        // product of the sides already passes 2 to the 64th.
        const Wide x1 = std::min(b.x1, b.x2);
        const Wide x2 = std::max(b.x1, b.x2);
        const Wide y1 = std::min(b.y1, b.y2);
        const Wide y2 = std::max(b.y1, b.y2);
        const auto w = x2 - x1;
        const auto h = y2 - y1;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Twice the distance between the pixel's centre, x + 0.5, and the middle of the
                // box, (x1 + x2) / 2; doubling keeps everything in whole numbers.
                const auto dx = 2 * x + 1 - (x1 + x2);
                const auto dy = 2 * y + 1 - (y1 + y2);
                // This is (dx/w)^2 + (dy/h)^2 <= 1 multiplied out to avoid division. In the 64 by
                // 64 box pixel (32,0) has dx 1 and dy -63: 1 + 3969 is below 4096, so it is
                // inside. Pixel (0,0) gives 3969 + 3969 and is outside.
                const bool inside =
                    w > 0 && h > 0 && dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
                ASSERT_EQ(GetPixel(p, x, y) == kInk, inside)
                    << "box " << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2 << " at " << x
                    << "," << y;
            }
    }
}
