// The metafile readers on files our writer makes: the picture's size, and damaged or
// lying files refused or cut without reading past their data.
#include "pictures/Metafile.h"

#include "q7test/MetafileWriter.h"

#include <gtest/gtest.h>

using namespace q7;
using q7test::EmfWriter;
using q7test::WmfWriter;

namespace {

TEST(MetafileSize, FromEachKindsOwnFields) {
    struct Case {
        const char* name;
        ByteString file;
        bool emf;
        int width, height;
    };
    // The placeable box is 1440 by 720 units at 1440 per inch, so 1 by 0.5 inch, or 96 by 48
    // pixels at 96 per inch. The window extent stores y before x and its sign is dropped. The EMF
    // frame is in hundredths of a millimetre: 10 by 5 mm at 1000 pixels per 250 mm gives 40 by 20.
    // In the last case 10000 shrinks to 4096 and 5000 by the same factor to 2048.
    const std::vector<Case> cases{
        {"placeable wmf: box at its units per inch", WmfWriter().Finish({{0, 0, 1440, 720, 1440}}),
         false, 96, 48},
        {"wmf without the placeable header: window extent",
         WmfWriter().Rec(0x020C, {-60, 80}).Finish(), false, 80, 60},
        {"emf: frame at the device's resolution", EmfWriter().Finish(1000, 500, 1000, 250), true,
         40, 20},
        {"capped in proportion", WmfWriter().Rec(0x020C, {5000, 10000}).Finish(), false, 4096,
         2048},
    };
    for (const Case& c : cases) {
        Result<Metafile> mf = c.emf ? ReadEmf(c.file) : ReadWmf(c.file);
        ASSERT_TRUE(mf.Ok()) << c.name << ": " << mf.Message();
        EXPECT_EQ(mf->width, c.width) << c.name;
        EXPECT_EQ(mf->height, c.height) << c.name;
    }
}

// Takes the file by value, so the intact original can be reused for the next damaged copy.
ByteString Cut(ByteString b, std::size_t size) {
    b.resize(size);
    return b;
}

// Overwrites four bytes from offset at, low byte first as both formats store numbers. There is no
// bounds check, so at + 4 must not exceed the size.
ByteString Poke32(ByteString b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<Byte>(v >> (8 * i));
    return b;
}

TEST(MetafileDamage, RefusedWithAReason) {
    // The offsets used below depend on these layouts. A placeable header of 22 bytes and a header
    // of 18 put the first WMF record, which starts with its size, at 40. The EMF header takes 88
    // bytes, so the first record has its type at 88 and its size at 92.
    const ByteString wmf = WmfWriter().Rec(0x041B, {10, 10, 0, 0}).Finish({{0, 0, 40, 30, 96}});
    const ByteString emf = EmfWriter().Rec(43, {0, 0, 10, 10}).Finish(1000, 750);
    struct Case {
        const char* name;
        ByteString file;
        bool emf;
        const char* message;
    };
    const std::vector<Case> cases{
        {"wmf placeable header cut", Cut(wmf, 10), false, "placeable header is cut short"},
        {"wmf header cut", Cut(wmf, 30), false, "header is cut short"},
        {"wmf record longer than the file", Poke32(wmf, 40, 0x7FFFFFFF), false, "claims"},
        {"wmf without size", WmfWriter().Finish(), false, "gives no size"},
        {"wmf with 0 units per inch", WmfWriter().Finish({{0, 0, 40, 30, 0}}), false,
         "0 units per inch"},
        {"emf header only in part", Cut(emf, 60), true, "not an enhanced metafile"},
        {"emf header size past the file", Poke32(emf, 4, 100000), true, "header is damaged"},
        {"emf record longer than the file", Poke32(emf, 92, 4000), true, "claims"},
        {"emf record size not a multiple of 4", Poke32(emf, 92, 22), true, "claims"},
        {"emf with an empty frame", EmfWriter().Finish(0, 0), true, "no area"},
    };
    for (const Case& c : cases) {
        Result<Metafile> mf = c.emf ? ReadEmf(c.file) : ReadWmf(c.file);
        ASSERT_FALSE(mf.Ok()) << c.name;
        EXPECT_NE(mf.Message().find(c.message), std::string::npos)
            << c.name << ": " << mf.Message();
    }
}

// Counts that claim more than their record holds: the record is skipped, the rest kept.
TEST(MetafileDamage, LyingCountsSkipTheirRecord) {
    // The polyline claims 1000 points but holds two, and the second count of the polypolygon,
    // 60000, is just as false. The rectangle behind them must survive, which shows that the reader
    // moves on by record size and not by these counts.
    const ByteString wmf = WmfWriter()
                               .Rec(0x0325, {1000, 1, 1, 2, 2}) // polyline of "1000" points
                               .Rec(0x0538, {2, 3, 60000, 0, 0, 1, 1, 2, 2})
                               .Rec(0x041B, {10, 10, 0, 0})
                               .Finish({{0, 0, 40, 30, 96}});
    Result<Metafile> w = ReadWmf(wmf);
    ASSERT_TRUE(w.Ok()) << w.Message();
    ASSERT_EQ(w->records.size(), 1u);
    EXPECT_EQ(w->records[0].kind, MfKind::Rectangle);

    ByteString text; // EXTTEXTOUTW whose string lies past its record
    // These 17 values and the 8 bytes of type and size make a record of 76 bytes. The string
    // offset of 76 is thus the record's very end, with 1000 characters claimed from there.
    for (std::int64_t v : {0, 0, 0, 0, 1, 0, 0, 5, 5, 1000, 76, 0, 0, 0, 0, 0, 0})
        q7test::Le32(text, v);
    ByteString dib; // STRETCHDIBITS with its bitmap offsets past the record
    // The record is 80 bytes long, so the bitmap header at offset 80 already lies outside it. The
    // offset of the bits plus their 16 bytes is 0x80000000, which no longer fits a signed 32-bit
    // number.
    for (std::int64_t v : {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 0x7FFFFFF0, 16, 0, 0xCC0020, 4, 4})
        q7test::Le32(dib, v);
    // The polyline's 0x40000000 points of 8 bytes each come to 0 in 32-bit arithmetic, so a size
    // check made that way would let them pass. The polypolygon has counts but no points behind
    // them.
    const ByteString emf = EmfWriter()
                               .Rec(4, {0, 0, 0, 0, 0x40000000, 1, 1})
                               .Rec(8, {0, 0, 0, 0, 2, 3, 1, 1})
                               .Raw(84, text)
                               .Raw(81, dib)
                               .Rec(43, {0, 0, 10, 10})
                               .Finish(1000, 750);
    Result<Metafile> e = ReadEmf(emf);
    ASSERT_TRUE(e.Ok()) << e.Message();
    ASSERT_EQ(e->records.size(), 1u);
    EXPECT_EQ(e->records[0].kind, MfKind::Rectangle);
}

TEST(MetafileDamage, EmfPlusOnlyIsUnsupported) {
    ByteString comment;
    // The data size covers the 4-byte signature and the three zero values after it: 4 + 12 = 16.
    // The signature spells "EMF+" in the file's byte order.
    q7test::Le32(comment, 16);
    q7test::Le32(comment, 0x2B464D45);
    for (int i = 0; i < 3; ++i)
        q7test::Le32(comment, 0);
    const ByteString plusOnly = EmfWriter().Raw(70, comment).Finish(1000, 750);
    Result<Metafile> mf = ReadEmf(plusOnly);
    ASSERT_FALSE(mf.Ok());
    EXPECT_NE(mf.Message().find("only EMF+"), std::string::npos);
    // With the usual EMF records beside the EMF+ ones, those are drawn.
    EXPECT_TRUE(ReadEmf(EmfWriter().Raw(70, comment).Rec(43, {0, 0, 5, 5}).Finish(1000, 750)).Ok());
}

TEST(Dib, DecodesAndRefuses) {
    const q7test::Dib dib = q7test::MakeDib({{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {9, 9, 9}}});
    Result<Picture> p = DecodeDib(dib.header, dib.bits);
    ASSERT_TRUE(p.Ok()) << p.Message();
    // Two opposite corners with different colours catch a flipped row order, and pure red catches
    // red and blue being swapped.
    EXPECT_EQ(p->At(0, 0), (PcColor{255, 0, 0}));
    EXPECT_EQ(p->At(1, 1), (PcColor{9, 9, 9}));

    // One byte less than the rows need has to be refused, not read past the end.
    const ByteString shortBits(dib.bits.begin(), dib.bits.end() - 1);
    EXPECT_FALSE(DecodeDib(dib.header, shortBits).Ok());
    ByteString huge = dib.header;
    // The width is at offset 4, low byte first, so three bytes of 0xFF make 16777215 pixels that
    // the bits cannot cover.
    huge[4] = huge[5] = huge[6] = 0xFF; // width 16 million
    EXPECT_FALSE(DecodeDib(huge, dib.bits).Ok());
    ByteString rle = dib.header;
    // Offset 16 holds the compression method, where 1 means run-length encoding.
    rle[16] = 1;
    EXPECT_FALSE(DecodeDib(rle, dib.bits).Ok());
    EXPECT_FALSE(DecodeDib(ByteString(dib.header.begin(), dib.header.begin() + 20), dib.bits).Ok());
}

TEST(MetafileMapping, ModesAndExtents) {
    MfMapping aniso;
    aniso.mode = 8;
    aniso.windowOrgX = 100;
    aniso.windowExtX = 200;
    aniso.windowExtY = -100;
    aniso.viewportExtX = 20;
    aniso.viewportExtY = 10;
    const MfAffine a = DeviceFromLogical(aniso, 4, 4);
    // The scale is viewport over window extent: 20 / 200 = 0.1 and 10 / -100 = -0.1. The window
    // origin of 100 has to land on device 0, hence the offset of -100 * 0.1 = -10.
    EXPECT_DOUBLE_EQ(a.scaleX, 0.1);
    EXPECT_DOUBLE_EQ(a.scaleY, -0.1);
    EXPECT_DOUBLE_EQ(a.offsetX, -10);

    MfMapping iso = aniso;
    iso.mode = 7;
    iso.viewportExtY = 40;
    const MfAffine i = DeviceFromLogical(iso, 4, 4);
    EXPECT_DOUBLE_EQ(i.scaleX, 0.1);
    // On its own the y axis would scale by 40 / 100 = 0.4. Mode 7 keeps both axes equal by taking
    // the smaller size, 0.1, and y keeps its sign.
    EXPECT_DOUBLE_EQ(i.scaleY, -0.1);

    MfMapping lometric;
    lometric.mode = 2;
    const MfAffine m = DeviceFromLogical(lometric, 4, 4);
    // Mode 2 has fixed units of 0.1 mm, so 4 pixels per millimetre give 0.4. Its y axis points up,
    // which makes that scale negative.
    EXPECT_DOUBLE_EQ(m.scaleX, 0.4);
    EXPECT_DOUBLE_EQ(m.scaleY, -0.4);

    MfMapping zero; // extents of 0 map as 1
    zero.mode = 8;
    zero.windowExtX = 0;
    EXPECT_DOUBLE_EQ(DeviceFromLogical(zero, 4, 4).scaleX, 1);
}

} // namespace

