/*
 * Checks how a command's length is worked out from its leading bytes, the device class and a set
 * of rules. The tables give only the bytes that decide a length; one parameterised test fills each
 * up to its full size and measures it whole, followed by other bytes and cut short. Further tests
 * cover bytes that have no rule and commands that are still incomplete. The last one feeds random
 * bytes and checks what must hold for any input: a complete command fits in the bytes given, an
 * incomplete one reports 0 or a length beyond them, and an unhandled one carries a message.
 */
#include "protocol/CommandLength.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <string>

namespace {

using q7::Byte;
using q7::ByteString;
using q7::CommandLength;
using Kind = q7::CommandLengthResult::Kind;

// Builds bytes from text pieces and numbers: B("@t", 0x80, "F", 0, 0, 0, 0, 3).
void Add(ByteString& to, int value) {
    // One number is one byte, so wider fields are written out with the high byte first: a width of
    // 2 on class 1 is 0, 2.
    to.push_back(static_cast<Byte>(value));
}
// Stops before the terminating zero of the literal. A command whose text ends in a zero needs that
// written as a separate 0, as in B("@d", "*", 0).
void Add(ByteString& to, const char* text) {
    for (const char* c = text; *c; ++c)
        to.push_back(static_cast<Byte>(*c));
}
// Taking the parts by value turns a string literal into const char*, which selects the text
// overload. The fold appends from left to right, and B() gives an empty string of bytes.
template <typename... Parts> ByteString B(Parts... parts) {
    ByteString bytes;
    (Add(bytes, parts), ...);
    return bytes;
}

// One command and the length it must measure. The same name may appear for several classes and
// rules, since these change the length.
struct LengthCase {
    const char* name;
    int deviceClass;
    ByteString head; // the bytes that decide the length; the rest is filled with 0x01
    // Counts the whole command, opcode and closing zero included. A circle is 6 bytes with W = 1
    // and 9 with W = 2, so three of its fields grow with W and three bytes are fixed.
    std::size_t length;
    // Script unless a row says otherwise, which keeps the first two tables short.
    q7::LengthRules rules = q7::LengthRules::Script;
};

// googletest finds this by argument-dependent lookup and prints it for a failing case. The class
// is included because the name alone, such as "circle", does not tell the rows apart.
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name << " class " << c.deviceClass
        << (c.rules == q7::LengthRules::AsSent ? " as sent" : "");
}

class CommandLengthRules : public testing::TestWithParam<LengthCase> {};

// The whole command measures its length; bytes of the next command behind it change
// nothing; one byte fewer wants more and already knows the length.
TEST_P(CommandLengthRules, MeasuresWholeCommandAndWaitsForTheRest) {
    const LengthCase& c = GetParam();
    ByteString bytes = c.head;
    // A head longer than the stated length would be cut by the resize below, and the test would
    // then measure a different command.
    ASSERT_LE(bytes.size(), c.length);
    // The filler is not zero, so it cannot pass for the end of a text; a head that needs a closing
    // zero brings its own.
    bytes.resize(c.length, 0x01);

    const auto whole = CommandLength(bytes, c.deviceClass, c.rules);
    ASSERT_EQ(whole.kind, Kind::Ok) << whole.message;
    EXPECT_EQ(whole.length, c.length);

    ByteString followed = bytes;
    // Ends in an erase command and a zero, so a measurement that ran on into the next command
    // would show up as a different length.
    followed.insert(followed.end(), {0x00, 'E', 0x00});
    EXPECT_EQ(CommandLength(followed, c.deviceClass, c.rules).length, c.length);

    // The shortest commands in the tables are one byte long, so there is a byte to take off; for
    // those the result is empty.
    const ByteString cut(bytes.begin(), bytes.end() - 1);
    const auto partial = CommandLength(cut, c.deviceClass, c.rules);
    EXPECT_EQ(partial.kind, Kind::NeedMore);
    // 0 means the length is still open. That happens when erase is cut to nothing or a formatted
    // string loses its closing zero; otherwise the length must already be the full one.
    if (partial.length != 0) {
        EXPECT_EQ(partial.length, c.length);
    }
}

