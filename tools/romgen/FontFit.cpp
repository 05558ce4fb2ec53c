/*
 * Places the glyphs of a SourceFont into the fixed cells of a RomFont and derives a width for each
 * character. FitFont validates and evens out the range, makes one pass with InkOf to settle a
 * vertical window shared by the characters, and copies pixels in a second pass, because no glyph
 * can be placed before that window is known. Ink columns count from the left of the glyph's box,
 * whereas ink rows count upward from the baseline. Missing and clipped glyphs are counted in the
 * report and do not fail the call.
 */
#include "FontFit.h"

#include <algorithm>
#include <climits>

namespace q7 {

namespace {

// The extreme starting values let the first ink pixel set all four edges. While any is false the
// edges are meaningless, and subtracting them would overflow.
struct InkBox {
    bool any = false;
    int left = INT_MAX;   // box column
    int right = INT_MIN;  // box column
    int top = INT_MIN;    // baseline row, up is positive
    int bottom = INT_MAX; // baseline row
};

InkBox InkOf(const SourceGlyph& g) {
    InkBox box;
    for (int row = 0; row < g.boxHeight; ++row)
        for (int col = 0; col < g.boxWidth; ++col)
            if (g.Ink(col, row)) {
                // Row 0 is the top of the box. With boxY -2 and height 10, row 0 is baseline row 7
                // and row 9 is -2.
                const int y = g.boxY + g.boxHeight - 1 - row;
                box.any = true;
                box.left = std::min(box.left, col);
                box.right = std::max(box.right, col);
                box.top = std::max(box.top, y);
                box.bottom = std::min(box.bottom, y);
            }
    return box;
}

} // namespace

Parsed<FittedFont> FitFont(const SourceFont& source, const FitRequest& request) {
    using Result = Parsed<FittedFont>;
    const int w = request.cellWidth;
    const int h = request.cellHeight;
    if (w < 1 || w > 255 || h < 1 || h > 255)
        return Result::Fail("a character cell is 1 to 255 pixels each way, not " +
                            std::to_string(w) + "x" + std::to_string(h));
    int first = request.firstChar;
    int last = request.lastChar;
    if (first < 0 || last > 255 || first > last)
        return Result::Fail("the character range must lie within 0..255, first before last");
    if (last - first + 1 > 255)
        return Result::Fail("a ROM font holds at most 255 characters (its count is one byte)");
    // 255 is odd, so evening it out below would give 256, more than the count byte holds.
    if (w <= 15 && last - first + 1 == 255)
        return Result::Fail("a font up to 15 pixels wide holds at most 254 characters (its "
                            "widths are stored two to a byte)");
    // 32..126 has 95 characters and becomes 32..127; 33..255 has 223 and becomes 32..255. first is
    // above 0 in the second case, because 0..255 was refused earlier.
    if (w <= 15 && (last - first + 1) % 2 != 0) {
        if (last < 255)
            ++last;
        else
            --first;
    }

    FittedFont out;
    out.report.firstChar = first;
    out.report.lastChar = last;
    RomFont& font = out.font;
    font.firstChar = first;
    font.charCount = last - first + 1;
    font.cellWidth = w;
    font.cellHeight = h;
    font.bytesPerRow = (w + 7) / 8;
    // Cells lie one after another in character order, each h rows of bytesPerRow bytes; anything
    // not written later stays blank.
    font.glyphs.assign(static_cast<std::size_t>(font.charCount) * static_cast<std::size_t>(h) *
                           static_cast<std::size_t>(font.bytesPerRow),
                       0);

    // Vertical window [bottom, bottom + h - 1] in baseline rows, shared by all characters.
    InkBox all;
    for (int c = first; c <= last; ++c) {
        auto it = source.glyphs.find(c);
        if (it == source.glyphs.end())
            continue;
        const InkBox ink = InkOf(it->second);
        if (!ink.any)
            continue;
        all.any = true;
        all.top = std::max(all.top, ink.top);
        all.bottom = std::min(all.bottom, ink.bottom);
    }
    const int sourceHeight = source.ascent + source.descent;
    // With ascent 9, descent 3 and h 16, the spare 4 rows are split and the window is -5..10. With
    // h 10 it is -2..7.
    int bottom = -source.descent - (h - sourceHeight) / 2;
    if (h < sourceHeight)
        bottom = -source.descent + (sourceHeight - h) / 2;
    // Ink taller than the cell loses rows wherever the window sits, so the centred position stays.
    // If the ink fits, at most one of the two moves applies, since moving up to reach the top
    // cannot pass the lowest ink row.
    if (all.any && all.top - all.bottom + 1 <= h) {
        if (all.top > bottom + h - 1)
            bottom = all.top - h + 1;
        if (all.bottom < bottom)
            bottom = all.bottom;
    }
    const int top = bottom + h - 1;
    const int blankWidth = (w + 1) / 2;

    for (int c = first; c <= last; ++c) {
        const int index = c - first;
        auto it = source.glyphs.find(c);
        if (it == source.glyphs.end()) {
            ++out.report.missing;
            font.widths[static_cast<std::size_t>(index)] = blankWidth;
            continue;
        }
        const SourceGlyph& g = it->second;
        const InkBox ink = InkOf(g);
        if (!ink.any) {
            font.widths[static_cast<std::size_t>(index)] = blankWidth;
            continue;
        }
        const int inkWidth = ink.right - ink.left + 1;
        if (inkWidth > w)
            ++out.report.clippedColumns;
        // One glyph may be counted here and under clippedColumns as well.
        if (ink.top > top || ink.bottom < bottom)
            ++out.report.clippedRows;
        // In a cell 8 wide, ink of 5 columns gets width 6 and ink of 8 columns gets 8, without a
        // blank column.
        font.widths[static_cast<std::size_t>(index)] = std::min(w, inkWidth + 1);

        for (int row = 0; row < h; ++row) {
            const int y = top - row;
            // Inverts the row formula of InkOf. boxRow and the column may fall outside the glyph's
            // box, so the copy relies on Ink answering false there.
            const int boxRow = g.boxY + g.boxHeight - 1 - y;
            for (int k = 0; k < w; ++k) {
                if (!g.Ink(ink.left + k, boxRow))
                    continue;
                const std::size_t at =
                    (static_cast<std::size_t>(index) * static_cast<std::size_t>(h) +
                     static_cast<std::size_t>(row)) *
                        static_cast<std::size_t>(font.bytesPerRow) +
                    static_cast<std::size_t>(k / 8);
                // The leftmost pixel is the top bit: column 10 goes to the second byte of the row
                // as 0x20.
                font.glyphs[at] |= static_cast<Byte>(0x80u >> (k % 8));
            }
        }
    }
    return Result::Ok(std::move(out));
}

} // namespace q7
