/*
 * Decodes a PCF font held in memory into a SourceFont. ReadPcf reads the table directory, then
 * visits the tables in order of need: metrics size the bitmaps, bitmaps and names fill a list by
 * glyph index, and the encoding table copies glyphs from that list into the map by code. The table
 * functions read through a TableReader, which turns an overrun into a sticky failure they test
 * with Ok. Counts and offsets from the file are checked before they size a buffer or index one.
 */
#include "PcfReader.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>

namespace q7 {

namespace {

// Table types as they appear in the directory, used as keys for the lookup in ReadPcf. Tables of
// other types are ignored.
constexpr std::uint32_t kProperties = 1u << 0;
constexpr std::uint32_t kAccelerators = 1u << 1;
constexpr std::uint32_t kMetrics = 1u << 2;
constexpr std::uint32_t kBitmaps = 1u << 3;
constexpr std::uint32_t kEncodings = 1u << 5;
constexpr std::uint32_t kGlyphNames = 1u << 7;
constexpr std::uint32_t kBdfAccelerators = 1u << 8;

// Separates the layout variant in the upper 24 bits of a format word from the low byte, which
// holds the byte order, bit order and padding.
constexpr std::uint32_t kFormatMask = 0xFFFFFF00u;
constexpr std::uint32_t kCompressedMetrics = 0x00000100u;
// Sets the order of the integers in a table and, for bitmaps, also the order of the bytes within a
// unit.
constexpr std::uint32_t kMsbFirstBytes = 1u << 2;
constexpr std::uint32_t kMsbFirstBits = 1u << 3;
// Limits the sum over the glyphs of their padded bitmap bytes, as counted in ReadBitmaps.
constexpr std::size_t kMaxUnpackedBitmapBytes = 64u << 20;

// Cursor over one table: reads integers in the table's byte order and remembers the
// first overrun instead of reading past the end.
class TableReader {
  public:
    // The range must lie within data, because later checks compare with m_end alone.
    // ReadTableDirectory ensures this by clipping each size to the file.
    TableReader(std::span<const std::uint8_t> data, std::size_t offset, std::size_t size)
        : m_data(data), m_pos(offset), m_end(offset + size) {}

    void SetBigEndian(bool big) { m_big = big; }
    bool Ok() const { return m_ok; }
    std::size_t Position() const { return m_pos; }
    std::size_t End() const { return m_end; }

