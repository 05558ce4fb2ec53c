/*
 * Loads a bitmap font from a file or from bytes and recognises its format by content, not by file
 * name. Gzip data is unpacked first and the result goes through the same detection again, which
 * tries PCF before BDF. One size limit covers both the file as read and the unpacked data. A
 * separate function cuts a loaded font down to a range of codes.
 */
#include "FontFile.h"

#include "BdfFont.h"
#include "PcfReader.h"
#include "link/WholeFile.h"

#include <iterator>
#include <string_view>

#ifdef Q7_ROMGEN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace q7 {

namespace {

// Bitmap fonts are a few hundred kilobytes; anything far larger is not one of them.
constexpr std::size_t kMaxFontBytes = 32u << 20;

bool IsGzip(std::span<const std::uint8_t> b) {
    return b.size() >= 2 && b[0] == 0x1F && b[1] == 0x8B;
}

Parsed<std::vector<std::uint8_t>> Gunzip(std::span<const std::uint8_t> in) {
    using Result = Parsed<std::vector<std::uint8_t>>;
#ifdef Q7_ROMGEN_HAVE_ZLIB
    z_stream z{};
    // Adding 16 to the window bits tells zlib to expect a gzip header and trailer instead of its
    // own format.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return Result::Fail("cannot start the gzip decoder");
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[16384];
    // The cast is for the type of next_in only; inflate does not write to its input.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return Result::Fail("the gzip data is damaged");
        }
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        // Tested after every chunk, so a small file that unpacks to a huge one is stopped at most
        // 16 KiB past the limit.
        if (out.size() > kMaxFontBytes) {
            inflateEnd(&z);
            return Result::Fail("the font unpacks to more than 32 MiB");
        }
        // With the input used up and room left in the chunk, no more output can follow, so the
        // stream lacks its end. A full chunk may still have output waiting, so the loop goes on.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            return Result::Fail("the gzip data is cut short");
        }
    }
    inflateEnd(&z);
    return Result::Ok(std::move(out));
#else
    (void)in;
    return Result::Fail("this build reads no gzip files; unpack the font with gzip -dc first");
#endif
}

} // namespace

Parsed<SourceFont> ReadFontBytes(std::span<const std::uint8_t> bytes) {
    using Result = Parsed<SourceFont>;
    if (IsGzip(bytes)) {
        auto unpacked = Gunzip(bytes);
        if (!unpacked)
            return Result::Fail(unpacked.error);
        // Rejecting a second gzip layer limits the recursion below to one level.
        if (IsGzip(*unpacked.value))
            return Result::Fail("the font is compressed twice");
        return ReadFontBytes(*unpacked.value);
    }
    if (LooksLikePcf(bytes))
        return ReadPcf(bytes);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (LooksLikeBdf(text))
        return ReadBdf(text);
    return Result::Fail("not a PCF or BDF font");
}

Parsed<SourceFont> ReadFontFile(const std::string& path) {
    using Result = Parsed<SourceFont>;
    const auto bytes = ReadFileWhole(path, kMaxFontBytes);
    if (!bytes)
        return Result::Fail(bytes.Message());
    auto font = ReadFontBytes(*bytes);
    if (!font)
        return Result::Fail(path + ": " + font.error);
    return font;
}

// Both ends of the range are included. Name, properties and metrics stay those of the full font,
// and a range without glyphs, or with first above last, gives a font with none.
SourceFont SubsetFont(const SourceFont& font, int first, int last) {
    SourceFont out = font;
    out.glyphs.clear();
    for (auto it = font.glyphs.lower_bound(first); it != font.glyphs.end() && it->first <= last;
         ++it)
        out.glyphs.insert(*it);
    return out;
}

} // namespace q7
