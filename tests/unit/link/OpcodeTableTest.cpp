#include "protocol/OpcodeTable.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

// The rows as the tool must behave: log name, reply length, time-out and what runs on
// the PC before the command goes out. Written out here on purpose, not derived from
// the table in the code, so that a slip in either shows.
struct RowCase {
    ByteString command;
    std::string_view name;
    long replyLength;
    int timeoutMs;
    PcAction action;
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

using A = PcAction;

const RowCase kRows[] = {
    // Script opcodes, carried out on the PC and never sent (their reply length is
    // never waited for).
    {{0x07, 0x00, 0x64}, "Delay", 1, 100, A::ScriptDelay},
    {{0x08, 0x05}, "Set counter", 1, 100, A::ScriptSetCounter},
    {{0x09}, "Decrement counter", 1, 100, A::ScriptDecrement},
    {{0x0A, 0, 0, 0, 1}, "Goto if Not 0", 1, 100, A::ScriptGotoIfNot0},
    {{0x0B, 0, 0, 0, 1}, "Goto", 1, 100, A::ScriptGoto},
    {{0x0C}, "Exit MC Program", 1, 100, A::ScriptExit},
    // Variable commands go to the module; our choice: one reply byte ends the wait.
    {{0x0D}, "Manipulate variable", 1, 100, A::None},
    {{0x0E}, "Conditional Goto", 1, 100, A::None},
    {{0x0F}, "Trace On", 1, 100, A::None},
    {{0x10}, "Trace Off", 1, 100, A::None},
    {{0x11}, "Read RAW variable", 1, 100, A::None},
    {{0x12}, "Write RAW variable", 1, 100, A::None},
    {{'$', 'S'}, "Scroll Control", 1, 100, A::None},
    {{'$'}, "Scroll Control", 1, 100, A::None},
    // "$C" answers with the three bytes of the floating coordinates.
    {{'$', 'C'}, "Scroll Control", 3, 100, A::None},
    {{'A'}, "Add Bitmapped Character", 1, 500, A::Simulate},
    {{'B', 0, 0}, "Set Background Color", 1, 4000, A::Simulate},
    {{'C', 0, 0, 8, 0, 0x1F}, "Circle", 1, 100, A::Simulate},
    {{'D'}, "Display Bitmapped Character", 1, 100, A::Simulate},
    {{'E'}, "Erase Screen", 1, 100, A::Simulate},
    {{'F', 2}, "Set Font Size", 1, 100, A::Simulate},
    {{'G'}, "Draw Triangle", 1, 100, A::Simulate},
    {{'I'}, "Image", 1, 50000, A::Simulate},
    {{'J'}, "Get Joystick", 1, 500000, A::MessageJoystick},
    {{'L'}, "Draw Line", 1, 100, A::Simulate},
    {{'N'}, "Sound Note", 1, 500000, A::Simulate},
    {{'O', 1}, "Opaque / Transparent Text", 1, 100, A::Simulate},
    {{'P'}, "Put Pixel", 1, 100, A::Simulate},
    {{'Q'}, "Set Baud", 1, 100, A::None},
    {{'R', 1, 2}, "Read Pixel", 2, 100, A::Simulate},
    {{'S'}, "Unformatted String", 1, 800, A::Simulate},
    {{'T'}, "Formatted Char", 1, 100, A::Simulate},
    {{'U'}, "Autobaud", 1, 500, A::AutobaudReply},
    {{'V'}, "Version", 5, 400, A::Simulate},
    {{'W'}, "Write Bus", 1, 100, A::None},
    {{'X', 0x00}, "Flash control", 512, 1000, A::None},
    {{'X', 0x01}, "Flash control", 1, 1000, A::None},
    {{'X', 0xFF}, "Flash control", 1, 1000, A::None},
    {{'Y', 0xFF}, "Control ", 4, 3000, A::None},
    {{'Y', 0x01, 0x01}, "Control ", 1, 3000, A::None},
    {{'Z'}, "Sleep", 1, 100, A::None},
    {{'a'}, "Read Bus", 1, 100, A::None},
    {{'b'}, "Text Button", 1, 100, A::Simulate},
    {{'c'}, "Block Copy + Paste", 1, 2000, A::Simulate},
    {{'e'}, "Draw Ellipse", 1, 100, A::Simulate},
    {{'g'}, "Draw Polygon", 1, 100, A::Simulate},
    {{'i'}, "Read Pin", 1, 100, A::None},
    // The wait-time word (third and fourth bytes, high first) plus 100 ms.
    {{'j', 0x0F, 0x27, 0x10}, "Wait Joystick", 1, 10100, A::MessageJoystick},
    {{'j', 0x0F, 0x00, 0x00}, "Wait Joystick", 1, 100, A::MessageJoystick},
    {{'j', 0x0F, 0xFF, 0xFF}, "Wait Joystick", 1, 65635, A::MessageJoystick},
    {{'n'}, "Play Tune", 1, 500000, A::Simulate},
    {{'o', 4}, "Get Touch", 4, 500, A::MessageTouch},
    {{'p', 0}, "Set Pen Style", 1, 100, A::Simulate},
    {{'r'}, "Draw Rectangle", 1, 100, A::Simulate},
    {{'s'}, "Formatted String", 1, 400, A::Simulate},
    {{'t'}, "Unformatted Char", 1, 100, A::Simulate},
    {{'u'}, "Detect Region", 1, 100, A::MessageTouch},
    {{'v'}, "Volume", 1, 100, A::None},
    {{'w'}, "Wait for Touch", 1, 100, A::MessageTouch},
    {{'y'}, "Write Pin", 1, 100, A::None},
    {{'z'}, "Get Status", 1, 100, A::None},
    // Looked up by the byte as the caller built it: Ctrl + "E" has no row.
    {{0xC5}, "Unknown Command", 10, 100, A::None},
    {{0x00}, "Unknown Command", 10, 100, A::None},
    // The extended table, by the second byte.
    {{'@', 'A'}, "Set Address", 1, 100, A::None},
    {{'@', 'C'}, "Copy screen to Memory Card", 1, 10000, A::None},
    {{'@', 'D'}, "Read CSD", 16, 500, A::None},
    {{'@', 'I'}, "Copy Memory card to screen", 1, 500, A::Simulate},
    {{'@', 'M'}, "Play Video", 1, 500000, A::Simulate},
    {{'@', 'O'}, "Display Object", 9, 100, A::Simulate},
    {{'@', 'P'}, "Execute Program", 1, 100, A::None},
    {{'@', 'R', 0, 0, 0}, "Read Sector", 512, 2000, A::None},
    {{'@', 'V'}, "Play Video", 1, 500000, A::Simulate},
    {{'@', 'W'}, "Write Sector", 1, 5000, A::None},
    {{'@', 'a'}, "Receive file FAT", 4, 100, A::None},
    {{'@', 'c'}, "Copy screen to Memory Card Fat", 1, 10000, A::None},
    // Never reached: the wait always runs to the time-out.
    {{'@', 'd'}, "Dir Fat", 100000000, 500, A::None},
    {{'@', 'e'}, "Erase Fat", 1, 100, A::None},
    {{'@', 'i'}, "Init uSD", 1, 5000, A::None},
    {{'@', 'l'}, "Play WAV", 1, 600000, A::None},
    {{'@', 'm'}, "Display Image Icon Fat", 1, 5000, A::None},
    {{'@', 'p'}, "Run Program from MC Fat", 1, 100, A::None},
    {{'@', 'r'}, "Read Byte", 1, 100, A::None},
    {{'@', 't'}, "Write file FAT", 1, 100, A::None},
    {{'@', 'w'}, "Write Byte", 1, 5000, A::None},
    {{'@', 'z'}, "Unknown Extended command", 10, 100, A::None},
    {{'@', 'E'}, "Unknown Extended command", 10, 100, A::None},
    {{'@'}, "Unknown Extended command", 10, 100, A::None},
};

class OpcodeRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(OpcodeRows, LookUp) {
    const RowCase& c = GetParam();
    const OpcodeEntry e = LookupOpcode(c.command);
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.replyLength, c.replyLength);
    EXPECT_EQ(e.timeoutMs, c.timeoutMs);
    EXPECT_EQ(e.action, c.action);
}

// Test names from the command bytes, e.g. "x40_52_00_00_00".
std::string RowName(const ::testing::TestParamInfo<RowCase>& info) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string name = "x";
    for (Byte b : info.param.command) {
        if (name.size() > 1)
            name += '_';
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, OpcodeRows, ::testing::ValuesIn(kRows), RowName);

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
