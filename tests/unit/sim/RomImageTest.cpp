/*
 * Checks how ROM images are parsed and loaded, using bytes built by the fixture. Well-formed
 * images in both layouts must give back the recipe's values, while damaged ones must be refused
 * with a problem text. ParseRomImage is tested on bytes in memory and load_Rom on files in a
 * temporary folder, including what a failed load leaves in an image already filled. The last tests
 * cover resolution codes and writing a panel as a BMP file.
 */
#include "sim/RomImage.h"
#include "RomFixture.h"
#include "sim/Bmp.h"
#include "sim/Resolution.h"

#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace q7;
using namespace simtest;

namespace {

// Pairs a narrow font with a wide one, so both forms of the width table and both one-byte and
// two-byte glyph rows are read. The nine-pixel row of '0' puts ink in its second byte.
RomRecipe TwoFonts() {
    RomRecipe s;
    s.fonts.push_back(TinyFont());
    FontSpec wide;
    wide.firstChar = '0';
    wide.cellWidth = 16;
    wide.cellHeight = 2;
    wide.widths = {9, 16, 12};
    wide.rows = {{"#########", "#"},
                 {"################", "...............#"},
                 {"############", "#..........#"}};
    s.fonts.push_back(wide);
    return s;
}

void ExpectFontsOf(const RomImage& rom, const RomRecipe& s) {
    // A wrong count ends this helper before the loop indexes the fonts, but the calling test
    // carries on after it.
    ASSERT_EQ(rom.fontCount, static_cast<int>(s.fonts.size()));
    for (std::size_t f = 0; f < s.fonts.size(); ++f) {
        const RomFont& got = rom.fonts[f];
        const FontSpec& want = s.fonts[f];
        EXPECT_EQ(got.charCount, want.CharCount()) << "font " << f;
        EXPECT_EQ(got.firstChar, want.firstChar) << "font " << f;
        EXPECT_EQ(got.cellWidth, want.cellWidth) << "font " << f;
        EXPECT_EQ(got.cellHeight, want.cellHeight) << "font " << f;
        EXPECT_EQ(got.bytesPerRow, want.BytesPerRow()) << "font " << f;
        EXPECT_EQ(got.glyphs, want.Glyphs()) << "font " << f;
        for (int i = 0; i < want.CharCount(); ++i)
            EXPECT_EQ(got.widths[static_cast<std::size_t>(i)],
                      want.widths[static_cast<std::size_t>(i)])
                << "font " << f << " char " << i;
    }
}

using q7test::TempDir;

} // namespace

TEST(RomImage, LargeLayoutReadsHeaderTextsAndPackedFonts) {
    RomRecipe s = TwoFonts();
    // Unlike the resolution codes, the device type keeps both bytes of its word.
    s.deviceType = 0x0101;
    s.hResCode = 0x0132; // only the low byte of each word counts
    s.vResCode = 0x24;
    const RomParse r = ParseRomImage(LargeRom(s));
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_TRUE(r.image.isLoaded);
    EXPECT_TRUE(r.image.large);
    EXPECT_EQ(r.image.deviceType, 0x0101);
    EXPECT_EQ(r.image.hResCode, 0x32);
    EXPECT_EQ(r.image.vResCode, 0x24);
    EXPECT_EQ(r.image.deviceText, "Dv-128-K1");
    EXPECT_EQ(r.image.xResText, "128");
    EXPECT_EQ(r.image.yResText, "128");
    ExpectFontsOf(r.image, s);
    EXPECT_EQ(FontSelectorEntries(r.image), (std::vector<std::string>{"0 - 5x7", "1 - 16x2"}));
}

TEST(RomImage, SmallLayoutReadsHeaderAndFontsAtModuleAddresses) {
    RomRecipe s = TwoFonts();
    s.deviceType = 1;
    const RomParse r = ParseRomImage(SmallRom(s));
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_FALSE(r.image.large);
    // SmallRom writes no orientation from the recipe, so 250 is the parser's own value for this
    // layout.
    EXPECT_EQ(r.image.initialOrientation, 250);
    EXPECT_EQ(r.image.deviceType, 1);
    EXPECT_EQ(r.image.hResCode, 0x28);
    EXPECT_EQ(r.image.deviceText, "Dv-128-K1");
    ExpectFontsOf(r.image, s);
}

