/*
 * Turns a RomImage into a byte string of fixed size, filled from both ends: header fields and
 * zero-ended texts at the front, the font directory and its count at the back, widths and glyphs
 * between them. WriteRomImage checks the fonts first, then stores the texts, because their end
 * decides how much room the fonts have. PlaceLarge or PlaceSmall only choose offsets; font data
 * and directory entries are written once placement has succeeded. The bytes start out zeroed, and
 * both the text endings and the packed widths depend on that.
 */
#include "RomWriter.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace q7 {

namespace {

// Layout constants of the two file forms.
constexpr std::size_t kLargeCountOffset = 15358;
// 15358 - 16 * 8: room for 16 directory entries is kept free however few fonts there are, so this
// value is tied to kEntryBytes and to the limit of 16 fonts.
constexpr std::size_t kLargeDataEnd = 15230; // glyph blocks end here; the directory follows
// Text addresses in the header count from this offset, not from the start of the file: the first
// text of a large image, at 74, is stored as 54.
constexpr std::size_t kLargeTextBase = 20;
constexpr std::size_t kLargeTextStart = 74;
constexpr std::size_t kSmallCountOffset = 6143;
constexpr std::size_t kSmallTextBase = 10;
constexpr std::size_t kSmallTextStart = 29;
constexpr std::size_t kSmallAddressBase = 0x6400; // where the module maps a small image
constexpr std::size_t kEntryBytes = 8;

// Low byte first: 0x1234 becomes 0x34, 0x12. Higher bits are dropped silently, so callers must
// pass values that fit 16 bits.
void PutWord(ByteString& b, std::size_t at, std::size_t value) {
    b[at] = static_cast<Byte>(value & 0xFF);
    b[at + 1] = static_cast<Byte>((value >> 8) & 0xFF);
}

std::string FontName(int f) {
    return "font " + std::to_string(f);
}

// Runs before anything is stored, so that the unchecked casts in PutEntry and PutWidths cannot
// lose bits. The limits are those of the fields: one byte each for count, first code and cell
// sides.
Parsed<bool> CheckFont(const RomFont& font, int f) {
    using R = Parsed<bool>;
    if (font.charCount < 1 || font.charCount > 255)
        return R::Fail(FontName(f) + ": 1 to 255 characters, not " +
                       std::to_string(font.charCount));
    // The sum may reach 256 because it is one past the last code: 32 + 224 characters ends at code
    // 255.
    if (font.firstChar < 0 || font.firstChar + font.charCount > 256)
        return R::Fail(FontName(f) + ": character codes must lie within 0..255");
    if (font.cellWidth < 1 || font.cellWidth > 255 || font.cellHeight < 1 || font.cellHeight > 255)
        return R::Fail(FontName(f) + ": cell sides are 1 to 255 pixels");
    // Glyph rows are padded to whole bytes: a 12x16 cell takes 2 * 16 = 32 bytes per character, so
    // 96 characters need 3072.
    const std::size_t bytesPerRow = static_cast<std::size_t>((font.cellWidth + 7) / 8);
    const std::size_t glyphBytes =
        bytesPerRow * static_cast<std::size_t>(font.cellHeight * font.charCount);
    if (font.glyphs.size() != glyphBytes)
        return R::Fail(FontName(f) + ": " + std::to_string(font.glyphs.size()) +
                       " glyph bytes, the cell and count need " + std::to_string(glyphBytes));
    // Cells up to 15 pixels wide keep a width in half a byte, wider cells in a full byte.
    const int maxWidth = font.cellWidth > 15 ? 255 : 15;
    for (int i = 0; i < font.charCount; ++i) {
        const int width = font.widths[static_cast<std::size_t>(i)];
        if (width < 0 || width > maxWidth)
            return R::Fail(FontName(f) + ": width " + std::to_string(width) + " of character " +
                           std::to_string(font.firstChar + i) + " does not fit its table");
    }
    return R::Ok(true);
}

// Writes one byte per width for wide cells. For narrow ones two share a byte, the even index in
// the low half: widths 5 and 7 give 0x75. The halves are merged with OR, so the target bytes must
// still be zero, and a width above 15 would spill into its neighbour; CheckFont rules that out.
void PutWidths(ByteString& b, std::size_t at, const RomFont& font) {
    for (int i = 0; i < font.charCount; ++i) {
        const Byte width = static_cast<Byte>(font.widths[static_cast<std::size_t>(i)]);
        if (font.cellWidth > 15)
            b[at + static_cast<std::size_t>(i)] = width;
        else if (i % 2 == 0)
            b[at + static_cast<std::size_t>(i / 2)] |= width;
        else
            b[at + static_cast<std::size_t>(i / 2)] |= static_cast<Byte>(width << 4);
    }
}

// One 8-byte directory entry: count, first code, glyph address word, cell width, cell height,
// width table address word. The caller has already added the layout's address base.
void PutEntry(ByteString& b, std::size_t at, const RomFont& font, std::size_t glyphAddress,
              std::size_t widthAddress) {
    b[at] = static_cast<Byte>(font.charCount);
    b[at + 1] = static_cast<Byte>(font.firstChar);
    PutWord(b, at + 2, glyphAddress);
    b[at + 4] = static_cast<Byte>(font.cellWidth);
    b[at + 5] = static_cast<Byte>(font.cellHeight);
    PutWord(b, at + 6, widthAddress);
}

} // namespace