// Class 0 has one-byte coordinates (W = 1), class 1 two-byte ones (W = 2).
INSTANTIATE_TEST_SUITE_P(
    Class0And1, CommandLengthRules,
    testing::Values(
        LengthCase{"delay", 0, B(0x07), 3}, LengthCase{"set counter", 1, B(0x08), 2},
        LengthCase{"decrement", 0, B(0x09), 1}, LengthCase{"goto if not 0", 0, B(0x0A), 5},
        LengthCase{"goto", 1, B(0x0B), 5}, LengthCase{"exit", 0, B(0x0C), 1},
        LengthCase{"manipulate variable", 0, B(0x0D), 4},
        LengthCase{"conditional goto", 1, B(0x0E), 8}, LengthCase{"trace on", 0, B(0x0F), 1},
        LengthCase{"trace off", 0, B(0x10), 1}, LengthCase{"read raw variable", 0, B(0x11), 6},
        LengthCase{"write raw variable", 1, B(0x12), 6}, LengthCase{"scroll", 1, B("$"), 4},
        LengthCase{"add character", 0, B("A"), 10},
        LengthCase{"add character 8x8", 1, B("A", 0), 11},
        LengthCase{"add character 16x16", 1, B("A", 1), 35},
        LengthCase{"add character 32x32", 1, B("A", 2), 131}, LengthCase{"read bus", 0, B("a"), 1},
        LengthCase{"background", 1, B("B"), 3},
        LengthCase{"button", 0, B("b", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, "OK", 0), 14},
        LengthCase{"button", 1, B("b", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "OK", 0), 16},
        LengthCase{"button empty text", 0, B("b", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0), 12},
        LengthCase{"circle", 0, B("C"), 6}, LengthCase{"circle", 1, B("C"), 9},
        LengthCase{"block copy", 0, B("c"), 7}, LengthCase{"block copy", 1, B("c"), 13},
        LengthCase{"display character", 0, B("D"), 6},
        LengthCase{"display character", 1, B("D"), 9}, LengthCase{"erase", 0, B("E"), 1},
        LengthCase{"ellipse", 1, B("e"), 11}, LengthCase{"font", 0, B("F"), 2},
        LengthCase{"triangle", 0, B("G"), 9}, LengthCase{"triangle", 1, B("G"), 15},
        LengthCase{"polygon 3", 0, B("g", 3), 10}, LengthCase{"polygon 3", 1, B("g", 3), 16},
        LengthCase{"polygon 0", 0, B("g", 0), 4},
        LengthCase{"image 2x3", 0, B("I", 9, 9, 2, 3), 18},
        LengthCase{"image 2x3", 1, B("I", 0, 9, 0, 9, 0, 2, 0, 3), 22},
        LengthCase{"image 0 wide", 1, B("I", 0, 9, 0, 9, 0, 0, 0, 3), 10},
        LengthCase{"read pin", 0, B("i"), 2}, LengthCase{"joystick", 0, B("J"), 2},
        LengthCase{"wait joystick", 1, B("j"), 4}, LengthCase{"line", 0, B("L"), 7},
        LengthCase{"line", 1, B("L"), 11}, LengthCase{"note", 0, B("N"), 5},
        LengthCase{"tune 2", 0, B("n", 2), 10}, LengthCase{"opaque", 0, B("O"), 2},
        LengthCase{"get touch", 1, B("o"), 2}, LengthCase{"pen", 0, B("p"), 2},
        LengthCase{"baud", 0, B("Q"), 2}, LengthCase{"version", 1, B("V"), 2},
        LengthCase{"volume", 0, B("v"), 2}, LengthCase{"write bus", 0, B("W"), 2},
        LengthCase{"sleep", 1, B("Z"), 2}, LengthCase{"pixel", 0, B("P"), 5},
        LengthCase{"pixel", 1, B("P"), 7}, LengthCase{"read pixel", 0, B("R"), 3},
        LengthCase{"read pixel", 1, B("R"), 5}, LengthCase{"rectangle", 0, B("r"), 7},
        LengthCase{"rectangle", 1, B("r"), 11},
        LengthCase{"string", 0, B("S", 1, 2, 3, 4, 5, 6, 7, "Hi", 0), 11},
        LengthCase{"string", 1, B("S", 1, 2, 3, 4, 5, 6, 7, 8, 9, "Hi", 0), 13},
        LengthCase{"formatted string", 1, B("s", 1, 2, 3, 4, 5, "Hi", 0), 9},
        LengthCase{"formatted char", 0, B("T"), 6}, LengthCase{"char", 0, B("t"), 8},
        LengthCase{"char", 1, B("t"), 10}, LengthCase{"autobaud", 0, B("U"), 1},
        LengthCase{"status", 1, B("z"), 1}, LengthCase{"region", 0, B("u"), 5},
        LengthCase{"wait touch", 0, B("w"), 3}, LengthCase{"flash", 1, B("X"), 3},
        LengthCase{"control", 0, B("Y"), 3}, LengthCase{"write pin", 0, B("y"), 3},
        LengthCase{"set address", 0, B("@A"), 6}, LengthCase{"screen to card", 0, B("@C"), 9},
        LengthCase{"screen to card", 1, B("@C"), 13}, LengthCase{"csd", 0, B("@D"), 2},
        LengthCase{"card to screen", 0, B("@I"), 10}, LengthCase{"card to screen", 1, B("@I"), 14},
        LengthCase{"object", 1, B("@O"), 6}, LengthCase{"program", 0, B("@P"), 6},
        LengthCase{"read sector", 0, B("@R"), 5}, LengthCase{"video", 0, B("@V"), 8},
        LengthCase{"video", 1, B("@V"), 10}, LengthCase{"write sector", 0, B("@W"), 517},
        LengthCase{"receive file", 0, B("@a", 0x32, "F", 0), 5},
        LengthCase{"screen to file", 0, B("@c", 1, 2, 3, 4, "F", 0), 8},
        LengthCase{"screen to file", 1, B("@c", 1, 2, 3, 4, 5, 6, 7, 8, "F", 0), 12},
        LengthCase{"dir", 0, B("@d", "*", 0), 4}, LengthCase{"erase file", 1, B("@e", "F", 0), 4},
        LengthCase{"init card", 0, B("@i"), 2}, LengthCase{"wav", 0, B("@l", 1, "W", 0), 5},
        LengthCase{"image file", 0, B("@m", "F", 0), 10},
        LengthCase{"image file", 1, B("@m", "F", 0), 12},
        LengthCase{"run file", 0, B("@p", "P", 0), 4}, LengthCase{"read byte", 0, B("@r"), 2},
        LengthCase{"write file 3 bytes", 0, B("@t", 0x80, "F", 0, 0, 0, 0, 3), 12},
        LengthCase{"write file empty", 1, B("@t", 0x80, 0, 0, 0, 0, 0), 8},
        LengthCase{"write byte", 0, B("@w"), 3}));

