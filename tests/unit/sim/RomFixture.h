/*
 * Turns a recipe of fonts, codes and texts into the bytes of a ROM image. FontSpec packs glyphs
 * and widths into bits, and LargeRom and SmallRom place those blocks, the header fields and the
 * texts at fixed offsets. In both layouts the font count sits at a fixed byte and the 8-byte
 * directory entries grow downwards from it. The recipe must fit the image, since the helpers write
 * wherever they are told.
 */
#pragma once
// Builds ROM image bytes in both layouts for the tests, so no real image is needed.

#include "link/Bytes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace simtest {

using q7::Byte;
using q7::ByteString;

// The widths and rows lists must be equally long: the character count comes from the first, the
// glyph bytes from the second.
struct FontSpec {
    int firstChar = 32;
    int cellWidth = 5;
    int cellHeight = 7;
    // One entry per character: the proportional width and the rows of its glyph, each
    // row given as text with '#' for ink, left-aligned ("#.#").
    std::vector<int> widths;
    std::vector<std::vector<std::string>> rows;

    int CharCount() const { return static_cast<int>(widths.size()); }
    int BytesPerRow() const { return (cellWidth + 7) / 8; }
    // Writes the leftmost pixel to the highest bit, so "#.#" becomes 0xA0. Rows missing from a
    // glyph are stored blank, which keeps each character at cellHeight times BytesPerRow bytes.
    ByteString Glyphs() const {
        ByteString g;
        for (const auto& ch : rows)
            for (int r = 0; r < cellHeight; ++r) {
                ByteString row(static_cast<std::size_t>(BytesPerRow()), 0);
                const std::string text = r < static_cast<int>(ch.size()) ? ch[r] : "";
                for (std::size_t c = 0; c < text.size(); ++c)
                    if (text[c] == '#')
                        row[c / 8] = static_cast<Byte>(row[c / 8] | (0x80 >> (c % 8)));
                g.insert(g.end(), row.begin(), row.end());
            }
        return g;
    }
    // A cell of up to 15 pixels has widths that fit in four bits, so two share a byte with the
    // first in the low half: widths 3 and 5 give 0x53. Wider cells take a byte per width.
    ByteString WidthTable() const {
        ByteString t;
        if (cellWidth > 15) {
            for (int w : widths)
                t.push_back(static_cast<Byte>(w));
            return t;
        }
        for (std::size_t i = 0; i < widths.size(); i += 2) {
            int b = widths[i] & 0x0F;
            if (i + 1 < widths.size())
                b |= (widths[i + 1] & 0x0F) << 4;
            t.push_back(static_cast<Byte>(b));
        }
        return t;
    }
};

struct RomRecipe {
    std::vector<FontSpec> fonts;
    int deviceType = 0;
    int hResCode = 0x28;
    int vResCode = 0x28;
    std::string deviceText = "Dv-128-K1";
    std::string xResText = "128";
    std::string yResText = "128";
    int orientationPointer = 0; // large only: byte 58
    int orientationAt22 = 250;  // large only: byte 22 + pointer
    int orientationAt24 = 0;    // large only: byte 24 + pointer
};

inline void Word(ByteString& b, std::size_t at, int v) {
    b[at] = static_cast<Byte>(v & 0xFF);
    b[at + 1] = static_cast<Byte>((v >> 8) & 0xFF);
}

// Writes one byte more than the text is long, so texts placed 20 bytes apart can have at most 19
// characters.
inline void Text(ByteString& b, std::size_t at, const std::string& t) {
    for (std::size_t i = 0; i < t.size(); ++i)
        b[at + i] = static_cast<Byte>(t[i]);
    b[at + t.size()] = 0;
}

