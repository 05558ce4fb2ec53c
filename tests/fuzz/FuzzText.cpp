// The text renderer with the bundled fonts on any text, position, magnification and
// font byte: strings, single characters, cell text and buttons on a panel of the size
// the input picks.
#include "FuzzRoms.h"
#include "FuzzTarget.h"
#include "sim/TextRender.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    q7fuzz::InputReader in(data, size);
    const auto& names = q7fuzz::BundledRomNames();
    const q7::RomImage& rom = q7fuzz::BundledRom(names[in.Next() % names.size()]);
    const int op = in.Next() % 6;
    const int fontByte = in.Next();
    const int mx = in.Next();
    const int my = in.Next();
    const int x = (in.Next() << 8 | in.Next()) - 0x100; // a little off the left and top too
    const int y = (in.Next() << 8 | in.Next()) - 0x100;
    const bool opaque = in.Next() & 1;
    const int side = in.Next();
    const auto rest = in.Rest();
    const std::string text(rest.begin(), rest.end());

    q7::SimPanel panel;
    panel.SetSize(8 + side % 64 * 5, 8 + side / 64 * 80);
    const q7::PcColor ink{255, 255, 255};
    switch (op) {
    case 0:
        q7::DrawUnformattedString(panel, rom, x, y, fontByte, ink, mx, my, text, opaque);
        break;
    case 1:
        q7::DrawFormattedString(panel, rom, x & 0xFF, y & 0xFF, fontByte, ink, text, opaque);
        break;
    case 2:
        for (unsigned char c : text)
            q7::DrawUnformattedChar(panel, rom, c, x, y, ink, mx, my, fontByte, opaque);
        break;
    case 3:
        for (unsigned char c : text)
            q7::DrawFormattedChar(panel, rom, c, x & 0xFF, y & 0xFF, ink, fontByte, opaque);
        break;
    case 4:
        q7::DrawTextButton(panel, rom, opaque, x, y, {0, 0, 255}, fontByte, ink, mx, my, text);
        break;
    default:
        q7::DrawCellText(panel, rom, text, x & 0xFF, y & 0xFF, ink, fontByte);
        break;
    }
    return 0;
}
