/*
 * Builds metafile bytes in memory, low byte first. The named helpers of both writers go through
 * Rec to Raw, which pads the parameters, puts the record's size in front and appends it to
 * m_records. Finish then wraps those records in a header and an end record, whose totals depend on
 * what was gathered, so it comes last. It changes nothing in the writer and may be called again
 * after more records.
 */
#pragma once
// Writes small WMF and EMF files record by record, and DIBs for their bitmap records:
// the tests' own pictures and the seeds of the fuzz corpus.

#include "link/Bytes.h"
#include "link/Color.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace q7test {

// Keeps the low 16 bits, so negative coordinates come out in two's complement: -1 gives FF FF.
inline void Le16(q7::ByteString& b, int v) {
    b.push_back(static_cast<q7::Byte>(v & 0xFF));
    b.push_back(static_cast<q7::Byte>((v >> 8) & 0xFF));
}
// The 64-bit parameter takes signed coordinates as well as unsigned values above 0x7FFFFFFF
// without a narrowing conversion.
inline void Le32(q7::ByteString& b, std::int64_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<q7::Byte>((v >> (8 * i)) & 0xFF));
}
// Red sits in the lowest byte: r=1, g=2, b=3 gives 0x030201.
inline std::uint32_t ColorRef(q7::PcColor c) {
    return static_cast<std::uint32_t>(c.r | (c.g << 8) | (c.b << 16));
}

// A 24-bit bottom-up DIB: header (40 bytes) and bits. rows[y][x], top row first.
struct Dib {
    q7::ByteString header;
    q7::ByteString bits;
    q7::ByteString Packed() const {
        q7::ByteString all = header;
        all.insert(all.end(), bits.begin(), bits.end());
        return all;
    }
};
inline Dib MakeDib(const std::vector<std::vector<q7::PcColor>>& rows) {
    Dib dib;
    const int h = static_cast<int>(rows.size());
    // The width comes from the first row, so the rows must all have that length; no rows at all
    // give a 0 by 0 bitmap with no bits.
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    Le32(dib.header, 40);
    Le32(dib.header, w);
    Le32(dib.header, h);
    Le16(dib.header, 1);
    Le16(dib.header, 24);
    // Six zero fields fill the header up to the 40 bytes it declares; a zero compression field
    // means plain RGB.
    for (int i = 0; i < 6; ++i)
        Le32(dib.header, 0);
    // DIB rows end on a 4-byte boundary: one pixel takes 3 bytes and a stride of 4, two take 6 and
    // 8, four take 12 and need no padding.
    const int stride = (w * 3 + 3) / 4 * 4;
    // The last row is written first, because a positive height in the header means bottom-up.
    for (int y = h - 1; y >= 0; --y) {
        for (const q7::PcColor& c : rows[static_cast<std::size_t>(y)]) {
            dib.bits.push_back(c.b);
            dib.bits.push_back(c.g);
            dib.bits.push_back(c.r);
        }
        for (int pad = w * 3; pad < stride; ++pad)
            dib.bits.push_back(0);
    }
    return dib;
}

class WmfWriter {
  public:
    // Parameters as 16-bit words, in the record's order.
    WmfWriter& Rec(std::uint16_t function, std::initializer_list<int> words) {
        q7::ByteString p;
        for (int w : words)
            Le16(p, w);
        return Raw(function, p);
    }
    WmfWriter& Raw(std::uint16_t function, const q7::ByteString& params) {
        q7::ByteString p = params;
        // WMF sizes count 16-bit words, so an odd parameter block gets a zero byte.
        if (p.size() % 2)
            p.push_back(0);
        // The size includes its own two words and the function word: Select has one parameter and
        // gives 3 + 1 = 4.
        Le32(m_records, static_cast<std::int64_t>(3 + p.size() / 2));
        Le16(m_records, function);
        m_records.insert(m_records.end(), p.begin(), p.end());
        return *this;
    }
    WmfWriter& Color(std::uint16_t function, q7::PcColor c) {
        // A colour travels as two words, the low one (green and red) first.
        return Rec(function,
                   {static_cast<int>(ColorRef(c) & 0xFFFF), static_cast<int>(ColorRef(c) >> 16)});
    }
    WmfWriter& Pen(int style, int width, q7::PcColor c) {
        const std::uint32_t ref = ColorRef(c);
        // The pen width is a point in the format; the 0 after it is the unused y.
        return Rec(0x02FA,
                   {style, width, 0, static_cast<int>(ref & 0xFFFF), static_cast<int>(ref >> 16)});
    }
    WmfWriter& Brush(int style, q7::PcColor c, int hatch = 0) {
        const std::uint32_t ref = ColorRef(c);
        return Rec(0x02FC,
                   {style, static_cast<int>(ref & 0xFFFF), static_cast<int>(ref >> 16), hatch});
    }
    WmfWriter& Select(int slot) { return Rec(0x012D, {slot}); }

