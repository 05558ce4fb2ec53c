// Fitting source glyphs into ROM font cells: placement, widths from the ink, clipping.

#include "FontFit.h"
#include "BdfFont.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

// Source font: ascent 3, descent 1 (4 rows). '!' sits one column in from the left,
// 'W' is 5 columns wide, ' ' is blank, 'g' has a descender. No glyph for '"'.
constexpr const char* kSource = R"(STARTFONT 2.1
FONT test
STARTPROPERTIES 2
FONT_ASCENT 3
FONT_DESCENT 1
ENDPROPERTIES
CHARS 4
STARTCHAR space
ENCODING 32
DWIDTH 4 0
BBX 0 0 0 0
BITMAP
ENDCHAR
STARTCHAR exclam
ENCODING 33
DWIDTH 4 0
BBX 4 4 0 -1
BITMAP
40
40
00
40
ENDCHAR
STARTCHAR W
ENCODING 87
DWIDTH 6 0
BBX 5 3 0 0
BITMAP
88
A8
50
ENDCHAR
STARTCHAR g
ENCODING 103
DWIDTH 4 0
BBX 3 4 0 -1
BITMAP
E0
A0
E0
20
ENDCHAR
ENDFONT
)";

SourceFont Source() {
    auto font = ReadBdf(kSource);
    EXPECT_TRUE(font) << font.error;
    return *font.value;
}

// The cell of code c as text rows, '#' ink, '.' blank inside the width, ' ' beyond it.
std::string Cell(const RomFont& f, int c) {
    const int i = c - f.firstChar;
    std::string out;
    for (int r = 0; r < f.cellHeight; ++r) {
        for (int k = 0; k < f.cellWidth; ++k) {
            const Byte b =
                f.glyphs[static_cast<std::size_t>((i * f.cellHeight + r) * f.bytesPerRow + k / 8)];
            out += (b & (0x80u >> (k % 8)))
                       ? '#'
                       : (k < f.widths[static_cast<std::size_t>(i)] ? '.' : ' ');
        }
        out += '\n';
    }
    return out;
}

TEST(FontFit, GlyphsGoLeftWithWidthFromTheirInkPlusOneColumn) {
    auto fitted = FitFont(Source(), {6, 4, 32, 103});
    ASSERT_TRUE(fitted) << fitted.error;
    const RomFont& f = fitted.value->font;
    EXPECT_EQ(f.firstChar, 32);
    EXPECT_EQ(f.charCount, 72);
    EXPECT_EQ(f.bytesPerRow, 1);
    EXPECT_EQ(Cell(f, '!'), "#.    \n"
                            "#.    \n"
                            "..    \n"
                            "#.    \n");
    EXPECT_EQ(Cell(f, 'W'), "#...#.\n"
                            "#.#.#.\n"
                            ".#.#..\n"
                            "......\n");
    EXPECT_EQ(Cell(f, 'g'), "###.  \n"
                            "#.#.  \n"
                            "###.  \n"
                            "..#.  \n");
    // Blank and missing characters: half the cell.
    EXPECT_EQ(f.widths[' ' - 32], 3);
    EXPECT_EQ(f.widths['"' - 32], 3);
    EXPECT_EQ(Cell(f, '"'), "...   \n...   \n...   \n...   \n");
    EXPECT_EQ(fitted.value->report.missing, 72 - 4);
    EXPECT_EQ(fitted.value->report.clippedRows, 0);
}

TEST(FontFit, InkAsWideAsTheCellHasNoBlankColumnAndWiderInkIsClipped) {
    auto exact = FitFont(Source(), {5, 4, 86, 87});
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact.value->font.widths[1], 5);
    EXPECT_EQ(exact.value->report.clippedColumns, 0);

    auto narrow = FitFont(Source(), {4, 4, 86, 87});
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow.value->font.widths[1], 4);
    EXPECT_EQ(narrow.value->report.clippedColumns, 1);
    EXPECT_EQ(Cell(narrow.value->font, 'W'), "#...\n#.#.\n.#.#\n....\n");
}

TEST(FontFit, TallerCellsCentreTheSourceCellAndShorterOnesKeepTheInk) {
    // 4 source rows in 6: one blank row above and below.
    auto tall = FitFont(Source(), {4, 6, 103, 104});
    ASSERT_TRUE(tall);
    EXPECT_EQ(Cell(tall.value->font, 'g'), "....\n###.\n#.#.\n###.\n..#.\n....\n");
    EXPECT_EQ(Cell(tall.value->font, 'h'), "..  \n..  \n..  \n..  \n..  \n..  \n");

    // Only 'W' (no descender): its three rows fit a 3-row cell without loss.
    auto shortCell = FitFont(Source(), {6, 3, 86, 87});
    ASSERT_TRUE(shortCell);
    EXPECT_EQ(shortCell.value->report.clippedRows, 0);
    EXPECT_EQ(Cell(shortCell.value->font, 'W'), "#...#.\n#.#.#.\n.#.#..\n");

    // With 'g' as well the ink spans four rows: something is lost, and it is reported.
    auto clipped = FitFont(Source(), {6, 3, 87, 103});
    ASSERT_TRUE(clipped);
    EXPECT_GT(clipped.value->report.clippedRows, 0);
}

TEST(FontFit, NarrowFontsGetAnEvenCharacterCount) {
    struct Case {
        int cellWidth, first, last, wantFirst, wantLast;
    };
    for (const Case& c : {Case{8, 32, 126, 32, 127}, Case{8, 32, 127, 32, 127},
                          Case{8, 33, 255, 32, 255}, Case{16, 32, 126, 32, 126}}) {
        auto fitted = FitFont(Source(), {c.cellWidth, 4, c.first, c.last});
        ASSERT_TRUE(fitted);
        EXPECT_EQ(fitted.value->font.firstChar, c.wantFirst);
        EXPECT_EQ(fitted.value->font.firstChar + fitted.value->font.charCount - 1, c.wantLast);
    }
}

TEST(FontFit, RefusesImpossibleRequests) {
    for (const FitRequest& r : {FitRequest{0, 8, 32, 127}, FitRequest{8, 256, 32, 127},
                                FitRequest{8, 8, 100, 50}, FitRequest{8, 8, 0, 255},
                                FitRequest{8, 8, 1, 255}, // 255 narrow widths fill no whole byte
                                FitRequest{16, 8, -1, 20}})
        EXPECT_FALSE(FitFont(Source(), r))
            << r.cellWidth << "x" << r.cellHeight << " " << r.firstChar << ".." << r.lastChar;
}

} // namespace
} // namespace q7
