// Seeds of the core's fuzz targets, all made by our own code: the ROM images the build
// bundles, the demo script, and commands from the panels' builders for every class.
#include "ClassSetup.h"
#include "DemoScript.h"
#include "FuzzRoms.h"
#include "ModuleProfile.h"
#include "SeedCorpus.h"
#include "commands/GeneralCommands.h"
#include "commands/GraphicsCommands.h"
#include "commands/PeripheralCommands.h"
#include "commands/TextCommands.h"
#include "script/ScriptCommands.h"

#include <algorithm>
#include <string>

namespace q7fuzz {
namespace {

using q7::ByteString;

// Appends in place, so the order of the Add calls is the order of the commands in the stream.
void Add(ByteString& to, const ByteString& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Puts the config byte in front of the payload, since a target takes its settings from the start
// of the input and treats what follows as data. A changed bit layout in a target therefore has to
// be followed here in the values its seeds pass.
ByteString WithConfig(q7::Byte config, const ByteString& bytes) {
    ByteString b{config};
    Add(b, bytes);
    return b;
}

// One of every command the drawing, text and peripheral panels send, with the panels'
// defaults, in the widths of the class.
ByteString BuilderCommands(int cls) {
    ByteString s;
    Add(s, q7::BuildBackground({0, 0, 64}));
    Add(s, q7::BuildErase());
    // The Empty style precedes the circle alone; Solid is sent before the triangle, so the stream
    // holds shapes after either setting.
    Add(s, q7::BuildPenStyle(q7::PenStyle::Empty));
    Add(s, q7::BuildCircle({}, cls));
    Add(s, q7::BuildPenStyle(q7::PenStyle::Solid));
    Add(s, q7::BuildTriangle({}, cls));
    Add(s, q7::BuildLine({}, cls));
    Add(s, q7::BuildRectangle({}, cls));
    Add(s, q7::BuildEllipse({}, cls));
    Add(s, q7::BuildPolygon({}, cls));
    Add(s, q7::BuildPutPixel({}, cls));
    Add(s, q7::BuildReadPixel({}, cls));
    Add(s, q7::BuildBlockCopy({}, cls));
    // Builders that parse edit text return a struct, of which just the bytes are taken. The eight
    // values are the rows of the glyph: 255 sets all eight bits, 129 the two outer ones, which
    // makes a hollow box.
    Add(s, q7::BuildAddChar({0, 1, "255 129 129 129 129 129 129 255"}, cls).bytes);
    Add(s, q7::BuildDrawChar({}, cls));
    Add(s, q7::BuildOpacity(q7::TextOpacity::Opaque));
    Add(s, q7::BuildFontSize(1));
    Add(s, q7::BuildUnformattedString({}, cls));
    Add(s, q7::BuildFormattedString({}));
    Add(s, q7::BuildFormattedChar({}).bytes);
    Add(s, q7::BuildUnformattedChar({}, cls).bytes);
    Add(s, q7::BuildTextButton({}, cls));
    Add(s, q7::BuildDetectRegion({}, cls));
    Add(s, q7::BuildPointerAppearance({}));
    Add(s, q7::BuildMovePointer({}, cls));
    Add(s, q7::BuildNote({500, 20}));
    Add(s, q7::BuildTune(q7::kDefaultTune).bytes);
    // Sent last, so the commands above come before the turn; a LoopScript added behind this stream
    // comes after it.
    Add(s, q7::BuildOrientation(q7::OrientationEntry::Landscape));
    return s;
}

// A counter loop around a few drawing commands, variables and a formatted variable.
ByteString LoopScript(int cls) {
    // The body is built apart from s because the set-counter command has to come first and its
    // length decides where the body begins.
    ByteString body;
    Add(body, q7::BuildCircle({20, 20, 5, {255, 0, 0}}, cls));
    Add(body, q7::BuildManipulateVariable(1, q7::VariableOp::Add, 3));
    Add(body, q7::BuildManipulateString(q7::StringOp::ConvertToString, 2, 1, ""));
    Add(body, q7::BuildFormattedVariable(0, 1, 0, 0xFFFF, 2));
    Add(body, q7::BuildDelay(10));
    Add(body, q7::BuildDecrementCounter());
    ByteString s = q7::BuildSetCounter(3);
    // Taken before the body is added: the size of s is now the offset of the body's first byte,
    // counted from the start of s. Anything inserted ahead of the body must go in before this
    // line.
    const long loopStart = static_cast<long>(s.size());
    Add(s, body);
    Add(s, q7::BuildGotoIfNot0(0, loopStart));
    Add(s, q7::BuildTraceOn());
    Add(s, q7::BuildConditionalGoto(1, q7::CompareOp::Less, 100, 0, 0));
    Add(s, q7::BuildTraceOff());
    Add(s, q7::BuildExit());
    return s;
}

} // namespace

Seeds RomSeeds() {
    Seeds seeds;
    for (const std::string& name : BundledRomNames()) {
        // An image that is not there gives empty bytes and is left out, so outside a build tree
        // the result can be an empty list.
        ByteString bytes = BundledRomBytes(name);
        if (!bytes.empty())
            seeds.emplace_back(name, std::move(bytes));
    }
    return seeds;
}

Seeds TextSeeds() {
    std::string all;
    // Starts at the space and runs to 255, 224 characters in all, so no NUL or other control
    // character below 32 gets into the text.
    for (int c = 32; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    Seeds seeds;
    // Six operations with ROM choices 0, 2 and 4 give 18 seeds. The font byte carries the
    // operation number with bit 0x10 set: operation 3 gives 0x13.
    for (q7::Byte op = 0; op < 6; ++op)
        for (q7::Byte rom = 0; rom < 5; rom += 2) {
            // rom, op, font byte, mx, my, x, y, opaque, panel side, text
            ByteString b{rom, op, static_cast<q7::Byte>(op | 0x10), 2, 3, 1, 4, 1, 10, 1, 0x41};
            Add(b, ByteString(all.begin(), all.end()));
            seeds.emplace_back("op" + std::to_string(op) + "-rom" + std::to_string(rom), b);
        }
    // One text of 540 000 characters at magnification 255 once overflowed the
    // renderer's integers and took a minute.
    ByteString huge{1, 0, 3, 255, 255, 1, 0, 1, 0, 1, 0xFF};
    // Grows the input behind its 11 leading bytes, which stay as they are; the new bytes are all
    // 'W'.
    huge.resize(huge.size() + 540000, 'W');
    seeds.emplace_back("huge-magnification", huge);
    return seeds;
}

Seeds LengthSeeds() {
    Seeds seeds;
    for (q7::Byte cls = 0; cls < 5; ++cls)
        for (q7::Byte rules = 0; rules < 3; ++rules) {
            const int classes[] = {0, 1, 2, 3, 4};
            ByteString stream = BuilderCommands(classes[cls]);
            Add(stream, LoopScript(classes[cls]));
            // The inverse of FuzzLength's decoding, config % 5 for the class and config / 5 % 3
            // for the rules. Class 3 with rules 2 gives 13, and 13 % 5 is 3, 13 / 5 is 2. The
            // largest value is 14, so bit 0x80, the new image format, stays clear.
            const auto config = static_cast<q7::Byte>(cls + 5 * rules);
            seeds.emplace_back("class" + std::to_string(classes[cls]) + "-rules" +
                                   std::to_string(rules),
                               WithConfig(config, stream));
        }
    // Config 5 decodes to class 0 under the second rule set, AsSent.
    seeds.emplace_back("demo", WithConfig(5, q7::DemoScriptCommands()));
    return seeds;
}

Seeds ScriptSeeds() {
    Seeds seeds;
    ByteString demo = q7::DemoScriptCommands();
    Add(demo, q7::BuildExit());
    seeds.emplace_back("demo", WithConfig(0, demo));
    seeds.emplace_back("demo-on-port", WithConfig(0x80, demo));
    // m is a row of kClassModels, not a device class: rows 0 and 1 are both class 0 with different
    // panels, and row 2 is class 1. The commands must therefore be built from model.deviceClass.
    // PickClassModel wraps around, so a bound above the table's size would just repeat models.
    for (q7::Byte m = 0; m < 5; ++m) {
        const ClassModel& model = PickClassModel(m);
        ByteString s = BuilderCommands(model.deviceClass);
        Add(s, LoopScript(model.deviceClass));
        seeds.emplace_back("recorded-" + std::to_string(m), WithConfig(m, s));
    }
    return seeds;
}

Seeds SimulatorSeeds() {
    Seeds seeds;
    for (q7::Byte m = 0; m < 5; ++m) {
        const ClassModel& model = PickClassModel(m);
        seeds.emplace_back("builders-" + std::to_string(m),
                           WithConfig(m, BuilderCommands(model.deviceClass)));
        // Same commands as the seed before, with the two top config bits set and the row kept in
        // the low bits: row 2 becomes 0xC2.
        seeds.emplace_back(
            "builders-turned-" + std::to_string(m),
            WithConfig(static_cast<q7::Byte>(m | 0x80 | 0x40), BuilderCommands(model.deviceClass)));
    }
    seeds.emplace_back("demo", WithConfig(0, q7::DemoScriptCommands()));
    return seeds;
}

Seeds EmulatorSeeds() {
    Seeds seeds;
    const auto profiles = q7emu::Profiles();
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        // Two version requests lead the stream, ahead of the drawing commands built for this
        // profile's class.
        ByteString s{'V', 0x00, 'V', 0x01};
        Add(s, BuilderCommands(profiles[i].deviceClass));
        const auto p = static_cast<q7::Byte>(i);
        // The two leading bytes are FuzzEmulator's config and chunk size. The chunk is one more
        // than its byte, so 255 delivers 256 bytes at a time. The commands are then added to
        // seeds.back(), which must happen before another seed is put in the list.
        seeds.emplace_back(std::string(profiles[i].name), ByteString{p, 255});
        Add(seeds.back().second, s);
        // Bit 0x08 drops any partial command after each chunk, 0x30 selects the garbage fault, and
        // 6 makes chunks of 7 bytes, so commands get cut in the middle.
        seeds.emplace_back(std::string(profiles[i].name) + "-chunks",
                           ByteString{static_cast<q7::Byte>(p | 0x08 | 0x30), 6});
        Add(seeds.back().second, s);
    }
    // Chunks of 41 bytes, with no fault and no quiet line.
    seeds.emplace_back("demo", ByteString{1, 40});
    Add(seeds.back().second, q7::DemoScriptCommands());
    // Inputs that once broke the emulator, on the class-1 model: a screen-to-card copy
    // of 65535 x 65535 pixels, a video far larger than the panel, and half a text
    // followed by a quiet line.
    const auto vireon = static_cast<q7::Byte>(
        std::find_if(profiles.begin(), profiles.end(),
                     [](const q7emu::ModuleProfile& p) { return p.name == "vireon-240x320"; }) -
        profiles.begin());
    seeds.emplace_back("huge-screen-copy",
                       ByteString{vireon, 255, 0x40, 0x43, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0x00, 0x00, 0x00});
    seeds.emplace_back("huge-video", ByteString{vireon, 255, 0x40, 0x4D, 0x00, 0x00, 0xFF, 0xFF,
                                                0x10, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00});
    // A chunk byte of 4 means pieces of 5, so these 13 bytes arrive as 5, 5 and 3, with
    // DropPartial called after each piece. The text has no closing NUL.
    seeds.emplace_back("half-a-text", ByteString{static_cast<q7::Byte>(vireon | 0x08), 4, 'S', 0, 0,
                                                 0, 0, 0, 0xFF, 0xFF, 1, 1, 'H', 'i', 'E'});
    // Listings of a long card name with patterns of many stars: minutes of work, and a
    // stack overflow, for a recursive match.
    const auto listing = [&](const std::string& pattern) {
        // The card name is 200 times 'a', and both patterns end in 'b', which it lacks. No split
        // of the name among the stars can match, so a backtracking matcher would have to try them
        // all before giving up.
        ByteString s{vireon, 255, '@', 't', 0x40};
        s.insert(s.end(), 200, 'a');
        s.insert(s.end(), {0, 0, 0, 0, 0, '@', 'd'});
        s.insert(s.end(), pattern.begin(), pattern.end());
        s.push_back(0);
        return s;
    };
    seeds.emplace_back("listing-stars", listing("******b"));
    seeds.emplace_back("listing-star-run", listing(std::string(200000, '*') + "b"));
    return seeds;
}

// The first byte of each seed is the decoder number FuzzReplies switches on, and the rest is the
// reply or edit line it gets. The numbers 0 to 7 reach every case; 1 comes twice, the second time
// with a reply cut to two bytes.
Seeds ReplySeeds() {
    return {
        {"version", {0, 0x00, 0x11, 0x12, 0x28, 0x28}},
        {"identify", {1, 0x01, 0x01, 0x12, 0x24, 0x32}},
        {"identify-short", {1, 0x01, 0x01}},
        {"status", {2, 0x00, 0x01, 0x0F, 0xFF}},
        {"touch", {3, 0x00, 0x0C, 0x00, 0xC8}},
        {"getvals", {4, '1', ' ', '-', '2', ' ', '$', 'F', 'F', ' ', '0', 'x', '1', '0'}},
        {"getstrings", {5, 'S', '1', ' ', ' ', 'x', '1', ' ', 'x', '2'}},
        {"glyph", {6, '1', ' ', '2', ' ', '3', ' ', '4', ' ', '5', ' ', '6', ' ', '7', ' ', '8'}},
        {"tune", {7, 'C', '4', ' ', 'D', '4', ' ', '1', '0', '0'}},
    };
}

// Session requests as clients send them, and the corners of the grammar.
Seeds JsonSeeds() {
    // FuzzJson reads the whole input as text, so these seeds carry no config byte. The raw
    // literals keep the backslashes, leaving the escapes for the JSON reader to decode. The "deep"
    // seed has balanced brackets, so its nesting is the one thing a reader could refuse, while
    // "cut" ends inside a string.
    const auto text = [](std::string_view t) { return q7::ByteString(t.begin(), t.end()); };
    return {
        {"send", text(R"({"op": "send", "hex": "45", "expect": "ack"})")},
        {"masks",
         text(R"({"op":"expect_screen","golden":"g.png","masks":[[0,0,10,10]],"tolerance":2})")},
        {"escapes", text(R"(["\u00e9\ud83d\ude00\n\"", -0.5e-3, true, false, null])")},
        {"deep", text(std::string(70, '[') + std::string(70, ']'))},
        {"cut", text(R"({"op": "scr)")},
    };
}

} // namespace q7fuzz
