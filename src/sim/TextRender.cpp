/*
 * Draws text, buttons and bit patterns on the panel. The font-based functions work out a pixel
 * position and end in drawchar, which paints one glyph and moves x on; DrawWrapped adds the line
 * wrap for strings. drawchar writes straight into the raster when the whole cell fits and goes
 * through the clipping SimPanel::Fill otherwise. DrawBitmappedChar needs no font and takes its
 * bits from arrays kept in the panel.
 */
#include "sim/TextRender.h"

#include "sim/Raster.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace q7 {

const RomFont* FontOf(const RomImage& rom, int font) {
    if (font < 0 || font >= rom.fontCount || font >= static_cast<int>(rom.fonts.size()))
        return nullptr;
    return &rom.fonts[static_cast<std::size_t>(font)];
}

namespace {

bool GlyphBit(const RomFont& f, int index, int row, int column) {
    if (column < 0 || column >= f.cellWidth)
        return false;
    // Glyphs are stored one after another, row by row: in a font 10 wide and 12 high (2 bytes per
    // row), character index 3, row 4, column 9 is in byte 72 + 8 + 1 = 81, bit 6.
    const std::size_t at = static_cast<std::size_t>(index) * f.cellHeight * f.bytesPerRow +
                           static_cast<std::size_t>(row) * f.bytesPerRow +
                           static_cast<std::size_t>(column / 8);
    if (at >= f.glyphs.size())
        return false;
    return (f.glyphs[at] >> (7 - column % 8)) & 1;
}

// Runs the string operations' wrap rule after every character.
void DrawWrapped(SimPanel& panel, const RomImage& rom, std::string_view text, int x, int y,
                 int font, int mx, int my, PcColor colour, bool proportional, bool opaque) {
    const RomFont* f = FontOf(rom, font);
    if (!f)
        return;
    for (const char ch : text) {
        // The lines only move down: once one starts below the panel nothing more shows,
        // and a long text at a large magnification would run its position past int.
        if (y >= panel.Height())
            break;
        drawchar(panel, rom, static_cast<unsigned char>(ch), x, y, font, mx, my, colour,
                 proportional, opaque);
        // Tested after the character with a full cell width, even in proportional text. On a panel
        // 128 wide with 16-pixel cells x = 112 stays and x = 128 wraps, to pixel 0 and not to
        // where the text began.
        if (x + f->cellWidth * mx > panel.Width()) {
            x = 0;
            y += f->cellHeight * my;
        }
    }
}

} // namespace

