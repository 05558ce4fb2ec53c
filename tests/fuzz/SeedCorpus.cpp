/*
 * Builds the seeds for the WMF, EMF, image set and painter targets as bytes in memory, and maps a
 * target's name to the function that makes its seeds. The WMF and EMF seeds chain records through
 * the test writers; the painter seeds wrap both of those lists again, each file behind a selector
 * byte. The target names and the dispatch in SeedsOf are two separate lists that have to agree:
 * the corpus writer walks the names and asks SeedsOf for each one, while a replay asks only for
 * the target it was built for.
 */
#include "SeedCorpus.h"

#include "q7test/MetafileWriter.h"

namespace q7fuzz {
namespace {

using q7test::EmfWriter;
using q7test::Le16;
using q7test::Le32;
using q7test::WmfWriter;

constexpr q7::PcColor kRed{255, 0, 0};
constexpr q7::PcColor kBlue{0, 0, 255};

// Writes the values through Le16 and then the tail byte for byte. Neither a length nor padding is
// added, so any count field a record needs has to be among the caller's values.
q7::ByteString Words(std::initializer_list<int> words, const q7::ByteString& tail = {}) {
    q7::ByteString b;
    for (int w : words)
        Le16(b, w);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// The 32-bit counterpart of Words. The parameter is 64 bits wide so that one braced list can hold
// both -12 and 0x80000008; with a 32-bit signed type the second would be a narrowing error.
q7::ByteString Longs(std::initializer_list<std::int64_t> values, const q7::ByteString& tail = {}) {
    q7::ByteString b;
    for (std::int64_t v : values)
        Le32(b, v);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// A 2 by 2 checkerboard, made on the first call and shared by the WMF and EMF seeds, which copy
// its bytes into their records.
const q7test::Dib& Bitmap() {
    static const q7test::Dib dib = q7test::MakeDib({{kRed, kBlue}, {kBlue, kRed}});
    return dib;
}

// Returns the writer before Finish, so that the caller can close the same records with or without
// a placeable header. WMF objects get no number in the file: each takes the lowest free slot, so
// here the pen is 0, the brushes are 1 and 2 and the font is 3. Adding or moving an object changes
// what the later Select calls pick.
WmfWriter WmfShapes() {
    WmfWriter w;
    w.Rec(0x0103, {8}).Rec(0x020B, {0, 0}).Rec(0x020C, {30, 40}).Rec(0x020D, {0, 0});
    w.Rec(0x020E, {30, 40}).Rec(0x0102, {1}).Rec(0x0106, {2}).Rec(0x012E, {24});
    w.Rec(0x0209, {0xFF, 0}).Rec(0x0201, {0, 0xFF});
    w.Pen(0, 2, kBlue).Brush(0, kRed).Brush(2, kBlue, 3).Select(0).Select(1);
    q7::ByteString font = Words({-12, 0, 0, 0, 400, 0, 0, 0, 0});
    for (char c : std::string("Sans"))
        font.push_back(static_cast<q7::Byte>(c));
    // The loop ran over a std::string, which leaves out the literal's terminator, so the zero that
    // ends the name is added by hand.
    font.push_back(0);
    w.Raw(0x02FB, font).Select(3);
    w.Rec(0x001E, {}).Rec(0x0214, {1, 1}).Rec(0x0213, {20, 30}).Rec(0x0127, {-1});
    w.Rec(0x0325, {3, 0, 0, 10, 10, 20, 0}).Rec(0x0324, {3, 0, 0, 10, 10, 20, 0});
    // Two polygons of three points each: the count 2, the sizes 3 and 3, then six coordinate
    // pairs. The sizes must add up to the number of pairs, or a reader takes points from beyond
    // the record.
    w.Rec(0x0538, {2, 3, 3, 0, 0, 5, 5, 9, 0, 10, 10, 15, 15, 19, 10});
    // WMF stores arguments last one first: the box 25, 35, 5, 5 here is the 5, 5, 35, 25 of the
    // EMF seed.
    w.Rec(0x041B, {25, 35, 5, 5}).Rec(0x0418, {30, 20, 0, 0}).Rec(0x061C, {4, 4, 30, 40, 20, 20});
    w.Rec(0x0817, {0, 20, 15, 40, 30, 40, 0, 0}).Rec(0x0830, {0, 20, 15, 40, 30, 40, 0, 0});
    w.Rec(0x081A, {0, 20, 15, 40, 30, 40, 0, 0});
    // The tail is raw bytes, so the two 16-bit values after the text are spelled low byte first:
    // 5, 0, 5, 0 is 5 and 5. The leading 2 is the length of the text.
    w.Raw(0x0521, Words({2}, {'H', 'i', 5, 0, 5, 0}));
    w.Raw(0x0A32, Words({10, 2, 2, 0}, {'H', 'i'}));
    w.Rec(0x01F0, {2}).Rec(0x061D, {0x21, 0xF0, 30, 40, 0, 0});
    return w;
}

} // namespace

Seeds WmfSeeds() {
    Seeds seeds;
    // The same records twice: once with bounds and 96 units per inch in a header, once without,
    // where the extent of 30 and 40 set by the records is left to give the size.
    seeds.emplace_back("shapes-placeable", WmfShapes().Finish({{0, 0, 40, 30, 96}}));
    seeds.emplace_back("shapes-window-extent", WmfShapes().Finish());
    const q7::ByteString dib = Bitmap().Packed();
    WmfWriter bitmaps;
    bitmaps.Raw(0x0F43, Longs({0xCC0020}, Words({0, 2, 2, 0, 0, 30, 40, 0, 0}, dib)));
    bitmaps.Raw(0x0B41, Longs({0xCC0020}, Words({2, 2, 0, 0, 30, 40, 0, 0}, dib)));
    bitmaps.Raw(0x0940, Longs({0xCC0020}, Words({0, 0, 2, 2, 3, 3}, dib)));
    // The form without a bitmap: one word more than the record before it and no DIB behind the
    // arguments.
    bitmaps.Raw(0x0940, Longs({0x42}, Words({0, 0, 0, 2, 2, 3, 3})));
    seeds.emplace_back("bitmaps", bitmaps.Finish({{0, 0, 40, 30, 96}}));
    return seeds;
}

// Puts nearly everything into one metafile, so a single seed reaches many record handlers and
// later records run with the state the earlier ones set. Unlike in WMF, each object is created
// under an explicit index: pen 1, brush 2, a second pen 3 and font 4.
Seeds EmfSeeds() {
    EmfWriter w;
    w.Rec(17, {8}).Rec(9, {400, 300}).Rec(10, {0, 0}).Rec(11, {40, 30}).Rec(12, {0, 0});
    w.Rec(18, {1}).Rec(19, {2}).Rec(22, {24}).Rec(24, {0xFF}).Rec(25, {0xFF0000});
    w.Pen(1, 0, 2, kBlue).Brush(2, 0, kRed).Select(1).Select(2);
    w.Rec(95, {3, 0, 0, 0, 0, 0, 3, 0, 0xFF, 0, 0});
    // The index 4 comes first, then the font. The 64 zero bytes added below are the room for a
    // face name of 32 two-byte characters, left empty.
    q7::ByteString font = Longs({4, -12, 0, 0, 0, 400, 0, 0});
    font.resize(font.size() + 64, 0);
    // An index with the high bit set names a stock object, not one created in this file.
    w.Raw(82, font).Select(4).Select(0x80000008).Select(0x80000004);
    w.Rec(33, {}).Rec(27, {1, 1}).Rec(54, {30, 20}).Rec(34, {-1});
    w.Rec(4, {0, 0, 0, 0, 2, 0, 0, 10, 10}).Rec(3, {0, 0, 0, 0, 3, 0, 0, 10, 10, 20, 0});
    w.Rec(2, {0, 0, 0, 0, 4, 0, 0, 5, 5, 10, 5, 15, 0}).Rec(6, {0, 0, 0, 0, 1, 3, 3});
    w.Rec(5, {0, 0, 0, 0, 3, 5, 5, 10, 5, 15, 0});
    // Four bounds values, 2 polygons, 6 points in total, the sizes 3 and 3, then the six pairs.
    // The total and the sizes state the same thing twice and have to agree.
    w.Rec(8, {0, 0, 0, 0, 2, 6, 3, 3, 0, 0, 5, 5, 9, 0, 10, 10, 15, 15, 19, 10});
    w.Rec(7, {0, 0, 0, 0, 1, 2, 2, 0, 0, 5, 5});
    // From here to record 90 the shapes come again with 16-bit points: bounds and counts stay
    // 32-bit, so the record is Longs with a Words tail.
    w.Raw(87, Longs({0, 0, 0, 0, 2}, Words({0, 0, 9, 9})));
    w.Raw(86, Longs({0, 0, 0, 0, 3}, Words({0, 0, 9, 9, 18, 0})));
    w.Raw(85, Longs({0, 0, 0, 0, 4}, Words({0, 0, 3, 3, 6, 3, 9, 0})));
    w.Raw(91, Longs({0, 0, 0, 0, 1, 3, 3}, Words({0, 0, 9, 9, 18, 0})));
    w.Raw(90, Longs({0, 0, 0, 0, 1, 2, 2}, Words({0, 0, 9, 9})));
    w.Rec(43, {5, 5, 35, 25}).Rec(42, {0, 0, 20, 30}).Rec(44, {20, 20, 40, 30, 4, 4});
    w.Rec(45, {0, 0, 40, 30, 40, 15, 20, 0}).Rec(46, {0, 0, 40, 30, 40, 15, 20, 0});
    w.Rec(47, {0, 0, 40, 30, 40, 15, 20, 0});
    w.Rec(59, {}).Rec(27, {5, 5}).Rec(54, {35, 5}).Rec(61, {}).Rec(60, {});
    w.Rec(62, {0, 0, 0, 0}).Rec(63, {0, 0, 0, 0}).Rec(64, {0, 0, 0, 0});
    // The 76 is where the text starts, counted from the start of the record: 8 bytes of type and
    // size plus 17 longs of 4 bytes. Adding or dropping a value moves the text and needs a new
    // offset. The next record has the same layout with one byte per character.
    w.Raw(84, Longs({0, 0, 0, 0, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 0}, Words({'H', 'i'})));
    w.Raw(83, Longs({0, 0, 0, 0, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 0}, {'H', 'i'}));
    const q7test::Dib& dib = Bitmap();
    // Offsets count from the start of the record: 8 bytes of type and size plus 18 longs put the
    // bitmap header at 80, and its 40 bytes put the 16 bytes of pixels at 120. Header and pixels
    // must therefore be appended in this order with nothing between them.
    q7::ByteString stretch =
        Longs({0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0xCC0020, 40, 30});
    stretch.insert(stretch.end(), dib.header.begin(), dib.header.end());
    stretch.insert(stretch.end(), dib.bits.begin(), dib.bits.end());
    w.Raw(81, stretch);
    // The same sum for this record: 8 bytes, 11 longs, 24 zero bytes and the 6 longs of offsets
    // make 100, where the header starts; the pixels follow at 140.
    q7::ByteString blt = Longs({0, 0, 0, 0, 3, 3, 2, 2, 0xCC0020, 0, 0});
    blt.resize(blt.size() + 24, 0);
    const q7::ByteString offsets = Longs({0, 0, 100, 40, 140, 16});
    blt.insert(blt.end(), offsets.begin(), offsets.end());
    blt.insert(blt.end(), dib.header.begin(), dib.header.end());
    blt.insert(blt.end(), dib.bits.begin(), dib.bits.end());
    w.Raw(76, blt);
    w.Rec(40, {2});
    Seeds seeds;
    seeds.emplace_back("shapes", w.Finish(1000, 750));
    // Holds a single record of a kind that the other seed lacks, so a reader meets a file with
    // none of the shapes above in it.
    seeds.emplace_back("emf-plus-only",
                       EmfWriter().Raw(70, Longs({16, 0x2B464D45, 0, 0, 0})).Finish(1000, 750));
    return seeds;
}

Seeds ImageSetSeeds() {
    // Makes one entry: size with the high byte first, a zero, the set flag and, only for a set, a
    // two-byte count. The number of pixels is given apart from the size, so an entry can be made
    // too short on purpose.
    const auto entry = [](int w, int h, int set, int count, int pixels) {
        q7::ByteString b{static_cast<q7::Byte>(w >> 8),
                         static_cast<q7::Byte>(w),
                         static_cast<q7::Byte>(h >> 8),
                         static_cast<q7::Byte>(h),
                         0,
                         static_cast<q7::Byte>(set)};
        if (set) {
            b.push_back(static_cast<q7::Byte>(count >> 8));
            b.push_back(static_cast<q7::Byte>(count));
        }
        for (int i = 0; i < pixels; ++i) {
            b.push_back(static_cast<q7::Byte>(0xF8 ^ i));
            b.push_back(static_cast<q7::Byte>(i));
        }
        return b;
    };
    // Joins the index text and the image data with a zero byte between them; with an empty index
    // the file begins with that zero.
    const auto file = [](const std::string& index, const q7::ByteString& vxi) {
        q7::ByteString b(index.begin(), index.end());
        b.push_back(0);
        b.insert(b.end(), vxi.begin(), vxi.end());
        return b;
    };
    // The first entry is 6 header bytes and 4 pixels of 2 bytes, 14 in all, so the second starts
    // at 0e hex, the offset in the index line for "b". Changing the first entry's size means
    // changing that line too.
    q7::ByteString two = entry(2, 2, 0, 0, 4);
    const q7::ByteString set = entry(2, 1, 1, 3, 6);
    two.insert(two.end(), set.begin(), set.end());
    Seeds seeds;
    seeds.emplace_back("no-index", file("", entry(3, 2, 0, 0, 6)));
    seeds.emplace_back("one-entry", file("\"Logo\" 0 0\r\n", entry(3, 2, 0, 0, 6)));
    seeds.emplace_back("two-entries", file("\"b\" 0e 0\n\"a\" 0 0\n", two));
    seeds.emplace_back("invalid-line", file("\"a\" 0 0\n\n", two));
    // Announces 4 by 4 pixels, flagged as a set with a count of 0, but carries only 5 pixels.
    seeds.emplace_back("short-data", file("", entry(4, 4, 1, 0, 5)));
    return seeds;
}

// The picture readers' seeds, each behind the byte that picks its reader.
Seeds PainterSeeds() {
    Seeds seeds;
    // Seed names become file names in one folder per target, so the WMF and EMF lists must not
    // share a name: the later file would replace the earlier one.
    for (auto [kind, files] :
         {std::pair{q7::Byte{0}, WmfSeeds()}, std::pair{q7::Byte{1}, EmfSeeds()}})
        for (auto& [name, bytes] : files) {
            q7::ByteString b{kind};
            b.insert(b.end(), bytes.begin(), bytes.end());
            seeds.emplace_back(name, std::move(b));
        }
    return seeds;
}

const std::vector<std::string>& TargetNames() {
    // A name added here needs a branch in SeedsOf as well, or its corpus folder is created and
    // stays empty.
    static const std::vector<std::string> names{
        "wmf",       "emf",      "imageset", "rom",     "text",    "length", "script",
        "simulator", "emulator", "replies",  "comport", "painter", "json"};
    return names;
}

Seeds SeedsOf(const std::string& target) {
    if (target == "wmf")
        return WmfSeeds();
    if (target == "emf")
        return EmfSeeds();
    if (target == "imageset")
        return ImageSetSeeds();
    if (target == "rom")
        return RomSeeds();
    if (target == "text")
        return TextSeeds();
    if (target == "length")
        return LengthSeeds();
    if (target == "script")
        return ScriptSeeds();
    if (target == "simulator")
        return SimulatorSeeds();
    if (target == "emulator")
        return EmulatorSeeds();
    if (target == "replies")
        return ReplySeeds();
    if (target == "comport")
        return ComPortSeeds();
    if (target == "painter")
        return PainterSeeds();
    if (target == "json")
        return JsonSeeds();
    // An unknown name gives an empty list and no error, so a misspelt target replays no seeds and
    // still exits with 0.
    return {};
}

} // namespace q7fuzz
