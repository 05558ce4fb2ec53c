// WMF: an optional 22-byte placeable header, the 18-byte metafile header, then records
// of a 32-bit size in 16-bit words, a 16-bit function and its parameters.
#include "pictures/LittleEndian.h"
#include "pictures/Metafile.h"
#include "pictures/MetafileParts.h"

#include <algorithm>
#include <optional>

namespace q7 {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
// Object slots beyond this are not tracked (the header's count is 16 bits).
constexpr std::size_t kMaxSlots = 65536;

// The arguments are byte offsets, x before y, while most records store y first. That is why many
// callers pass the larger offset first.
MfPoint Pt(const LeView& p, std::size_t xAt, std::size_t yAt) {
    return MfPoint{static_cast<double>(p.I16(xAt)), static_cast<double>(p.I16(yAt))};
}

// Turns the records of one metafile into MfRecords appended to m_out. Record picks the case by
// function number, the helpers read the parameters, and whatever is kept passes through Add.
// Coordinates are stored as read; no mapping is applied here.
class WmfReader {
  public:
    explicit WmfReader(Metafile& out) : m_out(out) {}

    // One record's parameters. A record whose parameters are too short for it is
    // skipped like an unknown one.
    void Record(std::uint16_t function, const LeView& p);
    const MetafileBudget& Budget() const { return m_budget; }

  private:
    // A record the budget turns down is dropped silently. Code that goes on to change
    // m_out.records.back() must therefore look at Spent() first, or it would alter an earlier
    // record.
    void Add(MfRecord r) {
        if (m_budget.Take(r))
            m_out.records.push_back(std::move(r));
    }
    void Simple(MfKind kind, std::int64_t value = 0) {
        MfRecord r;
        r.kind = kind;
        r.value = value;
        Add(std::move(r));
    }
    void Point(MfKind kind, const LeView& p) {
        if (!p.Has(0, 4))
            return;
        MfRecord r;
        r.kind = kind;
        r.points = {Pt(p, 2, 0)}; // y comes first
        Add(std::move(r));
    }
    // WMF records name objects by slot number, and a new object takes the lowest free slot. With
    // slots 0, 1 and 2 in use, deleting 1 makes the next object slot 1, not 3. The numbering has
    // to match the file's own, or later selects would pick the wrong object.
    void Create(MfObject object) {
        auto slot = std::find(m_used.begin(), m_used.end(), false);
        if (slot == m_used.end()) {
            if (m_used.size() >= kMaxSlots)
                return;
            slot = m_used.insert(m_used.end(), false);
        }
        *slot = true;
        MfRecord r;
        r.kind = MfKind::CreateObject;
        r.value = slot - m_used.begin();
        r.object = std::move(object);
        Add(std::move(r));
    }
    // The count comes first, then four bytes per point with x before y, unlike the single points
    // elsewhere. The whole list is checked against the parameters before a point is read.
    void Points(MfKind kind, const LeView& p) {
        const std::size_t count = p.U16(0);
        if (!p.Has(2, count * 4))
            return;
        MfRecord r;
        r.kind = kind;
        for (std::size_t i = 0; i < count; ++i)
            r.points.push_back(Pt(p, 2 + 4 * i, 4 + 4 * i));
        Add(std::move(r));
    }
    // left, top, right, bottom at the given word positions (the parameters run backwards).
    void Box(MfKind kind, const LeView& p, std::size_t first) {
        if (!p.Has(first, 8))
            return;
        MfRecord r;
        r.kind = kind;
        // With first = 0, bottom, right, top and left lie at bytes 0, 2, 4 and 6, so this stores
        // the top-left corner and then the bottom-right one.
        r.points = {Pt(p, first + 6, first + 4), Pt(p, first + 2, first)};
        Add(std::move(r));
    }
    void Bitmap(const LeView& p, std::size_t dibAt, MfPoint dest, MfPoint size, int sx, int sy,
                int sw, int sh, bool bottomUpSource, std::uint32_t rop);
    // Adds a text record; options is 0 for TEXTOUT, which has no options word.
    void Text(MfPoint at, std::span<const Byte> text, std::int64_t options) {
        MfRecord r;
        r.kind = MfKind::Text;
        r.points = {at};
        r.text = Latin1ToUtf8(text);
        r.value = options;
        Add(std::move(r));
    }

