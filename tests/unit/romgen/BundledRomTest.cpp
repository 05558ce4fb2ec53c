// The ROM images the build places in the tool folder, one per emulator model, read with the
// loader the window uses.

#include "RomBuild.h"
#include "sim/Resolution.h"
#include "sim/RomImage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace q7 {
namespace {

// Checks each bundled ROM image against a table of expected values, then checks the presets and
// the builder. One parameter is one model, and its name serves as the file name, as the device
// text expected inside the image and, with dashes replaced, as the test's name. The panel size is
// listed separately because the name does not always give it: Dv-320-K2 is 240 wide and 320 high.
// After loading, the test walks the glyph bits themselves and works out each width again, so a
// wrong width table cannot pass unnoticed.
struct Model {
    const char* name;
    bool large;
    int width;
    int height;
    int deviceType;
};

// gtest finds this by argument lookup and prints the model's name in failure reports instead of
// the raw bytes of the struct. It must stay in the same namespace as Model.
void PrintTo(const Model& m, std::ostream* os) {
    *os << m.name;
}

class BundledRom : public testing::TestWithParam<Model> {};

TEST_P(BundledRom, LoadsWithTheModelsPanelAndTheFourFonts) {
    const Model& m = GetParam();
    const std::string path = std::string(Q7_TEST_ROM_DIR) + "/" + m.name + ".Q7Rom";
    EXPECT_EQ(std::filesystem::file_size(path), m.large ? kRomLargeSize : kRomSmallSize);

    RomImage rom;
    // One call gives two results: the image in rom, and in the Result the font list that is
    // compared further down.
    const auto load = load_Rom(path, rom);
    ASSERT_TRUE(load) << load.Message();
    EXPECT_TRUE(rom.isLoaded);
    EXPECT_EQ(rom.large, m.large);
    EXPECT_EQ(ResolutionFromCode(rom.hResCode), m.width);
    EXPECT_EQ(ResolutionFromCode(rom.vResCode), m.height);
    EXPECT_EQ(rom.deviceType, m.deviceType);
    EXPECT_EQ(rom.deviceText, m.name);
    EXPECT_EQ(rom.xResText, std::to_string(m.width));
    EXPECT_EQ(rom.yResText, std::to_string(m.height));
    EXPECT_EQ(rom.initialOrientation, 250);
    EXPECT_EQ(*load, (std::vector<std::string>{"0 - 5x7", "1 - 8x8", "2 - 8x12", "3 - 12x16"}));

    for (int f = 0; f < rom.fontCount; ++f) {
        const RomFont& font = rom.fonts[static_cast<std::size_t>(f)];
        EXPECT_EQ(font.firstChar, 32);
        // Small images hold codes 32 to 127, which is 96 characters, and large ones 32 to 255,
        // which is 224.
        EXPECT_EQ(font.firstChar + font.charCount - 1, m.large ? 255 : 127);
        // Every width is the glyph's ink plus one blank column (the cell at most), with
        // the ink starting in column 0; blank characters are half a cell wide.
        for (int i = 0; i < font.charCount; ++i) {
            // These starting values lie outside the cell on opposite sides, so the first ink pixel
            // replaces both. If right is still -1 after the scan, the glyph is blank.
            int left = font.cellWidth;
            int right = -1;
            for (int r = 0; r < font.cellHeight; ++r)
                for (int k = 0; k < font.cellWidth; ++k) {
                    // Glyphs follow one another row by row, each row padded to whole bytes, with
                    // the leftmost pixel in the top bit. In a 12-wide cell column 9 is byte 1 of
                    // the row, mask 0x40.
                    const Byte b = font.glyphs[static_cast<std::size_t>(
                        (i * font.cellHeight + r) * font.bytesPerRow + k / 8)];
                    if (b & (0x80u >> (k % 8))) {
                        left = std::min(left, k);
                        right = std::max(right, k);
                    }
                }
            const int width = font.widths[static_cast<std::size_t>(i)];
            const int code = font.firstChar + i;
            if (right < 0) {
                // Half a cell is rounded up: a 5-wide cell gives 3, a 12-wide cell 6.
                EXPECT_EQ(width, (font.cellWidth + 1) / 2) << "font " << f << " code " << code;
                // A blank glyph is fine for a space or a code without a character, but every
                // visible ASCII character must have ink.
                EXPECT_FALSE(code >= '!' && code <= '~')
                    << "font " << f << " code " << code << " has no ink";
                continue;
            }
            EXPECT_EQ(left, 0) << "font " << f << " code " << code;
            // The column right counts from 0, so the ink is right + 1 wide and the blank column
            // makes it right + 2. Ink up to column 2 gives 4; ink up to column 4 of a 5-wide cell
            // would give 6 and is held to 5.
            EXPECT_EQ(width, std::min(font.cellWidth, right + 2))
                << "font " << f << " code " << code;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, BundledRom,
                         testing::Values(Model{"Dv-96-K1", false, 96, 64, 0},
                                         Model{"Dv-128-K1", false, 128, 128, 0},
                                         Model{"Dv-160-K1", false, 160, 128, 0},
                                         Model{"Dv-320-K2", false, 240, 320, 1},
                                         Model{"Vireon-240x320", true, 240, 320, 1}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // gtest allows only letters, digits and underscores in a parameter's
                             // test name, so the dashes have to go.
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// The build makes the images from the presets; a preset for every model, and nothing fitted
// away from the standard fonts.
TEST(Presets, BuildWithoutClippingAnyGlyph) {
    for (const auto& preset : Presets(Q7_TEST_FONT_DIR)) {
        auto built = BuildRom(preset);
        ASSERT_TRUE(built) << preset.name << ": " << built.error;
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(built.value->warnings.empty())
            << preset.name << ": " << built.value->warnings.front();
    }
    // The lookup ignores case, as the next test finds the same preset as Dv-128-K1. An unknown
    // name gives an empty result.
    EXPECT_TRUE(FindPreset("dv-128-k1", Q7_TEST_FONT_DIR));
    EXPECT_FALSE(FindPreset("Dv-129-K1", Q7_TEST_FONT_DIR));
}

TEST(Presets, UnknownPanelSidesAreRefused) {
    // The recipe is a copy of a preset that builds, with one side changed, so the refusal can only
    // come from the width. 100 has no resolution code, which ResolutionCodeFor reports as -1.
    RomRecipe recipe = *FindPreset("Dv-128-K1", Q7_TEST_FONT_DIR);
    recipe.width = 100;
    auto built = BuildRom(recipe);
    ASSERT_FALSE(built);
    EXPECT_NE(built.error.find("100x128"), std::string::npos) << built.error;
    EXPECT_EQ(ResolutionCodeFor(176), 0x76);
    EXPECT_EQ(ResolutionCodeFor(100), -1);
}

} // namespace
} // namespace q7
