// The parts both metafile readers share: the mapping modes, bitmaps and the size cap.
#include "pictures/LittleEndian.h"
#include "pictures/Metafile.h"
#include "pictures/MetafileParts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace q7 {

// Finds a scale and an offset for each axis, so that device = logical * scale + offset. Origins
// apply in every mode, but extents count only in modes 7 and 8. With window origin 100, window
// extent 200, viewport origin 10 and viewport extent 400, mode 8 gives scale 2 and offset 10 - 100
// * 2 = -190, so logical 100 lands on device 10.
MfAffine DeviceFromLogical(const MfMapping& m, double devicePerMmX, double devicePerMmY) {
    const auto nonZero = [](double v) { return v == 0 ? 1.0 : v; };
    double sx = 1;
    double sy = 1;
    // Millimetres per logical unit of the fixed modes; their y grows upwards.
    double mm = 0;
    switch (m.mode) {
    case 2:
        mm = 0.1;
        break;
    case 3:
        mm = 0.01;
        break;
    case 4:
        mm = 0.254;
        break;
    case 5:
        mm = 0.0254;
        break;
    case 6:
        // 1440 units make 25.4 mm, so at 96 pixels per inch 1440 units cover 96 pixels.
        mm = 25.4 / 1440;
        break;
    case 7:
    case 8:
        sx = nonZero(m.viewportExtX) / nonZero(m.windowExtX);
        sy = nonZero(m.viewportExtY) / nonZero(m.windowExtY);
        if (m.mode == 7) {
            // Isotropic: one scale for both axes, the smaller, each axis keeping its sign.
            const double s = std::min(std::abs(sx), std::abs(sy));
            // The sign carries the axis direction, so it must outlive the choice of the smaller
            // size: scales 2 and -0.5 become 0.5 and -0.5, and y stays flipped.
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        break;
    default:
        break; // text mode and unknown modes: one device pixel per unit
    }
    // mm is still 0 for text, unknown, isotropic and anisotropic modes, which keep the scales set
    // above. The fixed modes take theirs from the device resolution, with y negated because device
    // rows count downwards.
    if (mm > 0) {
        sx = mm * devicePerMmX;
        sy = -mm * devicePerMmY;
    }
    return MfAffine{sx, sy, m.viewportOrgX - m.windowOrgX * sx, m.viewportOrgY - m.windowOrgY * sy};
}

// Signs are dropped first, since an extent may be negative. Both sides share one scale, so 8000 x
// 2000 is multiplied by 0.512 and becomes 4096 x 1024. A very thin picture can round to 0 on its
// short side, so a caller has to expect a 0 in the result.
MfSize CapMetafileSize(double width, double height) {
    width = std::abs(width);
    height = std::abs(height);
    // Infinity has to stop here too: its scale would be 0, and infinity times 0 is NaN, which
    // lround cannot turn into a size. The answer is then 0 x 0.
    if (!(width < 1e9) || !(height < 1e9)) // also NaN
        return {};
    const double longest = std::max(width, height);
    const double scale = longest > kMetafileMaxSide ? kMetafileMaxSide / longest : 1.0;
    return {static_cast<int>(std::lround(width * scale)),
            static_cast<int>(std::lround(height * scale))};
}

namespace {

// Bit fields: the channel's value scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // The shift is the number of zero bits below the mask and bits is its width: 0x7C00 gives
    // shift 10 and 5 bits. A mask of 0 leaves both at 0, and Of then answers 0 for each pixel.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            bits = std::popcount(m >> shift);
        }
    }
    std::uint8_t Of(std::uint32_t v) const {
        if (!mask)
            return 0;
        const std::uint32_t raw = (v & mask) >> shift;
        // Shifting a 32-bit value by 32 is undefined, so a full mask gets its maximum written out.
        const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        // Maps 0..max onto 0..255, truncating: a 5-bit 31 gives 255 and 16 gives 16 * 255 / 31 =
        // 131. The product is 64 bits wide because a wide channel times 255 overflows 32.
        return static_cast<std::uint8_t>(max ? std::uint64_t{raw} * 255 / max : 0);
    }
};

