/*
 * Checks the bytes of the raw memory card commands and the rules that refuse a command before it
 * is sent. The table cases compare a finished command with its expected hex text. The tests after
 * it look at what one line of hex can't show: padding to a full sector, refusals with their
 * message, values too wide for a field, and the sector count of a pixel block. No engine or port
 * takes part, so a failure here points at a builder and not at the transfer.
 */
#include "card/RawCardCommands.h"
#include "../commands/BytesCase.h"
#include "card/ScreenTransfers.h"
#include "sim/SimPanel.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

using q7test::BytesCase;
using q7test::BytesCaseTest;

// Parentheses pick the constructor for n copies of b; braces would ask for a list of two bytes.
ByteString Repeated(std::size_t n, Byte b) {
    return ByteString(n, b);
}

// Drops the messages, so a builder that returns a BuiltCommand fits the same table as one that
// returns plain bytes.
CommandBytes Sent(const BuiltCommand& built) {
    return built.bytes;
}

// Sets only the two switches that choose the layout. The other fields keep the panel's defaults,
// and the expected bytes pin those too: 46 32 is 70 x 50, and 02 5F is 607.
PlayVideoPanel Video(bool v2, bool dma) {
    PlayVideoPanel p;
    p.v2Images = v2;
    p.dma = dma;
    return p;
}

// The cases carry bytes that are already built, so this body only compares. Another TEST_P on the
// same fixture would run with these cases as well.
TEST_P(BytesCaseTest, RawCardCommand) {
    EXPECT_EQ(HexOfBytes(GetParam().actual), GetParam().expectedHex);
}

// Class 0 sends each coordinate and size as one byte, class 1 as two with the high byte first: a
// width of 50 is 32 in one layout and 00 32 in the other. The sector number takes three bytes in
// both.
INSTANTIATE_TEST_SUITE_P(
    RawSD, BytesCaseTest,
    testing::Values(
        BytesCase{"SetAddress", BuildSetAddress(1, 2), "40 41 00 01 00 02"},
        BytesCase{"ReadByte", BuildReadByte(), "40 72"},
        BytesCase{"WriteByte", Sent(BuildWriteByte("z")), "40 77 7A"},
        BytesCase{"Execute", BuildExecuteProgram(0, 0x1234), "40 50 00 00 12 34"},
        BytesCase{"DisplayObject", BuildDisplayObject(1, 1000), "40 4F 00 01 03 E8"},
        BytesCase{"CopyScrToMcClass0", BuildCopyScreenToCard({}, 0), "40 43 00 00 32 14 00 00 00"},
        BytesCase{"CopyScrToMcClass1", BuildCopyScreenToCard({}, 1),
                  "40 43 00 00 00 00 00 32 00 14 00 00 00"},
        BytesCase{"CopyMcToScrLong", BuildCopyCardToScreen({}, 0), "40 49 00 28 32 14 10 00 00 00"},
        BytesCase{"CopyMcToScrShort",
                  BuildCopyCardToScreen({.x = 0, .y = 40, .w = 50, .h = 20, .v2Images = true}, 0),
                  "40 49 00 28 00 00 00"},
        BytesCase{"PlayVideoLong", BuildPlayVideo(Video(false, false), 0),
                  "40 56 00 00 46 32 10 0A 02 5F 00 10 00"},
        BytesCase{"PlayVideoShort", BuildPlayVideo(Video(true, false), 0),
                  "40 56 00 00 0A 00 10 00"},
        // "DMA" keeps the long layout whatever "V2 Images" says.
        BytesCase{"DmaAlwaysLong", BuildPlayVideo(Video(true, true), 0),
                  "40 4D 00 00 46 32 10 0A 02 5F 00 10 00"}),
    q7test::CaseName);

// A sector command is 5 bytes of header plus 512 of data, 517 in all. Ten data bytes therefore
// leave 502 to fill with 0xFF.
TEST(RawCardCommands, WriteSectorPadsWithFfAndRefusesMoreThanASector) {
    const ByteString ten = Repeated(10, 0x41);
    const BuiltCommand small = BuildWriteSector(0, 0, ten);
    ASSERT_EQ(small.bytes.size(), 517u);
    EXPECT_EQ(HexOfBytes(std::span(small.bytes).first(5)), "40 57 00 00 00");
    EXPECT_EQ(ByteString(small.bytes.begin() + 5, small.bytes.begin() + 15), ten);
    EXPECT_EQ(ByteString(small.bytes.begin() + 15, small.bytes.end()), Repeated(502, 0xFF));

    // No data still gives a full sector of 0xFF; unlike the single byte command, emptiness is not
    // refused here.
    const BuiltCommand empty = BuildWriteSector(0, 0, {});
    EXPECT_EQ(ByteString(empty.bytes.begin() + 5, empty.bytes.end()), Repeated(512, 0xFF));

    const BuiltCommand tooLong = BuildWriteSector(0, 0, Repeated(513, 0));
    EXPECT_FALSE(tooLong.Sends());
    EXPECT_EQ(tooLong.messages, std::vector<std::string>{std::string(kSectorFileTooLong)});
}

