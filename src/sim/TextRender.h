#pragma once
// Text on the simulated panel with the fonts of the ROM image. Every text operation
// is built on drawchar, which paints only through the panel's clipped writes.
//
// A font number that names no font of the image draws nothing. Glyph columns at or
// beyond the font's cell width (reachable only when a proportional width exceeds
// the cell) have no bits and count as clear.

#include "link/Color.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"

#include <string_view>

namespace q7 {

// The font's record, or null when the image has no such font.
const RomFont* FontOf(const RomImage& rom, int font);

// One character with its cell's top-left corner at (x, y); x advances by the
// character's advance (cell width x mx fixed, proportional width x mx proportional).
// A code outside the font draws nothing and leaves x alone.
void drawchar(SimPanel& panel, const RomImage& rom, int c, int& x, int y, int font, int mx, int my,
              PcColor colour, bool proportional, bool opaque);

// "S": font byte low four bits = font, 0x10 = proportional. After every character the
// line breaks (x = 0, y += cell height x my) when the next cell would not fit.
void DrawUnformattedString(SimPanel& panel, const RomImage& rom, int x, int y, int fontByte,
                           PcColor colour, int mx, int my, std::string_view text, bool opaque);
// "s": starts at the cell (column, row) of the font, magnification 1, same wrap.
void DrawFormattedString(SimPanel& panel, const RomImage& rom, int column, int row, int fontByte,
                         PcColor colour, std::string_view text, bool opaque);
// "T": one fixed-spacing character in the cell (column, row) of `font`; no wrap.
void DrawFormattedChar(SimPanel& panel, const RomImage& rom, int c, int column, int row,
                       PcColor colour, int font, bool opaque);
// "t": one fixed-spacing character at a pixel position, magnified; no wrap.
void DrawUnformattedChar(SimPanel& panel, const RomImage& rom, int c, int x, int y, PcColor colour,
                         int mx, int my, int font, bool opaque);
// The version screen's text: fixed, opaque, magnification 1, wrapping as "s".
void DrawCellText(SimPanel& panel, const RomImage& rom, std::string_view text, int column, int row,
                  PcColor colour, int font);
// "b": a bevelled button sized to its caption; nothing at all when it would not fit
// the panel's width. The caption is transparent and moves 2 pixels right when down.
void DrawTextButton(SimPanel& panel, const RomImage& rom, bool up, int x, int y,
                    PcColor buttonColour, int font, PcColor textColour, int mx, int my,
                    std::string_view text);
// "D": a user-defined character of size 0 (8x8), 1 (16x16) or 2 (32x32), number
// = character AND 0x1F; always transparent, never magnified. Another size, or a
// number beyond its table (16 or more for size 1, 4 or more for size 2), draws nothing.
void DrawBitmappedChar(SimPanel& panel, int size, int character, int x, int y, PcColor colour);

} // namespace q7
