/*
 * Checks drawn text pixel by pixel against small fonts made for the purpose. Each test parses a
 * ROM image from a recipe, draws on a blank panel and compares rows of characters, single pixels
 * or the number of ink pixels. drawchar takes its x by reference and moves it on by the advance,
 * so tests that draw twice set it again in between. The string, cell, button and bitmapped
 * character operations follow, and the last tests cover cells cut by the panel's edge and text
 * that runs far below it.
 */
#include "sim/TextRender.h"
#include "PanelText.h"
#include "RomFixture.h"

#include <gtest/gtest.h>

using namespace q7;
using namespace simtest;

namespace {

// Font 0: TinyFont (5x7, 'A' 3 wide, 'B' 5 wide). Font 1: 8x8, 'a' a full block.
RomImage TestRom() {
    RomRecipe s;
    s.fonts.push_back(TinyFont());
    FontSpec block;
    block.firstChar = 'a';
    block.cellWidth = 8;
    block.cellHeight = 8;
    block.widths = {8};
    block.rows = {std::vector<std::string>(8, "########")};
    s.fonts.push_back(block);
    const RomParse r = ParseRomImage(SmallRom(s));
    // Only records the failure, so a test using this ROM goes on with whatever image the parse
    // gave.
    EXPECT_TRUE(r.ok) << r.problem;
    return r.image;
}

// One glyph, 'W': three columns of ink in a 3 x 1 cell, and a width of 7.
RomImage WideGlyphRom() {
    RomRecipe recipe;
    FontSpec f;
    f.firstChar = 'W';
    f.cellWidth = 3;
    f.cellHeight = 1;
    // The width is deliberately larger than the cell, 7 against 3, to separate what advances from
    // what holds ink.
    f.widths = {7};
    f.rows = {{"###"}};
    recipe.fonts.push_back(f);
    return ParseRomImage(SmallRom(recipe)).image;
}

int InkCount(const SimPanel& p) {
    int n = 0;
    for (const PcColor& c : p.Pixels())
        n += c == kInk;
    return n;
}

} // namespace

TEST(Drawchar, FixedSpacingCentresANarrowGlyphInItsCell) {
    const RomImage rom = TestRom();
    SimPanel p = Blank();
    p.backColour = kBlue;
    int x = 0;
    drawchar(p, rom, 'A', x, 0, 0, 1, 1, kInk, false, false);
    EXPECT_EQ(x, 5);
    // The glyph is 3 wide in a cell of 5, so one empty column leads: (5 - 3) / 2 = 1. The tip of
    // the A, in the glyph's middle column, thus lands in column 2. Not being opaque, the text
    // leaves the blue background colour unused.
    EXPECT_EQ(Rows(p), (std::vector<std::string>{"..#.....", ".#.#....", ".###....", ".#.#....",
                                                 ".#.#....", "........", "........", "........"}));

    SimPanel q = Blank();
    q.backColour = kBlue;
    x = 0;
    drawchar(q, rom, 'A', x, 0, 0, 1, 1, kInk, false, true);
    EXPECT_EQ(Rows(q), (std::vector<std::string>{"bb#bb...", "b#b#b...", "b###b...", "b#b#b...",
                                                 "b#b#b...", "bbbbb...", "bbbbb...", "........"}))
        << "opaque text paints the whole advance";
}

TEST(Drawchar, ProportionalSpacingAdvancesByTheWidthTimesMagnification) {
    const RomImage rom = TestRom();
    SimPanel p = Blank();
    p.backColour = kBlue;
    int x = 1;
    drawchar(p, rom, 'A', x, 0, 0, 2, 1, kInk, true, true);
    EXPECT_EQ(x, 1 + 3 * 2);
    EXPECT_EQ(Rows(p)[0], ".bb##bb.") << "no lead column; each glyph pixel two wide";
    EXPECT_EQ(Rows(p)[1], ".##bb##.");
}

