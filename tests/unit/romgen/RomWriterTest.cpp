// The ROM image writer: both layouts read back by the tool's own parser, and the refusals.

#include "RomWriter.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

// A font with deterministic, distinct glyph bytes and widths.
RomFont MakeFont(int firstChar, int count, int cellWidth, int cellHeight, int seed) {
    RomFont f;
    f.firstChar = firstChar;
    f.charCount = count;
    f.cellWidth = cellWidth;
    f.cellHeight = cellHeight;
    // Rounds up to whole bytes for each row, so a 5 pixel cell takes 1 byte, a 9 pixel cell 2 and
    // a 24 pixel cell 3.
    f.bytesPerRow = (cellWidth + 7) / 8;
    f.glyphs.resize(static_cast<std::size_t>(count * cellHeight * f.bytesPerRow));
    unsigned x = static_cast<unsigned>(seed) * 2654435761u + 1;
    for (auto& b : f.glyphs) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the lowest bits of such a generator repeat after a few steps.
        b = static_cast<Byte>(x >> 16);
    }
    // The remainder keeps each width from 0 to the cell width. For font 0 (seed 1, cell width 5)
    // the first widths are 1, 2, 3; for font 1 (seed 2, cell width 16) they are 2, 9, 16, and 16
    // no longer fits a nibble.
    for (int i = 0; i < count; ++i)
        f.widths[static_cast<std::size_t>(i)] = (i * 7 + seed) % (cellWidth + 1);
    return f;
}

// The starting point for the tests below. The writer has to accept it in both layouts, or the
// refusal cases would fail for a reason other than the one they plant.
RomImage MakeImage(bool large) {
    RomImage image;
    image.large = large;
    image.fontCount = 3;
    image.fonts[0] = MakeFont(32, 96, 5, 7, 1);
    image.fonts[1] = MakeFont(48, 40, 16, 10, 2); // wider than 15: one width byte each
    image.fonts[2] = MakeFont(65, 2, 9, 3, 3);
    image.deviceType = large ? 0x1234 : 0x56;
    image.hResCode = 0x24;
    image.vResCode = 0x32;
    image.deviceText = "Panel One";
    image.xResText = "240";
    image.yResText = "320 rows";
    image.initialOrientation = large ? 249 : 250;
    return image;
}

void ExpectSameImage(const RomImage& got, const RomImage& want) {
    EXPECT_EQ(got.large, want.large);
    EXPECT_EQ(got.deviceType, want.deviceType);
    EXPECT_EQ(got.hResCode, want.hResCode);
    EXPECT_EQ(got.vResCode, want.vResCode);
    EXPECT_EQ(got.deviceText, want.deviceText);
    EXPECT_EQ(got.xResText, want.xResText);
    EXPECT_EQ(got.yResText, want.yResText);
    EXPECT_EQ(got.initialOrientation, want.initialOrientation);
    // The loop below indexes by the wanted count, so a different count ends the helper here. The
    // ASSERT leaves only this function, not the test that called it.
    ASSERT_EQ(got.fontCount, want.fontCount);
    for (int f = 0; f < want.fontCount; ++f) {
        const RomFont& g = got.fonts[static_cast<std::size_t>(f)];
        const RomFont& w = want.fonts[static_cast<std::size_t>(f)];
        EXPECT_EQ(g.charCount, w.charCount) << "font " << f;
        EXPECT_EQ(g.firstChar, w.firstChar) << "font " << f;
        EXPECT_EQ(g.cellWidth, w.cellWidth) << "font " << f;
        EXPECT_EQ(g.cellHeight, w.cellHeight) << "font " << f;
        EXPECT_EQ(g.bytesPerRow, w.bytesPerRow) << "font " << f;
        EXPECT_EQ(g.glyphs, w.glyphs) << "font " << f;
        for (int i = 0; i < w.charCount; ++i)
            EXPECT_EQ(g.widths[static_cast<std::size_t>(i)], w.widths[static_cast<std::size_t>(i)])
                << "font " << f << " index " << i;
    }
}

class RoundTrip : public testing::TestWithParam<bool> {};

