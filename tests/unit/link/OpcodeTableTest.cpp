#include "link/OpcodeTable.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

struct RowCase {
    const char* label;
    ByteString command;
    std::string_view name;
    long replyLength;
    int timeoutMs;
};

class OpcodeRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(OpcodeRows, LookUp) {
    const RowCase& c = GetParam();
    const OpcodeEntry e = LookupOpcode(c.command);
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.replyLength, c.replyLength);
    EXPECT_EQ(e.timeoutMs, c.timeoutMs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpcodeRows,
    ::testing::Values(
        RowCase{"circle", {'C', 0, 0, 8, 0, 0x1F}, "Circle", 1, 100},
        RowCase{"version", {'V'}, "Version", 5, 400},
        RowCase{"readPixel", {'R', 1, 2}, "Read Pixel", 2, 100},
        RowCase{"background", {'B', 0, 0}, "Set Background Color", 1, 4000},
        RowCase{"image", {'I'}, "Image", 1, 50000},
        RowCase{"getTouch", {'o', 4}, "Get Touch", 4, 500},
        RowCase{"controlKeepsBlank", {'Y', 1, 1}, "Control ", 1, 3000},
        RowCase{"controlFF", {'Y', 0xFF}, "Control ", 4, 3000},
        RowCase{"flashPage", {'X', 0x00}, "Flash control", 512, 1000},
        RowCase{"flashOther", {'X', 0x01}, "Flash control", 1, 1000},
        RowCase{"waitJoystick", {'j', 0x0F, 0x27, 0x10}, "Wait Joystick", 1, 10100},
        RowCase{"dollar", {'$', 'S'}, "Scroll Control", 1, 100},
        RowCase{"null", {0x00}, "Unknown Command", 10, 100},
        RowCase{"paren", {'('}, "Unknown Command", 10, 100},
        RowCase{"x13", {0x13}, "Unknown Command", 10, 100},
        RowCase{"lowerH", {'h'}, "Unknown Command", 10, 100},
        RowCase{"ctrlE", {0xC5}, "Unknown Command", 10, 100},
        RowCase{"delay", {0x07, 0, 100}, "Delay", 1, 100},
        RowCase{"exit", {0x0C}, "Exit MC Program", 1, 100},
        RowCase{"variable", {0x0D}, "Manipulate variable", 1, 100},
        RowCase{"readSector", {'@', 'R', 0, 0, 0}, "Read Sector", 512, 2000},
        RowCase{"dirFat", {'@', 'd'}, "Dir Fat", 100000000, 500},
        RowCase{"readCsd", {'@', 'D'}, "Read CSD", 16, 500},
        RowCase{"displayObject", {'@', 'O'}, "Display Object", 9, 100},
        RowCase{"playWav", {'@', 'l'}, "Play WAV", 1, 600000},
        RowCase{"extendedUnknown", {'@', 'z'}, "Unknown Extended command", 10, 100},
        RowCase{"extendedAlone", {'@'}, "Unknown Extended command", 10, 100}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(OpcodeTable, PcSideOpcodesAreExecutedOnThePc) {
    for (Byte op = 0x07; op <= 0x0C; ++op)
        EXPECT_TRUE(LookupOpcode(ByteString{op, 0, 0, 0, 0}).ExecutedOnPc()) << int(op);
    EXPECT_FALSE(LookupOpcode(ByteString{0x0D}).ExecutedOnPc());
    EXPECT_FALSE(LookupOpcode(ByteString{'E'}).ExecutedOnPc());
}

TEST(OpcodeTable, BytesWithoutARowAreUnknownCommands) {
    const ByteString unlisted = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x13, 0x14, '(', 'H',
                                 'K',  'M',  'd',  'f',  'h',  'k',  'l',  'm',  'q',  'x'};
    for (Byte op : unlisted) {
        const OpcodeEntry e = LookupOpcode(ByteString{op, 0, 0, 0, 0});
        EXPECT_EQ(e.name, "Unknown Command") << int(op);
        EXPECT_EQ(e.replyLength, 10) << int(op);
        EXPECT_EQ(e.timeoutMs, 100) << int(op);
        EXPECT_FALSE(e.ExecutedOnPc()) << int(op);
    }
}

TEST(OpcodeTable, ShortCommandsReadMissingBytesAsZero) {
    EXPECT_EQ(LookupOpcode(ByteString{'X'}).replyLength, 512);
    EXPECT_EQ(LookupOpcode(ByteString{'j'}).timeoutMs, 100);
}

} // namespace
} // namespace q7
