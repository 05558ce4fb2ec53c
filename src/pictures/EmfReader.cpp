// EMF: records of a 32-bit type and a 32-bit size in bytes (a multiple of 4), the
// header first, the end-of-file record last.
#include "pictures/LittleEndian.h"
#include "pictures/Metafile.h"
#include "pictures/MetafileParts.h"

#include <algorithm>
#include <cmath>

namespace q7 {
namespace {

// Both marks are compared as little-endian numbers, so the lowest byte comes first in the file: 20
// 45 4D 46 reads as 0x464D4520.
constexpr std::uint32_t kEmfSignature = 0x464D4520u;   // " EMF"
constexpr std::uint32_t kEmfPlusComment = 0x2B464D45u; // "EMF+"
// Object table slots beyond this are not used (the header's count is 16 bits).
constexpr std::uint32_t kMaxSlot = 65535;

// The caller must have checked that the point's bytes lie within the record.
MfPoint Pt32(const LeView& r, std::size_t at) {
    return MfPoint{static_cast<double>(r.I32(at)), static_cast<double>(r.I32(at + 4))};
}
MfPoint Pt16(const LeView& r, std::size_t at) {
    return MfPoint{static_cast<double>(r.I16(at)), static_cast<double>(r.I16(at + 2))};
}

// Turns file records into the metafile's own. Record picks a kind by type number, and most cases
// hand the view to a helper that checks the length, builds one MfRecord and passes it to Add, the
// only place that appends. Offsets count from the record's start, so the fields begin at 8, behind
// type and size.
class EmfReader {
  public:
    // The metafile is held by reference and must outlive the reader.
    explicit EmfReader(Metafile& out) : m_out(out) {}
    // r: the whole record, type and size included. A record too short for what it
    // claims is skipped like an unknown one.
    void Record(std::uint32_t type, const LeView& r);
    bool sawEmfPlus = false;
    const MetafileBudget& Budget() const { return m_budget; }