struct OrientationCase {
    const char* name;
    int pointer, at22, at24, expected;
};

class RomOrientation : public ::testing::TestWithParam<OrientationCase> {};

// Byte 58 holds a pointer p. Byte 22 + p is used if it holds an accepted code, otherwise byte 24 +
// p is taken as it is. With p = 10 and 0x11 in byte 32, the result is the 0x42 in byte 34.
TEST_P(RomOrientation, FoundThroughOffset58) {
    const OrientationCase& c = GetParam();
    RomRecipe s;
    s.orientationPointer = c.pointer;
    s.orientationAt22 = c.at22;
    s.orientationAt24 = c.at24;
    const RomParse r = ParseRomImage(LargeRom(s));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image.initialOrientation, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RomOrientation,
    ::testing::Values(OrientationCase{"CodeAt22", 10, 249, 0, 249},
                      OrientationCase{"LandscapeR", 0, 247, 250, 247},
                      OrientationCase{"FallbackTo24WhateverItHolds", 10, 0x11, 0x42, 0x42},
                      OrientationCase{"PointerAtItsMaximum", 255, 1, 248, 248}),
    [](const auto& info) { return std::string(info.param.name); });

// The border is 15360 bytes: that size and one byte more are read as large, with the extra byte
// ignored, while 15359 bytes are read as small. In that last file the directory still hangs from
// byte 6143, not from the end.
TEST(RomImage, LayoutFollowsTheNumberOfBytesRead) {
    const RomRecipe s = TwoFonts();
    TempDir dir;
    ByteString large = LargeRom(s);
    ByteString longer = large;
    longer.push_back(0xAA);
    RomImage a, b, c;
    ASSERT_TRUE(load_Rom(dir.WriteFile("exact.Q7Rom", large), a).loaded);
    ASSERT_TRUE(load_Rom(dir.WriteFile("longer.Q7Rom", longer), b).loaded);
    EXPECT_TRUE(a.large);
    EXPECT_TRUE(b.large);
    EXPECT_EQ(a.fonts[1].glyphs, b.fonts[1].glyphs);
    EXPECT_EQ(a.deviceText, b.deviceText);

    const ByteString shorter = SmallRom(s, 15359);
    const RomLoad load = load_Rom(dir.WriteFile("shorter.Q7Rom", shorter), c);
    ASSERT_TRUE(load.loaded) << load.problem;
    EXPECT_FALSE(c.large);
    EXPECT_EQ(load.fontEntries, (std::vector<std::string>{"0 - 5x7", "1 - 16x2"}));
}

// In this layout the blocks are found by adding up counts and cell sizes downwards from 15230, so
// the two extreme addresses must give equal fonts.
TEST(RomImage, LargeLayoutIgnoresStoredAddresses) {
    const RomRecipe s = TwoFonts();
    const RomParse a = ParseRomImage(LargeRom(s, 0x0000));
    const RomParse b = ParseRomImage(LargeRom(s, 0xFFFF));
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.image.fonts[0].glyphs, b.image.fonts[0].glyphs);
    EXPECT_EQ(a.image.fonts[1].widths, b.image.fonts[1].widths);
}

TEST(RomImage, SmallGlyphAddress6400IsFileOffsetZero) {
    RomRecipe s;
    s.fonts.push_back(TinyFont());
    ByteString bytes = SmallRom(s);
    // Replaces the glyph address of font 0, whose entry starts 8 bytes below the count byte. The
    // lowest valid address thus yields the first 14 bytes of the file as glyphs.
    Word(bytes, 6143 - 8 + 2, 0x6400);
    const RomParse r = ParseRomImage(bytes);
    ASSERT_TRUE(r.ok);
    const std::size_t size = 2 * 7 * 1;
    EXPECT_EQ(r.image.fonts[0].glyphs, ByteString(bytes.begin(), bytes.begin() + size));
}