TEST(Drawchar, MagnificationRepeatsRowsAndColumns) {
    const RomImage rom = TestRom();
    SimPanel p = Blank(12, 16);
    int x = 0;
    drawchar(p, rom, 'A', x, 0, 0, 2, 2, kInk, false, false);
    EXPECT_EQ(x, 10);
    // The lead is magnified with the glyph: one column becomes two, and the tip, glyph column 1,
    // covers columns 4 and 5. Row 13 is the second copy of the last of seven glyph rows, which is
    // empty.
    const auto rows = Rows(p);
    EXPECT_EQ(rows[0], "....##......");
    EXPECT_EQ(rows[1], "....##......");
    EXPECT_EQ(rows[2], "..##..##....");
    EXPECT_EQ(rows[13], "............");
}

TEST(Drawchar, CharacterOutsideTheFontOrMissingFontDrawsNothing) {
    const RomImage rom = TestRom();
    SimPanel p = Blank();
    int x = 3;
    // Z lies above the last character of the font and @ directly below the first; font 5 does not
    // exist in a ROM of two. In all three cases x must stay where it was, or a string would show a
    // gap.
    drawchar(p, rom, 'Z', x, 0, 0, 1, 1, kInk, false, true);
    drawchar(p, rom, '@', x, 0, 0, 1, 1, kInk, false, true);
    drawchar(p, rom, 'A', x, 0, 5, 1, 1, kInk, false, true);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(InkCount(p), 0);
}

TEST(Drawchar, ProportionalWidthBeyondTheCellHasNoInkColumns) {
    const RomImage rom = WideGlyphRom();
    SimPanel p = Blank(10, 1);
    p.backColour = kBlue;
    int x = 0;
    drawchar(p, rom, 'W', x, 0, 0, 1, 1, kInk, true, true);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(Rows(p)[0], "###bbbb...");
}

TEST(Drawchar, FixedSpacingGlyphWiderThanItsCellIsClippedAtTheLeftEdge) {
    // A width over the cell gives a negative lead: the glyph starts left of x and must
    // be cut at the panel's edge, not written into the row above.
    const RomImage rom = WideGlyphRom();
    SimPanel p = Blank(10, 2);
    p.backColour = kBlue;
    int x = 1;
    drawchar(p, rom, 'W', x, 1, 0, 1, 1, kInk, false, true);
    // The lead is (3 - 7) / 2 = -2, so the ink covers columns -1 to 1 and two of its three columns
    // remain. Unclipped, column -1 of row 1 would be pixel 1 * 10 - 1 = 9, the last one of row 0.
    // The background ends with the advance of 3, before column 4.
    EXPECT_EQ(x, 4);
    EXPECT_EQ(Rows(p), (std::vector<std::string>{"..........", "##bb......"}));
}

TEST(TextOperations, UnformattedStringWrapsAfterEachCharacterToColumnZero) {
    const RomImage rom = TestRom();
    SimPanel p = Blank(128, 32);
    // Magnification 2 in a 5x7 font: 10 pixels a character. From x = 100 the second
    // character still fits (110 + 10 <= 128), after it 120 + 10 > 128 breaks the line.
    DrawUnformattedString(p, rom, 100, 0, 0x00, kInk, 2, 2, "AAA", false);
    EXPECT_EQ(p.At(104, 0), kInk);
    EXPECT_EQ(p.At(114, 0), kInk);
    EXPECT_EQ(p.At(124, 0), PcColor{});
    EXPECT_EQ(p.At(4, 14), kInk) << "third character on the next line at x = 0";
    EXPECT_EQ(p.At(5, 15), kInk);
    // The A has 10 ink pixels, each drawn as 2 x 2, and all three characters are complete. The new
    // line starts 7 * 2 = 14 rows down.
    EXPECT_EQ(InkCount(p), 3 * 10 * 4);
}

