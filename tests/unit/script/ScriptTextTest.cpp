// Script objects as text: the listing shows what a run would cut, the assembler builds the
// same bytes from it, and a text with mistakes says where and what was expected.
#include "protocol/CommandLength.h"
#include "q7test/ListingRoundTrip.h"
#include "script/CommandLayout.h"
#include "script/ScriptAssembler.h"
#include "script/ScriptListing.h"

#include <gtest/gtest.h>

#include <random>

namespace q7 {
namespace {

// The goto carries its target as a four-byte address, high byte first: 00 00 00 02 names address
// 2, where the decrement starts after the two bytes of 08 03. That target is why the listing puts
// a label line L2 before address 2 and prints to=L2 instead of a number. The whole text is
// compared, so a change in column spacing or in a command's title fails here too.
TEST(ScriptListing, CounterLoopWithItsLabel) {
    // Set the counter to 3, decrement, go back to the decrement while not 0, exit.
    const ByteString script{0x08, 0x03, 0x09, 0x0A, 0x00, 0x00, 0x00, 0x02, 0x0C};
    const ScriptListing listing = ListScript(script, 0);
    EXPECT_EQ(ListingText(listing),
              "; Q7 Trellon script, 9 bytes; addresses in decimal\n"
              ".class 0\n"
              "     0  0x08 value=3                        ; Set counter: 08 03\n"
              "L2:\n"
              "     2  0x09                                ; Decrement counter: 09\n"
              "     3  0x0A to=L2                          ; Goto if Not 0: 0A 00 00 00 02\n"
              "     8  0x0C                                ; Exit MC Program: 0C\n");
    EXPECT_TRUE(listing.problem.empty());
    EXPECT_TRUE(q7test::ListsAndAssemblesBack(script, 0));
}

TEST(ScriptListing, FieldsOfADrawingCommandByDeviceClass) {
    // On class 0 each coordinate and the radius take one byte, so the command has six bytes: 0x40
    // is 64 and 0x20 is 32. The colour is a word on both classes tested here.
    const ByteString classZero{'C', 0x40, 0x40, 0x20, 0xF8, 0x00};
    EXPECT_NE(ListingText(ListScript(classZero, 0)).find("C x=64 y=64 r=32 color=#F800"),
              std::string::npos);
    // The same command on class 1 has nine bytes, because x, y and the radius are words with the
    // high byte first: 01 2C is 1 * 256 + 44 = 300. Listing these bytes with class 0 would take 01
    // as x and 2C as y, so the class given to ListScript has to match the one the script was built
    // for.
    const ByteString classOne{'C', 0x01, 0x2C, 0x00, 0x40, 0x00, 0x20, 0x07, 0xE0};
    EXPECT_NE(ListingText(ListScript(classOne, 1)).find("C x=300 y=64 r=32 color=#07E0"),
              std::string::npos);
    // The text holds the characters that cannot stand as they are between quotes. The quote and
    // the backslash get a backslash before them and the control byte 0x10 becomes \x10; the
    // closing 0x00 ends the field and is not shown.
    const ByteString text{'s', 1, 2, 0, 0xFF, 0xFF, 'a', '"', '\\', 0x10, 0x00};
    EXPECT_NE(ListingText(ListScript(text, 0)).find(R"(text="a\"\\\x10")"), std::string::npos);
}

TEST(ScriptListing, UnmeasurableCommandsLeaveTheRestAsRawBytes) {
    struct Case {
        const char* name;
        ByteString script;
        const char* problem;
        long rawFrom;
    };
    // Without a length there is no way to tell where the next command starts, so listing cannot
    // resume later in the script. In NoRule the E at address 0 is still listed and the raw part
    // starts at 1. In CtrlBit the E after 0xC5 stays raw although it could be measured alone. A
    // command that runs out of bytes, such as a C with one of its five parameter bytes, is raw
    // from its opcode and not from the point where the bytes end.
    const std::vector<Case> cases{
        {"NoRule", {'E', '@', 'M', 1, 2, 3}, "no length rule for @M at address 1", 1},
        {"CtrlBit", {0xC5, 'E'}, "no length rule for 0xC5 at address 0", 0},
        {"TextWithoutEnd", {'E', 's', 1, 2, 0, 0xFF, 0xFF, 'a'}, "ends inside the s command", 1},
        {"CutShort", {'C', 0x40}, "ends inside the C command at address 0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptListing listing = ListScript(c.script, 0);
        EXPECT_NE(listing.problem.find(c.problem), std::string::npos) << listing.problem;
        ASSERT_TRUE(listing.lines.back().raw);
        EXPECT_EQ(listing.lines.back().address, c.rawFrom);
        EXPECT_TRUE(q7test::ListsAndAssemblesBack(c.script, 0, false));
    }
}

// Writes random values into every field, small ones most of the time, so that counts and
// sizes stay modest.
class RandomFields : public FieldVisitor {
  public:
    RandomFields(std::mt19937& random, int cls, ByteString& out)
        : m_random(random), m_class(cls), m_out(out) {}
    // Appends one field to the output and returns its number, which the layout walk may need to
    // size a later field, as a count does. Text and blobs have no number and return 0.
    std::uint64_t Field(FieldKind kind, std::string_view, std::uint64_t blobBytes) override {
        if (kind == FieldKind::Text) {
            const int length = Pick(6);
            // Text bytes run from 1 to 255. A zero among them would end the text early, and the
            // rest would be read as the next fields or commands.
            for (int i = 0; i < length; ++i)
                m_out.push_back(static_cast<Byte>(1 + Pick(254)));
            m_out.push_back(0x00);
            return 0;
        }
        if (kind == FieldKind::Blob) {
            // Four random bytes used as a size could ask for gigabytes. Nothing is written in that
            // case; the flag makes Stopped() true for the walk, and RandomCommand then drops the
            // unfinished command.
            if (blobBytes > 4096) {
                m_tooBig = true;
                return 0;
            }
            for (std::uint64_t i = 0; i < blobBytes; ++i)
                m_out.push_back(static_cast<Byte>(Pick(255)));
            return 0;
        }
        const std::size_t width = FieldBytes(kind, m_class);
        std::uint64_t value = 0;
        // Pick(9) gives 0 to 9, so seven times in ten the value is 0 to 12, which fits a field of
        // one byte. Otherwise every byte of the field is random, and a word can reach 65535.
        if (Pick(9) < 7) {
            value = static_cast<std::uint64_t>(Pick(12));
        } else {
            for (std::size_t i = 0; i < width; ++i)
                value = value << 8 | static_cast<std::uint64_t>(Pick(255));
        }
        // Writes the high byte first, as the module reads it: 300 in a two-byte field goes out as
        // 01 and then 2C. The index is tested before it is decreased, so the loop ends after byte
        // 0 without an unsigned index passing below zero.
        for (std::size_t i = width; i-- > 0;)
            m_out.push_back(static_cast<Byte>(value >> (8 * i)));
        return value;
    }
    bool Stopped() const override { return m_tooBig; }
    bool TooBig() const { return m_tooBig; }

  private:
    // Both ends are included: Pick(255) covers a whole byte and Pick(6) can give a text of no
    // characters up to six.
    int Pick(int max) { return std::uniform_int_distribution<int>(0, max)(m_random); }
    std::mt19937& m_random;
    int m_class;
    ByteString& m_out;
    bool m_tooBig = false;
};

// Collects the keys in ascending opcode order. '@' is only a prefix and gets a key per second byte
// that has a layout. '$' can also stand alone, so it is added once without a second byte before
// its two-byte forms are tried. The order is fixed, which together with the fixed seeds keeps the
// random tests repeatable.
std::vector<OpcodeKey> KeysWithLayouts(int cls) {
    std::vector<OpcodeKey> keys;
    for (int op = 0; op < 256; ++op) {
        if (op == '@' || op == '$') {
            if (op == '$')
                keys.push_back({'$', std::nullopt});
            for (int sub = 0; sub < 256; ++sub) {
                const OpcodeKey key{static_cast<Byte>(op), static_cast<Byte>(sub)};
                if (HasLayout(key, cls))
                    keys.push_back(key);
            }
            continue;
        }
        const OpcodeKey key{static_cast<Byte>(op), std::nullopt};
        if (HasLayout(key, cls))
            keys.push_back(key);
    }
    return keys;
}

// One random command of the key; empty when it came out too large to bother with.
ByteString RandomCommand(const OpcodeKey& key, int cls, std::mt19937& random) {
    ByteString command{key.opcode};
    if (key.sub)
        command.push_back(*key.sub);
    // The visitor holds a reference to command, so the fields land directly behind the opcode and
    // the optional second byte. A non-empty result from VisitLayout means the walk met a value it
    // could not go on with, and these bytes are dropped just like those that grew too big.
    RandomFields fields(random, cls, command);
    if (!VisitLayout(key, cls, fields).empty() || fields.TooBig())
        return {};
    return command;
}

class RandomScripts : public testing::TestWithParam<int> {};

// The layouts cut every command exactly where the interpreter's length rules do; a
// field of the wrong width would shift everything after it.
TEST_P(RandomScripts, LayoutsAgreeWithTheLengthRules) {
    const int cls = GetParam();
    std::mt19937 random(1234u + static_cast<unsigned>(cls));
    const std::vector<OpcodeKey> keys = KeysWithLayouts(cls);
    // Guards the loops below: with few or no keys they would pass while checking almost nothing.
    ASSERT_GT(keys.size(), 70u);
    // Every command the interpreter can measure has a layout, and only those.
    for (int op = 0; op < 256; ++op) {
        // Only '@' is tried with all 256 second bytes; every other opcode is probed once, followed
        // by zeros. Any result but Unhandled counts as measured, so a command that needs more than
        // the 600 bytes of the probe would still be seen to have a rule.
        for (int sub = 0; sub < (op == '@' ? 256 : 1); ++sub) {
            ByteString probe(600, 0x00);
            probe[0] = static_cast<Byte>(op);
            probe[1] = static_cast<Byte>(sub);
            const auto key = KeyOf(probe);
            ASSERT_TRUE(key);
            const bool measured = CommandLength(probe, cls, LengthRules::AsSent).kind !=
                                  CommandLengthResult::Kind::Unhandled;
            EXPECT_EQ(HasLayout(*key, cls), measured) << HexOfBytes(std::span(probe).first(2));
        }
    }
    for (const OpcodeKey& key : keys) {
        for (int round = 0; round < 20; ++round) {
            const ByteString command = RandomCommand(key, cls, random);
            if (command.empty())
                continue;
            // With the next command after it: a lone "$" is told by the byte that follows.
            ByteString followed = command;
            followed.push_back('E');
            const CommandLengthResult length = CommandLength(followed, cls, LengthRules::AsSent);
            ASSERT_EQ(length.kind, CommandLengthResult::Kind::Ok)
                << Mnemonic(key) << ": " << HexOfBytes(command);
            // The expected length leaves out the appended E. A layout with a field too narrow
            // makes the rule ask for more than was written, and one too wide leaves bytes over;
            // both show up as a different length or as a result other than Ok.
            ASSERT_EQ(length.length, command.size())
                << Mnemonic(key) << ": " << HexOfBytes(command);
        }
    }
}

TEST_P(RandomScripts, ListThenAssembleGivesTheSameBytes) {
    const int cls = GetParam();
    std::mt19937 random(99u + static_cast<unsigned>(cls));
    const std::vector<OpcodeKey> keys = KeysWithLayouts(cls);
    auto pick = [&](int max) { return std::uniform_int_distribution<int>(0, max)(random); };
    for (int round = 0; round < 300; ++round) {
        ByteString script;
        const int commands = pick(30);
        for (int i = 0; i < commands; ++i) {
            // RandomCommand may return nothing, and then the script just gets one command less.
            // Jump addresses are random like other fields, so a target can lie inside a command or
            // past the end of the script, and the listing must still assemble to the same bytes.
            const ByteString command = RandomCommand(
                keys[static_cast<std::size_t>(pick(static_cast<int>(keys.size()) - 1))], cls,
                random);
            script.insert(script.end(), command.begin(), command.end());
        }
        // Now and then a tail of noise: a command without a rule, or one cut short.
        if (pick(3) == 0) {
            const int noise = pick(20);
            for (int i = 0; i < noise; ++i)
                script.push_back(static_cast<Byte>(pick(255)));
        }
        ASSERT_TRUE(q7test::ListsAndAssemblesBack(script, cls, false)) << "round " << round;
    }
}

// Test names may hold only letters, digits and underscores and must differ within the suite, hence
// Class0, Class1 and so on.
INSTANTIATE_TEST_SUITE_P(DeviceClasses, RandomScripts, testing::Values(0, 1, 2, 4),
                         [](const auto& info) { return "Class" + std::to_string(info.param); });

// Fields may be given by position (0x08 3) or by name, and numbers in decimal, hex or as a quoted
// character. Labels cost no bytes: again stands at address 2, after 08 03, so the goto ends in 00
// 00 00 02. The line with bytes puts its hex digits into the script unchanged.
TEST(ScriptAssembler, WrittenByHandWithLabelsNamesAndNumbers) {
    // With the byte order mark an editor may put first.
    const AssembledScript script = AssembleScript("\xEF\xBB\xBF.class 0\n"
                                                  "; a blue dot, three times\n"
                                                  "      0x08 3\n"
                                                  "again: P x=0x10 y=16 color=#001F ; a comment\n"
                                                  "      0x09\n"
                                                  "      0x0A to=again\n"
                                                  "      T 'A' 1 2 65535\n"
                                                  "      bytes 0C\n");
    ASSERT_TRUE(script.Ok()) << AssembleErrorText("text", script.errors);
    EXPECT_EQ(script.bytes,
              (ByteString{0x08, 0x03, 'P',  0x10, 0x10, 0x00, 0x1F, 0x09, 0x0A, 0x00,
                          0x00, 0x00, 0x02, 'T',  'A',  1,    2,    0xFF, 0xFF, 0x0C}));
}

TEST(ScriptAssembler, ErrorsNameTheLineColumnAndWhatWasExpected) {
    struct Case {
        const char* name;
        const char* text;
        int line;
        int column;
        const char* expected;
    };
    // Lines and columns count from 1. A missing field is reported just past the end of the line,
    // so "C 1 2 3" with its seven characters gives column 8. A value out of range is marked at the
    // value (the 300 in TooWide, column 9), a wrong field name at the name (column 7), and an open
    // quote where it opens, not where the line ends.
    const std::vector<Case> cases{
        {"MissingField", "C 1 2 3", 1, 8, "expected field 'color' of C, a colour"},
        {"TooWide", "E\nC x=1 y=300 r=3 color=#F800", 2, 9, "a y coordinate (0 to 255)"},
        {"WrongName", "C x=1 r=2 y=3 color=0", 1, 7, "expected field 'y' of C"},
        {"UnknownCommand", "K 1", 1, 1, "expected a command"},
        {"NoLengthRule", "0x13 1 2", 1, 1, "0x13 has no length rule"},
        {"UndefinedLabel", "0x0B to=nowhere", 1, 9, "not 'nowhere'"},
        {"OpenQuote", "s 0 0 0 #FFFF \"abc", 1, 15, "a closing quote"},
        {"Leftover", "E 5", 1, 3, "the end of E after its last field"},
        {"BadRawByte", "bytes 45 4G", 1, 10, "two hex digits"},
        {"BadClass", ".class 9", 1, 8, "a device class 0 to 4"},
        {"LateClass", "E\n.class 1", 2, 1, ".class before the first command"},
        {"GlyphSize", "A char=65 glyph=0011", 1, 17, "8 bytes (16 hex digits)"},
        {"GlyphGroup", ".class 1\nA group=3 char=65 glyph=00", 2, 3, "a glyph group of 0, 1 or 2"},
        {"DuplicateLabel", "x:\nE\nx:", 3, 1, "a label not defined before"},
        {"ZeroInText", "s 0 0 0 #FFFF \"a\\x00\"", 1, 15, "without \\x00"},
        {"NotAColour", "B color=red", 1, 9, "a colour #RRRR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssembledScript script = AssembleScript(c.text);
        ASSERT_FALSE(script.Ok());
        // One mistake withholds the whole script: in TooWide and LateClass the E on the first line
        // is correct, and still no bytes come out.
        EXPECT_TRUE(script.bytes.empty());
        const AssembleError& e = script.errors.front();
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.column, c.column);
        EXPECT_NE(e.message.find(c.expected), std::string::npos) << e.message;
    }
}

// A token is shown as text: a control byte cannot reach the terminal raw, and a long
// token is cut to its start.
TEST(ScriptAssembler, ErrorsShowTokensEscapedAndCut) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::string longToken(1 << 20, 'K');
    // A long token keeps its first 40 bytes and gains its full size, here 1 << 20 = 1048576. In
    // the last case a cut after 40 bytes would fall between C3 and A9 and leave half a character,
    // so only the 39 letters remain; the size is 39 + 2 + 1 = 42.
    const std::vector<Case> cases{
        {"EscapeInCommand", "\x1B[2J", "not '\\x1B[2J'"},
        {"DeleteInRawBytes", "bytes 4\x7F", "not '4\\x7F'"},
        {"BellInField", "C 1 2 3 \a", "not '\\x07'"},
        {"LongCommand", longToken, "not '" + std::string(40, 'K') + "... (1048576 bytes)'"},
        {"LongLabel", "0x0B to=" + std::string(100, 'x'), "... (100 bytes)'"},
        {"CutBeforeAUtf8Sequence", std::string(39, 'K') + "\xC3\xA9K",
         std::string(39, 'K') + "... (42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssembledScript script = AssembleScript(c.text);
        ASSERT_FALSE(script.Ok());
        // The file name carries an escape byte as well, since it is printed in front of each error
        // and needs the same treatment as a token.
        const std::string text = AssembleErrorText("in\x1Bput.txt", script.errors);
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_EQ(text.rfind("in\\x1Bput.txt:1:", 0), 0u) << text;
        EXPECT_LT(text.size(), 300u) << text.substr(0, 300);
        // The cast matters where char is signed: a byte from 0x80 up would be negative and fail
        // the comparison. 0x7F passes this loop, so the delete byte is covered only by the
        // expected text of its case.
        for (const char ch : text)
            EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << text;
    }
}

// What --script refuses is refused here, on the line that passes the limit.
TEST(ScriptAssembler, RefusesAnObjectLargerThanAScriptRunLoads) {
    const std::string fill(std::size_t{16} << 20, 'a');
    const std::string text = "E\ns 0 0 0 #FFFF \"" + fill + "\"\nE\n";
    const AssembledScript script = AssembleScript(text);
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].line, 2);
    EXPECT_NE(script.errors[0].message.find("at most 16777216 bytes"), std::string::npos)
        << script.errors[0].message;
    EXPECT_TRUE(script.bytes.empty());
    // Just at the limit is still a script.
    const std::size_t frame = AssembleScript("s 0 0 0 #FFFF \"a\"").bytes.size() - 1;
    // frame is what the command takes besides its text: opcode, three single bytes, the colour
    // word and the closing 0x00, 7 bytes in all. A text of 16777216 - 7 characters therefore fills
    // the limit exactly.
    const AssembledScript full = AssembleScript(
        "s 0 0 0 #FFFF \"" + std::string((std::size_t{16} << 20) - frame, 'a') + "\"");
    ASSERT_TRUE(full.Ok()) << AssembleErrorText("full", full.errors);
    EXPECT_EQ(full.bytes.size(), std::size_t{16} << 20);
}

// A bad line does not stop the reading: the E between the two mistakes is accepted, and the error
// after it still carries its own line number.
TEST(ScriptAssembler, ReportsEveryBadLine) {
    const AssembledScript script = AssembleScript("K\nE\nC 1\n");
    ASSERT_EQ(script.errors.size(), 2u);
    EXPECT_EQ(script.errors[0].line, 1);
    EXPECT_EQ(script.errors[1].line, 3);
    EXPECT_EQ(AssembleErrorText("demo.txt", {script.errors[0]}).rfind("demo.txt:1:1: expected", 0),
              0u);
}

} // namespace
} // namespace q7