TEST(RomImage, NarrowWidthsArePackedTwoPerByteLowNibbleFirst) {
    RomRecipe s;
    FontSpec f;
    f.cellWidth = 8;
    f.cellHeight = 1;
    // Widths run from 0 to 8 and repeat, so they fit in four bits and neighbours differ.
    // Characters 0 and 1 share the first table byte as 0x10, and character 95, with width 5, is
    // the high half of the last.
    for (int i = 0; i < 96; ++i) {
        f.widths.push_back(i % 9);
        f.rows.push_back({"#"});
    }
    s.fonts.push_back(f);
    const ByteString bytes = LargeRom(s);
    const RomParse r = ParseRomImage(bytes);
    ASSERT_TRUE(r.ok);
    // 96 narrow characters: 48 table bytes right below the 96 glyph bytes.
    const std::size_t table = 15230 - 96 - 48;
    EXPECT_EQ(r.image.fonts[0].widths[1], bytes[table] >> 4);
    EXPECT_EQ(r.image.fonts[0].widths[1], 1);
    EXPECT_EQ(r.image.fonts[0].widths[95], 95 % 9);
}

TEST(RomImage, TextWithoutTerminatorRunsToTheEndOfTheData) {
    RomRecipe s;
    ByteString bytes = SmallRom(s);
    // The device text is the last thing in the file, with no zero after it.
    bytes[27] = static_cast<Byte>(255);
    // The stored 255 plus the base 10 gives offset 265. Byte 6143 is left alone because it is the
    // font count; an 'x' there would announce 120 fonts.
    for (std::size_t i = 265; i < 6143; ++i)
        bytes[i] = 'x';
    const RomParse r = ParseRomImage(bytes);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image.deviceText.size(), 6143u - 265u);
}

struct DamagedCase {
    const char* name;
    ByteString bytes;
};

class DamagedRom : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedRom, IsRefusedWithoutReadingPastItsEnd) {
    const RomParse r = ParseRomImage(GetParam().bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.image.isLoaded);
    EXPECT_FALSE(r.problem.empty());
}