  private:
    // The budget is asked before the record is stored; a refused record is dropped here, and
    // ReadEmf looks at the budget after each file record to end the whole read.
    void Add(MfRecord rec) {
        if (m_budget.Take(rec))
            m_out.records.push_back(std::move(rec));
    }
    void Simple(MfKind kind, std::int64_t value = 0) {
        MfRecord rec;
        rec.kind = kind;
        rec.value = value;
        Add(std::move(rec));
    }
    void Point(MfKind kind, const LeView& r) {
        if (!r.Has(8, 8))
            return;
        MfRecord rec;
        rec.kind = kind;
        rec.points = {Pt32(r, 8)};
        Add(std::move(rec));
    }
    // Two corners from byte 8, then the extra points: one for a rounded rectangle (its corner
    // size), two for arc, chord and pie (where the curve starts and ends). An arc thus needs 16 +
    // 16 = 32 bytes, with points at 8, 16, 24 and 32.
    void Box(MfKind kind, const LeView& r, int extraPoints) {
        if (!r.Has(8, 16 + 8 * static_cast<std::size_t>(extraPoints)))
            return;
        MfRecord rec;
        rec.kind = kind;
        for (int i = 0; i < 2 + extraPoints; ++i)
            rec.points.push_back(Pt32(r, 8 + 8 * static_cast<std::size_t>(i)));
        Add(std::move(rec));
    }
    // The bounds at 8 are passed over; the count is at 24 and the points start at 28. A 44-byte
    // record has room for (44 - 28) / 4 = 4 small points or 2 large ones.
    void Points(MfKind kind, const LeView& r, bool small) {
        const std::size_t size = small ? 4 : 8;
        const std::uint64_t count = r.U32(24);
        // The length test comes first so that the unsigned subtraction cannot wrap, and dividing
        // the room avoids multiplying a count taken from the file.
        if (!r.Has(28, 0) || count > (r.Size() - 28) / size)
            return;
        MfRecord rec;
        rec.kind = kind;
        for (std::size_t i = 0; i < count; ++i)
            rec.points.push_back(small ? Pt16(r, 28 + 4 * i) : Pt32(r, 28 + 8 * i));
        Add(std::move(rec));
    }
    // Several figures in one record: number of figures at 24, total points at 28, one count per
    // figure from 32, then all the points. Figures of 3 and 4 points have counts at 32 and 36 and
    // points from 40, so the small form takes 40 + 7 * 4 = 68 bytes.
    void PolyPoints(MfKind kind, const LeView& r, bool small) {
        const std::size_t size = small ? 4 : 8;
        const std::uint64_t polys = r.U32(24);
        const std::uint64_t total = r.U32(28);
        if (!r.Has(32, 0) || polys > (r.Size() - 32) / 4)
            return;
        const std::size_t at = 32 + 4 * static_cast<std::size_t>(polys);
        // The check above keeps at within the record, so this subtraction cannot wrap either.
        if (total > (r.Size() - at) / size)
            return;
        MfRecord rec;
        rec.kind = kind;
        // Summed in 64 bits: counts of 0xFFFFFFFF and 8 would wrap to 7 in 32 bits and could pass
        // for a total of 7.
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < polys; ++i) {
            rec.counts.push_back(r.U32(32 + 4 * i));
            sum += rec.counts.back();
        }
        if (sum != total)
            return; // the counts do not add up to the points
        for (std::size_t i = 0; i < total; ++i)
            rec.points.push_back(small ? Pt16(r, at + 4 * i) : Pt32(r, at + 8 * i));
        Add(std::move(rec));
    }
    void Create(std::uint32_t slot, MfObject object) {
        // Slot 0 stands for the metafile itself in this format, so no object may be created there.
        if (slot == 0 || slot > kMaxSlot)
            return;
        MfRecord rec;
        rec.kind = MfKind::CreateObject;
        rec.value = slot;
        rec.object = std::move(object);
        Add(std::move(rec));
    }
    // A DIB whose header and bits lie at offsets from the record's start.
    std::shared_ptr<const Picture> Dib(const LeView& r, std::size_t offsetsAt) {
        // Four values in a row: offset and size of the header with its colours, then offset and
        // size of the bits.
        const std::uint32_t offBmi = r.U32(offsetsAt), cbBmi = r.U32(offsetsAt + 4);
        const std::uint32_t offBits = r.U32(offsetsAt + 8), cbBits = r.U32(offsetsAt + 12);
        // A header size of 0 means the record has no bitmap. That gives null just as a damaged one
        // does, so a caller that must tell them apart looks at the size itself.
        if (cbBmi == 0 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits))
            return nullptr;
        Result<Picture> dib =
            DecodeDib(r.Sub(offBmi, cbBmi).Bytes(), r.Sub(offBits, cbBits).Bytes());
        if (!dib)
            return nullptr;
        return std::make_shared<Picture>(std::move(*dib));
    }
    // Position and size become two corners: (10, 20) with size (30, 40) gives (10, 20) and (40,
    // 60). A negative size puts the second corner before the first, which keeps the mirroring. The
    // bitmap may be null, for a blit that has a raster operation but no source.
    void Bitmap(MfPoint dest, MfPoint size, std::shared_ptr<const Picture> bitmap, std::int64_t sx,
                std::int64_t sy, std::int64_t sw, std::int64_t sh, bool fromBottom,
                std::uint32_t rop) {
        MfRecord rec;
        rec.kind = MfKind::Bitmap;
        rec.points = {dest, MfPoint{dest.x + size.x, dest.y + size.y}};
        rec.bitmap = std::move(bitmap);
        SetBitmapSource(rec, sx, sy, sw, sh, fromBottom);
        rec.value = rop;
        Add(std::move(rec));
    }
    void Text(const LeView& r, bool wide) {
        // bounds, graphics mode, x and y scale, then the text: reference point, count,
        // offset of the string, options, rectangle, offset of the spacing.
        if (!r.Has(8, 68))
            return;
        const std::uint64_t count = r.U32(44);
        const std::uint32_t offset = r.U32(48);
        // The count is in characters, two bytes each when wide. In 64 bits 0x80000000 characters
        // double to 0x100000000 instead of wrapping to 0, and the comparison with the record size
        // comes before the narrowing cast.
        const std::uint64_t bytes = count * (wide ? 2 : 1);
        if (bytes > r.Size() || !r.Has(offset, static_cast<std::size_t>(bytes)))
            return;
        MfRecord rec;
        rec.kind = MfKind::Text;
        rec.points = {Pt32(r, 36)};
        rec.value = r.U32(52);
        const auto text = r.Sub(offset, static_cast<std::size_t>(bytes)).Bytes();
        rec.text = wide ? Utf16ToUtf8(text, false) : Latin1ToUtf8(text);
        Add(std::move(rec));
    }