TEST(TextOperations, SkippedCharacterDoesNotAdvanceAndFontByteSelectsProportional) {
    const RomImage rom = TestRom();
    SimPanel fixed = Blank(16, 8);
    // 0x00 and 0x10 both select font 0; the bit 0x10 only switches to proportional spacing. The Z
    // has no glyph and takes no room.
    DrawUnformattedString(fixed, rom, 0, 0, 0x00, kInk, 1, 1, "AZB", false);
    SimPanel prop = Blank(16, 8);
    DrawUnformattedString(prop, rom, 0, 0, 0x10, kInk, 1, 1, "AZB", false);
    EXPECT_EQ(Rows(fixed)[1], ".#.#.#...#......") << "B right after A, in the next cell";
    EXPECT_EQ(Rows(prop)[1], "#.##...#........") << "B 3 pixels after A";
}

TEST(TextOperations, FormattedStringAndCharacterUseCellPositions) {
    const RomImage rom = TestRom();
    SimPanel p = Blank(40, 40);
    DrawFormattedString(p, rom, 2, 3, 0x00, kInk, "A", false);
    EXPECT_EQ(p.At(12, 21), kInk) << "cell (2, 3) of a 5x7 font starts at (10, 21)";
    EXPECT_EQ(InkCount(p), 10);

    SimPanel q = Blank(40, 40);
    DrawFormattedChar(q, rom, 'a', 1, 2, kInk, 1, false);
    EXPECT_EQ(q.At(8, 16), kInk);
    EXPECT_EQ(q.At(15, 23), kInk);
    EXPECT_EQ(InkCount(q), 64);
}

TEST(TextOperations, CellTextIsOpaque) {
    const RomImage rom = TestRom();
    SimPanel p = Blank(16, 8);
    p.backColour = kBlue;
    DrawCellText(p, rom, "AB", 0, 0, kInk, 0);
    // Row 6 is empty in both glyphs, so background alone shows there, over two cells of 5 columns.
    EXPECT_EQ(Rows(p)[6], "bbbbbbbbbb......");
}

TEST(TextButton, FrameAroundTheCaptionOrNothingWhenTooWide) {
    const RomImage rom = TestRom();
    SimPanel p = Blank(128, 40);
    p.FillAll(kBlue);
    // Ten 8-pixel characters at x = 60: 60 + 80 + 8 > 128.
    DrawTextButton(p, rom, true, 60, 0, kRed, 1, kInk, 1, 1, "aaaaaaaaaa");
    for (const PcColor& c : p.Pixels())
        ASSERT_EQ(c, kBlue);

    // One character: face 0..15 x 0..14, caption at (4, 4) up, (6, 4) down.
    for (const bool up : {true, false}) {
        SimPanel q = Blank(40, 40);
        DrawTextButton(q, rom, up, 0, 0, PcColor{0x80, 0x80, 0x80}, 1, kInk, 1, 1, "a");
        // Pressing moves the caption two pixels to the right and not down. The glyph is a solid 8
        // x 8 block, so its corners and the count of 64 fix its place exactly.
        const int tx = up ? 4 : 6;
        EXPECT_EQ(q.At(tx, 4), kInk);
        EXPECT_EQ(q.At(tx + 7, 11), kInk);
        EXPECT_EQ(InkCount(q), 64);
        EXPECT_EQ(q.At(tx - 1, 4), (PcColor{0x80, 0x80, 0x80}));
        EXPECT_EQ(q.At(16, 15), PcColor{}) << "corner left alone";
        EXPECT_EQ(q.At(16, 5), (up ? PcColor{0x00, 0x00, 0x00} : PcColor{0xF0, 0xF0, 0xF0}));
    }
}

