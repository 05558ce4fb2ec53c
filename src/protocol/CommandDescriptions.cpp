/*
 * Holds the module's command set as one constant table and answers lookups from it. KeyOf takes
 * the key from the start of a command, FindDescription finds that key's row through an index built
 * on first use, and VisitFields walks the row's field list, handing the visitor one field at a
 * time. The values the visitor returns steer the walk: a count sets the repeats, and a glyph
 * group, a size or a width and height set the length of a later blob. The index does not change
 * once built, and no other state outlives a call.
 */
#include "protocol/CommandDescription.h"

#include "protocol/FieldWidths.h"
#include "protocol/ModuleConstants.h"

#include <array>

namespace q7 {
namespace {

using K = FieldKind;
using R = FieldRole;
using A = PcAction;
using M = ReplyMeaning;

// The field lists, shared where commands lie alike.
constexpr FieldEntry kMs[] = {{K::Word, "ms"}};
constexpr FieldEntry kValue[] = {{K::Byte, "value"}};
// Four bytes on the wire like a Long, but a kind of its own so that the address can be written as
// a label.
constexpr FieldEntry kTarget[] = {{K::Target, "to"}};
constexpr FieldEntry kVariable[] = {{K::Byte, "code"}, {K::Word, "data"}};
// The fields of kVariable with a script address after them: 1 + 2 + 4 = 7 bytes after the opcode
// on any device class.
constexpr FieldEntry kConditionalGoto[] = {{K::Byte, "code"}, {K::Word, "data"}, {K::Target, "to"}};
constexpr FieldEntry kRawVariable[] = {{K::Byte, "var"}, {K::Long, "addr"}};
// The group must stand before the glyph, since its value sets the glyph's size. With group 1 the
// command is 1 + 1 + 1 + 32 = 35 bytes with its opcode; on a class without groups the group byte
// is absent and it is 1 + 1 + 8 = 10.
constexpr FieldEntry kAddChar[] = {
    {K::Byte, "group", R::GlyphSize}, {K::Byte, "char"}, {K::Blob, "glyph", R::GlyphBlob}};
constexpr FieldEntry kColor[] = {{K::Color, "color"}};
constexpr FieldEntry kTextButton[] = {
    {K::Byte, "state"},  {K::X, "x"},       {K::Y, "y"},
    {K::Color, "color"}, {K::Byte, "font"}, {K::Color, "textColor"},
    {K::Byte, "magX"},   {K::Byte, "magY"}, {K::Text, "text"}};
// The radius has the width of a y.
constexpr FieldEntry kCircle[] = {{K::X, "x"}, {K::Y, "y"}, {K::Y, "r"}, {K::Color, "color"}};
// Source corner, target corner, then the size. On class 1, where x and y are both words, that is
// 12 bytes after the opcode; where both are bytes it is 6.
constexpr FieldEntry kBlockCopy[] = {{K::X, "x"},   {K::Y, "y"},     {K::X, "toX"},
                                     {K::Y, "toY"}, {K::X, "width"}, {K::Y, "height"}};
// GlyphGroup and not GlyphSize: the group byte comes and goes with the device class as in
// kAddChar, but no glyph follows for its value to measure.
constexpr FieldEntry kDrawChar[] = {{K::Byte, "group", R::GlyphGroup},
                                    {K::Byte, "char"},
                                    {K::X, "x"},
                                    {K::Y, "y"},
                                    {K::Color, "color"}};
constexpr FieldEntry kEllipse[] = {
    {K::X, "x"}, {K::Y, "y"}, {K::X, "rx"}, {K::Y, "ry"}, {K::Color, "color"}};
// This list and the one-byte lists below it differ only in the name handed to the visitor.
constexpr FieldEntry kFont[] = {{K::Byte, "font"}};
constexpr FieldEntry kPin[] = {{K::Byte, "pin"}};
constexpr FieldEntry kMode[] = {{K::Byte, "mode"}};
constexpr FieldEntry kOpaque[] = {{K::Byte, "opaque"}};
constexpr FieldEntry kStyle[] = {{K::Byte, "style"}};
constexpr FieldEntry kSpeed[] = {{K::Byte, "speed"}};
constexpr FieldEntry kVolume[] = {{K::Byte, "volume"}};
constexpr FieldEntry kSleep[] = {{K::Byte, "flags"}, {K::Byte, "seconds"}};
constexpr FieldEntry kTriangle[] = {{K::X, "x1"}, {K::Y, "y1"}, {K::X, "x2"},       {K::Y, "y2"},
                                    {K::X, "x3"}, {K::Y, "y3"}, {K::Color, "color"}};
// The 2 makes x and y the repeated pair, and the color after them is visited once. With n = 3 the
// visitor sees n, x1, y1, x2, y2, x3, y3, color.
constexpr FieldEntry kPolygon[] = {
    {K::Byte, "n", R::Count, 2}, {K::X, "x"}, {K::Y, "y"}, {K::Color, "color"}};
// Width and height must come before the pixels, whose length is their product times two: 2 x 3
// pixels take 12 bytes. The mode is visited but does not change that length.
constexpr FieldEntry kImage[] = {{K::X, "x"},
                                 {K::Y, "y"},
                                 {K::X, "width", R::Width},
                                 {K::Y, "height", R::Height},
                                 {K::Byte, "mode"},
                                 {K::Blob, "pixels", R::PixelBlob}};
// ReplyRule::WaitTimeout takes the time-out from the word after the mode, so its place matters
// beyond the listing: ms = 2000 gives a wait of 2100 ms.
constexpr FieldEntry kWaitJoystick[] = {{K::Byte, "mode"}, {K::Word, "ms"}};
constexpr FieldEntry kTwoCorners[] = {{K::X, "x1"}, {K::Y, "y1"}, {K::X, "x2"}, {K::Y, "y2"}};
constexpr FieldEntry kTwoCornersColor[] = {
    {K::X, "x1"}, {K::Y, "y1"}, {K::X, "x2"}, {K::Y, "y2"}, {K::Color, "color"}};
constexpr FieldEntry kNote[] = {{K::Word, "note"}, {K::Word, "ms"}};
// Repeats like kPolygon, with nothing after the pairs: n = 2 gives n, note1, ms1, note2, ms2,
// which is 9 bytes after the opcode.
constexpr FieldEntry kTune[] = {{K::Byte, "n", R::Count, 2}, {K::Word, "note"}, {K::Word, "ms"}};
constexpr FieldEntry kPointColor[] = {{K::X, "x"}, {K::Y, "y"}, {K::Color, "color"}};
constexpr FieldEntry kPoint[] = {{K::X, "x"}, {K::Y, "y"}};
constexpr FieldEntry kString[] = {{K::X, "x"},         {K::Y, "y"},       {K::Byte, "font"},
                                  {K::Color, "color"}, {K::Byte, "magX"}, {K::Byte, "magY"},
                                  {K::Text, "text"}};
// Column and row are plain bytes, unlike the x and y of kString, so the part before the text is 5
// bytes on any device class.
constexpr FieldEntry kFormattedString[] = {{K::Byte, "column"},
                                           {K::Byte, "row"},
                                           {K::Byte, "font"},
                                           {K::Color, "color"},
                                           {K::Text, "text"}};
constexpr FieldEntry kFormattedChar[] = {
    {K::Char, "char"}, {K::Byte, "column"}, {K::Byte, "row"}, {K::Color, "color"}};
constexpr FieldEntry kChar[] = {{K::Char, "char"},   {K::X, "x"},       {K::Y, "y"},
                                {K::Color, "color"}, {K::Byte, "magX"}, {K::Byte, "magY"}};
constexpr FieldEntry kOneChar[] = {{K::Char, "char"}};
// The first byte also decides the reply: for "X" a sub of 00 and for "Y" a sub of FF select a
// longer answer through their ReplyRule. It has to stay directly after the opcode.
constexpr FieldEntry kSubValue[] = {{K::Byte, "sub"}, {K::Byte, "value"}};
constexpr FieldEntry kPinValue[] = {{K::Byte, "pin"}, {K::Byte, "value"}};

// The lists for "$" and "@" commands start after the second byte, because the sub-opcode belongs
// to the key and is not a field.
constexpr FieldEntry kPointerScroll[] = {{K::Byte, "mode"}, {K::Byte, "value"}};
constexpr FieldEntry kPointerLook[] = {
    {K::Byte, "mode"}, {K::Byte, "appearance"}, {K::Byte, "size"}, {K::Color, "color"}};

// The card commands after "@".
constexpr FieldEntry kAddress[] = {{K::Long, "addr"}};
// The same order and widths as DecodeScreenToCard reads; a change to one needs the other changed
// too.
constexpr FieldEntry kScreenToCard[] = {
    {K::X, "x"}, {K::Y, "y"}, {K::X, "width"}, {K::Y, "height"}, {K::Sector, "sector"}};
// Card to screen in the layout with its size and colour mode.
constexpr FieldEntry kCardToScreen[] = {{K::X, "x"},      {K::Y, "y"},       {K::X, "width"},
                                        {K::Y, "height"}, {K::Byte, "mode"}, {K::Sector, "sector"}};
constexpr FieldEntry kSector[] = {{K::Sector, "sector"}};
// Video in the layout without size.
constexpr FieldEntry kVideo[] = {
    {K::X, "x"}, {K::Y, "y"}, {K::Byte, "delay"}, {K::Sector, "sector"}};
// The data length is fixed by the table and not carried in the command, so the blob is
// kSectorBytes long whatever the sector address is.
constexpr FieldEntry kWriteSector[] = {{K::Sector, "sector"},
                                       {K::Blob, "data", R::FixedBlob, kSectorBytes}};
constexpr FieldEntry kModeName[] = {{K::Byte, "mode"}, {K::Text, "name"}};
constexpr FieldEntry kScreenToFile[] = {
    {K::X, "x"}, {K::Y, "y"}, {K::X, "width"}, {K::Y, "height"}, {K::Text, "name"}};
constexpr FieldEntry kName[] = {{K::Text, "name"}};
// The text lies in the middle here, so where x starts depends on the length of the name and its
// closing 0x00.
constexpr FieldEntry kIcon[] = {{K::Text, "name"}, {K::X, "x"}, {K::Y, "y"}, {K::Long, "index"}};
// The size has to precede the data: VisitFields remembers it and hands it on as the blob's length.
// A size of 5 asks for 5 bytes, a size of 0 for an empty blob.
constexpr FieldEntry kWriteFile[] = {{K::Byte, "mode"},
                                     {K::Text, "name"},
                                     {K::Long, "size", R::Size},
                                     {K::Blob, "data", R::SizedBlob}};

// Rows are filled by position, so a row that names its fields must spell out the defaults before
// them. A row that ends early takes the defaults of CommandDescription: without a field list but
// with hasLayout true, the opcode, with its sub-opcode if there is one, is the whole command. Keys
// must be unique, because the index keeps only the last row of a repeated key.
constexpr CommandDescription kDescriptions[] = {
    // Script control: run on the PC, never sent.
    {PlainKey(0x07), "Delay", 1, 100, A::ScriptDelay, M::PcSide, ReplyRule::Fixed, true, kMs},
    {PlainKey(0x08), "Set counter", 1, 100, A::ScriptSetCounter, M::PcSide, ReplyRule::Fixed, true,
     kValue},
    {PlainKey(0x09), "Decrement counter", 1, 100, A::ScriptDecrement, M::PcSide},
    {PlainKey(0x0A), "Goto if Not 0", 1, 100, A::ScriptGotoIfNot0, M::PcSide, ReplyRule::Fixed,
     true, kTarget},
    {PlainKey(0x0B), "Goto", 1, 100, A::ScriptGoto, M::PcSide, ReplyRule::Fixed, true, kTarget},
    {PlainKey(0x0C), "Exit MC Program", 1, 100, A::ScriptExit, M::PcSide},
    // The variable commands go to the module like any other; they answer one byte (an
    // acknowledgement or a short data byte), so one byte ends the wait.
    {PlainKey(0x0D), "Manipulate variable", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kVariable},
    {PlainKey(0x0E), "Conditional Goto", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kConditionalGoto},
    {PlainKey(0x0F), "Trace On"},
    {PlainKey(0x10), "Trace Off"},
    {PlainKey(0x11), "Read RAW variable", 1, 100, A::None, M::Data, ReplyRule::Fixed, true,
     kRawVariable},
    {PlainKey(0x12), "Write RAW variable", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kRawVariable},
    {PlainKey('A'), "Add Bitmapped Character", 1, 500, A::Simulate, M::Acknowledge,
     ReplyRule::Fixed, true, kAddChar},
    {PlainKey('B'), "Set Background Color", 1, 4000, A::Simulate, M::Acknowledge, ReplyRule::Fixed,
     true, kColor},
    {PlainKey('C'), "Circle", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true, kCircle},
    {PlainKey('D'), "Display Bitmapped Character", 1, 100, A::Simulate, M::Acknowledge,
     ReplyRule::Fixed, true, kDrawChar},
    {PlainKey('E'), "Erase Screen", 1, 100, A::Simulate},
    {PlainKey('F'), "Set Font Size", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kFont},
    {PlainKey('G'), "Draw Triangle", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kTriangle},
    {PlainKey('I'), "Image", 1, 50000, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true, kImage},
    {PlainKey('J'), "Get Joystick", 1, 500000, A::MessageJoystick, M::Data, ReplyRule::Fixed, true,
     kMode},
    {PlainKey('L'), "Draw Line", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kTwoCornersColor},
    {PlainKey('N'), "Sound Note", 1, 500000, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kNote},
    {PlainKey('O'), "Opaque / Transparent Text", 1, 100, A::Simulate, M::Acknowledge,
     ReplyRule::Fixed, true, kOpaque},
    {PlainKey('P'), "Put Pixel", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kPointColor},
    {PlainKey('Q'), "Set Baud", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true, kSpeed},
    {PlainKey('R'), "Read Pixel", 2, 100, A::Simulate, M::Data, ReplyRule::Fixed, true, kPoint},
    {PlainKey('S'), "Unformatted String", 1, 800, A::Simulate, M::Acknowledge, ReplyRule::Fixed,
     true, kString},
    {PlainKey('T'), "Formatted Char", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kFormattedChar},
    {PlainKey('U'), "Autobaud", 1, 500, A::AutobaudReply},
    {PlainKey('V'), "Version", 5, 400, A::Simulate, M::Data, ReplyRule::Fixed, true, kValue},
    {PlainKey('W'), "Write Bus", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true, kValue},
    {PlainKey('X'), "Flash control", 1, 1000, A::None, M::Data, ReplyRule::FlashPage, true,
     kSubValue},
    {PlainKey('Y'), "Control ", 1, 3000, A::None, M::Acknowledge, ReplyRule::ControlQuery, true,
     kSubValue},
    {PlainKey('Z'), "Sleep", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true, kSleep},
    {PlainKey('a'), "Read Bus", 1, 100, A::None, M::Data},
    {PlainKey('b'), "Text Button", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kTextButton},
    {PlainKey('c'), "Block Copy + Paste", 1, 2000, A::Simulate, M::Acknowledge, ReplyRule::Fixed,
     true, kBlockCopy},
    {PlainKey('e'), "Draw Ellipse", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kEllipse},
    {PlainKey('g'), "Draw Polygon", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kPolygon},
    {PlainKey('i'), "Read Pin", 1, 100, A::None, M::Data, ReplyRule::Fixed, true, kPin},
    {PlainKey('j'), "Wait Joystick", 1, 100, A::MessageJoystick, M::Data, ReplyRule::WaitTimeout,
     true, kWaitJoystick},
    {PlainKey('n'), "Play Tune", 1, 500000, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kTune},
    {PlainKey('o'), "Get Touch", 4, 500, A::MessageTouch, M::Data, ReplyRule::Fixed, true, kMode},
    {PlainKey('p'), "Set Pen Style", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kStyle},
    {PlainKey('r'), "Draw Rectangle", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kTwoCornersColor},
    {PlainKey('s'), "Formatted String", 1, 400, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kFormattedString},
    {PlainKey('t'), "Unformatted Char", 1, 100, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kChar},
    {PlainKey('u'), "Detect Region", 1, 100, A::MessageTouch, M::Data, ReplyRule::Fixed, true,
     kTwoCorners},
    {PlainKey('v'), "Volume", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true, kVolume},
    {PlainKey('w'), "Wait for Touch", 1, 100, A::MessageTouch, M::Data, ReplyRule::Fixed, true,
     kMs},
    {PlainKey('y'), "Write Pin", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kPinValue},
    {PlainKey('z'), "Get Status", 1, 100, A::None, M::Data},

    // "$" alone, and the pointer commands by their second byte.
    {PlainKey('$'), "Scroll Control"},
    {PointerKey('S'), "Scroll Control", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kPointerScroll},
    {PointerKey('P'), "Scroll Control", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kPointerLook},
    {PointerKey('M'), "Scroll Control", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kPoint},
    // The floating pointer's coordinates come back as three bytes.
    {PointerKey('C'), "Scroll Control", 3, 100, A::None, M::Data},
    {PointerKey('V'), "Scroll Control"},

    // The card commands.
    {CardKey('A'), "Set Address", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kAddress},
    {CardKey('C'), "Copy screen to Memory Card", 1, 10000, A::None, M::Acknowledge,
     ReplyRule::Fixed, true, kScreenToCard},
    {CardKey('D'), "Read CSD", 16, 500, A::None, M::Data},
    {CardKey('I'), "Copy Memory card to screen", 1, 500, A::Simulate, M::Acknowledge,
     ReplyRule::Fixed, true, kCardToScreen},
    // The long video layout is the module's own; scripts have no layout for it.
    {CardKey('M'), "Play Video", 1, 500000, A::Simulate, M::Acknowledge, ReplyRule::Fixed, false},
    {CardKey('O'), "Display Object", 9, 100, A::Simulate, M::Data, ReplyRule::Fixed, true,
     kAddress},
    {CardKey('P'), "Execute Program", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kAddress},
    {CardKey('R'), "Read Sector", static_cast<long>(kSectorBytes), 2000, A::None, M::Data,
     ReplyRule::Fixed, true, kSector},
    {CardKey('V'), "Play Video", 1, 500000, A::Simulate, M::Acknowledge, ReplyRule::Fixed, true,
     kVideo},
    {CardKey('W'), "Write Sector", 1, 5000, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kWriteSector},
    {CardKey('a'), "Receive file FAT", 4, 100, A::None, M::Data, ReplyRule::Fixed, true, kModeName},
    {CardKey('c'), "Copy screen to Memory Card Fat", 1, 10000, A::None, M::Acknowledge,
     ReplyRule::Fixed, true, kScreenToFile},
    // Never reached: the wait always runs to the time-out.
    {CardKey('d'), "Dir Fat", 100000000, 500, A::None, M::Listing, ReplyRule::Fixed, true, kName},
    {CardKey('e'), "Erase Fat", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true, kName},
    {CardKey('i'), "Init uSD", 1, 5000},
    {CardKey('l'), "Play WAV", 1, 600000, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kModeName},
    {CardKey('m'), "Display Image Icon Fat", 1, 5000, A::None, M::Acknowledge, ReplyRule::Fixed,
     true, kIcon},
    {CardKey('p'), "Run Program from MC Fat", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed,
     true, kName},
    {CardKey('r'), "Read Byte", 1, 100, A::None, M::Data},
    {CardKey('t'), "Write file FAT", 1, 100, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kWriteFile},
    {CardKey('w'), "Write Byte", 1, 5000, A::None, M::Acknowledge, ReplyRule::Fixed, true,
     kOneChar},
};

// Must name the same letters as the PointerKey rows of the table. A row added there alone would
// not be reached from bytes, since KeyOf would still return the plain "$" key.
bool IsPointerSub(Byte sub) {
    return sub == 'S' || sub == 'P' || sub == 'M' || sub == 'C' || sub == 'V';
}

// Where each key's description stands: -1 for none. Built once, on first use.
struct Index {
    // Three rows of 256 keep equal letters apart: 'A' alone, at plain[0x41], is the bitmapped
    // character, while "@A", at card[0x41], sets the address.
    std::array<short, 256> plain;
    std::array<short, 256> pointer;
    std::array<short, 256> card;
};

const Index& TheIndex() {
    // Initialising a function-local static happens once even when several threads make the first
    // call, and later calls read the finished index without building it again.
    static const Index index = [] {
        Index built;
        // Zero is a real position, that of the first row, so -1 has to mark the keys without a
        // description.
        built.plain.fill(-1);
        built.pointer.fill(-1);
        built.card.fill(-1);
        for (std::size_t i = 0; i < std::size(kDescriptions); ++i) {
            const OpcodeKey& key = kDescriptions[i].key;
            // The second byte is the column where there is one, else the opcode. A key that has a
            // second byte and is not "@" lands in the pointer row.
            auto& row = !key.sub ? built.plain : key.opcode == '@' ? built.card : built.pointer;
            row[key.sub ? *key.sub : key.opcode] = static_cast<short>(i);
        }
        return built;
    }();
    return index;
}

} // namespace

// Text and Blob give 0 because their length is not known from kind and class alone: a text ends at
// its 0x00, and a blob's length comes from VisitFields. A caller adding up widths has to measure
// those two itself.
std::size_t FieldBytes(FieldKind kind, int deviceClass) {
    switch (kind) {
    case K::Byte:
    case K::Char:
        return 1;
    case K::Word:
    case K::Color:
        return 2;
    case K::X:
        return static_cast<std::size_t>(CoordinateBytes(Axis::X, deviceClass));
    case K::Y:
        return static_cast<std::size_t>(CoordinateBytes(Axis::Y, deviceClass));
    case K::Long:
    case K::Target:
        return 4;
    case K::Sector:
        return 3;
    case K::Text:
    case K::Blob:
        break;
    }
    return 0;
}

// Only the first one or two bytes are looked at, and the key is not checked against the table, so
// an unknown opcode still gives a key.
std::optional<OpcodeKey> KeyOf(std::span<const Byte> bytes) {
    if (bytes.empty())
        return std::nullopt;
    OpcodeKey key{bytes[0], std::nullopt};
    if (key.opcode == '@') {
        if (bytes.size() < 2)
            return std::nullopt;
        // Taken whatever its value: an unknown card command keeps its two-byte key and finds no
        // description, while an unknown byte after "$" leaves the plain "$" key.
        key.sub = bytes[1];
    } else if (key.opcode == '$' && bytes.size() >= 2 && IsPointerSub(bytes[1])) {
        key.sub = bytes[1];
    }
    return key;
}

std::span<const CommandDescription> AllDescriptions() {
    return kDescriptions;
}

// The pointer goes into the constant table, so it stays valid for the whole run and is not the
// caller's to delete.
const CommandDescription* FindDescription(const OpcodeKey& key) {
    const Index& index = TheIndex();
    // Stays -1 for a key that pairs a second byte with an opcode other than "@" or "$", so such a
    // key finds nothing even when the plain opcode is known.
    short at = -1;
    if (!key.sub)
        at = key.opcode == '@' ? short{-1} : index.plain[key.opcode];
    else if (key.opcode == '@')
        at = index.card[*key.sub];
    else if (key.opcode == '$')
        at = index.pointer[*key.sub];
    return at < 0 ? nullptr : &kDescriptions[at];
}

// The values kept here only travel forward: a field that steers a blob or a repeat has to stand
// before it in the list. A blob whose width, height or size was not visited gets the length 0.
std::string VisitFields(const CommandDescription& description, int deviceClass, FieldVisitor& v) {
    const std::span<const FieldEntry> fields = description.fields;
    std::uint64_t glyphBytes = 8; // without glyph groups every glyph is 8 x 8
    std::uint64_t width = 0, height = 0, size = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldEntry& f = fields[i];
        switch (f.role) {
        // On a class without groups the visitor is not called at all, so the listing shows no such
        // field and the assembler expects none.
        case R::GlyphGroup:
            if (HasGlyphGroups(deviceClass))
                v.Field(f.kind, f.name);
            break;
        case R::GlyphSize:
            if (HasGlyphGroups(deviceClass)) {
                const std::uint64_t group = v.Field(f.kind, f.name);
                // A visitor that has stopped may return a meaningless value, so the text about the
                // group is given only while it is still running; otherwise the caller reports its
                // own reason.
                if (group > 2 && !v.Stopped())
                    return "a glyph group of 0, 1 or 2";
                // Group 0 is 8 bytes, 1 is 32 and 2 is 128.
                glyphBytes = group == 0 ? 8 : group == 1 ? 32 : 128;
            }
            break;
        case R::Count: {
            const std::uint64_t count = v.Field(f.kind, f.name);
            // The list must hold at least f.arg fields after the count; subspan does not check
            // this, and a larger number would be undefined behaviour.
            const std::span<const FieldEntry> group = fields.subspan(i + 1, f.arg);
            // Numbering starts at 1 for the field names, and a count of 0 visits no repeats.
            // Testing Stopped before each round keeps a large count from running on once the bytes
            // are used up.
            for (std::uint64_t n = 1; n <= count && !v.Stopped(); ++n) {
                const std::string suffix = std::to_string(n);
                // Repeated fields are visited as plain ones: their role is not looked at, so a
                // blob or a nested count cannot stand in a group. The joined name is a temporary
                // that ends with the call, so a visitor that keeps it must copy it.
                for (const FieldEntry& repeated : group)
                    v.Field(repeated.kind, std::string(repeated.name) + suffix);
            }
            // Skips the group just visited; the loop's own step then moves past it. For kPolygon i
            // goes from 0 to 2 and then to 3, the color.
            i += f.arg;
            break;
        }
        case R::Width:
            width = v.Field(f.kind, f.name);
            break;
        case R::Height:
            height = v.Field(f.kind, f.name);
            break;
        case R::Size:
            size = v.Field(f.kind, f.name);
            break;
        case R::FixedBlob:
            v.Field(f.kind, f.name, f.arg);
            break;
        case R::GlyphBlob:
            v.Field(f.kind, f.name, glyphBytes);
            break;
        case R::PixelBlob:
            // The product is taken in 64 bits because two word sizes can pass 32: 65535 x 65535 x
            // 2 is 8,589,672,450.
            v.Field(f.kind, f.name, width * height * 2);
            break;
        case R::SizedBlob:
            v.Field(f.kind, f.name, size);
            break;
        case R::Plain:
            v.Field(f.kind, f.name);
            break;
        }
    }
    return {};
}

} // namespace q7