    Metafile& m_out;
    MetafileBudget m_budget;
};

// NOLINTNEXTLINE(readability-function-size): one case per record type
void EmfReader::Record(std::uint32_t type, const LeView& r) {
    // Types 85 to 91 are the 16-bit forms of 2 to 8, in the same order, and differ only in the
    // size of a point. A case that finds its record too short adds nothing, and reading goes on
    // with the next one.
    switch (type) {
    case 2:
        Points(MfKind::PolyBezier, r, false);
        break;
    case 3:
        Points(MfKind::Polygon, r, false);
        break;
    case 4:
        Points(MfKind::Polyline, r, false);
        break;
    case 5:
        Points(MfKind::PolyBezierTo, r, false);
        break;
    case 6:
        Points(MfKind::PolylineTo, r, false);
        break;
    case 7:
        PolyPoints(MfKind::PolyPolyline, r, false);
        break;
    case 8:
        PolyPoints(MfKind::PolyPolygon, r, false);
        break;
    case 85:
        Points(MfKind::PolyBezier, r, true);
        break;
    case 86:
        Points(MfKind::Polygon, r, true);
        break;
    case 87:
        Points(MfKind::Polyline, r, true);
        break;
    case 88:
        Points(MfKind::PolyBezierTo, r, true);
        break;
    case 89:
        Points(MfKind::PolylineTo, r, true);
        break;
    case 90:
        PolyPoints(MfKind::PolyPolyline, r, true);
        break;
    case 91:
        PolyPoints(MfKind::PolyPolygon, r, true);
        break;
    case 9:
        Point(MfKind::SetWindowExt, r);
        break;
    case 10:
        Point(MfKind::SetWindowOrg, r);
        break;
    case 11:
        Point(MfKind::SetViewportExt, r);
        break;
    case 12:
        Point(MfKind::SetViewportOrg, r);
        break;
    case 17:
    case 18:
    case 19:
    case 22:
    case 24:
    case 25: {
        if (!r.Has(8, 4))
            break;
        // These six state records share one layout, a single 32-bit value at byte 8.
        const MfKind kind = type == 17   ? MfKind::SetMapMode
                            : type == 18 ? MfKind::SetBkMode
                            : type == 19 ? MfKind::SetPolyFillMode
                            : type == 22 ? MfKind::SetTextAlign
                            : type == 24 ? MfKind::SetTextColor
                                         : MfKind::SetBkColor;
        Simple(kind, r.U32(8));
        break;
    }
    case 27:
        Point(MfKind::MoveTo, r);
        break;
    case 54:
        Point(MfKind::LineTo, r);
        break;
    case 33:
        Simple(MfKind::SaveDc);
        break;
    case 34:
        // Read as signed, because a negative number counts back from the latest save: -1 restores
        // the most recent one.
        if (r.Has(8, 4))
            Simple(MfKind::RestoreDc, r.I32(8));
        break;
    case 37:
        // The number goes on as it stands. Stock objects have the top bit set, and the 64-bit
        // value keeps them positive and apart from table slots.
        if (r.Has(8, 4))
            Simple(MfKind::SelectObject, r.U32(8));
        break;
    case 40:
        if (r.Has(8, 4))
            Simple(MfKind::DeleteObject, r.U32(8));
        break;
    case 38: { // CREATEPEN
        if (!r.Has(8, 20))
            break;
        MfObject o;
        o.kind = MfObjectKind::Pen;
        // The low four bits hold the line style; the bits above them, for caps, joins and pen
        // type, are dropped.
        o.pen.style = static_cast<int>(r.U32(12) & 0x0F);
        // The width is stored as a point, of which only x counts; the y at 20 is passed over.
        o.pen.width = r.I32(16);
        o.pen.color = ColorRef(r.U32(24));
        Create(r.U32(8), std::move(o));
        break;
    }
    case 95: { // EXTCREATEPEN
        if (!r.Has(8, 40))
            break;
        MfObject o;
        o.kind = MfObjectKind::Pen;
        // Brush style 1 is the null brush; a pen made with it draws nothing, so it becomes style
        // 5, the null pen. Otherwise a style such as 0x00010201 is masked to 1, a dashed line.
        o.pen.style = r.U32(36) == 1 ? 5 : static_cast<int>(r.U32(28) & 0x0F);
        o.pen.width = r.U32(32);
        o.pen.color = ColorRef(r.U32(40));
        Create(r.U32(8), std::move(o));
        break;
    }
    case 39: { // CREATEBRUSHINDIRECT
        if (!r.Has(8, 16))
            break;
        MfObject o;
        o.kind = MfObjectKind::Brush;
        o.brush.style = static_cast<int>(r.U32(12));
        o.brush.color = ColorRef(r.U32(16));
        o.brush.hatch = static_cast<int>(r.U32(20));
        Create(r.U32(8), std::move(o));
        break;
    }
    case 82: { // EXTCREATEFONTINDIRECTW
        // The slot number takes 4 bytes and the font description 92, whose last 64 are the face
        // name: 40 + 64 = 104 = 8 + 96.
        if (!r.Has(8, 96))
            break;
        MfObject o;
        o.kind = MfObjectKind::Font;
        o.font.height = r.I32(12);
        o.font.width = r.I32(16);
        o.font.escapement = r.I32(20);
        o.font.weight = r.I32(28);
        o.font.italic = r.U8(32) != 0;
        o.font.underline = r.U8(33) != 0;
        o.font.strikeOut = r.U8(34) != 0;
        o.font.face = Utf16ToUtf8(r.Sub(40, 64).Bytes(), true);
        Create(r.U32(8), std::move(o));
        break;
    }
    case 49: // CREATEPALETTE
    case 93: // CREATEMONOBRUSH
    case 94: // CREATEDIBPATTERNBRUSHPT
        // The contents are not read, but a default object takes the slot, so that a later select
        // or delete of this number does not meet an older object.
        if (r.Has(8, 4))
            Create(r.U32(8), MfObject{});
        break;
    case 42:
        Box(MfKind::Ellipse, r, 0);
        break;
    case 43:
        Box(MfKind::Rectangle, r, 0);
        break;
    case 44:
        Box(MfKind::RoundRect, r, 1);
        break;
    case 45:
        Box(MfKind::Arc, r, 2);
        break;
    case 46:
        Box(MfKind::Chord, r, 2);
        break;
    case 47:
        Box(MfKind::Pie, r, 2);
        break;
    case 59:
        Simple(MfKind::BeginPath);
        break;
    case 60:
        Simple(MfKind::EndPath);
        break;
    case 61:
        Simple(MfKind::CloseFigure);
        break;
    case 62:
        Simple(MfKind::FillPath);
        break;
    case 63:
        Simple(MfKind::StrokeAndFillPath);
        break;
    case 64:
        Simple(MfKind::StrokePath);
        break;
    case 83:
        Text(r, false);
        break;
    case 84:
        Text(r, true);
        break;
    case 76:
    case 77: { // BITBLT, STRETCHBLT
        // The fixed part is 100 bytes; the stretching form adds 8 for the source width and height.
        if (!r.Has(0, type == 76 ? 100 : 108))
            break;
        const MfPoint dest = Pt32(r, 24);
        const MfPoint size = Pt32(r, 32);
        // A plain blit does not scale, so its source size is its destination size.
        const std::int64_t sw = type == 76 ? r.I32(32) : r.I32(100);
        const std::int64_t sh = type == 76 ? r.I32(36) : r.I32(104);
        auto bitmap = Dib(r, 84);
        // A header size of 0 is a blit without a source, such as a plain fill, and is kept with a
        // null bitmap.
        if (r.U32(88) != 0 && !bitmap)
            break; // a bitmap we cannot read is left out
        Bitmap(dest, size, std::move(bitmap), r.I32(44), r.I32(48), sw, sh, false, r.U32(40));
        break;
    }
    case 81: { // STRETCHDIBITS
        if (!r.Has(0, 80))
            break;
        auto bitmap = Dib(r, 48);
        // Unlike the blits above, this record is dropped whenever there is no bitmap, whether
        // missing or unreadable.
        if (!bitmap)
            break;
        // A bottom-up DIB counts its source rows from the bottom.
        const bool bottomUp = r.I32(static_cast<std::size_t>(r.U32(48)) + 8) > 0;
        // The destination size lies at 72, behind the raster operation, and not next to the
        // position at 24.
        Bitmap(Pt32(r, 24), Pt32(r, 72), std::move(bitmap), r.I32(32), r.I32(36), r.I32(40),
               r.I32(44), bottomUp, r.U32(68));
        break;
    }
    case 70: // GDICOMMENT: EMF+ records travel in these
        // The data size at 8 must cover the four-byte mark at 12 before the mark counts.
        if (r.Has(8, 8) && r.U32(8) >= 4 && r.U32(12) == kEmfPlusComment)
            sawEmfPlus = true;
        break;
    default:
        break; // not drawn
    }
}

} // namespace

