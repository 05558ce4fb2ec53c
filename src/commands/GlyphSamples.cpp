/*
 * Supplies sample glyphs as number text in the form getvals parses, one token per byte. Groups 0
 * and 1 come from fixed tables; group 2 is drawn, with Group2Text handing Glyph32Text a pixel rule
 * and getting 128 tokens back. Names and glyphs of a group are matched by index, so both must keep
 * the same order and length.
 */
#include "commands/GlyphSamples.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

namespace q7 {
namespace {

constexpr std::array<std::string_view, 4> kGroup0Names{"Diam", "...", "Play", "Rew"};
constexpr std::array<std::string_view, 4> kGroup0Texts{
    "24 36 66 129 129 66 36 24",
    "00 00 00 00 00 00 00 170",
    "32 48 56 60 60 56 48 32",
    "01 07 31 127 127 31 07 01",
};

constexpr std::array<std::string_view, 3> kGroup1Names{"...", "Play", "Face"};
// Each text is split over literals that the compiler joins; the blank before the closing quote
// keeps the last token of one part from running into the next.
constexpr std::array<std::string_view, 3> kGroup1Texts{
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "$CC $CC $CC $CC",
    "08 00 $0C 00 $0E 00 $0F 00 $0F $80 $0F $C0 $0F $E0 $0F $F0 $0F $F0 $0F $E0 $0F $C0 "
    "$0F $80 $0F 00 $0E 00 $0C 00 08 00",
    "$3F $FC $40 $02 $80 $01 $BC $3D $98 $19 $98 $19 $81 $81 $81 $81 $80 $01 $40 $02 $24 "
    "$24 $23 $C4 $21 $84 $10 08 08 $10 07 $E0",
};

constexpr std::array<std::string_view, 4> kGroup2Names{"Play", "Stop", "Next", "Pause"};

// A 32 x 32 glyph from a rule "is pixel (row, column) set", written as the panel's
// text: one token per byte, "0d" below 10 and "$XX" otherwise.
std::string Glyph32Text(const std::function<bool(int, int)>& isSet) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (int row = 0; row < 32; ++row) {
        for (int byteIndex = 0; byteIndex < 4; ++byteIndex) {
            int value = 0;
            // The leftmost pixel of a byte is its highest bit: column 8 is byte 1, bit 0, and sets
            // 0x80.
            for (int bit = 0; bit < 8; ++bit) {
                if (isSet(row, byteIndex * 8 + bit))
                    value |= 0x80 >> bit;
            }
            if (!text.empty())
                text.push_back(' ');
            if (value < 10) {
                text.push_back('0');
                text.push_back(static_cast<char>('0' + value));
            } else {
                text.push_back('$');
                text.push_back(kHex[value >> 4]);
                text.push_back(kHex[value & 0x0F]);
            }
        }
    }
    return text;
}

// Half-height of the pointing triangles: grows to the middle rows, then shrinks.
int Spread(int row) {
    return std::min(row, 31 - row);
}

std::string Group2Text(int entry) {
    switch (entry) {
    case 0: // Play
        // Row 0 sets column 8 alone and becomes "00 $80 00 00"; row 15 sets columns 8 to 23 and
        // becomes "00 $FF $FF 00".
        return Glyph32Text([](int r, int c) { return c >= 8 && c <= 8 + Spread(r); });
    case 1: // Stop
        return Glyph32Text([](int r, int c) { return r >= 8 && r <= 23 && c >= 8 && c <= 23; });
    case 2: // Next
        // The triangle reaches column 21 in rows 15 and 16, where it touches the bar that starts
        // at column 22.
        return Glyph32Text(
            [](int r, int c) { return (c >= 6 && c <= 6 + Spread(r)) || (c >= 22 && c <= 25); });
    case 3: // Pause
        return Glyph32Text([](int, int c) { return (c >= 6 && c <= 12) || (c >= 19 && c <= 25); });
    default:
        return {};
    }
}

template <std::size_t N> std::string Pick(const std::array<std::string_view, N>& texts, int entry) {
    // Tested before the cast to size_t, which would turn a negative entry into a huge index.
    if (entry < 0 || entry >= static_cast<int>(N))
        return {};
    return std::string(texts[static_cast<std::size_t>(entry)]);
}

} // namespace

// The views point at string literals, so they stay valid after the returned vector is gone.
std::vector<std::string_view> GlyphSampleNames(int group) {
    switch (group) {
    case 0:
        return {kGroup0Names.begin(), kGroup0Names.end()};
    case 1:
        return {kGroup1Names.begin(), kGroup1Names.end()};
    case 2:
        return {kGroup2Names.begin(), kGroup2Names.end()};
    default:
        return {};
    }
}

std::string GlyphSampleText(int group, int entry) {
    switch (group) {
    case 0:
        return Pick(kGroup0Texts, entry);
    case 1:
        return Pick(kGroup1Texts, entry);
    case 2:
        return Group2Text(entry);
    default:
        return {};
    }
}

} // namespace q7