constexpr std::int64_t kMaxDibSide = 65535;
constexpr std::int64_t kMaxDibPixels = 16ll << 20;

} // namespace

// Tells where the pixel bits of a packed bitmap begin, or 0 when the header size is not one
// handled here. Fields beyond the data read as 0, so the result may exceed the data and the caller
// must compare them. A 40-byte header with 8 bits per pixel and a colour count of 0 gives 40 + 4 *
// 256 = 1064.
std::size_t DibHeaderAndTableSize(std::span<const Byte> bytes) {
    const LeView v(bytes);
    const std::uint32_t size = v.U32(0);
    // The 12-byte header has 3-byte table entries and no colour count, so the table is always
    // full: 4 bits per pixel give 12 + 3 * 16 = 60. Above 8 bits there is no table.
    if (size == 12)
        return v.U16(10) <= 8 ? 12 + 3 * (std::size_t{1} << v.U16(10)) : 12;
    if (size < 40 || size > 1024)
        return 0;
    const int bpp = v.U16(14);
    const std::uint32_t compression = v.U32(16);
    // A count of 0 means a full table up to 8 bits per pixel and no table above that. Deeper
    // bitmaps may still carry a table; it is not used for their pixels but has to be stepped over.
    std::size_t colours = v.U32(32);
    if (colours == 0 && bpp <= 8)
        colours = std::size_t{1} << bpp;
    if (colours > 256)
        colours = bpp <= 8 ? 256 : std::min<std::size_t>(colours, 65536);
    // Only a 40-byte header has the three masks behind it; longer headers hold them within their
    // own size, so adding 12 there would count them twice.
    const std::size_t masks = size == 40 && (compression == 3 || compression == 6) ? 12 : 0;
    return size + masks + 4 * colours;
}

