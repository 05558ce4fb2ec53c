/*
 * Checks the exact bytes that the text commands put on the wire. Small helpers fill a panel, a
 * builder turns it into bytes, and one parameterised test compares their hex dump with the
 * expected string. The builders run while the parameter list is made, before a test body starts.
 * Refused input yields a message instead of a command, so it has a test of its own.
 */
#include "commands/TextCommands.h"
#include "BytesCase.h"

namespace {

using namespace q7;
using q7test::BytesCase;

class TextBytes : public q7test::BytesCaseTest {};

TEST_P(TextBytes, Match) {
    EXPECT_EQ(HexOfBytes(GetParam().actual), GetParam().expectedHex);
}

// Goes through AppendText so that long texts need no hand-written hex. The terminating zero is
// included: "A" gives 41 00 and an empty text gives 00.
std::string HexText(std::string_view text) {
    ByteString b;
    AppendText(b, text);
    return HexOfBytes(b);
}

// Fields not set here keep the panel's defaults, which the expected bytes therefore contain as
// well. The proportional flag adds 0x10 to the font byte: font 2 is sent as 12 when proportional
// and as 02 when fixed.
UnformattedStringPanel StringWith(int font, bool proportional, std::string text) {
    UnformattedStringPanel p;
    p.font = font;
    p.proportional = proportional;
    p.text = std::move(text);
    return p;
}

FormattedStringPanel FormattedWith(int font, bool proportional, std::string text) {
    FormattedStringPanel p;
    p.font = font;
    p.proportional = proportional;
    p.text = std::move(text);
    return p;
}

TextButtonPanel UpButton() {
    TextButtonPanel p;
    p.state = ButtonState::Up;
    p.font = 3;
    return p;
}

// The table holds plain bytes, while the character builders return a BuiltCommand. Its messages
// are dropped here, so a refusal would only show up as missing bytes.
CommandBytes CharBytes(const BuiltCommand& built) {
    return built.bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Builders, TextBytes,
    testing::Values(
        BytesCase{"StringDefaultClass0", BuildUnformattedString({}, 0),
                  "53 00 00 00 F8 1F 01 01 " +
                      HexText("The quick brown fox jumps over the lazy dog.")},
        BytesCase{"StringClass1", BuildUnformattedString(StringWith(1, false, "A"), 1),
                  "53 00 00 00 00 01 F8 1F 01 01 41 00"},
        BytesCase{"StringFont2Proportional", BuildUnformattedString(StringWith(2, true, ""), 0),
                  "53 00 00 12 F8 1F 01 01 00"},
        BytesCase{"StringFont2Fixed", BuildUnformattedString(StringWith(2, false, ""), 0),
                  "53 00 00 02 F8 1F 01 01 00"},
        BytesCase{"FormattedDefaultKeepsDoubleBlank", BuildFormattedString({}),
                  "73 00 03 00 FF FF " + HexText("Peter picked a  pack of pickled peppers")},
        BytesCase{"FormattedPropEmpty", BuildFormattedString(FormattedWith(1, true, "")),
                  "73 00 03 11 FF FF 00"},
        BytesCase{"TextIsSentAsTypedWithoutTrimming",
                  BuildFormattedString(FormattedWith(0, false, " a\xE9 ")),
                  "73 00 03 00 FF FF 20 61 E9 20 00"},
        BytesCase{"FormattedCharDefault", CharBytes(BuildFormattedChar({})), "54 54 00 00 FF FF"},
        BytesCase{"UnformattedCharFirstOnly", CharBytes(BuildUnformattedChar({"Uvw"}, 0)),
                  "74 55 00 00 FF FF 01 01"},
        BytesCase{"UnformattedCharClass1TenBytes", CharBytes(BuildUnformattedChar({}, 1)),
                  "74 55 00 00 00 00 FF FF 01 01"},
        BytesCase{"Transparent", BuildOpacity(TextOpacity::Transparent), "4F 00"},
        BytesCase{"Opaque", BuildOpacity(TextOpacity::Opaque), "4F 01"},
        BytesCase{"FontSize3", BuildFontSize(3), "46 03"},
        BytesCase{"ButtonDefault", BuildTextButton({}, 0),
                  "62 00 00 00 FF FF 00 00 00 01 01 " + HexText("a Button")},
        BytesCase{"ButtonUpBareFont", BuildTextButton(UpButton(), 2),
                  "62 01 00 00 00 FF FF 03 00 00 01 01 " + HexText("a Button")}),
    q7test::CaseName);

TEST(CharacterCommands, EmptyEditLineIsRefused) {
    FormattedCharPanel t;
    t.character.clear();
    UnformattedCharPanel u;
    u.character.clear();
    for (const BuiltCommand& built : {BuildFormattedChar(t), BuildUnformattedChar(u, 1)}) {
        EXPECT_FALSE(built.Sends());
        // Has to stop the test on a mismatch, because the next line reads element 0 and an empty
        // vector has none.
        ASSERT_EQ(built.messages.size(), 1u);
        EXPECT_EQ(built.messages[0], "Enter the character to send");
    }
}

} // namespace
