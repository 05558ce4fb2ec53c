#include "link/Bytes.h"
#include "link/Color.h"
#include "link/Coordinates.h"
#include "protocol/ParamCursor.h"

#include "q7test/ByteLists.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

using q7test::Cat;

// The encoder has already run when a row is built, so the test body only compares two finished
// byte strings.
struct EncodeCase {
    const char* name;
    ByteString got;
    ByteString want;
};

class Encoders : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encoders, GiveTheirBytes) {
    // Compared as hex text so that a failure shows readable bytes.
    EXPECT_EQ(HexOfBytes(GetParam().got), HexOfBytes(GetParam().want));
}

// Values are cut to their width, not clamped: 300 is 0x012C, so one byte keeps 0x2C, and 65536
// leaves two zero bytes. In the class rows x = 100 is 0x64 and y = 50 is 0x32; a two-byte field
// puts its high byte, here 0x00, first. The row names become test names, so they must stay unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, Encoders,
    ::testing::Values(
        EncodeCase{"byte300", EncodeByte(300), {0x2C}},
        EncodeCase{"byteNegative", EncodeByte(-1), {0xFF}},
        EncodeCase{"word300", EncodeWord(300), {0x01, 0x2C}},
        EncodeCase{"word65535", EncodeWord(65535), {0xFF, 0xFF}},
        EncodeCase{"word65536", EncodeWord(65536), {0x00, 0x00}},
        // -1 div 256 truncates to 0.
        EncodeCase{"wordMinus1", EncodeWord(-1), {0x00, 0xFF}},
        EncodeCase{"class0", Cat(EncodeX(100, 0), EncodeY(50, 0)), {0x64, 0x32}},
        EncodeCase{"class1", Cat(EncodeX(100, 1), EncodeY(50, 1)), {0x00, 0x64, 0x00, 0x32}},
        EncodeCase{"class2", Cat(EncodeX(100, 2), EncodeY(50, 2)), {0x00, 0x64, 0x32}},
        EncodeCase{"class4", Cat(EncodeX(100, 4), EncodeY(50, 4)), {0x00, 0x64, 0x32}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every encoder, decoder and length rule takes its widths from CoordinateBytes.
TEST(Coordinates, WidthsAndLimitsByClass) {
    // One byte gives a limit of 255, two bytes 65535; a row whose width and limit disagree is a
    // mistake in the row.
    const struct {
        int deviceClass;
        int xBytes, yBytes;
        long xMax, yMax;
    } rows[] = {{0, 1, 1, 255, 255},
                {1, 2, 2, 65535, 65535},
                {2, 2, 1, 65535, 255},
                {3, 1, 1, 255, 255},
                {4, 2, 1, 65535, 255}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.deviceClass);
        EXPECT_EQ(CoordinateBytes(Axis::X, r.deviceClass), r.xBytes);
        EXPECT_EQ(CoordinateBytes(Axis::Y, r.deviceClass), r.yBytes);
        // Ties the encoders to the width rule: even a value as small as 1 must fill the whole
        // field.
        EXPECT_EQ(EncodeX(1, r.deviceClass).size(), static_cast<std::size_t>(r.xBytes));
        EXPECT_EQ(EncodeY(1, r.deviceClass).size(), static_cast<std::size_t>(r.yBytes));
        EXPECT_EQ(CoordinateMax(Axis::X, r.deviceClass), r.xMax);
        EXPECT_EQ(CoordinateMax(Axis::Y, r.deviceClass), r.yMax);
    }
}

TEST(Coordinates, RefusalNamesTheFirstFieldThatDoesNotFit) {
    // One-byte y: 255 fits, 450 would arrive as 194.
    EXPECT_EQ(CoordinateRefusal({{"Start x", 255, Axis::X}, {"Start y", 255, Axis::Y}}, 0),
              std::nullopt);
    // On class 2, x has two bytes and takes 300, so the refusal falls on y, where 450 is over 255.
    EXPECT_EQ(CoordinateRefusal({{"Start x", 300, Axis::X}, {"Start y", 450, Axis::Y}}, 2),
              std::optional<std::string>(
                  "\"Start y\" must be from 0 to 255 on this module, not 450; nothing was sent"));
    // Both values are too large, but only the first in list order is reported.
    EXPECT_EQ(CoordinateRefusal({{"x1", 256, Axis::X}, {"y1", 999, Axis::Y}}, 0),
              std::optional<std::string>(
                  "\"x1\" must be from 0 to 255 on this module, not 256; nothing was sent"));
    EXPECT_EQ(CoordinateRefusal({{"Wid", 65536, Axis::X}}, 1),
              std::optional<std::string>(
                  "\"Wid\" must be from 0 to 65535 on this module, not 65536; nothing was sent"));
    // Negative values are refused as well, although EncodeWord would turn -1 into 0x00 0xFF
    // without complaint.
    EXPECT_EQ(CoordinateRefusal({{"x", -1, Axis::X}}, 1),
              std::optional<std::string>(
                  "\"x\" must be from 0 to 65535 on this module, not -1; nothing was sent"));
    EXPECT_EQ(CoordinateRefusal({{"y", 65535, Axis::Y}}, 1), std::nullopt);
}

TEST(Color, ToDevice) {
    EXPECT_EQ(ColorToRgb565({255, 0, 0}), 0xF800);
    EXPECT_EQ(ColorToRgb565({255, 255, 255}), 0xFFFF);
    // The smallest value that survives in each channel: 8 >> 3, 4 >> 2 and 8 >> 3 are all 1,
    // giving 0x0800 + 0x0020 + 0x0001. One less in each channel gives black.
    EXPECT_EQ(ColorToRgb565({8, 4, 8}), 0x0821);
    EXPECT_EQ(ColorToRgb565({7, 3, 7}), 0x0000);
}

// Five bits come back as at most 31 * 8 = 248 and six bits as 63 * 4 = 252, so white does not
// survive the round trip as 255.
TEST(Color, ToPcKeepsLowBitsClear) {
    EXPECT_EQ(Rgb565ToColor(0x001F), (PcColor{0, 0, 248}));
    EXPECT_EQ(Rgb565ToColor(0xFFFF), (PcColor{248, 252, 248}));
    EXPECT_EQ(Rgb565ToColor(ColorToRgb565({255, 255, 255})), (PcColor{248, 252, 248}));
}

TEST(Hex, Forms) {
    const ByteString twoBytes{0x06, 0x15};
    const ByteString oneByte{0x0A};
    EXPECT_EQ(HexOfBytes(twoBytes), "06 15");
    EXPECT_EQ(HexOfBytes(oneByte), "0A");
    EXPECT_EQ(HexOfBytes(ByteString{}), "");
}

TEST(ParamCursor, ReadsInOrderAndNeverPastTheEnd) {
    // Reading starts after the opcode byte. ReadText also consumes the terminating zero, which
    // leaves only 0x7F for ReadLong; the three absent bytes count as zero and set the overrun
    // flag.
    const ByteString command{'x', 0x01, 0x02, 0x03, 'h', 'i', 0x00, 0x7F};
    ParamCursor cursor(command);
    EXPECT_EQ(cursor.ReadWord(), 0x0102);
    EXPECT_EQ(cursor.ReadByte(), 0x03);
    EXPECT_EQ(cursor.ReadText(), "hi");
    EXPECT_FALSE(cursor.Overrun());
    EXPECT_EQ(cursor.ReadLong(), 0x7F000000u);
    EXPECT_TRUE(cursor.Overrun());
    EXPECT_EQ(cursor.Remaining(), 0u);
}

TEST(ParamCursor, TextWithoutTerminatorStopsAtTheEnd) {
    const ByteString command{'S', 'a', 'b'};
    ParamCursor cursor(command);
    // The text found so far is still returned; only Overrun tells that its terminator was absent.
    EXPECT_EQ(cursor.ReadText(), "ab");
    EXPECT_TRUE(cursor.Overrun());
}

// The same bytes under two classes: class 2 reads 0x0064 and 0x32, while class 0 takes 0x00 as x
// and 0x64 as y.
TEST(ParamCursor, CoordinatesByDeviceClass) {
    const ByteString command{'P', 0x00, 0x64, 0x32};
    ParamCursor cls2(command);
    EXPECT_EQ(cls2.ReadX(2), 100);
    EXPECT_EQ(cls2.ReadY(2), 50);
    ParamCursor cls0(command);
    EXPECT_EQ(cls0.ReadX(0), 0);
    EXPECT_EQ(cls0.ReadY(0), 100);
}

} // namespace
} // namespace q7