    // Held by reference, so the metafile must outlive the reader.
    Metafile& m_out;
    MetafileBudget m_budget;
    // Indexed by slot number, true while the slot holds an object. It grows in Create and never
    // shrinks.
    std::vector<bool> m_used;
};

// dibAt is the byte offset of the packed DIB within the parameters. 0 means there is no bitmap,
// which is unambiguous because the raster operation occupies offset 0; the record then carries
// only the destination and the operation, and the source arguments are ignored.
void WmfReader::Bitmap(const LeView& p, std::size_t dibAt, MfPoint dest, MfPoint size, int sx,
                       int sy, int sw, int sh, bool bottomUpSource, std::uint32_t rop) {
    MfRecord r;
    r.kind = MfKind::Bitmap;
    // The second point is the opposite corner, not a size. A negative width or height puts it left
    // of or above dest.
    r.points = {dest, MfPoint{dest.x + size.x, dest.y + size.y}};
    r.value = rop;
    if (dibAt != 0) {
        Result<Picture> dib = DecodePackedDib(p.From(dibAt).Bytes());
        if (!dib)
            return; // a bitmap we cannot read is left out, the rest still drawn
        r.bitmap = std::make_shared<Picture>(std::move(*dib));
        // A bottom-up DIB counts its source rows from the bottom.
        SetBitmapSource(r, sx, sy, sw, sh, bottomUpSource && p.From(dibAt).I32(8) > 0);
    }
    Add(std::move(r));
}

// NOLINTNEXTLINE(readability-function-size): one case per record function
void WmfReader::Record(std::uint16_t function, const LeView& p) {
    switch (function) {
    case 0x0103:
        Simple(MfKind::SetMapMode, p.U16(0));
        break;
    case 0x0102:
        Simple(MfKind::SetBkMode, p.U16(0));
        break;
    case 0x0106:
        Simple(MfKind::SetPolyFillMode, p.U16(0));
        break;
    case 0x012E:
        Simple(MfKind::SetTextAlign, p.U16(0));
        break;
    case 0x0209:
        if (p.Has(0, 4))
            Simple(MfKind::SetTextColor, p.U32(0));
        break;
    case 0x0201:
        if (p.Has(0, 4))
            Simple(MfKind::SetBkColor, p.U32(0));
        break;
    case 0x020B:
        Point(MfKind::SetWindowOrg, p);
        break;
    case 0x020C:
        Point(MfKind::SetWindowExt, p);
        break;
    case 0x020D:
        Point(MfKind::SetViewportOrg, p);
        break;
    case 0x020E:
        Point(MfKind::SetViewportExt, p);
        break;
    case 0x001E:
        Simple(MfKind::SaveDc);
        break;
    case 0x0127:
        // Without a parameter this falls back to -1, which in a relative restore means the state
        // saved last.
        Simple(MfKind::RestoreDc, p.Has(0, 2) ? p.I16(0) : -1);
        break;
    case 0x02FA: { // CREATEPENINDIRECT
        MfObject o;
        o.kind = MfObjectKind::Pen;
        // Parameters that are too short still create a pen, with its default values. Skipping the
        // record would leave the slot free and shift the number of the objects that follow;
        // brushes and fonts below work the same way.
        if (p.Has(0, 10)) {
            // Only the low four bits are kept as the style, so 0x0102 becomes 2.
            o.pen.style = p.U16(0) & 0x0F;
            // The width is stored as a point; its y at byte 4 is not read, which is why the colour
            // starts at byte 6.
            o.pen.width = p.I16(2);
            o.pen.color = ColorRef(p.U32(6));
        }
        Create(std::move(o));
        break;
    }
    case 0x02FC: { // CREATEBRUSHINDIRECT
        MfObject o;
        o.kind = MfObjectKind::Brush;
        if (p.Has(0, 8)) {
            o.brush.style = p.U16(0);
            o.brush.color = ColorRef(p.U32(2));
            o.brush.hatch = p.U16(6);
        }
        Create(std::move(o));
        break;
    }
    case 0x02FB: { // CREATEFONTINDIRECT
        MfObject o;
        o.kind = MfObjectKind::Font;
        // The fixed part takes 18 bytes and the face name follows, at most 32 bytes long. With 24
        // bytes of parameters the name is cut to min(32, 6) = 6 bytes, so the read never passes
        // the end.
        if (p.Has(0, 18)) {
            o.font.height = p.I16(0);
            o.font.width = p.I16(2);
            o.font.escapement = p.I16(4);
            o.font.weight = p.I16(8);
            o.font.italic = p.U8(10) != 0;
            o.font.underline = p.U8(11) != 0;
            o.font.strikeOut = p.U8(12) != 0;
            o.font.face =
                Latin1ToUtf8(p.From(18).Sub(0, std::min<std::size_t>(32, p.Size() - 18)).Bytes());
        }
        Create(std::move(o));
        break;
    }
    case 0x00F7: // CREATEPALETTE
    case 0x01F9: // CREATEPATTERNBRUSH
    case 0x06FF: // CREATEREGION
    case 0x0142: // DIBCREATEPATTERNBRUSH
        // The contents of these objects are not read, but each one still needs its slot so that
        // later slot numbers stay right.
        Create(MfObject{});
        break;
    case 0x012D:
        Simple(MfKind::SelectObject, p.U16(0));
        break;
    case 0x01F0: {
        const std::size_t slot = p.U16(0);
        // Frees the slot for the next Create. A number that was never handed out frees nothing,
        // though the delete record is still added.
        if (slot < m_used.size())
            m_used[slot] = false;
        Simple(MfKind::DeleteObject, static_cast<std::int64_t>(slot));
        break;
    }
    case 0x0214:
        Point(MfKind::MoveTo, p);
        break;
    case 0x0213:
        Point(MfKind::LineTo, p);
        break;
    case 0x0325:
        Points(MfKind::Polyline, p);
        break;
    case 0x0324:
        Points(MfKind::Polygon, p);
        break;
    case 0x0538: { // POLYPOLYGON
        const std::size_t polys = p.U16(0);
        // The count list is checked first because the total is summed from it, and the points are
        // checked against that total before they are read. Two polygons of 3 and 4 points put the
        // points at byte 6 and need 7 * 4 = 28 bytes there.
        if (!p.Has(2, polys * 2))
            break;
        MfRecord r;
        r.kind = MfKind::PolyPolygon;
        std::size_t total = 0;
        for (std::size_t i = 0; i < polys; ++i) {
            r.counts.push_back(p.U16(2 + 2 * i));
            total += r.counts.back();
        }
        const std::size_t at = 2 + 2 * polys;
        if (!p.Has(at, total * 4))
            break;
        for (std::size_t i = 0; i < total; ++i)
            r.points.push_back(Pt(p, at + 4 * i, at + 4 * i + 2));
        Add(std::move(r));
        break;
    }
    case 0x041B:
        Box(MfKind::Rectangle, p, 0);
        break;
    case 0x0418:
        Box(MfKind::Ellipse, p, 0);
        break;
    case 0x061C: { // ROUNDRECT: height, width, then the box
        // Twelve bytes cover the size and the box, so Box cannot return early for lack of
        // parameters. Only a spent budget can then keep its record out, and otherwise back() is
        // the record just added.
        if (!p.Has(0, 12))
            break;
        Box(MfKind::RoundRect, p, 4);
        if (!m_budget.Spent()) // else the box was not kept
            m_out.records.back().points.push_back(Pt(p, 2, 0));
        break;
    }
    case 0x0817:
    case 0x0830:
    case 0x081A: { // ARC, CHORD, PIE: yEnd, xEnd, yStart, xStart, then the box
        // As with ROUNDRECT, this check guarantees that Box has enough bytes, so only the budget
        // needs testing before back() is extended.
        if (!p.Has(0, 16))
            break;
        const MfKind kind = function == 0x0817   ? MfKind::Arc
                            : function == 0x0830 ? MfKind::Chord
                                                 : MfKind::Pie;
        Box(kind, p, 8);
        if (m_budget.Spent())
            break; // the box was not kept
        // The points end up as top-left, bottom-right, start, end: the start is read from bytes 4
        // to 7 and the end from bytes 0 to 3.
        m_out.records.back().points.push_back(Pt(p, 6, 4));
        m_out.records.back().points.push_back(Pt(p, 2, 0));
        break;
    }
    case 0x0521: { // TEXTOUT: length, text padded to a word, y, x
        // A negative length counts as 0 instead of turning into a huge unsigned size.
        const std::size_t length = static_cast<std::size_t>(std::max<int>(0, p.I16(0)));
        // Rounds up to an even number. A length of 5 gives 6, so y lies at byte 8 and x at byte
        // 10, while only 5 bytes are taken as text.
        const std::size_t padded = (length + 1) & ~std::size_t{1};
        if (!p.Has(2, padded + 4))
            break;
        Text(Pt(p, 2 + padded + 2, 2 + padded), p.Sub(2, length).Bytes(), 0);
        break;
    }
    case 0x0A32: { // EXTTEXTOUT: y, x, length, options, [rectangle], text
        if (!p.Has(0, 8))
            break;
        const std::size_t length = static_cast<std::size_t>(std::max<int>(0, p.I16(4)));
        const std::uint16_t options = p.U16(6);
        // Either of the two option bits means that an 8-byte rectangle stands before the text,
        // which moves the text from byte 8 to byte 16. The rectangle itself is not read.
        const std::size_t at = (options & 0x0006) ? 16 : 8;
        if (!p.Has(at, length))
            break;
        Text(Pt(p, 2, 0), p.Sub(at, length).Bytes(), options);
        break;
    }
    case 0x061D: { // PATBLT: rop, height, width, y, x
        if (!p.Has(0, 12))
            break;
        Bitmap(p, 0, Pt(p, 10, 8), Pt(p, 6, 4), 0, 0, 0, 0, false, p.U32(0));
        break;
    }
    case 0x0940: { // DIBBITBLT: rop, ySrc, xSrc, height, width, yDest, xDest, DIB
        if (!p.Has(0, 16))
            break;
        // The form without a bitmap is exactly 18 bytes: 4 for the operation and seven words. A
        // DIB after the 16 fixed bytes makes the parameters longer than that.
        const bool hasBitmap = p.Size() > 18;
        if (!hasBitmap) { // no bitmap: rop, ySrc, xSrc, reserved, height, width, y, x
            Bitmap(p, 0, Pt(p, 16, 14), Pt(p, 12, 10), 0, 0, 0, 0, false, p.U32(0));
            break;
        }
        // This record has no separate source size, so the destination's width and height at bytes
        // 10 and 8 serve for both.
        Bitmap(p, 16, Pt(p, 14, 12), Pt(p, 10, 8), p.I16(6), p.I16(4), p.I16(10), p.I16(8), true,
               p.U32(0));
        break;
    }
    case 0x0B41: { // DIBSTRETCHBLT: rop, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, DIB
        // Parameters of 22 bytes or fewer have no room for a bitmap after the fixed part, and the
        // record is left out.
        if (!p.Has(0, 20) || p.Size() <= 22)
            break;
        Bitmap(p, 20, Pt(p, 18, 16), Pt(p, 14, 12), p.I16(10), p.I16(8), p.I16(6), p.I16(4), true,
               p.U32(0));
        break;
    }
    case 0x0F43: { // STRETCHDIB: rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest,
                   // DIB
        if (!p.Has(0, 22))
            break;
        // The usage word after the operation shifts each later field by two bytes compared with
        // DIBSTRETCHBLT.
        Bitmap(p, 22, Pt(p, 20, 18), Pt(p, 16, 14), p.I16(12), p.I16(10), p.I16(8), p.I16(6), true,
               p.U32(0));
        break;
    }
    default:
        break; // not drawn
    }
}

} // namespace

