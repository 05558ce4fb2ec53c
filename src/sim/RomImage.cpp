/*
 * Turns the bytes of a ROM image into fonts, resolution codes and texts. load_Rom reads the file
 * into a buffer and hands it to ParseRomImage, which picks one of two layouts by size, reads the
 * font directory, places each font's glyph and width blocks and checks them against the span
 * before copying. The parse builds a separate image, and load_Rom moves it over the caller's one
 * only on success.
 */
#include "sim/RomImage.h"

#include "link/DataFolder.h"
#include "link/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace q7 {

namespace {

// Bounds-checked reads: outside the bytes they give 0, which callers never rely on
// for anything but header fields they have already checked.
int ByteAt(std::span<const Byte> b, std::size_t offset) {
    return offset < b.size() ? b[offset] : 0;
}

int WordAt(std::span<const Byte> b, std::size_t offset) {
    // Low byte first: bytes 0x34, 0x12 give 0x1234. A word that straddles the end keeps its low
    // byte and reads its high byte as 0.
    return ByteAt(b, offset) | (ByteAt(b, offset + 1) << 8);
}

// Up to the first zero or the end of the bytes; an address past the end gives "".
std::string TextAt(std::span<const Byte> b, std::size_t offset) {
    std::string text;
    for (std::size_t i = offset; i < b.size() && b[i] != 0; ++i)
        text.push_back(static_cast<char>(b[i]));
    return text;
}

// Where the two layouts differ: textBase is added to a stored text offset, and countOffset is the
// position of the font count, with the directory growing downwards from it.
struct Layout {
    std::size_t textBase;
    std::size_t countOffset;
};

struct FontPlace {
    long glyphOffset = 0;
    long widthOffset = 0;
    long glyphSize = 0;
    long widthPackedSize = 0;
};

// Bytes of the width table as they are read: two widths per byte in a narrow font.
long WidthReadSize(const RomFont& f) {
    if (f.cellWidth > 15)
        return f.charCount;
    // Rounds up so that an odd last character still has its low nibble: 95 characters take 48
    // bytes.
    return (f.charCount + 1) / 2;
}

RomParse Refuse(std::string why) {
    RomParse r;
    r.problem = std::move(why);
    return r;
}

} // namespace