namespace {

// An EMF POLYLINE of n points along a zigzag.
ByteString EmfPolyline(std::size_t n) {
    ByteString p;
    for (std::int64_t v : {0, 0, 100, 100})
        q7test::Le32(p, v);
    q7test::Le32(p, static_cast<std::int64_t>(n));
    // x runs from 0 to 99 and starts over, and y alternates between 0 and 100, so any number of
    // points stays within the bounds written above.
    for (std::size_t i = 0; i < n; ++i) {
        q7test::Le32(p, static_cast<std::int64_t>(i % 100));
        q7test::Le32(p, static_cast<std::int64_t>(i % 2) * 100);
    }
    return p;
}

// An EMF STRETCHDIBITS of a 1-bit side x side bitmap (black and white).
ByteString EmfBitmap(int side) {
    // Rows are padded to whole 32-bit words: a side of 2 takes 4 bytes a row, one of 4096 takes
    // 512.
    const std::int64_t stride = (side + 31) / 32 * 4;
    const std::int64_t bits = stride * side;
    ByteString p;
    // The offsets count from the record's start: 8 bytes of type and size and 18 values put the
    // bitmap header at 80. Its 40 bytes and two 4-byte colours make 48, so the bits begin at 128.
    // Adding a value here would shift all of these.
    for (std::int64_t v : std::initializer_list<std::int64_t>{
             0, 0, 10, 10, 0, 0, 0, 0, side, side, 80, 48, 128, bits, 0, 0xCC0020, 10, 10})
        q7test::Le32(p, v);
    for (std::int64_t v : std::initializer_list<std::int64_t>{40, side, side})
        q7test::Le32(p, v);
    q7test::Le16(p, 1);
    q7test::Le16(p, 1);
    // The 2 is the number of colours, and the last two values are those colours, black and white.
    for (std::int64_t v : {0, 0, 0, 0, 2, 0, 0, 0xFFFFFF})
        q7test::Le32(p, v);
    p.resize(p.size() + static_cast<std::size_t>(bits), 0x5A);
    return p;
}

} // namespace

