// Stretch, read-back and the image command on a small simulated panel.
#include "pictures/PictureUpload.h"
#include "link/Bytes.h"

#include <gtest/gtest.h>

using namespace q7;

namespace {

// In the two pixel bytes of the image command, high byte first with five bits red, six green and
// five blue, this becomes F8 00 and kBlue becomes 00 1F.
constexpr PcColor kRed{255, 0, 0};
constexpr PcColor kBlue{0, 0, 255};

SimPanel Panel(int w = 8, int h = 8) {
    SimPanel panel;
    panel.SetSize(w, h);
    return panel;
}

Picture Row(std::initializer_list<PcColor> colours) {
    Picture p(static_cast<int>(colours.size()), 1);
    int x = 0;
    for (PcColor c : colours)
        p.Set(x++, 0, c);
    return p;
}

TEST(PictureUpload, TwoPixelBmpGivesTheDocumentedCommandOnClassZero) {
    SimPanel panel = Panel();
    const ImageRectangle rect{0, 0, 2, 1};
    StretchPicture(panel, Row({kRed, kBlue}), rect);
    const BuiltCommand built = BuildImageCommand(panel, rect, 0);
    EXPECT_TRUE(built.messages.empty());
    // The opcode 49 ('I') is followed by x, y, width and height in one byte each on class 0, then
    // 10, then two bytes per pixel from left to right.
    EXPECT_EQ(HexOfBytes(built.bytes), "49 00 00 02 01 10 F8 00 00 1F");
}

TEST(PictureUpload, OnePixelFillsTheRectangle) {
    SimPanel panel = Panel();
    StretchPicture(panel, Row({kRed}), {1, 2, 5, 3});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // A rectangle is x, y, width, height with exclusive ends: {1, 2, 5, 3} covers columns
            // 1 to 5 and rows 2 to 4. Pixels outside it must keep the default colour.
            const bool inside = x >= 1 && x < 6 && y >= 2 && y < 5;
            EXPECT_EQ(panel.At(x, y), inside ? kRed : PcColor{}) << x << "," << y;
        }
}

// Nearest neighbour by the centre of each destination pixel.
TEST(PictureUpload, StretchTakesThePixelUnderEachCentre) {
    const PcColor a{10, 0, 0}, b{20, 0, 0}, c{30, 0, 0}, d{40, 0, 0};
    struct Case {
        Picture source;
        int width;
        std::vector<PcColor> expected;
    };
    // Column x reads source column floor((x + 0.5) * source width / width). From 4 to 2 the
    // centres fall at 1 and 3, giving b and d. From 2 to 3 they fall at 0.33, 1 and 1.67; the
    // middle one lies exactly on the border and goes to the right pixel, b.
    const std::vector<Case> cases{
        {Row({a, b, c, d}), 2, {b, d}},
        {Row({a, b}), 4, {a, a, b, b}},
        {Row({a, b, c}), 3, {a, b, c}},
        {Row({a, b}), 3, {a, b, b}},
    };
    for (const Case& k : cases) {
        SimPanel panel = Panel();
        StretchPicture(panel, k.source, {0, 0, k.width, 1});
        for (int x = 0; x < k.width; ++x)
            EXPECT_EQ(panel.At(x, 0), k.expected[static_cast<std::size_t>(x)])
                << k.source.width << " to " << k.width << ", column " << x;
    }
}

TEST(PictureUpload, PositionsPastThePanelReadAsWhite) {
    SimPanel panel = Panel(4, 2);
    StretchPicture(panel, Row({kRed}), {2, 0, 4, 1});
    // The header keeps the full width of 4 although only columns 2 and 3 exist, so the data must
    // still hold four pixels; white is FF FF.
    const BuiltCommand built = BuildImageCommand(panel, {2, 0, 4, 1}, 0);
    // Two red pixels on the panel, then two columns beyond its right edge.
    EXPECT_EQ(HexOfBytes(built.bytes), "49 02 00 04 01 10 F8 00 F8 00 FF FF FF FF");
}

TEST(PictureUpload, HeaderFieldsThatDoNotFitAreRefused) {
    struct Case {
        ImageRectangle rect;
        int deviceClass;
        const char* field;
    };
    // Each row breaks a single field, as the test expects exactly one message. 256 is the first
    // value past a byte, and the class decides which fields are that narrow.
    const std::vector<Case> cases{
        {{0, 0, 300, 10}, 0, "\"Width\" must be from 0 to 255"},
        {{0, 256, 10, 10}, 0, "\"y\" must be from 0 to 255"},
        {{0, 0, 10, 300}, 2, "\"Height\" must be from 0 to 255"},
        {{300, 0, 10, 10}, 3, "\"x\" must be from 0 to 255"},
    };
    const SimPanel panel = Panel();
    for (const Case& c : cases) {
        const BuiltCommand built = BuildImageCommand(panel, c.rect, c.deviceClass);
        EXPECT_FALSE(built.Sends());
        ASSERT_EQ(built.messages.size(), 1u);
        EXPECT_NE(built.messages[0].find(c.field), std::string::npos) << built.messages[0];
    }
    // Two-byte fields take the same rectangle, padded with white past the panel.
    const BuiltCommand wide = BuildImageCommand(panel, {0, 0, 300, 2}, 1);
    ASSERT_TRUE(wide.Sends());
    // Opcode, four two-byte fields, one more byte, then 300 * 2 pixels of two bytes: 1210 in all.
    EXPECT_EQ(wide.bytes.size(), 1u + 8 + 1 + 300 * 2 * 2);
    EXPECT_EQ(wide.bytes.back(), 0xFF);
}

TEST(PictureUpload, FiltersAndExtensions) {
    const FileFilters filters = PictureFileFilters();
    ASSERT_EQ(filters.size(), 9u);
    EXPECT_EQ(filters[0].pattern, "*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.png;*.vxi");
    EXPECT_EQ(filters[7].pattern, "*.png");
    EXPECT_EQ(filters[8].description, "Q7 Vexel Image(s)");
    EXPECT_TRUE(IsImageSetPath("/a/b/Set.VXI"));
    // Only the extension of the last path component counts, so a folder ending in .vxi does not
    // make its content an image set.
    EXPECT_FALSE(IsImageSetPath("/a/b.vxi/picture"));
    EXPECT_EQ(LowerExtension("x/y.JpEg"), "jpeg");
}

} // namespace