// Classes 2 and 4 use W = 1 like class 0 but take the long forms of "A", "D" and "I".
INSTANTIATE_TEST_SUITE_P(
    Class2And4, CommandLengthRules,
    testing::Values(LengthCase{"circle", 2, B("C"), 6}, LengthCase{"circle", 4, B("C"), 6},
                    LengthCase{"display character", 2, B("D"), 9},
                    LengthCase{"add character 16x16", 4, B("A", 1), 35},
                    LengthCase{"image 2x3", 2, B("I", 9, 9, 9, 9, 0, 2, 0, 3), 18}));

// As the builders write them: x words and y bytes on classes 2 and 4, the size byte of
// "A" and "D" on class 2 only. On classes 0 and 1 the script rules already match.
constexpr auto kSent = q7::LengthRules::AsSent;
// With two-byte x and one-byte y, a rectangle on class 2 has two x, y pairs and three fixed bytes:
// 2 * (2 + 1) + 3 = 9. That lies between the 7 of class 0 and the 11 of class 1. An image of 2x3
// takes 7 bytes up to its height, one more byte and 2 * 3 * 2 bytes of pixels, 20 together.
INSTANTIATE_TEST_SUITE_P(
    AsSent, CommandLengthRules,
    testing::Values(
        LengthCase{"circle", 2, B("C"), 7, kSent}, LengthCase{"circle", 1, B("C"), 9, kSent},
        LengthCase{"circle", 0, B("C"), 6, kSent}, LengthCase{"pixel", 4, B("P"), 6, kSent},
        LengthCase{"read pixel", 2, B("R"), 4, kSent}, LengthCase{"line", 2, B("L"), 9, kSent},
        LengthCase{"rectangle", 2, B("r"), 9, kSent}, LengthCase{"triangle", 2, B("G"), 12, kSent},
        LengthCase{"block copy", 2, B("c"), 10, kSent},
        LengthCase{"polygon 2", 2, B("g", 2), 10, kSent},
        LengthCase{"ellipse", 2, B("e"), 9, kSent}, LengthCase{"ellipse", 1, B("e"), 11, kSent},
        LengthCase{"ellipse", 0, B("e"), 7, kSent},
        LengthCase{"display character", 2, B("D"), 8, kSent},
        LengthCase{"display character", 4, B("D"), 7, kSent},
        LengthCase{"display character", 1, B("D"), 9, kSent},
        LengthCase{"add character 16x16", 2, B("A", 1), 35, kSent},
        LengthCase{"add character", 4, B("A"), 10, kSent},
        LengthCase{"image 2x3", 2, B("I", 0, 9, 9, 0, 2, 3), 20, kSent},
        LengthCase{"image 2x3", 1, B("I", 0, 9, 0, 9, 0, 2, 0, 3), 22, kSent},
        LengthCase{"image 2x3", 0, B("I", 9, 9, 2, 3), 18, kSent},
        LengthCase{"string", 2, B("S", 1, 2, 3, 4, 5, 6, 7, 8, "Hi", 0), 12, kSent},
        LengthCase{"char", 2, B("t"), 9, kSent},
        LengthCase{"button", 2, B("b", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, "OK", 0), 15, kSent},
        LengthCase{"screen to card", 2, B("@C"), 11, kSent},
        LengthCase{"card to screen", 2, B("@I"), 12, kSent},
        LengthCase{"video", 2, B("@V"), 9, kSent},
        LengthCase{"screen to file", 2, B("@c", 1, 2, 3, 4, 5, 6, "F", 0), 10, kSent},
        LengthCase{"image file", 2, B("@m", "F", 0), 11, kSent},
        // Where the script table disagrees with what the panels send.
        LengthCase{"sleep", 0, B("Z"), 3, kSent}, LengthCase{"sleep", 1, B("Z"), 3, kSent},
        LengthCase{"detect region", 0, B("u"), 5, kSent},
        LengthCase{"detect region", 1, B("u"), 9, kSent},
        LengthCase{"detect region", 2, B("u"), 7, kSent},
        LengthCase{"scroll", 0, B("$S"), 4, kSent}, LengthCase{"pointer", 0, B("$P"), 7, kSent},
        LengthCase{"move pointer", 1, B("$M"), 6, kSent},
        LengthCase{"pointer coordinates", 0, B("$C"), 2, kSent},
        LengthCase{"vsync", 0, B("$V"), 2, kSent}));