// 15360 bytes; data packed downwards from 15230 as the module expects. The
// directory's stored addresses are filled with `junkAddress`.
inline ByteString LargeRom(const RomRecipe& s, int junkAddress = 0x1234) {
    ByteString b(15360, 0);
    const std::size_t count = 15358;
    b[count] = static_cast<Byte>(s.fonts.size());
    // The 128 bytes between here and the count byte at 15358 hold 16 directory entries of 8 bytes.
    std::size_t end = 15230;
    std::vector<std::size_t> glyphAt(s.fonts.size());
    // Two downward passes put all glyph blocks above all width tables. With two fonts the order
    // upwards is widths 0, widths 1, glyphs 0, glyphs 1.
    for (std::size_t f = s.fonts.size(); f-- > 0;) {
        const ByteString g = s.fonts[f].Glyphs();
        end -= g.size();
        glyphAt[f] = end;
    }
    for (std::size_t f = s.fonts.size(); f-- > 0;) {
        const FontSpec& font = s.fonts[f];
        end -= font.cellWidth > 15 ? font.widths.size() : font.widths.size() / 2;
        const ByteString t = font.WidthTable();
        std::copy(t.begin(), t.end(), b.begin() + static_cast<std::ptrdiff_t>(end));
    }
    for (std::size_t f = 0; f < s.fonts.size(); ++f) {
        const ByteString g = s.fonts[f].Glyphs();
        std::copy(g.begin(), g.end(), b.begin() + static_cast<std::ptrdiff_t>(glyphAt[f]));
        const std::size_t e = count - 8 * (f + 1);
        b[e] = static_cast<Byte>(s.fonts[f].CharCount());
        b[e + 1] = static_cast<Byte>(s.fonts[f].firstChar);
        Word(b, e + 2, junkAddress);
        b[e + 4] = static_cast<Byte>(s.fonts[f].cellWidth);
        b[e + 5] = static_cast<Byte>(s.fonts[f].cellHeight);
        Word(b, e + 6, junkAddress);
    }
    // The pointer is a single byte, so the two orientation bytes reach at most 277 and 279, still
    // below the texts at 300.
    b[58] = static_cast<Byte>(s.orientationPointer);
    b[22 + static_cast<std::size_t>(s.orientationPointer)] = static_cast<Byte>(s.orientationAt22);
    b[24 + static_cast<std::size_t>(s.orientationPointer)] = static_cast<Byte>(s.orientationAt24);
    Word(b, 62, s.vResCode);
    Word(b, 64, s.hResCode);
    // Texts at 300, 320, 340; stored addresses are relative to the base 20.
    Text(b, 300, s.xResText);
    Text(b, 320, s.yResText);
    Text(b, 340, s.deviceText);
    Word(b, 66, 280);
    Word(b, 68, 300);
    Word(b, 70, 320);
    Word(b, 72, s.deviceType);
    return b;
}

// `size` bytes (6144 .. 15359); fonts stored from offset 512 upwards, addresses as
// module memory addresses (file offset + 0x6400).
inline ByteString SmallRom(const RomRecipe& s, std::size_t size = 6144) {
    ByteString b(size, 0);
    const std::size_t count = 6143;
    b[count] = static_cast<Byte>(s.fonts.size());
    std::size_t at = 512;
    // Each font's width table comes first and its glyphs follow directly. For TinyFont the table
    // at 512 is stored as 0x6600, and its single byte puts the glyphs at 513, stored as 0x6601.
    for (std::size_t f = 0; f < s.fonts.size(); ++f) {
        const ByteString t = s.fonts[f].WidthTable();
        const ByteString g = s.fonts[f].Glyphs();
        const std::size_t e = count - 8 * (f + 1);
        b[e] = static_cast<Byte>(s.fonts[f].CharCount());
        b[e + 1] = static_cast<Byte>(s.fonts[f].firstChar);
        Word(b, e + 6, static_cast<int>(at) + 0x6400);
        std::copy(t.begin(), t.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        at += t.size();
        Word(b, e + 2, static_cast<int>(at) + 0x6400);
        std::copy(g.begin(), g.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        at += g.size();
        b[e + 4] = static_cast<Byte>(s.fonts[f].cellWidth);
        b[e + 5] = static_cast<Byte>(s.fonts[f].cellHeight);
    }
    b[23] = static_cast<Byte>(s.vResCode);
    b[24] = static_cast<Byte>(s.hResCode);
    // Texts at 100, 120, 140; stored addresses relative to the base 10.
    Text(b, 100, s.xResText);
    Text(b, 120, s.yResText);
    Text(b, 140, s.deviceText);
    b[25] = 90;
    b[26] = 110;
    b[27] = 130;
    b[28] = static_cast<Byte>(s.deviceType);
    return b;
}

// A 5x7 font of two characters: 'A' (width 3) and 'B' (width 5).
inline FontSpec TinyFont() {
    FontSpec f;
    f.firstChar = 'A';
    f.cellWidth = 5;
    f.cellHeight = 7;
    f.widths = {3, 5};
    f.rows = {
        {".#.", "#.#", "###", "#.#", "#.#", "...", "..."},
        {"####.", "#...#", "####.", "#...#", "####.", ".....", "....."},
    };
    return f;
}

} // namespace simtest
