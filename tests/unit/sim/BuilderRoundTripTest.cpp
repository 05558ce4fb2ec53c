// Every command the panels build carries each panel value in its own field, in the width
// the module reads it, on every device class; the length rules measure it as built, and
// the simulator reads it to its last byte. A field written in one width and read in
// another would shift every later field (and the next command's bytes would be taken as
// parameters).
#include "RomFixture.h"
#include "commands/GeneralCommands.h"
#include "commands/GraphicsCommands.h"
#include "commands/PeripheralCommands.h"
#include "commands/TextCommands.h"
#include "protocol/CommandLength.h"
#include "q7test/FakeSimHost.h"
#include "q7test/Fakes.h"
#include "q7test/ListingRoundTrip.h"
#include "sim/CommandSimulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace q7;
using namespace simtest;

namespace {

// One field as the module reads it. x quantities are words on classes 1, 2 and 4, y
// quantities on class 1 only; every other number has a fixed width.
struct Field {
    // X and Y have no width of their own; HoldsFields settles it from the device class. One list
    // of fields can thus describe a command for all classes.
    enum class Kind { Byte, Word, X, Y, Text } kind;
    long value = 0;
    std::string text;
};
Field Op(char c) {
    return {Field::Kind::Byte, static_cast<unsigned char>(c), {}};
}
Field B(long v) {
    return {Field::Kind::Byte, v, {}};
}
Field W(long v) {
    return {Field::Kind::Word, v, {}};
}
Field X(long v) {
    return {Field::Kind::X, v, {}};
}
Field Y(long v) {
    return {Field::Kind::Y, v, {}};
}
// The text is given without its closing 0x00, which HoldsFields demands by itself.
Field T(std::string text) {
    return {Field::Kind::Text, 0, std::move(text)};
}

// RGB565 words of the colours used below.
constexpr long kRed565 = 0xF800;
// The expected words are written out and not converted from colors::, so a wrong conversion in a
// builder cannot change the expectation along with the result.
constexpr long kLime565 = 0x07E0;
constexpr long kBlue565 = 0x001F;
constexpr long kWhite565 = 0xFFFF;
constexpr long kBlack565 = 0x0000;
constexpr long kYellow565 = 0xFFE0;

// Pairs the bytes from a builder with the fields written down independently of it. The round trip
// test unpacks the three members by position, so their order matters there.
struct Built {
    std::string name;
    CommandBytes bytes;
    std::vector<Field> fields;
};

std::vector<Built> BuiltCommands(int cls) {
    const bool wideX = cls == 1 || cls == 2 || cls == 4;
    const bool wideY = cls == 1;
    // Distinct values in every field, above 255 where the field is a word.
    auto x = [&](int i) { return wideX ? 300 + i : 200 + i; };
    // The offsets keep both coordinates within their width: without wide x the largest is 206,
    // without wide y 106. In wide form a lost high byte shows at once, as 300 cut to one byte
    // would read 44. The x and y ranges do not overlap, so swapped coordinates are noticed as
    // well.
    auto y = [&](int i) { return wideY ? 280 + i : 100 + i; };
    auto at = [&](int i) { return Point{x(i), y(i)}; };

    PolygonPanel seven;
    for (int i = 0; i < kPolygonMaxVertices; ++i)
        seven.vertices[static_cast<std::size_t>(i)] = at(i);
    seven.color = colors::kRed;
    PolygonPanel three = seven;
    three.vertexCount = 3;
    std::vector<Field> sevenFields{Op('g'), B(7)};
    for (int i = 0; i < 7; ++i) {
        sevenFields.push_back(X(x(i)));
        sevenFields.push_back(Y(y(i)));
    }
    sevenFields.push_back(W(kRed565));
    // The first eight fields are the opcode, the count and three x, y pairs. The count is then
    // replaced and the colour put after the third pair. The panel itself still holds all seven
    // vertices, so the builder has to stop at vertexCount and not at the end of the array.
    std::vector<Field> threeFields(sevenFields.begin(), sevenFields.begin() + 8);
    threeFields[1] = B(3);
    threeFields.push_back(W(kRed565));

    // Groups exist only on classes 1 and 2; elsewhere every glyph is 8 x 8.
    const bool groups = cls == 1 || cls == 2;
    // Group 2 stands for glyphs of 32 x 32 pixels, 32 * 32 / 8 = 128 bytes. On classes without
    // groups the command has no group byte at all, which is why that field is added only under the
    // condition.
    const int group = groups ? 2 : 0;
    const int glyphBytes = groups ? 128 : 8;
    std::string glyphText;
    std::vector<Field> addCharFields{Op('A')};
    if (groups)
        addCharFields.push_back(B(group));
    addCharFields.push_back(B(1));
    for (int i = 0; i < glyphBytes; ++i) {
        // Gives 11, 48, 85 and so on, passing 255 at i = 7, where 270 becomes 14. As 37 is odd, no
        // value repeats within 256 steps, so a glyph byte dropped, doubled or moved changes the
        // comparison. The panel takes the same values as decimal text.
        const int value = (i * 37 + 11) % 256;
        glyphText += std::to_string(value) + " ";
        addCharFields.push_back(B(value));
    }
    std::vector<Field> drawCharFields{Op('D')};
    if (groups)
        drawCharFields.push_back(B(group));
    for (const Field& f : {B(1), X(x(0)), Y(y(0)), W(kWhite565)})
        drawCharFields.push_back(f);

    UnformattedStringPanel string;
    string.x = x(0);
    string.y = y(0);
    // Proportional spacing has no field of its own: it appears as 0x10 in the font byte of the
    // expected list. The two magnifications differ so that a swap would be seen.
    string.proportional = true;
    string.color = colors::kBlue;
    string.magX = 2;
    string.magY = 3;
    string.text = "Fox";
    FormattedStringPanel formatted;
    formatted.column = 4;
    formatted.row = 5;
    formatted.color = colors::kLime;
    formatted.text = "pk";
    FormattedCharPanel formattedChar;
    formattedChar.character = "Q";
    formattedChar.column = 6;
    formattedChar.row = 7;
    formattedChar.color = colors::kYellow;
    UnformattedCharPanel unformattedChar;
    unformattedChar.character = "u";
    unformattedChar.x = x(1);
    unformattedChar.y = y(1);
    unformattedChar.color = colors::kRed;
    unformattedChar.magX = 4;
    unformattedChar.magY = 5;
    TextButtonPanel button;
    button.state = ButtonState::Up;
    button.x = x(2);
    button.y = y(2);
    button.buttonColor = colors::kLime;
    button.textColor = colors::kBlack;
    button.magX = 2;
    button.magY = 1;
    button.caption = "Go";

    // Sizes follow the width of their axis: a circle's radius is a y quantity, while an ellipse
    // and a block copy have one size of each kind. The circle shows the effect. On class 0 it is
    // 43 C8 64 65 00 1F, on class 2 the x grows to 01 2C and gives seven bytes, and on class 1 y
    // and the radius grow too, 43 01 2C 01 18 01 19 00 1F. The tune's count is the number of
    // pairs, 2 for four numbers.
    return {
        {"Circle",
         BuildCircle({x(0), y(0), y(1), colors::kBlue}, cls),
         {Op('C'), X(x(0)), Y(y(0)), Y(y(1)), W(kBlue565)}},
        {"Triangle",
         BuildTriangle({at(0), at(1), at(2), colors::kRed}, cls),
         {Op('G'), X(x(0)), Y(y(0)), X(x(1)), Y(y(1)), X(x(2)), Y(y(2)), W(kRed565)}},
        {"Line",
         BuildLine({at(0), at(1), colors::kLime}, cls),
         {Op('L'), X(x(0)), Y(y(0)), X(x(1)), Y(y(1)), W(kLime565)}},
        {"Rectangle",
         BuildRectangle({at(2), at(3), colors::kBlue}, cls),
         {Op('r'), X(x(2)), Y(y(2)), X(x(3)), Y(y(3)), W(kBlue565)}},
        {"Ellipse",
         BuildEllipse({at(0), x(4), y(5), colors::kYellow}, cls),
         {Op('e'), X(x(0)), Y(y(0)), X(x(4)), Y(y(5)), W(kYellow565)}},
        {"Polygon", BuildPolygon(seven, cls), sevenFields},
        {"PolygonOfThree", BuildPolygon(three, cls), threeFields},
        {"PutPixel",
         BuildPutPixel({at(1), colors::kYellow}, cls),
         {Op('P'), X(x(1)), Y(y(1)), W(kYellow565)}},
        {"ReadPixel", BuildReadPixel({at(2)}, cls), {Op('R'), X(x(2)), Y(y(2))}},
        {"BlockCopy",
         BuildBlockCopy({at(0), at(1), x(2), y(3)}, cls),
         {Op('c'), X(x(0)), Y(y(0)), X(x(1)), Y(y(1)), X(x(2)), Y(y(3))}},
        {"PenStyle", BuildPenStyle(PenStyle::Empty), {Op('p'), B(1)}},
        {"AddChar", BuildAddChar({group, 1, glyphText}, cls).bytes, addCharFields},
        {"DrawChar", BuildDrawChar({group, 1, at(0), colors::kWhite}, cls), drawCharFields},
        {"UnformattedString",
         BuildUnformattedString(string, cls),
         {Op('S'), X(x(0)), Y(y(0)), B(0x10), W(kBlue565), B(2), B(3), T("Fox")}},
        {"FormattedString",
         BuildFormattedString(formatted),
         {Op('s'), B(4), B(5), B(0), W(kLime565), T("pk")}},
        {"FormattedChar",
         BuildFormattedChar(formattedChar).bytes,
         {Op('T'), B('Q'), B(6), B(7), W(kYellow565)}},
        {"UnformattedChar",
         BuildUnformattedChar(unformattedChar, cls).bytes,
         {Op('t'), B('u'), X(x(1)), Y(y(1)), W(kRed565), B(4), B(5)}},
        {"Opacity", BuildOpacity(TextOpacity::Opaque), {Op('O'), B(1)}},
        {"FontSize", BuildFontSize(1), {Op('F'), B(1)}},
        {"TextButton",
         BuildTextButton(button, cls),
         {Op('b'), B(1), X(x(2)), Y(y(2)), W(kLime565), B(0), W(kBlack565), B(2), B(1), T("Go")}},
        {"Background", BuildBackground(colors::kRed), {Op('B'), W(kRed565)}},
        {"Erase", BuildErase(), {Op('E')}},
        {"Note", BuildNote({500, 1000}), {Op('N'), W(500), W(1000)}},
        {"Tune", BuildTune("13 250 17 300").bytes, {Op('n'), B(2), W(13), W(250), W(17), W(300)}},
    };
}

// Reads the fields in order; the first that does not hold its value, or does not fit
// in the bytes, is the failure. All bytes must be used.
testing::AssertionResult HoldsFields(const CommandBytes& bytes, const std::vector<Field>& fields,
                                     int cls) {
    const bool wideX = cls == 1 || cls == 2 || cls == 4;
    const bool wideY = cls == 1;
    std::size_t at = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        if (f.kind == Field::Kind::Text) {
            std::string text;
            while (at < bytes.size() && bytes[at] != 0x00)
                text.push_back(static_cast<char>(bytes[at++]));
            // Reaching the end here means that the loop never met a 0x00. Otherwise the terminator
            // is stepped over, so that the next field starts behind it.
            if (at == bytes.size())
                return testing::AssertionFailure() << "field " << i << ": no 0x00 after the text";
            ++at;
            if (text != f.text)
                return testing::AssertionFailure() << "field " << i << ": text \"" << text
                                                   << "\", expected \"" << f.text << "\"";
            continue;
        }
        const bool word = f.kind == Field::Kind::Word || (f.kind == Field::Kind::X && wideX) ||
                          (f.kind == Field::Kind::Y && wideY);
        const std::size_t width = word ? 2 : 1;
        // Checked before the read below, which takes two bytes for a word and must not index past
        // the end.
        if (at + width > bytes.size())
            return testing::AssertionFailure() << "field " << i << " lies past the end";
        const long value = word ? bytes[at] * 256L + bytes[at + 1] : bytes[at];
        at += width;
        if (value != f.value)
            return testing::AssertionFailure()
                   << "field " << i << " holds " << value << ", expected " << f.value;
    }
    // Without this check a builder could append extra bytes after correct fields and still pass.
    if (at != bytes.size())
        return testing::AssertionFailure()
               << (bytes.size() - at) << " bytes left after the last field";
    return testing::AssertionSuccess();
}

