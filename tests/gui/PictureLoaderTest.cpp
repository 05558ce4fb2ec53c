// The picture loader on real files the tests write: Qt's readers chosen by extension,
// and metafiles of every record kind we draw, played onto pixels we check.

#include "pictures/Metafile.h"
#include "platform/MetafilePainter.h"
#include "platform/QtPictureLoader.h"

#include "q7test/MetafileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace q7;
using q7test::EmfWriter;
using q7test::WmfWriter;

namespace {

constexpr PcColor kRed{255, 0, 0};
constexpr PcColor kGreen{0, 255, 0};
constexpr PcColor kBlue{0, 0, 255};
constexpr PcColor kBlack{0, 0, 0};
constexpr PcColor kWhite{255, 255, 255};

// What a case expects: the pixel at (x, y) is `color`; with `near`, some pixel within
// one of it is (a line's pixels depend on rounding); with `mixed`, the rectangle from
// (x, y) of size w x h holds both `color` and white (a hatch, a glyph).
struct Expect {
    int x, y;
    PcColor color;
    bool near = false;
    // The two sizes are set together, since a non-zero w is what turns on the check for white, and
    // they come after near in the initialiser, so a mixed case writes false first: {5, 5, kRed,
    // false, 30, 20}.
    int w = 0, h = 0;
};

// One picture and the pixels it must give. The bytes come from a function, so each test builds
// them when it reaches the case; emf chooses between ReadEmf and ReadWmf, and name leads the
// failure message because all cases share one test slot.
struct MetafileCase {
    const char* name;
    bool emf;
    std::function<ByteString()> file;
    std::vector<Expect> expects;
};

// Both kinds draw on 40 x 30 pixels with one logical unit per pixel unless a case
// maps otherwise: a placeable WMF with the box 0,0-40,30 at 96 per inch, an EMF with a
// 10 x 7.5 mm frame on a device of 4 pixels per millimetre.
const WmfWriter::Placeable kBox{0, 0, 40, 30, 96};
// The frame is given in hundredths of a millimetre: 1000 is 10 mm, which at 4 pixels per
// millimetre makes 40 pixels, and 750 makes 30.
ByteString Emf(const EmfWriter& w) {
    return w.Finish(1000, 750);
}

// Slots of the WMF object table fill from 0 in creation order.
WmfWriter WmfWithRedBrushNoPen() {
    WmfWriter w;
    w.Pen(5, 0, kBlack).Select(0).Brush(0, kRed).Select(1);
    return w;
}
// The EMF counterpart names its handles itself, from 1, as handle 0 stands for the metafile. Stock
// object 8 is the null pen, which needs no record to create it, so the first free handle goes to
// the brush.
EmfWriter EmfWithRedBrushNoPen() {
    EmfWriter w;
    w.Select(kStockObject | 8).Brush(1, 0, kRed).Select(1);
    return w;
}

// Writes each code unit as two bytes and adds no terminator; a caller that needs a zero at the
// end, as the font's face name does, pads the result itself.
ByteString Utf16(const std::u16string& s) {
    ByteString b;
    for (char16_t c : s)
        q7test::Le16(b, c);
    return b;
}

// The rows are listed from the top: red and green above blue and white. All four colours differ,
// so a bitmap drawn upside down or mirrored fails the check.
const q7test::Dib kFourColours = q7test::MakeDib({{kRed, kGreen}, {kBlue, kWhite}});
// Stretched over 40 x 30 pixels, each source pixel covers 20 x 15, and these points lie near the
// middle of each block, away from the seams where scaling might blend colours.
const std::vector<Expect> kFourQuadrants{
    {10, 7, kRed}, {30, 7, kGreen}, {10, 22, kBlue}, {30, 22, kWhite}};

// Both the drawing test and the cut-file test run through this list, so a new case is also
// replayed at every shorter length. WMF records take 16-bit words with a call's arguments in
// reverse, so a rectangle is bottom, right, top, left; EMF records take 32-bit values as left,
// top, right, bottom. Point lists are x, y in both.
std::vector<MetafileCase> Cases() {
    std::vector<MetafileCase> cases;
    // Shared by the WMF and the EMF rectangle from 5,5 to 35,25: the centre is filled, and a point
    // outside each of two opposite corners stays white.
    const std::vector<Expect> inner{{20, 15, kRed}, {2, 2, kWhite}, {38, 28, kWhite}};
    cases.push_back({"wmf rectangle", false,
                     [] {
                         return WmfWithRedBrushNoPen().Rec(0x041B, {25, 35, 5, 5}).Finish(kBox);
                     },
                     inner});
    // With no placeable box, the size has to come from the window extent, 400 wide and 300 high.
    // The check at (200, 150) would miss the picture altogether if it were scaled down to the
    // usual 40 x 30.
    cases.push_back({"wmf without placeable header: window extent",
                     false,
                     [] {
                         return WmfWithRedBrushNoPen()
                             .Rec(0x0103, {8})
                             .Rec(0x020C, {300, 400})
                             .Rec(0x041B, {250, 350, 50, 50})
                             .Finish();
                     },
                     {{200, 150, kRed}, {20, 20, kWhite}}});
    // The box holds 400 units at 960 per inch, which is again 40 pixels. The origin of -100 shifts
    // and the extent divides by ten, so x = 0 lands on pixel (0 + 100) / 10 = 10 and x = 100 on
    // pixel 20; the square covers 10 to 20 both ways.
    cases.push_back({"wmf window origin and extent",
                     false,
                     [] {
                         return WmfWithRedBrushNoPen()
                             .Rec(0x020B, {-100, -100})
                             .Rec(0x020C, {300, 400})
                             .Rec(0x041B, {100, 100, 0, 0})
                             .Finish(WmfWriter::Placeable{0, 0, 400, 300, 960});
                     },
                     {{15, 15, kRed}, {5, 5, kWhite}, {25, 25, kWhite}}});
    // The ellipse fills the box 0,0-20,30 and the round rectangle 20,20-40,30 with corners 4 units
    // across. Pixel (39, 29) has its centre about 2.1 from the corner's centre at (38, 28), beyond
    // the radius of 2, so it stays white only if the corner is really rounded.
    cases.push_back({"wmf ellipse and round rectangle",
                     false,
                     [] {
                         return WmfWithRedBrushNoPen()
                             .Rec(0x0418, {30, 20, 0, 0})
                             .Rec(0x061C, {4, 4, 30, 40, 20, 20})
                             .Finish(kBox);
                     },
                     {{10, 15, kRed}, {1, 1, kWhite}, {30, 25, kRed}, {39, 29, kWhite}}});
    cases.push_back(
        {"wmf pie and chord",
         false,
         [] {
             // Counter-clockwise from 3 o'clock to 12: the upper right quarter.
             return WmfWithRedBrushNoPen().Rec(0x081A, {0, 20, 15, 40, 30, 40, 0, 0}).Finish(kBox);
         },
         {{28, 8, kRed}, {10, 22, kWhite}, {12, 8, kWhite}}});
    // Same arc as the pie, but closed by the straight line from (40, 15) to (20, 0). At x = 28
    // that line is at y = 6, so (28, 8) lies on the centre's side and stays white, though the pie
    // fills it; at x = 33 it is at 9.75, so (33, 5) is inside.
    cases.push_back(
        {"wmf chord cuts the pie's corner",
         false,
         [] {
             return WmfWithRedBrushNoPen().Rec(0x0830, {0, 20, 15, 40, 30, 40, 0, 0}).Finish(kBox);
         },
         {{33, 5, kRed}, {28, 8, kWhite}}});
    // An arc is neither closed nor joined to the centre: the radii of a pie would pass through
    // (20, 15), which has to stay white. The line runs from (2, 25) to (18, 25), as both records
    // give y before x.
    cases.push_back({"wmf arc, moveto and lineto with a wide pen",
                     false,
                     [] {
                         WmfWriter w;
                         w.Pen(0, 3, kBlue).Select(0);
                         w.Rec(0x0817, {0, 20, 15, 40, 30, 40, 0, 0});
                         w.Rec(0x0214, {25, 2}).Rec(0x0213, {25, 18});
                         return w.Finish(kBox);
                     },
                     {{34, 4, kBlue, true}, {10, 25, kBlue, true}, {20, 15, kWhite}}});
    cases.push_back(
        {"wmf polyline, polygon and poly-polygon",
         false,
         [] {
             WmfWriter w = WmfWithRedBrushNoPen();
             // A count, then x, y pairs: the triangle (2, 2), (12, 2), (2, 12). Inside it x + y
             // stays below 14, so (4, 5) is red and (10, 10) white.
             w.Rec(0x0324, {3, 2, 2, 12, 2, 2, 12});
             // Two polygons of four points each: the number of polygons and both counts come
             // before the points. The squares span x 20 to 30, at y 2 to 12 and 16 to 26.
             w.Rec(0x0538, {2, 4, 4, 20, 2, 30, 2, 30, 12, 20, 12, 20, 16, 30, 16, 30, 26, 20, 26});
             // The blue pen is selected only after the filled shapes, so they keep no outline;
             // slots 0 and 1 are taken, hence slot 2.
             w.Pen(0, 1, kBlue).Select(2);
             w.Rec(0x0325, {2, 2, 27, 14, 27});
             return w.Finish(kBox);
         },
         {{4, 5, kRed},
          {10, 10, kWhite},
          {25, 7, kRed},
          {25, 21, kRed},
          {16, 7, kWhite},
          {8, 27, kBlue, true}}});
    cases.push_back({"wmf hatched brush",
                     false,
                     [] {
                         WmfWriter w;
                         w.Pen(5, 0, kBlack).Select(0).Brush(2, kBlue, 4).Select(1);
                         w.Rec(0x0102, {1}); // transparent: the hatch's gaps stay white
                         w.Rec(0x041B, {30, 40, 0, 0});
                         return w.Finish(kBox);
                     },
                     {{0, 0, kBlue, false, 40, 30}}});
    cases.push_back({"wmf font and text",
                     false,
                     [] {
                         WmfWriter w;
                         ByteString font;
                         // Height, width, escapement, orientation and weight, each a 16-bit word.
                         // A negative height asks for the size of the characters themselves rather
                         // than of the line cell, and 700 is bold.
                         for (int v : {-20, 0, 0, 0, 700})
                             q7test::Le16(font, v);
                         for (int i = 0; i < 8; ++i)
                             font.push_back(0);
                         for (char c : std::string("DejaVu Sans"))
                             font.push_back(static_cast<Byte>(c));
                         font.push_back(0);
                         w.Raw(0x02FB, font).Select(0);
                         w.Rec(0x0102, {1});
                         w.Rec(0x0209, {0xFF, 0}); // red text
                         ByteString text;
                         // The length comes first, then the characters, then y and x. The
                         // characters must fill whole words: two do, while an odd number would
                         // need a padding byte before the coordinates.
                         q7test::Le16(text, 2);
                         text.push_back('W');
                         text.push_back('W');
                         q7test::Le16(text, 5);
                         q7test::Le16(text, 5);
                         w.Raw(0x0521, text);
                         return w.Finish(kBox);
                     },
                     {{5, 5, kRed, false, 30, 20}, {2, 28, kWhite}}});
    cases.push_back({"wmf stretchdib", false,
                     [] {
                         WmfWriter w;
                         ByteString p;
                         q7test::Le32(p, 0x00CC0020);
                         // After the copy operation come the colour usage, the source height,
                         // width, y and x, then the same four for the destination: 2 x 2 pixels
                         // stretched to 40 x 30. The bitmap follows directly.
                         for (int v : {0, 2, 2, 0, 0, 30, 40, 0, 0})
                             q7test::Le16(p, v);
                         const ByteString dib = kFourColours.Packed();
                         p.insert(p.end(), dib.begin(), dib.end());
                         return w.Raw(0x0F43, p).Finish(kBox);
                     },
                     kFourQuadrants});
    cases.push_back({"wmf dibstretchblt", false,
                     [] {
                         WmfWriter w;
                         ByteString p;
                         q7test::Le32(p, 0x00CC0020);
                         // The same stretch without the colour usage word, so the list is one
                         // shorter than for stretchdib; a reader that expects that word would take
                         // every later value from the wrong place.
                         for (int v : {2, 2, 0, 0, 30, 40, 0, 0})
                             q7test::Le16(p, v);
                         const ByteString dib = kFourColours.Packed();
                         p.insert(p.end(), dib.begin(), dib.end());
                         return w.Raw(0x0B41, p).Finish(kBox);
                     },
                     kFourQuadrants});
    cases.push_back(
        {"wmf dibbitblt and patblt",
         false,
         [] {
             WmfWriter w;
             w.Brush(0, kBlue).Select(0);
             // The operation 0x00F00021, fill with the brush, is split into its low and high words
             // because Rec writes 16-bit values. No bitmap follows, so the record paints all 40 x
             // 30 pixels blue.
             w.Rec(0x061D, {0x0021, 0x00F0, 30, 40, 0, 0});
             ByteString p;
             q7test::Le32(p, 0x00CC0020);
             // Source y and x, height and width, then destination y and x. The bitmap goes over
             // the blue at its own size, so its four pixels land at 3 and 4 both ways, and the
             // white one at (4, 4) shows that it replaced the fill.
             for (int v : {0, 0, 2, 2, 3, 3})
                 q7test::Le16(p, v);
             const ByteString dib = kFourColours.Packed();
             p.insert(p.end(), dib.begin(), dib.end());
             return w.Raw(0x0940, p).Finish(kBox);
         },
         {{3, 3, kRed}, {4, 3, kGreen}, {3, 4, kBlue}, {4, 4, kWhite}, {20, 20, kBlue}}});

    cases.push_back({"emf rectangle", true,
                     [] {
                         return Emf(EmfWithRedBrushNoPen().Rec(43, {5, 5, 35, 25}));
                     },
                     inner});
    // Mode 8 lets window and viewport extents set the scale, and it comes first because Windows
    // ignores extents in the fixed modes. 400 units over 40 pixels is ten to one, so the rectangle
    // lands on 10,10-30,20.
    cases.push_back({"emf anisotropic mapping",
                     true,
                     [] {
                         return Emf(EmfWithRedBrushNoPen()
                                        .Rec(17, {8})
                                        .Rec(9, {400, 300})
                                        .Rec(11, {40, 30})
                                        .Rec(43, {100, 100, 300, 200}));
                     },
                     {{20, 15, kRed}, {5, 5, kWhite}, {35, 25, kWhite}}});
    // Mode 2 counts tenths of a millimetre with y growing upwards. 50 units are 5 mm or 20 pixels,
    // and the viewport origin puts y = 0 at pixel row 30, so the square covers x 0 to 20 and y 10
    // to 30. With y pointing down it would fall below the picture.
    cases.push_back(
        {"emf metric mapping turns y up",
         true,
         [] {
             return Emf(
                 EmfWithRedBrushNoPen().Rec(17, {2}).Rec(12, {0, 30}).Rec(43, {0, 0, 50, 50}));
         },
         {{10, 20, kRed}, {10, 5, kWhite}, {30, 20, kWhite}}});
    cases.push_back(
        {"emf ellipse, round rectangle, pie",
         true,
         [] {
             // The box comes first, then the pie's start point (40, 15) and end point (20, 0), the
             // reverse of the WMF order. Pixel (38, 18) lies just below the pie's start and above
             // the round rectangle, so it catches an arc swept the wrong way.
             return Emf(EmfWithRedBrushNoPen()
                            .Rec(42, {0, 0, 20, 30})
                            .Rec(44, {20, 20, 40, 30, 4, 4})
                            .Rec(47, {0, 0, 40, 30, 40, 15, 20, 0}));
         },
         {{10, 15, kRed}, {1, 1, kWhite}, {30, 25, kRed}, {28, 8, kRed}, {38, 18, kWhite}}});
    cases.push_back({"emf chord and arc",
                     true,
                     [] {
                         EmfWriter w = EmfWithRedBrushNoPen();
                         w.Rec(46, {0, 0, 40, 30, 40, 15, 20, 0});
                         w.Pen(2, 0, 3, kBlue).Select(2);
                         w.Rec(45, {0, 0, 40, 30, 0, 15, 20, 30}); // lower left quarter
                         return Emf(w);
                     },
                     {{33, 5, kRed}, {28, 8, kWhite}, {5, 25, kBlue, true}}});
    cases.push_back(
        {"emf polygons 16 and 32 bit, poly-polygon",
         true,
         [] {
             EmfWriter w = EmfWithRedBrushNoPen();
             // The four zeros in front are the record's bounds. They are empty, yet the shapes
             // must appear, so the player cannot clip to them or skip a record because of them.
             w.Rec(3, {0, 0, 0, 0, 3, 2, 2, 12, 2, 2, 12});
             ByteString pp;
             // Empty bounds, two polygons, eight points in all, then the two counts as 32-bit
             // values; only the points themselves are 16-bit in this record.
             for (int v : {0, 0, 0, 0, 2, 8, 4, 4})
                 q7test::Le32(pp, v);
             for (int v : {20, 2, 30, 2, 30, 12, 20, 12, 20, 16, 30, 16, 30, 26, 20, 26})
                 q7test::Le16(pp, v);
             w.Raw(91, pp);
             ByteString poly16;
             for (int v : {0, 0, 0, 0, 3})
                 q7test::Le32(poly16, v);
             for (int v : {34, 2, 39, 2, 39, 28})
                 q7test::Le16(poly16, v);
             w.Raw(86, poly16);
             return Emf(w);
         },
         {{4, 5, kRed},
          {10, 10, kWhite},
          {25, 7, kRed},
          {25, 21, kRed},
          {16, 7, kWhite},
          {38, 5, kRed}}});
    cases.push_back(
        {"emf polyline, polybezier and lines",
         true,
         [] {
             EmfWriter w;
             w.Pen(1, 0, 1, kBlue).Select(1);
             w.Rec(4, {0, 0, 0, 0, 2, 2, 27, 14, 27});
             ByteString bez;
             for (int v : {0, 0, 0, 0, 4})
                 q7test::Le32(bez, v);
             // All four control points lie on y = 5, so the curve is a straight line from x = 20
             // to 35 and (28, 5) is on it whatever steps the curve is divided into.
             for (int v : {20, 5, 25, 5, 30, 5, 35, 5})
                 q7test::Le16(bez, v);
             w.Raw(85, bez);
             w.Rec(27, {5, 10}).Rec(54, {5, 20});
             return Emf(w);
         },
         {{8, 27, kBlue, true}, {28, 5, kBlue, true}, {5, 15, kBlue, true}, {20, 18, kWhite}}});
    cases.push_back({"emf path filled",
                     true,
                     [] {
                         EmfWriter w = EmfWithRedBrushNoPen();
                         // Between the begin and end records the lines only collect a path. The
                         // figure is closed before the path ends, and the fill comes last, as it
                         // needs a finished path. The triangle's long side is at y = 21.7 for x =
                         // 30 and at 8.3 for x = 10, so (30, 10) is inside and (10, 20) outside.
                         w.Rec(59, {}).Rec(27, {5, 5}).Rec(54, {35, 5}).Rec(54, {35, 25});
                         w.Rec(61, {}).Rec(60, {}).Rec(62, {0, 0, 0, 0});
                         return Emf(w);
                     },
                     {{30, 10, kRed}, {10, 20, kWhite}}});
    cases.push_back({"emf stock objects, save and restore",
                     true,
                     [] {
                         EmfWriter w;
                         w.Select(kStockObject | 8).Brush(1, 0, kRed).Brush(2, 0, kBlue);
                         // Red is selected when the state is saved, blue afterwards, and -1
                         // restores the latest saved state. The left half comes out red only if
                         // the restore brings back the selected brush; without it the half would
                         // be blue.
                         w.Select(1).Rec(33, {}).Select(2).Rec(34, {-1});
                         w.Rec(43, {0, 0, 20, 30});
                         // Stock object 4 is the black brush, used without a record that creates
                         // it.
                         w.Select(kStockObject | 4).Rec(43, {20, 0, 40, 30});
                         return Emf(w);
                     },
                     {{10, 15, kRed}, {30, 15, kBlack}}});
    cases.push_back({"emf text",
                     true,
                     [] {
                         EmfWriter w;
                         ByteString font;
                         // The handle the font is created under comes before its description,
                         // whose first five fields are 32 bits wide here, not 16 as in the WMF
                         // font.
                         q7test::Le32(font, 1);
                         for (int v : {-20, 0, 0, 0, 700})
                             q7test::Le32(font, v);
                         for (int i = 0; i < 8; ++i)
                             font.push_back(0);
                         ByteString face = Utf16(u"DejaVu Sans");
                         // The face name is a fixed field of 32 characters, 64 bytes. The zeros
                         // that fill it up also end the name, which takes only 22 bytes.
                         face.resize(64, 0);
                         font.insert(font.end(), face.begin(), face.end());
                         w.Raw(82, font).Select(1);
                         w.Rec(18, {1}).Rec(24, {0x0000FF});
                         ByteString text;
                         // The string's offset counts from the start of the record: 8 bytes of
                         // type and size plus these 17 values of 4 bytes make 76. Adding or
                         // removing a value here means changing that offset too.
                         for (int v : {0, 0, 0, 0, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 0})
                             q7test::Le32(text, v);
                         const ByteString chars = Utf16(u"WW");
                         text.insert(text.end(), chars.begin(), chars.end());
                         return Emf(w.Raw(84, text));
                     },
                     {{5, 5, kRed, false, 30, 20}, {2, 28, kWhite}}});
    cases.push_back(
        {"emf stretchdibits", true,
         [] {
             EmfWriter w;
             ByteString p;
             // Offsets count from the start of the record: 8 bytes of type and size plus 18 values
             // of 4 bytes put the bitmap header at 80, and its 40 bytes put the pixels at 120. The
             // destination size, 40 x 30, comes last, apart from the destination position.
             for (int v : {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0xCC0020, 40, 30})
                 q7test::Le32(p, v);
             p.insert(p.end(), kFourColours.header.begin(), kFourColours.header.end());
             p.insert(p.end(), kFourColours.bits.begin(), kFourColours.bits.end());
             return Emf(w.Raw(81, p));
         },
         kFourQuadrants});
    cases.push_back(
        {"emf bitblt with and without a bitmap",
         true,
         [] {
             EmfWriter w;
             w.Brush(1, 0, kBlue).Select(1);
             ByteString fill;
             for (int v : {0, 0, 0, 0, 0, 0, 40, 30, 0xF00021, 0, 0})
                 q7test::Le32(fill, v);
             // Fills the record to its full fixed length: 24 bytes of source transform, 8 of
             // background colour and usage, and 16 of bitmap offsets and sizes. Zero there means
             // no bitmap, so the brush alone paints.
             fill.resize(fill.size() + 24 + 8 + 16, 0);
             w.Raw(76, fill);
             ByteString p;
             for (int v : {0, 0, 0, 0, 3, 3, 2, 2, 0xCC0020, 0, 0})
                 q7test::Le32(p, v);
             p.resize(p.size() + 24, 0); // source transform
             // Background colour and usage, then where the bitmap lies: 8 + 44 + 24 + 24 bytes
             // come before it, so the header is at 100 and the pixels follow its 40 bytes at 140.
             for (int v : {0, 0, 100, 40, 140, 16})
                 q7test::Le32(p, v);
             p.insert(p.end(), kFourColours.header.begin(), kFourColours.header.end());
             p.insert(p.end(), kFourColours.bits.begin(), kFourColours.bits.end());
             return Emf(w.Raw(76, p));
         },
         {{3, 3, kRed}, {4, 3, kGreen}, {3, 4, kBlue}, {4, 4, kWhite}, {20, 20, kBlue}}});
    return cases;
}

// Drops the alpha, so the result can be compared exactly with the constants above. The point must
// lie inside the image; the scan checks that before it asks.
PcColor PixelOf(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return PcColor{static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                   static_cast<std::uint8_t>(qBlue(p))};
}

QString Describe(PcColor c) {
    return QString("(%1,%2,%3)").arg(c.r).arg(c.g).arg(c.b);
}

} // namespace