// Fixed spacing centres the glyph in its cell and advances x by cellWidth * mx; proportional
// spacing starts at x and advances by the character's own width times mx. An unknown font or
// character leaves x as it was.
void drawchar(SimPanel& panel, const RomImage& rom, int c, int& x, int y, int font, int mx, int my,
              PcColor colour, bool proportional, bool opaque) {
    const RomFont* f = FontOf(rom, font);
    if (!f)
        return;
    const int i = c - f->firstChar;
    if (i < 0 || i >= f->charCount)
        return;
    const int cw = f->widths[static_cast<std::size_t>(i)];
    // A character 5 wide in an 8-wide cell gets lead 1 and body 7: the glyph moves one column
    // right, its last column is dropped, and the cell still adds up to 8.
    const int lead = proportional ? 0 : (f->cellWidth - cw) / 2;
    const int body = proportional ? cw : f->cellWidth - lead;
    const PcColor back = panel.backColour;
    // A glyph row is turned into runs of set and clear bits once, then each run is one
    // fill per magnified row: the same pixels as a fill per bit, far fewer calls. A cell
    // wholly on the panel is written straight into its rows.
    struct Run {
        int from;
        int to;
        bool set;
    };
    // The glyph's rows, when the image holds all of them (a short image is read bit by
    // bit with its bounds checked).
    const std::size_t rowBytes = static_cast<std::size_t>(f->bytesPerRow);
    const std::size_t glyphAt = static_cast<std::size_t>(i) * f->cellHeight * rowBytes;
    const bool wholeGlyph = glyphAt + f->cellHeight * rowBytes <= f->glyphs.size();
    const int bitsInRow = body < f->cellWidth ? body : f->cellWidth;
    const int cellRight = x + (lead + body) * mx;
    // A fixed-spacing character wider than its cell (a proportional width over the cell
    // width) starts left of x: its lead is negative.
    const int cellLeft = x + (lead < 0 ? lead * mx : 0);
    // Guards the raw writes below: with the whole magnified cell in the raster, row pointers need
    // no clipping, and positive factors keep the fill ranges from running backwards.
    const bool inside = cellLeft >= 0 && y >= 0 && mx > 0 && my > 0 && cellRight <= panel.Width() &&
                        y + f->cellHeight * my <= panel.Height();
    PcColor* pixels = panel.MutablePixels().data();
    const auto width = static_cast<std::size_t>(panel.Width());
    // Rows over 8 bytes do not fit the word, and a negative lead starts left of x, so both use the
    // run list instead.
    if (inside && wholeGlyph && rowBytes <= 8 && bitsInRow > 0 && lead >= 0) {
        // The common case: each glyph row as one 64-bit word, its runs of set bits found
        // by counting leading zeros and ones.
        const std::uint64_t keep =
            bitsInRow >= 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> bitsInRow);
        for (int r = 0; r < f->cellHeight; ++r) {
            const Byte* bits = f->glyphs.data() + glyphAt + r * rowBytes;
            // The row's first byte goes to the top, so the leftmost pixel is bit 63 and
            // leading-bit counts run from left to right.
            std::uint64_t word = 0;
            for (std::size_t b = 0; b < rowBytes; ++b)
                word |= static_cast<std::uint64_t>(bits[b]) << (56 - 8 * b);
            // Drops bits to the right of the drawn columns: for bitsInRow 5 only the top five bits
            // stay.
            word &= keep;
            for (int d = 0; d < my; ++d) {
                PcColor* row = pixels + static_cast<std::size_t>(y + r * my + d) * width + x;
                if (opaque)
                    std::fill(row, row + (lead + body) * mx, back);
                PcColor* at = row + lead * mx;
                // With mx = 2 and a word of 0110 followed by zeros, one zero moves at by 2 pixels,
                // two ones fill 4, and v is then 0, which ends the loop.
                for (std::uint64_t v = word; v != 0;) {
                    const int zeros = std::countl_zero(v);
                    at += zeros * mx;
                    v <<= zeros;
                    const int ones = std::countl_one(v);
                    std::fill(at, at + ones * mx, colour);
                    at += ones * mx;
                    // Shifting a 64-bit value by 64 is undefined, so a full row of ones ends here.
                    v = ones >= 64 ? 0 : v << ones;
                }
            }
        }
        x += (lead + body) * mx;
        return;
    }
    std::vector<Run> runs;
    runs.reserve(static_cast<std::size_t>(body > 0 ? body : 0));
    for (int r = 0; r < f->cellHeight; ++r) {
        runs.clear();
        const Byte* bits = wholeGlyph ? f->glyphs.data() + glyphAt + r * rowBytes : nullptr;
        for (int k = 0; k < body; ++k) {
            // Columns past the cell are clear.
            const bool set = k < bitsInRow && (bits ? ((bits[k >> 3] >> (7 - (k & 7))) & 1) != 0
                                                    : GlyphBit(*f, i, r, k));
            // Runs are half-open: columns 1, 1, 0 become 0 to 2 set and 2 to 3 clear.
            if (!runs.empty() && runs.back().set == set)
                runs.back().to = k + 1;
            else
                runs.push_back({k, k + 1, set});
        }
        for (int d = 0; d < my; ++d) {
            const int py = y + r * my + d;
            if (inside) {
                PcColor* row = pixels + static_cast<std::size_t>(py) * width;
                if (!proportional && opaque && lead > 0)
                    std::fill(row + x, row + x + lead * mx, back);
                for (const Run& run : runs)
                    if (run.set || opaque)
                        std::fill(row + x + (lead + run.from) * mx, row + x + (lead + run.to) * mx,
                                  run.set ? colour : back);
                continue;
            }
            if (!proportional && opaque && lead > 0)
                panel.Fill(x, py, x + lead * mx, py + 1, back);
            for (const Run& run : runs) {
                if (!run.set && !opaque)
                    continue;
                panel.Fill(x + (lead + run.from) * mx, py, x + (lead + run.to) * mx, py + 1,
                           run.set ? colour : back);
            }
        }
    }
    x += (lead + body) * mx;
}