// The 15-pixel limit must agree with PutWidths and CheckFont. An odd count is rounded up: 95
// narrow characters take 48 bytes, the same as 96.
std::size_t WidthTableBytes(const RomFont& font) {
    // Callable from outside on a font that has not been checked, so a negative count is treated as
    // an empty table instead of turning into a huge unsigned number.
    const auto count = static_cast<std::size_t>(std::max(font.charCount, 0));
    return font.cellWidth > 15 ? count : (count + 1) / 2;
}

namespace {

// Where each font's glyph block and width table go in a large image: packed downwards
// from the directory room, glyph blocks of the last font first, then below them the width
// tables, last font first again. The reader derives the same offsets from the sizes
// alone; it counts charCount / 2 rounded down bytes for a narrow table, which covers
// every width only for an even count. Returns what does not fit, or "".
std::string PlaceLarge(std::span<const RomFont> fonts, std::size_t textsEnd,
                       std::vector<std::size_t>& glyphAt, std::vector<std::size_t>& widthAt) {
    // Example with 224 characters each in cells 5x7, 8x8, 8x12 and 12x16: the glyph blocks start
    // at 2014, 3582, 5374 and 8062, and the 112-byte width tables at 1566, 1678, 1790 and 1902.
    std::size_t end = kLargeDataEnd;
    for (std::size_t f = fonts.size(); f-- > 0;) {
        if (fonts[f].glyphs.size() > end - textsEnd)
            return "the fonts need more room than a large image has (" +
                   std::to_string(kLargeDataEnd - textsEnd) + " bytes)";
        end -= fonts[f].glyphs.size();
        glyphAt[f] = end;
    }
    for (std::size_t f = fonts.size(); f-- > 0;) {
        // With 95 characters the writer would use 48 bytes and the reader count 47, which would
        // shift this table and those placed below it.
        if (fonts[f].cellWidth <= 15 && fonts[f].charCount % 2 != 0)
            return FontName(static_cast<int>(f)) +
                   ": a large image needs an even number of characters in "
                   "fonts up to 15 pixels wide";
        const std::size_t tableBytes = WidthTableBytes(fonts[f]);
        if (tableBytes > end - textsEnd)
            return "the fonts need more room than a large image has (" +
                   std::to_string(kLargeDataEnd - textsEnd) + " bytes)";
        end -= tableBytes;
        widthAt[f] = end;
    }
    return {};
}

// The same for a small image: width tables of all fonts, then their glyph blocks, right
// after the texts and below the directory.
std::string PlaceSmall(std::span<const RomFont> fonts, std::size_t textsEnd,
                       std::size_t directoryStart, std::vector<std::size_t>& glyphAt,
                       std::vector<std::size_t>& widthAt) {
    // Example with 96 characters each in the four cells 5x7, 8x8, 8x12 and 12x16 and texts ending
    // at 41: width tables at 41, 89, 137 and 185, glyph blocks at 233, 905, 1673 and 2825, ending
    // at 5897.
    std::size_t next = textsEnd;
    auto place = [&](std::size_t n) -> std::optional<std::size_t> {
        // The first test keeps directoryStart - n from wrapping below zero. On failure next stays
        // unchanged, and the message about the missing bytes is computed from it.
        if (n > directoryStart || next > directoryStart - n)
            return std::nullopt;
        const std::size_t where = next;
        next += n;
        return where;
    };
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        auto where = place(WidthTableBytes(fonts[f]));
        if (!where)
            return "the fonts need more room than a small image has";
        widthAt[f] = *where;
    }
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        auto where = place(fonts[f].glyphs.size());
        if (!where)
            return "the fonts need " +
                   std::to_string(next + fonts[f].glyphs.size() - directoryStart) +
                   " bytes more than a small image has; use fewer characters or smaller cells";
        glyphAt[f] = *where;
    }
    return {};
}

} // namespace