// The first two tests call the metafile readers and RenderMetafile directly; the others go through
// QtPictureLoader with real paths, since the extension and the kind of file are part of what it
// judges. Qt Test runs each private slot as a test, except that a slot ending in _data supplies
// the rows for its namesake.
class PictureLoaderTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the full path for the loader. The file is a local, so it is closed and its bytes are
    // flushed before the caller can open the path; writing a name again replaces the old contents.
    std::string Write(const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName().toStdString();
    }
    std::string Write(const QString& name, const ByteString& bytes) {
        return Write(name, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<qsizetype>(bytes.size())));
    }
    // Encodes in memory rather than to a file, so a test can cut the bytes short or store them
    // under an extension that doesn't match.
    static QByteArray Encoded(const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

  private slots:
    void metafileRecordsDrawTheirPixels() {
        for (const MetafileCase& c : Cases()) {
            const ByteString bytes = c.file();
            Result<Metafile> mf = c.emf ? ReadEmf(bytes) : ReadWmf(bytes);
            QVERIFY2(mf.Ok(), (std::string(c.name) + ": " + mf.Message()).c_str());
            const QImage image = RenderMetafile(*mf);
            for (const Expect& e : c.expects) {
                bool found = false;
                bool white = false;
                // Picks the area to scan. A near point (34, 4) gives the 3 x 3 pixels from (33, 3)
                // to (35, 5), a mixed one its own rectangle from its corner, and a plain one a
                // single pixel.
                const int w = e.w ? e.w : (e.near ? 3 : 1);
                const int h = e.h ? e.h : (e.near ? 3 : 1);
                const int x0 = e.w ? e.x : (e.near ? e.x - 1 : e.x);
                const int y0 = e.h ? e.y : (e.near ? e.y - 1 : e.y);
                for (int y = y0; y < y0 + h; ++y)
                    for (int x = x0; x < x0 + w; ++x) {
                        // The area around a near point may reach over the picture's edge; pixels
                        // out there are passed over and count neither as found nor as white.
                        if (!image.valid(x, y))
                            continue;
                        found = found || PixelOf(image, x, y) == e.color;
                        white = white || PixelOf(image, x, y) == kWhite;
                    }
                // White matters only for a mixed area. There it tells a hatch or a glyph from a
                // solid block, which would hold the colour but no gaps.
                const bool ok = found && (!e.w || white);
                QVERIFY2(ok, QString("%1: at (%2,%3) expected %4, found %5")
                                 .arg(c.name)
                                 .arg(e.x)
                                 .arg(e.y)
                                 .arg(Describe(e.color))
                                 .arg(Describe(PixelOf(image, e.x, e.y)))
                                 .toUtf8()
                                 .constData());
            }
        }
    }

    // Every cut of every case file is read and, where it reads, played: the player must
    // take whatever records a damaged file leaves.
    void cutFilesAreRefusedOrPlayed() {
        for (const MetafileCase& c : Cases()) {
            const ByteString bytes = c.file();
            // Starts with the empty file and stops one byte short of the whole, which the test
            // above already covers.
            for (std::size_t n = 0; n < bytes.size(); ++n) {
                // Only a view of the first n bytes, so trying each length copies nothing, and
                // bytes has to outlive it.
                const std::span<const Byte> cut(bytes.data(), n);
                Result<Metafile> mf = c.emf ? ReadEmf(cut) : ReadWmf(cut);
                // A refusal is a valid outcome and needs no check. A file that still reads must
                // give an image of the size it declares, however few of its records are left.
                if (mf)
                    QCOMPARE(RenderMetafile(*mf).size(), QSize(mf->width, mf->height));
            }
        }
    }

    void loaderPicksTheDecoderByExtension() {
        QtPictureLoader loader;
        QImage two(2, 1, QImage::Format_RGB888);
        two.setPixelColor(0, 0, Qt::red);
        two.setPixelColor(1, 0, Qt::blue);
        // The upper-case extension shows that case doesn't matter in choosing the reader. BMP
        // keeps colours exactly, so both pixels are compared.
        Result<Picture> bmp = loader.Load(Write("two.BMP", Encoded(two, "BMP")));
        QVERIFY2(bmp.Ok(), bmp.Message().c_str());
        QCOMPARE(bmp->width, 2);
        QVERIFY(bmp->At(0, 0) == kRed && bmp->At(1, 0) == kBlue);

        // JPEG is lossy, so only the size is checked, not the colours.
        Result<Picture> jpeg = loader.Load(Write("photo.jpeg", Encoded(two.scaled(16, 8), "JPEG")));
        QVERIFY2(jpeg.Ok(), jpeg.Message().c_str());
        QCOMPARE(jpeg->width, 16);

        // An icon's transparent parts are shown on white.
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        icon.setPixelColor(3, 4, Qt::blue);
        Result<Picture> ico = loader.Load(Write("icon.ico", Encoded(icon, "ICO")));
        QVERIFY2(ico.Ok(), ico.Message().c_str());
        QVERIFY(ico->At(3, 4) == kBlue && ico->At(0, 0) == kWhite);

        Result<Picture> png = loader.Load(Write("icon.png", Encoded(icon, "PNG")));
        QVERIFY2(png.Ok(), png.Message().c_str());
        QVERIFY(png->At(3, 4) == kBlue && png->At(0, 0) == kWhite);

        Result<Picture> emf =
            loader.Load(Write("drawing.emf", Emf(EmfWithRedBrushNoPen().Rec(43, {5, 5, 35, 25}))));
        QVERIFY2(emf.Ok(), emf.Message().c_str());
        QCOMPARE(emf->width, 40);
        QVERIFY(emf->At(20, 15) == kRed);
    }

    // A long drawing asks whether to go on as it plays, and ends when told to stop;
    // without a stop it is drawn whole.
    void aLongDrawingCanBeStopped() {
        EmfWriter writer = EmfWithRedBrushNoPen();
        // The left edge cycles through 0 to 29 and each rectangle is 5 wide, so all of them stay
        // within the 40 pixels and none can be left out as invisible.
        for (int i = 0; i < 5000; ++i)
            writer.Rec(43, {i % 30, 5, i % 30 + 5, 25});
        const std::string path = Write("long.emf", Emf(writer));
        // The count is raised before it is compared, so 3 refuses at the third question, while 0
        // is never reached and lets the drawing finish.
        for (const int stopAt : {3, 0}) {
            QtPictureLoader loader;
            int asked = 0;
            loader.SetKeepGoing([&] { return ++asked != stopAt; });
            Result<Picture> picture = loader.Load(path);
            if (stopAt == 0) {
                QVERIFY2(picture.Ok(), picture.Message().c_str());
                // 5000 / 64 is 78, so the player has to ask at least about once every 64 records;
                // asking less often would make stopping slow.
                QVERIFY(asked >= 5000 / 64);
            } else {
                QVERIFY(!picture.Ok());
                QCOMPARE(
                    QString::fromStdString(picture.Message()),
                    QString::fromStdString("Cannot draw " + path + ": the drawing was stopped"));
                // Equal, not just at least: after the refusal the callback must not be called
                // again.
                QCOMPARE(asked, stopAt);
            }
        }
    }

    // Shapes whose outlines would keep the painter busy for long are refused with the
    // limit: a self-crossing polygon over a large picture within the point budget.
    void shapesTooCostlyToDrawAreRefused() {
        ByteString p;
        for (std::int64_t v : {0, 0, 4096, 4096, 20000})
            q7test::Le32(p, v);
        for (int i = 0; i < 20000; ++i) {
            // The unsigned product wraps and its remainder scatters x over 0 to 4095, while y
            // switches between top and bottom: (0, 0), (2481, 4095), (866, 0). Each edge crosses
            // the full height, so 20000 of them come to some 80 million pixels of outline from a
            // modest number of points.
            q7test::Le32(p, (i * 2654435761u) % 4096);
            q7test::Le32(p, i % 2 * 4095);
        }
        EmfWriter writer = EmfWithRedBrushNoPen();
        writer.Raw(3, p); // POLYGON
        // 102400 hundredths of a millimetre are 1024 mm, or 4096 pixels at 4 per millimetre, so
        // the polygon spans the whole picture.
        const std::string path = Write("costly.emf", writer.Finish(102400, 102400));
        QtPictureLoader loader;
        int asked = 0;
        // Always answers yes, so the refusal checked below can only come from the cost limit and
        // not from a stop.
        loader.SetKeepGoing([&] { return ++asked > 0; });
        Result<Picture> picture = loader.Load(path);
        QVERIFY(!picture.Ok());
        QVERIFY2(picture.Message().find("pixels of outline") != std::string::npos,
                 picture.Message().c_str());
    }

    void badPicturesGiveTheLoadersMessage_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QImage image(8, 8, QImage::Format_RGB888);
        image.fill(Qt::green);
        const QByteArray jpeg = Encoded(image, "JPEG");
        QTest::newRow("damaged jpeg") << "cut.jpg" << jpeg.left(jpeg.size() / 3) << "Cannot read";
        // A sound PNG under the wrong extension: the reader is fixed by the name, and the contents
        // are not used to find another one.
        QTest::newRow("png named jpg") << "png.jpg" << Encoded(image, "PNG") << "Cannot read";
        // A BMP's two headers take 14 and 40 bytes, so 30 bytes end inside the second one.
        QTest::newRow("bmp header only")
            << "short.bmp" << Encoded(image, "BMP").left(30) << "Cannot read";
        QTest::newRow("unknown extension")
            << "picture.gif" << Encoded(image, "PNG") << "Don't know how to handle image type .gif";
        QTest::newRow("jpeg named png") << "jpeg.png" << jpeg << "Cannot read";
        // The text is 19 bytes, one more than a plain WMF header, so it is long enough to be read
        // as one and has to be refused for what it contains.
        QTest::newRow("wmf that is not one")
            << "text.wmf" << QByteArray("hello, world, hello") << "This is not a Windows metafile";
    }
    void badPicturesGiveTheLoadersMessage() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QtPictureLoader loader;
        Result<Picture> picture = loader.Load(Write(name, bytes));
        QVERIFY(!picture.Ok());
        // Each row gives only part of the message, as the full text may also hold the path, which
        // changes with every run.
        QVERIFY2(QString::fromStdString(picture.Message()).contains(message),
                 picture.Message().c_str());
    }

    // A pipe would keep the reader waiting for a writer, a device would never end.
    void onlyRegularFilesAreRead() {
        QTemporaryDir dir;
        const QString pipe = dir.filePath("pipe.jpg");
        QVERIFY(::mkfifo(pipe.toLocal8Bit().constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkdir("folder.bmp"));
        QtPictureLoader loader;
        // The third path doesn't exist yet; the loop makes it a link to the pipe just before
        // loading it, so the metafile route is tried as well as the image one.
        for (const QString& path : {pipe, dir.filePath("folder.bmp"), dir.filePath("pipe.emf")}) {
            if (path.endsWith(".emf"))
                QVERIFY(QFile::link(pipe, path)); // followed: still the pipe
            const Result<Picture> picture = loader.Load(path.toStdString());
            QVERIFY(!picture.Ok());
            // The message must name the path that was asked for, which for the link is its own
            // name and not the pipe's.
            QVERIFY2(picture.Message().find(path.toStdString()) != std::string::npos,
                     picture.Message().c_str());
        }
    }
};

// Supplies main with an application object, which drawing text with fonts needs. The moc output is
// included after it because a class with Q_OBJECT defined in a source file needs its generated
// code in the same file.
QTEST_MAIN(PictureLoaderTest)
#include "PictureLoaderTest.moc"