// Checks the header, derives the picture's size and the mapping from device units to picture units
// out of the frame, then walks the records. A damaged record length or a spent budget fails the
// whole read, while a record that is merely too short for its fields is skipped.
Result<Metafile> ReadEmf(std::span<const Byte> bytes) {
    const LeView file(bytes);
    if (!file.Has(0, 88) || file.U32(0) != 1 || file.U32(40) != kEmfSignature)
        return Fail("This is not an enhanced metafile");
    const std::uint32_t headerSize = file.U32(4);
    // The header may be longer than 88 bytes, since later forms and a description extend it; its
    // own size says where the records start.
    if (headerSize < 88 || headerSize % 4 != 0 || headerSize > file.Size())
        return Fail("The enhanced metafile's header is damaged");

    Metafile mf;
    const double deviceX = file.I32(72), deviceY = file.I32(76);
    const double mmX = file.I32(80), mmY = file.I32(84);
    // Without four positive values there is no resolution to compute, and the metafile's defaults
    // stay. A device of 1920 units over 480 mm gives 4 per mm, so a frame edge at 10000 is 100 mm,
    // or 400 units.
    if (deviceX > 0 && deviceY > 0 && mmX > 0 && mmY > 0) {
        mf.devicePerMmX = deviceX / mmX;
        mf.devicePerMmY = deviceY / mmY;
    }
    // The frame is in 0.01 mm; it gives the picture's place and size on the device.
    const double left = file.I32(24) / 100.0 * mf.devicePerMmX;
    const double top = file.I32(28) / 100.0 * mf.devicePerMmY;
    const double right = file.I32(32) / 100.0 * mf.devicePerMmX;
    const double bottom = file.I32(36) / 100.0 * mf.devicePerMmY;
    const MfSize size = CapMetafileSize(right - left, bottom - top);
    if (size.width == 0 || size.height == 0)
        return Fail("The enhanced metafile's frame has no area");
    mf.width = size.width;
    mf.height = size.height;
    // Scales the frame to the capped size and moves its smaller edges to 0; min and abs also serve
    // a frame with swapped edges. With a frame from 100 to 500 and a width of 200, sx is 0.5 and
    // the shift -50, so 100 lands on 0 and 500 on 200.
    const double sx = size.width / std::abs(right - left);
    const double sy = size.height / std::abs(bottom - top);
    mf.toPicture = MfAffine{sx, sy, -std::min(left, right) * sx, -std::min(top, bottom) * sy};

    EmfReader reader(mf);
    std::size_t at = headerSize;
    // Stops when no whole type and size are left, so a file without an end record is accepted.
    while (file.Has(at, 8)) {
        const std::uint32_t type = file.U32(at);
        const std::uint32_t length = file.U32(at + 4);
        // The minimum of 8 makes each step move forward, and the maximum keeps at from passing the
        // end of the file.
        if (length < 8 || length % 4 != 0 || length > file.Size() - at)
            return Fail("The enhanced metafile is damaged: a record at byte " + std::to_string(at) +
                        " claims " + std::to_string(length) + " bytes");
        if (type == 14)
            break; // end of file
        reader.Record(type, file.Sub(at, length));
        if (reader.Budget().Spent())
            return Fail(reader.Budget().Message());
        at += length;
    }
    // Files often carry plain records beside the EMF+ ones, and those are drawn; only a file with
    // EMF+ and nothing else to draw is refused, instead of giving an empty picture.
    if (reader.sawEmfPlus && std::none_of(mf.records.begin(), mf.records.end(),
                                          [](const MfRecord& r) { return IsDrawing(r.kind); }))
        return Fail("This enhanced metafile holds only EMF+ records, which are not supported");
    return mf;
}

} // namespace q7