// A bare "$" is one byte, known only once the byte after it shows it is no pointer
// command; at the very end of the bytes it still waits.
TEST(CommandLength, BareDollarIsOneByte) {
    // The second byte belongs to the command in "$S", "$P", "$M", "$C" and "$V". "E" is none of
    // these, so it is left for the next command and the length stays 1.
    EXPECT_EQ(CommandLength(B("$E"), 0, q7::LengthRules::AsSent).length, 1u);
    EXPECT_EQ(CommandLength(B("$"), 0, q7::LengthRules::AsSent).kind, Kind::NeedMore);
}

// The bytes without a rule, as a set, for every class.
TEST(CommandLength, FirstBytesWithoutRuleAreUnhandled) {
    std::set<int> expected;
    for (int b = 0x00; b <= 0x06; ++b)
        expected.insert(b);
    // Starts after 0x12, the last of the control bytes with a rule, and stops before "$" at 0x24.
    for (int b = 0x13; b <= 0x23; ++b)
        expected.insert(b);
    // Resumes after "$" and stops before "@" at 0x40, whose rules depend on the byte after it.
    for (int b = 0x25; b <= 0x3F; ++b)
        expected.insert(b);
    // The letters without a rule; upper and lower case are separate commands, so "H" and "h" are
    // both listed.
    for (int b : {'H', 'K', 'M', 'd', 'f', 'h', 'k', 'l', 'm', 'q', 'x'})
        expected.insert(b);
    // The six ASCII characters between "Z" and "a".
    for (int b = '['; b <= '`'; ++b)
        expected.insert(b);
    // Everything above "z", which takes in the whole upper half of the byte range.
    for (int b = 0x7B; b <= 0xFF; ++b)
        expected.insert(b);

    for (int deviceClass : {0, 1, 2, 4}) {
        // Collected first and compared as a set, so one failure shows both the bytes that lost
        // their rule and those that gained one.
        std::set<int> unhandled;
        for (int b = 0; b <= 0xFF; ++b) {
            // Longer than the 517 bytes of a sector write, the longest fixed length in the tables.
            // The zeros also end any text at once and keep counts at 0.
            ByteString bytes(600, 0x00);
            bytes[0] = static_cast<Byte>(b);
            bytes[1] = b == '@' ? 'A' : 0x00; // a known sub-opcode, the 8x8 character size
            // Only the kind matters here: a command that wanted more bytes would still count as
            // having a rule.
            if (CommandLength(bytes, deviceClass).kind == Kind::Unhandled)
                unhandled.insert(b);
        }
        EXPECT_EQ(unhandled, expected) << "class " << deviceClass;
    }
}