Parsed<ByteString> WriteRomImage(const RomImage& image) {
    using Result = Parsed<ByteString>;
    if (image.fontCount < 0 || image.fontCount > 16)
        return Result::Fail("a ROM image holds 0 to 16 fonts, not " +
                            std::to_string(image.fontCount));
    // The count has to be checked before this, as first() must not be asked for more than the
    // array holds. Fonts beyond fontCount are ignored.
    const auto fonts = std::span(image.fonts).first(static_cast<std::size_t>(image.fontCount));
    for (std::size_t f = 0; f < fonts.size(); ++f)
        if (auto ok = CheckFont(fonts[f], static_cast<int>(f)); !ok)
            return Result::Fail(ok.error);
    for (const std::string* text : {&image.deviceText, &image.xResText, &image.yResText})
        if (text->find('\0') != std::string::npos)
            return Result::Fail("header texts end at their first zero byte; this one has one "
                                "inside");

    const bool large = image.large;
    const std::size_t size = large ? kRomLargeSize : kRomSmallSize;
    const std::size_t countOffset = large ? kLargeCountOffset : kSmallCountOffset;
    const std::size_t textBase = large ? kLargeTextBase : kSmallTextBase;
    ByteString bytes(size, 0);

    if (large) {
        if (image.deviceType < 0 || image.deviceType > 0xFFFF)
            return Result::Fail("the device type of a large image is a 16-bit word");
        if (image.initialOrientation < 247 || image.initialOrientation > 250)
            return Result::Fail("the initial orientation is 247 to 250, not " +
                                std::to_string(image.initialOrientation));
    } else if (image.deviceType < 0 || image.deviceType > 0xFF) {
        return Result::Fail("the device type of a small image is one byte");
    }

    // Texts follow the header, each ending with a zero byte.
    std::size_t at = large ? kLargeTextStart : kSmallTextStart;
    // Stored in the order device name, X text, Y text, while the header lists their addresses as
    // X, Y, name.
    std::size_t textAddress[3];
    const std::string* texts[3] = {&image.deviceText, &image.xResText, &image.yResText};
    for (int t = 0; t < 3; ++t) {
        textAddress[t] = at - textBase;
        // The extra byte is the closing zero. It is never written, since the buffer is already
        // zero there.
        if (at + texts[t]->size() + 1 > countOffset)
            return Result::Fail("the header texts do not fit the image");
        std::copy(texts[t]->begin(), texts[t]->end(), bytes.begin() + static_cast<long>(at));
        at += texts[t]->size() + 1;
    }
    // Small images keep a text address in one byte. Addresses rise from text to text, so checking
    // the last one covers all three.
    if (!large && textAddress[2] > 0xFF)
        return Result::Fail("the header texts of a small image must start within its first " +
                            std::to_string(0xFF + kSmallTextBase + 1) + " bytes");
    const std::size_t textsEnd = at;

    // A small image's directory takes only what its fonts need: with four fonts it starts at 6143
    // - 32 = 6111, and font data may run up to there.
    const std::size_t directoryStart = countOffset - kEntryBytes * fonts.size();
    std::vector<std::size_t> glyphAt(fonts.size());
    std::vector<std::size_t> widthAt(fonts.size());
    const std::string placed = large
                                   ? PlaceLarge(fonts, textsEnd, glyphAt, widthAt)
                                   : PlaceSmall(fonts, textsEnd, directoryStart, glyphAt, widthAt);
    if (!placed.empty())
        return Result::Fail(placed);

    for (std::size_t f = 0; f < fonts.size(); ++f) {
        PutWidths(bytes, widthAt[f], fonts[f]);
        std::copy(fonts[f].glyphs.begin(), fonts[f].glyphs.end(),
                  bytes.begin() + static_cast<long>(glyphAt[f]));
        // A small image stores module addresses; a large one stores file offsets, which
        // readers ignore in favour of the packing.
        const std::size_t base = large ? 0 : kSmallAddressBase;
        // Entries run backwards from the count: in a small image font 0 is at 6135 and font 1 at
        // 6127. Even the highest small address, 0x6400 + 6143 = 0x7BFF, fits its word.
        PutEntry(bytes, countOffset - kEntryBytes * (f + 1), fonts[f], glyphAt[f] + base,
                 widthAt[f] + base);
    }
    bytes[countOffset] = static_cast<Byte>(fonts.size());

    if (large) {
        // Offset 58 holds p; the orientation is taken from 22 + p when it is a valid code,
        // else from 24 + p. Both get it so that either reading finds it.
        bytes[58] = 0;
        bytes[22] = static_cast<Byte>(image.initialOrientation);
        bytes[24] = static_cast<Byte>(image.initialOrientation);
        PutWord(bytes, 62, image.vResCode);
        PutWord(bytes, 64, image.hResCode);
        PutWord(bytes, 66, textAddress[1]);
        PutWord(bytes, 68, textAddress[2]);
        PutWord(bytes, 70, textAddress[0]);
        PutWord(bytes, 72, static_cast<std::size_t>(image.deviceType));
    } else {
        bytes[23] = image.vResCode;
        bytes[24] = image.hResCode;
        bytes[25] = static_cast<Byte>(textAddress[1]);
        bytes[26] = static_cast<Byte>(textAddress[2]);
        bytes[27] = static_cast<Byte>(textAddress[0]);
        bytes[28] = static_cast<Byte>(image.deviceType);
    }
    return Result::Ok(std::move(bytes));
}

} // namespace q7
