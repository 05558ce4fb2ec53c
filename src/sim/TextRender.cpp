#include "sim/TextRender.h"

#include "sim/Raster.h"

#include <cstddef>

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
        drawchar(panel, rom, static_cast<unsigned char>(ch), x, y, font, mx, my, colour,
                 proportional, opaque);
        if (x + f->cellWidth * mx > panel.Width()) {
            x = 0;
            y += f->cellHeight * my;
        }
    }
}

} // namespace

void drawchar(SimPanel& panel, const RomImage& rom, int c, int& x, int y, int font, int mx, int my,
              PcColor colour, bool proportional, bool opaque) {
    const RomFont* f = FontOf(rom, font);
    if (!f)
        return;
    const int i = c - f->firstChar;
    if (i < 0 || i >= f->charCount)
        return;
    const int cw = f->widths[static_cast<std::size_t>(i)];
    const int lead = proportional ? 0 : (f->cellWidth - cw) / 2;
    const int body = proportional ? cw : f->cellWidth - lead;
    const PcColor back = panel.backColour;
    for (int r = 0; r < f->cellHeight; ++r) {
        for (int d = 0; d < my; ++d) {
            const int py = y + r * my + d;
            if (!proportional && opaque)
                for (int l = 0; l < lead; ++l)
                    panel.Fill(x + l * mx, py, x + (l + 1) * mx, py + 1, back);
            for (int k = 0; k < body; ++k) {
                const int px = x + (lead + k) * mx;
                if (GlyphBit(*f, i, r, k))
                    panel.Fill(px, py, px + mx, py + 1, colour);
                else if (opaque)
                    panel.Fill(px, py, px + mx, py + 1, back);
            }
        }
    }
    x += (lead + body) * mx;
}

void DrawUnformattedString(SimPanel& panel, const RomImage& rom, int x, int y, int fontByte,
                           PcColor colour, int mx, int my, std::string_view text, bool opaque) {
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
    if (x + tw + 8 > panel.Width())
        return;
    const int right = x + static_cast<int>(tw) + 8;
    DrawButtonFrame(panel, up, x, y, right, y + th + 7, buttonColour);
    int tx = up ? x + 4 : x + 6;
    for (const char ch : text)
        drawchar(panel, rom, static_cast<unsigned char>(ch), tx, y + 4, font, mx, my, textColour,
                 false, false);
}

void DrawBitmappedChar(SimPanel& panel, int size, int character, int x, int y, PcColor colour) {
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