// The sub-opcodes after "@" that have a rule; every other one is unhandled.
TEST(CommandLength, SubOpcodesWithoutRuleAreUnhandled) {
    // One character for each sub-opcode, with upper and lower case distinct: "@A" and "@a" are
    // different commands. A new rule after "@" needs its letter added here.
    const std::string known = "ACDIOPRVWacdeilmprtw";
    const std::set<int> expected(known.begin(), known.end());
    for (int deviceClass : {0, 1, 2, 4}) {
        std::set<int> handled;
        for (int sub = 0; sub <= 0xFF; ++sub) {
            // The same zero-filled buffer as above, long enough for "@W" with its 517 bytes.
            ByteString bytes(600, 0x00);
            bytes[0] = '@';
            bytes[1] = static_cast<Byte>(sub);
            if (CommandLength(bytes, deviceClass).kind != Kind::Unhandled)
                handled.insert(sub);
        }
        EXPECT_EQ(handled, expected) << "class " << deviceClass;
    }
}

// A command without a rule and the exact message it must produce.
struct UnhandledCase {
    const char* name;
    int deviceClass;
    ByteString bytes;
    // The message names the opcode, or "@" with its sub-opcode. A control byte is put in as it is,
    // while one from 0x80 up is written as the UTF-8 form of its Latin-1 character: 0xC5 becomes
    // C3 85 and 0xFF becomes C3 BF. An unknown character size is reported by its "A" alone.
    std::string message;
};

void PrintTo(const UnhandledCase& c, std::ostream* os) {
    *os << c.name;
}

class UnhandledMessages : public testing::TestWithParam<UnhandledCase> {};