    // Ignores SetBigEndian: the directory and the format word of a table are little-endian, and
    // the format word has to be read before the table's own order is known.
    std::uint32_t Le32() {
        if (!Need(4))
            return 0;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | m_data[m_pos + static_cast<std::size_t>(i)];
        m_pos += 4;
        return v;
    }
    // This and the readers below return 0 after an overrun, so a caller can read several fields in
    // a row and test Ok once before using them.
    std::int32_t I32() { return static_cast<std::int32_t>(Unsigned(4)); }
    std::int16_t I16() { return static_cast<std::int16_t>(Unsigned(2)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
    void Skip(std::size_t n) {
        if (Need(n))
            m_pos += n;
    }
    // An empty span can mean either n of 0 or an overrun; Ok tells them apart.
    std::span<const std::uint8_t> Bytes(std::size_t n) {
        if (!Need(n))
            return {};
        auto out = m_data.subspan(m_pos, n);
        m_pos += n;
        return out;
    }

  private:
    // Once a read fails, later ones fail too, even if they would fit, so no field is taken from
    // the wrong position. m_pos never passes m_end, so the subtraction cannot wrap, whereas m_pos
    // + n could for a huge n.
    bool Need(std::size_t n) {
        if (!m_ok || m_end - m_pos < n) {
            m_ok = false;
            return false;
        }
        return true;
    }
    // Gathers the bytes from the most significant down. The bytes 12 34 (hex) give 0x1234 in
    // big-endian order and 0x3412 otherwise.
    std::uint32_t Unsigned(int n) {
        if (!Need(static_cast<std::size_t>(n)))
            return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const int k = m_big ? i : n - 1 - i;
            v = (v << 8) | m_data[m_pos + static_cast<std::size_t>(k)];
        }
        m_pos += static_cast<std::size_t>(n);
        return v;
    }

    std::span<const std::uint8_t> m_data;
    std::size_t m_pos;
    std::size_t m_end;
    bool m_big = false;
    bool m_ok = true;
};

// The format stored here comes from the directory; decoding uses the copy that OpenTable reads
// from the table itself.
struct TableEntry {
    std::uint32_t type = 0;
    std::uint32_t format = 0;
    std::size_t size = 0;
    std::size_t offset = 0;
};

// Distances from the glyph's origin, with ascent counted upward and descent downward. The bitmap
// is right - left wide and ascent + descent high.
struct Metric {
    int left = 0;
    int right = 0;
    int width = 0;
    int ascent = 0;
    int descent = 0;
};

// A zero-terminated string inside a string pool, or nothing when it runs off the pool.
std::optional<std::string> PoolString(std::span<const std::uint8_t> pool, std::int64_t offset) {
    // The sign is tested before the cast, which would turn a negative offset into a huge one.
    if (offset < 0 || static_cast<std::size_t>(offset) >= pool.size())
        return std::nullopt;
    auto begin = pool.begin() + offset;
    auto zero = std::find(begin, pool.end(), std::uint8_t{0});
    if (zero == pool.end())
        return std::nullopt;
    return std::string(begin, zero);
}

// Starts a table: its first word (little-endian) repeats the format and sets the byte order.
TableReader OpenTable(std::span<const std::uint8_t> data, const TableEntry& entry,
                      std::uint32_t& format) {
    // For a table shorter than four bytes format becomes 0 and the reader is already failed, so
    // the caller's next Ok test catches it.
    TableReader r(data, entry.offset, entry.size);
    format = r.Le32();
    r.SetBigEndian((format & kMsbFirstBytes) != 0);
    return r;
}

// Swaps the two halves, then pairs of bits, then neighbouring bits: 0x01 becomes 0x10, 0x40 and
// finally 0x80.
std::uint8_t ReverseBits(std::uint8_t b) {
    b = static_cast<std::uint8_t>(((b & 0xF0u) >> 4) | ((b & 0x0Fu) << 4));
    b = static_cast<std::uint8_t>(((b & 0xCCu) >> 2) | ((b & 0x33u) << 2));
    b = static_cast<std::uint8_t>(((b & 0xAAu) >> 1) | ((b & 0x55u) << 1));
    return b;
}

// Each table reader below returns what is wrong with its table, or "" when it is sound.

std::string ReadTableDirectory(std::span<const std::uint8_t> data,
                               std::vector<TableEntry>& tables) {
    // Starts after the four signature bytes. The subtraction needs at least four bytes of data,
    // which ReadPcf has established through LooksLikePcf.
    TableReader header(data, 4, data.size() - 4);
    const std::uint32_t tableCount = header.Le32();
    // The limit also bounds the reservation below, which happens before any entry has been read.
    if (!header.Ok() || tableCount > 64)
        return "PCF table directory is damaged";
    tables.reserve(tableCount);
    for (std::uint32_t i = 0; i < tableCount; ++i) {
        TableEntry t;
        t.type = header.Le32();
        t.format = header.Le32();
        t.size = header.Le32();
        t.offset = header.Le32();
        if (!header.Ok())
            return "PCF table directory is cut short";
        // An offset equal to the file size passes and yields an empty table. This test must
        // precede the subtraction below, which would wrap for a larger offset.
        if (t.offset > data.size())
            return "a PCF table lies outside the file";
        // Writers round the last table's size up past the end of the file; the table
        // readers stop at the real end instead.
        t.size = std::min(t.size, data.size() - t.offset);
        tables.push_back(t);
    }
    return {};
}

std::string ReadProperties(std::span<const std::uint8_t> data, const TableEntry& table,
                           std::vector<FontProperty>& properties) {
    std::uint32_t format = 0;
    TableReader r = OpenTable(data, table, format);
    const std::int32_t count = r.I32();
    // Nine bytes a property: the check bounds the reservation below by the table's size.
    if (!r.Ok() || count < 0 || static_cast<std::size_t>(count) * 9 > r.End() - r.Position())
        return "PCF property table is damaged";
    // Holds entries as stored, because the string pool they point into comes after the last of
    // them. value is a pool offset when isString is set, otherwise the number itself.
    struct Raw {
        std::int32_t nameOffset;
        bool isString;
        std::int32_t value;
    };
    std::vector<Raw> raw;
    raw.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        Raw p{};
        p.nameOffset = r.I32();
        p.isString = r.U8() != 0;
        p.value = r.I32();
        raw.push_back(p);
    }
    // Brings the entries to a multiple of four bytes. Nine bytes an entry leave the same remainder
    // as the count: 5 entries take 45 bytes, so 3 are skipped.
    if ((count & 3) != 0)
        r.Skip(static_cast<std::size_t>(4 - (count & 3)));
    const std::int32_t poolSize = r.I32();
    if (!r.Ok() || poolSize < 0)
        return "PCF property table is damaged";
    auto pool = r.Bytes(static_cast<std::size_t>(poolSize));
    if (!r.Ok())
        return "PCF property strings run past the table";
    properties.reserve(properties.size() + raw.size());
    for (const Raw& p : raw) {
        auto name = PoolString(pool, p.nameOffset);
        if (!name)
            return "PCF property name lies outside its string pool";
        FontProperty prop{*name, {}, p.isString};
        if (p.isString) {
            auto value = PoolString(pool, p.value);
            if (!value)
                return "PCF property value lies outside its string pool";
            prop.value = *value;
        } else {
            prop.value = std::to_string(p.value);
        }
        properties.push_back(prop);
    }
    return {};
}

// One metric per glyph, in glyph index order.
std::string ReadMetrics(std::span<const std::uint8_t> data, const TableEntry& table,
                        std::vector<Metric>& metrics) {
    std::uint32_t format = 0;
    TableReader r = OpenTable(data, table, format);
    const bool compressed = (format & kFormatMask) == kCompressedMetrics;
    // The compressed form stores its count in two bytes, the other form in four.
    const std::int64_t count = compressed ? r.I16() : r.I32();
    // Five single bytes, or six two-byte fields including the attributes.
    const std::size_t each = compressed ? 5 : 12;
    // Dividing the remaining bytes avoids a product that might overflow. Once this passes, the
    // reads in the loop cannot overrun, so the loop does not test Ok again.
    if (!r.Ok() || count < 0 || static_cast<std::size_t>(count) > (r.End() - r.Position()) / each)
        return "PCF metrics table is damaged";
    metrics.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        Metric m;
        if (compressed) {
            // Compressed values are unsigned bytes offset by 0x80: 0x7E means -2 and 0x85 means 5.
            m.left = r.U8() - 0x80;
            m.right = r.U8() - 0x80;
            m.width = r.U8() - 0x80;
            m.ascent = r.U8() - 0x80;
            m.descent = r.U8() - 0x80;
        } else {
            m.left = r.I16();
            m.right = r.I16();
            m.width = r.I16();
            m.ascent = r.I16();
            m.descent = r.I16();
            r.Skip(2); // attributes
        }
        metrics.push_back(m);
    }
    return {};
}

// How the bitmap table stores its rows.
struct BitmapLayout {
    std::size_t pad = 1;  // bytes each row is padded to
    std::size_t unit = 1; // bytes swapped together when the byte order differs
    bool msbBits = true;
    bool msbBytes = true;
};

// Copies one glyph's padded rows (need bytes, already checked to lie in the table) into
// the glyph as rows of its own width, MSB first, padding bits cleared.
void UnpackGlyph(std::span<const std::uint8_t> padded, std::size_t stride,
                 const BitmapLayout& layout, const Metric& m, SourceGlyph& glyph) {
    // Works on a copy because the bits are rearranged in place while the source is read-only and
    // may be shared by other glyphs.
    std::vector<std::uint8_t> bits(padded.begin(), padded.end());
    if (!layout.msbBits)
        for (auto& b : bits)
            b = ReverseBits(b);
    // When bit order and byte order differ, the bytes of each unit are reversed to run left to
    // right; with a unit of 4, bytes 0 1 2 3 become 3 2 1 0. The stride test keeps a unit from
    // straddling two rows.
    if (layout.msbBits != layout.msbBytes && layout.unit > 1 && stride % layout.unit == 0)
        for (std::size_t i = 0; i + layout.unit <= bits.size(); i += layout.unit)
            std::reverse(bits.begin() + static_cast<std::ptrdiff_t>(i),
                         bits.begin() + static_cast<std::ptrdiff_t>(i + layout.unit));

    const int w = m.right - m.left;
    const int h = m.ascent + m.descent;
    glyph.advance = m.width;
    glyph.boxWidth = w;
    glyph.boxHeight = h;
    glyph.boxX = m.left;
    // boxY is the bottom edge measured upward from the baseline, so a descent of 3 gives -3.
    glyph.boxY = -m.descent;
    // w and h are 0 to 1024 (checked by the caller), so these sizes are small.
    const auto bpr = static_cast<std::size_t>(glyph.BytesPerRow());
    const auto rows = static_cast<std::size_t>(h);
    glyph.rows.assign(bpr * rows, 0);
    // Copying bpr bytes from each stride drops the row padding: a glyph 10 wide padded to 4 bytes
    // keeps the first 2 of every 4.
    if (bpr > 0) // a glyph without columns has no bytes to index
        for (std::size_t row = 0; row < rows; ++row)
            std::memcpy(&glyph.rows[row * bpr], &bits[row * stride], bpr);
    // Bits past the box width are padding; clear them so ink tests can trust every bit.
    if (w % 8 != 0)
        for (std::size_t row = 0; row < rows; ++row)
            glyph.rows[row * bpr + bpr - 1] &= static_cast<std::uint8_t>(0xFFu << (8 - w % 8));
}

// Per glyph an offset into one block, rows padded to the stored glyph pad.
std::string ReadBitmaps(std::span<const std::uint8_t> data, const TableEntry& table,
                        const std::vector<Metric>& metrics, std::vector<SourceGlyph>& byIndex) {
    std::uint32_t format = 0;
    TableReader r = OpenTable(data, table, format);
    const std::int32_t count = r.I32();
    // Metrics and bitmaps are matched by glyph index, so the counts must agree. The division also
    // proves that the offsets fit in the table before space is reserved for them.
    if (!r.Ok() || count < 0 || static_cast<std::size_t>(count) != metrics.size() ||
        static_cast<std::size_t>(count) > (r.End() - r.Position()) / 4)
        return "PCF bitmap table does not match the metrics";
    std::vector<std::uint32_t> offsets;
    offsets.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        offsets.push_back(static_cast<std::uint32_t>(r.I32()));
    // The table lists a block size for each of the four possible paddings. The low two bits of the
    // format choose the one that applies to the stored block.
    std::int32_t sizes[4];
    for (auto& s : sizes)
        s = r.I32();
    const int padIndex = static_cast<int>(format & 3u);
    if (!r.Ok() || sizes[padIndex] < 0)
        return "PCF bitmap table is damaged";
    auto block = r.Bytes(static_cast<std::size_t>(sizes[padIndex]));
    if (!r.Ok())
        return "PCF bitmaps run past the table";
    BitmapLayout layout;
    // Both fields are stored as powers of two: an index of 2 means 4 bytes.
    layout.pad = std::size_t{1} << padIndex;
    layout.unit = std::size_t{1} << ((format >> 4) & 3u);
    layout.msbBits = (format & kMsbFirstBits) != 0;
    layout.msbBytes = (format & kMsbFirstBytes) != 0;

    std::size_t unpacked = 0;
    for (std::size_t g = 0; g < metrics.size(); ++g) {
        const Metric& m = metrics[g];
        const int w = m.right - m.left;
        const int h = m.ascent + m.descent;
        if (w < 0 || h < 0 || w > 1024 || h > 1024)
            return "PCF glyph " + std::to_string(g) + " has impossible metrics";
        // Rounds the width up to whole padding units. With pad 4, a width of 10 gives (10 + 31) /
        // 32 * 4 = 4 bytes, and a width of 33 gives 8.
        const std::size_t stride =
            (static_cast<std::size_t>(w) + 8 * layout.pad - 1) / (8 * layout.pad) * layout.pad;
        const std::size_t need = stride * static_cast<std::size_t>(h);
        // Comparing with the space left after the offset avoids a sum that could wrap. A glyph
        // without pixels may sit exactly at the end of the block.
        if (offsets[g] > block.size() || need > block.size() - offsets[g])
            return "PCF glyph " + std::to_string(g) + " has bitmap data outside the table";
        // Glyphs may share bitmap bytes; a damaged file could make every glyph claim
        // the whole block, so the unpacked total is bounded as well.
        unpacked += need;
        if (unpacked > kMaxUnpackedBitmapBytes)
            return "PCF bitmaps unpack to more than 64 MiB";
        // byIndex must already have one entry per metric, as ReadPcf arranges; the span passed is
        // exactly stride times height bytes.
        UnpackGlyph(block.subspan(offsets[g], need), stride, layout, m, byIndex[g]);
    }
    return {};
}

// Glyph names are optional: a damaged table leaves the glyphs unnamed.
void ReadGlyphNames(std::span<const std::uint8_t> data, const TableEntry& table,
                    std::vector<SourceGlyph>& byIndex) {
    std::uint32_t format = 0;
    TableReader r = OpenTable(data, table, format);
    const std::int32_t count = r.I32();
    if (!r.Ok() || count < 0 || static_cast<std::size_t>(count) != byIndex.size() ||
        static_cast<std::size_t>(count) > (r.End() - r.Position()) / 4)
        return;
    std::vector<std::int32_t> offsets;
    offsets.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        offsets.push_back(r.I32());
    const std::int32_t poolSize = r.I32();
    // A negative size gives an empty pool without failing the reader; the lookups below then find
    // nothing and the names stay empty.
    auto pool = poolSize >= 0 ? r.Bytes(static_cast<std::size_t>(poolSize))
                              : std::span<const std::uint8_t>{};
    // A single bad offset costs only that glyph its name.
    if (r.Ok())
        for (std::size_t g = 0; g < byIndex.size(); ++g)
            if (auto name = PoolString(pool, offsets[g]))
                byIndex[g].name = *name;
}

// A two-level table from code to glyph index; 0xFFFF marks no glyph.
std::string ReadEncodings(std::span<const std::uint8_t> data, const TableEntry& table,
                          const std::vector<SourceGlyph>& byIndex,
                          std::map<int, SourceGlyph>& glyphs) {
    std::uint32_t format = 0;
    TableReader r = OpenTable(data, table, format);
    // The first pair bounds the low byte of a code and the second pair the high byte. When the
    // high byte runs from 0 to 0, codes are simply the low byte.
    const int min2 = r.I16();
    const int max2 = r.I16();
    const int min1 = r.I16();
    const int max1 = r.I16();
    r.I16(); // default character
    if (!r.Ok() || min2 < 0 || max2 > 255 || min2 > max2 || min1 < 0 || max1 > 255 || min1 > max1)
        return "PCF encoding table is damaged";
    // The indices are stored with the low byte running fastest, so the loops must nest this way to
    // stay in step with the reader.
    for (int b1 = min1; b1 <= max1; ++b1)
        for (int b2 = min2; b2 <= max2; ++b2) {
            const std::uint16_t index = r.U16();
            if (!r.Ok())
                return "PCF encoding table is cut short";
            if (index == 0xFFFF)
                continue;
            if (index >= byIndex.size())
                return "PCF encoding names glyph " + std::to_string(index) + " of " +
                       std::to_string(byIndex.size());
            // Copies the glyph because several codes may name the same index. High byte 1 and low
            // byte 65 give code 321.
            glyphs[b1 * 256 + b2] = byIndex[index];
        }
    return {};
}

// The font's ascent and descent from an accelerator table; both left as they are when the
// table is cut short.
void ReadAcceleratorExtent(std::span<const std::uint8_t> data, const TableEntry& table,
                           std::optional<int>& ascent, std::optional<int>& descent) {
    std::uint32_t format = 0;
    TableReader r = OpenTable(data, table, format);
    // The ascent and descent follow eight bytes that are not needed here.
    r.Skip(8);
    const std::int32_t a = r.I32();
    const std::int32_t d = r.I32();
    // Assigns both or neither, so a short table cannot leave one old value beside one new one.
    if (r.Ok()) {
        ascent = a;
        descent = d;
    }
}

} // namespace

