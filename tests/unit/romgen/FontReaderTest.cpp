// PCF and BDF reading: a synthetic PCF in every bit/byte order, the system's fonts against
// the converted copies kept in the tree, and damaged input.

#include "BdfFont.h"
#include "FontFile.h"
#include "PcfReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace q7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes integers in the byte order a PCF table declares.
struct PcfOut {
    Bytes b;
    bool big = false;
    void Le32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Int(std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            const int shift = big ? 8 * (n - 1 - i) : 8 * i;
            b.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }
};

struct PcfFormat {
    const char* name;
    bool msbBytes;
    bool msbBits;
    int padIndex;  // glyph rows padded to 1 << padIndex bytes
    int unitIndex; // scan unit 1 << unitIndex bytes
};

void PrintTo(const PcfFormat& f, std::ostream* os) {
    *os << f.name;
}

// A font of one 10-pixel-wide glyph at code 'A' (two bytes per row, so padding and swapping
// both matter), ascent 2, descent 1, with a COPYRIGHT property.
Bytes MakePcf(const PcfFormat& f) {
    const std::uint32_t format = (f.msbBytes ? 4u : 0u) | (f.msbBits ? 8u : 0u) |
                                 static_cast<std::uint32_t>(f.padIndex) |
                                 (static_cast<std::uint32_t>(f.unitIndex) << 4);
    const std::uint16_t rowsMsb[3] = {0xC040, 0x3F80, 0x8040}; // 10 bits used per row

    auto table = [&](auto fill) {
        PcfOut t;
        t.big = f.msbBytes;
        t.Le32(format);
        fill(t);
        while (t.b.size() % 4)
            t.b.push_back(0);
        return t.b;
    };
    const std::string pool = std::string("COPYRIGHT") + '\0' + "Free to use." + '\0';
    Bytes props = table([&](PcfOut& t) {
        t.Int(1, 4);
        t.Int(0, 4);                      // name offset
        t.b.push_back(1);                 // string
        t.Int(10, 4);                     // value offset
        t.b.insert(t.b.end(), {0, 0, 0}); // pad the 9-byte record to 4
        t.Int(static_cast<std::uint32_t>(pool.size()), 4);
        t.b.insert(t.b.end(), pool.begin(), pool.end());
    });
    Bytes metrics = table([&](PcfOut& t) {
        t.Int(1, 4);
        for (int v : {0, 10, 11, 2, 1, 0})
            t.Int(static_cast<std::uint32_t>(v), 2);
    });
    Bytes bitmaps = table([&](PcfOut& t) {
        const std::size_t pad = std::size_t{1} << f.padIndex;
        const std::size_t stride = (10 + 8 * pad - 1) / (8 * pad) * pad;
        Bytes data;
        for (std::uint16_t row : rowsMsb) {
            Bytes r(stride, 0);
            r[0] = static_cast<std::uint8_t>(row >> 8);
            r[1] = static_cast<std::uint8_t>(row);
            // Store as the format says: bits reversed within bytes for LSB-first bits,
            // bytes reversed within scan units when byte and bit order differ.
            if (!f.msbBits)
                for (auto& x : r) {
                    std::uint8_t y = 0;
                    for (int i = 0; i < 8; ++i)
                        if (x & (1u << i))
                            y |= static_cast<std::uint8_t>(0x80u >> i);
                    x = y;
                }
            const std::size_t unit = std::size_t{1} << f.unitIndex;
            if (f.msbBits != f.msbBytes && unit > 1)
                for (std::size_t i = 0; i + unit <= r.size(); i += unit)
                    std::reverse(r.begin() + static_cast<long>(i),
                                 r.begin() + static_cast<long>(i + unit));
            data.insert(data.end(), r.begin(), r.end());
        }
        t.Int(1, 4);
        t.Int(0, 4);
        for (int i = 0; i < 4; ++i)
            t.Int(static_cast<std::uint32_t>(i == f.padIndex ? data.size() : 0), 4);
        t.b.insert(t.b.end(), data.begin(), data.end());
    });
    Bytes encodings = table([&](PcfOut& t) {
        for (int v : {int{'A'}, int{'B'}, 0, 0, 0})
            t.Int(static_cast<std::uint32_t>(v), 2);
        t.Int(0, 2);      // 'A' -> glyph 0
        t.Int(0xFFFF, 2); // 'B' has no glyph
    });

    const std::vector<std::pair<std::uint32_t, Bytes*>> tables = {
        {1, &props}, {4, &metrics}, {8, &bitmaps}, {32, &encodings}};
    PcfOut file;
    file.b = {1, 'f', 'c', 'p'};
    file.Le32(static_cast<std::uint32_t>(tables.size()));
    std::uint32_t offset = 8 + 16 * static_cast<std::uint32_t>(tables.size());
    for (const auto& [type, bytes] : tables) {
        file.Le32(type);
        file.Le32(format);
        file.Le32(static_cast<std::uint32_t>(bytes->size()));
        file.Le32(offset);
        offset += static_cast<std::uint32_t>(bytes->size());
    }
    for (const auto& [type, bytes] : tables)
        file.b.insert(file.b.end(), bytes->begin(), bytes->end());
    return file.b;
}

