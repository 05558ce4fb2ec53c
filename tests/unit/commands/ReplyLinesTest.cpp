/*
 * Feeds raw reply bytes to the line builders and compares their text; for touch and pixel replies,
 * an empty reply, one of the right length and one of a wrong length, dumped in hex, take different
 * forms.
 */
#include "commands/ReplyLines.h"

#include <gtest/gtest.h>

namespace {

using namespace q7;
using B = ByteString;

TEST(ReplyLines, Touch) {
    EXPECT_EQ(TouchReplyLine(B{}), "<No response>");
    EXPECT_EQ(TouchReplyLine(B{0x00, 0x0C, 0x00, 0xC8}), "12 x 200");
    // Each pair is read high byte first and unsigned: 0x012C gives 300, and 0xFFFF gives 65535
    // rather than -1.
    EXPECT_EQ(TouchReplyLine(B{0x01, 0x2C, 0xFF, 0xFF}), "300 x 65535");
    EXPECT_EQ(TouchReplyLine(B{0x15}), "Unexpected response <15>");
    EXPECT_EQ(TouchReplyLine(B{0x00, 0x0C, 0x00}), "Unexpected response <00 0C 00>");
}

TEST(ReplyLines, ReadPixel) {
    EXPECT_EQ(ReadPixelReplyLine(B{0xF8, 0x1F}), "F8,1F");
    EXPECT_EQ(ReadPixelReplyLine(B{0x00, 0x0A}), "00,0A");
    EXPECT_EQ(ReadPixelReplyLine(B{}), "<No response>");
    EXPECT_EQ(ReadPixelReplyLine(B{0x15}), "Unexpected response <15>");
}

TEST(ReplyLines, PointerCoordinates) {
    EXPECT_EQ(PointerCoordinatesLine(B{0x01, 0x2C, 0x40}), "01,2C,40");
    EXPECT_EQ(PointerCoordinatesLine(B{0x01, 0x2C}), "Length= 2 Incorrect");
    EXPECT_EQ(PointerCoordinatesLine(B{}), "Length= 0 Incorrect");
}

TEST(ReplyLines, BusLabel) {
    EXPECT_EQ(BusByteLabel(0x00), "0x00");
    EXPECT_EQ(BusByteLabel(0x81), "0x81");
    EXPECT_EQ(BusByteLabel(0xAB), "0xab");
}

} // namespace