namespace {

// The cases built by LargeRom or SmallRom start from a well-formed image and spoil one thing, so
// the refusal can be traced to it. The 6143 zero bytes are one short of the smallest image.
std::vector<DamagedCase> DamagedCases() {
    std::vector<DamagedCase> cases;
    cases.push_back({"Empty", {}});
    cases.push_back({"SmallTooShort", ByteString(6143, 0)});
    {
        ByteString b = LargeRom(RomRecipe{});
        // The directory has room for 16 entries; a seventeenth would start at 15222, inside the
        // font data that ends at 15230.
        b[15358] = 17;
        cases.push_back({"SeventeenFonts", b});
    }
    {
        // 255 characters of 255 x 255 cells cannot fit below the directory.
        RomRecipe s;
        s.fonts.push_back(TinyFont());
        ByteString b = LargeRom(s);
        // Character count, cell width and cell height of font 0. A row of 255 pixels takes 32
        // bytes, so the glyphs would need 255 * 255 * 32 = 2080800 bytes.
        b[15358 - 8] = 255;
        b[15358 - 8 + 4] = 255;
        b[15358 - 8 + 5] = 255;
        cases.push_back({"LargeGlyphsDoNotFit", b});
    }
    {
        RomRecipe s;
        s.fonts.push_back(TinyFont());
        ByteString b = SmallRom(s);
        // Two glyphs of 7 bytes from offset 6140 would end at 6154, but the file has 6144 bytes.
        Word(b, 6143 - 8 + 2, 0x6400 + 6140); // glyph block runs past the end
        cases.push_back({"SmallGlyphsPastTheEnd", b});
    }
    {
        RomRecipe s;
        s.fonts.push_back(TinyFont());
        ByteString b = SmallRom(s);
        Word(b, 6143 - 8 + 2, 0x1000); // below the image's start in module memory
        cases.push_back({"SmallGlyphsBeforeTheImage", b});
    }
    {
        RomRecipe s;
        s.fonts.push_back(TinyFont());
        ByteString b = SmallRom(s);
        // Equals file offset 39935, far beyond the 6144 bytes.
        Word(b, 6143 - 8 + 6, 0xFFFF);
        cases.push_back({"SmallWidthTablePastTheEnd", b});
    }
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, DamagedRom, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing file, one that is too short and an empty path get the same message and the same reset
// of the header fields. The fonts of the earlier load survive, and since one image goes through
// all three failures, they must survive repeated ones too.
TEST(LoadRom, MissingOrDamagedFileGetsTheNotFoundHandlingAndKeepsTheFonts) {
    TempDir dir;
    RomRecipe s;
    s.fonts.push_back(TinyFont());
    RomImage rom;
    ASSERT_TRUE(load_Rom(dir.WriteFile("good.Q7Rom", SmallRom(s)), rom).loaded);
    // Makes sure that the 9 found below comes from the failed load.
    ASSERT_EQ(rom.deviceType, 0);

    for (const std::string& path :
         {(dir.Path() / "missing.Q7Rom").string(), dir.WriteFile("short.Q7Rom", ByteString(100, 0)),
          std::string()}) {
        const RomLoad load = load_Rom(path, rom);
        EXPECT_FALSE(load.loaded) << path;
        EXPECT_EQ(load.message, "Q7Rom file not found, cannot simulate a device") << path;
        EXPECT_TRUE(load.fontEntries.empty());
        EXPECT_FALSE(rom.isLoaded);
        EXPECT_EQ(rom.deviceType, 9);
        EXPECT_EQ(rom.hResCode, 0);
        EXPECT_EQ(rom.deviceText, "");
        EXPECT_EQ(rom.fontCount, 1) << "the previous fonts stay";
        EXPECT_EQ(rom.fonts[0].glyphs, TinyFont().Glyphs());
    }
}

TEST(Resolution, KnownCodesAndUnknown) {
    // No single formula links code and size: 0x22 means 220, 0x28 means 128 and 0x64 means 64.
    // Anything not known gives -1, even next to a known code, as with 0x29.
    const std::pair<int, int> cases[] = {{0x22, 220}, {0x24, 240}, {0x28, 128}, {0x32, 320},
                                         {0x60, 160}, {0x64, 64},  {0x76, 176}, {0x96, 96},
                                         {0x00, -1},  {0x29, -1},  {0xFF, -1}};
    for (const auto& [code, pixels] : cases)
        EXPECT_EQ(ResolutionFromCode(code), pixels) << code;
}

TEST(Bmp, BottomUpBgrRowsPaddedToFourBytes) {
    SimPanel panel;
    panel.SetSize(2, 2);
    panel.SetPixel(0, 0, {255, 0, 0});
    panel.SetPixel(1, 0, {0, 255, 0});
    panel.SetPixel(0, 1, {0, 0, 255});
    panel.SetPixel(1, 1, {1, 2, 3});
    const ByteString b = BmpBytes(panel);
    // The headers take 54 bytes. Two pixels of 3 bytes make 6, padded to 8 per row, so the file
    // has 54 + 16 = 70 bytes.
    ASSERT_EQ(b.size(), 54u + 2 * 8);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(b[2], 70); // file size, little-endian
    EXPECT_EQ(b[10], 54);
    EXPECT_EQ(b[18], 2);  // width
    EXPECT_EQ(b[22], 2);  // height, positive: bottom-up
    EXPECT_EQ(b[28], 24); // bits per pixel
    EXPECT_EQ(b[30], 0);  // no compression
    // Row 1 (the bottom) first: blue, (1,2,3) as B G R, two padding bytes.
    const ByteString rows(b.begin() + 54, b.end());
    EXPECT_EQ(rows, (ByteString{255, 0, 0, 3, 2, 1, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}));
}

// The folder listing must show just the one file after each write, so nothing temporary is left
// behind. Rows of 3 and 5 pixels take 9 and 15 bytes, padded to 12 and 16, which lets the file
// size tell which picture is on disk.
TEST(Bmp, FileIsWrittenWholeOrNotAtAll) {
    TempDir dir;
    SimPanel panel;
    panel.SetSize(3, 1);
    std::string error;
    const std::string path = (dir.Path() / "screen.bmp").string();
    ASSERT_TRUE(WriteBmpFile(path, panel, error)) << error;
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"screen.bmp"});
    EXPECT_EQ(std::filesystem::file_size(path), 54u + 12u);

    // Overwriting keeps one file; a folder that does not exist fails with a message.
    panel.SetSize(5, 1);
    ASSERT_TRUE(WriteBmpFile(path, panel, error));
    EXPECT_EQ(std::filesystem::file_size(path), 54u + 16u);
    EXPECT_FALSE(WriteBmpFile((dir.Path() / "no" / "such.bmp").string(), panel, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"screen.bmp"});

    // A panel without a size is refused before the existing file is changed, so the size of the
    // five-pixel picture remains.
    SimPanel empty;
    EXPECT_FALSE(WriteBmpFile(path, empty, error));
    EXPECT_EQ(std::filesystem::file_size(path), 54u + 16u);
}