    // placeable: left, top, right, bottom and units per inch of the bounding box.
    struct Placeable {
        int left, top, right, bottom, inch;
    };
    q7::ByteString Finish(std::optional<Placeable> placeable = std::nullopt) const {
        q7::ByteString b;
        if (placeable) {
            Le32(b, 0x9AC6CDD7);
            Le16(b, 0);
            Le16(b, placeable->left);
            Le16(b, placeable->top);
            Le16(b, placeable->right);
            Le16(b, placeable->bottom);
            Le16(b, placeable->inch);
            Le32(b, 0);
            Le16(b, 0); // checksum, not checked
        }
        Le16(b, 1);
        Le16(b, 9);
        Le16(b, 0x0300);
        // The file size in words covers the 18-byte header, the records and the 6-byte end record,
        // but not the placeable header: with no records (18 + 0 + 6) / 2 = 12.
        Le32(b, static_cast<std::int64_t>((18 + m_records.size() + 6) / 2));
        Le16(b, 16);
        Le32(b, 0);
        Le16(b, 0);
        b.insert(b.end(), m_records.begin(), m_records.end());
        // The end record is three words long: its size and function 0.
        Le32(b, 3);
        Le16(b, 0);
        return b;
    }

  private:
    q7::ByteString m_records;
};

class EmfWriter {
  public:
    // Parameters behind the type and size, as 32-bit values.
    EmfWriter& Rec(std::uint32_t type, std::initializer_list<std::int64_t> values) {
        q7::ByteString p;
        for (std::int64_t v : values)
            Le32(p, v);
        return Raw(type, p);
    }
    EmfWriter& Raw(std::uint32_t type, const q7::ByteString& params) {
        q7::ByteString p = params;
        // EMF records are padded to four bytes, where WMF ones are padded to two.
        while (p.size() % 4)
            p.push_back(0);
        Le32(m_records, type);
        // The size is in bytes and includes the 8 of type and size: Select has one value and gives
        // 12.
        Le32(m_records, static_cast<std::int64_t>(8 + p.size()));
        m_records.insert(m_records.end(), p.begin(), p.end());
        // Counts the gathered records only; Finish adds the header and the end record.
        ++m_count;
        return *this;
    }
    EmfWriter& Pen(std::uint32_t slot, int style, int width, q7::PcColor c) {
        return Rec(38, {slot, style, width, 0, ColorRef(c)});
    }
    EmfWriter& Brush(std::uint32_t slot, int style, q7::PcColor c, int hatch = 0) {
        return Rec(39, {slot, style, ColorRef(c), hatch});
    }
    EmfWriter& Select(std::uint32_t slot) { return Rec(37, {slot}); }

    // frame in 0.01 mm; the reference device in pixels and millimetres.
    q7::ByteString Finish(int frameRight, int frameBottom, int devicePx = 1000,
                          int deviceMm = 250) const {
        q7::ByteString b;
        Le32(b, 1);
        Le32(b, 88);
        for (int v : {0, 0, 0, 0}) // bounds
            Le32(b, v);
        for (int v : {0, 0, frameRight, frameBottom})
            Le32(b, v);
        Le32(b, 0x464D4520);
        Le32(b, 0x10000);
        // The total in bytes: the 88-byte header, the records and the 20-byte end record. A field
        // added to the header changes this 88 and the one in the header's own size.
        Le32(b, static_cast<std::int64_t>(88 + m_records.size() + 20));
        Le32(b, m_count + 2);
        Le16(b, 16);
        Le16(b, 0);
        Le32(b, 0);
        Le32(b, 0);
        Le32(b, 0);
        // Width and height get the same value, so pixels are square. The defaults make 1000 / 250
        // = 4 pixels per millimetre, and a frame of 2500 (25 mm) spans 100 pixels.
        Le32(b, devicePx);
        Le32(b, devicePx);
        Le32(b, deviceMm);
        Le32(b, deviceMm);
        b.insert(b.end(), m_records.begin(), m_records.end());
        // The end record: type 14, size 20, no palette entries, offset 0, and the size once more
        // as its last field.
        for (int v : {14, 20, 0, 0, 20})
            Le32(b, v);
        return b;
    }

  private:
    q7::ByteString m_records;
    int m_count = 0;
};

} // namespace q7test