// Works in three steps: read the headers, split the file into records, then pass them to a
// WmfReader. The records are collected first because the picture's size may have to come from one
// of them, and size and mapping are set before any is interpreted.
Result<Metafile> ReadWmf(std::span<const Byte> bytes) {
    const LeView file(bytes);
    Metafile mf;
    std::size_t at = 0;
    std::optional<double> width;
    std::optional<double> height;
    if (file.U32(0) == kPlaceableKey) {
        if (!file.Has(0, 22))
            return Fail("The metafile's placeable header is cut short");
        const double left = file.I16(6), top = file.I16(8), right = file.I16(10),
                     bottom = file.I16(12);
        const double inch = file.U16(14);
        if (inch == 0)
            return Fail("The metafile's placeable header gives 0 units per inch");
        // A frame 1440 units wide at 1440 units per inch is one inch, so the width is
        // kMetafileScreenDpi. A frame with right below left gives a negative width; the window
        // extent keeps that sign.
        width = (right - left) * kMetafileScreenDpi / inch;
        height = (bottom - top) * kMetafileScreenDpi / inch;
        mf.mapping.mode = 8;
        mf.mapping.windowOrgX = left;
        mf.mapping.windowOrgY = top;
        mf.mapping.windowExtX = right - left;
        mf.mapping.windowExtY = bottom - top;
        at = 22;
    }
    if (!file.Has(at, 18))
        return Fail("The metafile's header is cut short");
    const std::uint16_t type = file.U16(at);
    const std::size_t headerWords = file.U16(at + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return Fail("This is not a Windows metafile");
    at += 18;

    // The records, each checked to lie inside the file before it is read.
    std::vector<std::pair<std::uint16_t, LeView>> records;
    while (file.Has(at, 6)) {
        const std::uint64_t words = file.U32(at);
        const std::uint16_t function = file.U16(at + 4);
        // The size counts the record's own 6-byte head, so fewer than 3 words would make length -
        // 6 wrap around, and 0 would never advance at. Doubling in 64 bits cannot overflow.
        if (words < 3 || words * 2 > file.Size() - at)
            return Fail("The metafile is damaged: a record at byte " + std::to_string(at) +
                        " claims " + std::to_string(words * 2) + " bytes");
        const std::size_t length = static_cast<std::size_t>(words * 2);
        if (function == 0x0000)
            break; // end of file
        records.emplace_back(function, file.Sub(at + 6, length - 6));
        at += length;
    }

    if (!width) {
        // Without the placeable header, the first window extent gives the size.
        for (const auto& [function, p] : records)
            if (function == 0x020C && p.Has(0, 4)) {
                // The extent stores y first, so the width is at byte 2 and the height at byte 0.
                width = p.I16(2);
                height = p.I16(0);
                mf.mapping.mode = 8;
                mf.mapping.windowExtX = *width;
                mf.mapping.windowExtY = *height;
                break;
            }
        if (!width)
            return Fail("The metafile gives no size: it has no placeable header and no window "
                        "extent");
    }
    const MfSize size = CapMetafileSize(*width, *height);
    if (size.width == 0 || size.height == 0)
        return Fail("The metafile's picture has no area");
    mf.width = size.width;
    mf.height = size.height;
    // The window fills the uncapped picture; the cap scales it down.
    mf.mapping.viewportExtX = std::abs(*width);
    mf.mapping.viewportExtY = std::abs(*height);
    // If the cap turned a width of 4000 into 2000, the scale would be 0.5. Each axis has its own
    // factor, so both uncapped extents land exactly on the final size.
    const double scale = size.width / std::abs(*width);
    mf.toPicture = MfAffine{scale, size.height / std::abs(*height), 0, 0};

    WmfReader reader(mf);
    for (const auto& [function, p] : records) {
        reader.Record(function, p);
        // A spent budget refuses the whole metafile; the records kept so far are not returned as a
        // partial picture.
        if (reader.Budget().Spent())
            return Fail(reader.Budget().Message());
    }
    return mf;
}

} // namespace q7