// Reads either header form into common variables, settles masks and colour table, then converts
// pixel by pixel into a top-down picture. The size limits and the length check come before the
// picture is allocated, so a damaged header cannot ask for huge memory.
Result<Picture> DecodeDib(std::span<const Byte> headerBytes, std::span<const Byte> bitsBytes) {
    const LeView h(headerBytes);
    const LeView bits(bitsBytes);
    const std::uint32_t headerSize = h.U32(0);
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bpp = 0;
    std::uint32_t compression = 0;
    std::size_t tableOffset = 0;
    std::size_t entrySize = 4;
    std::size_t colours = 0;
    std::array<std::uint32_t, 3> masks{};
    if (headerSize == 12 && h.Has(0, 12)) {
        // Sizes are unsigned 16-bit here, so a bitmap with this header is never top-down.
        width = h.U16(4);
        height = h.U16(6);
        bpp = h.U16(10);
        tableOffset = 12;
        entrySize = 3;
        colours = bpp <= 8 ? std::size_t{1} << bpp : 0;
    } else if (headerSize >= 40 && h.Has(0, headerSize)) {
        width = h.I32(4);
        height = h.I32(8);
        bpp = h.U16(14);
        compression = h.U32(16);
        colours = h.U32(32);
        if (colours == 0 && bpp <= 8)
            colours = std::size_t{1} << bpp;
        tableOffset = headerSize;
        if (compression == 3 || compression == 6) {
            const std::size_t at = 40; // behind a 40-byte header, inside a longer one
            if (!h.Has(at, 12))
                return Fail("The bitmap's colour masks are missing");
            masks = {h.U32(at), h.U32(at + 4), h.U32(at + 8)};
            if (headerSize == 40)
                tableOffset += 12;
        }
    } else {
        return Fail("The bitmap header is damaged");
    }
    if (compression != 0 && compression != 3 && compression != 6)
        return Fail("Compressed bitmaps are not supported");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Fail("Bitmaps of " + std::to_string(bpp) + " bits per pixel are not supported");
    // A negative height marks rows stored top first. The flag must be taken before the sign is
    // dropped on the next line; 64-bit arithmetic keeps even the lowest 32-bit height
    // representable.
    const bool topDown = height < 0;
    height = std::abs(height);
    if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide ||
        width * height > kMaxDibPixels)
        return Fail("The bitmap's size " + std::to_string(width) + " x " + std::to_string(height) +
                    " is not supported");
    // Uncompressed pixels have fixed layouts: 5 bits per channel at 16 bits, one byte per channel
    // at 32 with the top byte ignored. With bit fields the masks read from the header stay.
    if (compression == 0) {
        if (bpp == 16)
            masks = {0x7C00, 0x03E0, 0x001F};
        else if (bpp == 32)
            masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    // Colour table entries that are not in the header read as black.
    std::vector<PcColor> table;
    if (bpp <= 8) {
        colours = std::min<std::size_t>(colours, std::size_t{1} << bpp);
        // Stops at the first entry not wholly present. Entries are stored blue, green, red, and
        // the fourth byte of the longer form is skipped by entrySize.
        for (std::size_t i = 0; i < colours && h.Has(tableOffset + i * entrySize, 3); ++i) {
            const std::size_t at = tableOffset + i * entrySize;
            table.push_back(PcColor{h.U8(at + 2), h.U8(at + 1), h.U8(at)});
        }
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits need 15 bytes and take (120 +
    // 31) / 32 * 4 = 16.
    const std::size_t stride = static_cast<std::size_t>((width * bpp + 31) / 32 * 4);
    if (!bits.Has(0, stride * static_cast<std::size_t>(height)))
        return Fail("The bitmap's pixel data is shorter than its size");
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    Picture picture(static_cast<int>(width), static_cast<int>(height));
    for (std::int64_t y = 0; y < height; ++y) {
        // Bottom-up bitmaps store the last row first, so with height 3 picture row 0 comes from
        // stored row 2.
        const std::size_t row = stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
        for (std::int64_t x = 0; x < width; ++x) {
            PcColor c{};
            const std::size_t ux = static_cast<std::size_t>(x);
            if (bpp <= 8) {
                const std::size_t bit = ux * static_cast<std::size_t>(bpp);
                const unsigned byte = bits.U8(row + bit / 8);
                // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 2 starts
                // at bit 8, so byte 1 is shifted right by 4; x = 3 starts at bit 12 and takes the
                // same byte unshifted.
                const unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (index < table.size())
                    c = table[index];
            } else if (bpp == 24) {
                const std::size_t at = row + ux * 3;
                c = PcColor{bits.U8(at + 2), bits.U8(at + 1), bits.U8(at)};
            } else {
                const std::uint32_t v = bpp == 16 ? bits.U16(row + ux * 2) : bits.U32(row + ux * 4);
                c = PcColor{red.Of(v), green.Of(v), blue.Of(v)};
            }
            picture.Set(static_cast<int>(x), static_cast<int>(y), c);
        }
    }
    return picture;
}

// Splits one block into header and bits for DecodeDib. The split must be checked first, as first
// and subspan are undefined past the end of the span.
Result<Picture> DecodePackedDib(std::span<const Byte> bytes) {
    const std::size_t split = DibHeaderAndTableSize(bytes);
    if (split == 0 || split > bytes.size())
        return Fail("The bitmap header is damaged");
    return DecodeDib(bytes.first(split), bytes.subspan(split));
}

PcColor ColorRef(std::uint32_t v) {
    return PcColor{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                   static_cast<std::uint8_t>(v >> 16)};
}

// Each byte is its own code point, so two UTF-8 bytes are enough for the upper half: 0xE9 becomes
// C3 A9. Text ends at the first zero byte, or at the end of the span when there is none.
std::string Latin1ToUtf8(std::span<const Byte> bytes) {
    std::string out;
    for (Byte b : bytes) {
        if (b == 0)
            break;
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// Reads little-endian units; an odd last byte is dropped. Without stopAtNul a zero unit stays in
// the text as a zero byte.
std::string Utf16ToUtf8(std::span<const Byte> bytes, bool stopAtNul) {
    std::string out;
    const LeView v(bytes);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t c = v.U16(i);
        if (c == 0 && stopAtNul)
            break;
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low = v.U16(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // extra step over the low half keeps it from being read again as a lone one.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Does nothing without a decoded bitmap, since the rectangle is cut to its size. Values are 64-bit
// so that adding position and length from a file's 32-bit fields cannot overflow.
void SetBitmapSource(MfRecord& record, std::int64_t x, std::int64_t y, std::int64_t width,
                     std::int64_t height, bool fromBottom) {
    if (!record.bitmap)
        return;
    const std::int64_t w = record.bitmap->width;
    const std::int64_t h = record.bitmap->height;
    // Turns a y counted from the bottom edge into one from the top: in a bitmap 100 high, y 10
    // with height 30 becomes 60.
    if (fromBottom)
        y = h - y - height;
    // Cut to the bitmap; an empty rest (or no rectangle at all) stands for all of it.
    const std::int64_t left = std::clamp<std::int64_t>(x, 0, w);
    const std::int64_t top = std::clamp<std::int64_t>(y, 0, h);
    const std::int64_t right = std::clamp<std::int64_t>(x + width, 0, w);
    const std::int64_t bottom = std::clamp<std::int64_t>(y + height, 0, h);
    record.srcX = static_cast<int>(left);
    record.srcY = static_cast<int>(top);
    record.srcWidth = static_cast<int>(std::max<std::int64_t>(0, right - left));
    record.srcHeight = static_cast<int>(std::max<std::int64_t>(0, bottom - top));
}

// Counts first and compares after, so a total exactly at a limit passes and the record that
// crosses it is refused. A bitmap shared by several records counts once for each of them. When
// several limits are crossed at once, the message names the first in this order.
bool MetafileBudget::Take(const MfRecord& record) {
    if (Spent())
        return false;
    ++m_records;
    m_points += record.points.size();
    if (record.bitmap)
        m_pixels += static_cast<std::uint64_t>(record.bitmap->width) *
                    static_cast<std::uint64_t>(record.bitmap->height);
    if (m_records > kMetafileMaxRecords)
        m_message = "The metafile has more than " + std::to_string(kMetafileMaxRecords) +
                    " records, more than a picture for the module can use";
    else if (m_points > kMetafileMaxPoints)
        m_message = "The metafile's shapes have more than " + std::to_string(kMetafileMaxPoints) +
                    " points, more than a picture for the module can use";
    else if (m_pixels > kMetafileMaxBitmapPixels)
        m_message = "The metafile's bitmaps have more than " +
                    std::to_string(kMetafileMaxBitmapPixels) +
                    " pixels, more than a picture for the module can use";
    return !Spent();
}

// State, object, MoveTo and path-building records leave no mark by themselves and give false. A
// kind newly added to MfKind also gives false until it is listed here.
bool IsDrawing(MfKind kind) {
    switch (kind) {
    case MfKind::LineTo:
    case MfKind::Polyline:
    case MfKind::PolylineTo:
    case MfKind::PolyBezier:
    case MfKind::PolyBezierTo:
    case MfKind::Polygon:
    case MfKind::PolyPolyline:
    case MfKind::PolyPolygon:
    case MfKind::Rectangle:
    case MfKind::RoundRect:
    case MfKind::Ellipse:
    case MfKind::Arc:
    case MfKind::Chord:
    case MfKind::Pie:
    case MfKind::Text:
    case MfKind::FillPath:
    case MfKind::StrokePath:
    case MfKind::StrokeAndFillPath:
    case MfKind::Bitmap:
        return true;
    default:
        return false;
    }
}

} // namespace q7