// An empty field would send "@w" alone, and the module would write the next command's
// first byte to the card.
TEST(RawCardCommands, WriteByteRefusesAnEmptyField) {
    const BuiltCommand built = BuildWriteByte("");
    EXPECT_FALSE(built.Sends());
    ASSERT_EQ(built.messages.size(), 1u);
}

// A header that does not fit its field would be cut while every pixel still follows.
TEST(RawCardCommands, SizesThatDoNotFitTheirFieldsAreRefused) {
    // refusal is what CheckFields returned when the table was built: no value means that the sizes
    // fit.
    struct Case {
        const char* label;
        std::optional<std::string> refusal;
        bool refused;
    };
    // One byte ends at 255, so 320, 300 and 400 need a two-byte field. The wider class doesn't
    // help everywhere: a video height of 400 is refused even on class 4.
    const Case cases[] = {
        {"copyScrHeight320Class0", CheckFields(CopyScreenToCardPanel{.h = 320}, 0), true},
        {"copyScrHeight320Class1", CheckFields(CopyScreenToCardPanel{.h = 320}, 1), false},
        {"copyMcWidth300Class0", CheckFields(CopyCardToScreenPanel{.w = 300}, 0), true},
        {"copyMcWidth300Class2", CheckFields(CopyCardToScreenPanel{.w = 300}, 2), false},
        // The short layout carries no size.
        {"copyMcShortIgnoresSize",
         CheckFields(CopyCardToScreenPanel{.w = 300, .v2Images = true}, 0), false},
        {"videoPosY300Class0", CheckFields(PlayVideoPanel{.y = 300}, 0), true},
        {"videoHeight400Class4", CheckFields(PlayVideoPanel{.h = 400}, 4), true},
        {"dmaHeight400EvenWithV2",
         CheckFields(PlayVideoPanel{.h = 400, .v2Images = true, .dma = true}, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.refusal.has_value(), c.refused) << c.label;
}

// The line shows the character and its hex value. 0x0D can't be printed and becomes a question
// mark; 0xE9 comes out as its two UTF-8 bytes, C3 A9.
TEST(RawCardCommands, ReadByteLine) {
    EXPECT_EQ(ReadByteLine({0x41}), "A(41hex)");
    EXPECT_EQ(ReadByteLine({0x0D}), "?(0Dhex)");
    EXPECT_EQ(ReadByteLine({}), "<No response>");
    EXPECT_EQ(ReadByteLine({0xE9}), "\xC3\xA9(E9hex)");
}

// Six header bytes, then two bytes per pixel. Pixel 1 is red, so the third and fourth data bytes
// are F8 00 after the black pixel 0.
TEST(ScreenImage, TheWholePanelAsOneImageCommand) {
    SimPanel panel;
    panel.SetSize(128, 128);
    panel.MutablePixels()[1] = PcColor{255, 0, 0};
    const BuiltCommand built = BuildScreenImage(panel, 0);
    ASSERT_EQ(built.bytes.size(), 6u + 128 * 128 * 2);
    EXPECT_EQ(HexOfBytes(std::span(built.bytes).first(6)), "49 00 00 80 80 10");
    EXPECT_EQ(HexOfBytes(std::span(built.bytes).subspan(6, 4)), "00 00 F8 00");

    // A width of 320 exceeds the one-byte field of class 0 but fits class 1.
    SimPanel wide;
    wide.SetSize(320, 240);
    EXPECT_FALSE(BuildScreenImage(wide, 0).Sends());
    EXPECT_TRUE(BuildScreenImage(wide, 1).Sends());
}

// Two bytes per pixel, rounded up to whole sectors: 10 x 3 is 60 bytes and takes one sector, 320 x
// 240 is 153600 bytes and takes exactly 300.
TEST(ScreenImage, SectorsForABlock) {
    EXPECT_EQ(SectorsFor(128, 128), 64);
    EXPECT_EQ(SectorsFor(10, 3), 1);
    EXPECT_EQ(SectorsFor(320, 240), 300);
    EXPECT_EQ(SectorsFor(16, 16, 4), 4);
    // 64 bits: 500 x 500 x 65535 frames.
    EXPECT_EQ(SectorsFor(500, 500, 65535), (500LL * 500 * 65535 * 2 + 511) / 512);
    // Rounding up must not turn an empty block into one sector.
    EXPECT_EQ(SectorsFor(0, 10), 0);
}

} // namespace
} // namespace q7