bool LooksLikePcf(std::span<const std::uint8_t> data) {
    return data.size() >= 4 && data[0] == 0x01 && data[1] == 'f' && data[2] == 'c' &&
           data[3] == 'p';
}

Parsed<SourceFont> ReadPcf(std::span<const std::uint8_t> data) {
    using Result = Parsed<SourceFont>;
    if (!LooksLikePcf(data))
        return Result::Fail("not a PCF font (no PCF signature)");

    std::vector<TableEntry> tables;
    if (std::string what = ReadTableDirectory(data, tables); !what.empty())
        return Result::Fail(what);
    // Returns the first table of the type, or null when there is none. The pointer refers into
    // tables, which must not grow afterwards.
    auto find = [&](std::uint32_t type) -> const TableEntry* {
        for (const auto& t : tables)
            if (t.type == type)
                return &t;
        return nullptr;
    };

    SourceFont font;
    // Properties: name, FONT_ASCENT, FONT_DESCENT and the copyright notice live here.
    if (const TableEntry* t = find(kProperties))
        if (std::string what = ReadProperties(data, *t, font.properties); !what.empty())
            return Result::Fail(what);
    if (auto v = font.Property("FONT"))
        font.name = *v;

    const TableEntry* metricsTable = find(kMetrics);
    if (!metricsTable)
        return Result::Fail("PCF font has no metrics table");
    std::vector<Metric> metrics;
    if (std::string what = ReadMetrics(data, *metricsTable, metrics); !what.empty())
        return Result::Fail(what);

    const TableEntry* bitmapTable = find(kBitmaps);
    if (!bitmapTable)
        return Result::Fail("PCF font has no bitmap table");
    // Sized before the bitmaps are read, since ReadBitmaps and ReadGlyphNames fill entries by
    // index and do not add any.
    std::vector<SourceGlyph> byIndex(metrics.size());
    if (std::string what = ReadBitmaps(data, *bitmapTable, metrics, byIndex); !what.empty())
        return Result::Fail(what);

    // Names have to be in place before ReadEncodings, which copies whole glyphs; a name set later
    // would not reach font.glyphs.
    if (const TableEntry* t = find(kGlyphNames))
        ReadGlyphNames(data, *t, byIndex);

    const TableEntry* encodingTable = find(kEncodings);
    if (!encodingTable)
        return Result::Fail("PCF font has no encoding table");
    if (std::string what = ReadEncodings(data, *encodingTable, byIndex, font.glyphs); !what.empty())
        return Result::Fail(what);

    // Font ascent and descent: the properties when present, else the accelerator table,
    // else the tallest glyphs.
    auto intProperty = [&](const char* name) -> std::optional<int> {
        auto v = font.Property(name);
        int n = 0;
        // Only the error code is tested, so text after the leading digits is ignored.
        if (!v || std::from_chars(v->data(), v->data() + v->size(), n).ec != std::errc{})
            return std::nullopt;
        return n;
    };
    auto ascent = intProperty("FONT_ASCENT");
    auto descent = intProperty("FONT_DESCENT");
    // One missing value is enough to consult the accelerators, and a complete table then replaces
    // both, so the pair comes from one source.
    if (!ascent || !descent) {
        // The BDF accelerators are preferred, and the plain ones serve when they are absent.
        const TableEntry* t = find(kBdfAccelerators);
        if (!t)
            t = find(kAccelerators);
        if (t)
            ReadAcceleratorExtent(data, *t, ascent, descent);
    }
    if (!ascent || !descent) {
        // Starting from 0 keeps the results from going negative and gives 0 for a font without
        // glyphs. This also replaces a single property that was found without its partner.
        int a = 0;
        int d = 0;
        for (const auto& m : metrics) {
            a = std::max(a, m.ascent);
            d = std::max(d, m.descent);
        }
        ascent = a;
        descent = d;
    }
    font.ascent = *ascent;
    font.descent = *descent;
    return Result::Ok(std::move(font));
}

} // namespace q7
