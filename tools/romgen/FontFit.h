#pragma once
// Fits the glyphs of a bitmap font into the fixed character cell of a ROM font and derives
// the proportional width of every character from its ink.

#include "SourceFont.h"
#include "sim/RomImage.h"

#include <string>

namespace q7 {

struct FitRequest {
    int cellWidth = 0;
    int cellHeight = 0;
    int firstChar = 32;
    int lastChar = 127;
};

struct FitReport {
    int firstChar = 0;      // may be one below the request, see FitFont
    int lastChar = 0;       // may be one above the request
    int missing = 0;        // codes the font has no glyph for (stored blank)
    int clippedRows = 0;    // glyphs that lost ink rows to the cell height
    int clippedColumns = 0; // glyphs wider than the cell
};

struct FittedFont {
    RomFont font;
    FitReport report;
};

// The glyph's ink is moved to the left edge of the cell (the module centres it itself in
// fixed spacing); its width is the ink width plus one blank column, at most the cell width.
// Blank and missing characters get half the cell width. Vertically the source cell is
// centred in the ROM cell, then moved, where the cell allows, so that no ink row is lost.
// Widths of cells up to 15 pixels are stored two to a byte, so such a font gets an even
// number of characters: one more code is added at the end (or, at 255, at the start);
// such a font holds at most 254 characters.
Parsed<FittedFont> FitFont(const SourceFont& source, const FitRequest& request);

} // namespace q7
