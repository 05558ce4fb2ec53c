#pragma once
// What a ROM image is made of before it is built: the display parameters and, per font,
// the source font file and the cell to fit it into. The bundled models are presets.

#include "FontFit.h"
#include "sim/RomImage.h"

#include <string>
#include <vector>

namespace q7 {

struct RomFontSource {
    std::string path; // PCF, gzip-compressed PCF or BDF
    int cellWidth = 0;
    int cellHeight = 0;
};

struct RomRecipe {
    std::string name; // deviceText
    bool large = false;
    int width = 0; // pixels in portrait orientation
    int height = 0;
    int deviceType = 0;
    int orientation = 250; // large layout only
    std::string xResText;  // empty: the width in decimal
    std::string yResText;  // empty: the height in decimal
    int firstChar = 32;
    int lastChar = 127;
    std::vector<RomFontSource> fonts;
};

// The resolution code for a panel side, or -1 when no code gives it.
int ResolutionCodeFor(int pixels);

// The four fonts every bundled image carries (cells 5x7, 8x8, 8x12, 12x16), read from the
// converted font files in fontDir.
std::vector<RomFontSource> StandardFonts(const std::string& fontDir);

// The bundled models, names as they appear in the file names ("Dv-128-K1").
std::vector<RomRecipe> Presets(const std::string& fontDir);
// Case-insensitive; nothing when no preset has the name.
std::optional<RomRecipe> FindPreset(const std::string& name, const std::string& fontDir);

struct BuiltRom {
    RomImage image;
    std::vector<std::string> warnings; // glyphs clipped to their cell
};

// Reads and fits the fonts and fills in the header fields.
Parsed<BuiltRom> BuildRom(const RomRecipe& recipe);

} // namespace q7