std::string Rows(const SourceGlyph& g) {
    std::string out;
    for (int r = 0; r < g.boxHeight; ++r) {
        for (int c = 0; c < g.boxWidth; ++c)
            out += g.Ink(c, r) ? '#' : '.';
        out += '\n';
    }
    return out;
}

class PcfFormats : public testing::TestWithParam<PcfFormat> {};

TEST_P(PcfFormats, ReadsTheGlyphInEveryOrder) {
    const Bytes pcf = MakePcf(GetParam());
    auto font = ReadPcf(pcf);
    ASSERT_TRUE(font) << font.error;
    EXPECT_EQ(font.value->Property("COPYRIGHT"), "Free to use.");
    EXPECT_EQ(font.value->ascent, 2); // no properties for it: taken from the glyphs
    EXPECT_EQ(font.value->descent, 1);
    ASSERT_EQ(font.value->glyphs.size(), 1u);
    const SourceGlyph& a = font.value->glyphs.at('A');
    EXPECT_EQ(a.advance, 11);
    EXPECT_EQ(a.boxY, -1);
    EXPECT_EQ(Rows(a), "##.......#\n"
                       "..#######.\n"
                       "#........#\n");
}

INSTANTIATE_TEST_SUITE_P(AllOrders, PcfFormats,
                         testing::Values(PcfFormat{"MsbBytesMsbBits", true, true, 2, 0},
                                         PcfFormat{"LsbBytesLsbBits", false, false, 2, 0},
                                         PcfFormat{"LsbBytesMsbBitsUnit4", false, true, 2, 2},
                                         PcfFormat{"MsbBytesLsbBitsUnit2", true, false, 1, 1},
                                         PcfFormat{"BytePadded", true, true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PcfReader, RefusesEveryTruncationAndDamage) {
    const Bytes good = MakePcf({"", true, true, 2, 0});
    ASSERT_TRUE(ReadPcf(good));
    // Every cut that loses a byte the font needs is refused with a message, and none
    // reads past the end (the sanitizer build shows the latter). The file ends with
    // the encodings table, 18 bytes padded to 20: a cut inside that padding loses
    // nothing and may still read, as the whole font.
    const std::size_t trailingPadding = 2;
    for (std::size_t n = 0; n < good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        auto font = ReadPcf(cut);
        if (n < good.size() - trailingPadding) {
            ASSERT_FALSE(font) << "cut to " << n << " of " << good.size() << " bytes";
            EXPECT_FALSE(font.error.empty()) << n;
        } else if (font) {
            EXPECT_EQ(Rows(font.value->glyphs.at('A')), "##.......#\n"
                                                        "..#######.\n"
                                                        "#........#\n")
                << n;
        }
    }
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    for (const Damage& d :
         {Damage{"table offset past the end", 8 + 12 + 3, 0x7F},
          Damage{"table count huge", 7, 0x7F}, Damage{"property count huge", 72 + 4, 0x7F}}) {
        Bytes bad = good;
        bad[d.at] = d.value;
        EXPECT_FALSE(ReadPcf(bad)) << d.what;
    }
    EXPECT_FALSE(ReadPcf(Bytes{'S', 'T', 'A', 'R'}));

    // Random damage anywhere: a font or a refusal, never a crash or an overrun.
    unsigned seed = 7;
    for (int round = 0; round < 3000; ++round) {
        Bytes bad = good;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            bad[(seed >> 8) % bad.size()] = static_cast<std::uint8_t>(seed >> 24);
        }
        auto font = ReadPcf(bad);
        if (!font) {
            EXPECT_FALSE(font.error.empty());
        }
    }
}

// The fonts in the tree were converted from the system's X11 fonts; where those are
// installed, reading the compressed PCF must give the very same glyphs as the BDF copy.
TEST(FontFiles, SystemPcfMatchesTheConvertedBdf) {
    for (const char* name : {"5x7", "5x8", "8x13", "9x15"}) {
        const std::string pcfPath = std::string("/usr/share/fonts/X11/misc/") + name + ".pcf.gz";
        if (!std::filesystem::exists(pcfPath))
            GTEST_SKIP() << "no " << pcfPath;
        auto pcf = ReadFontFile(pcfPath);
        auto bdf = ReadFontFile(std::string(Q7_TEST_FONT_DIR) + "/misc-fixed-" + name + ".bdf");
        ASSERT_TRUE(pcf) << pcf.error;
        ASSERT_TRUE(bdf) << bdf.error;
        EXPECT_EQ(bdf.value->Property("COPYRIGHT"), pcf.value->Property("COPYRIGHT"));
        EXPECT_EQ(bdf.value->ascent, pcf.value->ascent);
        EXPECT_EQ(bdf.value->descent, pcf.value->descent);
        const SourceFont subset = SubsetFont(*pcf.value, 32, 255);
        ASSERT_EQ(bdf.value->glyphs.size(), subset.glyphs.size()) << name;
        for (const auto& [code, g] : subset.glyphs) {
            const SourceGlyph& b = bdf.value->glyphs.at(code);
            EXPECT_EQ(Rows(b), Rows(g)) << name << " code " << code;
            EXPECT_EQ(b.advance, g.advance);
            EXPECT_EQ(b.boxX, g.boxX);
            EXPECT_EQ(b.boxY, g.boxY);
        }
    }
}

TEST(FontFiles, CompressedDataThatIsCutShortIsRefused) {
    const std::string path = "/usr/share/fonts/X11/misc/5x7.pcf.gz";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        GTEST_SKIP() << "no " << path;
    Bytes gz((std::istreambuf_iterator<char>(in)), {});
    gz.resize(gz.size() / 2);
    auto font = ReadFontBytes(gz);
    EXPECT_FALSE(font);
}

constexpr const char* kTinyBdf = R"(STARTFONT 2.1
FONT tiny
FONTBOUNDINGBOX 3 3 0 -1
STARTPROPERTIES 2
COPYRIGHT "Say ""hi"""
FONT_ASCENT 2
ENDPROPERTIES
CHARS 1
STARTCHAR A
ENCODING 65
DWIDTH 4 0
BBX 3 3 0 -1
BITMAP
E0
A0
40
ENDCHAR
ENDFONT
)";

