/*
 * Checks the bytes that the command builders produce and the inputs they refuse. Most tests are
 * tables that pair a built command with its expected bytes and report the row's label on a
 * mismatch. The format code list is checked both by name and by position, because the builder for
 * formatted variables takes a position in it. The CSV tests build on the word splitting tested
 * before them: each word of a parameter list becomes one byte of the command.
 */
#include "script/ScriptCommands.h"
#include "link/Color.h"
#include "script/FormatCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace q7 {
namespace {

// The command is built while the table is initialised, so each row holds finished bytes and the
// loop only compares.
struct BytesCase {
    const char* label;
    CommandBytes built;
    ByteString expected;
};

TEST(ScriptCommandBuilders, BytesAsTheModuleReadsThem) {
    const Rgb565 white = ColorToRgb565({255, 255, 255});
    // Words go out high byte first: 100 is 00 64. Operators share a byte with the variable,
    // operator in the high half: NotEqual on variable 1 is 0x51, Sub32 on variable 3 is 0x43. A
    // formatted variable without a format sends 0x10 plus its number, so 15 gives 0x1F. When a
    // string command has a text, the source number is ignored; with an empty text the low byte of
    // the number is sent instead, 0x1FF as FF.
    const BytesCase cases[] = {
        {"delay 100", BuildDelay(100), {0x07, 0x00, 0x64}},
        {"delay 65536 keeps the low word", BuildDelay(65536), {0x07, 0x00, 0x00}},
        {"set counter 300 keeps the low byte", BuildSetCounter(300), {0x08, 0x2C}},
        {"decrement", BuildDecrementCounter(), {0x09}},
        {"go if not 0 to 0:8", BuildGotoIfNot0(0, 8), {0x0A, 0x00, 0x00, 0x00, 0x08}},
        {"goto 1:2", BuildGoto(1, 2), {0x0B, 0x00, 0x01, 0x00, 0x02}},
        {"exit", BuildExit(), {0x0C}},
        {"cond goto var 1 <> 5 to 0:8",
         BuildConditionalGoto(1, CompareOp::NotEqual, 5, 0, 8),
         {0x0E, 0x51, 0x00, 0x05, 0x00, 0x00, 0x00, 0x08}},
        {"trace on", BuildTraceOn(), {0x0F}},
        {"trace off", BuildTraceOff(), {0x10}},
        {"manipulate var 3 Sub 32",
         BuildManipulateVariable(3, VariableOp::Sub32, 0x1234),
         {0x0D, 0x43, 0x12, 0x34}},
        {"manipulate var 15 Or",
         BuildManipulateVariable(15, VariableOp::Or, 65535),
         {0x0D, 0xFF, 0xFF, 0xFF}},
        {"string append text AB",
         BuildManipulateString(StringOp::Append, 2, 7, "AB"),
         {0x15, 0x03, 0x02, 0x41, 0x42, 0x00}},
        {"string append from source 7",
         BuildManipulateString(StringOp::Append, 2, 7, ""),
         {0x15, 0x03, 0x02, 0x07, 0x00}},
        {"string source keeps the low byte",
         BuildManipulateString(StringOp::Copy, 1, 0x1FF, ""),
         {0x15, 0x02, 0x01, 0xFF, 0x00}},
        {"read variable 1 from 1:0",
         BuildReadVariable(1, 1, 0),
         {0x11, 0x01, 0x00, 0x01, 0x00, 0x00}},
        {"write variable 4 to 0:65535",
         BuildWriteVariable(4, 0, 65535),
         {0x12, 0x04, 0x00, 0x00, 0xFF, 0xFF}},
        {"formatted variable defaults",
         BuildFormattedVariable(0, 0, 0, white, 1),
         {0x73, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x11, 0x00}},
        {"formatted variable at 3,4 font 2 red var 15",
         BuildFormattedVariable(3, 4, 2, ColorToRgb565({255, 0, 0}), 15),
         {0x73, 0x03, 0x04, 0x02, 0xF8, 0x00, 0x1F, 0x00}},
    };
    for (const BytesCase& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.label << ": " << HexOfBytes(c.built);
}

TEST(ScriptCommandBuilders, FormattedVariableWithFormat) {
    const Rgb565 white = 0xFFFF;
    // Position 37 is DEC3 with code 0x300A. It is sent low byte first, 0A 30, unlike the words of
    // the other commands, and the variable byte is then a plain 01 without the 0x10.
    const auto dec3 = BuildFormattedVariableWithFormat(0, 0, 0, white, 1, 37);
    ASSERT_FALSE(dec3.Refused());
    EXPECT_EQ(dec3.bytes, (ByteString{0x73, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x0A, 0x30, 0x00}));

    // No selection, -1 and 80 are treated alike. 80 is the first position past the end of the
    // list, whose last entry is 79.
    for (const std::optional<int> none :
         {std::optional<int>{}, std::optional<int>{-1}, std::optional<int>{80}}) {
        const auto refused = BuildFormattedVariableWithFormat(0, 0, 0, white, 1, none);
        EXPECT_EQ(refused.refusal, "Please select a format first");
        EXPECT_TRUE(refused.bytes.empty());
    }
}

TEST(FormatCodeList, EightyEntriesInListOrderWithTheirCodes) {
    const auto list = FormatCodes();
    ASSERT_EQ(list.size(), 80u);
    struct Case {
        std::string_view name;
        std::uint16_t code;
    };
    // Both ends of every family, and the entries with irregular codes.
    const Case cases[] = {
        {"BIN", 0xFF02},    {"BIN1", 0x1002},    {"BIN15", 0xF002},  {"BIN16", 0xFF02},
        {"BINZ", 0xFF22},   {"BIN1Z", 0x1022},   {"BIN16Z", 0xFF22}, {"DEC", 0x500A},
        {"DEC1", 0x100A},   {"DEC3", 0x300A},    {"DEC5", 0x500A},   {"DECZB", 0x510A},
        {"DEC1ZB", 0x110A}, {"DEC5ZB", 0x510A},  {"DECZ", 0x502A},   {"DEC2Z", 0x202A},
        {"UDEC", 0x504A},   {"UDEC5", 0x504A},   {"UDECZ", 0x506A},  {"UDEC1Z", 0x106A},
        {"UDECZB", 0x516A}, {"UDEC4ZB", 0x416A}, {"HEX", 0x4030},    {"HEX4", 0x4030},
        {"HEXZ", 0x4010},   {"HEX1Z", 0x1010},   {"HEX4Z", 0x4010},
    };
    // Each entry is found by name and its position then passed to FormatCode, so the list and the
    // lookup by position cannot drift apart. In the DEC codes the top digit is the number of
    // places: DEC1 is 0x100A, DEC3 is 0x300A, and plain DEC equals DEC5.
    for (const Case& c : cases) {
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const FormatEntry& e) { return e.name == c.name; });
        // This must stop the test, because the next line dereferences the iterator.
        ASSERT_NE(it, list.end()) << c.name;
        EXPECT_EQ(it->code, c.code) << c.name;
        EXPECT_EQ(FormatCode(static_cast<int>(it - list.begin())), c.code) << c.name;
    }
    const std::string_view order[] = {"BIN",  "BIN1",  "BIN16", "BINZ",   "BIN1Z",  "BIN16Z",
                                      "DEC",  "DEC5",  "DECZB", "DEC5ZB", "DECZ",   "DEC5Z",
                                      "UDEC", "UDEC5", "UDECZ", "UDEC5Z", "UDECZB", "UDEC5ZB",
                                      "HEX",  "HEX4",  "HEXZ",  "HEX4Z"};
    // Runs parallel to order, so both arrays need the same length. The values are the first and
    // last positions of the families, with BIN1 and BIN1Z added: BIN fills 0 to 16, DEC 34 to 39
    // and HEX 70 to 74.
    const int index[] = {0,  1,  16, 17, 18, 33, 34, 39, 40, 45, 46,
                         51, 52, 57, 58, 63, 64, 69, 70, 74, 75, 79};
    for (std::size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(list[static_cast<std::size_t>(index[i])].name, order[i]);
    EXPECT_EQ(FormatCode(80), std::nullopt);
}

TEST(Getstrings, SplitsAtBlanksAfterTrimming) {
    using Words = std::vector<std::string>;
    const std::string longGap = "1" + std::string(1200, ' ') + "2";
    // An empty or blank text gives one empty word rather than no words. The CSV builders then
    // refuse that word as a bad parameter.
    const struct {
        std::string text;
        Words words;
    } cases[] = {
        {"S1 x1 x2", {"S1", "x1", "x2"}},
        {"  \t S1   x1 \r\n", {"S1", "x1"}},
        {"", {""}},
        {"   ", {""}},
        {"one", {"one"}},
        // A long run of blanks does not swallow the words after it.
        {longGap, {"1", "2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getstrings(c.text), c.words) << '"' << c.text << '"';
}

TEST(CsvCommands, DefaultsOfBothPanels) {
    // After the opcode come the mode, the delimiter 0x2C and the word count 3. A string variable
    // is 0x80 plus its number and an x variable 0x40 plus its number, so "S1 x1 x2" becomes 81 41
    // 42. The file name and a zero end the command.
    const auto read = BuildReadCsv("S1 x1 x2", CsvReadMode::Next, false, ",", "abcd");
    ASSERT_FALSE(read.Refused());
    EXPECT_EQ(read.bytes,
              (ByteString{0x13, 0x00, 0x2C, 0x03, 0x81, 0x41, 0x42, 0x61, 0x62, 0x63, 0x64, 0x00}));
    // Plain numbers are sent as they are, and S and s mean the same: S2 is 0x82 and s3 is 0x83.
    // Append sets 0x80 in the mode byte.
    const auto write =
        BuildWriteCsv("S1 S2 1 2 s3 s4 s5", CsvWriteMode::Append, false, ",", "abcd");
    ASSERT_FALSE(write.Refused());
    EXPECT_EQ(write.bytes, (ByteString{0x14, 0x80, 0x2C, 0x07, 0x81, 0x82, 0x01, 0x02, 0x83, 0x84,
                                       0x85, 0x61, 0x62, 0x63, 0x64, 0x00}));
}

TEST(CsvCommands, ModeBytes) {
    // Closing adds 0x10 to the mode when reading: Last is 0x40 and becomes 0x50.
    const struct {
        CsvReadMode mode;
        bool close;
        Byte byte;
    } reads[] = {{CsvReadMode::First, false, 0x20}, {CsvReadMode::Previous, false, 0x80},
                 {CsvReadMode::Next, false, 0x00},  {CsvReadMode::Last, false, 0x40},
                 {CsvReadMode::Last, true, 0x50},   {CsvReadMode::Next, true, 0x10}};
    // at() throws if the builder refused and left the bytes empty, where [] would read outside
    // them.
    for (const auto& c : reads)
        EXPECT_EQ(BuildReadCsv("1", c.mode, c.close, ";", "f").bytes.at(1), c.byte);
    // Closing adds 0x40 when writing, not 0x10 as when reading, so Append with close is 0xC0.
    const struct {
        CsvWriteMode mode;
        bool close;
        Byte byte;
    } writes[] = {{CsvWriteMode::New, false, 0x00},
                  {CsvWriteMode::Append, false, 0x80},
                  {CsvWriteMode::New, true, 0x40},
                  {CsvWriteMode::Append, true, 0xC0}};
    for (const auto& c : writes)
        EXPECT_EQ(BuildWriteCsv("1", c.mode, c.close, ";", "f").bytes.at(1), c.byte);
    EXPECT_EQ(BuildReadCsv("1", CsvReadMode::Next, false, ";", "f").bytes.at(2), ';');
}

TEST(CsvCommands, RefusedLists) {
    // One word over the limit. The words are valid in themselves, so only the count can cause the
    // refusal.
    std::string thirtyOne;
    for (int i = 0; i < 31; ++i)
        thirtyOne += "s1 ";
    // Exactly at the limit, with 15 as the highest number accepted. The blank at the end is
    // trimmed and does not count as a further word.
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += "15 ";
    const std::string_view parameterError = "Error in parameter list";
    const struct {
        const char* label;
        CommandOrRefusal result;
        std::string_view refusal;
    } cases[] = {
        {"16 is out of range", BuildReadCsv("1 16", CsvReadMode::Next, false, ",", "f"),
         parameterError},
        {"0 is out of range", BuildReadCsv("0", CsvReadMode::Next, false, ",", "f"),
         parameterError},
        {"x only for reading", BuildWriteCsv("S1 x1", CsvWriteMode::New, false, ",", "f"),
         parameterError},
        {"not a number", BuildReadCsv("S1 abc", CsvReadMode::Next, false, ",", "f"),
         parameterError},
        {"sign is not a digit", BuildReadCsv("+1", CsvReadMode::Next, false, ",", "f"),
         parameterError},
        {"bare s", BuildReadCsv("s", CsvReadMode::Next, false, ",", "f"), parameterError},
        {"empty list", BuildWriteCsv("  ", CsvWriteMode::New, false, ",", "f"), parameterError},
        {"31 words", BuildWriteCsv(thirtyOne, CsvWriteMode::New, false, ",", "f"),
         "Maximum of 30 variables allowed"},
        {"30 words pass", BuildWriteCsv(thirty, CsvWriteMode::New, false, ",", "f"), ""},
        {"empty delimiter", BuildReadCsv("1", CsvReadMode::Next, false, "", "f"),
         "Please enter a delimiter character"},
    };
    // A result carries either bytes or a refusal, never both and never neither.
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.refusal, c.refusal) << c.label;
        EXPECT_EQ(c.result.bytes.empty(), !c.refusal.empty()) << c.label;
    }
    // 0x40 + 15 is 0x4F, a leading zero in "s02" is accepted, and an empty file name leaves only
    // its terminating zero.
    EXPECT_EQ(BuildReadCsv("X15 s02", CsvReadMode::Next, false, ",", "").bytes,
              (ByteString{0x13, 0x00, 0x2C, 0x02, 0x4F, 0x82, 0x00}));
}

} // namespace
} // namespace q7