class BuilderRoundTrip : public testing::TestWithParam<int> {};

TEST_P(BuilderRoundTrip, EveryFieldHoldsItsValueAndIsReadToTheEnd) {
    const int cls = GetParam();
    RomRecipe recipe;
    recipe.fonts.push_back(TinyFont());
    RomImage rom = ParseRomImage(SmallRom(recipe)).image;
    q7test::FakeWorld w;
    SimPanel panel;
    q7test::FakeSimHost host{w};
    // One simulator runs all the commands of a class, so the pen style, font size, background and
    // opacity set by one are in force for those after it. The device class is put into the same
    // Link before the first command is simulated.
    CommandSimulator sim{DisplayState{panel, rom, w.engine.Link(), w.engine.Settings()}, host};
    w.engine.Link().deviceClass = cls;
    // The coordinates start at 100, so the shapes lie largely outside these 64 x 64 pixels. That
    // does no harm: the test asks how many bytes are read, not what is drawn.
    panel.SetSize(64, 64);
    for (const auto& [name, command, fields] : BuiltCommands(cls)) {
        // An assertion and not an expectation: an empty command has no fields to compare and
        // nothing to simulate.
        ASSERT_FALSE(command.empty()) << name << " was refused";
        EXPECT_TRUE(HoldsFields(command, fields, cls)) << name;

        const CommandLengthResult length = CommandLength(command, cls, LengthRules::AsSent);
        EXPECT_EQ(length.kind, CommandLengthResult::Kind::Ok) << name;
        EXPECT_EQ(length.length, command.size()) << name;

        ParamCursor cursor(command);
        sim.Simulate(command, cursor);
        // The two checks catch opposite mistakes: Overrun a read beyond the last byte, Position a
        // read that stops before it. The position counts the opcode too, so it has to end at the
        // full size.
        EXPECT_FALSE(cursor.Overrun()) << name;
        EXPECT_EQ(cursor.Position(), command.size()) << name;
    }
}

// GoogleTest applies this to the whole suite wherever its tests stand in the source, so the
// listing test further down also runs for these four classes.
INSTANTIATE_TEST_SUITE_P(DeviceClasses, BuilderRoundTrip, testing::Values(0, 1, 2, 4),
                         [](const auto& info) { return "Class" + std::to_string(info.param); });

} // namespace

namespace {

// A script of every built command lists each with its fields and assembles back to it.
TEST_P(BuilderRoundTrip, ListedScriptAssemblesToTheSameBytes) {
    const int cls = GetParam();
    ByteString script;
    for (const auto& built : BuiltCommands(cls))
        script.insert(script.end(), built.bytes.begin(), built.bytes.end());
    // Ends the script with the exit command, so the last built command is followed by another one
    // and a field read too long would swallow it.
    script.push_back(0x0C);
    EXPECT_TRUE(q7test::ListsAndAssemblesBack(script, cls));
}

} // namespace