// Uses the class of the case but leaves the rules at their default, so the text is checked without
// the as-sent variants.
TEST_P(UnhandledMessages, NamesTheByte) {
    const auto result = CommandLength(GetParam().bytes, GetParam().deviceClass);
    EXPECT_EQ(result.kind, Kind::Unhandled);
    EXPECT_EQ(result.message, GetParam().message);
    // No length may come with an unhandled command, so a caller has to look at the kind before it
    // moves on by the length.
    EXPECT_EQ(result.length, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnhandledMessages,
    testing::Values(
        UnhandledCase{"long video", 0, B("@M", 1, 2, 3), "Un handled command @M Script aborted"},
        UnhandledCase{"letter", 1, B("H"), "Un handled command H Script aborted"},
        UnhandledCase{"csv open", 0, B(0x13, "a.csv", 0), "Un handled command \x13 Script aborted"},
        UnhandledCase{"csv write", 1, B(0x14, 1), "Un handled command \x14 Script aborted"},
        // Recorded with Ctrl held: "E" | 0x80, shown as the Latin-1 character.
        UnhandledCase{"ctrl erase", 0, B(0xC5), "Un handled command \xC3\x85 Script aborted"},
        UnhandledCase{"character size 3", 1, B("A", 3), "Un handled command A Script aborted"},
        UnhandledCase{"unknown after @", 0, B("@", 0xFF),
                      "Un handled command @\xC3\xBF Script aborted"}));

// The beginning of a command that has a rule but not enough bytes yet.
struct OpenCase {
    const char* name;
    int deviceClass;
    ByteString bytes;
    std::size_t length; // 0 while undecided
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class NotYetComplete : public testing::TestWithParam<OpenCase> {};

// Missing fields and texts leave the length open; huge declared sizes are only long.
TEST_P(NotYetComplete, WantsMore) {
    // Also covers input with no bytes at all, which is incomplete and not unhandled.
    const auto result = CommandLength(GetParam().bytes, GetParam().deviceClass);
    EXPECT_EQ(result.kind, Kind::NeedMore);
    // Once the deciding fields are present the full length is given, however far it lies beyond
    // the bytes at hand; before that it is 0.
    EXPECT_EQ(result.length, GetParam().length);
}

// The huge image has 10 bytes besides its pixels: the opcode, four two-byte fields and one more.
// At two bytes a pixel its length passes 32 bits, so the product is formed in std::size_t and not
// in int. The huge file adds 9 to its declared size: "@t", one byte, "F" with its zero and the
// four size bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotYetComplete,
    testing::Values(OpenCase{"nothing", 0, B(), 0}, OpenCase{"prefix alone", 0, B("@"), 0},
                    OpenCase{"text without end", 0, B("s", 1, 2, 3, 4, 5, "abc"), 0},
                    OpenCase{"button text not begun", 1, B("b", 1, 2), 0},
                    OpenCase{"polygon count missing", 0, B("g"), 0},
                    OpenCase{"tune count missing", 0, B("n"), 0},
                    OpenCase{"character size missing", 1, B("A"), 0},
                    OpenCase{"image height missing", 1, B("I", 0, 0, 0, 0, 0, 2, 0), 0},
                    OpenCase{"image height missing", 0, B("I", 0, 0, 2), 0},
                    OpenCase{"file size missing", 0, B("@t", 0x80, "F", 0, 0, 0), 0},
                    OpenCase{"file name unterminated", 0, B("@t", 0x80, "FILE"), 0},
                    OpenCase{"huge image", 1, B("I", 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2),
                             std::size_t{65535} * 65535 * 2 + 10},
                    OpenCase{"huge file", 0, B("@t", 0x80, "F", 0, 0xFF, 0xFF, 0xFF, 0xFF),
                             std::size_t{0xFFFFFFFF} + 9}));

// Random byte strings never crash or read past their end (the vectors have exactly their
// size, so a sanitizer build catches any overrun), and the results keep their promises.
TEST(CommandLength, RandomBytesKeepTheContract) {
    // A fixed seed repeats the same byte strings on each run, so a failure can be reproduced.
    std::mt19937 random(20260422);
    // About a quarter of the bytes are drawn from here. Even draws from 256 values would seldom
    // put a known letter behind "@" or "$", or reach commands such as "A", "g" and "I" whose
    // length depends on later bytes.
    const std::string interesting = "@$AbgIns S@t@a@c@m@I@V@M\x07\x0A\x13\x14\x15";
    for (int i = 0; i < 4000; ++i) {
        // Lengths run from 0 to 23, so the empty input is tried as well.
        ByteString bytes(random() % 24);
        for (auto& b : bytes)
            b = static_cast<Byte>(random() % 4 == 0 ? interesting[random() % interesting.size()]
                                                    : random() % 256);
        // Four classes times four rule slots: the remainder picks the class and the quotient the
        // rules. Variant 13, for example, is class 1 with the Module rules.
        for (int variant = 0; variant < 16; ++variant) {
            const int deviceClass = std::array{0, 1, 2, 4}[variant % 4];
            const auto rules =
                std::array{q7::LengthRules::Script, q7::LengthRules::AsSent,
                           q7::LengthRules::Module, q7::LengthRules::Module}[variant / 4];
            // The Module rules fill the last two slots, so they run once with this flag set, in
            // variants 8 to 11, and once without it, in 12 to 15. The other rules are only tried
            // with it set.
            const bool newImageFormat = variant < 12;
            const auto result = CommandLength(bytes, deviceClass, rules, newImageFormat);
            switch (result.kind) {
            case Kind::Ok: {
                // A complete command takes at least one byte, so a loop that steps by the length
                // moves forward.
                ASSERT_GE(result.length, 1u);
                // The command must lie within the bytes given. Together with the check above this
                // also shows that bytes is not empty, which the look at bytes[0] below depends on.
                ASSERT_LE(result.length, bytes.size());
                // Framing is stable: the command alone measures the same (a bare "$"
                // needs the byte after it to be told from a pointer command).
                if (bytes[0] == '$' && result.length == 1)
                    break;
                // Cuts the command out with nothing behind it, so the second measurement has only
                // its own bytes to go by.
                const ByteString alone(bytes.begin(),
                                       bytes.begin() + static_cast<long>(result.length));
                const auto again = CommandLength(alone, deviceClass, rules, newImageFormat);
                EXPECT_EQ(again.kind, Kind::Ok);
                EXPECT_EQ(again.length, result.length);
                break;
            }
            case Kind::NeedMore:
                // A length that already fits would contradict the wish for more bytes, so it is
                // either undecided or greater than what is there.
                ASSERT_TRUE(result.length == 0 || result.length > bytes.size());
                break;
            case Kind::Unhandled:
                // Searching backwards from position 0 can match only at the start, so this checks
                // the prefix and leaves the named byte open.
                ASSERT_EQ(result.message.rfind("Un handled command ", 0), 0u);
                break;
            }
        }
    }
}

} // namespace