void DrawUnformattedString(SimPanel& panel, const RomImage& rom, int x, int y, int fontByte,
                           PcColor colour, int mx, int my, std::string_view text, bool opaque) {
    // The low four bits of fontByte choose the font and 0x10 proportional spacing: 0x12 is font 2,
    // proportional.
    DrawWrapped(panel, rom, text, x, y, fontByte & 0x0F, mx, my, colour, (fontByte & 0x10) != 0,
                opaque);
}

void DrawFormattedString(SimPanel& panel, const RomImage& rom, int column, int row, int fontByte,
                         PcColor colour, std::string_view text, bool opaque) {
    const int font = fontByte & 0x0F;
    const RomFont* f = FontOf(rom, font);
    if (!f)
        return;
    DrawWrapped(panel, rom, text, column * f->cellWidth, row * f->cellHeight, font, 1, 1, colour,
                (fontByte & 0x10) != 0, opaque);
}

void DrawFormattedChar(SimPanel& panel, const RomImage& rom, int c, int column, int row,
                       PcColor colour, int font, bool opaque) {
    const RomFont* f = FontOf(rom, font);
    if (!f)
        return;
    int x = column * f->cellWidth;
    drawchar(panel, rom, c, x, row * f->cellHeight, font, 1, 1, colour, false, opaque);
}

void DrawUnformattedChar(SimPanel& panel, const RomImage& rom, int c, int x, int y, PcColor colour,
                         int mx, int my, int font, bool opaque) {
    drawchar(panel, rom, c, x, y, font, mx, my, colour, false, opaque);
}

void DrawCellText(SimPanel& panel, const RomImage& rom, std::string_view text, int column, int row,
                  PcColor colour, int font) {
    const RomFont* f = FontOf(rom, font);
    if (!f)
        return;
    DrawWrapped(panel, rom, text, column * f->cellWidth, row * f->cellHeight, font, 1, 1, colour,
                false, true);
}

void DrawTextButton(SimPanel& panel, const RomImage& rom, bool up, int x, int y,
                    PcColor buttonColour, int font, PcColor textColour, int mx, int my,
                    std::string_view text) {
    const RomFont* f = FontOf(rom, font);
    if (!f)
        return;
    const long tw = static_cast<long>(text.size()) * f->cellWidth * mx;
    const int th = f->cellHeight * my;
    // Text is measured in full cells, matching the fixed spacing used below. Four 8-wide
    // characters at x = 10 need 32 + 8 pixels, so right is 50; if that passes the panel's width,
    // not even the frame is drawn.
    if (x + tw + 8 > panel.Width())
        return;
    const int right = x + static_cast<int>(tw) + 8;
    DrawButtonFrame(panel, up, x, y, right, y + th + 7, buttonColour);
    // The frame fills its face, so it must come before the transparent text, which sits two pixels
    // further right when up is false.
    int tx = up ? x + 4 : x + 6;
    for (const char ch : text)
        drawchar(panel, rom, static_cast<unsigned char>(ch), tx, y + 4, font, mx, my, textColour,
                 false, false);
}

void DrawBitmappedChar(SimPanel& panel, int size, int character, int x, int y, PcColor colour) {
    // Keeps the number within 0 to 31: 40 becomes 8. The larger sizes hold fewer patterns, 512 /
    // 32 = 16 and 512 / 128 = 4, so higher numbers are refused below to stay in the array.
    const int number = character & 0x1F;
    const Byte* data = nullptr;
    int bytesPerRow = 0;
    switch (size) {
    case 0:
        data = panel.userChars8.data() + number * 8;
        bytesPerRow = 1;
        break;
    case 1:
        if (number >= 16)
            return;
        data = panel.userChars16.data() + number * 32;
        bytesPerRow = 2;
        break;
    case 2:
        if (number >= 4)
            return;
        data = panel.userChars32.data() + number * 128;
        bytesPerRow = 4;
        break;
    default:
        return;
    }
    // Patterns are square: 2 bytes per row means 16 rows of 16 pixels. Clear bits leave the raster
    // alone, and SetPixel clips at the edges.
    const int rows = bytesPerRow * 8;
    for (int r = 0; r < rows; ++r)
        for (int b = 0; b < bytesPerRow; ++b) {
            const Byte bits = data[r * bytesPerRow + b];
            for (int bit = 0; bit < 8; ++bit)
                if ((bits >> (7 - bit)) & 1)
                    panel.SetPixel(x + 8 * b + bit, y + r, colour);
        }
}

} // namespace q7
