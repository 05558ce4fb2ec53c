// ROM loader on any bytes, then every character of every font it accepted drawn through
// the text renderer: a font the parser lets through must never make drawchar read
// outside its glyphs or width table.
#include "FuzzTarget.h"
#include "sim/RomImage.h"
#include "sim/TextRender.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const q7::RomParse parsed = q7::ParseRomImage({data, size});
    if (!parsed.ok)
        return 0;
    const q7::RomImage& rom = parsed.image;
    if (rom.fontCount < 0 || rom.fontCount > static_cast<int>(rom.fonts.size()))
        __builtin_trap();
    (void)q7::FontSelectorEntries(rom);
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    q7::SimPanel panel;
    panel.SetSize(48, 40);
    for (int font = 0; font <= rom.fontCount; ++font) {
        q7::DrawUnformattedString(panel, rom, 0, 0, font, {255, 255, 255}, 1, 1, all, true);
        q7::DrawUnformattedString(panel, rom, 3, 5, font | 0x10, {255, 0, 0}, 2, 3, all, false);
        q7::DrawTextButton(panel, rom, true, 1, 1, {0, 0, 255}, font, {0, 0, 0}, 1, 1, "Ok");
        q7::DrawFormattedChar(panel, rom, 'A', 1, 1, {0, 255, 0}, font, true);
    }
    return 0;
}