TEST_P(RoundTrip, ParserReadsBackWhatWasWritten) {
    const RomImage image = MakeImage(GetParam());
    auto bytes = WriteRomImage(image);
    ASSERT_TRUE(bytes) << bytes.error;
    EXPECT_EQ(bytes.value->size(), GetParam() ? kRomLargeSize : kRomSmallSize);
    const RomParse parsed = ParseRomImage(*bytes.value);
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    ExpectSameImage(parsed.image, image);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RoundTrip, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Large" : "Small"; });

// Reads the raw bytes instead of calling the parser, as a mistake made alike by writer and parser
// would pass the round trip.
TEST(RomWriter, SmallImagesStoreModuleAddresses) {
    auto bytes = WriteRomImage(MakeImage(false));
    ASSERT_TRUE(bytes);
    const ByteString& b = *bytes.value;
    // Font 0's entry is the 8 bytes before the count byte at 6143.
    const std::size_t entry = 6143 - 8;
    // Addresses are stored low byte first and count from 0x6400: the bytes 10 64 make 0x6410,
    // which is offset 0x10 in the image.
    const int glyphAddress = b[entry + 2] | (b[entry + 3] << 8);
    const int widthAddress = b[entry + 6] | (b[entry + 7] << 8);
    // A lower address would make the index below negative, and the cast would turn it into a huge
    // one.
    ASSERT_GE(glyphAddress, 0x6400);
    ASSERT_GE(widthAddress, 0x6400);
    EXPECT_EQ(b[static_cast<std::size_t>(glyphAddress - 0x6400)],
              MakeImage(false).fonts[0].glyphs[0]);
    EXPECT_EQ(b[6143], 3);
}

TEST(RomWriter, EveryOrientationSurvivesALargeImage) {
    for (int code : {247, 248, 249, 250}) {
        RomImage image = MakeImage(true);
        image.initialOrientation = code;
        auto bytes = WriteRomImage(image);
        ASSERT_TRUE(bytes) << bytes.error;
        EXPECT_EQ(ParseRomImage(*bytes.value).image.initialOrientation, code);
    }
}

TEST(RomWriter, EmptyFontListStillMakesAValidImage) {
    for (bool large : {false, true}) {
        RomImage image = MakeImage(large);
        // The three fonts stay in the array; just the count says that none is in use.
        image.fontCount = 0;
        auto bytes = WriteRomImage(image);
        ASSERT_TRUE(bytes) << bytes.error;
        const RomParse parsed = ParseRomImage(*bytes.value);
        ASSERT_TRUE(parsed.ok) << parsed.problem;
        EXPECT_EQ(parsed.image.fontCount, 0);
        EXPECT_EQ(parsed.image.deviceText, "Panel One");
    }
}

TEST(RomWriter, RefusesWhatTheLayoutCannotHold) {
    struct Case {
        const char* what;
        bool large;
        // Lambdas without captures convert to this plain function pointer.
        void (*spoil)(RomImage&);
        const char* message;
    };
    // Each case breaks one thing in an image that is otherwise accepted. Font 1 moved to code 250
    // would end at 250 + 40 - 1 = 289; 200 characters of 16 rows at 2 bytes need 6400 glyph bytes,
    // and 250 of 24 rows at 3 bytes need 18000. The text with the zero byte is built with its
    // length, since a plain literal would end at "a".
    const Case cases[] = {
        {"17 fonts", true, [](RomImage& i) { i.fontCount = 17; }, "0 to 16 fonts"},
        {"glyph block of the wrong size", false, [](RomImage& i) { i.fonts[0].glyphs.pop_back(); },
         "glyph bytes"},
        {"width beyond a nibble", false, [](RomImage& i) { i.fonts[0].widths[3] = 16; },
         "does not fit its table"},
        {"character codes past 255", false, [](RomImage& i) { i.fonts[1].firstChar = 250; },
         "within 0..255"},
        {"odd narrow count in a large image", true,
         [](RomImage& i) { i.fonts[2] = MakeFont(65, 3, 9, 3, 3); }, "even number"},
        {"small image overflow", false,
         [](RomImage& i) { i.fonts[1] = MakeFont(0, 200, 16, 16, 2); }, "bytes more"},
        {"large image overflow", true,
         [](RomImage& i) { i.fonts[1] = MakeFont(0, 250, 24, 24, 2); }, "more room"},
        {"zero byte in a text", false, [](RomImage& i) { i.deviceText = std::string("a\0b", 3); },
         "zero byte"},
        {"small text past the byte addresses", false,
         [](RomImage& i) { i.deviceText = std::string(300, 'x'); }, "first 266 bytes"},
        {"device type over a byte in a small image", false, [](RomImage& i) { i.deviceType = 256; },
         "one byte"},
        {"bad orientation", true, [](RomImage& i) { i.initialOrientation = 246; }, "247 to 250"},
    };
    for (const Case& c : cases) {
        // A fresh image for each case, so one case's damage can't reach the next.
        RomImage image = MakeImage(c.large);
        c.spoil(image);
        auto bytes = WriteRomImage(image);
        ASSERT_FALSE(bytes) << c.what;
        EXPECT_NE(bytes.error.find(c.message), std::string::npos) << c.what << ": " << bytes.error;
    }
}

} // namespace
} // namespace q7