RomParse ParseRomImage(std::span<const Byte> bytes) {
    // A longer span is cut to exactly kRomLargeSize, which then selects the large layout.
    if (bytes.size() > kRomLargeSize)
        bytes = bytes.first(kRomLargeSize);
    const bool large = bytes.size() == kRomLargeSize;
    if (!large && bytes.size() < kRomSmallSize)
        return Refuse("the image is " + std::to_string(bytes.size()) +
                      " bytes long, too short for a ROM image");

    RomParse result;
    RomImage& rom = result.image;
    rom.large = large;
    const Layout layout = large ? Layout{20, kRomLargeSize - 2} : Layout{10, kRomSmallSize - 1};

    if (large) {
        // The byte at 58 shifts the position of the orientation. With p = 4 the code is taken from
        // byte 26 if it is 247 to 250; otherwise byte 28 is used as it stands, whatever its value.
        const std::size_t p = static_cast<std::size_t>(ByteAt(bytes, 58));
        const int code = ByteAt(bytes, 22 + p);
        rom.initialOrientation = (code >= 247 && code <= 250) ? code : ByteAt(bytes, 24 + p);
    } else {
        rom.initialOrientation = 250;
    }

    const int count = ByteAt(bytes, layout.countOffset);
    if (count > 16)
        return Refuse("the image declares " + std::to_string(count) + " fonts, at most 16 fit");
    rom.fontCount = count;

    // Directory: font f's entry is the f+1-th 8-byte block below the count byte.
    std::array<FontPlace, 16> places{};
    for (int f = count - 1; f >= 0; --f) {
        // In a small image font 0's entry starts at 6143 - 8 = 6135 and font 1's at 6127.
        const std::size_t e = layout.countOffset - 8 * static_cast<std::size_t>(f + 1);
        RomFont& font = rom.fonts[static_cast<std::size_t>(f)];
        font.charCount = ByteAt(bytes, e);
        font.firstChar = ByteAt(bytes, e + 1);
        font.cellWidth = ByteAt(bytes, e + 4);
        font.cellHeight = ByteAt(bytes, e + 5);
        font.bytesPerRow = (font.cellWidth + 7) / 8;
        FontPlace& place = places[static_cast<std::size_t>(f)];
        place.glyphSize = static_cast<long>(font.cellHeight) * font.bytesPerRow * font.charCount;
        // Rounds down, unlike WidthReadSize, and serves only to space the packed tables of a large
        // image; the bounds check uses the read size.
        place.widthPackedSize = font.cellWidth > 15 ? font.charCount : font.charCount / 2;
        // Small images store addresses in module memory, where the image starts at 0x6400.
        place.glyphOffset = WordAt(bytes, e + 2) - 0x6400L;
        place.widthOffset = WordAt(bytes, e + 6) - 0x6400L;
    }

    if (large) {
        // The stored addresses are ignored: glyph blocks are packed downwards from the
        // directory, last font first, and the width tables below them the same way.
        long end = static_cast<long>(layout.countOffset) - 128;
        // For a single font of 95 characters, 7 rows and one byte per row, end starts at 15358 -
        // 128 = 15230; the glyphs take 665 bytes and begin at 14565, and 47 packed width bytes put
        // the width table at 14518. Room for 16 directory entries is set aside whatever the count.
        for (int f = count - 1; f >= 0; --f) {
            FontPlace& place = places[static_cast<std::size_t>(f)];
            end -= place.glyphSize;
            place.glyphOffset = end;
        }
        for (int f = count - 1; f >= 0; --f) {
            FontPlace& place = places[static_cast<std::size_t>(f)];
            end -= place.widthPackedSize;
            place.widthOffset = end;
        }
    }

    const long size = static_cast<long>(bytes.size());
    for (int f = 0; f < count; ++f) {
        RomFont& font = rom.fonts[static_cast<std::size_t>(f)];
        const FontPlace& place = places[static_cast<std::size_t>(f)];
        const long widthSize = WidthReadSize(font);
        // Fonts too big for a large image drive the offset below 0, and a small image can store
        // any address, so both ends are checked before subspan, whose arguments must lie within
        // the span.
        if (place.glyphOffset < 0 || place.glyphOffset + place.glyphSize > size)
            return Refuse("the glyphs of font " + std::to_string(f) + " lie outside the image");
        if (place.widthOffset < 0 || place.widthOffset + widthSize > size)
            return Refuse("the width table of font " + std::to_string(f) +
                          " lies outside the image");
        const auto g = bytes.subspan(static_cast<std::size_t>(place.glyphOffset),
                                     static_cast<std::size_t>(place.glyphSize));
        font.glyphs.assign(g.begin(), g.end());
        const auto w = bytes.subspan(static_cast<std::size_t>(place.widthOffset),
                                     static_cast<std::size_t>(widthSize));
        // charCount came from one byte, so the index stays below the 256 entries of widths. In a
        // narrow font the byte 0x53 gives an even character width 3 and the odd one after it width
        // 5.
        for (int i = 0; i < font.charCount; ++i) {
            if (font.cellWidth > 15) {
                font.widths[static_cast<std::size_t>(i)] = w[static_cast<std::size_t>(i)];
            } else {
                const Byte packed = w[static_cast<std::size_t>(i / 2)];
                font.widths[static_cast<std::size_t>(i)] =
                    (i % 2 == 0) ? (packed & 0x0F) : (packed >> 4);
            }
        }
    }

    if (large) {
        rom.vResCode = static_cast<Byte>(WordAt(bytes, 62) & 0xFF);
        rom.hResCode = static_cast<Byte>(WordAt(bytes, 64) & 0xFF);
        // Stored text offsets are relative to textBase: a word of 100 points to byte 120 here, and
        // a byte of 100 to byte 110 in the small layout.
        rom.xResText = TextAt(bytes, static_cast<std::size_t>(WordAt(bytes, 66)) + layout.textBase);
        rom.yResText = TextAt(bytes, static_cast<std::size_t>(WordAt(bytes, 68)) + layout.textBase);
        rom.deviceText =
            TextAt(bytes, static_cast<std::size_t>(WordAt(bytes, 70)) + layout.textBase);
        rom.deviceType = WordAt(bytes, 72);
    } else {
        rom.vResCode = static_cast<Byte>(ByteAt(bytes, 23));
        rom.hResCode = static_cast<Byte>(ByteAt(bytes, 24));
        rom.xResText = TextAt(bytes, static_cast<std::size_t>(ByteAt(bytes, 25)) + layout.textBase);
        rom.yResText = TextAt(bytes, static_cast<std::size_t>(ByteAt(bytes, 26)) + layout.textBase);
        rom.deviceText =
            TextAt(bytes, static_cast<std::size_t>(ByteAt(bytes, 27)) + layout.textBase);
        rom.deviceType = ByteAt(bytes, 28);
    }

    rom.isLoaded = true;
    result.ok = true;
    return result;
}

std::vector<std::string> FontSelectorEntries(const RomImage& rom) {
    std::vector<std::string> entries;
    for (int f = 0; f < rom.fontCount && f < 16; ++f) {
        const RomFont& font = rom.fonts[static_cast<std::size_t>(f)];
        entries.push_back(std::to_string(f) + " - " + std::to_string(font.cellWidth) + "x" +
                          std::to_string(font.cellHeight));
    }
    return entries;
}

std::string BundledRomPath(const std::string& toolFolder, std::string_view romName) {
    // load_Rom turns down an empty path with its own message.
    if (romName.empty())
        return {};
    return DataFolder(toolFolder) + std::string(kBundledRomFolder) + std::string(romName);
}

Result<std::vector<std::string>> load_Rom(const std::string& path, RomImage& rom) {
    rom.isLoaded = false;
    rom.hResCode = 0;
    rom.vResCode = 0;
    rom.deviceType = 9;
    rom.deviceText.clear();
    rom.xResText.clear();
    rom.yResText.clear();

    if (path.empty())
        return Fail("No ROM image given");
    if (const Status regular = CheckRegularFile(path); !regular)
        return Fail(regular.Message());
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Fail("Cannot open " + path + ": " + std::strerror(errno));
    ByteString buffer(kRomLargeSize);
    file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    buffer.resize(static_cast<std::size_t>(file.gcount()));
    // A file shorter than the buffer sets eofbit and failbit but not badbit, so it goes on to the
    // parser with the bytes that came, and only a real read error stops here.
    if (file.bad())
        return Fail("Cannot read " + path + ": " + std::strerror(errno));
    file.close();

    RomParse parsed = ParseRomImage(buffer);
    if (!parsed.ok)
        return Fail(path + ": " + parsed.problem);
    rom = std::move(parsed.image);
    return FontSelectorEntries(rom);
}

} // namespace q7