TEST(BdfReader, ReadsAndWritesTheSameFont) {
    auto font = ReadBdf(kTinyBdf);
    ASSERT_TRUE(font) << font.error;
    // FONT_DESCENT is missing: ascent and descent then come from the bounding box.
    EXPECT_EQ(font.value->ascent, 2);
    EXPECT_EQ(font.value->descent, 1);
    EXPECT_EQ(font.value->Property("COPYRIGHT"), "Say \"hi\"");
    EXPECT_EQ(Rows(font.value->glyphs.at('A')), "###\n#.#\n.#.\n");

    auto again = ReadBdf(WriteBdf(*font.value, {"a note"}));
    ASSERT_TRUE(again) << again.error;
    EXPECT_EQ(again.value->Property("COPYRIGHT"), "Say \"hi\"");
    EXPECT_EQ(Rows(again.value->glyphs.at('A')), Rows(font.value->glyphs.at('A')));
    EXPECT_EQ(again.value->glyphs.at('A').advance, 4);
}

TEST(BdfReader, RefusesDamagedFilesWithTheLine) {
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        const char* message;
    };
    const std::string good = kTinyBdf;
    for (const Case& c : {
             Case{"not hex", "A0\n", "AZ\n", "line 15: bitmap row of A is not hex"},
             Case{"short row", "A0\n", "\n", "line 15: bitmap row of A is too short"},
             Case{"cut inside the bitmap", "40\nENDCHAR\nENDFONT\n", "",
                  "the file ends inside the bitmap of A"},
             Case{"no ENDFONT", "ENDFONT\n", "", "the file ends without ENDFONT"},
             Case{"huge box", "BBX 3 3 0 -1", "BBX 3 99999 0 -1", "BBX of A is out of range"},
             Case{"bad box", "BBX 3 3 0 -1", "BBX 3 x 0 -1", "BBX needs four numbers"},
             Case{"no start", "STARTFONT 2.1", "FONT x", "a BDF file starts with STARTFONT"},
             Case{"open string", "\"Say \"\"hi\"\"\"", "\"Say", "unterminated string"},
         }) {
        std::string text = good;
        text.replace(text.find(c.from), c.from.size(), c.to);
        auto font = ReadBdf(text);
        ASSERT_FALSE(font) << c.what;
        EXPECT_NE(font.error.find(c.message), std::string::npos) << c.what << ": " << font.error;
    }
}

} // namespace
} // namespace q7