// A picture that asks the painter for too much is refused as it is read, naming the
// limit; one just inside the limits is read.
TEST(MetafileBudget, TooMuchWorkIsRefusedWithTheLimit) {
    EmfWriter manyRecords;
    // The <= is deliberate: it writes one record more than the limit allows.
    for (std::size_t i = 0; i <= kMetafileMaxRecords; ++i)
        manyRecords.Select(1); // no points
    EmfWriter manyPixels;
    // Two bitmaps of 4096 by 4096 come to exactly 33554432 pixels, the limit itself. The 2 by 2
    // one adds the four that exceed it, so the test also shows that pixels are summed over the
    // whole picture.
    manyPixels.Raw(81, EmfBitmap(4096)).Raw(81, EmfBitmap(4096)).Raw(81, EmfBitmap(2));
    WmfWriter wmfPoints;
    // Each polygon's 3000 points are well under the limit, but 20 of them make 60000, so the
    // points have to be counted across shapes.
    for (int i = 0; i < 20; ++i) {
        ByteString p;
        q7test::Le16(p, 3000);
        for (int k = 0; k < 3000; ++k) {
            q7test::Le16(p, k % 40);
            q7test::Le16(p, k % 2 * 30);
        }
        wmfPoints.Raw(0x0324, p); // POLYGON
    }
    struct Case {
        const char* name;
        ByteString file;
        bool emf;
        const char* message; // empty: read
    };
    const std::vector<Case> cases{
        {"records", manyRecords.Finish(1000, 750), true, "more than 200000 records"},
        {"points in one shape",
         EmfWriter().Raw(4, EmfPolyline(kMetafileMaxPoints + 1)).Finish(1000, 750), true,
         "more than 50000 points"},
        {"points in many shapes", wmfPoints.Finish({{0, 0, 40, 30, 96}}), false,
         "more than 50000 points"},
        {"bitmap pixels", manyPixels.Finish(1000, 750), true, "more than 33554432 pixels"},
        {"points at the limit",
         EmfWriter().Raw(4, EmfPolyline(kMetafileMaxPoints)).Finish(1000, 750), true, ""},
    };
    for (const Case& c : cases) {
        Result<Metafile> mf = c.emf ? ReadEmf(c.file) : ReadWmf(c.file);
        if (*c.message == '\0') {
            EXPECT_TRUE(mf.Ok()) << c.name << ": " << mf.Message();
            continue;
        }
        ASSERT_FALSE(mf.Ok()) << c.name;
        EXPECT_NE(mf.Message().find(c.message), std::string::npos)
            << c.name << ": " << mf.Message();
    }
}