TEST(BitmappedChar, PaintsOnlySetBitsAndRespectsTableSizes) {
    SimPanel p = Blank();
    p.FillAll(kBlue);
    // A character takes eight bytes, one per row, so number 3 starts at byte 24. 0x81 sets the
    // outermost two pixels of its row and 0x18 the middle two; clear bits leave the blue as it
    // was.
    p.userChars8[3 * 8 + 0] = 0x81;
    p.userChars8[3 * 8 + 7] = 0x18;
    DrawBitmappedChar(p, 0, 3 + 32, 0, 0, kInk); // number = char AND 0x1F
    EXPECT_EQ(Rows(p), (std::vector<std::string>{"#bbbbbb#", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb",
                                                 "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbb##bbb"}));

    SimPanel q = Blank(32, 32);
    q.userChars16.fill(0xFF);
    q.userChars32.fill(0xFF);
    // The tables hold 16 characters of 16 x 16 and 4 of 32 x 32, so 16 and 4 are the first numbers
    // beyond them. All their bits are set, so a wrong lookup inside them would leave ink. The last
    // valid numbers, 15 and 3, then fill 256 and 1024 pixels; the second covers the first, so the
    // counts do not add up.
    DrawBitmappedChar(q, 1, 16, 0, 0, kInk);
    DrawBitmappedChar(q, 2, 4, 0, 0, kInk);
    DrawBitmappedChar(q, 3, 0, 0, 0, kInk);
    EXPECT_EQ(InkCount(q), 0) << "beyond the tables or an unknown size";
    DrawBitmappedChar(q, 1, 15, 0, 0, kInk);
    EXPECT_EQ(InkCount(q), 256);
    DrawBitmappedChar(q, 2, 3, 0, 0, kInk);
    EXPECT_EQ(InkCount(q), 1024);
}

// A character wholly on the panel is written by a faster path than one the edge cuts:
// both must give the same pixels where the cut one is visible.
TEST(Drawchar, ACellCutByTheEdgeMatchesAWholeOne) {
    const RomImage rom = TestRom();
    for (const bool opaque : {false, true})
        for (const bool proportional : {false, true})
            for (const int magnify : {1, 2, 3})
                for (const int c : {'A', 'B'}) {
                    SimPanel whole;
                    whole.SetSize(40, 40);
                    whole.backColour = kBlue;
                    int x = 4;
                    drawchar(whole, rom, c, x, 5, 0, magnify, magnify, kInk, proportional, opaque);
                    // The same cell, moved so that the panel's left and top edges cut it.
                    SimPanel cut;
                    cut.SetSize(40, 40);
                    cut.backColour = kBlue;
                    // Moved 5 left and 6 up, the cell starts at (-1, -1) and loses one column and
                    // one row. The comparison adds the same 5 and 6 back. Even at magnification 3
                    // a cell is only 15 x 21, well inside the 30 x 30 pixels compared.
                    x = 4 - 5;
                    drawchar(cut, rom, c, x, 5 - 6, 0, magnify, magnify, kInk, proportional,
                             opaque);
                    for (int py = 0; py < 30; ++py)
                        for (int px = 0; px < 30; ++px)
                            ASSERT_EQ(cut.Pixel(px, py), whole.Pixel(px + 5, py + 6))
                                << char(c) << " x" << magnify << (opaque ? " opaque" : "")
                                << (proportional ? " proportional" : "") << " at " << px << ","
                                << py;
                }
}

// 540 000 characters at magnification 255 wrap far below the panel: drawing stops there
// (no position past int, no minute of drawing nothing) with the same pixels as the part
// that shows.
TEST(DrawUnformattedString, StopsOnceTheTextIsBelowThePanel) {
    const RomImage rom = TestRom();
    const std::string longText(540000, 'a');
    SimPanel whole = Blank();
    DrawUnformattedString(whole, rom, 0, 0, 1, kInk, 255, 255, longText, false);
    SimPanel shown = Blank();
    // At this magnification one character measures 8 * 255 = 2040 pixels each way and covers the
    // whole 8 x 8 panel. The second already starts at y = 2040, so a single character is the
    // complete visible result.
    DrawUnformattedString(shown, rom, 0, 0, 1, kInk, 255, 255, "a", false);
    EXPECT_EQ(Rows(whole), Rows(shown));
}
