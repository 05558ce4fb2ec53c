/*
 * Turns a recipe into a RomImage ready for writing. Presets supplies recipes for the bundled
 * models and FindPreset picks one by name; BuildRom translates the panel sides into resolution
 * codes, fills the header fields, then reads and fits the fonts one after another. A font that
 * cannot be read or fitted ends the build, while clipped glyphs only add a warning.
 */
#include "RomBuild.h"

#include "FontFile.h"
#include "sim/Resolution.h"

#include <algorithm>
#include <cctype>

namespace q7 {

// Inverts ResolutionFromCode by trying the one-byte codes upwards, so the lowest code wins if
// several give the same size.
int ResolutionCodeFor(int pixels) {
    for (int code = 0; code <= 0xFF; ++code)
        if (ResolutionFromCode(code) == pixels)
            return code;
    return -1;
}

std::vector<RomFontSource> StandardFonts(const std::string& fontDir) {
    // An empty directory stays empty, so the paths are relative; adding a slash would point them
    // at the root.
    const std::string dir = fontDir.empty() || fontDir.back() == '/' ? fontDir : fontDir + "/";
    return {
        {dir + "misc-fixed-5x7.bdf", 5, 7},
        {dir + "misc-fixed-5x8.bdf", 8, 8},
        {dir + "misc-fixed-8x13.bdf", 8, 12},
        {dir + "misc-fixed-9x15.bdf", 12, 16},
    };
}

std::vector<RomRecipe> Presets(const std::string& fontDir) {
    const auto fonts = StandardFonts(fontDir);
    // Small images have room for the printable ASCII set only; large ones add Latin-1.
    auto small = [&](const char* name, int w, int h, int type) {
        // The values are matched to RomRecipe's fields by position, so a change to the field order
        // must be repeated here and in large. 32..127 makes 96 characters per font.
        return RomRecipe{name, false, w, h, type, 250, {}, {}, 32, 127, fonts};
    };
    // 32..255 makes 224 characters, an even number as the narrow fonts need.
    auto large = [&](const char* name, int w, int h, int type) {
        return RomRecipe{name, true, w, h, type, 250, {}, {}, 32, 255, fonts};
    };
    return {
        small("Dv-96-K1", 96, 64, 0),         small("Dv-128-K1", 128, 128, 0),
        small("Dv-160-K1", 160, 128, 0),      small("Dv-320-K2", 240, 320, 1),
        large("Vireon-240x320", 240, 320, 1),
    };
}

std::optional<RomRecipe> FindPreset(const std::string& name, const std::string& fontDir) {
    auto lower = [](std::string s) {
        // The parameter is unsigned char because std::tolower is undefined for negative values
        // other than EOF, which a plain char may hold.
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    for (auto& p : Presets(fontDir))
        if (lower(p.name) == lower(name))
            return p;
    return std::nullopt;
}

Parsed<BuiltRom> BuildRom(const RomRecipe& recipe) {
    using Result = Parsed<BuiltRom>;
    const int hCode = ResolutionCodeFor(recipe.width);
    const int vCode = ResolutionCodeFor(recipe.height);
    if (hCode < 0 || vCode < 0)
        return Result::Fail("no resolution code gives a panel of " + std::to_string(recipe.width) +
                            "x" + std::to_string(recipe.height) +
                            "; the sides can be 64, 96, 128, 160, 176, 220, 240 or 320");
    // Also keeps the index into image.fonts below 16 in the loop further down.
    if (recipe.fonts.size() > 16)
        return Result::Fail("a ROM image holds at most 16 fonts");

    BuiltRom out;
    RomImage& image = out.image;
    image.large = recipe.large;
    image.hResCode = static_cast<Byte>(hCode);
    image.vResCode = static_cast<Byte>(vCode);
    image.deviceType = recipe.deviceType;
    // A small image gets 250 whatever the recipe says.
    image.initialOrientation = recipe.large ? recipe.orientation : 250;
    image.deviceText = recipe.name;
    image.xResText = recipe.xResText.empty() ? std::to_string(recipe.width) : recipe.xResText;
    image.yResText = recipe.yResText.empty() ? std::to_string(recipe.height) : recipe.yResText;
    image.fontCount = static_cast<int>(recipe.fonts.size());

    for (std::size_t f = 0; f < recipe.fonts.size(); ++f) {
        const RomFontSource& src = recipe.fonts[f];
        auto source = ReadFontFile(src.path);
        if (!source)
            return Result::Fail("font " + std::to_string(f) + ": " + source.error);
        auto fitted = FitFont(*source.value,
                              {src.cellWidth, src.cellHeight, recipe.firstChar, recipe.lastChar});
        if (!fitted)
            return Result::Fail("font " + std::to_string(f) + ": " + fitted.error);
        const FitReport& r = fitted.value->report;
        const std::string cell =
            std::to_string(src.cellWidth) + "x" + std::to_string(src.cellHeight);
        // The report belongs to fitted, so the warnings are made before its font is moved out.
        if (r.clippedRows > 0)
            out.warnings.push_back("font " + std::to_string(f) + ": " +
                                   std::to_string(r.clippedRows) + " glyphs lose ink rows to the " +
                                   cell + " cell");
        if (r.clippedColumns > 0)
            out.warnings.push_back("font " + std::to_string(f) + ": " +
                                   std::to_string(r.clippedColumns) +
                                   " glyphs lose ink columns to the " + cell + " cell");
        // The slot follows the recipe's order, so f is also the font number used in messages.
        image.fonts[f] = std::move(fitted.value->font);
    }
    // Set only after the last font succeeded; an earlier failure returns without the image.
    image.isLoaded = true;
    return Result::Ok(std::move(out));
}

} // namespace q7
